/*
 * Keeps readers' sessions and failed-login counts in memory, each table behind its own mutex so
 * worker threads may call in any order. A login opens a session with two fresh random tokens (the
 * id and the form token) and a SHA-256 hex fingerprint of the stored password. Each successful
 * find restarts the idle clock, and open sweeps out idle sessions. The throttle counts attempts
 * per address in fixed windows, and locks a reader number after repeated failures for a wait that
 * doubles.
 */
#include "web/websessions.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace qandor::web {

QByteArray WebSessions::fingerprint(const QString &stored)
{
    return QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QByteArray WebSessions::randomToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // fillRange writes 32-bit words, so 8 of them fill the 32 bytes; the hex form is 64
    // characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes.toHex();
}

Session WebSessions::open(const QString &reader, const QString &stored, bool mustChange, qint64 nowMs)
{
    const QMutexLocker locker(&m_lock);
    // Forget the idle ones now and then, so the table cannot grow for ever.
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = nowMs - it->lastSeenMs > IdleMs ? m_sessions.erase(it) : std::next(it);
    Session s;
    s.id = randomToken();
    s.reader = reader;
    s.fingerprint = fingerprint(stored);
    s.csrf = randomToken();
    s.lastSeenMs = nowMs;
    s.mustChangePassword = mustChange;
    // The caller gets a copy of the stored session, not a reference into the hash.
    return m_sessions.insert(s.id, s).value();
}

std::optional<Session> WebSessions::find(const QByteArray &id, qint64 nowMs)
{
    const QMutexLocker locker(&m_lock);
    auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return std::nullopt;
    // An idle session is dropped on lookup as well, so it cannot return before the next sweep in
    // open.
    if (nowMs - it->lastSeenMs > IdleMs) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->lastSeenMs = nowMs;
    return it.value();
}

bool WebSessions::update(const QByteArray &id, const QByteArray &fingerprint, bool mustChange)
{
    const QMutexLocker locker(&m_lock);
    auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return false;
    it->fingerprint = fingerprint;
    it->mustChangePassword = mustChange;
    return true;
}

void WebSessions::close(const QByteArray &id)
{
    const QMutexLocker locker(&m_lock);
    m_sessions.remove(id);
}

int WebSessions::count() const
{
    const QMutexLocker locker(&m_lock);
    return int(m_sessions.size());
}

void WebSessions::closeReader(const QString &reader, const QByteArray &keep)
{
    const QMutexLocker locker(&m_lock);
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = it->reader == reader && it->id != keep ? m_sessions.erase(it) : std::next(it);
}

qint64 LoginThrottle::addressWait(const QString &address, qint64 nowMs)
{
    const QMutexLocker locker(&m_lock);
    AddressCount &c = m_addresses[address];
    // Fixed window: ten attempts up to 120000 ms in a window begun at 0 let the next wait 0 +
    // 300000 - 120000 = 180000 ms; refused attempts are not counted.
    if (nowMs - c.windowStart > AddressWindowMs) {
        c.windowStart = nowMs;
        c.attempts = 0;
    }
    if (c.attempts >= AddressAttempts)
        return c.windowStart + AddressWindowMs - nowMs;
    ++c.attempts;
    return 0;
}

qint64 LoginThrottle::numberWait(const QString &number, qint64 nowMs) const
{
    const QMutexLocker locker(&m_lock);
    const auto it = m_numbers.constFind(number);
    // constFind looks up the number without adding an entry for one that never failed.
    return it == m_numbers.constEnd() || it->lockedUntil <= nowMs ? 0 : it->lockedUntil - nowMs;
}

void LoginThrottle::succeeded(const QString &number)
{
    const QMutexLocker locker(&m_lock);
    m_numbers.remove(number);
}

void LoginThrottle::failed(const QString &number, qint64 nowMs)
{
    const QMutexLocker locker(&m_lock);
    NumberFailuresSeen &n = m_numbers[number];
    ++n.failures;
    if (n.failures >= NumberFailures) {
        // Fifth failure: 60000 ms; seventh: 240000; ninth: 960000, cut to 900000. Capping the
        // doublings at 10 keeps the shift small.
        const int doublings = std::min(n.failures - NumberFailures, 10);
        n.lockedUntil = nowMs + std::min(LongestWaitMs, FirstWaitMs << doublings);
    }
}

} // namespace qandor::web
