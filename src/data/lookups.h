#pragma once

#include "data/database.h"
#include "data/messagesink.h"

#include <QStringList>

namespace qandor {

// Small look-ups and pick lists. Table and column names are the program's
// own, never operator text; values are bound. Errors are thrown as DbError.

// The first column of every row of `sql`, trimmed.
QStringList stringsBySql(Database &db, const QString &sql, const QVariantList &binds = {});
// The column's values followed by the entry that opens the list editor.
QStringList editableList(Database &db, const QString &table, const QString &column);
inline const QString EditListEntry = QStringLiteral("编辑");
// The column's distinct values, ordered. True when there are two or more;
// `list` is replaced only when there is at least one.
bool fillDistinctList(Database &db, QStringList &list, const QString &table, const QString &column);
bool valueExists(Database &db, const QString &table, const QString &column, const QString &value);
int countRows(Database &db, const QString &table, const QString &column);
// The current year and the `count` years before it, newest first (count <= 0 means 10).
QStringList recentYears(int count, int currentYear = 0);

} // namespace qandor
