/*
 * Tests the Database layer on both back ends the harness offers, a file database and a server. It
 * covers bound and quoted values, exact money sums, dates, transactions, competing claims, error
 * reports and kept prepared statements. Each test opens a fresh database through QANDOR_TESTDB
 * and, when it needs rows, creates the 样本 table with makeTable. Some tests open a second
 * connection to act as another desk, and behaviour that differs between the back ends branches on
 * server() or isServer().
 */
#include "data/money.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void hostileValuesRoundTrip_data();
    void hostileValuesRoundTrip();
    void moneySumsExactToTheFen();
    void datesStoreAndCompare();
    void transactionRollsBackUnlessCommitted();
    void innerFailureDoomsOuterTransaction();
    void conditionalUpdateClaimsOnce();
    void errorsCarryStatementAndText();
    void errorsAreClassified();
    void keptStatementsReusedAndDroppedWithTheConnection();
};

namespace {
// Each column is written as name*type with an optional default, separated by '|'. The columns are
// an identity key, nullable text, money defaulting to 0, a date, a bit defaulting to false, a
// short status and long text.
void makeTable(TestDb &t)
{
    Schema::createTableIfMissing(t.db(), QStringLiteral("样本"),
                                  QStringLiteral("id*int identity(1,1)|名称*nvarchar(100) NULL|金额*money default 0|"
                                                 "日期*datetime NULL|标记*bit default False|状态*nvarchar(10) NULL|备注*text NULL"));
}
} // namespace

// Values that would break SQL built by pasting text (quotes, a comment marker, an injection), that
// could be mistaken for placeholders (? and :name), or that act as LIKE wildcards or escapes (%
// and backslash), plus Chinese text and a null string.
void TestDatabase::hostileValuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("O'Brien") << QStringLiteral("O'Brien");
    QTest::newRow("double quote") << QStringLiteral("\"");
    QTest::newRow("percent") << QStringLiteral("%");
    QTest::newRow("comment") << QStringLiteral("--");
    QTest::newRow("injection") << QStringLiteral("'; drop table 样本; --");
    QTest::newRow("chinese") << QStringLiteral("红楼梦（上）");
    QTest::newRow("empty") << QString();
    QTest::newRow("question mark") << QStringLiteral("?");
    QTest::newRow("colon name") << QStringLiteral(":name");
    QTest::newRow("backslash") << QStringLiteral("C:\\书\\");
}

void TestDatabase::hostileValuesRoundTrip()
{
    QFETCH(QString, value);
    QANDOR_TESTDB(t);
    makeTable(t);
    // Bound parameters must store and match each value unchanged, in both a short and a long text
    // column.
    t.db().exec(QStringLiteral("insert into 样本 (名称,备注) values (?,?)"), {value, value});
    QSqlQuery q = t.db().exec(QStringLiteral("select 名称,备注 from 样本 where 名称=?"), {value});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), value);
    QCOMPARE(q.value(1).toString(), value);
    // The same through quoted SQL text.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 样本 where 名称=") + t.db().dialect().quote(value)).toInt(), 1);
    // A LIKE built from the value finds it literally and nothing else.
    t.db().exec(QStringLiteral("insert into 样本 (名称) values (?)"), {QStringLiteral("zzz")});
    // The extra zzz row must not match. If % were left unescaped, it would match both rows and
    // give a count of 2. The null string is left out of the LIKE check.
    if (!value.isEmpty())
        QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 样本 where 名称") + t.db().dialect().like(value)).toInt(), 1);
}

void TestDatabase::moneySumsExactToTheFen()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    {
        // All 100000 rows go in under one transaction and reuse one prepared statement.
        Transaction tx(t.db());
        QSqlQuery ins = t.db().prepare(QStringLiteral("insert into 样本 (金额) values (?)"));
        const QVariant dime = QVariant::fromValue(*Money::parse(u"0.10"));
        for (int i = 0; i < 100000; ++i)
            t.db().execPrepared(ins, {dime});
        tx.commit();
    }
    const QVariant sum = t.db().scalar(QStringLiteral("select ") + t.db().dialect().moneySumOrZero(QStringLiteral("金额")) + QStringLiteral(" from 样本"));
    // 100000 × 0.10 must come to exactly 10000.00. Its 100000000 units show that one unit is a
    // ten-thousandth of a yuan.
    QCOMPARE(Money::fromVariant(sum).toString(), QStringLiteral("10000.00"));
    QCOMPARE(Money::fromVariant(sum).units(), qint64(100000000));
    // Single values come back exactly, fractions of a fen included.
    t.db().exec(QStringLiteral("delete from 样本"));
    // 12345678 units is 1234.5678 yuan, finer than a fen, and it must read back unchanged.
    t.db().exec(QStringLiteral("insert into 样本 (金额) values (?)"), {QVariant::fromValue(Money::fromUnits(12345678))});
    QCOMPARE(Money::fromVariant(t.db().scalar(QStringLiteral("select 金额 from 样本"))).units(), qint64(12345678));
    // A sum over no rows must give 0 units rather than an empty value.
    QCOMPARE(Money::fromVariant(t.db().scalar(QStringLiteral("select ") + t.db().dialect().moneySumOrZero(QStringLiteral("金额"))
                                              + QStringLiteral(" from 样本 where 1=0"))).units(), qint64(0));
}

