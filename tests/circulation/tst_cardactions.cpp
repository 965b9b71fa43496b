/*
 * Tests for the card loss desk and the card cancellation desk, each run against a fresh fixture
 * database. A test loads a reader with findReader, may pick an operation or a date, then calls
 * apply. It then checks the messages in the test sink, the reader's status, and the rows in the
 * loss and cancellation logs. The cases cover the status rules, lookup by number or by name, a
 * status changed by another writer between lookup and apply, and an invalid operation date.
 */
#include "circulation/cardactions.h"
#include "circulation/lendingdesk.h"
#include "deskfixture.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Operator name written to the logs and checked back in the loss record.
const QString Op = QStringLiteral("管理员");

// Readers are chosen for the lookup cases. R1 has a quote in its name and a deposit of 50.50, and
// R2 is expired. R3's name 张三丰 contains R2's 张三, so a search for 张三 finds two readers. R4 is
// cancelled and has a % in its name, to test literal matching.
void stock(DeskFixture &f)
{
    f.addType({QStringLiteral("普通"), 3, 30});
    DeskFixture::Reader r{QStringLiteral("R1"), QStringLiteral("O'Brien"), QStringLiteral("普通")};
    r.deposit = yuan("50.50");
    f.addReader(r);
    f.addReader({QStringLiteral("R2"), QStringLiteral("张三"), QStringLiteral("普通"), QStringLiteral("过期")});
    f.addReader({QStringLiteral("R3"), QStringLiteral("张三丰"), QStringLiteral("普通")});
    f.addReader({QStringLiteral("R4"), QStringLiteral("李%"), QStringLiteral("普通"), QStringLiteral("注销")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("书"));
}
} // namespace

class TestCardActions : public QObject {
    Q_OBJECT
private slots:
    void lossRecoveryAndCancellation();
    void depositRefundedOnceAndNotWithBooksOut();
    void statusRuleOnTheRadioButtons();
    void findReader_data();
    void findReader();
    void statusChangedElsewhereWritesNoLog();
    void invalidOperationDateIsToday();
};

