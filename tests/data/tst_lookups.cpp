/*
 * Tests the lookup helpers and the Schema functions against a fresh test database that
 * QANDOR_TESTDB opens for each test function. Most tests build the 存放位置 table through
 * makeValueTable, insert rows with bound parameters, then compare a helper's list, count or flag
 * with the expected value. Together the tests fix how the helpers handle blanks, duplicates, NULLs
 * and quote-bearing text. They also check that the Schema calls report whether they changed
 * anything, so calling them again is harmless.
 */
#include "data/money.h"
#include "data/lookups.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

class TestLookups : public QObject {
    Q_OBJECT
private slots:
    void lists();
    void distinctList_data();
    void distinctList();
    void valueExistsWithHostileValues_data();
    void valueExistsWithHostileValues();
    void countRows();
    void recentYears();
    void createTableIsIdempotent();
    void addMissingColumns();
};

namespace {
// Specs are name*type entries separated by |. The first entry is an identity key, which numbers
// new rows by itself.
void makeValueTable(TestDb &t)
{
    Schema::createTableIfMissing(t.db(), QStringLiteral("存放位置"), QStringLiteral("ID*int identity(1,1)|位置*nvarchar(100) NULL|"));
}
} // namespace

void TestLookups::lists()
{
    QANDOR_TESTDB(t);
    makeValueTable(t);
    // The first value carries blanks on both sides, to show that editableList trims what it reads.
    for (const char *v : {" 一楼 ", "二楼", "三楼"})
        t.db().exec(QStringLiteral("insert into 存放位置 (位置) values (?)"), {QString::fromUtf8(v)});
    QStringList list = editableList(t.db(), QStringLiteral("存放位置"), QStringLiteral("位置"));
    // The trailing 编辑 entry is appended by editableList after the table's own values.
    QCOMPARE(list, (QStringList{QStringLiteral("一楼"), QStringLiteral("二楼"), QStringLiteral("三楼"), QStringLiteral("编辑")}));
    // stringsBySql binds the list to the ? marks in order. Here it excludes the middle value, so
    // only the first and third remain.
    list = stringsBySql(t.db(), QStringLiteral("select 位置 from 存放位置 where 位置<>? order by ID"), {QStringLiteral("二楼")});
    QCOMPARE(list, (QStringList{QStringLiteral("一楼"), QStringLiteral("三楼")}));
}

// The return value and the list change are separate. With no rows the list is left as is. With one
// distinct value the list is replaced yet the call returns false. Only two or more distinct values
// return true. In the third row, B, A, B collapses to A, B.
void TestLookups::distinctList_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none leaves the list") << QStringList{} << false << QStringList{QStringLiteral("untouched")};
    QTest::newRow("one value fills, returns false") << QStringList{QStringLiteral("A"), QStringLiteral("A")} << false << QStringList{QStringLiteral("A")};
    QTest::newRow("two values") << QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B")} << true
                                << QStringList{QStringLiteral("A"), QStringLiteral("B")};
}

void TestLookups::distinctList()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, result);
    QFETCH(QStringList, expected);
    QANDOR_TESTDB(t);
    makeValueTable(t);
    for (const QString &r : rows)
        t.db().exec(QStringLiteral("insert into 存放位置 (位置) values (?)"), {r});
    // The list starts with a sentinel, so the test can see whether the call replaced it or left it
    // alone.
    QStringList list{QStringLiteral("untouched")};
    QCOMPARE(fillDistinctList(t.db(), list, QStringLiteral("存放位置"), QStringLiteral("位置")), result);
    QCOMPARE(list, expected);
}

// The values cover single and double quotes, a statement separator with a comment marker, a
// percent sign, non-ASCII text and a backslash.
void TestLookups::valueExistsWithHostileValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
    QTest::newRow("injection") << QStringLiteral("'; delete from 存放位置; --");
    QTest::newRow("double quote") << QStringLiteral("\"quoted\"");
    QTest::newRow("percent") << QStringLiteral("100%");
    QTest::newRow("chinese") << QStringLiteral("中文书架");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
}

void TestLookups::valueExistsWithHostileValues()
{
    QFETCH(QString, value);
    QANDOR_TESTDB(t);
    makeValueTable(t);
    t.db().exec(QStringLiteral("insert into 存放位置 (位置) values (?)"), {value});
    t.db().exec(QStringLiteral("insert into 存放位置 (位置) values (?)"), {QStringLiteral("other")});
    // The three probes are the exact value, the value padded with blanks (found, so the search
    // trims), and the value plus a letter (not found, so matching is by equality rather than by
    // prefix or pattern).
    QVERIFY(valueExists(t.db(), QStringLiteral("存放位置"), QStringLiteral("位置"), value));
    QVERIFY(valueExists(t.db(), QStringLiteral("存放位置"), QStringLiteral("位置"), QStringLiteral("  ") + value + QStringLiteral(" ")));
    QVERIFY(!valueExists(t.db(), QStringLiteral("存放位置"), QStringLiteral("位置"), value + QStringLiteral("x")));
    // The quoting function gives text that finds the same row when pasted.
    const QString sql = QStringLiteral("select count(*) from 存放位置 where 位置=") + t.db().dialect().quote(value);
    QCOMPARE(t.db().scalar(sql).toInt(), 1);
    // A total of two rows shows that none of the inserted or probed text removed anything.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 存放位置")).toInt(), 2);
}

