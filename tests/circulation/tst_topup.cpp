/*
 * Tests the top-up desk for prepaid (包租) readers, using a fresh test database for each test. Each
 * test stocks reader types and readers through DeskFixture, builds a TopUpDesk or its TopUpScreen
 * on the database and a recording sink, and checks the outcome returned and the text shown last. A
 * top-up loads a reader, may change the start date, end date, amount and memo, then calls topUp(),
 * which writes one 包租充值 record and updates the reader row. The desk's yes/no questions take their
 * answers from the sink's queue, which is filled before the call. Other tests use a LendingDesk or
 * a second desk to show that quota runs out and that status is checked again when writing.
 */
#include "circulation/lendingdesk.h"
#include "circulation/topupdesk.h"
#include "circulation/topupscreen.h"
#include "deskfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Operator name given to every desk; the stored top-up record must carry exactly this name in its
// operator column.
const QString Op = QStringLiteral("充值员");

// Reader types and readers shared by all tests. The two prepaid types end with price, quota and
// months, as the desk's readings for W1 show: 包租 costs 200 for 50 loans over 6 months, and 小包 has
// 9.99, 2 and 1 in the same places. W1 waits for a top-up and has a quote in its name. N1 belongs
// to a type that does not prepay. L1 and C1 have lost and cancelled cards.
void stock(DeskFixture &f)
{
    f.addType({QStringLiteral("普通"), 3, 30});
    f.addType({QStringLiteral("包租"), 5, 10, Money(), Money(), true, yuan("200"), 50, 6});
    f.addType({QStringLiteral("小包"), 5, 10, Money(), Money(), true, yuan("9.99"), 2, 1});
    f.addReader({QStringLiteral("W1"), QStringLiteral("O'Brien"), QStringLiteral("包租"), QStringLiteral("等待")});
    f.addReader({QStringLiteral("N1"), QStringLiteral("普通甲"), QStringLiteral("普通"), QStringLiteral("过期")});
    f.addReader({QStringLiteral("L1"), QStringLiteral("包租丢卡"), QStringLiteral("包租"), QStringLiteral("挂失")});
    f.addReader({QStringLiteral("C1"), QStringLiteral("包租注销"), QStringLiteral("包租"), QStringLiteral("注销")});
    // P1 has no status set; the refusal text expected for it shows the card as 正常, with 20 of its
    // 50 bought loans still left.
    DeskFixture::Reader ok{QStringLiteral("P1"), QStringLiteral("包租甲"), QStringLiteral("包租")};
    ok.prepaid = true;
    ok.quotaBought = 50;
    ok.quotaLeft = 20;
    f.addReader(ok);
}
} // namespace

class TestTopUp : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void waitingReaderGetsQuotaAndRecord();
    void changingTheStartMovesTheEnd_data();
    void changingTheStartMovesTheEnd();
    void noReaderWritesNoRecord();
    void noAmountWritesNoRecord();
    void cardLostAtAnotherDeskIsNotToppedUp();
    void screenKeepsWhatWasTyped();
    void prepaidReaderRunsOutAndTopsUpAgain();
    void secondDeskCannotSellTheSameTopUp();
};

// Each row pairs a reader number with the exact text the desk must show when it refuses. The blank
// row is a single space, so a number that is only whitespace must count as no number.
void TestTopUp::refusals_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown") << "X9" << "未检索到拥有此编号的读者信息，请检查读者编号输入是否正确！";
    QTest::newRow("not a prepaid type") << "N1" << "当前编号为[N1]的读者不属于包租模式类型，无法充值！";
    QTest::newRow("card in use") << "P1" << "当前编号为[P1]的读者的借书证处于[正常]状态，无需充值！";
    QTest::newRow("empty") << " " << "请输入读者编号！";
    QTest::newRow("lost card") << "L1" << "当前编号为[L1]的读者的借书证处于[挂失]状态，请先在“挂失解挂”中解除挂失后再充值！";
    QTest::newRow("cancelled card") << "C1" << "当前编号为[C1]的读者的借书证处于[注销]状态，已注销的借书证不能充值！";
}

// Every refusal must return not-ok, show its own message and leave no reader loaded on the desk.
void TestTopUp::refusals()
{
    QFETCH(QString, reader);
    QFETCH(QString, message);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    TopUpDesk desk(t.db(), t.sink, Op);
    const DeskOutcome o = desk.loadPrepaidReader(reader);
    QVERIFY(!o.ok);
    QCOMPARE(t.sink.lastText(), message);
    QVERIFY(!desk.reader());
}