void TestCardActions::lossRecoveryAndCancellation()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    CardLossDesk loss(t.db(), t.sink, Op);
    // Fixes today so the log dates are known; the operation date set next shows that it is stored
    // in place of today.
    loss.setToday(day("2024-05-01"));
    QVERIFY(loss.findReader(QStringLiteral("R1"), CardLookup::Number).ok);
    QCOMPARE(loss.operation(), CardLossDesk::Operation::Loss);
    loss.setOperationDate(day("2024-04-30"));
    QVERIFY(loss.apply().ok);
    // apply posts a confirmation question to the sink first (entry 0), then the success text.
    QCOMPARE(t.sink.entries.at(0).text, QStringLiteral("是否确定对编号为[R1]的读者进行借书证挂失操作？"));
    QCOMPARE(t.sink.lastText(), QStringLiteral("借书证挂失操作成功！"));
    QCOMPARE(f.readerStatus(QStringLiteral("R1")), QStringLiteral("挂失"));

    // A lost card cannot borrow.
    LendingDesk lend(t.db(), t.sink, Op);
    // The lending desk reads the same status and refuses a lost card at reader lookup.
    QVERIFY(!lend.loadReader(QStringLiteral("R1")).ok);
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前编号为[R1]的读者的借书证处于[挂失]状态，不能借书！"));

    QVERIFY(loss.findReader(QStringLiteral("R1"), CardLookup::Number).ok);
    // Looking the reader up again picks the operation from the status: 挂失 now selects Recovery.
    QCOMPARE(loss.operation(), CardLossDesk::Operation::Recovery);
    QVERIFY(loss.apply().ok);
    QCOMPARE(t.sink.lastText(), QStringLiteral("借书证解除挂失操作成功！"));
    QCOMPARE(f.readerStatus(QStringLiteral("R1")), QStringLiteral("正常"));
    // Log rows in ID order: the loss first, then the recovery. By index, 0 is the date, 1 the
    // method, 3 the name, 5 the type and 6 the operator.
    QSqlQuery q = t.db().exec(QStringLiteral("select 操作日期,操作方式,读者编号,读者姓名,读者性别,读者类型,操作员 from 读者挂失记录 order by ID"));
    QVERIFY(q.next());
    QCOMPARE(toDate(q.value(0)), day("2024-04-30"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("挂失"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("O'Brien"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("普通"));
    QCOMPARE(q.value(6).toString(), Op);
    QVERIFY(q.next());
    QCOMPARE(toDate(q.value(0)), day("2024-05-01")); // the reset brought the date back to today
    QCOMPARE(q.value(1).toString(), QStringLiteral("解除挂失"));
    QVERIFY(!q.next());
    // Releases the result set before the next desk writes on the same connection.
    q.finish();

    // Cancellation refunds the deposit the reader paid.
    CardCancelDesk cancel(t.db(), t.sink, Op);
    cancel.setToday(day("2024-05-02"));
    QVERIFY(cancel.findReader(QStringLiteral("R1"), CardLookup::Number).ok);
    // The refund offered is the deposit stored on the reader row.
    QCOMPARE(cancel.refund(), yuan("50.50"));
    cancel.setNote(QStringLiteral("  搬家 "));
    QVERIFY(cancel.apply().ok);
    QCOMPARE(t.sink.lastText(), QStringLiteral("借书证注销操作成功！"));
    QCOMPARE(f.readerStatus(QStringLiteral("R1")), QStringLiteral("注销"));
    QSqlQuery c = t.db().exec(QStringLiteral("select 注销日期,读者编号,读者姓名,退还押金,备注,操作员 from 读者注销记录"));
    QVERIFY(c.next());
    QCOMPARE(toDate(c.value(0)), day("2024-05-02"));
    QCOMPARE(c.value(1).toString(), QStringLiteral("R1"));
    QCOMPARE(Money::fromVariant(c.value(3)), yuan("50.50"));
    // The note is stored trimmed: "  搬家 " is logged as 搬家.
    QCOMPARE(c.value(4).toString(), QStringLiteral("搬家"));
    QVERIFY(!c.next());
    c.finish();

    // Once only.
    QVERIFY(!cancel.findReader(QStringLiteral("R1"), CardLookup::Number).ok);
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前编号为[R1]的读者的借书证处于[注销]状态，不能再次进行注销的操作！"));
    // The loss desk also refuses a cancelled card.
    QVERIFY(!loss.findReader(QStringLiteral("R1"), CardLookup::Number).ok);
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前编号为[R1]的读者的借书证处于[注销]状态，不能进行挂失或者解除挂失的操作！"));
    // The failed lookups left no reader loaded, so apply asks for one first.
    QCOMPARE(cancel.apply().message, QStringLiteral("请先输入读者编号或者读者姓名，调出读者信息！"));
    // The row keeps the deposit taken at issue (the statistics of that day
    // count it); the refund is the log's.
    QCOMPARE(f.money(QStringLiteral("select 押金 from 读者资料 where 编号='R1'")), yuan("50.50"));
    // Summed over the reader's cancellations: one refund of 50.50.
    QCOMPARE(f.money(QStringLiteral("select sum(退还押金) from 读者注销记录 where 读者编号='R1'")), yuan("50.50"));
}

void TestCardActions::depositRefundedOnceAndNotWithBooksOut()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("普通"), 3, 30});
    DeskFixture::Reader r{QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("普通")};
    r.deposit = yuan("20.00");
    f.addReader(r);
    f.addBook(QStringLiteral("B1"), QStringLiteral("书"));
    // This open loan on B1 is what blocks the first cancellation.
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), day("2024-03-01"), day("2024-03-31"));

    CardCancelDesk cancel(t.db(), t.sink, Op);
    QVERIFY(cancel.findReader(QStringLiteral("R1"), CardLookup::Number).ok);
    // Refused with a message about 未归还 items; neither the status nor the log changes.
    QVERIFY(!cancel.apply().ok);
    QVERIFY(t.sink.lastText().contains(QStringLiteral("未归还")));
    QCOMPARE(f.readerStatus(QStringLiteral("R1")), QStringLiteral("正常"));
    QCOMPARE(f.count(QStringLiteral("select count(*) from 读者注销记录")), 0);

    // Returned, cancelled, made normal again by hand and cancelled again:
    // the second cancellation refunds nothing more.
    t.db().exec(QStringLiteral("update 图书借阅信息 set 状态='已还'"));
    QVERIFY(cancel.findReader(QStringLiteral("R1"), CardLookup::Number).ok);
    QVERIFY(cancel.apply().ok);
    t.db().exec(QStringLiteral("update 读者资料 set 状态='正常' where 编号='R1'"));
    QVERIFY(cancel.findReader(QStringLiteral("R1"), CardLookup::Number).ok);
    QVERIFY(cancel.apply().ok);
    // Two cancellation rows exist, but their refunds sum to the one deposit, so the second
    // refunded nothing.
    QCOMPARE(f.money(QStringLiteral("select sum(退还押金) from 读者注销记录")), yuan("20.00"));
}

void TestCardActions::statusRuleOnTheRadioButtons()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    CardLossDesk loss(t.db(), t.sink, Op);
    QVERIFY(loss.findReader(QStringLiteral("R1"), CardLookup::Number).ok);
    // Cleared so the checks below see only what chooseOperation posts.
    t.sink.clear();
    loss.chooseOperation(CardLossDesk::Operation::Recovery);
    // A normal card can only be reported lost: asking for Recovery posts a warning and keeps Loss.
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前读者借书证处于[正常]状态，只能进行挂失操作！"));
    QCOMPARE(loss.operation(), CardLossDesk::Operation::Loss);
    t.sink.clear();
    loss.chooseOperation(CardLossDesk::Operation::Loss);
    // Choosing the allowed operation posts nothing.
    QVERIFY(t.sink.entries.isEmpty());

    // With R3 set to lost by SQL, lookup selects Recovery and Loss is refused.
    t.db().exec(QStringLiteral("update 读者资料 set 状态='挂失' where 编号='R3'"));
    QVERIFY(loss.findReader(QStringLiteral("R3"), CardLookup::Number).ok);
    QCOMPARE(loss.operation(), CardLossDesk::Operation::Recovery);
    loss.chooseOperation(CardLossDesk::Operation::Loss);
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前读者借书证处于[挂失]状态，只能进行解除挂失操作！"));
    QCOMPARE(loss.operation(), CardLossDesk::Operation::Recovery);

    loss.reset();
    loss.chooseOperation(CardLossDesk::Operation::Loss);
    // After reset no reader is loaded, so no choice takes effect and the operation stays None.
    QCOMPARE(loss.operation(), CardLossDesk::Operation::None);
}

