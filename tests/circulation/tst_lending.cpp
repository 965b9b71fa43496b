#include "app/housekeeping.h"
#include "circulation/lendingdesk.h"
#include "circulation/returndesk.h"
#include "deskfixture.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
const QString Op = QStringLiteral("管理员");

// A library with an ordinary type (3 books, 30 days) and a prepaid type.
void stock(DeskFixture &f)
{
    f.addType({QStringLiteral("普通"), 3, 30, yuan("0.20"), yuan("0.50")});
    f.addType({QStringLiteral("包租"), 5, 10, Money(), Money(), true, yuan("200"), 50, 6});
    f.addReader({QStringLiteral("R1"), QStringLiteral("O'Brien"), QStringLiteral("普通")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("红楼梦"), QStringLiteral("7-5063-2512-X"), QStringLiteral("在馆"),
              QStringLiteral("9787506325127"));
    f.addBook(QStringLiteral("B2"), QStringLiteral("红楼梦"), QStringLiteral("7-5063-2512-X"));
    f.addBook(QStringLiteral("B3"), QStringLiteral("100% 纯净"), QStringLiteral("978-7-111"));
    f.addBook(QStringLiteral("B4"), QStringLiteral("西游记"), QStringLiteral("978-7-222"), QStringLiteral("预定"));
    f.addBook(QStringLiteral("B5"), QStringLiteral("水浒传"), QStringLiteral("978-7-333"));
}
} // namespace

class TestLending : public QObject {
    Q_OBJECT
private slots:
    void refusesCardsNotInUse_data();
    void refusesCardsNotInUse();
    void allowanceLimitsTheList_data();
    void allowanceLimitsTheList();
    void searchesByNumberIsbnAndTitle_data();
    void searchesByNumberIsbnAndTitle();
    void listRefusesLentAndDuplicateBooks();
    void lendWritesLoansBooksReaderAndReservations();
    void dueDates_data();
    void dueDates();
    void lendTakesDaysAndTermsAtLendTime();
    void busyReaderRowGivesClearMessageAndWritesNothing();
    void prepaidReaderUsesUpQuota();
    void lendSweepLeavesWhatTheStartUpSweepWould();
    void bookLentElsewhereAfterListingWritesNothing();
    void stoppedLendWritesNothing_data();
    void stoppedLendWritesNothing();
    void interruptedLendWritesNothing();
};

void TestLending::refusesCardsNotInUse_data()
{
    QTest::addColumn<QString>("status");
    for (const char *s : {"挂失", "过期", "注销", "等待"})
        QTest::newRow(s) << QString::fromUtf8(s);
}

void TestLending::refusesCardsNotInUse()
{
    QFETCH(QString, status);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    f.addReader({QStringLiteral("R9"), QStringLiteral("李四"), QStringLiteral("普通"), status});
    LendingDesk desk(t.db(), t.sink, Op);
    const DeskOutcome o = desk.loadReader(QStringLiteral(" R9 "));
    QVERIFY(!o.ok);
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前编号为[R9]的读者的借书证处于[") + status + QStringLiteral("]状态，不能借书！"));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);
    QVERIFY(!desk.reader());

    desk.loadReader(QStringLiteral("nobody"));
    QCOMPARE(t.sink.lastText(), QStringLiteral("读者首次持一卡通借书，请在添加读者界面下开卡保存读者信息！"));
    desk.loadReader(QStringLiteral("  "));
    QCOMPARE(t.sink.lastText(), QStringLiteral("请输入读者编号！"));
}

void TestLending::allowanceLimitsTheList_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("accepted");
    QTest::newRow("holds 1 of 3: two more") << 1 << 2;
    QTest::newRow("holds all 3: none") << 3 << 0;
    QTest::newRow("holds more than allowed: none") << 4 << 0;
}

void TestLending::allowanceLimitsTheList()
{
    QFETCH(int, held);
    QFETCH(int, accepted);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    for (int i = 0; i < held; ++i) {
        const QString b = QStringLiteral("H%1").arg(i);
        f.addBook(b, QStringLiteral("旧书"));
        f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), b, day("2024-03-01"), day("2024-03-31"));
    }
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QCOMPARE(desk.reader()->allowance(), 3 - held);
    const QStringList books{QStringLiteral("B1"), QStringLiteral("B3"), QStringLiteral("B5")};
    for (const QString &b : books)
        desk.addBookBySearch(b, BookSearch::Number);
    QCOMPARE(desk.pending().size(), accepted);
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前读者目前只能借阅%1本图书！").arg(3 - held));

    // The allowance is checked again when lending: the list cannot outgrow it.
    if (accepted > 0) {
        QVERIFY(desk.lendBooks().ok);
        QCOMPARE(f.openLoans(QStringLiteral("R1")), 3);
    }
}

