/*
 * Derives and checks PBKDF2-HMAC-SHA256 password digests using Qt's HMAC class. A stored digest is
 * text of four '$'-separated fields: the scheme prefix, the iteration count, the base64 salt and
 * the base64 digest. make builds that text with a 16-byte system-random salt. verify splits it,
 * derives again with the same salt, count and length, and compares without stopping early. Stored
 * text without the prefix is compared with the password directly.
 */
#include "data/passwordhash.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace qandor::PasswordHash {

namespace {
const QString Prefix = QStringLiteral("pbkdf2-sha256$");

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Every byte is XORed into one accumulator, so the time taken does not depend on where the
    // first difference lies; only a length mismatch returns early.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    QByteArray out;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // Each pass makes one 32-byte block, and the block index, from 1, is appended big-endian to
    // the salt. Length 32 needs one block; length 40 needs two and is cut back by left().
    for (quint32 block = 1; out.size() < length; ++block) {
        QByteArray counter(4, 0);
        counter[0] = char((block >> 24) & 0xff);
        counter[1] = char((block >> 16) & 0xff);
        counter[2] = char((block >> 8) & 0xff);
        counter[3] = char(block & 0xff);
        mac.reset();
        mac.addData(salt);
        mac.addData(counter);
        QByteArray u = mac.result();
        QByteArray t = u;
        // Each further round feeds the previous HMAC output back in, and all round outputs are
        // XORed into t.
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype k = 0; k < t.size(); ++k)
                t[k] = char(t[k] ^ u[k]);
        }
        out += t;
    }
    return out.left(length);
}

QString make(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray digest = pbkdf2Sha256(password.toUtf8(), salt, iterations, 32);
    return Prefix + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64())
        + QLatin1Char('$') + QString::fromLatin1(digest.toBase64());
}

QString make(const QString &password)
{
    QByteArray salt(16, 0);
    for (auto &c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    return make(password, salt, DefaultIterations);
}

bool isHash(const QString &stored)
{
    // Three '$' mean exactly four fields, which verify relies on when it reads parts 1 to 3.
    return stored.startsWith(Prefix) && stored.count(QLatin1Char('$')) == 3;
}

bool verify(const QString &password, const QString &stored)
{
    if (!isHash(stored))
        return password == stored;
    const QStringList parts = stored.split(QLatin1Char('$'));
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // Counts that do not parse, are not positive or exceed ten million are refused before any
    // derivation runs.
    if (!ok || iterations <= 0 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    // An empty digest would compare equal to an empty result for any
    // password; a damaged or hand-made row must never let everyone in.
    if (salt.isEmpty() || expected.size() < 16)
        return false;
    const QByteArray got = pbkdf2Sha256(password.toUtf8(), salt, iterations, int(expected.size()));
    return constantTimeEqual(got, expected);
}

} // namespace qandor::PasswordHash
