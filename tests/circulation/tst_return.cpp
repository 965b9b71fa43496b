/*
 * Checks the return desk for books and magazines: calling up open loans, the charges shown on each
 * row, totals over the ticked rows, and what returnBooks stores in the loan row and the item's
 * status. Each test sets the rates on reader types through DeskFixture, fixes the desk's date with
 * setToday, and checks that the stored figures equal the ones shown before returning. Money values
 * are compared as Money, never as floating point, so sums must match to the fen. Races are played
 * by returning or renewing a loan from elsewhere between this desk's loading and returning, after
 * which nothing of this desk's return may be written.
 */
#include "circulation/returndesk.h"
#include "deskfixture.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Operator name; a return stores it in 操作员.
const QString Op = QStringLiteral("还书员");
} // namespace

class TestReturn : public QObject {
    Q_OBJECT
private slots:
    void storesExactlyTheChargesShown_data();
    void storesExactlyTheChargesShown();
    void magazineDeskCallsUpMagazineLoansOnly();
    void lookupByBookTicksThatBookOnly();
    void ratesComeFromEachLoansType();
    void refusalsAndMessages();
    void returnedAtAnotherDeskWritesNothing();
    void renewedAtAnotherDeskWritesNothing();
    void moneySumsStayExact();
};

void TestReturn::storesExactlyTheChargesShown_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QDate>("lent");
    QTest::addColumn<QDate>("due");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("fine");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("rentShown");
    QTest::addColumn<int>("overdue");
    QTest::addColumn<QString>("fineShown");
    QTest::addColumn<QString>("explanation");
    for (const auto &[kind, name] : bothKinds()) {
        // 2024-03-01 to 04-02 is 32 days × 0.20 = 6.40 rent; due 03-31, so 2 days over × 0.50 =
        // 1.00 fine.
        QTest::newRow(caseName(name, "overdue two days")) << kind << day("2024-03-01") << day("2024-03-31") << day("2024-04-02") << "0.20" << "0.50" << 32
                                          << "6.40" << 2 << "1.00" << "32天 × ￥0.20 = ￥6.40";
        // Returned the day it was lent: 1 day is shown but no rent is charged, and a zero fine
        // shows as "0".
        QTest::newRow(caseName(name, "same day")) << kind << day("2024-05-06") << day("2024-06-05") << day("2024-05-06") << "0.35" << "0.10" << 1 << "0.00" << 0
                                  << "0" << "1天（当天归还，不计租金）= ￥0.00";
        // Returned on the due date: 30 days × 0.20 = 6.00 and no overdue days.
        QTest::newRow(caseName(name, "on the due date")) << kind << day("2024-03-01") << day("2024-03-31") << day("2024-03-31") << "0.20" << "0.50" << 30
                                         << "6.00" << 0 << "0" << "30天 × ￥0.20 = ￥6.00";
        // Zero rates still count 5 overdue days (03-31 to 04-05), but rent and fine show "0" and
        // the explanation says no charge.
        QTest::newRow(caseName(name, "zero rates")) << kind << day("2024-03-01") << day("2024-03-31") << day("2024-04-05") << "0" << "0" << 35 << "0" << 5 << "0"
                                    << "不收费";
        // 2023-12-20 to 2024-01-06 is 17 days × 0.05 = 0.85; due 01-04, so 2 days over × 0.20 =
        // 0.40.
        QTest::newRow(caseName(name, "over the year end")) << kind << day("2023-12-20") << day("2024-01-04") << day("2024-01-06") << "0.05" << "0.20" << 17
                                           << "0.85" << 2 << "0.40" << "17天 × ￥0.05 = ￥0.85";
    }
}

