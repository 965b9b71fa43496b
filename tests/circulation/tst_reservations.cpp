/*
 * Checks Reservations::reserve and Reservations::cancel against the database for both item kinds,
 * with a fixed date and a limit of 3 passed to reserve. The Library fixture adds one reader type
 * and two readers, counts 预定记录 rows by reader and status, and inserts waiting reservations
 * directly without going through reserve. The cases compare the result's ok flag and message, the
 * number of waiting or lapsed reservations and the copy's status after each call. The last test
 * runs a competing lend or reservation through DeskHoldingRows while reserve runs, and expects the
 * competitor to keep the copy.
 */
#include "circulation/itemterms.h"
#include "circulation/reservations.h"
#include "deskfixture.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Fixed date, so the pickup date in the success message (2024-03-13, three days later) and the
// lapse of old reservations do not depend on the clock.
const QDate Today(2024, 3, 10);

// Every case starts with two readers of one type; R2 is the other party in the cancel and race
// tests.
struct Library : DeskFixture {
    explicit Library(TestDb &t) : DeskFixture(t)
    {
        addType({QStringLiteral("学生")});
        addReader({QStringLiteral("R1"), QStringLiteral("O'Brien"), QStringLiteral("学生")});
        addReader({QStringLiteral("R2"), QStringLiteral("李四"), QStringLiteral("学生")});
    }
    int reservations(const QString &reader, const QString &status)
    {
        // Statuses seen here are 有效 (waiting) and 失效 (cancelled); the count includes waiting rows
        // that reserve treats as lapsed.
        return db().scalar(QStringLiteral("select count(*) from 预定记录 where 读者编号=? and 状态=?"), {reader, status}).toInt();
    }
    void addReservation(ItemKind kind, const QString &reader, const QString &item, const QDate &day)
    {
        // Inserts a waiting reservation as if made earlier; the type word is 图书 or 期刊 by kind, the
        // same word reserve writes.
        db().exec(QStringLiteral("insert into 预定记录 (读者编号,书籍编号,类型,预定日期,状态) values (?,?,?,?,?)"),
                  {reader, item, kind == ItemKind::Book ? QStringLiteral("图书") : QStringLiteral("期刊"), day, QStringLiteral("有效")});
    }
};
} // namespace

class TestReservations : public QObject {
    Q_OBJECT
private slots:
    void reserve_data();
    void reserve();
    void cancel_data();
    void cancel();
    void anotherReaderHoldingTheCopyWins_data();
    void anotherReaderHoldingTheCopyWins();
};

void TestReservations::reserve_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QString>("copyStatus");
    QTest::addColumn<QString>("secrecy");
    QTest::addColumn<QString>("cardStatus");
    QTest::addColumn<int>("alreadyWaiting");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("says");
    for (const auto &[kind, kindName] : bothKinds()) {
        // A waiting reservation made with a limit of 3 leaves the copy free to reserve.
        QTest::newRow(caseName(kindName, "on the shelf")) << kind << "在馆" << "" << "正常" << 0 << true << "2024-03-13前到馆取书";
        // A blank copy status counts as on the shelf, and 公开 secrecy is allowed like a blank one;
        // two waiting reservations are still under the limit.
        QTest::newRow(caseName(kindName, "no status word: on the shelf")) << kind << "" << "公开" << "正常" << 2 << true << "预定成功";
        QTest::newRow(caseName(kindName, "lent")) << kind << "借出" << "" << "正常" << 0 << false << "已被借出或预定";
        QTest::newRow(caseName(kindName, "reserved already")) << kind << "预定" << "" << "正常" << 0 << false << "已被借出或预定";
        // A copy marked 内部 is refused with the same message as a lent or reserved one, so the
        // reader is not told why.
        QTest::newRow(caseName(kindName, "not public")) << kind << "在馆" << "内部" << "正常" << 0 << false << "已被借出或预定";
        QTest::newRow(caseName(kindName, "lost card")) << kind << "在馆" << "" << "挂失" << 0 << false << "“挂失”，不能预定";
        // Three waiting reservations reach the limit of 3 passed to reserve.
        QTest::newRow(caseName(kindName, "limit reached")) << kind << "在馆" << "" << "正常" << 3 << false << "最多可同时预定3项";
    }
}

