/*
 * Checks the renewal desk for books and magazines: calling up open loans by item or reader number,
 * ticking rows, renewing them, and the due dates, counters and renewal records this leaves in the
 * database. Each test builds a fresh database with QANDOR_TESTDB and a DeskFixture, stocks it, and
 * drives a RenewDesk after fixing its date with setToday, which every case calls before
 * loadOpenLoans. Messages and confirmation prompts go to t.sink: tests read its entries, and a
 * false answer queued there declines the next confirmation. Races are played out with OtherDesk, a
 * second desk on the same data that acts between this desk's loading and renewing.
 */
#include "circulation/renewdesk.h"
#include "deskfixture.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Operator name passed to every desk here; the renewal record must store it unchanged in 操作员.
const QString Op = QStringLiteral("续借员");

// Gives one reader type with loan period `days`, one reader of that type, and three items B1, B2
// and B3 of the given kind. Each item has an open loan lent 2024-03-01 and due 2024-03-31, so the
// rows list in that order and index 1 is B2.
void stock(DeskFixture &f, int days = 30, ItemKind kind = ItemKind::Book)
{
    f.addType({QStringLiteral("普通"), 5, days, yuan("0.20"), yuan("0.50")});
    f.addReader({QStringLiteral("R1"), QStringLiteral("O'Brien"), QStringLiteral("普通")});
    for (const char *b : {"B1", "B2", "B3"}) {
        f.addItem(kind, QString::fromLatin1(b), QStringLiteral("书"));
        // The loan is made with the same kind as the item, so a magazine desk finds these loans in
        // the magazine tables.
        f.addOpenLoan(kind, QStringLiteral("R1"), QStringLiteral("普通"), QString::fromLatin1(b), day("2024-03-01"), day("2024-03-31"));
    }
}
} // namespace

class TestRenewal : public QObject {
    Q_OBJECT
private slots:
    void newDueDateCountsFromToday_data();
    void newDueDateCountsFromToday();
    void renewingThreeBooksRecordsEach();
    void onceADayWhenTicking_data();
    void onceADayWhenTicking();
    void secondRenewalTheSameDayIsRefused();
    void renewedYesterdayRenewsToday();
    void refusalsAndMessages();
    void magazineRenewalWritesItsOwnRecord();
};

void TestRenewal::newDueDateCountsFromToday_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("due");
    // Every case is added once per item kind, so one test body covers book and magazine desks
    // alike.
    for (const auto &[kind, name] : bothKinds()) {
        QTest::newRow(caseName(name, "before the old due date")) << kind << 30 << day("2024-03-20") << day("2024-04-19");
        // The new due date is today plus the period, 2024-04-10 + 30 = 2024-05-10, and not the old
        // due date 2024-03-31 plus 30.
        QTest::newRow(caseName(name, "overdue: from today, not from the old date")) << kind << 30 << day("2024-04-10") << day("2024-05-10");
        QTest::newRow(caseName(name, "over the year end")) << kind << 30 << day("2024-12-20") << day("2025-01-19");
        // 2028 is a leap year, so one day after 2028-02-28 must land on 02-29, not on 03-01.
        QTest::newRow(caseName(name, "onto a leap day")) << kind << 1 << day("2028-02-28") << day("2028-02-29");
        // A period of 0 days makes the renewed loan due on the day it is renewed.
        QTest::newRow(caseName(name, "period 0: due today")) << kind << 0 << day("2024-03-20") << day("2024-03-20");
    }
}