void TestLending::searchesByNumberIsbnAndTitle_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found"); // candidates, or the one added
    QTest::addColumn<QString>("message");
    const QString none;
    QTest::newRow("number") << 1 << QStringLiteral("B5") << QStringList{QStringLiteral("B5")} << none;
    QTest::newRow("reserved copy is lendable") << 1 << QStringLiteral("B4") << QStringList{QStringLiteral("B4")} << none;
    QTest::newRow("isbn as entered: two copies") << 2 << QStringLiteral("7-5063-2512-X")
                                                 << QStringList{QStringLiteral("B1"), QStringLiteral("B2")} << none;
    QTest::newRow("13-digit isbn column") << 2 << QStringLiteral("9787506325127") << QStringList{QStringLiteral("B1")} << none;
    QTest::newRow("title substring") << 3 << QStringLiteral("楼") << QStringList{QStringLiteral("B1"), QStringLiteral("B2")} << none;
    QTest::newRow("percent matches itself") << 3 << QStringLiteral("100%") << QStringList{QStringLiteral("B3")} << none;
    QTest::newRow("quote in a title") << 3 << QStringLiteral("O'") << QStringList{}
                                      << QStringLiteral("未检索到拥有此图书名称的图书信息,请检查图书名称输入是否正确！");
    QTest::newRow("unknown number") << 1 << QStringLiteral("B'--") << QStringList{}
                                    << QStringLiteral("未检索到拥有此编号的图书信息，请检查图书编号输入是否正确！");
    QTest::newRow("unknown isbn") << 2 << QStringLiteral("x") << QStringList{}
                                  << QStringLiteral("未检索到拥有此标准ISBN的图书信息，请检查标准ISBN输入是否正确！");
    QTest::newRow("empty number") << 1 << QStringLiteral(" ") << QStringList{} << QStringLiteral("请输入图书编号！");
    QTest::newRow("empty isbn") << 2 << QString() << QStringList{} << QStringLiteral("请输入图书标准ISBN！");
    QTest::newRow("empty title") << 3 << QString() << QStringList{} << QStringLiteral("请输入图书名称！");
}

void TestLending::searchesByNumberIsbnAndTitle()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QFETCH(QString, message);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    LendingDesk desk(t.db(), t.sink, Op);

    desk.addBookBySearch(QStringLiteral("B1"), BookSearch::Number);
    QCOMPARE(t.sink.lastText(), QStringLiteral("请输入读者信息！"));
    QVERIFY(desk.pending().isEmpty());

    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    t.sink.clear();
    const BookSearchOutcome o = desk.addBookBySearch(text, BookSearch(kind));
    QStringList got;
    for (const BookCandidate &c : o.candidates)
        got << c.number;
    for (const PendingBook &p : desk.pending())
        got << p.number;
    QCOMPARE(got, found);
    QCOMPARE(o.needsChoice, found.size() > 1);
    QCOMPARE(t.sink.lastText(), message);
}

void TestLending::listRefusesLentAndDuplicateBooks()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    f.addBook(QStringLiteral("BX"), QStringLiteral("红楼梦续"), QString(), QStringLiteral("借出"));
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);

    desk.addBookBySearch(QStringLiteral("BX"), BookSearch::Number);
    QCOMPARE(t.sink.lastText(), QStringLiteral("本书已借出！"));
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), BookSearch::Number).ok);
    desk.addBookBySearch(QStringLiteral("B1"), BookSearch::Number);
    QCOMPARE(t.sink.lastText(), QStringLiteral("本书已添加到借阅列表中！"));

    // The chooser: a lent candidate is refused and the chooser stays open.
    const BookSearchOutcome many = desk.addBookBySearch(QStringLiteral("红楼梦"), BookSearch::Title);
    QVERIFY(many.needsChoice);
    QCOMPARE(many.candidates.size(), 3);
    QVERIFY(!desk.addBookToList(many.candidates.at(2)).ok); // BX
    QVERIFY(desk.addBookToList(many.candidates.at(1)).ok);  // B2
    QCOMPARE(desk.pending().size(), 2);

    QCOMPARE(desk.removePending(5).message, QStringLiteral("请在图书借阅列表中选中要删除的对象！"));
    QVERIFY(desk.removePending(0).ok);
    QCOMPARE(desk.pending().first().number, QStringLiteral("B2"));
    QVERIFY(desk.clearPending().ok);
    QCOMPARE(desk.clearPending().message, QStringLiteral("当前图书借阅列表已经为空！"));
    QCOMPARE(desk.removePending(0).message, QStringLiteral("当前图书借阅列表为空，没有可以删除的对象！"));
}

