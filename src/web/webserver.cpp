/*
 * Serves the catalogue over Qt HttpServer in one of two shapes chosen by start(): a single
 * WebHandler on the server's thread listening through GuardedTcpServer, or a Dispatcher on the
 * server's thread that accepts each connection and passes its descriptor to the worker WebHandler
 * with the fewest open connections, which adopts it through its WorkerInbox. Every socket comes
 * from guardedSocket(), which adds an idle timeout and a request size cap. A request runs
 * handleRequest(), route(), one page method, then finish(), which adds headers, logs and sends.
 * Handlers share the WebServer's sessions, throttle, search cache, home page cache and log;
 * setWorkers() must come before start().
 */
#include "web/webserver.h"

#include "circulation/reservations.h"
#include "data/readerpassword.h"
#include "data/statuswords.h"
#include "web/webpages.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QHttpServerResponse>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <unistd.h>

namespace qandor::web {

namespace {

using HttpStatus = QHttpServerResponse::StatusCode;
// Name of the socket's dynamic property holding the bytes seen for the current request;
// handleRequest() sets it back to 0, so the cap applies per request rather than per connection.
const char *const BytesProperty = "qandorRequestBytes";

// Qt HttpServer reads a request of any size into memory and keeps idle
// connections open for ever: the sockets are made here, and each one is
// closed when a request grows past the limit or nothing arrives for a while.
QTcpSocket *guardedSocket(qintptr handle, const WebServer::Limits &limits, QObject *parent)
{
    // On failure no QTcpSocket owns the descriptor, so it is closed here by hand.
    auto *socket = new QTcpSocket(parent);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        ::close(int(handle));
        return nullptr;
    }
    // The timer is the socket's child and dies with it; each readyRead restarts it, so only
    // silence of idleMs closes the connection.
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(limits.idleMs);
    QObject::connect(idle, &QTimer::timeout, socket, [socket] { socket->disconnectFromHost(); });
    idle->start();
    // Connected before the server's own reader, so this runs first.
    const qint64 max = limits.maxRequestBytes;
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, idle, max] {
        idle->start();
        // bytesAvailable() is added to the running total at each readyRead and compared with the
        // cap.
        const qint64 seen = socket->property(BytesProperty).toLongLong() + socket->bytesAvailable();
        socket->setProperty(BytesProperty, seen);
        if (seen > max) {
            socket->readAll(); // the server never sees the oversized request
            // Content-Length 18 matches the body below: five CJK characters of three UTF-8 bytes
            // each plus three newlines.
            socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: text/plain; charset=utf-8\r\n"
                          "Connection: close\r\nContent-Length: 18\r\n\r\n");
            socket->write(QStringLiteral("请求过大。").toUtf8() + "\n\n\n");
            socket->disconnectFromHost();
        }
    });
    return socket;
}

// Accepts and answers on the same thread (the server without workers).
class GuardedTcpServer : public QTcpServer {
public:
    // Wraps each accepted socket with the guards and queues it with addPendingConnection(), where
    // the bound HTTP server picks it up.
    GuardedTcpServer(const WebServer::Limits &limits, QObject *parent) : QTcpServer(parent), m_limits(limits) {}

protected:
    void incomingConnection(qintptr handle) override
    {
        if (QTcpSocket *socket = guardedSocket(handle, m_limits, this))
            addPendingConnection(socket);
    }

private:
    WebServer::Limits m_limits;
};

// A worker's door: the connections the server's thread accepted and handed
// to this worker. It holds a copy of the listening socket only so that Qt
// HttpServer takes it for a listening server; it never accepts from it.
class WorkerInbox : public QTcpServer {
public:
    // open() and adopt() run on the worker's thread; the descriptor passed to open() is a
    // duplicate made in WebServer::start().
    WorkerInbox(const WebServer::Limits &limits, QObject *parent) : QTcpServer(parent), m_limits(limits) {}
    bool open(qintptr listening)
    {
        if (!setSocketDescriptor(listening))
            return false;
        // Accepting is paused so the duplicate listening socket stays idle; incomingConnection()
        // below closes anything that still arrives.
        pauseAccepting();
        return true;
    }
    // On the worker's thread.
    void adopt(qintptr handle, std::atomic<int> *connections)
    {
        QTcpSocket *socket = guardedSocket(handle, m_limits, this);
        if (!socket) {
            --*connections;
            return;
        }
        QObject::connect(socket, &QObject::destroyed, [connections] { --*connections; });
        m_waiting.append(socket);
        // The signal Qt HttpServer takes its new connections on.
        QMetaObject::invokeMethod(this, "pendingConnectionAvailable", Qt::DirectConnection);
    }
    // These two overrides make the HTTP server take its sockets from m_waiting instead of
    // QTcpServer's own queue.
    bool hasPendingConnections() const override { return !m_waiting.isEmpty(); }
    QTcpSocket *nextPendingConnection() override { return m_waiting.isEmpty() ? nullptr : m_waiting.takeFirst(); }

protected:
    void incomingConnection(qintptr handle) override { ::close(int(handle)); }

private:
    WebServer::Limits m_limits;
    QList<QTcpSocket *> m_waiting;
};