void TestRenewal::newDueDateCountsFromToday()
{
    QFETCH(ItemKind, kind);
    QFETCH(int, days);
    QFETCH(QDate, today);
    QFETCH(QDate, due);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f, days, kind);
    // Per-kind noun, table and column names, so the same query and messages check either kind.
    const ItemTerms &k = itemTerms(kind);
    RenewDesk desk(t.db(), t.sink, Op, kind);
    desk.setToday(today);
    // Looking up by item number lists all of the reader's loans but ticks only the one asked for,
    // here row 1 (B2).
    QVERIFY(desk.loadOpenLoans(QStringLiteral("B2"), LoanLookup::Book).ok);
    QCOMPARE(desk.tickedCount(), 1);
    QVERIFY(desk.rows().at(1).ticked);
    QVERIFY(desk.renewBooks().ok);
    QCOMPARE(t.sink.lastText(), k.noun + QStringLiteral("续借操作成功！"));
    // Only the ticked loan moves; B1, listed but not ticked, keeps its old due date below.
    QCOMPARE(toDate(f.loanValue(kind, QStringLiteral("应还日期"), QStringLiteral("B2"))), due);
    QCOMPARE(toDate(f.loanValue(kind, QStringLiteral("应还日期"), QStringLiteral("B1"))), day("2024-03-31"));
    // The renewal record must hold the date, the reader, the loan date, the due date before and
    // after, the operator and the item number, and there must be exactly one record.
    QSqlQuery q = t.db().exec(QStringLiteral("select 续借日期,读者编号,读者类型,读者姓名,借阅日期,续借前应还日期,续借后应还日期,操作员,") + k.numberColumn
                              + QStringLiteral(" from ") + k.renewalTable);
    QVERIFY(q.next());
    QCOMPARE(toDate(q.value(0)), today);
    QCOMPARE(q.value(1).toString(), QStringLiteral("R1"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("普通"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("读者R1"));
    QCOMPARE(toDate(q.value(4)), day("2024-03-01"));
    QCOMPARE(toDate(q.value(5)), day("2024-03-31"));
    QCOMPARE(toDate(q.value(6)), due);
    QCOMPARE(q.value(7).toString(), Op);
    QCOMPARE(q.value(8).toString(), QStringLiteral("B2"));
    QVERIFY(!q.next());
}

void TestRenewal::renewingThreeBooksRecordsEach()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    RenewDesk desk(t.db(), t.sink, Op);
    desk.setToday(day("2024-03-20"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok);
    // The type allows 5 loans and the reader already has 3 open, so the allowance reads 2; the
    // loan period comes from the type.
    QCOMPARE(desk.reader()->allowance, 2);
    QCOMPARE(desk.reader()->loanDays, 30);
    QVERIFY(desk.tickAll().ok);
    QVERIFY(desk.renewBooks().ok);
    // The first sink entry is the confirmation prompt, and it counts the ticked rows (3).
    QCOMPARE(t.sink.entries.at(0).text, QStringLiteral("是否确定续借图书借阅列表中已经打钩选中的3本图书？"));
    // The reader's 借阅次数 counter rises by one for each renewed loan, so three renewals leave it at
    // 3.
    QCOMPARE(f.count(QStringLiteral("select 借阅次数 from 读者资料 where 编号='R1'")), 3);
    QCOMPARE(f.count(QStringLiteral("select count(*) from 图书续借记录")), 3);
    // All three become due 2024-03-20 + 30 = 2024-04-19.
    QCOMPARE(f.count(QStringLiteral("select count(*) from 图书借阅信息 where 应还日期=?"), {day("2024-04-19")}), 3);
}

void TestRenewal::onceADayWhenTicking_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("book") << ItemKind::Book << QStringLiteral("编号为[B1]的图书今日已经被进行过一次续借操作！");
    QTest::newRow("magazine") << ItemKind::Magazine << QStringLiteral("编号为[B1]的期刊今日已经被进行过一次续借操作！");
}