void TestReservations::reserve()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, copyStatus);
    QFETCH(QString, secrecy);
    QFETCH(QString, cardStatus);
    QFETCH(int, alreadyWaiting);
    QFETCH(bool, ok);
    QFETCH(QString, says);
    QANDOR_TESTDB(t);
    Library lib(t);
    // The title mixes markup, both quote marks, a percent sign and an SQL comment marker, followed
    // by 200 more characters, so it must be stored verbatim through bound values.
    const QString title = QStringLiteral("长标题<script>'\"%--") + QString(200, QChar(0x4E66));
    lib.addItem(kind, QStringLiteral("B1"), title, copyStatus);
    const QString table = kind == ItemKind::Book ? QStringLiteral("图书资料") : QStringLiteral("期刊资料");
    // The table holds only B1, so setting secrecy on the whole table sets it on B1.
    lib.db().exec(QStringLiteral("update ") + table + QStringLiteral(" set 密级=?"), {secrecy});
    lib.db().exec(QStringLiteral("update 读者资料 set 状态=? where 编号='R1'"), {cardStatus});
    // Waiting reservations dated Today, Today-1, Today-2 and so on all count toward the limit.
    for (int i = 0; i < alreadyWaiting; ++i)
        lib.addReservation(kind, QStringLiteral("R1"), QStringLiteral("X%1").arg(i), Today.addDays(-i));
    // A lapsed one still marked waiting does not count.
    lib.addReservation(kind, QStringLiteral("R1"), QStringLiteral("OLD"), Today.addDays(-4));

    const Reservations::Result r = Reservations::reserve(lib.db(), kind, QStringLiteral("R1"), QStringLiteral("B1"), Today, 3);
    QCOMPARE(r.ok, ok);
    QVERIFY2(r.message.contains(says), qPrintable(r.message));
    // Expected count: the ones added above, plus the lapsed one (reserve leaves its status alone),
    // plus one more on success; for example 2 + 1 + 1 = 4 for the blank-status row.
    QCOMPARE(lib.reservations(QStringLiteral("R1"), QStringLiteral("有效")), alreadyWaiting + 1 + (ok ? 1 : 0));
    // Success marks the copy 预定; any refusal leaves its status as it was.
    QCOMPARE(lib.itemStatus(kind, QStringLiteral("B1")), ok ? QStringLiteral("预定") : copyStatus);
    if (ok) {
        // The record copies the reader's name and the item's title from their own tables and
        // stores the date it was made.
        QSqlQuery q = lib.db().exec(QStringLiteral("select 读者姓名,书籍名称,类型,预定日期 from 预定记录 where 书籍编号='B1'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("O'Brien"));
        QCOMPARE(q.value(1).toString(), title); // the whole title, not cut at 50
        QCOMPARE(q.value(2).toString(), kind == ItemKind::Book ? QStringLiteral("图书") : QStringLiteral("期刊"));
        QCOMPARE(q.value(3).toDate(), Today);
    }
}

void TestReservations::cancel_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("copyNow");         // what happened to the copy meanwhile
    QTest::addColumn<bool>("otherWaiting");       // another reader's reservation also holds it
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("copyAfter");
    for (const auto &[kind, kindName] : bothKinds()) {
        QTest::newRow(caseName(kindName, "back on the shelf")) << kind << "R1" << "预定" << false << true << "在馆";
        QTest::newRow(caseName(kindName, "lent by a desk meanwhile: stays lent")) << kind << "R1" << "借出" << false << true << "借出";
        QTest::newRow(caseName(kindName, "held by another reservation: stays reserved")) << kind << "R1" << "预定" << true << true << "预定";
        QTest::newRow(caseName(kindName, "another reader's reservation: refused")) << kind << "R2" << "预定" << false << false << "预定";
    }
}