void TestReturn::storesExactlyTheChargesShown()
{
    QFETCH(ItemKind, kind);
    QFETCH(QDate, lent);
    QFETCH(QDate, due);
    QFETCH(QDate, today);
    QFETCH(QString, rent);
    QFETCH(QString, fine);
    QFETCH(int, days);
    QFETCH(QString, rentShown);
    QFETCH(int, overdue);
    QFETCH(QString, fineShown);
    QFETCH(QString, explanation);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    // The 3 is the type's loan limit; rent and fine rates are parsed from the row's strings.
    f.addType({QStringLiteral("普通"), 3, 30, *Money::parse(rent), *Money::parse(fine)});
    f.addReader({QStringLiteral("R1"), QStringLiteral("O'Brien"), QStringLiteral("普通")});
    f.addItem(kind, QStringLiteral("B1"), QStringLiteral("红楼梦"));
    f.addOpenLoan(kind, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), lent, due);
    // The other kind's rates must not be the ones charged.
    t.db().exec(kind == ItemKind::Book ? QStringLiteral("update 读者类型 set 期刊每日租金=9,期刊超期罚金=9")
                                       : QStringLiteral("update 读者类型 set 图书每日租金=9,图书超期罚金=9"));

    ReturnDesk desk(t.db(), t.sink, Op, kind);
    desk.setToday(today);
    QVERIFY(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok);
    QCOMPARE(desk.reader()->rentRate, *Money::parse(rent));
    QCOMPARE(desk.rows().size(), 1);
    const ReturnRow row = desk.rows().first();
    QCOMPARE(row.charges.daysText(), QString::number(days));
    QCOMPARE(row.charges.rentText(), rentShown);
    QCOMPARE(row.charges.overdueText(), QString::number(overdue));
    QCOMPARE(row.charges.fineText(), fineShown);
    QVERIFY2(row.charges.explanation().contains(explanation), qPrintable(row.charges.explanation()));
    // Totals add only ticked rows; loading by reader ticks none.
    QCOMPARE(desk.totals().sum(), Money()); // nothing ticked yet
    desk.setTicked(0, true);
    QCOMPARE(desk.totals().sum(), row.charges.total());

    const ReturnOutcome o = desk.returnBooks();
    QVERIFY2(o.ok, qPrintable(t.sink.texts().join(QLatin1Char('|'))));
    const QString noun = itemTerms(kind).noun;
    // The first sink entry is the confirmation prompt with the kind's noun and the number of
    // ticked rows.
    QCOMPARE(t.sink.entries.first().text, QStringLiteral("是否确定归还") + noun + QStringLiteral("借阅列表中已经打钩选中的1本") + noun + QStringLiteral("？"));
    QCOMPARE(t.sink.lastText(), noun + QStringLiteral("归还操作成功！"));
    // The single loan row must now be 已还 and hold today's date, the days, rent, overdue days, fine
    // and operator shown before.
    QSqlQuery q = t.db().exec(QStringLiteral("select 状态,实还日期,借阅天数,借阅租金,超期天数,超期罚金,操作员 from ") + itemTerms(kind).loanTable);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("已还"));
    QCOMPARE(toDate(q.value(1)), today);
    QCOMPARE(q.value(2).toInt(), days);
    QCOMPARE(Money::fromVariant(q.value(3)), row.charges.rent);
    // The stored rent reads back with two decimals even where the row showed a bare "0".
    QCOMPARE(Money::fromVariant(q.value(3)).toString(), rentShown == QLatin1String("0") ? QStringLiteral("0.00") : rentShown);
    QCOMPARE(q.value(4).toInt(), overdue);
    QCOMPARE(Money::fromVariant(q.value(5)), row.charges.fine);
    QCOMPARE(q.value(6).toString(), Op);
    // The returned copy is back on the shelf and the desk no longer holds a reader.
    QCOMPARE(f.itemStatus(kind, QStringLiteral("B1")), QStringLiteral("在馆"));
    QVERIFY(!desk.reader());
}