void TestRenewal::onceADayWhenTicking()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, refusal);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f, 30, kind);
    RenewDesk desk(t.db(), t.sink, Op, kind);
    desk.setToday(day("2024-03-20"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("B1"), LoanLookup::Book).ok);
    // First renewal of B1 today; everything after this checks the once-a-day rule from three ways
    // of ticking.
    QVERIFY(desk.renewBooks().ok);

    // By its number: listed, not ticked, and the operator is told why.
    t.sink.clear();
    QVERIFY(desk.loadOpenLoans(QStringLiteral("B1"), LoanLookup::Book).ok);
    QCOMPARE(desk.tickedCount(), 0);
    // The row still shows, flagged renewedToday, so the operator sees why it cannot be renewed.
    QVERIFY(desk.rows().at(0).renewedToday);
    QCOMPARE(t.sink.lastText(), refusal + QStringLiteral("每册每天只能续借一次，明天再续借。"));
    // By mouse: the tick comes off with the message.
    QVERIFY(!desk.setTicked(0, true).ok);
    QCOMPARE(t.sink.lastText(), refusal);
    QVERIFY(!desk.rows().at(0).ticked);
    // "选中全部" skips it, saying so.
    QVERIFY(desk.tickAll().ok);
    // tickAll still succeeds, ticking only B2 and B3, and reports the skipped item in its own
    // wording.
    QCOMPARE(desk.tickedCount(), 2);
    QVERIFY(!desk.rows().at(0).ticked);
    QCOMPARE(t.sink.lastText(), QStringLiteral("编号为[B1]的") + (kind == ItemKind::Book ? QStringLiteral("图书") : QStringLiteral("期刊"))
                                    + QStringLiteral("今日已经续借过，每册每天只能续借一次，没有选中。"));
    QVERIFY(desk.untickAll().ok);
    QCOMPARE(desk.tickedCount(), 0);
}

void TestRenewal::secondRenewalTheSameDayIsRefused()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    RenewDesk desk(t.db(), t.sink, Op);
    desk.setToday(day("2024-03-20"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok);
    // All three rows are ticked while none has been renewed today.
    desk.tickAll();

    // Another desk renews B3 after this list was ticked.
    OtherDesk<RenewDesk> other(t, day("2024-03-20"));
    QVERIFY(other.ok());
    auto &desk2 = other.desk;
    QVERIFY(desk2.loadOpenLoans(QStringLiteral("B3"), LoanLookup::Book).ok);
    QVERIFY(desk2.renewBooks().ok);

    // The whole batch is refused and names B3; B1 and B2 are not renewed either, as the counts
    // below show.
    const RenewOutcome o = desk.renewBooks();
    QVERIFY(!o.ok);
    QCOMPARE(o.refusedItem, QStringLiteral("B3"));
    QCOMPARE(t.sink.lastText(), QStringLiteral("编号为[B3]的图书今日已经被进行过一次续借操作！"));
    // Nothing of this desk's renewal stays: only the other desk's record and count.
    QCOMPARE(f.count(QStringLiteral("select count(*) from 图书续借记录")), 1);
    // The counter is 1, from the other desk's renewal only, so this desk's partial work left
    // nothing behind.
    QCOMPARE(f.count(QStringLiteral("select 借阅次数 from 读者资料 where 编号='R1'")), 1);
    QCOMPARE(f.date(QStringLiteral("select 应还日期 from 图书借阅信息 where 图书编号='B1'")), day("2024-03-31"));
}

void TestRenewal::renewedYesterdayRenewsToday()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    RenewDesk desk(t.db(), t.sink, Op);
    desk.setToday(day("2024-03-19"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("B1"), LoanLookup::Book).ok);
    QVERIFY(desk.renewBooks().ok);
    // The once-a-day rule goes by calendar date, so moving the desk's date one day on makes B1
    // renewable again.
    desk.setToday(day("2024-03-20"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("B1"), LoanLookup::Book).ok);
    QCOMPARE(desk.tickedCount(), 1);
    QVERIFY(desk.renewBooks().ok);
    QCOMPARE(f.count(QStringLiteral("select count(*) from 图书续借记录 where 图书编号='B1'")), 2);
    // 2024-03-20 + 30 = 2024-04-19; renewing from the first renewal's due date (2024-04-18) would
    // give a later date.
    QCOMPARE(f.date(QStringLiteral("select 应还日期 from 图书借阅信息 where 图书编号='B1'")), day("2024-04-19"));
}

