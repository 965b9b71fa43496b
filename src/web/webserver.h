#pragma once

#include "web/webaccount.h"
#include "web/webcatalogue.h"
#include "web/websessions.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QTextStream>
#include <atomic>
#include <functional>
#include <memory>

class QTcpServer;
class QThread;
class QTimer;

namespace qandor::web {

class WebHandler;

// The readers' web catalogue on Qt HttpServer. Requests are answered by
// handlers: by default one, on the thread that owns the server, over the
// connection it was given; with setWorkers, a small pool of threads, each
// with a connection of its own to the desks' database (a page is a few
// reads, so a request on one connection never waits for another's).
// Sessions, login throttling, the home page and the access log are shared
// by the handlers under locks. What the library lacks for a public server
// is added by the handlers: a limit on the bytes of one request (headers
// and body), an idle time-out per connection, GET and POST only, Chinese
// error pages and the security headers on every answer.
class WebServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxRequestBytes = 64 * 1024; // one request, headers and body
        int idleMs = 30000;                 // a connection without a request
    };
    // Opens one more connection to the database; run on the worker thread
    // that will use it. Throws DbError or returns nullptr when it cannot.
    using ConnectionFactory = std::function<std::unique_ptr<Database>()>;

    WebServer(Database &db, QTextStream &log, QObject *parent = nullptr);
    ~WebServer() override;

    void setLibraryName(const QString &name) { m_library = name; }
    // The reverse proxy whose X-Forwarded-For / X-Forwarded-Proto are
    // believed; requests from anywhere else are taken at their address.
    void setTrustedProxy(const QHostAddress &proxy) { m_trustedProxy = proxy; }
    // Milliseconds since the server started, the clock of sessions and
    // throttling (tests move it on).
    void setClockOffsetMs(qint64 ms) { m_clockOffsetMs = ms; }
    void setLimits(const Limits &limits) { m_limits = limits; }
    // The day the server works on (tests set it; otherwise the computer's date).
    void setToday(const QDate &day) { m_todayJd = day.isValid() ? day.toJulianDay() : 0; }
    QDate today() const;
    // Before start: answer on `count` worker threads, each over a connection
    // that `open` makes on it. The desks' database serves concurrent readers
    // (the file in WAL mode, the server always).
    void setWorkers(int count, ConnectionFactory open);
    int workers() const { return int(m_threads.size()); }

    // Listens on address:port (0: any free port); the port, 0 on failure.
    quint16 start(const QHostAddress &address, quint16 port);

    // The reservation expiry of the start-up, once a day while the server
    // runs. Returns the number expired, -1 when the database refused.
    int expireReservationsIfDue();

private:
    friend class WebHandler;
    qint64 nowMs() const { return m_clock.elapsed() + m_clockOffsetMs; }
    void writeLog(const QString &line);
    // The home page, made at most once a minute by whichever handler asks.
    QByteArray homePage(const std::function<QByteArray()> &make);

    Database &m_db;
    SearchCache m_searchCache;
    WebSessions m_sessions;
    LoginThrottle m_throttle;
    QHostAddress m_trustedProxy;
    std::atomic<qint64> m_clockOffsetMs{0};
    std::atomic<qint64> m_todayJd{0};
    QTextStream &m_log;
    QMutex m_logLock;
    QString m_library;
    Limits m_limits;
    QDate m_expiredOn;
    QTimer *m_daily = nullptr;
    QMutex m_homeLock;
    QByteArray m_homeCache;
    QElapsedTimer m_homeAge;
    QElapsedTimer m_clock;
    int m_workerCount = 0;
    ConnectionFactory m_open;
    WebHandler *m_handler = nullptr; // without workers
    QList<QThread *> m_threads;
    QList<WebHandler *> m_workers;
    QTcpServer *m_listener = nullptr;
};

} // namespace qandor::web