void TestDatabase::datesStoreAndCompare()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    // One row each for the day before, the day itself and the day after, named -1, 0 and 1.
    const QDate today(2026, 12, 11);
    for (int d : {-1, 0, 1})
        t.db().exec(QStringLiteral("insert into 样本 (名称,日期) values (?,?)"), {QString::number(d), today.addDays(d)});
    // A literal date compares as a day, "<=" taking the day itself.
    const QString sql = QStringLiteral("select count(*) from 样本 where 日期<=") + t.db().dialect().dateLiteral(today);
    QCOMPARE(t.db().scalar(sql).toInt(), 2);
    // A bound date with < matches only the day before.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 样本 where 日期<?"), {today}).toInt(), 1);
    // Dates read back as the same days that were written.
    QCOMPARE(toDate(t.db().scalar(QStringLiteral("select max(日期) from 样本"))), today.addDays(1));
    QCOMPARE(toDate(t.db().scalar(QStringLiteral("select 日期 from 样本 where 名称='0'"))), today);
}

void TestDatabase::transactionRollsBackUnlessCommitted()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    {
        Transaction tx(t.db());
        t.db().exec(QStringLiteral("insert into 样本 (名称) values ('a')"));
        t.db().exec(QStringLiteral("insert into 样本 (名称) values ('b')"));
        // No commit: as if the program died before the end of the action.
    }
    // Leaving the block without commit() rolls both inserts back.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 样本")).toInt(), 0);
    {
        Transaction tx(t.db());
        t.db().exec(QStringLiteral("insert into 样本 (名称) values ('a')"));
        tx.commit();
    }
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 样本")).toInt(), 1);
    // Another connection sees only committed rows.
    auto other = t.openSecondConnection();
    QVERIFY(other);
    QCOMPARE(other->scalar(QStringLiteral("select count(*) from 样本")).toInt(), 1);
}

void TestDatabase::innerFailureDoomsOuterTransaction()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    // Transactions nest: the inner one ends without commit while the outer one is still open.
    Transaction outer(t.db());
    t.db().exec(QStringLiteral("insert into 样本 (名称) values ('outer')"));
    {
        Transaction inner(t.db());
        t.db().exec(QStringLiteral("insert into 样本 (名称) values ('inner')"));
    } // inner not committed
    // Committing the outer transaction then throws, both inserts are gone, and no transaction is
    // left open.
    QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 样本")).toInt(), 0);
    QVERIFY(!t.db().inTransaction());
}

void TestDatabase::conditionalUpdateClaimsOnce()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    t.db().exec(QStringLiteral("insert into 样本 (名称,状态) values (?,?)"), {QStringLiteral("00012"), QStringLiteral("在馆")});
    auto desk2 = t.openSecondConnection();
    QVERIFY(desk2);
    // The update claims the row only while its status is still 在馆. The affected-row count shows
    // who won: 1 for the first connection, and 0 for the second, which finds the status already
    // changed.
    const QString claim = QStringLiteral("update 样本 set 状态=? where 名称=? and 状态=?");
    const QVariantList args{QStringLiteral("借出"), QStringLiteral("00012"), QStringLiteral("在馆")};
    QCOMPARE(t.db().execAffected(claim, args), 1);
    QCOMPARE(desk2->execAffected(claim, args), 0);
}

void TestDatabase::errorsCarryStatementAndText()
{
    QANDOR_TESTDB(t);
    try {
        // The third argument names where the statement ran. The error keeps it along with the SQL,
        // the driver's text, a message for the operator and details that name the table.
        t.db().exec(QStringLiteral("select * from 不存在的表"), {}, "测试位置");
        QFAIL("no error");
    } catch (const DbError &e) {
        QCOMPARE(e.where(), QStringLiteral("测试位置"));
        QCOMPARE(e.sql(), QStringLiteral("select * from 不存在的表"));
        QVERIFY(!e.driverText().isEmpty());
        QVERIFY(e.userMessage().startsWith(QStringLiteral("数据库操作失败")));
        QVERIFY(e.details().contains(QStringLiteral("不存在的表")));
        // A missing table falls into none of the specific kinds.
        QCOMPARE(e.kind(), DbErrorKind::Other);
    }
}

