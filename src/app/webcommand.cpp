/*
 * Runs the "web" command. It parses the arguments and opens the database that set.ini names. It
 * refuses a database that lacks the tables or columns the catalogue needs, then loads SysParams
 * for the library name. It starts web::WebServer with worker threads that each open their own
 * connection, and runs Qt's event loop until SIGTERM or SIGINT arrives through a socket pair.
 * Returns 2 for bad arguments, 1 for database or listen failures, otherwise the event loop's exit
 * code.
 */
#include "app/webcommand.h"

#include "app/commandline.h"
#include "app/hubservices.h"
#include "app/sysparams.h"
#include "data/database.h"
#include "web/webserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qandor {

namespace {

const char *const Usage =
    "用法：qandor web [--listen 地址:端口] [--home 文件夹] [--trusted-proxy 地址] [--threads 数目]\n"
    "启动读者网上馆藏目录（检索、馆藏状态、公告；读者登录后查看借阅、续借、预定），与工作站使用 database/set.ini 所指的同一个数据库。\n"
    "  --listen 地址:端口  监听的地址和端口，缺省 127.0.0.1:8080；对馆外开放时请放在提供 HTTPS 的反向代理之后\n"
    "  --home 文件夹       含 database/set.ini 的程序数据文件夹，缺省为程序所在文件夹（或 QANDOR_HOME）\n"
    "  --trusted-proxy 地址  反向代理的地址：只有来自它的请求才采用 X-Forwarded-For（读者地址）和 X-Forwarded-Proto\n"
    "  --threads 数目       同时处理请求的工作线程数（每个线程一个数据库连接），1～16，缺省为处理器核数（至少 2）\n"
    "访问日志写到标准输出；收到 SIGTERM 或 Ctrl+C 时停止。\n"
    "网上目录不升级数据库：请先在一台工作站上启动一次本版本的程序。\n";

// Index 0 is watched by the notifier and index 1 is written by the signal handler; both stay -1
// until socketpair succeeds.
int signalPipe[2] = {-1, -1};

// Only writes one byte, so the handler does nothing beyond write() while interrupting arbitrary
// code. The result is ignored, since a full or missing pipe leaves nothing further to do.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

// What the web reads and writes must be there: the desks' start-up adds it.
QString missingSchema(Database &db)
{
    // Returns the first missing name: the tables in this order, then the two columns, which are
    // compared case-insensitively. An empty result means everything is present.
    for (const char *t : {"读者资料", "图书资料", "期刊资料", "预定记录", "placard", "SysParameter"})
        if (!db.hasTable(QString::fromUtf8(t)))
            return QString::fromUtf8(t);
    if (!db.columns(QStringLiteral("SysParameter")).contains(QStringLiteral("WebReserveLimit"), Qt::CaseInsensitive))
        return QStringLiteral("SysParameter.WebReserveLimit");
    if (!db.columns(QStringLiteral("读者资料")).contains(QStringLiteral("密码"), Qt::CaseInsensitive))
        return QStringLiteral("读者资料.密码");
    return {};
}

} // namespace

