#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qandor {

class Database;

// The number of rows of the large tables, kept in 表行数 by triggers on
// every insert and delete, so that a list's page count is read in one step
// instead of counted over millions of loans at every opening.
//
// The triggers live in the database: every desk that writes keeps the
// numbers, whatever program version it runs.
namespace RowCounts {

// The tables whose rows are counted this way.
QStringList countedTables();

// The table holding the numbers, and the server's trigger functions
// (without arguments): a restore drops them with the program's tables.
QString tableName();
QStringList serverFunctions();

// Creates the count table and the triggers and sets every number from a
// real count. Safe to run again; runs inside the caller's transaction.
void install(Database &db);

// Whether the table and every trigger are in place.
bool installed(Database &db);

// Drops the triggers (a bulk load fills the tables first and installs them
// again at the end, which counts once).
void uninstall(Database &db);

// Folds the server's count rows (one per writing statement) into one per
// table; run at start-up. The file keeps one row per table anyway.
void compact(Database &db);

// The kept number of rows of `table`, or nothing when it is not kept.
std::optional<qint64> rows(Database &db, const QString &table);

} // namespace RowCounts

} // namespace qandor
