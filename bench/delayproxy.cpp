/*
 * Relays each TCP connection made to a loopback port on to a PostgreSQL server, reached by a Unix
 * socket folder or a host name, holding every chunk delayMs in each direction. The constructor
 * binds the listening socket and starts the acceptor thread. For each client, the acceptor opens
 * an upstream socket and starts two relay threads, one per direction, and each relay runs its own
 * reader thread. m_sockets and m_threads are shared between the acceptor and the destructor under
 * m_mutex. The destructor stops in a fixed order: listener, acceptor, socket shutdowns, relay
 * joins, then the closes.
 */
#include "delayproxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>

namespace {

using Clock = std::chrono::steady_clock;

// Turns off Nagle's algorithm so that small protocol messages go out at once, and the only delay
// measured is the proxy's own; a failure here is ignored.
void noDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

DelayProxy::DelayProxy(QString host, int port, int delayMs) : m_host(std::move(host)), m_upstreamPort(port), m_delayMs(delayMs)
{
    // The proxy listens on IPv4 loopback only; if the socket cannot be made, m_port stays 0 and no
    // acceptor thread is started.
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0)
        return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, and getsockname reads it back into `a` so that
    // port() can report it.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(m_listen, 16) != 0
        || getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        close(m_listen);
        m_listen = -1;
        return;
    }
    m_port = ntohs(a.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

DelayProxy::~DelayProxy()
{
    // Set before the listener is shut, so that when the blocked accept fails, acceptLoop returns
    // instead of looping again.
    m_stopping = true;
    if (m_listen >= 0) {
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
    }
    if (m_acceptor.joinable())
        m_acceptor.join();
    {
        // Joining the acceptor first means no connection is added while this loop runs. Shutting
        // down every socket makes each reader's recv return and each pending send fail, so every
        // relay ends and can be joined.
        std::lock_guard lock(m_mutex);
        for (const int fd : m_sockets)
            shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &t : m_threads)
        t.join();
    // The descriptors are closed only after every thread has been joined, so no number is reused
    // while a relay still holds it.
    for (const int fd : m_sockets)
        close(fd);
}

int DelayProxy::connectUpstream() const
{
    // An empty host or one starting with '/' is taken as a socket folder. An empty host uses
    // /var/run/postgresql, and port 0 means 5432; for example, host "/tmp" with port 0 gives
    // "/tmp/.s.PGSQL.5432". The zeroed sockaddr_un keeps the path null-terminated.
    if (m_host.isEmpty() || m_host.startsWith(QLatin1Char('/'))) {
        // libpq's socket in a folder: <folder>/.s.PGSQL.<port>
        const QByteArray path = ((m_host.isEmpty() ? QStringLiteral("/var/run/postgresql") : m_host) + QStringLiteral("/.s.PGSQL.")
                                 + QString::number(m_upstreamPort ? m_upstreamPort : 5432))
                                    .toLocal8Bit();
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.constData(), sizeof a.sun_path - 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            if (fd >= 0)
                close(fd);
            return -1;
        }
        return fd;
    }
    // Otherwise the name is resolved, each address is tried in order until one connects, and -1 is
    // returned if none does.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(m_host.toLocal8Bit().constData(), QByteArray::number(m_upstreamPort ? m_upstreamPort : 5432).constData(), &hints, &found)
        != 0)
        return -1;
    int fd = -1;
    for (addrinfo *p = found; p; p = p->ai_next) {
        fd = socket(p->ai_family, p->ai_socktype, p->ai_protocol);
        if (fd >= 0 && ::connect(fd, p->ai_addr, p->ai_addrlen) == 0) {
            noDelay(fd);
            break;
        }
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}

void DelayProxy::acceptLoop()
{
    while (!m_stopping) {
        const int client = accept(m_listen, nullptr, nullptr);
        if (client < 0) {
            if (m_stopping)
                return;
            continue;
        }
        noDelay(client);
        const int server = connectUpstream();
        // When the server cannot be reached, the client is closed and the proxy waits for the next
        // connection.
        if (server < 0) {
            close(client);
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_sockets.push_back(client);
        m_sockets.push_back(server);
        // Each relay captures its two descriptors by value; the two threads share the sockets but
        // nothing else.
        m_threads.emplace_back([this, client, server] { relay(client, server); });
        m_threads.emplace_back([this, client, server] { relay(server, client); });
    }
}

// Reads from `from` and writes each chunk to `to` once it is delayMs old:
// a reader thread and this writer, so a chunk waiting never stops the next
// one from being read (the delay is the link's, not added per chunk).
void DelayProxy::relay(int from, int to)
{
    // `due` is the time of arrival plus delayMs; a chunk with empty bytes marks end of stream or a
    // read error.
    struct Chunk {
        Clock::time_point due;
        QByteArray bytes; // empty: the end
    };
    std::mutex m;
    std::condition_variable cv;
    std::deque<Chunk> queue;
    // The reader never waits on the writer, so reading goes on while earlier chunks are still held
    // back. The queue, mutex and condition variable live on this stack and must outlive the
    // reader, which is why it is joined before returning.
    std::thread reader([&] {
        char buf[65536];
        for (;;) {
            const ssize_t n = recv(from, buf, sizeof buf, 0);
            std::lock_guard lock(m);
            queue.push_back({Clock::now() + std::chrono::milliseconds(m_delayMs), n > 0 ? QByteArray(buf, n) : QByteArray()});
            cv.notify_one();
            if (n <= 0)
                return;
        }
    });
    // Due times rise in arrival order, so chunks leave in order. With delayMs 50, chunks read at 0
    // and 10 ms leave at 50 and 60 ms, not at 50 and 110 ms.
    for (;;) {
        Chunk c;
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return !queue.empty(); });
            c = queue.front();
            queue.pop_front();
        }
        std::this_thread::sleep_until(c.due);
        if (c.bytes.isEmpty())
            break;
        qsizetype sent = 0;
        // send may write only part of a chunk, so it is repeated until the chunk is done or send
        // fails.
        while (sent < c.bytes.size()) {
            const ssize_t n = send(to, c.bytes.constData() + sent, size_t(c.bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        if (sent < c.bytes.size())
            break;
    }
    // Half-closing passes the end of stream on to the peer. SHUT_RD on `from` wakes a reader still
    // blocked in recv after the writer stopped early, so that the join below returns.
    shutdown(to, SHUT_WR);
    shutdown(from, SHUT_RD);
    reader.join();
}