void TestLending::lendWritesLoansBooksReaderAndReservations()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    f.addReservation(QStringLiteral("R1"), QStringLiteral("B4"));
    f.addReservation(QStringLiteral("R1"), QStringLiteral("B5"));
    f.addReservation(QStringLiteral("R1"), QStringLiteral("M1"), QStringLiteral("期刊"));
    f.addReservation(QStringLiteral("R2"), QStringLiteral("B1"));

    LendingDesk desk(t.db(), t.sink, Op);
    desk.setToday(day("2024-03-01"));
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    // Both book reservations are listed on loading.
    QCOMPARE(desk.pending().size(), 2);
    QCOMPARE(desk.pending().at(0).number, QStringLiteral("B4"));
    QCOMPARE(desk.pending().at(1).number, QStringLiteral("B5"));
    QVERIFY(desk.addBookBySearch(QStringLiteral("9787506325127"), BookSearch::Isbn).ok);

    t.sink.clear();
    const LendOutcome o = desk.lendBooks();
    QVERIFY2(o.ok, qPrintable(t.sink.texts().join(QLatin1Char('|'))));
    QCOMPARE(o.lent, 3);
    QCOMPARE(t.sink.entries.first().text, QStringLiteral("是否确定将图书借阅列表中列举的图书借出？"));
    QCOMPARE(t.sink.entries.first().kind, RecordingSink::OkCancel);
    QCOMPARE(t.sink.lastText(), QStringLiteral("图书借出操作成功！"));
    QVERIFY(!desk.reader());
    QVERIFY(desk.pending().isEmpty());

    QCOMPARE(f.openLoans(QStringLiteral("R1")), 3);
    QSqlQuery q = t.db().exec(QStringLiteral("select 读者类型,姓名,性别,图书名称,标准ISBN,分类名,借出日期,应还日期,操作员 from 图书借阅信息 "
                                             "where 图书编号=?"),
                              {QStringLiteral("B1")});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("普通"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("O'Brien"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("红楼梦"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("7-5063-2512-X"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("文学"));
    QCOMPARE(toDate(q.value(6)), day("2024-03-01"));
    QCOMPARE(toDate(q.value(7)), day("2024-03-31"));
    QCOMPARE(q.value(8).toString(), Op);
    for (const char *b : {"B1", "B4", "B5"}) {
        QCOMPARE(f.bookStatus(QString::fromLatin1(b)), QStringLiteral("借出"));
        QCOMPARE(f.count(QStringLiteral("select 借出次数 from 图书资料 where 图书编号=?"), {QString::fromLatin1(b)}), 1);
    }
    QCOMPARE(f.bookStatus(QStringLiteral("B2")), QStringLiteral("在馆"));
    QCOMPARE(f.count(QStringLiteral("select 借阅次数 from 读者资料 where 编号='R1'")), 3);
    // Only R1's book reservations are fulfilled.
    QCOMPARE(f.count(QStringLiteral("select count(*) from 预定记录 where 读者编号='R1' and 类型='图书' and 状态='生效'")), 2);
    QCOMPARE(f.text(QStringLiteral("select 状态 from 预定记录 where 类型='期刊'")), QStringLiteral("有效"));
    QCOMPARE(f.text(QStringLiteral("select 状态 from 预定记录 where 读者编号='R2'")), QStringLiteral("有效"));

    // No reader / empty list.
    QCOMPARE(desk.lendBooks().message, QStringLiteral("请输入读者编号，调出读者信息！"));
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QCOMPARE(desk.lendBooks().message, QStringLiteral("请输入图书检索条件，添加所要借出的图书信息！"));
}

void TestLending::dueDates_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("due");
    QTest::newRow("30 days in March") << day("2024-03-01") << 30 << day("2024-03-31");
    QTest::newRow("over a leap February") << day("2024-01-31") << 30 << day("2024-03-01");
    QTest::newRow("onto the leap day") << day("2024-02-28") << 1 << day("2024-02-29");
    QTest::newRow("no leap day in 2023") << day("2023-02-28") << 1 << day("2023-03-01");
    QTest::newRow("over the year end") << day("2023-12-15") << 30 << day("2024-01-14");
    QTest::newRow("period 0: due the same day") << day("2024-06-30") << 0 << day("2024-06-30");
}

void TestLending::dueDates()
{
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(QDate, due);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("短期"), 3, days});
    f.addReader({QStringLiteral("R1"), QStringLiteral("王五"), QStringLiteral("短期")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("书"));
    LendingDesk desk(t.db(), t.sink, Op);
    desk.setToday(today);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), BookSearch::Number).ok);
    QCOMPARE(desk.pending().first().dueDate, due);
    QVERIFY(desk.lendBooks().ok);
    QCOMPARE(f.date(QStringLiteral("select 借出日期 from 图书借阅信息")), today);
    QCOMPARE(f.date(QStringLiteral("select 应还日期 from 图书借阅信息")), due);
}

