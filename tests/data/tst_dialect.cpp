/*
 * Qt Test cases that run each SQL fragment built by the database dialect against the test run's
 * own database and check the rows that come back. Each test opens a test database through
 * QANDOR_TESTDB, usually builds the sample table with makeTable, and adds rows with addRow or with
 * plain bound inserts. It then reads names back in id order through the names helper. Tests of
 * server-only behaviour return early or skip on the stand-alone file. QTest runs each data-driven
 * test once per row of the _data function that shares its name.
 */
#include "data/dialect.h"
#include "data/money.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

// The dialect's fragments are run on the database of the test run, so each
// proves it does what it claims on that kind.
class TestDialect : public QObject {
    Q_OBJECT
private slots:
    void aggregatesOverNoRowsAndSomeRows();
    void substringLimitAndBooleans();
    void dateLiteralFindsTheDay();
    void serverClock();
    void joinedUpdateTouchesOnlyMatchingRows();
    void quotingRoundTrips_data();
    void quotingRoundTrips();
    void arrayValueRoundTrips();
    void likePatternsMatchLiterally_data();
    void likePatternsMatchLiterally();
    void declaredTypesBehave();
    void keysNumberThemselves();
    void tableLockKeepsOtherDesksFromWriting();
};

namespace {
// Builds the sample table from the program's column-spec string, where | separates columns and *
// separates a column name from its declared type and default. The self-numbering id column is the
// one keysNumberThemselves checks.
void makeTable(TestDb &t)
{
    Schema::createTableIfMissing(t.db(), QStringLiteral("样本"),
                                  QStringLiteral("id*int identity(1,1)|名称*nvarchar(100) NULL|分类号*nvarchar(50) NULL|"
                                                 "金额*money default 0|日期*datetime NULL|标记*bit default False|编号*nvarchar(50) NULL"));
}

// The amount arrives as decimal text and is bound as a parsed Money, so each test controls its
// exact digits. 编号 is never set here, so it stays NULL.
void addRow(TestDb &t, const QString &name, const QString &cls, const char *amount, const QDate &day, bool flag)
{
    t.db().exec(QStringLiteral("insert into 样本 (名称,分类号,金额,日期,标记) values (?,?,?,?,?)"),
                {name, cls, QVariant::fromValue(Money::parse(QString::fromLatin1(amount)).value()), day, flag});
}

// Returns the 名称 of every row matching the where fragment, in ascending id, so tests can compare
// matches as an ordered list. The fragment is pasted in as SQL text, so callers build any literal
// in it with the dialect.
QStringList names(Database &db, const QString &where)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("select 名称 from 样本 where ") + where + QStringLiteral(" order by id"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}
} // namespace

void TestDialect::aggregatesOverNoRowsAndSomeRows()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    const Dialect &d = t.db().dialect();
    // Nothing to add up is zero, not NULL.
    const QString sums = QStringLiteral("select ") + d.sumOrZero(QStringLiteral(" 金额 ")) + QLatin1Char(',')
        + d.moneySumOrZero(QStringLiteral("金额")) + QLatin1Char(',') + d.countOrZero(QStringLiteral(" id ")) + QStringLiteral(" from 样本");
    {
        // On the empty table the wrapped aggregates must still give one row, with 0, a zero Money
        // and 0 where a plain aggregate could give NULL.
        QSqlQuery q = t.db().exec(sums);
        QVERIFY(q.next());
        QVERIFY(!q.value(0).isNull());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(Money::fromVariant(q.value(1)), Money());
        QCOMPARE(q.value(2).toInt(), 0);
    }
    // Money that binary fractions cannot hold still sums to the fen.
    for (const char *a : {"0.10", "0.20", "0.0125", "1234.5675"})
        addRow(t, QStringLiteral("行"), QString(), a, QDate(2024, 1, 1), false);
    // Worked sum: 0.10 + 0.20 + 0.0125 + 1234.5675 = 1234.8800, kept to the fourth decimal; the
    // count is 4.
    QSqlQuery q = t.db().exec(sums);
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(1)), Money::parse(QStringLiteral("1234.8800")).value());
    QCOMPARE(q.value(2).toInt(), 4);
}

