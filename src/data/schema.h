#pragma once

#include "data/database.h"

#include <QList>
#include <utility>

namespace qandor {

// The delivered empty database: every table and column the program uses,
// the built-in operator 超级用户 with every right, one SysParameter row
// with the defaults, and the indexes the desk and the lists rely on.
namespace Schema {

struct TableDef {
    const char *name;
    const char *columns; // column spec "name*type|..." (first column = primary key)
};

// Every table of the delivered database, in creation order.
const QList<TableDef> &tables();
// True when the database holds no table of the program (a new, empty file or server database).
bool isEmpty(Database &db);
// Lays the delivered schema and its first rows into an empty database,
// in one transaction. Throws DbError.
void createDelivered(Database &db);
// Adds the built-in operator 超级用户 with the default password and every right.
void insertBuiltInUser(Database &db);
// The start-up upgrade of the rights added after the first fifty (公告管理):
// the column, untouched for the operators there are, granted to 超级用户.
// True when it was added. Throws DbError.
bool addLaterRights(Database &db);
// Unique and look-up indexes and the title search's substring index
// (TitleIndex); safe to run again.
void createIndexes(Database &db);
// Creates those an older database lacks. A unique index over values that
// already repeat is made as a plain one under a name of its own, so the
// look-ups are fast meanwhile and the unique one is tried again at every
// start until the repeats are mended (the plain one then goes). Returns how
// many were made; `repeats` gets one line per unique index still waiting.
int createMissingIndexes(Database &db, QStringList *repeats = nullptr);
// Widens a text column made narrower by an older version (the file kind
// keeps any length and needs nothing). True when it was widened.
bool widenTextColumn(Database &db, const QString &table, const QString &column, int length);
// Drops those indexes again: a bulk load into empty tables builds them once
// afterwards instead of maintaining them row by row.
void dropIndexes(Database &db);

// Creates `table` from a column spec "name*type|name*type|..." (the first
// column is the primary key) unless it exists. True when it was created.
bool createTableIfMissing(Database &db, const QString &table, const QString &columnSpec);
// Adds the columns of `columnSpec` that the table lacks. True when any was added.
bool addMissingColumns(Database &db, const QString &table, const QString &columnSpec);
// Splits a column spec into (name, type) pairs; items trimmed, empty items skipped.
QList<std::pair<QString, QString>> parseColumnSpec(const QString &spec);

// The start-up sweeps' filters, written exactly as the partial indexes that
// answer them (the file's planner uses such an index only for a query that
// carries the same condition): cards still in use or waiting for a top-up,
// and reservations still waiting.
inline constexpr const char *CardsInUse = "(状态 is null or 状态 in ('正常','等待'))";
inline constexpr const char *ReservationsWaiting = "(状态 is null or 状态='有效')";

// The reader card texts of a new parameter row.
inline const QString DefaultCardTitle = QStringLiteral("借书证");
QString defaultCardBackInfor();
// The back text earlier versions laid, which spoke to the operator; the
// start-up upgrade replaces it where it was never changed.
QString formerCardBackInfor();
// Inserts one SysParameter row with the system parameters' defaults.
void insertDefaultParameters(Database &db);

// The built-in operator and its default password.
inline const QString BuiltInUser = QStringLiteral("超级用户");
inline const QString DefaultPassword = QStringLiteral("52617");

} // namespace Schema
} // namespace qandor