void TestReturn::lookupByBookTicksThatBookOnly()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("普通"), 5, 30, yuan("0.20"), yuan("0.50")});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("普通")});
    for (const char *b : {"B1", "B2", "B3"}) {
        f.addBook(QString::fromLatin1(b), QStringLiteral("书"));
        f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QString::fromLatin1(b), day("2024-03-01"), day("2024-03-31"));
    }
    ReturnDesk desk(t.db(), t.sink, Op);
    desk.setToday(day("2024-04-02"));
    // The padded number is trimmed; all three of the reader's loans are listed but only B2, row 1,
    // is ticked.
    QVERIFY(desk.loadOpenLoans(QStringLiteral(" B2 "), LoanLookup::Book).ok);
    QCOMPARE(desk.reader()->number, QStringLiteral("R1"));
    QCOMPARE(desk.rows().size(), 3);
    QCOMPARE(desk.tickedCount(), 1);
    QVERIFY(desk.rows().at(1).ticked);
    // One loan: 6.40 rent + 1.00 fine = 7.40; all three ticked give 3 × 7.40 = 22.20.
    QCOMPARE(desk.totals().rent, yuan("6.40"));
    QCOMPARE(desk.totals().fine, yuan("1.00"));
    QCOMPARE(desk.totals().sum(), yuan("7.40"));
    QVERIFY(desk.tickAll().ok);
    QCOMPARE(desk.totals().sum(), yuan("22.20"));
    QVERIFY(desk.untickAll().ok);
    QCOMPARE(desk.totals().sum(), Money());
    desk.setTicked(1, true);
    QVERIFY(desk.returnBooks().ok);
    // Only B2 is returned; the other two loans stay open and B1 stays lent.
    QCOMPARE(f.openLoans(QStringLiteral("R1")), 2);
    QCOMPARE(f.text(QStringLiteral("select 状态 from 图书借阅信息 where 图书编号='B2'")), QStringLiteral("已还"));
    QCOMPARE(f.bookStatus(QStringLiteral("B1")), QStringLiteral("借出"));

    // B2 has no open loan now, so looking it up fails and clears the desk's reader.
    desk.loadOpenLoans(QStringLiteral("B2"), LoanLookup::Book);
    QCOMPARE(t.sink.lastText(), QStringLiteral("未检索到拥有此编号的图书的借出信息，请检查图书编号输入是否正确！"));
    QVERIFY(!desk.reader());
}

void TestReturn::ratesComeFromEachLoansType()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("普通"), 5, 30, yuan("0.20"), yuan("0.50")});
    f.addType({QStringLiteral("学生"), 5, 30, yuan("0.10"), yuan("0.05")});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("学生")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("书"));
    f.addBook(QStringLiteral("B2"), QStringLiteral("书"));
    // Lent under the old type, then the reader changed type.
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), day("2024-03-01"), day("2024-03-31"));
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("学生"), QStringLiteral("B2"), day("2024-03-01"), day("2024-03-31"));
    ReturnDesk desk(t.db(), t.sink, Op);
    desk.setToday(day("2024-04-02"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok);
    // Under 普通: 32 × 0.20 + 2 × 0.50 = 7.40; under 学生: 32 × 0.10 + 2 × 0.05 = 3.30; together
    // 10.70.
    QCOMPARE(desk.rows().at(0).charges.total(), yuan("7.40"));
    QCOMPARE(desk.rows().at(1).charges.total(), yuan("3.30"));
    desk.tickAll();
    QVERIFY(desk.returnBooks().ok);
    // moneySumOrZero builds the SQL for the database's dialect, so the sum is read the same way on
    // each backend.
    QCOMPARE(f.money(QStringLiteral("select ") + t.db().dialect().moneySumOrZero(QStringLiteral("借阅租金+超期罚金"))
                     + QStringLiteral(" from 图书借阅信息")),
             yuan("10.70"));
}

void TestReturn::refusalsAndMessages()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("普通"), 5, 30, yuan("0.20"), yuan("0.50")});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("普通")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("书"));
    ReturnDesk desk(t.db(), t.sink, Op);

    QCOMPARE(desk.returnBooks().message,
             QStringLiteral("请先输入需要归还图书的读者编号或者输入需要被归还的图书编号调出读者信息及其借阅信息，然后再进行归还操作！"));
    QCOMPARE(desk.tickAll().message, QStringLiteral("当前图书借阅列表为空，没有可以操作的对象！"));
    // An empty number is refused before any query, with wording for the lookup chosen.
    QCOMPARE(desk.loadOpenLoans(QString(), LoanLookup::Reader).message, QStringLiteral("请输入读者编号！"));
    QCOMPARE(desk.loadOpenLoans(QString(), LoanLookup::Book).message, QStringLiteral("请输入图书编号！"));
    // A reader who exists but has no open loans gets the same message as an unknown reader.
    QCOMPARE(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).message,
             QStringLiteral("未检索到拥有此编号的读者的借阅信息，请检查读者编号输入是否正确！"));

    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), day("2024-03-01"), day("2024-03-31"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok);
    QCOMPARE(desk.returnBooks().message, QStringLiteral("请先在图书借阅列表中给需要进行归还操作的图书打钩！"));
    desk.tickAll();
    // A false answer to the confirmation returns nothing, and the rows stay listed for another
    // try.
    t.sink.answers.enqueue(false);
    QVERIFY(!desk.returnBooks().ok);
    QCOMPARE(f.openLoans(QStringLiteral("R1")), 1);
    QCOMPARE(desk.rows().size(), 1); // still on screen after "取消"
}