void TestTopUp::waitingReaderGetsQuotaAndRecord()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    TopUpDesk desk(t.db(), t.sink, Op);
    // Fixing today makes the default dates predictable. Loading W1 sets the start to today and the
    // end to 2024-07-16, which is six months on (2024-07-15) plus one day.
    desk.setToday(day("2024-01-15"));
    QVERIFY(desk.loadPrepaidReader(QStringLiteral("W1")).ok);
    QCOMPARE(desk.reader()->price, yuan("200"));
    QCOMPARE(desk.reader()->quota, 50);
    QCOMPARE(desk.reader()->months, 6);
    QCOMPARE(desk.activeDate(), day("2024-01-15"));
    QCOMPARE(desk.loseDate(), day("2024-07-16"));
    // The amount starts at the type's price. The operator may overwrite it, and the record keeps
    // 180.50, not 200.
    QCOMPARE(*desk.amount(), yuan("200"));
    desk.setAmount(yuan("180.50"));
    // A quote and a SQL comment marker in the memo must be stored as typed, and so must the quote
    // in W1's name.
    desk.setMemo(QStringLiteral("优惠'--"));

    // Answers no to the desk's closing question about carrying on with another top-up;
    // continueTopUp reports that answer.
    t.sink.answers.enqueue(false);
    const TopUpOutcome o = desk.topUp();
    QVERIFY2(o.ok, qPrintable(t.sink.texts().join(QLatin1Char('|'))));
    QVERIFY(!o.continueTopUp);
    QCOMPARE(t.sink.lastText(), QStringLiteral("充值成功！是否继续进行充值操作？"));
    QCOMPARE(t.sink.lastKind(), RecordingSink::YesNo);

    // Exactly one record is expected: valid, with the whole quota of 50 available and none used,
    // the amount actually paid and the chosen dates.
    QSqlQuery q = t.db().exec(QStringLiteral("select 状态,读者编号,姓名,读者类型,充值日期,充值金额,包租量,可用量,已用量,生效日期,失效日期,备注,操作员 "
                                             "from 包租充值"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("有效"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("W1"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("O'Brien"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("包租"));
    QCOMPARE(toDate(q.value(4)), day("2024-01-15"));
    QCOMPARE(Money::fromVariant(q.value(5)), yuan("180.50"));
    QCOMPARE(q.value(6).toInt(), 50);
    QCOMPARE(q.value(7).toInt(), 50);
    QCOMPARE(q.value(8).toInt(), 0);
    QCOMPARE(toDate(q.value(9)), day("2024-01-15"));
    QCOMPARE(toDate(q.value(10)), day("2024-07-16"));
    QCOMPARE(q.value(11).toString(), QStringLiteral("优惠'--"));
    QCOMPARE(q.value(12).toString(), Op);
    QVERIFY(!q.next());
    q.finish();

    // The reader row takes the new end date and quota, is flagged as prepaid and moves from
    // waiting to normal. After success the desk no longer holds the reader.
    QSqlQuery r = t.db().exec(QStringLiteral("select 截止日期,当前包租量,当前可用量,当前已用量,包租,状态 from 读者资料 where 编号='W1'"));
    QVERIFY(r.next());
    QCOMPARE(toDate(r.value(0)), day("2024-07-16"));
    QCOMPARE(r.value(1).toInt(), 50);
    QCOMPARE(r.value(2).toInt(), 50);
    QCOMPARE(r.value(3).toInt(), 0);
    QVERIFY(toBool(r.value(4)));
    QCOMPARE(r.value(5).toString(), QStringLiteral("正常"));
    QVERIFY(!desk.reader());
}

// The expected ends fit the rule "six months later plus one day". In the last row, 2023-08-31 plus
// six months falls back to 2024-02-29 (a leap year), and the next day is 2024-03-01.
void TestTopUp::changingTheStartMovesTheEnd_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::newRow("the day of loading") << day("2024-01-15") << day("2024-07-16");
    QTest::newRow("a later start") << day("2024-02-01") << day("2024-08-02");
    QTest::newRow("six months on is the end of February") << day("2023-08-31") << day("2024-03-01");
}

void TestTopUp::changingTheStartMovesTheEnd()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    TopUpDesk desk(t.db(), t.sink, Op);
    desk.setToday(day("2024-01-15"));
    QVERIFY(desk.loadPrepaidReader(QStringLiteral("W1")).ok);
    // Setting the start recomputes the end at once, before anything is written.
    desk.setActiveDate(start);
    QCOMPARE(desk.loseDate(), end);
    // The operator may still set the end by hand: that is what is stored.
    desk.setLoseDate(day("2024-12-31"));
    QVERIFY(desk.topUp().ok);
    // The record keeps the chosen start, while both the record and the reader row carry the end
    // set by hand.
    QCOMPARE(f.date(QStringLiteral("select 生效日期 from 包租充值")), start);
    QCOMPARE(f.date(QStringLiteral("select 失效日期 from 包租充值")), day("2024-12-31"));
    QCOMPARE(f.date(QStringLiteral("select 截止日期 from 读者资料 where 编号='W1'")), day("2024-12-31"));
}

void TestTopUp::noReaderWritesNoRecord()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    TopUpDesk desk(t.db(), t.sink, Op);
    // With no reader loaded, topUp() refuses and no record is written.
    QVERIFY(!desk.topUp().ok);
    QCOMPARE(t.sink.lastText(), QStringLiteral("请先输入读者编号，调出读者信息！"));
    QCOMPARE(f.count(QStringLiteral("select count(*) from 包租充值")), 0);
}