// The server's thread accepts every connection and hands it to the worker
// with the fewest open ones; the worker keeps it while it stays open.
class Dispatcher : public QTcpServer {
public:
    // Runs the hand-over function for every accepted descriptor, on the thread that owns the
    // Dispatcher.
    Dispatcher(std::function<void(qintptr)> handOver, QObject *parent) : QTcpServer(parent), m_handOver(std::move(handOver)) {}

protected:
    void incomingConnection(qintptr handle) override { m_handOver(handle); }

private:
    std::function<void(qintptr)> m_handOver;
};

// Empty both when the prefix is absent and when nothing follows it; route() treats either as no
// match.
QString pathAfter(const QString &path, const QString &prefix)
{
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

// Recognises four image formats by their leading bytes; an empty result means the data is not
// served.
QByteArray imageType(const QByteArray &data)
{
    if (data.startsWith("\x89PNG"))
        return "image/png";
    if (data.startsWith("\xFF\xD8"))
        return "image/jpeg";
    if (data.startsWith("GIF8"))
        return "image/gif";
    if (data.startsWith("BM"))
        return "image/bmp";
    return {};
}

} // namespace


class WebHandler;

namespace {

// Plus signs are turned into %20 before QUrlQuery decodes, so a plus the browser sent as %2B stays
// a plus.
QUrlQuery formOf(const QHttpServerRequest &request)
{
    // application/x-www-form-urlencoded: "+" is a blank.
    QByteArray body = request.body();
    body.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(body));
}

// Searches every Cookie header and returns the first value whose name matches exactly; the '=' in
// the prefix test keeps a longer name from matching. E.g. "qandor_session=abc; x=1" gives "abc".
QByteArray cookieValue(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &part : value.split(';')) {
            const QByteArray p = part.trimmed();
            if (p.startsWith(QByteArray(name + '=')))
                return p.mid(name.size() + 1);
        }
    }
    return {};
}

// Returns the first header of that name, compared without case, or an empty array.
QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

const QByteArray SessionCookie = "qandor_session";
const QByteArray LoginCookie = "qandor_login";

} // namespace