void TestReturn::returnedAtAnotherDeskWritesNothing()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("普通"), 5, 30, yuan("0.20"), yuan("0.50")});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("普通")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("书"));
    f.addBook(QStringLiteral("B2"), QStringLiteral("书"));
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), day("2024-03-01"), day("2024-03-31"));
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B2"), day("2024-03-01"), day("2024-03-31"));

    ReturnDesk desk(t.db(), t.sink, Op);
    // This desk's date is 2024-04-10, so it would charge B2 10 days over, 5.00.
    desk.setToday(day("2024-04-10"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok);
    desk.tickAll();

    // The other desk's date is 2024-04-02, so it charges B2 2 days × 0.50 = 1.00 and returns it
    // first.
    OtherDesk<ReturnDesk> other(t, day("2024-04-02"));
    QVERIFY(other.ok());
    auto &desk2 = other.desk;
    QVERIFY(desk2.loadOpenLoans(QStringLiteral("B2"), LoanLookup::Book).ok);
    QVERIFY(desk2.returnBooks().ok);

    // The batch is refused naming B2, and B1 is not returned either.
    const ReturnOutcome o = desk.returnBooks();
    QVERIFY(!o.ok);
    QCOMPARE(o.refusedItem, QStringLiteral("B2"));
    QVERIFY(t.sink.lastText().startsWith(QStringLiteral("编号为[B2]的图书已经归还")));
    // B1 stays open; B2 keeps the other desk's figures, not charged twice.
    QCOMPARE(f.text(QStringLiteral("select 状态 from 图书借阅信息 where 图书编号='B1'")), QStringLiteral("未还"));
    QCOMPARE(f.bookStatus(QStringLiteral("B1")), QStringLiteral("借出"));
    // B2 keeps the other desk's fine of 1.00 and operator, not this desk's 5.00.
    QCOMPARE(f.money(QStringLiteral("select 超期罚金 from 图书借阅信息 where 图书编号='B2'")), yuan("1.00"));
    QCOMPARE(f.value(QStringLiteral("select 操作员 from 图书借阅信息 where 图书编号='B2'")).toString(), QStringLiteral("二号台"));
}

void TestReturn::renewedAtAnotherDeskWritesNothing()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("普通"), 5, 30, yuan("0.20"), yuan("0.50")});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("普通")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("书"));
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), day("2024-03-01"), day("2024-03-31"));

    ReturnDesk desk(t.db(), t.sink, Op);
    desk.setToday(day("2024-04-10"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok);
    desk.tickAll();
    // 2024-03-31 to 04-10 is 10 days over × 0.50 = 5.00.
    QCOMPARE(desk.totals().fine, yuan("5.00")); // ten days over

    // Meanwhile the loan is renewed at another desk: its fine is cleared.
    t.db().exec(QStringLiteral("update 图书借阅信息 set 应还日期=? where 图书编号='B1'"), {day("2024-04-30")});

    // The loan's due date changed after loading, so returnBooks refuses it rather than charging
    // the old fine.
    const ReturnOutcome o = desk.returnBooks();
    QVERIFY(!o.ok);
    QCOMPARE(o.refusedItem, QStringLiteral("B1"));
    QVERIFY(t.sink.lastText().contains(QStringLiteral("已在其他操作台被修改")));
    QCOMPARE(f.text(QStringLiteral("select 状态 from 图书借阅信息 where 图书编号='B1'")), QStringLiteral("未还"));
    QCOMPARE(f.money(QStringLiteral("select coalesce(超期罚金,0) from 图书借阅信息 where 图书编号='B1'")), yuan("0"));

    // Called up again, the loan is returned with the renewed terms: no fine.
    QVERIFY(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok);
    desk.tickAll();
    QVERIFY(desk.returnBooks().ok);
    QCOMPARE(f.money(QStringLiteral("select 超期罚金 from 图书借阅信息 where 图书编号='B1'")), yuan("0"));
}