void TestDialect::substringLimitAndBooleans()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    const Dialect &d = t.db().dialect();
    addRow(t, QStringLiteral("甲"), QStringLiteral("TP311"), "1", QDate(2024, 1, 1), true);
    addRow(t, QStringLiteral("乙"), QStringLiteral("I247"), "1", QDate(2024, 1, 2), false);
    addRow(t, QStringLiteral("丙"), QStringLiteral("TP3"), "1", QDate(2024, 1, 3), true);
    // Positions 1 and 2 take the first two characters, so TP311 and TP3 give TP while I247 gives
    // I2; only 甲 and 丙 match.
    QCOMPARE(names(t.db(), d.subStrExpr(QStringLiteral(" 分类号 "), 1, 2) + QStringLiteral("='TP'")),
             (QStringList{QStringLiteral("甲"), QStringLiteral("丙")}));
    // trueValue and falseValue must be literals that the bit column compares equal to on this
    // database kind.
    QCOMPARE(names(t.db(), QStringLiteral("标记=") + d.trueValue()), (QStringList{QStringLiteral("甲"), QStringLiteral("丙")}));
    QCOMPARE(names(t.db(), QStringLiteral("标记=") + d.falseValue()), QStringList{QStringLiteral("乙")});
    // limit(1) is appended after the order by, so descending id leaves only the last row inserted,
    // 丙, and no second row.
    QSqlQuery q = t.db().exec(QStringLiteral("select 名称 from 样本 order by id desc") + d.limit(1));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("丙"));
    QVERIFY(!q.next());
}

void TestDialect::dateLiteralFindsTheDay()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    const Dialect &d = t.db().dialect();
    addRow(t, QStringLiteral("甲"), QString(), "1", QDate(2009, 5, 1), false);
    addRow(t, QStringLiteral("乙"), QString(), "1", QDate(2009, 5, 10), false);
    // A literal from dateLiteral must equal a value that was bound as a QDate into the datetime
    // column.
    QCOMPARE(names(t.db(), QStringLiteral("日期=") + d.dateLiteral(QDate(2009, 5, 1))), QStringList{QStringLiteral("甲")});
    // Dates compare as days, not as text of different widths.
    QCOMPARE(names(t.db(), QStringLiteral("日期>") + d.dateLiteral(QDate(2009, 5, 2))), QStringList{QStringLiteral("乙")});
}

void TestDialect::serverClock()
{
    QANDOR_TESTDB(t);
    // serverDateSql is empty without a server; otherwise it is a query whose single value is the
    // server's current time.
    const QString sql = t.db().dialect().serverDateSql();
    if (!t.server()) {
        // The stand-alone file has no clock of its own: the desk's date is used.
        QVERIFY(sql.isEmpty());
        return;
    }
    const QDateTime now = toDateTime(t.db().scalar(sql));
    QVERIFY(now.isValid());
    // The tolerance is one day (24 × 3600 = 86400 seconds), so the check only shows the value is a
    // plausible current time, not that the two clocks agree.
    QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 24 * 3600);
}

void TestDialect::joinedUpdateTouchesOnlyMatchingRows()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    Schema::createTableIfMissing(t.db(), QStringLiteral("读者"), QStringLiteral("id*int identity(1,1)|编号*nvarchar(50) NULL|包租*bit default False"));
    t.db().exec(QStringLiteral("insert into 读者 (编号,包租) values (?,?)"), {QStringLiteral("R1"), true});
    t.db().exec(QStringLiteral("insert into 读者 (编号,包租) values (?,?)"), {QStringLiteral("R2"), false});
    // Rows 1 and 3 point at R1, whose 包租 is true; row 2 points at R2, whose 包租 is false.
    for (const char *n : {"R1", "R2", "R1"})
        t.db().exec(QStringLiteral("insert into 样本 (名称,编号) values (?,?)"), {QStringLiteral("旧"), QString::fromLatin1(n)});
    const Dialect &d = t.db().dialect();
    // The two ? are bound in text order: 新 for the set clause, then true for the reader condition
    // inside the join.
    t.db().exec(d.joinedUpdate(QStringLiteral("样本"), QStringLiteral("名称=?"), QStringLiteral("读者"),
                               QStringLiteral("(样本.编号=读者.编号) and (读者.包租=?)")),
                {QStringLiteral("新"), true});
    // Only the rows joined to R1 change, so the list in id order reads 新, 旧, 新. The condition 1=1
    // selects every row.
    QCOMPARE(names(t.db(), QStringLiteral("1=1")), (QStringList{QStringLiteral("新"), QStringLiteral("旧"), QStringLiteral("新")}));
}

// The rows cover apostrophes, a statement-ending injection, double quotes, backslashes, LIKE
// wildcards and an empty string, and quote must turn each into a literal that reads back
// unchanged.
void TestDialect::quotingRoundTrips_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("张三");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
    QTest::newRow("two apostrophes") << QStringLiteral("''");
    QTest::newRow("injection") << QStringLiteral("'; delete from 样本; --");
    QTest::newRow("double quote") << QStringLiteral("say \"hi\"");
    QTest::newRow("backslash") << QStringLiteral("a\\b\\'");
    QTest::newRow("percent and underscore") << QStringLiteral("100%_");
    QTest::newRow("empty") << QString();
}

