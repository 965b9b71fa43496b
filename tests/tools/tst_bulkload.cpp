/*
 * Tests gen::BulkLoad against the fixture database. Each test creates 批量表 with a unique index on
 * 名称, loads rows through open, add and finish inside a Transaction, and reads them back with plain
 * queries. The cases are: awkward text, raw bytes, money, dates and NULLs surviving the round
 * trip; a volume large enough to span several blocks, with two loaders open in one transaction;
 * and a duplicate key that must throw DbError, leave no rows and keep the connection usable.
 */
#include "gen/bulkload.h"

#include "data/money.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

const QString Table = QStringLiteral("批量表");
// The values passed to add() follow this column order by position.
const QStringList Columns = QStringLiteral("名称,数量,金额,日期,标志,照片").split(QLatin1Char(','));

void createTable(TestDb &t)
{
    // ID is an identity column, so reading ordered by ID gives the rows back in load order.
    Schema::createTableIfMissing(t.db(), Table, QStringLiteral("ID*int identity(1,1)|名称*nvarchar(100) NULL|数量*int NULL|"
                                                        "金额*money NULL|日期*datetime NULL|标志*bit NULL|照片*Image NULL"));
    // A unique key, so a duplicate row can show how a refused row is reported.
    t.db().exec(QStringLiteral("create unique index ix_批量表_名称 on 批量表 (名称)"));
}

} // namespace

class TestBulkLoad : public QObject {
    Q_OBJECT
private slots:
    void valuesReadBackAsBound();
    void manyRowsAcrossBlocks();
    void refusedRowThrowsAndRollsBack();
};

// Every kind of value the generator writes, and the texts that break a
// hand-made COPY line or SQL text, read back exactly.
void TestBulkLoad::valuesReadBackAsBound()
{
    QANDOR_TESTDB(t);
    createTable(t);
    // Nine names, the last a null QString. Row n, counted from 1, gets day n of February 2024.
    const QString hostile[] = {
        QStringLiteral("O'Brien"), QStringLiteral("say \"hi\""), QStringLiteral("100%_done"), QStringLiteral("a -- b"),
        QStringLiteral("tab\there"), QStringLiteral("line\nbreak\r\n"), QStringLiteral("back\\slash \\N"),
        QStringLiteral("平凡的世界（上册）"), QString(),
    };
    // Six bytes, including NUL, backslash, tab, newline and 0xff.
    const QByteArray photo("\x00\x01\\\t\n\xff", 6);
    {
        Transaction tx(t.db());
        auto load = gen::BulkLoad::open(t.db(), Table, Columns);
        int n = 0;
        for (const QString &name : hostile) {
            ++n;
            // Row n gets n*12345 money units, a true flag only for even n, and the photo only for
            // n = 1.
            load->add({name, n, QVariant::fromValue(Money::fromUnits(n * 12345)), QDate(2024, 2, n),
                       n % 2 == 0, n == 1 ? QVariant(photo) : QVariant()});
        }
        // NULLs of every column type but the name.
        load->add({QStringLiteral("空值"), QVariant(), QVariant(), QVariant(QMetaType(QMetaType::QDate)), QVariant(), QVariant()});
        load->finish();
        // rows() counts every added row: nine names plus the NULL row make 10.
        QCOMPARE(load->rows(), qint64(std::size(hostile) + 1));
        tx.commit();
    }

    QSqlQuery q = t.db().exec(QStringLiteral("select 名称,数量,金额,日期,标志,照片 from 批量表 order by ID"));
    int n = 0;
    for (const QString &name : hostile) {
        ++n;
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), name.isNull() ? QStringLiteral("") : name);
        QCOMPARE(q.value(1).toInt(), n);
        QCOMPARE(Money::fromVariant(q.value(2)), Money::fromUnits(n * 12345));
        QCOMPARE(toDate(q.value(3)), QDate(2024, 2, n));
        QCOMPARE(toBool(q.value(4)), n % 2 == 0);
        QCOMPARE(q.value(5).toByteArray(), n == 1 ? photo : QByteArray());
    }
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("空值"));
    // The failure message names the column index that came back non-NULL.
    for (int c = 1; c < 6; ++c)
        QVERIFY2(q.value(c).isNull(), qPrintable(QString::number(c)));
    // Exactly ten rows. Of the dates, only rows 8 and 9 fall on or after 8 February, and the NULL
    // date matches no comparison, hence the count of 2 below.
    QVERIFY(!q.next());
    // Dates compare as days with the dialect's own literals.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 批量表 where 日期>=?"), {QDate(2024, 2, 8)}).toInt(), 2);
}

