#pragma once

#include "web/webaccount.h"
#include "web/webcatalogue.h"
#include "web/websessions.h"

#include <QAbstractHttpServer>
#include <QDate>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServerResponse>
#include <QTextStream>
#include <functional>

class QTimer;

namespace qandor::web {

// The readers' web catalogue on Qt HttpServer. All requests are answered on
// the thread that owns the server, over one connection of its own to the
// desks' database. What the library lacks for a public server is added
// here: a limit on the bytes of one request (headers and body), an idle
// time-out per connection, GET and POST only, Chinese error pages and the
// security headers on every answer.
class WebServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxRequestBytes = 64 * 1024; // one request, headers and body
        int idleMs = 30000;                 // a connection without a request
    };

    WebServer(Database &db, QTextStream &log, QObject *parent = nullptr);

    void setLibraryName(const QString &name) { m_library = name; }
    // The reverse proxy whose X-Forwarded-For / X-Forwarded-Proto are
    // believed; requests from anywhere else are taken at their address.
    void setTrustedProxy(const QHostAddress &proxy) { m_trustedProxy = proxy; }
    // Milliseconds since the server started, the clock of sessions and
    // throttling (tests move it on).
    void setClockOffsetMs(qint64 ms) { m_clockOffsetMs = ms; }
    void setLimits(const Limits &limits) { m_limits = limits; }
    // The day the server works on (tests set it; otherwise the computer's date).
    void setToday(const QDate &day) { m_today = day; }
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    // Listens on address:port (0: any free port); the port, 0 on failure.
    quint16 start(const QHostAddress &address, quint16 port);

    // The reservation expiry of the start-up, once a day while the server
    // runs. Returns the number expired, -1 when the database refused.
    int expireReservationsIfDue();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    QHttpServerResponse route(const QHttpServerRequest &request);
    QHttpServerResponse page(const QByteArray &html, QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok) const;
    QHttpServerResponse homePage();
    QHttpServerResponse searchPage(const QHttpServerRequest &request);
    QHttpServerResponse titlePage(ItemKind kind, const QString &number, Session *session, const QString &message = {});
    struct Context; // one request: its form, cookies, session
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
    Session *liveSession(const QHttpServerRequest &request);
    QString clientAddress(const QHttpServerRequest &request) const;
    bool secureRequest(const QHttpServerRequest &request) const;
    QByteArray cookie(const QByteArray &name, const QByteArray &value, const QHttpServerRequest &request, bool expire = false) const;
    std::pair<int, int> webLimits(); // waiting reservations, renewals per loan
    qint64 nowMs() const { return m_clock.elapsed() + m_clockOffsetMs; }
    QHttpServerResponse coverPicture(ItemKind kind, const QString &number);
    void finish(QHttpServerResponse &response, const QHttpServerRequest &request, QTcpSocket *socket, qint64 startedNs);

    Database &m_db;
    WebCatalogue m_catalogue;
    WebAccount m_account;
    WebSessions m_sessions;
    LoginThrottle m_throttle;
    QHostAddress m_trustedProxy;
    qint64 m_clockOffsetMs = 0;
    QTextStream &m_log;
    QString m_library;
    Limits m_limits;
    QDate m_today;
    QDate m_expiredOn;
    QTimer *m_daily = nullptr;
    QByteArray m_homeCache;
    QElapsedTimer m_homeAge;
    QElapsedTimer m_clock;
};

} // namespace qandor::web