void TestDialect::quotingRoundTrips()
{
    QFETCH(QString, value);
    QANDOR_TESTDB(t);
    makeTable(t);
    // The value is spliced into the SQL text through quote rather than bound, so this tests the
    // quoting itself. A count of exactly one row shows the injection row ran no second statement.
    t.db().exec(QStringLiteral("insert into 样本 (名称) values (") + t.db().dialect().quote(value) + QLatin1Char(')'));
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 样本")).toInt(), 1);
    QCOMPARE(t.db().scalar(QStringLiteral("select 名称 from 样本")).toString(), value);
    // Quoting the same value inside a comparison must find exactly that one row.
    QCOMPARE(names(t.db(), QStringLiteral("名称=") + t.db().dialect().quote(value)).size(), 1);
}

// A batch bound as one array value comes back element by element, whatever
// the texts hold (quotes, braces, commas, the word NULL, blanks, nothing).
void TestDialect::arrayValueRoundTrips()
{
    QANDOR_TESTDB(t);
    // Arrays and unnest exist only on the server, so the stand-alone file skips this test.
    if (!t.db().isServer())
        QSKIP("arrays are the server's");
    const QStringList values{QStringLiteral("张三"), QStringLiteral("O'Brien"), QStringLiteral("'; delete from 样本; --"),
                             QStringLiteral("say \"hi\""), QStringLiteral("a\\b\\'"), QStringLiteral("100%_"),
                             QStringLiteral("{1,2}"), QStringLiteral("a,b"), QStringLiteral("NULL"), QStringLiteral(" 两边 "),
                             QString(), QStringLiteral("末")};
    // Besides the full list, an empty list must give no rows, and a list of one empty text must
    // give one element rather than none.
    for (const QStringList &list : {values, QStringList{}, QStringList{QString()}}) {
        // with ordinality numbers each element by its position, so ordering by i returns the
        // elements in list order. The ::text[] cast turns the one bound value into a text array.
        QSqlQuery q = t.db().exec(QStringLiteral("select x from unnest(?::text[]) with ordinality as a(x,i) order by i"),
                                  {Dialect::arrayValue(list)});
        QStringList back;
        while (q.next()) {
            // Every element must arrive as a non-NULL value, including the empty text and the word
            // NULL.
            QVERIFY(!q.value(0).isNull());
            back << q.value(0).toString();
        }
        QCOMPARE(back, list);
    }
}

void TestDialect::likePatternsMatchLiterally_data()
{
    QTest::addColumn<QString>("value");
    // The mode is stored as an int and turned back into a Dialect::LikeMode when the test runs.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("expected");
    using M = Dialect::LikeMode;
    QTest::newRow("contains") << QStringLiteral("楼") << int(M::Contains) << QStringList{QStringLiteral("红楼梦")};
    // 100% in Exact mode must not match 1000, which it would if % still acted as a wildcard.
    QTest::newRow("percent literal") << QStringLiteral("100%") << int(M::Exact) << QStringList{QStringLiteral("100%")};
    // a_ as a prefix matches a_b but not axb, which it would if _ still matched any single
    // character.
    QTest::newRow("underscore literal") << QStringLiteral("a_") << int(M::StartsWith) << QStringList{QStringLiteral("a_b")};
    // A trailing backslash must match as itself, so both values ending in one are found.
    QTest::newRow("backslash") << QStringLiteral("a\\") << int(M::EndsWith) << QStringList{QStringLiteral("a\\"), QStringLiteral("ba\\")};
    // A lone quote matches none of the inserted names, yet the built pattern must still run as
    // valid SQL.
    QTest::newRow("quote") << QStringLiteral("'") << int(M::Contains) << QStringList{};
}

void TestDialect::likePatternsMatchLiterally()
{
    QFETCH(QString, value);
    QFETCH(int, mode);
    QFETCH(QStringList, expected);
    QANDOR_TESTDB(t);
    makeTable(t);
    for (const char *n : {"红楼梦", "100%", "1000", "a_b", "axb", "a\\", "ba\\"})
        t.db().exec(QStringLiteral("insert into 样本 (名称) values (?)"), {QString::fromUtf8(n)});
    // The text from like is appended directly after the column name, so it carries its own
    // operator and pattern.
    QCOMPARE(names(t.db(), QStringLiteral("名称") + t.db().dialect().like(value, Dialect::LikeMode(mode))), expected);
}