// Answers requests on its own thread over one connection: the server's own
// (no workers), or one it opens on first use on a worker thread.
class WebHandler : public QAbstractHttpServer {
public:
    // With a given database the handler uses it; with none it opens its own through `open` on
    // first use, on its own thread.
    WebHandler(WebServer &server, Database *db, WebServer::ConnectionFactory open)
        : m_server(server), m_given(db), m_open(std::move(open))
    {
    }
    // The sockets go first: each counts itself off as it closes.
    ~WebHandler() override { delete m_inbox; }
    // On the handler's thread: the worker's door (see WorkerInbox).
    bool openInbox(qintptr listening)
    {
        // bind() makes the inbox the source of this handler's connections.
        m_inbox = new WorkerInbox(m_server.m_limits, this);
        if (!m_inbox->open(listening)) {
            delete m_inbox;
            m_inbox = nullptr;
            return false;
        }
        bind(m_inbox);
        return true;
    }
    // On the server's thread: a connection for this worker.
    void handOver(qintptr handle)
    {
        // The count rises on the server's thread before the hand-over is queued, so the next
        // accept already sees it when choosing the least busy worker; it is atomic because the
        // worker lowers it on its own thread.
        ++m_connections;
        WorkerInbox *inbox = m_inbox;
        std::atomic<int> *count = &m_connections;
        // Queued so that adopt() and the socket it makes run on the handler's thread, where the
        // socket must live.
        QMetaObject::invokeMethod(this, [inbox, handle, count] { inbox->adopt(handle, count); }, Qt::QueuedConnection);
    }
    int connections() const { return m_connections.load(); }
    bool listenOn(const QHostAddress &address, quint16 port, quint16 *bound)
    {
        // With port 0 the system picks a port; `bound` returns the one actually used.
        auto *tcp = new GuardedTcpServer(m_server.m_limits, this);
        if (!tcp->listen(address, port)) {
            delete tcp;
            return false;
        }
        *bound = tcp->serverPort();
        bind(tcp);
        return true;
    }
    // Opens the worker's connection now (on its thread); false, logged, when
    // the database refuses (a request retries it).
    bool openConnection()
    {
        try {
            db();
            return true;
        } catch (const DbError &e) {
            m_server.writeLog(QStringLiteral("网上目录工作线程无法连接数据库：") + e.userMessage() + QLatin1Char('\n'));
            return false;
        }
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Context; // one request: its form, cookies, session
    // Throws DbError when there is no factory or it returns null; m_own then stays empty, so the
    // next call tries again.
    Database &db()
    {
        if (m_given)
            return *m_given;
        if (!m_own) {
            m_own = m_open ? m_open() : nullptr;
            if (!m_own)
                throw DbError(QStringLiteral("网上目录"), {}, QStringLiteral("无法打开数据库连接"));
        }
        return *m_own;
    }
    WebCatalogue &catalogue()
    {
        // Built on first use over this handler's database, sharing the server's search cache with
        // every other handler.
        if (!m_catalogue)
            m_catalogue.emplace(db(), &m_server.m_searchCache);
        return *m_catalogue;
    }
    WebAccount &account()
    {
        if (!m_account)
            m_account.emplace(db());
        return *m_account;
    }
    QHttpServerResponse route(const QHttpServerRequest &request);
    QHttpServerResponse page(const QByteArray &html, QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok) const;
    QHttpServerResponse homePage();
    QHttpServerResponse searchPage(const QHttpServerRequest &request);
    QHttpServerResponse titlePage(ItemKind kind, const QString &number, const Session *session, const QString &message = {});
    QHttpServerResponse loginPage(Context &c);
    QHttpServerResponse accountPage(Context &c, const QString &message = {}, bool ok = false, int historyPage = 0);
    QHttpServerResponse passwordPage(Context &c);
    QHttpServerResponse renew(Context &c);
    QHttpServerResponse reserve(Context &c);
    QHttpServerResponse cancel(Context &c);
    QHttpServerResponse logout(Context &c);
    QHttpServerResponse redirect(const QByteArray &to) const;
    // The reader's session when it is still valid (the stored password and
    // the card as at login); an ended one is removed.
    std::optional<Session> liveSession(const QHttpServerRequest &request);
    QString clientAddress(const QHttpServerRequest &request) const;
    bool secureRequest(const QHttpServerRequest &request) const;
    QByteArray cookie(const QByteArray &name, const QByteArray &value, const QHttpServerRequest &request, bool expire = false) const;
    std::pair<int, int> webLimits(); // waiting reservations, renewals per loan
    QHttpServerResponse coverPicture(ItemKind kind, const QString &number);
    void finish(QHttpServerResponse &response, const QHttpServerRequest &request, QTcpSocket *socket, qint64 startedNs);

    WebServer &m_server;
    Database *m_given = nullptr;
    WebServer::ConnectionFactory m_open;
    std::unique_ptr<Database> m_own;
    std::optional<WebCatalogue> m_catalogue;
    std::optional<WebAccount> m_account;
    WorkerInbox *m_inbox = nullptr;
    std::atomic<int> m_connections{0};
};

// The hourly timer is only created here; start() starts it after the first expiry run.
WebServer::WebServer(Database &db, QTextStream &log, QObject *parent) : QObject(parent), m_db(db), m_log(log)
{
    m_clock.start();
    m_daily = new QTimer(this);
    m_daily->setInterval(60 * 60 * 1000);
    connect(m_daily, &QTimer::timeout, this, [this] { expireReservationsIfDue(); });
}

WebServer::~WebServer()
{
    // Closing the listener first ends hand-overs to workers being taken down; in single-handler
    // mode m_handler is deleted directly on this thread.
    if (m_listener)
        m_listener->close();
    // Each handler ends on its own thread, with its connection and sockets.
    // (a thread deletes what is left to delete when it finishes).
    for (qsizetype i = 0; i < m_threads.size(); ++i) {
        m_workers.at(i)->deleteLater();
        m_threads.at(i)->quit();
        m_threads.at(i)->wait();
        delete m_threads.at(i);
    }
    delete m_handler;
}

QDate WebServer::today() const
{
    // A stored Julian day other than 0 replaces the system date; 0 means use the current date.
    const qint64 jd = m_todayJd.load();
    return jd ? QDate::fromJulianDay(jd) : QDate::currentDate();
}

void WebServer::setWorkers(int count, ConnectionFactory open)
{
    // Negative counts become 0, which start() treats as single-handler mode.
    m_workerCount = std::max(0, count);
    m_open = std::move(open);
}

void WebServer::writeLog(const QString &line)
{
    // Handlers on worker threads write here too, so each line is written and flushed under the
    // lock.
    const QMutexLocker locker(&m_logLock);
    m_log << line;
    m_log.flush();
}

QByteArray WebServer::homePage(const std::function<QByteArray()> &make)
{
    // The home page reads the whole catalogue's rankings: made at most once
    // a minute, by one handler while the others wait for it.
    const QMutexLocker locker(&m_homeLock);
    // Rebuilt when empty, never timed, or older than 60000 ms. If make() throws, the locker
    // releases the mutex and the old cache and age stay.
    if (m_homeCache.isEmpty() || !m_homeAge.isValid() || m_homeAge.elapsed() > 60000) {
        m_homeCache = make();
        m_homeAge.start();
    }
    return m_homeCache;
}

// Returns the bound port, or 0 when nothing could listen or no worker started.
quint16 WebServer::start(const QHostAddress &address, quint16 port)
{
    quint16 bound = 0;
    // Without workers or without a connection factory, one handler uses the server's own database
    // on this thread.
    if (m_workerCount == 0 || !m_open) {
        m_handler = new WebHandler(*this, &m_db, {});
        if (!m_handler->listenOn(address, port, &bound)) {
            delete m_handler;
            m_handler = nullptr;
            return 0;
        }
    } else {
        m_listener = new Dispatcher(
            [this](qintptr handle) {
                // Ties go to the earliest worker in the list; with no workers the descriptor is
                // closed unanswered.
                WebHandler *least = nullptr;
                for (WebHandler *h : std::as_const(m_workers))
                    if (!least || h->connections() < least->connections())
                        least = h;
                if (least)
                    least->handOver(handle);
                else
                    ::close(int(handle));
            },
            this);
        if (!m_listener->listen(address, port)) {
            delete m_listener;
            m_listener = nullptr;
            return 0;
        }
        bound = m_listener->serverPort();
        for (int i = 0; i < m_workerCount; ++i) {
            auto *thread = new QThread;
            thread->setObjectName(QStringLiteral("web-%1").arg(i + 1));
            auto *h = new WebHandler(*this, nullptr, m_open);
            h->moveToThread(thread);
            thread->start();
            // Each inbox gets its own copy of the listening descriptor, so closing one copy does
            // not close the Dispatcher's socket.
            const qintptr fd = ::dup(int(m_listener->socketDescriptor()));
            bool ok = false;
            // BlockingQueuedConnection makes this thread wait until the worker has run the lambda,
            // so `ok` is set when read. A refused database connection is only logged by
            // openConnection(); the worker still starts.
            QMetaObject::invokeMethod(
                h, [h, fd, &ok] { ok = h->openInbox(fd); h->openConnection(); }, Qt::BlockingQueuedConnection);
            if (!ok) {
                // dup() gives -1 on error, and then there is nothing to close.
                if (fd >= 0)
                    ::close(int(fd));
                h->deleteLater();
                thread->quit();
                thread->wait();
                delete thread;
                writeLog(QStringLiteral("网上目录工作线程%1未能启动。\n").arg(i + 1));
                continue;
            }
            m_threads << thread;
            m_workers << h;
        }
        // If no worker started, the whole start fails and the listener is removed.
        if (m_workers.isEmpty()) {
            delete m_listener;
            m_listener = nullptr;
            return 0;
        }
    }
    // Runs expiry once at start, then the hourly timer checks whether the day has changed.
    expireReservationsIfDue();
    m_daily->start();
    return bound;
}

// Runs once per day: m_expiredOn is set only after success, so a failed run is retried on the next
// hourly tick. Returns the count handled, 0 when already done today, or -1 on a database error.
int WebServer::expireReservationsIfDue()
{
    const QDate day = today();
    if (m_expiredOn == day)
        return 0;
    try {
        const int n = expireReservations(m_db, day);
        m_expiredOn = day;
        writeLog(QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral(" 预定到期处理：") + QString::number(n) + QStringLiteral("项\n"));
        return n;
    } catch (const DbError &e) {
        writeLog(QStringLiteral("预定到期处理未完成：") + e.userMessage() + QLatin1Char('\n'));
        return -1;
    }
}

// Built per request in route(): the form is parsed only for POST, and the session is the one
// liveSession() still accepts.
struct WebHandler::Context {
    const QHttpServerRequest &request;
    QUrlQuery form;
    std::optional<Session> session;
    bool post = false;
    QString field(const char *name) const { return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded); }
    // The form's token is the session's: a page of another site cannot post here.
    bool csrfOk() const { return session && !session->csrf.isEmpty() && field("csrf").toLatin1() == session->csrf; }
};