// Enough rows to fill several COPY blocks; two tables filled side by side.
void TestBulkLoad::manyRowsAcrossBlocks()
{
    QANDOR_TESTDB(t);
    createTable(t);
    Schema::createTableIfMissing(t.db(), QStringLiteral("批量表二"), QStringLiteral("ID*int identity(1,1)|说明*text NULL"));
    const QString filler(400, QChar(0x4e66)); // 1,200 bytes in UTF-8
    const int rows = 20000;                   // about 24 MB: three blocks and a tail
    Transaction tx(t.db());
    auto a = gen::BulkLoad::open(t.db(), Table, Columns);
    // Two loaders stay open at once on one connection and one transaction; b gets every row.
    auto b = gen::BulkLoad::open(t.db(), QStringLiteral("批量表二"), {QStringLiteral("说明")});
    for (int i = 0; i < rows; ++i) {
        b->add({QString(QString::number(i) + filler)});
        // i = 0, 10, …, 19990 feeds `a`: that is 2,000 rows, and the largest 数量 is 19990 = rows -
        // 10.
        if (i % 10 == 0)
            a->add({QString::number(i), i, QVariant::fromValue(Money::fromFen(10)), QDate(2024, 1, 1), true, QVariant()});
    }
    a->finish();
    b->finish();
    tx.commit();
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 批量表")).toInt(), rows / 10);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 批量表二")).toInt(), rows);
    // The highest ID holds i = 19999, the last row of the tail after the full blocks, so finish()
    // must have flushed the partial block.
    QCOMPARE(t.db().scalar(QStringLiteral("select 说明 from 批量表二 where ID=(select max(ID) from 批量表二)")).toString(),
             QString(QString::number(rows - 1) + filler));
    // The sum expression comes from the dialect; the expected total is 2,000 rows of 10 fen each.
    const QString sum = QStringLiteral("select ") + t.db().dialect().moneySumOrZero(QStringLiteral("金额")) + QStringLiteral(" from 批量表");
    QCOMPARE(Money::fromVariant(t.db().scalar(sum)), Money::fromFen(10) * (rows / 10));
    QCOMPARE(t.db().scalar(QStringLiteral("select max(数量) from 批量表")).toInt(), rows - 10);
}

void TestBulkLoad::refusedRowThrowsAndRollsBack()
{
    QANDOR_TESTDB(t);
    createTable(t);
    bool thrown = false;
    try {
        Transaction tx(t.db());
        auto load = gen::BulkLoad::open(t.db(), Table, Columns);
        // The second 甲 breaks the unique index; the refusal may come from add or from finish, and
        // both are inside the try.
        load->add({QStringLiteral("甲"), 1, QVariant(), QVariant(), QVariant(), QVariant()});
        load->add({QStringLiteral("甲"), 2, QVariant(), QVariant(), QVariant(), QVariant()});
        load->finish();
        // Not reached. tx is destroyed during unwinding, before the catch runs.
        tx.commit();
    } catch (const DbError &e) {
        thrown = true;
        // The database's own message must travel with the error.
        QVERIFY(!e.driverText().isEmpty());
    }
    QVERIFY(thrown);
    // Zero rows: the first 甲 was dropped along with the refused one.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 批量表")).toInt(), 0);
    // The connection is usable afterwards.
    t.db().exec(QStringLiteral("insert into 批量表 (名称) values (?)"), {QStringLiteral("乙")});
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 批量表")).toInt(), 1);

    // A table that does not exist is refused when the loader is opened or at the first block.
    thrown = false;
    // No Transaction here; open, add and finish may each raise the DbError.
    try {
        auto load = gen::BulkLoad::open(t.db(), QStringLiteral("没有这张表"), {QStringLiteral("名称")});
        load->add({QStringLiteral("丙")});
        load->finish();
    } catch (const DbError &) {
        thrown = true;
    }
    QVERIFY(thrown);
}

QTEST_GUILESS_MAIN(TestBulkLoad)
#include "tst_bulkload.moc"