void TestDialect::declaredTypesBehave()
{
    QANDOR_TESTDB(t);
    // Every declared type of the program's column specs, with its default.
    Schema::createTableIfMissing(t.db(), QStringLiteral("类型"),
                                  QStringLiteral("id*int identity(1,1)|文字*nvarchar(50) NULL|长文*text NULL|金额*money default 0|"
                                                 "是否*bit default False|真*bit default True|一*bit default 1|数*int default 0|"
                                                 "日期*datetime NULL|图*Image"));
    // Only 文字 is given, so each other column shows its declared default or NULL.
    t.db().exec(QStringLiteral("insert into 类型 (文字) values (?)"), {QStringLiteral("甲")});
    QSqlQuery q = t.db().exec(QStringLiteral("select 长文,金额,是否,真,一,数,日期,图 from 类型"));
    QVERIFY(q.next());
    QVERIFY(q.value(0).isNull());
    QCOMPARE(Money::fromVariant(q.value(1)), Money());
    // The bit defaults written as False, True and 1 read back through toBool as false, true and
    // true.
    QCOMPARE(toBool(q.value(2)), false);
    QCOMPARE(toBool(q.value(3)), true);
    QCOMPARE(toBool(q.value(4)), true);
    QCOMPARE(q.value(5).toInt(), 0);
    QVERIFY(q.value(6).isNull());
    QVERIFY(q.value(7).isNull());
    // finish releases the open select before the update runs on the same connection and before q
    // is reassigned.
    q.finish();

    // The bytes include a zero and 0xff, and the length 7 is passed explicitly because the literal
    // holds a NUL.
    const QByteArray bytes("\x00\xff\x01jpeg", 7);
    t.db().exec(QStringLiteral("update 类型 set 长文=?,金额=?,是否=?,数=?,日期=?,图=?"),
                {QString(300, QChar(0x4e66)), QVariant::fromValue(Money::parse(QStringLiteral("12.3456")).value()), true, 7,
                 QDate(2024, 2, 29), bytes});
    q = t.db().exec(QStringLiteral("select 长文,金额,是否,数,日期,图 from 类型"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString().size(), 300);
    QCOMPARE(Money::fromVariant(q.value(1)), Money::parse(QStringLiteral("12.3456")).value());
    QCOMPARE(toBool(q.value(2)), true);
    QCOMPARE(q.value(3).toInt(), 7);
    QCOMPARE(toDate(q.value(4)), QDate(2024, 2, 29));
    QCOMPARE(q.value(5).toByteArray(), bytes);
}

void TestDialect::keysNumberThemselves()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    t.db().exec(QStringLiteral("insert into 样本 (名称) values (?)"), {QStringLiteral("甲")});
    t.db().exec(QStringLiteral("insert into 样本 (名称) values (?)"), {QStringLiteral("乙")});
    // Identity numbering starts at 1 and steps by 1, so the second row gets id 2.
    QCOMPARE(t.db().scalar(QStringLiteral("select id from 样本 where 名称=?"), {QStringLiteral("乙")}).toInt(), 2);
    // Inserting an id that already exists must raise DbError, showing that id is a unique key.
    QVERIFY_THROWS_EXCEPTION(DbError, t.db().exec(QStringLiteral("insert into 样本 (id,名称) values (1,'丙')")));
    // A text first column is the key as declared.
    Schema::createTableIfMissing(t.db(), QStringLiteral("标记表"), QStringLiteral("mark*nvarchar(50) NULL|name*nvarchar(50) NULL"));
    t.db().exec(QStringLiteral("insert into 标记表 (mark,name) values ('A','一')"));
    // A second 'A' is rejected even though mark was declared NULL.
    QVERIFY_THROWS_EXCEPTION(DbError, t.db().exec(QStringLiteral("insert into 标记表 (mark,name) values ('A','二')")));
}

void TestDialect::tableLockKeepsOtherDesksFromWriting()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    addRow(t, QStringLiteral("甲"), QString(), "0", QDate(2024, 1, 1), false);
    // The second connection acts as another desk on the same database. setLockTimeout(200) bounds
    // its wait, so the blocked insert fails instead of waiting for the lock.
    auto desk2 = t.openSecondConnection();
    QVERIFY(desk2);
    desk2->setLockTimeout(200);
    {
        // Held, even before this desk writes a row itself.
        Transaction held(t.db());
        // The lock is taken inside the open transaction, so it lasts until commit.
        t.db().exec(t.db().dialect().lockTableSql(QStringLiteral("样本")));
        try {
            desk2->exec(QStringLiteral("insert into 样本 (名称) values (?)"), {QStringLiteral("乙")});
            QFAIL("another desk wrote the locked table");
        } catch (const DbError &e) {
            // The refusal must be classified as Busy, not as some other DbError kind.
            QCOMPARE(e.kind(), DbErrorKind::Busy);
        }
        // This desk still reads and writes it.
        QCOMPARE(names(t.db(), QStringLiteral("1=1")), QStringList{QStringLiteral("甲")});
        // Committing ends the transaction and with it the table lock.
        held.commit();
    }
    // With the lock gone, the same insert from desk2 now succeeds, so both rows appear in id
    // order.
    desk2->exec(QStringLiteral("insert into 样本 (名称) values (?)"), {QStringLiteral("乙")});
    QCOMPARE(names(t.db(), QStringLiteral("1=1")), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
}

// QTEST_GUILESS_MAIN supplies a main without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