QHttpServerResponse WebHandler::page(const QByteArray &html, HttpStatus status) const
{
    return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), html, status);
}

bool WebHandler::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The byte count restarts here, so a long-lived connection may send many requests each below
    // the cap.
    const qint64 started = m_server.m_clock.nsecsElapsed();
    socket->setProperty(BytesProperty, 0);
    QHttpServerResponse response = [&] {
        try {
            // Only DbError is turned into a 503 page here; returning true tells Qt HttpServer that
            // the request was answered.
            return route(request);
        } catch (const DbError &e) {
            // The operator's side of the story goes to the log; the reader
            // sees no SQL.
            m_server.writeLog(QStringLiteral("数据库错误：") + e.userMessage() + QLatin1Char('\n'));
            return page(Pages::failure(m_server.m_library, QStringLiteral("数据库暂时无法访问，请稍后再试。")), HttpStatus::ServiceUnavailable);
        }
    }();
    finish(response, request, socket, started);
    return true;
}

void WebHandler::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The time is taken here, so the logged duration of this answer is close to zero.
    QHttpServerResponse response = page(Pages::notFound(m_server.m_library), HttpStatus::NotFound);
    finish(response, request, socket, m_server.m_clock.nsecsElapsed());
}

void WebHandler::finish(QHttpServerResponse &response, const QHttpServerRequest &request, QTcpSocket *socket, qint64 startedNs)
{
    // Every answer gets these headers; Cache-Control is set only when the answer brought none, as
    // the style sheet and covers do.
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("Content-Security-Policy", "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; frame-ancestors 'none'");
    response.setHeader("X-Frame-Options", "DENY");
    response.setHeader("Referrer-Policy", "same-origin");
    if (!response.hasHeader("Cache-Control"))
        response.setHeader("Cache-Control", "no-store");
    // Log line: peer address, time, method and encoded path in quotes, status code, body bytes and
    // milliseconds with one decimal.
    const qint64 bytes = response.data().size();
    const int code = int(response.statusCode());
    const QString method = request.method() == QHttpServerRequest::Method::Post ? QStringLiteral("POST")
                           : request.method() == QHttpServerRequest::Method::Get ? QStringLiteral("GET")
                                                                                 : QStringLiteral("OTHER");
    m_server.writeLog(request.remoteAddress().toString() + QStringLiteral(" [") + QDateTime::currentDateTime().toString(Qt::ISODate)
                      + QStringLiteral("] \"") + method + QLatin1Char(' ') + request.url().path(QUrl::FullyEncoded) + QStringLiteral("\" ")
                      + QString::number(code) + QLatin1Char(' ') + QString::number(bytes) + QLatin1Char(' ')
                      + QString::number((m_server.m_clock.nsecsElapsed() - startedNs) / 1e6, 'f', 1) + QStringLiteral("ms\n"));
    // Logged before the answer leaves: whoever reads the answer finds its line.
    response.write(makeResponder(request, socket));
}