void TestReservations::cancel()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, who);
    QFETCH(QString, copyNow);
    QFETCH(bool, otherWaiting);
    QFETCH(bool, ok);
    QFETCH(QString, copyAfter);
    QANDOR_TESTDB(t);
    Library lib(t);
    lib.addItem(kind, QStringLiteral("B1"), QStringLiteral("书"));
    // The reservation is made through reserve, so the copy starts as 预定 as it would at a desk.
    QVERIFY(Reservations::reserve(lib.db(), kind, QStringLiteral("R1"), QStringLiteral("B1"), Today, 3).ok);
    // The new reservation has the highest id, since it is the only row so far.
    const qint64 id = lib.db().scalar(QStringLiteral("select max(id) from 预定记录")).toLongLong();
    const QString table = kind == ItemKind::Book ? QStringLiteral("图书资料") : QStringLiteral("期刊资料");
    // Sets what happened to the copy after the reservation, before it is cancelled.
    lib.db().exec(QStringLiteral("update ") + table + QStringLiteral(" set 状态=?"), {copyNow});
    if (otherWaiting)
        lib.addReservation(kind, QStringLiteral("R2"), QStringLiteral("B1"), Today);

    // Cancels the day after; the caller's reader number must own the reservation, or the cancel is
    // refused.
    const Reservations::Result r = Reservations::cancel(lib.db(), who, id, Today.addDays(1));
    QCOMPARE(r.ok, ok);
    // Only a successful cancel marks R1's reservation 失效.
    QCOMPARE(lib.reservations(QStringLiteral("R1"), QStringLiteral("失效")), ok ? 1 : 0);
    // The copy goes back to 在馆 only while it is still 预定 and no other waiting reservation holds
    // it; a lent copy stays lent.
    QCOMPARE(lib.itemStatus(kind, QStringLiteral("B1")), copyAfter);
    // A second cancel finds nothing waiting.
    if (ok)
        QVERIFY(!Reservations::cancel(lib.db(), who, id, Today.addDays(1)).ok);
}

void TestReservations::anotherReaderHoldingTheCopyWins_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<bool>("deskLend"); // the other party: a desk lending the copy, or another reader
    for (const auto &[kind, kindName] : bothKinds()) {
        QTest::newRow(caseName(kindName, "another reader")) << kind << false;
        QTest::newRow(caseName(kindName, "a desk lend")) << kind << true;
    }
}

// Two parties want the last copy at the same moment: the one whose
// transaction is under way wins, the other reader is told and nothing of
// theirs is written.
void TestReservations::anotherReaderHoldingTheCopyWins()
{
    QFETCH(ItemKind, kind);
    QFETCH(bool, deskLend);
    QANDOR_TESTDB(t);
    Library lib(t);
    lib.addItem(kind, QStringLiteral("B1"), QStringLiteral("最后一册"));
    const ItemTerms &k = itemTerms(kind);
    Reservations::Result first;
    // DeskHoldingRows runs this lambda with its own database as the first party; `first` records
    // whether its lend or reservation succeeded.
    DeskHoldingRows other(t, [&](Database &db) {
        // The lend claims the copy only if it is not already lent, so exactly one affected row
        // means this party took it.
        if (deskLend) // the lend's claim of the copy
            first.ok = db.execAffected(QStringLiteral("update ") + k.itemTable + QStringLiteral(" set 状态='借出' where ") + k.numberColumn
                                           + QStringLiteral("='B1' and (状态 is null or 状态<>'借出')"))
                       == 1;
        else
            first = Reservations::reserve(db, kind, QStringLiteral("R2"), QStringLiteral("B1"), Today, 3);
    });
    // The second party reserves on the main connection while the first party is under way.
    const Reservations::Result second = Reservations::reserve(lib.db(), kind, QStringLiteral("R1"), QStringLiteral("B1"), Today, 3);
    // The test expects finish() to return an empty string.
    QCOMPARE(other.finish(), QString());
    QVERIFY(first.ok);
    QVERIFY(!second.ok);
    QVERIFY(second.message.contains(QStringLiteral("已被借出或预定")));
    // R2 has a waiting reservation only when the first party was a reader; a desk lend writes
    // none.
    QCOMPARE(lib.reservations(QStringLiteral("R2"), QStringLiteral("有效")), deskLend ? 0 : 1);
    QCOMPARE(lib.reservations(QStringLiteral("R1"), QStringLiteral("有效")), 0);
    // The copy ends in the first party's state: 借出 after a lend, 预定 after a reservation.
    QCOMPARE(lib.itemStatus(kind, QStringLiteral("B1")), deskLend ? QStringLiteral("借出") : QStringLiteral("预定"));
}

QTEST_MAIN(TestReservations)
#include "tst_reservations.moc"
