/*
 * Builds a reader-table fixture with eleven readers, then offers helpers to count them and to list
 * the reader numbers that a filter query returns. Only the reader table from the schema's table
 * list is created. The rows are added through bound parameters, so the awkward names are stored as
 * literal text. Tests call makeReaderFixture first. numbersWhere wraps any select as a subquery,
 * so its results come back in number order whatever the filter's own order is.
 */
#pragma once

#include "data/schema.h"
#include "support/testdb.h"

#include <QDate>

namespace qandor::test {

// The reader table of the delivered schema with readers whose names are
// awkward for SQL text: quotes, statement breakers, like wildcards,
// backslashes, and near-misses that a wildcard would wrongly match.
inline void makeReaderFixture(TestDb &t)
{
    // Walks every schema definition but creates only the one whose name matches, so no other
    // delivered table exists in this fixture.
    for (const auto &def : Schema::tables())
        if (QString::fromUtf8(def.name) == QStringLiteral("读者资料"))
            Schema::createTableIfMissing(t.db(), QString::fromUtf8(def.name), QString::fromUtf8(def.columns));
    // Names and departments are decoded as UTF-8 and the deposit text as Latin-1, since deposits
    // hold only digits and a dot.
    struct Row { const char *num, *name, *deposit; int loans; QDate born; bool rental; const char *dept; };
    const Row rows[] = {
        {"R001", "张三", "10.50", 3, QDate(1990, 1, 15), true, "北京图书馆"},
        {"R002", "张四", "0", 0, QDate(1985, 6, 30), false, "南京大学"},
        {"R003", "O'Brien", "20", 5, QDate(2000, 2, 29), true, "北京大学"},
        {"R004", "'; delete from 读者资料; --", "5.25", 1, QDate(1970, 12, 31), false, ""},
        {"R005", "100%", "0", 2, QDate(), false, ""},
        {"R006", "a_b", "1", 7, QDate(1999, 9, 9), true, "南京大学"},
        {"R007", "say \"hi\"", "2", 8, QDate(1999, 9, 10), false, "财务部"},
        {"R008", "back\\slash", "3", 9, QDate(1999, 9, 11), false, "财务部"},
        {"R009", "x where y order by z group by w", "4", 4, QDate(1999, 9, 12), false, "%"},
        {"R010", "axb", "0.5", 6, QDate(2001, 1, 1), true, "北京图书馆"},
        {"R011", "1000", "100", 10, QDate(2002, 2, 2), false, "北京图书馆"},
    };
    // R005 has an invalid QDate, so it is bound as a null QDate variant and its birth date column
    // stays NULL. Every reader gets the status 正常.
    for (const Row &r : rows)
        t.db().exec(QStringLiteral("insert into 读者资料 (编号,姓名,押金,借阅次数,出生日期,包租,单位部门,状态) values (?,?,?,?,?,?,?,?)"),
                    {QString::fromUtf8(r.num), QString::fromUtf8(r.name), QString::fromLatin1(r.deposit), r.loans,
                     r.born.isValid() ? QVariant(r.born) : QVariant(QMetaType(QMetaType::QDate)), r.rental,
                     QString::fromUtf8(r.dept), QStringLiteral("正常")});
}

inline int readerCount(TestDb &t)
{
    return t.db().scalar(QStringLiteral("select count(*) from 读者资料")).toInt();
}

// The reader numbers a filter finds, sorted.
inline QStringList numbersWhere(TestDb &t, const QString &sql)
{
    // The filter becomes the derived table "s", so sql must be a full select that yields a 编号
    // column. For example, a filter finding R010 then R002 returns R002, R010.
    QSqlQuery q = t.db().exec(QStringLiteral("select 编号 from (") + sql + QStringLiteral(") s order by 编号"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace qandor::test