void TestLending::lendTakesDaysAndTermsAtLendTime()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("长期"), 3, 30});
    f.addType({QStringLiteral("短期"), 3, 10});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("长期")});
    f.addReader({QStringLiteral("R2"), QStringLiteral("乙"), QStringLiteral("短期")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("书"));
    LendingDesk desk(t.db(), t.sink, Op);
    desk.setToday(day("2024-03-01"));
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), BookSearch::Number).ok);
    QCOMPARE(desk.pending().first().dueDate, day("2024-03-31"));

    // Another reader is called up: the listed book is due after that reader's days.
    QVERIFY(desk.loadReader(QStringLiteral("R2")).ok);
    QCOMPARE(desk.pending().first().dueDate, day("2024-03-11"));

    // The list waits past midnight, and the type is renamed at another desk.
    t.db().exec(QStringLiteral("update 读者类型 set 类型名称=?, 图书可借天数=? where 类型名称=?"),
                {QStringLiteral("短期读者"), 7, QStringLiteral("短期")});
    t.db().exec(QStringLiteral("update 读者资料 set 类型=?, 姓名=? where 编号=?"),
                {QStringLiteral("短期读者"), QStringLiteral("乙二"), QStringLiteral("R2")});
    desk.setToday(day("2024-03-02"));
    QVERIFY(desk.lendBooks().ok);
    QCOMPARE(f.date(QStringLiteral("select 借出日期 from 图书借阅信息")), day("2024-03-02"));
    QCOMPARE(f.date(QStringLiteral("select 应还日期 from 图书借阅信息")), day("2024-03-09"));
    QCOMPARE(f.text(QStringLiteral("select 读者类型 from 图书借阅信息")), QStringLiteral("短期读者"));
    QCOMPARE(f.text(QStringLiteral("select 姓名 from 图书借阅信息")), QStringLiteral("乙二"));

    // The loan names a type that exists, so it can be returned.
    ReturnDesk back(t.db(), t.sink, Op);
    back.setToday(day("2024-03-05"));
    QVERIFY(back.loadOpenLoans(QStringLiteral("B1"), LoanLookup::Book).ok);
    QVERIFY(back.tickAll().ok);
    QVERIFY(back.returnBooks().ok);
    QCOMPARE(f.openLoans(QStringLiteral("R2")), 0);
}

void TestLending::busyReaderRowGivesClearMessageAndWritesNothing()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("学生"), 3, 30});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("学生")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("书"));
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), BookSearch::Number).ok);

    // Another desk is stuck inside a transaction that holds the reader's row.
    auto other = t.openSecondConnection();
    QVERIFY(other);
    {
        Transaction held(*other);
        other->exec(QStringLiteral("update 读者资料 set 借阅次数=借阅次数 where 编号=?"), {QStringLiteral("R1")});
        t.db().setLockTimeout(300);
        t.sink.clear();
        const LendOutcome o = desk.lendBooks();
        QVERIFY(!o.ok);
        QVERIFY2(t.sink.lastText().contains(QStringLiteral("其他操作台")), qPrintable(t.sink.lastText()));
        QVERIFY(t.sink.lastText().contains(QStringLiteral("没有写入任何内容")));
    } // the other desk lets go without writing
    QCOMPARE(f.loanRows(), 0);
    QCOMPARE(f.bookStatus(QStringLiteral("B1")), QStringLiteral("在馆"));
    // The list is kept: once the other desk lets go, the same lend goes through.
    QVERIFY(desk.lendBooks().ok);
    QCOMPARE(f.openLoans(QStringLiteral("R1")), 1);
}

