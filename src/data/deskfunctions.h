#pragma once

#include <QString>

namespace qandor {

class Database;

// The desk's write actions in the server's own language: one PL/pgSQL
// function per action and kind of item, running the statements the desk
// classes run on the file, in the same order (the reader row first, then the
// copies by number), so a desk far from the server waits one round trip for
// a lend instead of one per statement. A refusal raises an error whose text
// starts with RefusalMarker followed by a JSON array (the refusal's code and
// its values); the desk turns it into its own message.
namespace DeskFunctions {

// Raised by a function that refuses: SQLSTATE, and the start of the text.
inline constexpr const char *RefusalState = "QD001";
inline constexpr const char *RefusalMarker = "qandor-refusal:";

// Changes whenever a function's text changes: a server holding an older
// set gets the new one at the next start-up.
inline constexpr int Version = 1;

// The version laid on the connected server (0: none).
int installedVersion(Database &db);
// Lays (or replaces) every function when the server's version is not
// Version; nothing on the file. True when something was laid.
bool install(Database &db);
// Drops them (a test that wants the server of an older release).
void drop(Database &db);

// The function name for an action and kind: "qandor_lend_book".
QString name(const char *action, bool magazine);
// True for the name of one of these functions (a backup's list names them).
bool isDeskFunction(const QString &name);

} // namespace DeskFunctions
} // namespace qandor
