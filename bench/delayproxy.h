#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A relay on loopback that holds every chunk `delayMs` before passing it on,
// in each direction: a desk `2 * delayMs` away from its server, without
// privileges or tc netem. Each connection to port() is relayed to the
// server at `host`/`port` (a socket folder, as libpq takes it, or a name).
class DelayProxy {
public:
    DelayProxy(QString host, int port, int delayMs);
    ~DelayProxy();
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;

    // The loopback port to connect to (0 when listening failed).
    int port() const { return m_port; }

private:
    int connectUpstream() const;
    void acceptLoop();
    void relay(int from, int to);

    QString m_host;
    int m_upstreamPort;
    int m_delayMs;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::vector<int> m_sockets;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};