void TestRenewal::refusalsAndMessages()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    RenewDesk desk(t.db(), t.sink, Op);
    // Before any loans are called up, renewBooks refuses with a hint to enter a reader or item
    // number first.
    QCOMPARE(desk.renewBooks().message,
             QStringLiteral("请先输入需要续借图书的读者编号或者输入需要被续借的图书编号调出读者信息及其借阅信息，然后再进行续借操作！"));
    QCOMPARE(desk.tickAll().message, QStringLiteral("当前图书借阅列表为空，没有可以操作的对象！"));
    // An unknown item number and an unknown reader number each get their own message.
    QCOMPARE(desk.loadOpenLoans(QStringLiteral("B9"), LoanLookup::Book).message,
             QStringLiteral("未检索到拥有此编号的图书的借出信息，请检查图书编号输入是否正确！"));
    QCOMPARE(desk.loadOpenLoans(QStringLiteral("R9"), LoanLookup::Reader).message,
             QStringLiteral("未检索到拥有此编号的读者的借阅信息，请检查读者编号输入是否正确！"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok);
    // With loans listed but none ticked, renewBooks asks for a tick.
    QCOMPARE(desk.renewBooks().message, QStringLiteral("请先在图书借阅列表中给需要进行续借操作的图书打钩！"));
    desk.setTicked(0, true);
    // A false answer to the confirmation prompt makes renewBooks return not ok and write no
    // renewal record.
    t.sink.answers.enqueue(false);
    QVERIFY(!desk.renewBooks().ok);
    QCOMPARE(f.count(QStringLiteral("select count(*) from 图书续借记录")), 0);
}

void TestRenewal::magazineRenewalWritesItsOwnRecord()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    // Only the name, limit and period are given; magazine limits are set next in the type row
    // directly.
    f.addType({QStringLiteral("普通"), 5, 30});
    t.db().exec(QStringLiteral("update 读者类型 set 期刊可借数量=4,期刊可借天数=7"));
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("普通")});
    // The magazine's issue and standard number are copied into the loan row next, and from there
    // the renewal record must carry them.
    f.addMagazine(QStringLiteral("M1"), QStringLiteral("读者"), QStringLiteral("ISSN1"), QStringLiteral("在馆"), QString(),
                  QStringLiteral("第9期"));
    f.addOpenLoan(ItemKind::Magazine, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("M1"), day("2024-03-01"),
                  day("2024-03-08"));
    t.db().exec(QStringLiteral("update 期刊借阅信息 set 刊次='第9期',标准ISBN='ISSN1'"));
    RenewDesk desk(t.db(), t.sink, Op, ItemKind::Magazine);
    desk.setToday(day("2024-03-06"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok);
    // Period and allowance come from the magazine columns: 7 days, and 4 allowed minus 1 open loan
    // gives 3.
    QCOMPARE(desk.reader()->loanDays, 7);
    QCOMPARE(desk.reader()->allowance, 3);
    QVERIFY(desk.tickAll().ok);
    QVERIFY(desk.renewBooks().ok);
    QCOMPARE(t.sink.entries.at(0).text, QStringLiteral("是否确定续借期刊借阅列表中已经打钩选中的1本期刊？"));
    // 2024-03-06 + 7 = 2024-03-13, the period counted from today again.
    QCOMPARE(f.date(QStringLiteral("select 应还日期 from 期刊借阅信息")), day("2024-03-13"));
    QCOMPARE(f.text(QStringLiteral("select 刊次 from 期刊续借记录 where 期刊编号='M1'")), QStringLiteral("第9期"));
    QCOMPARE(f.text(QStringLiteral("select 标准ISBN from 期刊续借记录")), QStringLiteral("ISSN1"));
    // A magazine renewal writes to the magazine renewal table only.
    QCOMPARE(f.count(QStringLiteral("select count(*) from 图书续借记录")), 0);
    // After a successful renewal the desk holds no reader, so renewing again gives the same hint
    // as before loading, worded for magazines.
    QCOMPARE(desk.renewBooks().message,
             QStringLiteral("请先输入需要续借期刊的读者编号或者输入需要被续借的期刊编号调出读者信息及其借阅信息，然后再进行续借操作！"));
}

QTEST_GUILESS_MAIN(TestRenewal)
#include "tst_renewal.moc"