QHttpServerResponse WebHandler::route(const QHttpServerRequest &request)
{
    // Only GET and POST go further; anything else gets 405 with an Allow header.
    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Post) {
        QHttpServerResponse r = page(Pages::failure(m_server.m_library, QStringLiteral("不支持这种请求方式。")), HttpStatus::MethodNotAllowed);
        r.setHeader("Allow", "GET, POST");
        return r;
    }
    const QString path = request.url().path();
    Context c{request, {}, std::nullopt, method == QHttpServerRequest::Method::Post};
    if (c.post)
        c.form = formOf(request);
    // The session is checked on every request, public pages included, so an ended session is
    // removed whatever page comes next.
    c.session = liveSession(request);
    if (path == QLatin1String("/login"))
        return loginPage(c);
    if (path == QLatin1String("/account") || path == QLatin1String("/password") || path == QLatin1String("/renew")
        || path == QLatin1String("/reserve") || path == QLatin1String("/cancel") || path == QLatin1String("/logout")) {
        if (!c.session)
            return redirect("/login");
        // Renew, reserve, cancel and logout change state and accept only POST; account and
        // password also show pages on GET.
        const bool formOnly = path != QLatin1String("/account") && path != QLatin1String("/password");
        if (formOnly && !c.post) {
            QHttpServerResponse r = page(Pages::failure(m_server.m_library, QStringLiteral("不支持这种请求方式。")), HttpStatus::MethodNotAllowed);
            r.setHeader("Allow", "POST");
            return r;
        }
        // Every POST in the account area must carry the session's token; GET there needs none.
        if (c.post && !c.csrfOk())
            return page(Pages::failure(m_server.m_library, QStringLiteral("页面已过期，请返回后刷新页面再操作。")), HttpStatus::Forbidden);
        if (path == QLatin1String("/logout"))
            return logout(c);
        // A one-time code opens only the page that replaces it.
        if (c.session->mustChangePassword || path == QLatin1String("/password"))
            return passwordPage(c);
        if (path == QLatin1String("/renew"))
            return renew(c);
        if (path == QLatin1String("/reserve"))
            return reserve(c);
        if (path == QLatin1String("/cancel"))
            return cancel(c);
        bool ok = true;
        const QString p = request.query().queryItemValue(QStringLiteral("page"));
        // A page number outside 1 to 1000 or not a number shows the first history page.
        const int pageNo = p.isEmpty() ? 1 : p.toInt(&ok);
        return accountPage(c, {}, false, ok && pageNo >= 1 && pageNo <= 1000 ? pageNo - 1 : 0);
    }
    if (path == QLatin1String("/"))
        return homePage();
    if (path == QLatin1String("/search"))
        return searchPage(request);
    if (path == QLatin1String("/static/site.css")) {
        QHttpServerResponse r(QByteArrayLiteral("text/css; charset=utf-8"), Pages::styleSheet());
        r.setHeader("Cache-Control", "max-age=3600");
        return r;
    }
    // Title pages are /book/<n> and /magazine/<n>, covers /cover/book/<n> and /cover/magazine/<n>;
    // the number must be non-empty with no further slash.
    for (ItemKind kind : {ItemKind::Book, ItemKind::Magazine}) {
        const QString word = Pages::kindWord(kind);
        if (const QString n = pathAfter(path, QLatin1Char('/') + word + QLatin1Char('/')); !n.isEmpty() && !n.contains(QLatin1Char('/')))
            return titlePage(kind, n, c.session && !c.session->mustChangePassword ? &*c.session : nullptr);
        if (const QString n = pathAfter(path, QStringLiteral("/cover/") + word + QLatin1Char('/')); !n.isEmpty() && !n.contains(QLatin1Char('/')))
            return coverPicture(kind, n);
    }
    return page(Pages::notFound(m_server.m_library), HttpStatus::NotFound);
}

