/*
 * Classifies and checks a reader's stored web password by the shape of its text. A 'once$' prefix
 * before a PasswordHash digest marks a one-time code, and a bare digest is the reader's own
 * password. Anything else allows no login. Codes are eight system-random digits, stored hashed
 * under the prefix.
 */
#include "data/readerpassword.h"

#include "data/database.h"
#include "data/passwordhash.h"

#include <QRandomGenerator>

namespace qandor::ReaderPassword {

namespace {
const QString OncePrefix = QStringLiteral("once$");
}

State state(const QString &stored)
{
    // The prefix alone is not enough: the rest must also be a digest, or the value falls to
    // NoWebLogin.
    if (stored.startsWith(OncePrefix) && PasswordHash::isHash(stored.mid(OncePrefix.size())))
        return State::OneTimeCode;
    if (PasswordHash::isHash(stored))
        return State::Own;
    return State::NoWebLogin;
}

bool verify(const QString &typed, const QString &stored)
{
    switch (state(stored)) {
    case State::OneTimeCode:
        return PasswordHash::verify(typed, stored.mid(OncePrefix.size()));
    case State::Own:
        return PasswordHash::verify(typed, stored);
    case State::NoWebLogin:
        // Plain values never reach PasswordHash::verify, which would compare them with the typed
        // text directly.
        break;
    }
    return false;
}

QString newOneTimeCode()
{
    QString code;
    for (int i = 0; i < 8; ++i)
        code += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return code;
}

QString storedOneTimeCode(const QString &code)
{
    return OncePrefix + PasswordHash::make(code);
}

QString storedOwnPassword(const QString &password)
{
    return PasswordHash::make(password);
}

QString resetToOneTimeCode(Database &db, const QString &readerNumber)
{
    const QString code = newOneTimeCode();
    const int changed = db.execAffected(QStringLiteral("update 读者资料 set 密码=? where 编号=?"),
                                        {storedOneTimeCode(code), readerNumber}, "ReaderPassword::reset");
    // Any count other than one, such as 0 when no reader has that 编号, gives an empty result, and
    // the generated code is dropped.
    return changed == 1 ? code : QString();
}

} // namespace qandor::ReaderPassword
