/*
 * Answers HTTP requests over loopback from within the Qt event loop, with no separate thread. The
 * constructor listens on a free port and routes each accepted socket's readyRead to read(). read()
 * buffers bytes per socket until the header and a Content-Length body are complete, records the
 * Request, asks handler for a Response and writes it with Connection: close, either at once or
 * after delayMs. Tests build addresses with url() and inspect requests or count() afterwards.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

namespace qandor::test {

// A small HTTP server on 127.0.0.1 for the online lookup's tests. Each
// request (method, path and query, body) goes to `handler`, which answers
// with a status, a Content-Type and a body, or leaves the request hanging.
class LocalWebServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QUrl url; // path and query as sent
        QByteArray body;
        // rawTarget keeps the request-target bytes exactly as received, before QUrl parses them
        // into url.
        QByteArray rawTarget;
    };
    struct Response {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        bool hang = false; // never answer
        int delayMs = 0;   // answer this much later
    };
    std::function<Response(const Request &)> handler;
    // Every completed request is appended in arrival order, including those answered late or
    // never.
    QList<Request> requests;

    LocalWebServer() { m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Each socket is made a child of the server object, which deletes it along with
                // itself, and stop() finds it through findChildren.
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }
    // Stops listening and drops every connection: a later request is refused.
    void stop()
    {
        m_server.close();
        for (QTcpSocket *s : findChildren<QTcpSocket *>())
            s->abort();
    }
    // Only the path is compared, so requests that differ only in their query are counted together.
    int count(const QString &path) const
    {
        int n = 0;
        for (const Request &r : requests)
            if (r.url.path() == path)
                ++n;
        return n;
    }

private:
    void read(QTcpSocket *socket)
    {
        // operator[] creates an empty buffer on first use, and data keeps accumulating over
        // several readyRead signals until a whole request has arrived.
        QByteArray &buf = m_buffers[socket];
        buf += socket->readAll();
        const qsizetype headEnd = buf.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buf.left(headEnd).split('\n');
        qsizetype length = 0;
        for (const QByteArray &l : lines)
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
        // The request is complete only once the header, the 4-byte blank line and length body
        // bytes are all buffered.
        if (buf.size() < headEnd + 4 + length)
            return;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        Request req;
        req.method = first.value(0);
        req.rawTarget = first.value(1);
        req.url = QUrl::fromEncoded(first.value(1));
        req.body = buf.mid(headEnd + 4, length);
        // The buffer is dropped once a request is complete, so any later bytes on this socket
        // start a new one.
        m_buffers.remove(socket);
        requests << req;
        // Without a handler, every request is answered with a plain-text 404.
        const Response res = handler ? handler(req) : Response{404, "text/plain", "no handler"};
        if (res.hang)
            return;
        // The reason phrase is only " OK" below 400 and " Error" otherwise; the body length is
        // always sent.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(res.status) + (res.status < 400 ? " OK" : " Error")
            + "\r\nContent-Type: " + res.contentType + "\r\nContent-Length: " + QByteArray::number(res.body.size())
            + "\r\nConnection: close\r\n\r\n" + res.body;
        // The QPointer lets a delayed send notice that the socket was deleted meanwhile, and the
        // state check skips sockets the client or stop() has already closed.
        QPointer<QTcpSocket> target(socket);
        auto send = [target, out] {
            if (!target || target->state() != QAbstractSocket::ConnectedState)
                return;
            target->write(out);
            target->disconnectFromHost();
        };
        // The timer uses the server object as its context, so a pending reply is dropped if the
        // server is destroyed first.
        if (res.delayMs > 0)
            QTimer::singleShot(res.delayMs, this, send);
        else
            send();
    }

    QTcpServer m_server;
    // Holds partial request bytes keyed by socket until read() has a complete request for that
    // socket.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace qandor::test
