#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QString>
#include <optional>

namespace qandor::web {

// Readers' sessions, kept in the server's memory (a restart logs everybody
// out) and shared by the server's worker threads: every call takes the
// lock, and a caller holds a copy, never a pointer into the table. A session remembers a fingerprint of the stored password it was
// opened with: when the desk resets the password or the reader changes it
// elsewhere, the stored value differs and the session ends by itself.
struct Session {
    QByteArray id;
    QString reader;
    QByteArray fingerprint; // of 读者资料.密码 at login
    QByteArray csrf;        // the token every form of the session carries
    qint64 lastSeenMs = 0;
    bool mustChangePassword = false; // logged in with a one-time code
};

class WebSessions {
public:
    static constexpr qint64 IdleMs = 30 * 60 * 1000;

    static QByteArray fingerprint(const QString &stored);
    static QByteArray randomToken(); // 32 random bytes as hex

    // A new session (a new id at every login).
    Session open(const QString &reader, const QString &stored, bool mustChange, qint64 nowMs);
    // The live session of `id`, its idle time restarted; nothing when unknown or idle too long.
    std::optional<Session> find(const QByteArray &id, qint64 nowMs);
    // After a password change: the new fingerprint, and whether the
    // one-time code must still be replaced. False when the session is gone.
    bool update(const QByteArray &id, const QByteArray &fingerprint, bool mustChange);
    void close(const QByteArray &id);
    // Ends every session of the reader except `keep` (password change).
    void closeReader(const QString &reader, const QByteArray &keep = {});
    int count() const;

private:
    mutable QMutex m_lock;
    QHash<QByteArray, Session> m_sessions;
};

// Failed logins. Per address, before any password is hashed: at most
// `AddressAttempts` attempts in `AddressWindowMs`. Per reader number, after
// `NumberFailures` failures a short wait that doubles with each further
// failure (1, 2, 4 ... at most 15 minutes): a stranger cannot lock a reader
// out for long, and guessing stays slow. Unknown numbers are counted alike,
// so the answers tell nothing about which numbers exist. Shared by the
// worker threads: every call takes the lock.
class LoginThrottle {
public:
    static constexpr int AddressAttempts = 10;
    static constexpr qint64 AddressWindowMs = 5 * 60 * 1000;
    static constexpr int NumberFailures = 5;
    static constexpr qint64 FirstWaitMs = 60 * 1000;
    static constexpr qint64 LongestWaitMs = 15 * 60 * 1000;

    // Milliseconds to wait before this address may try again; 0 = go on
    // (and the attempt is counted).
    qint64 addressWait(const QString &address, qint64 nowMs);
    // Milliseconds the number is still locked; 0 = it may try.
    qint64 numberWait(const QString &number, qint64 nowMs) const;
    void failed(const QString &number, qint64 nowMs);
    void succeeded(const QString &number);

private:
    mutable QMutex m_lock;
    struct AddressCount {
        qint64 windowStart = 0;
        int attempts = 0;
    };
    struct NumberFailuresSeen {
        int failures = 0;
        qint64 lockedUntil = 0;
    };
    QHash<QString, AddressCount> m_addresses;
    QHash<QString, NumberFailuresSeen> m_numbers;
};

} // namespace qandor::web