void TestReturn::moneySumsStayExact()
{
    // 0.35 and 0.10 have no exact binary form: thirty returns must still add up to the fen.
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    // The limit of 40 admits all 30 loans.
    f.addType({QStringLiteral("普通"), 40, 30, yuan("0.35"), yuan("0.10")});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("普通")});
    for (int i = 0; i < 30; ++i) {
        const QString b = QStringLiteral("B%1").arg(i);
        f.addBook(b, QStringLiteral("书"));
        f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), b, day("2024-03-01"), day("2024-03-05"));
    }
    ReturnDesk desk(t.db(), t.sink, Op);
    // 2024-03-01 to 03-08 is 7 days × 0.35 = 2.45; due 03-05, so 3 days over × 0.10 = 0.30; times
    // 30 gives 73.50 and 9.00.
    desk.setToday(day("2024-03-08")); // 7 days: 2.45 rent, 3 overdue: 0.30 fine
    QVERIFY(desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok);
    desk.tickAll();
    QCOMPARE(desk.totals().rent, yuan("73.50"));
    QCOMPARE(desk.totals().fine, yuan("9.00"));
    QVERIFY(desk.returnBooks().ok);
    const Dialect &d = t.db().dialect();
    // The stored rows must add up to the same totals the desk showed.
    QCOMPARE(f.money(QStringLiteral("select ") + d.moneySumOrZero(QStringLiteral("借阅租金")) + QStringLiteral(" from 图书借阅信息")),
             yuan("73.50"));
    QCOMPARE(f.money(QStringLiteral("select ") + d.moneySumOrZero(QStringLiteral("超期罚金")) + QStringLiteral(" from 图书借阅信息")),
             yuan("9.00"));
}

void TestReturn::magazineDeskCallsUpMagazineLoansOnly()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("普通"), 5, 30, yuan("0.20"), yuan("0.50")});
    // Magazine rates are set on the type row directly; book rates stay at 0.20 and 0.50.
    t.db().exec(QStringLiteral("update 读者类型 set 期刊每日租金=0.1,期刊超期罚金=0.3"));
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("普通")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("书"));
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), day("2024-03-01"), day("2024-03-31"));
    f.addMagazine(QStringLiteral("M1"), QStringLiteral("刊"), QString(), QStringLiteral("在馆"), QString(), QStringLiteral("第3期"));
    f.addOpenLoan(ItemKind::Magazine, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("M1"), day("2024-03-01"),
                  day("2024-03-31"));
    t.db().exec(QStringLiteral("update 期刊借阅信息 set 刊次='第3期'"));
    ReturnDesk desk(t.db(), t.sink, Op, ItemKind::Magazine);
    desk.setToday(day("2024-04-02"));
    // At a magazine desk an item lookup searches magazine loans only, so the open book loan B1 is
    // not found.
    QCOMPARE(desk.loadOpenLoans(QStringLiteral("B1"), LoanLookup::Book).message,
             QStringLiteral("未检索到拥有此编号的期刊的借出信息，请检查期刊编号输入是否正确！"));
    QCOMPARE(desk.loadOpenLoans(QString(), LoanLookup::Book).message, QStringLiteral("请输入期刊编号！"));
    QVERIFY(desk.loadOpenLoans(QStringLiteral("M1"), LoanLookup::Book).ok);
    QCOMPARE(desk.rows().size(), 1);
    // Magazine rows carry the issue copied into the loan row above.
    QCOMPARE(desk.rows().first().issue, QStringLiteral("第3期"));
    // Money at the magazine rates: 32 days × 0.10, 2 days × 0.30.
    QCOMPARE(desk.reader()->rentRate, yuan("0.10"));
    QCOMPARE(desk.totals().rent, yuan("3.20"));
    QCOMPARE(desk.totals().fine, yuan("0.60"));
    QCOMPARE(desk.totals().sum(), yuan("3.80"));
    QVERIFY(desk.returnBooks().ok);
    // The book loan stays open; only the magazine loan is returned.
    QCOMPARE(f.openLoans(QStringLiteral("R1")), 1);
    QCOMPARE(f.openLoans(ItemKind::Magazine, QStringLiteral("R1")), 0);
    QCOMPARE(f.money(QStringLiteral("select 借阅租金+超期罚金 from 期刊借阅信息")), yuan("3.80"));
    // After the return the list is empty, and the message uses the magazine noun.
    QCOMPARE(desk.tickAll().message, QStringLiteral("当前期刊借阅列表为空，没有可以操作的对象！"));
}

QTEST_GUILESS_MAIN(TestReturn)
#include "tst_return.moc"