void TestTopUp::noAmountWritesNoRecord()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    TopUpDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadPrepaidReader(QStringLiteral("W1")).ok);
    // Empty text, a lone point and a blank all parse to no amount. Each one is refused with focus
    // sent back to the amount field and the same prompt.
    for (const char *typed : {"", ".", " "}) {
        desk.setAmount(Money::parse(QString::fromLatin1(typed)));
        const TopUpOutcome o = desk.topUp();
        QVERIFY(!o.ok);
        QCOMPARE(o.focus, DeskFocus::Amount);
        QCOMPARE(t.sink.lastText(), QStringLiteral("请输入实收金额！"));
    }
    QCOMPARE(f.count(QStringLiteral("select count(*) from 包租充值")), 0);
    // W1 is still waiting after the refusals, so the reader row was left alone as well.
    QCOMPARE(f.readerStatus(QStringLiteral("W1")), QStringLiteral("等待"));

    // A note longer than the log keeps is refused by name, not cut or failed.
    desk.setAmount(Money::fromYuan(100));
    // The limit counts characters: 256 copies of one character is one over it, and focus goes to
    // the memo field.
    desk.setMemo(QString(256, QChar(0x4E66)));
    const TopUpOutcome o = desk.topUp();
    QVERIFY(!o.ok);
    QCOMPARE(o.focus, DeskFocus::Memo);
    QVERIFY(t.sink.lastText().startsWith(QStringLiteral("备注信息最多255个字")));
    QCOMPARE(f.count(QStringLiteral("select count(*) from 包租充值")), 0);
    // At exactly 255 characters the top-up goes through, and the memo reads back unchanged.
    desk.setMemo(QString(255, QChar(0x4E66)));
    t.sink.answers.enqueue(false);
    QVERIFY(desk.topUp().ok);
    QCOMPARE(f.text(QStringLiteral("select 备注 from 包租充值")), QString(255, QChar(0x4E66)));
}

void TestTopUp::cardLostAtAnotherDeskIsNotToppedUp()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    TopUpDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadPrepaidReader(QStringLiteral("W1")).ok);
    // The card is marked lost directly in the database after W1 was loaded. topUp() must read the
    // status again rather than rely on what it loaded.
    t.db().exec(QStringLiteral("update 读者资料 set 状态='挂失' where 编号='W1'"));
    QVERIFY(!desk.topUp().ok);
    // The refusal points to the 挂失解挂 function, and the lost status written from outside stays as
    // it was.
    QVERIFY(t.sink.lastText().contains(QStringLiteral("挂失解挂")));
    QCOMPARE(f.count(QStringLiteral("select count(*) from 包租充值")), 0);
    QCOMPARE(f.readerStatus(QStringLiteral("W1")), QStringLiteral("挂失"));
}

void TestTopUp::screenKeepsWhatWasTyped()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    TopUpScreen s(t.db(), t.sink, Op);
    s.show();
    // Widgets are looked up by object name, and the test stops with a failure if any of them is
    // absent.
    auto *number = s.findChild<QLineEdit *>(QStringLiteral("Input_ReaderNum"));
    auto *pay = s.findChild<QLineEdit *>(QStringLiteral("CusPay"));
    auto *memo = s.findChild<QLineEdit *>(QStringLiteral("Memo"));
    QVERIFY(number && pay && memo);
    number->setText(QStringLiteral("W1"));
    // Return in the number box loads the reader and fills the amount with the price, shown with
    // two decimals.
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(pay->text(), QStringLiteral("200.00"));
    // Selecting all and then typing replaces 200.00 with 150, as an operator would.
    pay->selectAll();
    QTest::keyClicks(pay, QStringLiteral("150"));
    memo->insert(QStringLiteral("现金")); // as an input method commits it
    // Enter in the empty number box keeps the reader and everything typed.
    number->clear();
    QTest::keyClick(number, Qt::Key_Return);
    // Both the typed amount and the memo, which was inserted without key events, survive the
    // second Return.
    QCOMPARE(pay->text(), QStringLiteral("150"));
    QCOMPARE(memo->text(), QStringLiteral("现金"));
    t.sink.answers.enqueue(false);
    // The button commits the top-up; the queued no answers the follow-up question, and the record
    // holds what was typed.
    s.findChild<QPushButton *>(QStringLiteral("RzBitBtn3"))->click(); // "确定充值操作(&S)"
    QCOMPARE(f.money(QStringLiteral("select 充值金额 from 包租充值")), yuan("150"));
    QCOMPARE(f.text(QStringLiteral("select 备注 from 包租充值")), QStringLiteral("现金"));
}