void TestLending::prepaidReaderUsesUpQuota()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    DeskFixture::Reader p{QStringLiteral("P1"), QStringLiteral("包租甲"), QStringLiteral("包租")};
    p.prepaid = true;
    p.quotaBought = 50;
    p.quotaLeft = 1;
    f.addReader(p);
    f.addTopUp(QStringLiteral("P1"), 50, 1);

    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("P1")).ok);
    QVERIFY(desk.reader()->prepaidReader);
    QCOMPARE(desk.reader()->quotaBought, 50);
    QCOMPARE(desk.reader()->quotaLeft, 1);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), BookSearch::Number).ok);
    desk.addBookBySearch(QStringLiteral("B5"), BookSearch::Number);
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前读者为包租模式，当前可借余量为：1本！无法继续添加其他图书！"));
    QCOMPARE(desk.pending().size(), 1);

    QVERIFY(desk.lendBooks().ok);
    QCOMPARE(f.count(QStringLiteral("select 当前可用量 from 读者资料 where 编号='P1'")), 0);
    QCOMPARE(f.count(QStringLiteral("select 当前已用量 from 读者资料 where 编号='P1'")), 50);
    QCOMPARE(f.readerStatus(QStringLiteral("P1")), QStringLiteral("过期"));
    QCOMPARE(f.text(QStringLiteral("select 状态 from 包租充值 where 读者编号='P1'")), QStringLiteral("失效"));
    QCOMPARE(f.count(QStringLiteral("select 可用量 from 包租充值 where 读者编号='P1'")), 0);
    QCOMPARE(f.count(QStringLiteral("select 已用量 from 包租充值 where 读者编号='P1'")), 50);
    // Expired now: the next visit is refused.
    desk.loadReader(QStringLiteral("P1"));
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前编号为[P1]的读者的借书证处于[过期]状态，不能借书！"));
}

void TestLending::lendSweepLeavesWhatTheStartUpSweepWould()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // The reader at the desk runs out with this lend; another prepaid reader
    // ran out yesterday (the morning sweep already voided the top-up), a
    // third still has quota.
    for (const auto &[num, left, status, topUp] : {std::tuple{"P1", 1, "正常", "有效"}, std::tuple{"P2", 0, "过期", "失效"},
                                                   std::tuple{"P3", 4, "正常", "有效"}}) {
        DeskFixture::Reader p{QString::fromLatin1(num), QStringLiteral("包租户"), QStringLiteral("包租")};
        p.prepaid = true;
        p.quotaBought = 10;
        p.quotaLeft = left;
        p.status = QString::fromUtf8(status);
        f.addReader(p);
        f.addTopUp(p.number, 10, left);
        t.db().exec(QStringLiteral("update 包租充值 set 状态=? where 读者编号=?"), {QString::fromUtf8(topUp), p.number});
    }
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("P1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), BookSearch::Number).ok);
    QVERIFY(desk.lendBooks().ok);

    auto state = [&] {
        QStringList rows;
        QSqlQuery q = t.db().exec(QStringLiteral("select 读者编号,状态,可用量 from 包租充值 order by 读者编号"));
        while (q.next())
            rows << q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
        q = t.db().exec(QStringLiteral("select 编号,状态 from 读者资料 order by 编号"));
        while (q.next())
            rows << q.value(0).toString() + q.value(1).toString();
        return rows;
    };
    const QStringList afterLend = state();
    qandor::expireReaders(t.db(), QDate::currentDate());
    QCOMPARE(afterLend, state());
    QVERIFY(afterLend.contains(QStringLiteral("P1失效0")));
    QVERIFY(afterLend.contains(QStringLiteral("P3有效4")));
}