QHttpServerResponse WebHandler::homePage()
{
    // The home page reads the whole catalogue's rankings: made at most once
    // a minute.
    return page(m_server.homePage([this] {
        // Runs only when WebServer::homePage() finds its cache stale, on the thread of whichever
        // handler asked.
        return Pages::home(m_server.m_library, catalogue().announcements(10), catalogue().newArrivals(m_server.today(), 10),
                           catalogue().mostBorrowed(10), catalogue().topClasses());
    }));
}

QHttpServerResponse WebHandler::searchPage(const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    Pages::SearchForm form;
    const QString kind = query.queryItemValue(QStringLiteral("kind"), QUrl::FullyDecoded);
    const QString by = query.queryItemValue(QStringLiteral("by"), QUrl::FullyDecoded);
    // Unknown kind or field words give 404; missing ones keep the form's defaults, Book and Title.
    if ((!kind.isEmpty() && !Pages::parseKind(kind, form.kind)) || (!by.isEmpty() && !Pages::parseField(by, form.field)))
        return page(Pages::notFound(m_server.m_library), HttpStatus::NotFound);
    // "+" stands for a blank in a form's query.
    form.text = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).replace(QLatin1Char('+'), QLatin1Char(' '));
    // An ISSN search is a magazine search.
    if (form.field == SearchField::Issn)
        form.kind = ItemKind::Magazine;
    bool ok = true;
    const QString pageText = query.queryItemValue(QStringLiteral("page"));
    // An absent page means 1; a bad number becomes a refusal and the result page is drawn as page
    // 0.
    const int pageNo = pageText.isEmpty() ? 1 : pageText.toInt(&ok);
    SearchResult result;
    if (!ok || pageNo < 1)
        result.refusal = QStringLiteral("页码不正确。");
    else if (form.text.trimmed().isEmpty())
        result.refusal = QStringLiteral("请输入检索词。");
    else
        result = catalogue().search(form.kind, form.field, form.text, pageNo - 1);
    return page(Pages::results(m_server.m_library, form, ok ? pageNo - 1 : 0, result));
}

QHttpServerResponse WebHandler::titlePage(ItemKind kind, const QString &number, const Session *session, const QString &message)
{
    TitleDetails t;
    // details() returning false, for an unknown number, gives 404.
    if (!catalogue().details(kind, number, t))
        return page(Pages::notFound(m_server.m_library), HttpStatus::NotFound);
    return page(Pages::title(m_server.m_library, t, session ? session->csrf : QByteArray(), message));
}

QHttpServerResponse WebHandler::redirect(const QByteArray &to) const
{
    // 303 with an empty body; the browser follows Location with a GET.
    QHttpServerResponse r(QByteArrayLiteral("text/html; charset=utf-8"), QByteArray(), HttpStatus::SeeOther);
    r.setHeader("Location", to);
    return r;
}

QString WebHandler::clientAddress(const QHttpServerRequest &request) const
{
    const QHostAddress remote = request.remoteAddress();
    if (!m_server.m_trustedProxy.isNull() && remote.isEqual(m_server.m_trustedProxy, QHostAddress::TolerantConversion)) {
        // The proxy appends the address it saw: the last entry is the one to believe.
        const QList<QByteArray> chain = headerValue(request, "X-Forwarded-For").split(',');
        const QString last = QString::fromLatin1(chain.last().trimmed());
        if (QHostAddress a(last); !a.isNull())
            return a.toString();
    }
    return remote.toString();
}

bool WebHandler::secureRequest(const QHttpServerRequest &request) const
{
    // HTTPS is known only from the proxy's X-Forwarded-Proto, and only when the peer is
    // m_trustedProxy.
    return !m_server.m_trustedProxy.isNull() && request.remoteAddress().isEqual(m_server.m_trustedProxy, QHostAddress::TolerantConversion)
           && headerValue(request, "X-Forwarded-Proto").trimmed().compare("https", Qt::CaseInsensitive) == 0;
}

QByteArray WebHandler::cookie(const QByteArray &name, const QByteArray &value, const QHttpServerRequest &request, bool expire) const
{
    // Max-Age=0 tells the browser to drop the cookie; Secure is added only for requests that
    // secureRequest() accepts.
    QByteArray c = name + '=' + value + "; Path=/; HttpOnly; SameSite=Strict";
    if (expire)
        c += "; Max-Age=0";
    if (secureRequest(request))
        c += "; Secure";
    return c;
}

