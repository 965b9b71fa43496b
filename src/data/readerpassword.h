#pragma once

#include <QString>

namespace qandor {

class Database;

// A reader's web password in 读者资料.密码. Three forms:
//  - anything that is not a digest (the fixed default every card gets, an
//    empty cell, an old plain value): no web login at all, since the
//    default is the same in every installation;
//  - "once$" + a PasswordHash digest: a one-time code the desk handed the
//    reader; it logs in once and must then be replaced;
//  - a PasswordHash digest: the reader's own password.
namespace ReaderPassword {

enum class State { NoWebLogin, OneTimeCode, Own };

State state(const QString &stored);
// True only for a digest (own or one-time) that matches; a plain stored
// value never matches, whatever is typed.
bool verify(const QString &typed, const QString &stored);

// Eight random digits, easy to read out at the desk and to type on a phone.
QString newOneTimeCode();
QString storedOneTimeCode(const QString &code);
QString storedOwnPassword(const QString &password);

// Gives the reader (by 编号) a fresh one-time code and returns it; the
// caller shows or prints it. Empty when no such reader (nothing written).
// Throws DbError like any other statement.
QString resetToOneTimeCode(Database &db, const QString &readerNumber);

inline constexpr int MinimumLength = 6;

} // namespace ReaderPassword
} // namespace qandor