void TestLending::bookLentElsewhereAfterListingWritesNothing()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    f.addReader({QStringLiteral("R2"), QStringLiteral("赵六"), QStringLiteral("普通")});
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), BookSearch::Number).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B5"), BookSearch::Number).ok);

    // The other desk lends B5 first, on its own connection.
    OtherDesk<LendingDesk> other(t);
    QVERIFY(other.ok());
    auto &desk2 = other.desk;
    QVERIFY(desk2.loadReader(QStringLiteral("R2")).ok);
    QVERIFY(desk2.addBookBySearch(QStringLiteral("B5"), BookSearch::Number).ok);
    QVERIFY(desk2.lendBooks().ok);

    const LendOutcome o = desk.lendBooks();
    QVERIFY(!o.ok);
    QCOMPARE(o.refusedBook, QStringLiteral("B5"));
    QVERIFY(t.sink.lastText().startsWith(QStringLiteral("编号为[B5]的图书《水浒传》已被借出")));
    QCOMPARE(f.openLoans(QStringLiteral("R1")), 0);
    QCOMPARE(f.bookStatus(QStringLiteral("B1")), QStringLiteral("在馆"));
    QCOMPARE(f.count(QStringLiteral("select 借阅次数 from 读者资料 where 编号='R1'")), 0);
    QCOMPARE(f.count(QStringLiteral("select count(*) from 图书借阅信息 where 图书编号='B5'")), 1);
    QCOMPARE(desk.pending().size(), 2); // the list stays for the operator to correct
}

void TestLending::stoppedLendWritesNothing_data()
{
    QTest::addColumn<bool>("cardLost");
    QTest::addColumn<QString>("lastText");
    // Another desk reports the card lost after it was loaded here.
    QTest::newRow("card lost after loading") << true << "当前编号为[R1]的读者的借书证处于[挂失]状态，不能借书！";
    QTest::newRow("confirmation cancelled") << false << "是否确定将图书借阅列表中列举的图书借出？";
}

void TestLending::stoppedLendWritesNothing()
{
    QFETCH(bool, cardLost);
    QFETCH(QString, lastText);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), BookSearch::Number).ok);
    if (cardLost)
        t.db().exec(QStringLiteral("update 读者资料 set 状态='挂失' where 编号='R1'"));
    else
        t.sink.answers.enqueue(false);
    QVERIFY(!desk.lendBooks().ok);
    QCOMPARE(t.sink.lastText(), lastText);
    QCOMPARE(f.loanRows(), 0);
    QCOMPARE(f.bookStatus(QStringLiteral("B1")), QStringLiteral("在馆"));
    QCOMPARE(desk.pending().size(), 1);
}

void TestLending::interruptedLendWritesNothing()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    f.addReservation(QStringLiteral("R1"), QStringLiteral("B1"));
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B5"), BookSearch::Number).ok);
    QCOMPARE(desk.pending().size(), 2);

    // The second loan row fails (one loan per reader, for this test only)
    // after the reader row, the first copy and the first loan were written.
    t.db().exec(QStringLiteral("create unique index 测试_每人一本 on 图书借阅信息 (读者编号)"));
    QVERIFY(!desk.lendBooks().ok);
    QVERIFY(!t.db().inTransaction());
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
    QCOMPARE(desk.pending().size(), 2);
    t.db().exec(QStringLiteral("drop index 测试_每人一本"));
    // The last statement fails: reported, nothing written, list kept.
    t.db().exec(QStringLiteral("alter table 预定记录 rename to 预定记录_暂存"));
    t.sink.clear();
    QVERIFY(!desk.lendBooks().ok);
    QVERIFY(!t.db().inTransaction());
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
    QCOMPARE(desk.pending().size(), 2);
    t.db().exec(QStringLiteral("alter table 预定记录_暂存 rename to 预定记录"));

    // Seen from another desk: no trace of either attempt.
    auto other = t.openSecondConnection();
    QVERIFY(other);
    QCOMPARE(other->scalar(QStringLiteral("select count(*) from 图书借阅信息")).toInt(), 0);
    QCOMPARE(other->scalar(QStringLiteral("select count(*) from 图书资料 where 状态='借出'")).toInt(), 0);
    QCOMPARE(other->scalar(QStringLiteral("select 借阅次数 from 读者资料 where 编号='R1'")).toInt(), 0);
    QCOMPARE(other->scalar(QStringLiteral("select 状态 from 预定记录")).toString(), QStringLiteral("有效"));

    // The same list lends once the fault is gone.
    QVERIFY(desk.lendBooks().ok);
    QCOMPARE(other->scalar(QStringLiteral("select count(*) from 图书借阅信息")).toInt(), 2);
}

QTEST_GUILESS_MAIN(TestLending)
#include "tst_lending.moc"