void TestLookups::countRows()
{
    QANDOR_TESTDB(t);
    makeValueTable(t);
    // countRows counts non-null values in the named column. On an empty table it gives 0.
    QCOMPARE(qandor::countRows(t.db(), QStringLiteral("存放位置"), QStringLiteral("ID")), 0);
    t.db().exec(QStringLiteral("insert into 存放位置 (位置) values (?)"), {QStringLiteral("a")});
    t.db().exec(QStringLiteral("insert into 存放位置 (位置) values (NULL)"));
    QCOMPARE(qandor::countRows(t.db(), QStringLiteral("存放位置"), QStringLiteral("ID")), 2);
    // The NULL row counts under ID but not under 位置, so the results are 2 and 1.
    QCOMPARE(qandor::countRows(t.db(), QStringLiteral("存放位置"), QStringLiteral("位置")), 1);
}

// recentYears(n, year) lists years from year downward. An n of 0 falls back to ten earlier years,
// so 2009 gives 11 entries ending at 1999. An n of 2 gives three entries. Leaving out the year
// uses the current one.
void TestLookups::recentYears()
{
    QStringList list = qandor::recentYears(0, 2009);
    QCOMPARE(list.size(), 11);
    QCOMPARE(list.first(), QStringLiteral("2009"));
    QCOMPARE(list.last(), QStringLiteral("1999"));
    list = qandor::recentYears(2, 2026);
    QCOMPARE(list, (QStringList{QStringLiteral("2026"), QStringLiteral("2025"), QStringLiteral("2024")}));
    list = qandor::recentYears(-3);
    QCOMPARE(list.first(), QString::number(QDate::currentDate().year()));
}

void TestLookups::createTableIsIdempotent()
{
    QANDOR_TESTDB(t);
    const QString spec = QStringLiteral("id*int identity(1,1)|mark*nvarchar(50) NULL|name*nvarchar(225) NULL|");
    // Table names are matched without regard to case or surrounding blanks, so the second call
    // finds the table and returns false. The spec's trailing | adds no empty column.
    QVERIFY(Schema::createTableIfMissing(t.db(), QStringLiteral(" ZTR_FLAG "), spec));
    QVERIFY(!Schema::createTableIfMissing(t.db(), QStringLiteral("ztr_flag"), spec));
    QCOMPARE(t.db().columns(QStringLiteral("ZTR_FLAG")).size(), 3);
    // The first column is the key and numbers itself.
    t.db().exec(QStringLiteral("insert into ZTR_FLAG (mark,name) values (?,?)"), {QStringLiteral("A"), QStringLiteral("马列主义")});
    t.db().exec(QStringLiteral("insert into ZTR_FLAG (mark,name) values (?,?)"), {QStringLiteral("B"), QStringLiteral("哲学")});
    QCOMPARE(t.db().scalar(QStringLiteral("select max(id) from ZTR_FLAG")).toInt(), 2);
    // Reusing an existing id throws DbError, so the first column is a unique key.
    QVERIFY_THROWS_EXCEPTION(DbError, t.db().exec(QStringLiteral("insert into ZTR_FLAG (id,mark) values (1,'dup')")));
}

void TestLookups::addMissingColumns()
{
    QANDOR_TESTDB(t);
    Schema::createTableIfMissing(t.db(), QStringLiteral("用户管理"), QStringLiteral("ID*int identity(1,1)|用户名*nvarchar(50) NULL"));
    t.db().exec(QStringLiteral("insert into 用户管理 (用户名) values (?)"), {QStringLiteral("甲")});
    // The bit defaults take the dialect's true literal, so one spec works on either kind of
    // database.
    const QString spec = QStringLiteral("包租充值*bit default ") + t.db().dialect().trueValue()
        + QStringLiteral("|读者包租充值查询*bit default ") + t.db().dialect().trueValue() + QStringLiteral("|用户名*nvarchar(50) NULL");
    // 用户名 already exists, so only the two bit columns are added, bringing the total to four. The
    // repeated call finds nothing missing and returns false.
    QVERIFY(Schema::addMissingColumns(t.db(), QStringLiteral("用户管理"), spec));
    QVERIFY(!Schema::addMissingColumns(t.db(), QStringLiteral("用户管理"), spec));
    QCOMPARE(t.db().columns(QStringLiteral("用户管理")).size(), 4);
    // Existing rows take the default; the true literal compares on both kinds.
    const QString sql = QStringLiteral("select count(*) from 用户管理 where 包租充值=") + t.db().dialect().trueValue();
    QCOMPARE(t.db().scalar(sql).toInt(), 1);
    // Money and dates added later work as declared.
    QVERIFY(Schema::addMissingColumns(t.db(), QStringLiteral("用户管理"), QStringLiteral("余额*money default 0|日期*datetime NULL")));
    QCOMPARE(Money::fromVariant(t.db().scalar(QStringLiteral("select 余额 from 用户管理"))).units(), qint64(0));
}

QTEST_GUILESS_MAIN(TestLookups)
#include "tst_lookups.moc"
