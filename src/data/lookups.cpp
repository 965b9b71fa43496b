/*
 * Runs small queries through Database::exec and Database::scalar and turns their first column into
 * pick lists, counts and existence tests. Values go in as bound parameters, while table and column
 * names are pasted into the SQL text.
 */
#include "data/lookups.h"

#include <QDate>

namespace qandor {

QStringList stringsBySql(Database &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = db.exec(sql, binds, "stringsBySql");
    QStringList list;
    while (q.next())
        list << q.value(0).toString().trimmed();
    return list;
}

QStringList editableList(Database &db, const QString &table, const QString &column)
{
    // There is no order by here, so the values come in whatever order the database returns them,
    // with the editor entry always last.
    QStringList list = stringsBySql(db, QStringLiteral("select ") + column + QStringLiteral(" from ") + table);
    list << EditListEntry;
    return list;
}

bool fillDistinctList(Database &db, QStringList &list, const QString &table, const QString &column)
{
    const QStringList values = stringsBySql(
        db, QStringLiteral("select distinct ") + column + QStringLiteral(" from ") + table + QStringLiteral(" order by 1"));
    // No rows leave `list` unchanged. A single value replaces it but still returns false.
    if (values.isEmpty())
        return false;
    list = values;
    return values.size() >= 2;
}

bool valueExists(Database &db, const QString &table, const QString &column, const QString &value)
{
    // Only the value is bound, and it is trimmed first; limit(1) stops at the first match, so
    // duplicates cost nothing extra.
    QSqlQuery q = db.exec(QStringLiteral("select ") + column + QStringLiteral(" from ") + table + QStringLiteral(" where ")
                              + column + QStringLiteral("=?") + db.dialect().limit(1),
                          {value.trimmed()}, "valueExists");
    return q.next();
}

int countRows(Database &db, const QString &table, const QString &column)
{
    return db.scalar(QStringLiteral("select ") + db.dialect().countOrZero(column) + QStringLiteral(" as C from ") + table, {},
                     "countRows")
        .toInt();
}

QStringList recentYears(int count, int currentYear)
{
    if (count <= 0)
        count = 10;
    if (currentYear <= 0)
        currentYear = QDate::currentDate().year();
    QStringList list;
    // Produces count + 1 entries: count 3 gives currentYear down to currentYear - 3.
    for (int i = 0; i <= count; ++i)
        list << QString::number(currentYear - i);
    return list;
}

} // namespace qandor