int webCommand(const QString &defaultAppPath, const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString appPath = defaultAppPath;
    QHostAddress address(QHostAddress::LocalHost);
    quint16 port = 8080;
    QHostAddress proxy;
    // As many workers as cores: more only make the desks' statements wait
    // for a core while the web is busy (measured on two cores).
    int threads = std::clamp(QThread::idealThreadCount(), 2, 16);
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << QString::fromUtf8(Usage);
            return 0;
        }
        // Options that take a value are recognised only when a value follows. A trailing
        // "--threads" with nothing after it falls through to the unknown-argument error.
        if (a == QLatin1String("--trusted-proxy") && i + 1 < args.size()) {
            if (!proxy.setAddress(args.at(++i))) {
                err << QStringLiteral("反向代理地址不正确：") << args.at(i) << '\n';
                return 2;
            }
            continue;
        }
        if (a == QLatin1String("--threads") && i + 1 < args.size()) {
            bool ok = false;
            threads = args.at(++i).toInt(&ok);
            if (!ok || threads < 1 || threads > 16) {
                err << QStringLiteral("工作线程数不正确：") << args.at(i) << QStringLiteral("（应为 1～16）\n");
                return 2;
            }
            continue;
        }
        if ((a == QLatin1String("--listen") || a == QLatin1String("--home")) && i + 1 < args.size()) {
            const QString v = args.at(++i);
            if (a == QLatin1String("--home")) {
                // Makes the folder absolute with a trailing slash, the same form as
                // defaultAppPath.
                appPath = QDir(v).absolutePath() + QLatin1Char('/');
                continue;
            }
            // Splits at the last colon so IPv6 works: "[::1]:8080" gives host "[::1]", stripped
            // below to "::1", and port 8080. colon > 0 rejects ":8080", which has no host.
            const qsizetype colon = v.lastIndexOf(QLatin1Char(':'));
            bool ok = colon > 0;
            const uint p = ok ? v.mid(colon + 1).toUInt(&ok) : 0;
            QString host = ok ? v.left(colon) : QString();
            if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
                host = host.mid(1, host.size() - 2);
            // Port 0 is refused, along with anything above 65535 or a host that is not a literal
            // address.
            if (!ok || p == 0 || p > 65535 || !address.setAddress(host)) {
                err << QStringLiteral("监听地址不正确：") << v << QStringLiteral("（应为 地址:端口，如 127.0.0.1:8080）\n");
                return 2;
            }
            port = quint16(p);
            continue;
        }
        err << QStringLiteral("不认识的参数：") << a << "\n\n" << QString::fromUtf8(Usage);
        return 2;
    }
    // openConfiguredDatabase has already written its reason to err when it returns null.
    std::unique_ptr<Database> db = openConfiguredDatabase(appPath, err);
    if (!db)
        return 1;
    SysParams params;
    try {
        if (const QString missing = missingSchema(*db); !missing.isEmpty()) {
            err << QStringLiteral("数据库缺少网上目录所需的“") << missing
                << QStringLiteral("”：请先在一台工作站上启动一次本版本的图书管理系统以升级数据库，然后再启动网上目录。\n");
            return 1;
        }
        loadSysParameter(*db, params);
    } catch (const DbError &e) {
        err << e.userMessage() << '\n';
        return 1;
    }

    web::WebServer server(*db, out);
    server.setLibraryName(params.LibraryName);
    server.setTrustedProxy(proxy);
    // Each worker reads over a connection of its own: the file in WAL mode
    // and the server both serve readers side by side, and a reader never
    // holds a write lock.
    server.setWorkers(threads, [appPath] {
        // Runs once per worker. The opening error text is collected in a string and rethrown as a
        // DbError, because a worker has no err stream.
        QString why;
        QTextStream whyStream(&why);
        std::unique_ptr<Database> one = openConfiguredDatabase(appPath, whyStream);
        if (!one)
            throw DbError(QStringLiteral("网上目录"), {}, why.trimmed());
        return one;
    });
    // Returns the port actually bound, or 0 on failure.
    const quint16 bound = server.start(address, port);
    if (bound == 0) {
        err << QStringLiteral("无法在 ") << address.toString() << QLatin1Char(':') << port
            << QStringLiteral(" 上监听（端口已被占用或没有权限）。\n");
        return 1;
    }
    // IPv6 addresses are wrapped in brackets so the printed URL can be used as is.
    out << QStringLiteral("网上目录已启动：http://") << (address.protocol() == QAbstractSocket::IPv6Protocol ? QString(QLatin1Char('[') + address.toString() + QLatin1Char(']')) : address.toString())
        << QLatin1Char(':') << bound << QStringLiteral("/\n");
    out.flush();

    // SIGTERM and Ctrl+C end the event loop; the connection closes cleanly.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        // Parented to the server, so the notifier lives exactly as long as the server object in
        // this function.
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &server);
        QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
            char c;
            // Draining the byte stops the notifier from firing again before quit takes effect.
            [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
            QCoreApplication::quit();
        });
        // Handlers are installed only when the socket pair exists; otherwise SIGTERM and Ctrl+C
        // keep their default action.
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    const int code = QCoreApplication::exec();
    out << QStringLiteral("网上目录已停止。\n");
    out.flush();
    return code;
}

} // namespace qandor