void TestCardActions::findReader_data()
{
    QTest::addColumn<bool>("cancelScreen");
    // kind is cast to CardLookup: 1 looks up by number, 2 by name. An empty shown means the lookup
    // must fail and leave no reader; an empty message expects an empty lastText.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    QTest::newRow("expired card cannot be reported lost")
        << false << 1 << "R2" << "" << "当前编号为[R2]的读者的借书证处于[过期]状态，不能进行挂失或者解除挂失的操作！";
    QTest::newRow("expired card can be cancelled") << true << 1 << "R2" << "R2" << "";
    // 张三 is a substring of both R2's and R3's names; two matches load no reader and post nothing.
    QTest::newRow("name matching two readers shows nothing") << true << 2 << "张三" << "" << "";
    QTest::newRow("name matching one") << false << 2 << "三丰" << "R3" << "";
    QTest::newRow("quote in a name") << true << 2 << "O'Bri" << "R1" << "";
    // % must match only itself, finding R4 alone, and the cancel screen then refuses R4 for its
    // cancelled status.
    QTest::newRow("percent matches itself only") << true << 2 << "%" << ""
                                                 << "当前编号为[R4]的读者的借书证处于[注销]状态，不能再次进行注销的操作！";
    QTest::newRow("unknown number") << false << 1 << "R'9" << "" << "未检索到拥有此编号的读者信息，请检查读者编号输入是否正确！";
    QTest::newRow("unknown name") << true << 2 << "王" << "" << "未检索到拥有此姓名的读者信息，请检查读者姓名输入是否正确！";
    // A number of only blanks counts as empty.
    QTest::newRow("empty number") << false << 1 << " " << "" << "请输入读者编号编号！";
    QTest::newRow("empty name") << true << 2 << "" << "" << "请输入读者姓名！";
}

void TestCardActions::findReader()
{
    QFETCH(bool, cancelScreen);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    CardLossDesk loss(t.db(), t.sink, Op);
    CardCancelDesk cancel(t.db(), t.sink, Op);
    // The cast gives both branches the common base type CardDeskBase&, so the same checks run on
    // either screen.
    CardDeskBase &desk = cancelScreen ? static_cast<CardDeskBase &>(cancel) : loss;
    const DeskOutcome o = desk.findReader(text, CardLookup(kind));
    QCOMPARE(o.ok, !shown.isEmpty());
    // reader() is null when no reader is loaded, which compares as an empty number.
    QCOMPARE(desk.reader() ? desk.reader()->number : QString(), shown);
    QCOMPARE(t.sink.lastText(), message);
}

void TestCardActions::statusChangedElsewhereWritesNoLog()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    CardLossDesk loss(t.db(), t.sink, Op);
    QVERIFY(loss.findReader(QStringLiteral("R1"), CardLookup::Number).ok);
    // Another writer cancels R1 after lookup. apply must go by the current status, so it fails and
    // writes no loss record.
    t.db().exec(QStringLiteral("update 读者资料 set 状态='注销' where 编号='R1'"));
    QVERIFY(!loss.apply().ok);
    QCOMPARE(f.readerStatus(QStringLiteral("R1")), QStringLiteral("注销"));
    QCOMPARE(f.count(QStringLiteral("select count(*) from 读者挂失记录")), 0);

    CardCancelDesk cancel(t.db(), t.sink, Op);
    QVERIFY(cancel.findReader(QStringLiteral("R3"), CardLookup::Number).ok);
    // The same holds at the cancel desk: a cancellation made elsewhere after lookup leaves no
    // second log row.
    t.db().exec(QStringLiteral("update 读者资料 set 状态='注销' where 编号='R3'"));
    QVERIFY(!cancel.apply().ok);
    QCOMPARE(f.count(QStringLiteral("select count(*) from 读者注销记录")), 0);
}

void TestCardActions::invalidOperationDateIsToday()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    CardCancelDesk cancel(t.db(), t.sink, Op);
    cancel.setToday(day("2024-03-01"));
    cancel.setOperationDate(QDate(2024, 2, 30)); // invalid
    // The invalid date falls back to the desk's today.
    QCOMPARE(cancel.operationDate(), day("2024-03-01"));
    QVERIFY(cancel.findReader(QStringLiteral("R3"), CardLookup::Number).ok);
    QVERIFY(cancel.apply().ok);
    // The cancellation log uses that fallback date.
    QCOMPARE(f.date(QStringLiteral("select 注销日期 from 读者注销记录")), day("2024-03-01"));
}

QTEST_GUILESS_MAIN(TestCardActions)
#include "tst_cardactions.moc"