std::optional<Session> WebHandler::liveSession(const QHttpServerRequest &request)
{
    const QByteArray id = cookieValue(request, SessionCookie);
    if (id.isEmpty())
        return std::nullopt;
    // The store's lookup is given the current time so it can refuse a session past its age.
    std::optional<Session> s = m_server.m_sessions.find(id, m_server.nowMs());
    if (!s)
        return std::nullopt;
    // The reader is read again on every request, so changes made at the desk take effect on the
    // next page.
    const std::optional<ReaderInfo> r = account().reader(s->reader);
    // A password reset at the desk or changed elsewhere, a card lost or
    // cancelled: the session is over.
    if (!r || WebSessions::fingerprint(r->stored) != s->fingerprint || r->status == Status::Card::Lost
        || r->status == Status::Card::Cancelled) {
        m_server.m_sessions.close(id);
        return std::nullopt;
    }
    return s;
}

std::pair<int, int> WebHandler::webLimits()
{
    // Reads the first SysParameter row by ID; a missing row or a null column gives
    // DefaultReaderLimit reservations and 2 renewals.
    QSqlQuery q = db().exec(QStringLiteral("select WebReserveLimit,WebRenewLimit from SysParameter order by ID") + db().dialect().limit(1), {},
                            "WebHandler::limits");
    if (!q.next())
        return {Reservations::DefaultReaderLimit, 2};
    return {q.value(0).isNull() ? Reservations::DefaultReaderLimit : q.value(0).toInt(), q.value(1).isNull() ? 2 : q.value(1).toInt()};
}

QHttpServerResponse WebHandler::loginPage(Context &c)
{
    // A logged-in GET goes to the page its session allows instead of showing the form again.
    if (c.session && !c.post)
        return redirect(c.session->mustChangePassword ? "/password" : "/account");
    // Each form gets a fresh random token, both in the hidden field and in the login cookie; the
    // POST must bring the same token in both.
    auto form = [&](const QString &message, const QString &number, HttpStatus status) {
        const QByteArray token = WebSessions::randomToken();
        QHttpServerResponse r = page(Pages::login(m_server.m_library, token, message, number), status);
        r.addHeader("Set-Cookie", cookie(LoginCookie, token, c.request));
        return r;
    };
    if (!c.post)
        return form({}, {}, HttpStatus::Ok);
    const QString number = c.field("number").trimmed();
    const QByteArray token = cookieValue(c.request, LoginCookie);
    if (token.isEmpty() || c.field("csrf").toLatin1() != token)
        return form(QStringLiteral("页面已过期，请重新登录。"), number, HttpStatus::Forbidden);
    const qint64 now = m_server.nowMs();
    auto tooMany = [&](qint64 waitMs) {
        // Rounds up to whole minutes, at least 1: 61000 ms gives 2, 1 ms gives 1.
        const qint64 minutes = std::max<qint64>(1, (waitMs + 59999) / 60000);
        return form(QStringLiteral("登录尝试过多，请%1分钟后再试。").arg(minutes), number, HttpStatus::TooManyRequests);
    };
    // Counted before any hashing: a flood from one address costs nothing.
    if (const qint64 wait = m_server.m_throttle.addressWait(clientAddress(c.request), now); wait > 0)
        return tooMany(wait);
    // The address is checked before the number, and both before any database read or password
    // hash.
    if (const qint64 wait = m_server.m_throttle.numberWait(number, now); wait > 0)
        return tooMany(wait);
    // An empty number counts as a failure, recorded under the empty number.
    const std::optional<ReaderInfo> r = number.isEmpty() ? std::nullopt : account().reader(number);
    if (!r || !ReaderPassword::verify(c.field("password"), r->stored)) {
        m_server.m_throttle.failed(number, now);
        return form(QStringLiteral("读者编号或密码不正确。"), number, HttpStatus::Ok);
    }
    // A correct password clears the number's failures even when the card is then refused.
    m_server.m_throttle.succeeded(number);
    if (r->status == Status::Card::Lost || r->status == Status::Card::Cancelled)
        return form(QStringLiteral("该借书证已") + r->status + QStringLiteral("，不能登录。请到馆办理。"), number, HttpStatus::Ok);
    // A session already on this browser is closed before the new one opens.
    if (c.session)
        m_server.m_sessions.close(c.session->id);
    // Logging in with a one-time code gives a session that must change the password first.
    const bool once = ReaderPassword::state(r->stored) == ReaderPassword::State::OneTimeCode;
    const Session s = m_server.m_sessions.open(r->number, r->stored, once, now);
    QHttpServerResponse out = redirect(once ? "/password" : "/account");
    out.addHeader("Set-Cookie", cookie(SessionCookie, s.id, c.request));
    // The login token has done its work, so its cookie is expired with the new session cookie.
    out.addHeader("Set-Cookie", cookie(LoginCookie, QByteArray(), c.request, true));
    return out;
}

QHttpServerResponse WebHandler::logout(Context &c)
{
    // Reached only after route() found a session and accepted the POST's token.
    m_server.m_sessions.close(c.session->id);
    QHttpServerResponse r = redirect("/");
    r.addHeader("Set-Cookie", cookie(SessionCookie, QByteArray(), c.request, true));
    return r;
}