void TestTopUp::prepaidReaderRunsOutAndTopsUpAgain()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // S1 has the small prepaid type, 2 loans for 9.99. Three books make one more than the quota.
    f.addReader({QStringLiteral("S1"), QStringLiteral("小包甲"), QStringLiteral("小包"), QStringLiteral("等待")});
    for (const char *b : {"B1", "B2", "B3"})
        f.addBook(QString::fromLatin1(b), QStringLiteral("书"));

    TopUpDesk topUp(t.db(), t.sink, Op);
    QVERIFY(topUp.loadPrepaidReader(QStringLiteral("S1")).ok);
    // Topping S1 up gives it the type's 2 loans.
    QVERIFY(topUp.topUp().ok);

    LendingDesk lend(t.db(), t.sink, Op);
    QVERIFY(lend.loadReader(QStringLiteral("S1")).ok);
    // The lending desk sees the quota just bought.
    QCOMPARE(lend.reader()->quotaLeft, 2);
    QVERIFY(lend.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);
    // One loan leaves 1 of the 2; the reader stays normal.
    QVERIFY(lend.lendBooks().ok);
    QCOMPARE(f.readerStatus(QStringLiteral("S1")), QStringLiteral("正常"));
    QVERIFY(lend.loadReader(QStringLiteral("S1")).ok);
    QVERIFY(lend.addBookBySearch(QStringLiteral("B2"), ItemSearch::Number).ok);
    // After B2 the quota is used up, so B3 is refused when it is added, before any lending
    // happens.
    QVERIFY(!lend.addBookBySearch(QStringLiteral("B3"), ItemSearch::Number).ok);
    QVERIFY(lend.lendBooks().ok);
    // Spending the last loan expires the reader and voids the record, which shows 2 used; the
    // lending desk then refuses to load S1.
    QCOMPARE(f.readerStatus(QStringLiteral("S1")), QStringLiteral("过期"));
    QCOMPARE(f.text(QStringLiteral("select 状态 from 包租充值 where 读者编号='S1'")), QStringLiteral("失效"));
    QCOMPARE(f.count(QStringLiteral("select 已用量 from 包租充值 where 读者编号='S1'")), 2);
    QVERIFY(!lend.loadReader(QStringLiteral("S1")).ok);

    // The quota is replaced, and the old record stays void.
    QVERIFY(topUp.loadPrepaidReader(QStringLiteral("S1")).ok);
    QVERIFY(topUp.topUp().ok);
    QCOMPARE(f.readerStatus(QStringLiteral("S1")), QStringLiteral("正常"));
    QCOMPARE(f.count(QStringLiteral("select 当前可用量 from 读者资料 where 编号='S1'")), 2);
    QCOMPARE(f.count(QStringLiteral("select count(*) from 包租充值 where 读者编号='S1' and 状态='有效'")), 1);
    QCOMPARE(f.count(QStringLiteral("select count(*) from 包租充值 where 读者编号='S1' and 状态='失效'")), 1);
    // Both top-ups stay on record: 9.99 + 9.99 = 19.98, summed exactly through the dialect's money
    // sum.
    QCOMPARE(f.money(QStringLiteral("select ") + t.db().dialect().moneySumOrZero(QStringLiteral("充值金额"))
                     + QStringLiteral(" from 包租充值")),
             yuan("19.98"));
}

void TestTopUp::secondDeskCannotSellTheSameTopUp()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    TopUpDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadPrepaidReader(QStringLiteral("W1")).ok);

    // A second TopUpDesk built from the fixture; ok() must hold before it is used.
    OtherDesk<TopUpDesk> other(t);
    QVERIFY(other.ok());
    auto &desk2 = other.desk;
    // Both desks load W1 while it is still waiting. The second desk finishes first, which makes
    // the card normal.
    QVERIFY(desk2.loadPrepaidReader(QStringLiteral("W1")).ok);
    QVERIFY(desk2.topUp().ok);

    // The first desk checks the status again when it writes and refuses with the "no need to top
    // up" text, so the top-up is sold only once.
    QVERIFY(!desk.topUp().ok);
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前编号为[W1]的读者的借书证处于[正常]状态，无需充值！"));
    QCOMPARE(f.count(QStringLiteral("select count(*) from 包租充值")), 1);
}

QTEST_MAIN(TestTopUp)
#include "tst_topup.moc"