void TestDatabase::errorsAreClassified()
{
    QANDOR_TESTDB(t);
    makeTable(t);
    // A unique index on 名称 makes a second insert of 00012 fail as a unique violation.
    t.db().exec(QStringLiteral("create unique index ux_样本_名称 on 样本 (名称)"));
    const QString insert = QStringLiteral("insert into 样本 (名称,状态) values (?,?)");
    t.db().exec(insert, {QStringLiteral("00012"), QStringLiteral("在馆")});
    // Returns the kind of the DbError the call throws. If nothing is thrown it returns
    // DbErrorKind(-1), which fails every comparison below.
    auto kindOf = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const DbError &e) {
            return e.kind();
        }
        return DbErrorKind(-1);
    };

    // A number another desk already holds.
    QCOMPARE(kindOf([&] { t.db().exec(insert, {QStringLiteral("00012"), QString()}); }), DbErrorKind::UniqueViolation);

    // A row another desk holds inside its transaction: once the wait runs
    // out, the operator is told the other desk is busy.
    auto desk2 = t.openSecondConnection();
    QVERIFY(desk2);
    // The second connection updates the row inside an open transaction and so holds it until it
    // commits.
    Transaction held(*desk2);
    desk2->exec(QStringLiteral("update 样本 set 状态=? where 名称=?"), {QStringLiteral("借出"), QStringLiteral("00012")});
    // Shortens how long this connection waits for the held row, so its update fails soon as Busy
    // instead of hanging.
    t.db().setLockTimeout(200);
    try {
        t.db().exec(QStringLiteral("update 样本 set 状态=? where 名称=?"), {QStringLiteral("预定"), QStringLiteral("00012")});
        QFAIL("the held row was written");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbErrorKind::Busy);
        QVERIFY(e.userMessage().contains(QStringLiteral("没有写入任何内容")));
    }
    // Once the other desk commits, its value stands; this desk's value was never written.
    held.commit();
    QCOMPARE(t.db().scalar(QStringLiteral("select 状态 from 样本 where 名称=?"), {QStringLiteral("00012")}).toString(),
             QStringLiteral("借出"));

    if (t.server()) {
        // The server ends this desk's session: a lost connection, not a failed statement.
        const QVariant pid = t.db().scalar(QStringLiteral("select pg_backend_pid()"));
        // pg_terminate_backend ends the session whose pid this connection reported, so this
        // connection's next statement must be classed as ConnectionLost.
        desk2->exec(QStringLiteral("select pg_terminate_backend(?)"), {pid});
        QCOMPARE(kindOf([&] { t.db().exec(QStringLiteral("select 1")); }), DbErrorKind::ConnectionLost);
    }
}

void TestDatabase::keptStatementsReusedAndDroppedWithTheConnection()
{
    QANDOR_TESTDB(t);
    Database &db = t.db();
    db.exec(QStringLiteral("create table kept (id int, name varchar(20))"));
    const QString insert = QStringLiteral("insert into kept (id,name) values (?,?)");
    const QString find = QStringLiteral("select name from kept where id=?");
    for (int i = 0; i < 5; ++i)
        QCOMPARE(db.execAffected(insert, {i, QStringLiteral("第%1本").arg(i)}), 1);
    for (int i = 4; i >= 0; --i)
        QCOMPARE(db.scalar(find, {i}).toString(), QStringLiteral("第%1本").arg(i));
    // An id with no row gives an invalid QVariant, not an empty string.
    QVERIFY(!db.scalar(find, {99}).isValid());
    // One kept statement per text on the server; the file prepares each time.
    QCOMPARE(db.cachedStatementCount(), db.isServer() ? 2 : 0);

    // A failing run is not kept half-done: the next run works.
    QVERIFY_THROWS_EXCEPTION(DbError, db.scalar(QStringLiteral("select name from kept where id=? and nothere=1"), {1}));
    QCOMPARE(db.scalar(find, {3}).toString(), QStringLiteral("第3本"));

    // A new connection starts without them and prepares again.
    QVERIFY(db.reconnect());
    QCOMPARE(db.cachedStatementCount(), 0);
    QCOMPARE(db.scalar(find, {2}).toString(), QStringLiteral("第2本"));
    // Ids 0 and 1 are below 2, so two rows change.
    QCOMPARE(db.execAffected(QStringLiteral("update kept set name=? where id<?"), {QStringLiteral("改"), 2}), 2);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