QHttpServerResponse WebHandler::passwordPage(Context &c)
{
    // A reference into the context's copy; changes made here are passed to the store through
    // update() below.
    Session &s = *c.session;
    if (!c.post)
        return page(Pages::password(m_server.m_library, s.csrf, {}, s.mustChangePassword));
    auto again = [&](const QString &message) { return page(Pages::password(m_server.m_library, s.csrf, message, s.mustChangePassword)); };
    const std::optional<ReaderInfo> r = account().reader(s.reader);
    if (!r)
        return redirect("/login");
    const QString old = c.field("old"), fresh = c.field("new");
    if (!ReaderPassword::verify(old, r->stored))
        return again(QStringLiteral("当前密码不正确。"));
    if (fresh.size() < ReaderPassword::MinimumLength)
        return again(QStringLiteral("新密码至少%1位。").arg(ReaderPassword::MinimumLength));
    if (fresh != c.field("again"))
        return again(QStringLiteral("两次输入的新密码不一致。"));
    if (fresh == old)
        return again(QStringLiteral("新密码不能与当前密码相同。"));
    // Given the stored value the check was made against; false means the row changed meanwhile, so
    // this session is closed and 409 returned.
    if (!account().setOwnPassword(s.reader, r->stored, fresh)) {
        m_server.m_sessions.close(s.id);
        return page(Pages::failure(m_server.m_library, QStringLiteral("密码刚刚在借书处被重置，未修改。请使用新的一次性密码重新登录。")), HttpStatus::Conflict);
    }
    // Every other session of the reader ends; this one goes on with the new password.
    m_server.m_sessions.closeReader(s.reader, s.id);
    const std::optional<ReaderInfo> now = account().reader(s.reader);
    // The fingerprint is taken from the row as now stored; without this, liveSession() would end
    // this session on the next request.
    s.fingerprint = WebSessions::fingerprint(now ? now->stored : QString());
    s.mustChangePassword = false;
    m_server.m_sessions.update(s.id, s.fingerprint, false);
    return accountPage(c, QStringLiteral("密码已修改。"), true);
}

QHttpServerResponse WebHandler::accountPage(Context &c, const QString &message, bool ok, int historyPage)
{
    const std::optional<ReaderInfo> r = account().reader(c.session->reader);
    if (!r)
        return redirect("/login");
    Pages::AccountView v;
    v.reader = *r;
    // Open loans are given the renewal limit per loan, the second value of webLimits().
    v.loans = account().openLoans(*r, m_server.today(), webLimits().second);
    v.historyPage = historyPage;
    v.history = account().history(r->number, historyPage, v.moreHistory);
    v.reservations = account().reservations(r->number, m_server.today());
    v.message = message;
    v.messageOk = ok;
    return page(Pages::account(m_server.m_library, c.session->csrf, v));
}

QHttpServerResponse WebHandler::renew(Context &c)
{
    ItemKind kind = ItemKind::Book;
    const bool known = Pages::parseKind(c.field("kind"), kind);
    bool ok = false;
    // A missing or non-numeric id or kind gives 404 before any database work.
    const qint64 id = c.field("id").toLongLong(&ok);
    if (!known || !ok)
        return page(Pages::notFound(m_server.m_library), HttpStatus::NotFound);
    const Reservations::Result r = account().renew(kind, c.session->reader, id, m_server.today(), webLimits().second);
    return accountPage(c, r.message, r.ok);
}

QHttpServerResponse WebHandler::reserve(Context &c)
{
    ItemKind kind = ItemKind::Book;
    const QString number = c.field("number").trimmed();
    if (!Pages::parseKind(c.field("kind"), kind) || number.isEmpty())
        return page(Pages::notFound(m_server.m_library), HttpStatus::NotFound);
    // The reservation limit is the first value of webLimits(); the result message is shown on the
    // same title page.
    const Reservations::Result r = Reservations::reserve(db(), kind, c.session->reader, number, m_server.today(), webLimits().first);
    return titlePage(kind, number, &*c.session, r.message);
}

QHttpServerResponse WebHandler::cancel(Context &c)
{
    bool ok = false;
    const qint64 id = c.field("id").toLongLong(&ok);
    if (!ok)
        return page(Pages::notFound(m_server.m_library), HttpStatus::NotFound);
    const Reservations::Result r = Reservations::cancel(db(), c.session->reader, id, m_server.today());
    return accountPage(c, r.message, r.ok);
}

QHttpServerResponse WebHandler::coverPicture(ItemKind kind, const QString &number)
{
    // Empty data or an unrecognised format gives 404; a picture is cached by the browser for a
    // day.
    const QByteArray data = catalogue().cover(kind, number);
    const QByteArray type = imageType(data);
    if (type.isEmpty())
        return page(Pages::notFound(m_server.m_library), HttpStatus::NotFound);
    QHttpServerResponse r(type, data);
    r.setHeader("Cache-Control", "max-age=86400");
    return r;
}

} // namespace qandor::web
