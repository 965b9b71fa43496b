/*
 * Drives the lending desk against a fresh test database, for books and for magazines alike. Each
 * test stocks the database through DeskFixture and builds a LendingDesk. It then calls loadReader,
 * adds items with addBookBySearch or addBookToList, and calls lendBooks. Finally it checks the
 * recording sink's messages and the rows read back from the tables. Several tests act as a second
 * desk through another connection or thread between listing and lending. They check that a
 * refused, busy or failed lend writes nothing and keeps the list, so the same lend can go through
 * once the cause is gone. Data-driven slots feed each test one row per case, usually once per item
 * kind.
 */
#include "app/housekeeping.h"
#include "circulation/lendingdesk.h"
#include "circulation/returndesk.h"
#include "deskfixture.h"

#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace qandor;
using namespace qandor::test;

namespace {
// Operator name passed to every desk; the lend tests expect it copied unchanged into the operator
// column of each loan row.
const QString Op = QStringLiteral("管理员");

// A library with an ordinary type (3 books, 30 days) and a prepaid type.
void stock(DeskFixture &f)
{
    // The 3-item limit feeds allowanceLimitsTheList, and the 30-day period gives the due dates
    // expected at lend, such as 2024-03-01 to 2024-03-31.
    f.addType({QStringLiteral("普通"), 3, 30, yuan("0.20"), yuan("0.50")});
    // Readers of this flagged type draw on top-up records; quotaFollowsTheReadersType shows that a
    // reader's own prepaid flag without this type is not enough.
    f.addType({QStringLiteral("包租"), 5, 10, Money(), Money(), true, yuan("200"), 50, 6});
    // R1's name holds an apostrophe, so reader lookups and the name copied into loan rows are
    // checked with a quote character.
    f.addReader({QStringLiteral("R1"), QStringLiteral("O'Brien"), QStringLiteral("普通")});
    // Only B1 carries a 13-digit ISBN, so a search on that second column finds B1 alone.
    f.addBook(QStringLiteral("B1"), QStringLiteral("红楼梦"), QStringLiteral("7-5063-2512-X"), QStringLiteral("在馆"),
              QStringLiteral("9787506325127"));
    // B2 shares B1's title and ISBN, so title and ISBN searches return two candidates and need a
    // choice.
    f.addBook(QStringLiteral("B2"), QStringLiteral("红楼梦"), QStringLiteral("7-5063-2512-X"));
    // A percent sign in a title lets the search tests show that the pattern character is matched
    // literally.
    f.addBook(QStringLiteral("B3"), QStringLiteral("100% 纯净"), QStringLiteral("978-7-111"));
    // B4 is marked 预定 with no reservation row behind it, so the desk still lists it without a
    // question.
    f.addBook(QStringLiteral("B4"), QStringLiteral("西游记"), QStringLiteral("978-7-222"), QStringLiteral("预定"));
    // Plain shelf copy, used as the one another desk lends first in
    // bookLentElsewhereAfterListingWritesNothing.
    f.addBook(QStringLiteral("B5"), QStringLiteral("水浒传"), QStringLiteral("978-7-333"));
}
} // namespace

// Qt Test runs each private slot as a test function; a slot named X_data fills the rows that
// QFETCH reads in X, and X runs once per row.
class TestLending : public QObject {
    Q_OBJECT
private slots:
    void refusesCardsNotInUse_data();
    void refusesCardsNotInUse();
    void allowanceLimitsTheList_data();
    void allowanceLimitsTheList();
    void searchesByNumberIsbnAndTitle_data();
    void searchesByNumberIsbnAndTitle();
    void titleSearchReadsAPageThenTheRest_data();
    void titleSearchReadsAPageThenTheRest();
    void listRefusesLentAndDuplicateBooks();
    void lostCopyIsNeitherListedNorClaimed_data();
    void lostCopyIsNeitherListedNorClaimed();
    void lendWritesLoansBooksReaderAndReservations();
    void dueDates_data();
    void dueDates();
    void lendTakesDaysAndTermsAtLendTime();
    void busyReaderRowGivesClearMessageAndWritesNothing();
    void rowsHeldOnceAreWaitedForAgain();
    void prepaidReaderUsesUpQuota_data();
    void prepaidReaderUsesUpQuota();
    void lendSweepLeavesWhatTheStartUpSweepWould();
    void bookLentElsewhereAfterListingWritesNothing_data();
    void bookLentElsewhereAfterListingWritesNothing();
    void stoppedLendWritesNothing_data();
    void stoppedLendWritesNothing();
    void interruptedLendWritesNothing();
    void booksAndMagazinesShareThePrepaidQuota_data();
    void booksAndMagazinesShareThePrepaidQuota();
    void quotaFollowsTheReadersType();
    void validTopUpsAreDebitedOldestFirst();
    void readerFoundByNameFromTheNumberBox();
    void onlyReservationsOfItemsLentAreFulfilled_data();
    void onlyReservationsOfItemsLentAreFulfilled();
    void magazineSearchByIssn_data();
    void magazineSearchByIssn();
    void magazineLendWritesItsOwnRows();
    void lendHonoursReservations_data();
    void lendHonoursReservations();
};

void TestLending::refusesCardsNotInUse_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QString>("status");
    // One row per item kind and per card status that is not in use, so every such status is
    // refused at both desks.
    for (const auto &[kind, name] : bothKinds())
        for (const char *s : {"挂失", "过期", "注销", "等待"})
            QTest::newRow(caseName(name, s)) << kind << QString::fromUtf8(s);
}

void TestLending::refusesCardsNotInUse()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, status);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    f.addReader({QStringLiteral("R9"), QStringLiteral("李四"), QStringLiteral("普通"), status});
    LendingDesk desk(t.db(), t.sink, Op, kind);
    // Spaces around the number are trimmed, as the message naming [R9] shows.
    const DeskOutcome o = desk.loadReader(QStringLiteral(" R9 "));
    QVERIFY(!o.ok);
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前编号为[R9]的读者的借书证处于[") + status + QStringLiteral("]状态，不能借书！"));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);
    // A refused card leaves no reader loaded, so no items can be listed for it.
    QVERIFY(!desk.reader());

    // A mistyped number is said to be not found (never an invitation to
    // open a second card), and the name search is offered.
    desk.loadReader(QStringLiteral("nobody"));
    QCOMPARE(t.sink.lastText(), QStringLiteral("未检索到编号为[nobody]的读者，请检查读者编号输入是否正确；也可以在读者编号框中输入读者姓名查找读者。"));
    // Whitespace-only input counts as no number at all.
    desk.loadReader(QStringLiteral("  "));
    QCOMPARE(t.sink.lastText(), QStringLiteral("请输入读者编号！"));
}

void TestLending::allowanceLimitsTheList_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<QString>("unit");
    for (const auto &[kind, name] : bothKinds()) {
        const QString unit = kind == ItemKind::Book ? QStringLiteral("本图书！") : QStringLiteral("本期刊！");
        // With the ordinary limit of 3, holding 1 leaves 2: of three items tried two are accepted
        // and the third draws the limit message.
        QTest::newRow(caseName(name, "holds 1 of 3: two more")) << kind << 1 << 2 << unit;
        QTest::newRow(caseName(name, "holds all 3: none")) << kind << 3 << 0 << unit;
        // Holding 4 exceeds the limit: the allowance is 3 - 4 = -1, the message carries that
        // value, and nothing is accepted.
        QTest::newRow(caseName(name, "holds more than allowed: none")) << kind << 4 << 0 << unit;
    }
}

void TestLending::allowanceLimitsTheList()
{
    QFETCH(ItemKind, kind);
    QFETCH(int, held);
    QFETCH(int, accepted);
    QFETCH(QString, unit);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // Each held item gets an open loan for R1 of the kind under test, which the allowance must
    // subtract.
    for (int i = 0; i < held; ++i) {
        const QString b = QStringLiteral("H%1").arg(i);
        f.addItem(kind, b, QStringLiteral("旧书"));
        f.addOpenLoan(kind, QStringLiteral("R1"), QStringLiteral("普通"), b, day("2024-03-01"), day("2024-03-31"));
    }
    // Loans of the other kind do not count against this kind's allowance.
    const ItemKind other = kind == ItemKind::Book ? ItemKind::Magazine : ItemKind::Book;
    // One open loan of the other kind; the allowance of 3 - held shows it is not counted.
    f.addItem(other, QStringLiteral("X1"), QStringLiteral("别的"));
    f.addOpenLoan(other, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("X1"), day("2024-03-01"), day("2024-03-31"));
    const QStringList items{QStringLiteral("I1"), QStringLiteral("I2"), QStringLiteral("I3")};
    for (const QString &i : items)
        f.addItem(kind, i, QStringLiteral("新书"));
    LendingDesk desk(t.db(), t.sink, Op, kind);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QCOMPARE(desk.reader()->allowance(), 3 - held);
    for (const QString &i : items)
        desk.addBookBySearch(i, ItemSearch::Number);
    QCOMPARE(desk.pending().size(), accepted);
    // Holds in every row: the third item is refused at 1 held, and every item is refused when the
    // allowance is 0 or less.
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前读者目前只能借阅%1").arg(3 - held) + unit);

    // The allowance is checked again when lending: the list cannot outgrow it.
    if (accepted > 0) {
        QVERIFY(desk.lendBooks().ok);
        // Held plus accepted makes 3 in each row that lends, e.g. 1 + 2, so the lend takes all the
        // list and no more.
        QCOMPARE(f.openLoans(kind, QStringLiteral("R1")), 3);
    }
}

void TestLending::searchesByNumberIsbnAndTitle_data()
{
    // The int is cast to ItemSearch in the test; the rows use 1 for number, 2 for ISBN and 3 for
    // title, as their messages show.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found"); // candidates, or the one added
    QTest::addColumn<QString>("message");
    // Rows that succeed expect no message at all once the sink is cleared.
    const QString none;
    QTest::newRow("number") << 1 << QStringLiteral("B5") << QStringList{QStringLiteral("B5")} << none;
    // B4's 预定 status has no reservation row behind it, so it is added like a shelf copy.
    QTest::newRow("reserved copy is lendable") << 1 << QStringLiteral("B4") << QStringList{QStringLiteral("B4")} << none;
    // The ISBN as entered, hyphens included, matches both B1 and B2, so a choice is offered and
    // neither is added.
    QTest::newRow("isbn as entered: two copies") << 2 << QStringLiteral("7-5063-2512-X")
                                                 << QStringList{QStringLiteral("B1"), QStringLiteral("B2")} << none;
    QTest::newRow("13-digit isbn column") << 2 << QStringLiteral("9787506325127") << QStringList{QStringLiteral("B1")} << none;
    QTest::newRow("title substring") << 3 << QStringLiteral("楼") << QStringList{QStringLiteral("B1"), QStringLiteral("B2")} << none;
    // The percent sign is no wildcard: only B3's title contains it.
    QTest::newRow("percent matches itself") << 3 << QStringLiteral("100%") << QStringList{QStringLiteral("B3")} << none;
    // The quote is searched as plain text; no title contains it, so the ordinary not-found message
    // is given.
    QTest::newRow("quote in a title") << 3 << QStringLiteral("O'") << QStringList{}
                                      << QStringLiteral("未检索到拥有此图书名称的图书信息,请检查图书名称输入是否正确！");
    // A quote and dashes in the number are looked up as plain text and simply match no copy.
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

    // Before a reader is loaded every search is refused and nothing is listed.
    desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number);
    QCOMPARE(t.sink.lastText(), QStringLiteral("请输入读者信息！"));
    QVERIFY(desk.pending().isEmpty());

    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    // Cleared so the last message comes only from the search under test.
    t.sink.clear();
    const ItemSearchOutcome o = desk.addBookBySearch(text, ItemSearch(kind));
    // Candidates and the list are joined: one hit is added directly with no candidates, several
    // hits come back as candidates with none added, so either way the joined list equals found.
    QStringList got;
    for (const ItemCandidate &c : o.candidates)
        got << c.number;
    for (const PendingItem &p : desk.pending())
        got << p.number;
    QCOMPARE(got, found);
    // A choice is needed exactly when more than one copy matches.
    QCOMPARE(o.needsChoice, found.size() > 1);
    QCOMPARE(t.sink.lastText(), message);
}

void TestLending::titleSearchReadsAPageThenTheRest_data()
{
    QTest::addColumn<bool>("magazines");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("text");
    // One fewer than a page fits in the first read, so moreByTitle stays empty and no further
    // reads are made.
    QTest::newRow("fewer than a page") << false << LendingDesk::TitlePage - 1 << QStringLiteral("长河");
    // Exactly a page sets moreByTitle; the first follow-up read returns nothing and ends the loop.
    QTest::newRow("exactly a page") << false << LendingDesk::TitlePage << QStringLiteral("长河");
    // 47 matching titles run over the first page and into several follow-up reads of 7.
    QTest::newRow("two characters, pages more") << false << 47 << QStringLiteral("长河");
    // A single character also matches every X title, which ends in 长, so the scan finds more rows
    // than copies.
    QTest::newRow("one character") << false << 47 << QStringLiteral("长");
    // Three characters match only the C titles.
    QTest::newRow("three characters") << false << 47 << QStringLiteral("长河第");
    QTest::newRow("magazines") << true << 25 << QStringLiteral("长河");
}

// The first page is the first matches in id order; the chooser's later
// reads bring the rest, and together they are exactly the plain scan.
void TestLending::titleSearchReadsAPageThenTheRest()
{
    QFETCH(bool, magazines);
    QFETCH(int, copies);
    QFETCH(QString, text);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    const ItemKind kind = magazines ? ItemKind::Magazine : ItemKind::Book;
    {
        // All 3 x copies inserts run in one transaction, committed at the end of the block.
        Transaction tx(t.db());
        // Matches between copies the text is not in (a neighbour's pair 长 + 河 across titles must not count).
        for (int i = 0; i < copies; ++i) {
            // X titles end in 长 and Y titles begin with 河; inserted X, C, Y in turn, a match
            // spanning two neighbouring titles would add rows the plain scan does not have.
            f.addItem(kind, QStringLiteral("X%1").arg(i), QStringLiteral("大海第%1卷长").arg(i));
            f.addItem(kind, QStringLiteral("C%1").arg(i), QStringLiteral("长河第%1卷").arg(i));
            f.addItem(kind, QStringLiteral("Y%1").arg(i), QStringLiteral("河流%1").arg(i));
        }
        tx.commit();
    }
    const QString table = magazines ? QStringLiteral("期刊资料") : QStringLiteral("图书资料");
    const QString column = magazines ? QStringLiteral("期刊名称") : QStringLiteral("图书名称");
    QList<qint64> scanned;
    // The reference is a plain query on the dialect's bound LIKE pattern, ordered by ID, which is
    // the order the desk's pages must follow.
    QSqlQuery q = t.db().exec(QStringLiteral("select ID from ") + table + QStringLiteral(" where ") + column + t.db().dialect().likeBound()
                                  + QStringLiteral(" order by ID"),
                              {t.db().dialect().likePattern(text)});
    while (q.next())
        scanned << q.value(0).toLongLong();
    // At least every C title matches; the one-character row also counts the X titles.
    QVERIFY(scanned.size() >= copies);

    LendingDesk desk(t.db(), t.sink, Op, kind);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    const ItemSearchOutcome o = desk.addBookBySearch(text, ItemSearch::Title);
    QVERIFY(o.needsChoice);
    QList<qint64> got;
    for (const ItemCandidate &c : o.candidates)
        got << c.id;
    // The first page is the first TitlePage IDs of the plain scan, in the same order.
    QCOMPARE(got, scanned.mid(0, LendingDesk::TitlePage));
    // moreByTitle carries the search text when the scan reaches a full page and is empty
    // otherwise.
    QCOMPARE(o.moreByTitle, scanned.size() >= LendingDesk::TitlePage ? text : QString());
    if (!o.moreByTitle.isEmpty()) {
        for (;;) {
            // Each read asks for up to 7 matches after the last ID seen; a read shorter than 7
            // means the end and stops the loop.
            const QList<ItemCandidate> next = desk.titleMatches(o.moreByTitle, got.last(), 7);
            for (const ItemCandidate &c : next)
                got << c.id;
            if (next.size() < 7)
                break;
        }
    }
    // Pages joined together must equal the scan, with no gap and no repeat.
    QCOMPARE(got, scanned);
}

void TestLending::listRefusesLentAndDuplicateBooks()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // BX is already lent and its title starts with 红楼梦, so the title search finds it as a third
    // candidate.
    f.addBook(QStringLiteral("BX"), QStringLiteral("红楼梦续"), QString(), QStringLiteral("借出"));
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);

    desk.addBookBySearch(QStringLiteral("BX"), ItemSearch::Number);
    // A lent copy is refused when searched by number.
    QCOMPARE(t.sink.lastText(), QStringLiteral("本书已借出！"));
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);
    // Adding B1 a second time is refused as a duplicate.
    desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number);
    QCOMPARE(t.sink.lastText(), QStringLiteral("本书已添加到借阅列表中！"));

    // The chooser: a lent candidate is refused and the chooser stays open.
    const ItemSearchOutcome many = desk.addBookBySearch(QStringLiteral("红楼梦"), ItemSearch::Title);
    QVERIFY(many.needsChoice);
    QCOMPARE(many.candidates.size(), 3);
    // Picking the lent BX from the chooser is refused, and the chooser can still take another
    // pick.
    QVERIFY(!desk.addBookToList(many.candidates.at(2)).ok); // BX
    QVERIFY(desk.addBookToList(many.candidates.at(1)).ok);  // B2
    QCOMPARE(desk.pending().size(), 2);

    // Index 5 lies past the end of a two-item list, so the operator is asked to select an item.
    QCOMPARE(desk.removePending(5).message, QStringLiteral("请在图书借阅列表中选中要删除的对象！"));
    // Removing index 0 drops B1 and leaves B2 at the front.
    QVERIFY(desk.removePending(0).ok);
    QCOMPARE(desk.pending().first().number, QStringLiteral("B2"));
    QVERIFY(desk.clearPending().ok);
    // Clearing a list that is already empty is reported rather than passed over.
    QCOMPARE(desk.clearPending().message, QStringLiteral("当前图书借阅列表已经为空！"));
    QCOMPARE(desk.removePending(0).message, QStringLiteral("当前图书借阅列表为空，没有可以删除的对象！"));
}

void TestLending::lendWritesLoansBooksReaderAndReservations()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // R1 reserves two book copies and one magazine; R2's reservation is on B1, whose status stays
    // 在馆.
    f.addReservation(QStringLiteral("R1"), QStringLiteral("B4"));
    f.addReservation(QStringLiteral("R1"), QStringLiteral("B5"));
    f.addReservation(QStringLiteral("R1"), QStringLiteral("M1"), QStringLiteral("期刊"));
    f.addReservation(QStringLiteral("R2"), QStringLiteral("B1"));

    LendingDesk desk(t.db(), t.sink, Op);
    // A fixed day makes the due date exact: 2024-03-01 plus 30 days is 2024-03-31.
    desk.setToday(day("2024-03-01"));
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    // Both book reservations are listed on loading.
    QCOMPARE(desk.pending().size(), 2);
    QCOMPARE(desk.pending().at(0).number, QStringLiteral("B4"));
    QCOMPARE(desk.pending().at(1).number, QStringLiteral("B5"));
    // B1 is found by its 13-digit ISBN and added alone, making three items.
    QVERIFY(desk.addBookBySearch(QStringLiteral("9787506325127"), ItemSearch::Isbn).ok);

    t.sink.clear();
    // No answer is queued, and the success message shows the confirmation was accepted.
    const LendOutcome o = desk.lendBooks();
    QVERIFY2(o.ok, qPrintable(t.sink.texts().join(QLatin1Char('|'))));
    QCOMPARE(o.lent, 3);
    // The first message is the OK/Cancel confirmation and the last the success notice.
    QCOMPARE(t.sink.entries.first().text, QStringLiteral("是否确定将图书借阅列表中列举的图书借出？"));
    QCOMPARE(t.sink.entries.first().kind, RecordingSink::OkCancel);
    QCOMPARE(t.sink.lastText(), QStringLiteral("图书借出操作成功！"));
    // After a successful lend the desk drops both the reader and the list.
    QVERIFY(!desk.reader());
    QVERIFY(desk.pending().isEmpty());

    QCOMPARE(f.openLoans(QStringLiteral("R1")), 3);
    // The loan row copies the reader's type and name and the book's title, ISBN and class as they
    // stand at lend time.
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
    // Each lent copy is now 借出 and its lend count has gone from 0 to 1.
    for (const char *b : {"B1", "B4", "B5"}) {
        QCOMPARE(f.bookStatus(QString::fromLatin1(b)), QStringLiteral("借出"));
        QCOMPARE(f.count(QStringLiteral("select 借出次数 from 图书资料 where 图书编号=?"), {QString::fromLatin1(b)}), 1);
    }
    QCOMPARE(f.bookStatus(QStringLiteral("B2")), QStringLiteral("在馆"));
    // The reader's count rises by the number lent, 3.
    QCOMPARE(f.count(QStringLiteral("select 借阅次数 from 读者资料 where 编号='R1'")), 3);
    // Only R1's book reservations are fulfilled.
    QCOMPARE(f.count(QStringLiteral("select count(*) from 预定记录 where 读者编号='R1' and 类型='图书' and 状态='生效'")), 2);
    // Neither the magazine reservation nor R2's reservation on B1 is touched by this lend.
    QCOMPARE(f.text(QStringLiteral("select 状态 from 预定记录 where 类型='期刊'")), QStringLiteral("有效"));
    QCOMPARE(f.text(QStringLiteral("select 状态 from 预定记录 where 读者编号='R2'")), QStringLiteral("有效"));

    // No reader / empty list.
    QCOMPARE(desk.lendBooks().message, QStringLiteral("请输入读者编号，调出读者信息！"));
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QCOMPARE(desk.lendBooks().message, QStringLiteral("请输入图书检索条件，添加所要借出的图书信息！"));
}

void TestLending::dueDates_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("due");
    for (const auto &[kind, name] : bothKinds()) {
        // 2024-03-01 plus 30 days is 2024-03-31.
        QTest::newRow(caseName(name, "30 days in March")) << kind << day("2024-03-01") << 30 << day("2024-03-31");
        // January 31 plus 30 days crosses a 29-day February and lands on 2024-03-01.
        QTest::newRow(caseName(name, "over a leap February")) << kind << day("2024-01-31") << 30 << day("2024-03-01");
        // 2024 is a leap year, so one day after February 28 is February 29.
        QTest::newRow(caseName(name, "onto the leap day")) << kind << day("2024-02-28") << 1 << day("2024-02-29");
        // 2023 has no February 29, so one day after February 28 is March 1.
        QTest::newRow(caseName(name, "no leap day in 2023")) << kind << day("2023-02-28") << 1 << day("2023-03-01");
        // December 15 plus 30 days is January 14 of the next year.
        QTest::newRow(caseName(name, "over the year end")) << kind << day("2023-12-15") << 30 << day("2024-01-14");
        // A period of 0 days makes the item due on the lend day.
        QTest::newRow(caseName(name, "period 0: due the same day")) << kind << day("2024-06-30") << 0 << day("2024-06-30");
    }
}

void TestLending::dueDates()
{
    QFETCH(ItemKind, kind);
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(QDate, due);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    // The type's day count comes from the row, so the due date follows it directly.
    f.addType({QStringLiteral("短期"), 3, days});
    f.addReader({QStringLiteral("R1"), QStringLiteral("王五"), QStringLiteral("短期")});
    f.addItem(kind, QStringLiteral("B1"), QStringLiteral("书"));
    LendingDesk desk(t.db(), t.sink, Op, kind);
    desk.setToday(today);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);
    // The due date is already shown when the item is listed, and the same date is written to the
    // loan row at lend.
    QCOMPARE(desk.pending().first().dueDate, due);
    QVERIFY(desk.lendBooks().ok);
    QCOMPARE(toDate(f.loanValue(kind, QStringLiteral("借出日期"), QStringLiteral("B1"))), today);
    QCOMPARE(toDate(f.loanValue(kind, QStringLiteral("应还日期"), QStringLiteral("B1"))), due);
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
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);
    // R1's type gives 30 days: due 2024-03-31.
    QCOMPARE(desk.pending().first().dueDate, day("2024-03-31"));

    // Another reader is called up: the listed book is due after that reader's days.
    QVERIFY(desk.loadReader(QStringLiteral("R2")).ok);
    QCOMPARE(desk.pending().first().dueDate, day("2024-03-11"));

    // The list waits past midnight, and the type is renamed at another desk.
    t.db().exec(QStringLiteral("update 读者类型 set 类型名称=?, 图书可借天数=? where 类型名称=?"),
                {QStringLiteral("短期读者"), 7, QStringLiteral("短期")});
    t.db().exec(QStringLiteral("update 读者资料 set 类型=?, 姓名=? where 编号=?"),
                {QStringLiteral("短期读者"), QStringLiteral("乙二"), QStringLiteral("R2")});
    // The desk's day moves on by one, as if the list waited past midnight.
    desk.setToday(day("2024-03-02"));
    // The lend reads type, days and name afresh: 2024-03-02 plus 7 days is 2024-03-09.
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
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);

    // Another desk is stuck inside a transaction that holds the reader's row.
    auto other = t.openSecondConnection();
    QVERIFY(other);
    {
        Transaction held(*other);
        // A no-op update takes the lock on R1's row and keeps it until the transaction ends at the
        // close of the block.
        other->exec(QStringLiteral("update 读者资料 set 借阅次数=借阅次数 where 编号=?"), {QStringLiteral("R1")});
        // A 300 ms lock wait lets the lend give up quickly while the row is held.
        t.db().setLockTimeout(300);
        t.sink.clear();
        const LendOutcome o = desk.lendBooks();
        QVERIFY(!o.ok);
        // The message must name the other desks and say that nothing was written.
        QVERIFY2(t.sink.lastText().contains(QStringLiteral("其他操作台")), qPrintable(t.sink.lastText()));
        QVERIFY(t.sink.lastText().contains(QStringLiteral("没有写入任何内容")));
    } // the other desk lets go without writing
    QCOMPARE(f.loanRows(), 0);
    QCOMPARE(f.bookStatus(QStringLiteral("B1")), QStringLiteral("在馆"));
    // The list is kept: once the other desk lets go, the same lend goes through.
    QVERIFY(desk.lendBooks().ok);
    QCOMPARE(f.openLoans(QStringLiteral("R1")), 1);
}

void TestLending::rowsHeldOnceAreWaitedForAgain()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("学生"), 3, 30});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("学生")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("书"));
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);

    // Another desk holds the reader's row a little longer than one wait:
    // the first attempt gives up, the second one goes through.
    std::atomic<bool> holding{false};
    std::thread other([&] {
        std::unique_ptr<Database> db = t.openSecondConnection();
        if (!db) {
            holding = true;
            return;
        }
        Transaction held(*db);
        db->exec(QStringLiteral("update 读者资料 set 借阅次数=借阅次数 where 编号=?"), {QStringLiteral("R1")});
        holding = true;
        // Holding 1500 ms outlasts one 1000 ms wait but not two, so the first attempt times out
        // and the retry goes through.
        QThread::msleep(1500);
    });
    // The lend starts only after the row is held, so the timing of the first attempt is fixed.
    while (!holding)
        QThread::msleep(5);
    t.db().setLockTimeout(1000);
    t.sink.clear();
    const LendOutcome o = desk.lendBooks();
    other.join();
    QVERIFY2(o.ok, qPrintable(t.sink.texts().join(QLatin1Char('|'))));
    // Exactly one retry, and the messages show only the confirmation and success, with no busy
    // warning.
    QCOMPARE(desk.busyRetries(), 1);
    QCOMPARE(t.sink.texts(), (QStringList{QStringLiteral("是否确定将图书借阅列表中列举的图书借出？"), QStringLiteral("图书借出操作成功！")}));
    QCOMPARE(f.openLoans(QStringLiteral("R1")), 1);
    // The reader's count is written once despite the retry.
    QCOMPARE(f.count(QStringLiteral("select 借阅次数 from 读者资料 where 编号='R1'")), 1);
}

void TestLending::prepaidReaderUsesUpQuota_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QString>("refusal");
    // With 1 left, the second item is refused with the remaining quota.
    QTest::newRow("book") << ItemKind::Book << QStringLiteral("当前读者为包租模式，当前可借余量为：1本！无法继续添加其他图书！");
    QTest::newRow("magazine") << ItemKind::Magazine << QStringLiteral("当前读者为包租模式，当前可借余量为：1本！无法继续添加其他期刊！");
}

void TestLending::prepaidReaderUsesUpQuota()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, refusal);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    f.addItem(kind, QStringLiteral("I1"), QStringLiteral("一"));
    f.addItem(kind, QStringLiteral("I2"), QStringLiteral("二"));
    // A prepaid reader of the prepaid type with 50 bought and 1 left, matched by one top-up record
    // of 50 with 1 left.
    DeskFixture::Reader p{QStringLiteral("P1"), QStringLiteral("包租甲"), QStringLiteral("包租")};
    p.prepaid = true;
    p.quotaBought = 50;
    p.quotaLeft = 1;
    f.addReader(p);
    f.addTopUp(QStringLiteral("P1"), 50, 1);

    LendingDesk desk(t.db(), t.sink, Op, kind);
    QVERIFY(desk.loadReader(QStringLiteral("P1")).ok);
    QVERIFY(desk.reader()->prepaidReader);
    QCOMPARE(desk.reader()->quotaBought, 50);
    QCOMPARE(desk.reader()->quotaLeft, 1);
    QVERIFY(desk.addBookBySearch(QStringLiteral("I1"), ItemSearch::Number).ok);
    desk.addBookBySearch(QStringLiteral("I2"), ItemSearch::Number);
    QCOMPARE(t.sink.lastText(), refusal);
    QCOMPARE(desk.pending().size(), 1);

    QVERIFY(desk.lendBooks().ok);
    // The single item uses the last unit: the reader goes from 1 left to 0 and used reaches the 50
    // bought.
    QCOMPARE(f.count(QStringLiteral("select 当前可用量 from 读者资料 where 编号='P1'")), 0);
    QCOMPARE(f.count(QStringLiteral("select 当前已用量 from 读者资料 where 编号='P1'")), 50);
    // Running out expires the card and voids the top-up, its 50 now all used.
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
        // Sets each top-up record's status to the one given for that reader.
        t.db().exec(QStringLiteral("update 包租充值 set 状态=? where 读者编号=?"), {QString::fromUtf8(topUp), p.number});
    }
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("P1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);
    QVERIFY(desk.lendBooks().ok);

    // Snapshot of every top-up row as number, status and amount left, and of every reader as
    // number and status.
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
    // Running the start-up expiry sweep after the lend must change nothing, since the lend already
    // did its work.
    qandor::expireReaders(t.db(), QDate::currentDate());
    QCOMPARE(afterLend, state());
    // P1's top-up is voided with 0 left, while P3's stays valid with 4.
    QVERIFY(afterLend.contains(QStringLiteral("P1失效0")));
    QVERIFY(afterLend.contains(QStringLiteral("P3有效4")));
}

void TestLending::lostCopyIsNeitherListedNorClaimed_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QString>("listRefusal");
    QTest::newRow("book") << ItemKind::Book << QStringLiteral("编号为[LX]的图书《遗失的书》当前状态为[遗失]，不能借出！");
    QTest::newRow("magazine") << ItemKind::Magazine << QStringLiteral("编号为[LX]的期刊《遗失的书》当前状态为[遗失]，不能借出！");
}

void TestLending::lostCopyIsNeitherListedNorClaimed()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, listRefusal);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // LX is already 遗失 and must be refused when listed.
    f.addItem(kind, QStringLiteral("LX"), QStringLiteral("遗失的书"), QStringLiteral("遗失"));
    f.addItem(kind, QStringLiteral("LY"), QStringLiteral("在架的书"));
    LendingDesk desk(t.db(), t.sink, Op, kind);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(!desk.addBookBySearch(QStringLiteral("LX"), ItemSearch::Number).ok);
    QCOMPARE(t.sink.lastText(), listRefusal);
    QVERIFY(desk.pending().isEmpty());

    // Marked lost by a stocktake's close after it was put on the list: the
    // claim refuses it and nothing is written.
    QVERIFY(desk.addBookBySearch(QStringLiteral("LY"), ItemSearch::Number).ok);
    // LY is marked 遗失 directly in the database after it was listed, so only the lend's recheck can
    // catch it.
    f.db().exec(QStringLiteral("update ") + itemTerms(kind).itemTable + QStringLiteral(" set 状态='遗失' where ") + itemTerms(kind).numberColumn
                + QStringLiteral("='LY'"));
    const LendOutcome o = desk.lendBooks();
    QVERIFY(!o.ok);
    // The refused item is named so the operator can correct the list.
    QCOMPARE(o.refusedItem, QStringLiteral("LY"));
    QCOMPARE(f.itemStatus(kind, QStringLiteral("LY")), QStringLiteral("遗失"));
    QCOMPARE(f.openLoans(kind, QStringLiteral("R1")), 0);
}

void TestLending::bookLentElsewhereAfterListingWritesNothing_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("book") << ItemKind::Book << QStringLiteral("编号为[B5]的图书《水浒传》已被借出");
    QTest::newRow("magazine") << ItemKind::Magazine << QStringLiteral("编号为[B5]的期刊《水浒传》已被借出");
}

void TestLending::bookLentElsewhereAfterListingWritesNothing()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, refusal);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // Magazines reuse the numbers B1 and B5, so the same search and refusal text work for both
    // kinds.
    if (kind == ItemKind::Magazine) {
        f.addMagazine(QStringLiteral("B1"), QStringLiteral("读者文摘"));
        f.addMagazine(QStringLiteral("B5"), QStringLiteral("水浒传"));
    }
    f.addReader({QStringLiteral("R2"), QStringLiteral("赵六"), QStringLiteral("普通")});
    LendingDesk desk(t.db(), t.sink, Op, kind);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B5"), ItemSearch::Number).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);

    // The other desk lends B5 first, on its own connection.
    OtherDesk<LendingDesk> other(t, QDate(), kind);
    QVERIFY(other.ok());
    auto &desk2 = other.desk;
    QVERIFY(desk2.loadReader(QStringLiteral("R2")).ok);
    QVERIFY(desk2.addBookBySearch(QStringLiteral("B5"), ItemSearch::Number).ok);
    QVERIFY(desk2.lendBooks().ok);

    const LendOutcome o = desk.lendBooks();
    QVERIFY(!o.ok);
    QCOMPARE(o.refusedItem, QStringLiteral("B5"));
    // The refusal begins with B5's number and title and says it is already lent.
    QVERIFY2(t.sink.lastText().startsWith(refusal), qPrintable(t.sink.lastText()));
    QCOMPARE(f.openLoans(kind, QStringLiteral("R1")), 0);
    // B1, lendable on its own, is not lent either: the whole lend is refused.
    QCOMPARE(f.itemStatus(kind, QStringLiteral("B1")), QStringLiteral("在馆"));
    QCOMPARE(f.count(QStringLiteral("select 借阅次数 from 读者资料 where 编号='R1'")), 0);
    // The only loan row is the other desk's.
    QCOMPARE(f.loanRows(kind), 1);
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
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);
    // Set directly, as another desk would, after the reader and item are on the list.
    if (cardLost)
        t.db().exec(QStringLiteral("update 读者资料 set 状态='挂失' where 编号='R1'"));
    else
        t.sink.answers.enqueue(false);
    QVERIFY(!desk.lendBooks().ok);
    // The last message is either the card refusal or the cancelled confirmation itself.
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
    // R1's reservation on B1 lists it on loading; with B5 added the list holds 2.
    f.addReservation(QStringLiteral("R1"), QStringLiteral("B1"));
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B5"), ItemSearch::Number).ok);
    QCOMPARE(desk.pending().size(), 2);

    // The second loan row fails (one loan per reader, for this test only)
    // after the reader row, the first copy and the first loan were written.
    t.db().exec(QStringLiteral("create unique index 测试_每人一本 on 图书借阅信息 (读者编号)"));
    QVERIFY(!desk.lendBooks().ok);
    // The open transaction is rolled back, so the earlier writes in it are undone.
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
    // The reservation of B1 is still valid after both failed attempts.
    QCOMPARE(other->scalar(QStringLiteral("select 状态 from 预定记录")).toString(), QStringLiteral("有效"));

    // The same list lends once the fault is gone.
    QVERIFY(desk.lendBooks().ok);
    // With both faults removed the kept list lends both items.
    QCOMPARE(other->scalar(QStringLiteral("select count(*) from 图书借阅信息")).toInt(), 2);
}

void TestLending::booksAndMagazinesShareThePrepaidQuota_data()
{
    QTest::addColumn<ItemKind>("third");
    QTest::newRow("third item a book") << ItemKind::Book;
    QTest::newRow("third item a magazine") << ItemKind::Magazine;
}

void TestLending::booksAndMagazinesShareThePrepaidQuota()
{
    QFETCH(ItemKind, third);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    f.addMagazine(QStringLiteral("M1"), QStringLiteral("读者"));
    f.addMagazine(QStringLiteral("M2"), QStringLiteral("知音"));
    DeskFixture::Reader p{QStringLiteral("P1"), QStringLiteral("包租甲"), QStringLiteral("包租")};
    p.prepaid = true;
    p.quotaBought = 10;
    // Two units left on one pool shared by the book and magazine desks.
    p.quotaLeft = 2;
    f.addReader(p);
    f.addTopUp(QStringLiteral("P1"), 10, 2);

    LendingDesk books(t.db(), t.sink, Op, ItemKind::Book);
    QVERIFY(books.loadReader(QStringLiteral("P1")).ok);
    QVERIFY(books.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);
    // The book lend takes one unit, leaving 1.
    QVERIFY(books.lendBooks().ok);
    LendingDesk magazines(t.db(), t.sink, Op, ItemKind::Magazine);
    QVERIFY(magazines.loadReader(QStringLiteral("P1")).ok);
    // The magazine desk sees the pool the book lend reduced.
    QCOMPARE(magazines.reader()->quotaLeft, 1);
    QVERIFY(magazines.addBookBySearch(QStringLiteral("M1"), ItemSearch::Number).ok);
    QVERIFY(magazines.lendBooks().ok);
    QCOMPARE(f.count(QStringLiteral("select 当前可用量 from 读者资料 where 编号='P1'")), 0);
    // The last unit used brings used to the 10 bought.
    QCOMPARE(f.count(QStringLiteral("select 已用量 from 包租充值 where 读者编号='P1'")), 10);
    QCOMPARE(f.readerStatus(QStringLiteral("P1")), QStringLiteral("过期"));
    QCOMPARE(f.text(QStringLiteral("select 状态 from 包租充值 where 读者编号='P1'")), QStringLiteral("失效"));

    // The pool is empty for either kind: the card is expired now.
    LendingDesk next(t.db(), t.sink, Op, third);
    // Both lends together emptied the pool, so the card is expired whatever the desk's kind.
    QVERIFY(!next.loadReader(QStringLiteral("P1")).ok);
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前编号为[P1]的读者的借书证处于[过期]状态，不能借书！"));
    // And were the card still valid, the empty pool sends the reader to the
    // top-up rather than showing a quota of 0.
    t.db().exec(QStringLiteral("update 读者资料 set 状态='正常' where 编号='P1'"));
    QVERIFY(!next.loadReader(QStringLiteral("P1")).ok);
    QVERIFY(!next.reader());
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前读者为包租模式，尚未充值或包租量已用完，请先在“包租充值”中充值后再借书！"));
    // One book loan and one magazine loan exist, nothing more.
    QCOMPARE(f.loanRows(ItemKind::Book) + f.loanRows(ItemKind::Magazine), 2);
}

void TestLending::quotaFollowsTheReadersType()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // Once prepaid, now of an ordinary type: the old flag and an empty quota
    // neither stop the lend nor expire the card.
    DeskFixture::Reader r{QStringLiteral("R7"), QStringLiteral("转普通"), QStringLiteral("普通")};
    // The prepaid flag and a zero quota sit on a reader of the ordinary type, with no top-up
    // record.
    r.prepaid = true;
    r.quotaBought = 10;
    r.quotaLeft = 0;
    f.addReader(r);
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R7")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);
    QVERIFY(desk.lendBooks().ok);
    // The card stays 正常 and the quota counter stays at 0: the type, not the flag, decides.
    QCOMPARE(f.readerStatus(QStringLiteral("R7")), QStringLiteral("正常"));
    QCOMPARE(f.count(QStringLiteral("select 当前可用量 from 读者资料 where 编号='R7'")), 0);
    QCOMPARE(f.openLoans(QStringLiteral("R7")), 1);
}

void TestLending::validTopUpsAreDebitedOldestFirst()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // Topped up again after the card lapsed by date with 2 left: both
    // records are valid and the counter is their sum. The balance carried
    // over goes first, and a lend larger than it takes the rest from the
    // newer record.
    DeskFixture::Reader p{QStringLiteral("P1"), QStringLiteral("包租甲"), QStringLiteral("包租")};
    p.prepaid = true;
    p.quotaBought = 60;
    p.quotaLeft = 52;
    f.addReader(p);
    // The older record has 2 left of 10 and the newer 50 of 50; their sum, 52, is the reader's
    // counter.
    f.addTopUp(QStringLiteral("P1"), 10, 2);
    f.addTopUp(QStringLiteral("P1"), 50, 50);
    f.addMagazine(QStringLiteral("M1"), QStringLiteral("读者"));
    f.addMagazine(QStringLiteral("M2"), QStringLiteral("知音"));
    f.addMagazine(QStringLiteral("M3"), QStringLiteral("故事会"));
    LendingDesk desk(t.db(), t.sink, Op, ItemKind::Magazine);
    QVERIFY(desk.loadReader(QStringLiteral("P1")).ok);
    for (const char *m : {"M1", "M2", "M3"})
        QVERIFY(desk.addBookBySearch(QString::fromLatin1(m), ItemSearch::Number).ok);
    // Three units are taken oldest first: the older gives 2 and ends 0 left, 10 used; the newer
    // gives 1 and ends 49 left, 1 used.
    QVERIFY(desk.lendBooks().ok);
    QSqlQuery q = t.db().exec(QStringLiteral("select 可用量,已用量 from 包租充值 where 读者编号='P1' order by id"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
    QCOMPARE(rows, (QStringList{QStringLiteral("0/10"), QStringLiteral("49/1")}));
    // The counter drops by the 3 lent, from 52 to 49.
    QCOMPARE(f.count(QStringLiteral("select 当前可用量 from 读者资料 where 编号='P1'")), 49);
}

void TestLending::onlyReservationsOfItemsLentAreFulfilled_data()
{
    QTest::addColumn<ItemKind>("kind");
    for (const auto &[kind, name] : bothKinds())
        QTest::newRow(name) << kind;
}

void TestLending::onlyReservationsOfItemsLentAreFulfilled()
{
    QFETCH(ItemKind, kind);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // The reservation kind word that matches the desk's kind, so the reservations are ones this
    // desk lists.
    const QString kindWord = itemTerms(kind).reservationKind;
    f.addItem(kind, QStringLiteral("I1"), QStringLiteral("一"));
    f.addItem(kind, QStringLiteral("I2"), QStringLiteral("二"));
    // I3 is already lent, so its reservation cannot list it.
    f.addItem(kind, QStringLiteral("I3"), QStringLiteral("三"), QStringLiteral("借出"));
    for (const char *i : {"I1", "I2", "I3"})
        f.addReservation(QStringLiteral("R1"), QString::fromLatin1(i), kindWord);
    LendingDesk desk(t.db(), t.sink, Op, kind);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    // I3 is out (refused when listed); I2 is taken off the list by the operator.
    QCOMPARE(desk.pending().size(), 2);
    // Removing index 1 takes I2 off, leaving only I1 to lend.
    QVERIFY(desk.removePending(1).ok);
    QVERIFY(desk.lendBooks().ok);
    QSqlQuery q = t.db().exec(QStringLiteral("select 书籍编号,状态 from 预定记录 order by 书籍编号"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + q.value(1).toString();
    // Only I1's reservation becomes 生效; I2 and I3 stay 有效.
    QCOMPARE(rows, (QStringList{QStringLiteral("I1生效"), QStringLiteral("I2有效"), QStringLiteral("I3有效")}));
}

void TestLending::magazineSearchByIssn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("message");
    const QString none = QStringLiteral("未检索到拥有此标准ISSN的期刊信息，请检查标准ISSN输入是否正确！");
    // M1: standard ISSN "ISSN1234-5678", plain "1234-5678 CN"; M2: plain "1234-5678X"; M3: plain "1234_5678%".
    QTest::newRow("standard ISSN exactly") << QStringLiteral("ISSN1234-5678") << QStringList{QStringLiteral("M1")} << QString();
    // Twelve characters: the plain ISSN must begin with the first ten, 1234-5678X, which only M2
    // has.
    QTest::newRow("12 characters: plain ISSN begins with the first 10")
        << QStringLiteral("1234-5678XYZ") << QStringList{QStringLiteral("M2")} << QString();
    // Nine characters are a prefix of both M1's and M2's plain ISSN, so two candidates are
    // offered.
    QTest::newRow("prefix shared by two") << QStringLiteral("1234-5678") << QStringList{QStringLiteral("M1"), QStringLiteral("M2")}
                                          << QString();
    QTest::newRow("underscore and percent taken literally") << QStringLiteral("1234_5678%")
                                                             << QStringList{QStringLiteral("M3")} << QString();
    // The underscore matches itself only, so 1234_5 is a prefix of M3 alone and not of 1234-5.
    QTest::newRow("underscore matches no other character") << QStringLiteral("1234_5") << QStringList{QStringLiteral("M3")}
                                                            << QString();
    // A lone percent sign matches nothing, giving the ISSN not-found message.
    QTest::newRow("percent alone is no wildcard") << QStringLiteral("%") << QStringList{} << none;
    QTest::newRow("quote") << QStringLiteral("12'") << QStringList{} << none;
    // Whitespace-only input asks for an ISSN.
    QTest::newRow("empty") << QStringLiteral(" ") << QStringList{} << QStringLiteral("请输入期刊标准ISSN！");
}

void TestLending::magazineSearchByIssn()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QFETCH(QString, message);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // M1 has both a standard ISSN and a plain one.
    f.addMagazine(QStringLiteral("M1"), QStringLiteral("读者"), QStringLiteral("ISSN1234-5678"), QStringLiteral("在馆"),
                  QStringLiteral("1234-5678 CN"));
    f.addMagazine(QStringLiteral("M2"), QStringLiteral("知音"), QStringLiteral("ISSN9"), QStringLiteral("在馆"), QStringLiteral("1234-5678X"));
    // M3's plain ISSN holds the two pattern characters, underscore and percent.
    f.addMagazine(QStringLiteral("M3"), QStringLiteral("故事会"), QString(), QStringLiteral("在馆"), QStringLiteral("1234_5678%"));
    LendingDesk desk(t.db(), t.sink, Op, ItemKind::Magazine);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    t.sink.clear();
    // The Isbn search mode searches by ISSN at the magazine desk.
    const ItemSearchOutcome o = desk.addBookBySearch(text, ItemSearch::Isbn);
    QStringList got;
    for (const ItemCandidate &c : o.candidates)
        got << c.number;
    for (const PendingItem &p : desk.pending())
        got << p.number;
    QCOMPARE(got, found);
    QCOMPARE(t.sink.lastText(), message);
}

void TestLending::magazineLendWritesItsOwnRows()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // M1 is reserved by R1 and carries an issue that must reach both the list and the loan row.
    f.addMagazine(QStringLiteral("M1"), QStringLiteral("读者"), QStringLiteral("ISSN1000-0001"), QStringLiteral("预定"),
                  QStringLiteral("1000-0001"), QStringLiteral("2024年第5期"));
    f.addMagazine(QStringLiteral("M2"), QStringLiteral("读者"), QStringLiteral("ISSN1000-0001"), QStringLiteral("借出"));
    f.addReservation(QStringLiteral("R1"), QStringLiteral("M1"), QStringLiteral("期刊"));
    // Reserved under the book kind, so the magazine desk neither lists nor fulfils it.
    f.addReservation(QStringLiteral("R1"), QStringLiteral("B1")); // a book reservation stays for the book desk
    LendingDesk desk(t.db(), t.sink, Op, ItemKind::Magazine);
    desk.setToday(day("2024-05-02"));
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    // Only the magazine reservation is listed, along with its issue.
    QCOMPARE(desk.pending().size(), 1);
    QCOMPARE(desk.pending().first().issue, QStringLiteral("2024年第5期"));
    desk.addBookBySearch(QStringLiteral("M2"), ItemSearch::Number);
    // M2 is lent, so it is refused with the magazine wording.
    QCOMPARE(t.sink.lastText(), QStringLiteral("本期刊已借出！"));
    desk.addBookBySearch(QStringLiteral("M1"), ItemSearch::Number);
    // M1 is already on the list; the duplicate message uses the same wording as the book desk.
    QCOMPARE(t.sink.lastText(), QStringLiteral("本书已添加到借阅列表中！"));
    t.sink.clear();
    QVERIFY(desk.lendBooks().ok);
    QCOMPARE(t.sink.texts(), (QStringList{QStringLiteral("是否确定将期刊借阅列表中列举的期刊借出？"), QStringLiteral("期刊借出操作成功！")}));
    // The magazine loan goes to its own table, with status 未还 and the issue column.
    QSqlQuery q = t.db().exec(QStringLiteral("select 状态,读者类型,姓名,期刊名称,标准ISBN,刊次,分类名,借出日期,应还日期,操作员 from 期刊借阅信息"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("未还"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("普通"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("O'Brien"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("读者"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("ISSN1000-0001"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("2024年第5期"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("期刊类"));
    QCOMPARE(toDate(q.value(7)), day("2024-05-02"));
    // May has 31 days, so 2024-05-02 plus 30 days is 2024-06-01.
    QCOMPARE(toDate(q.value(8)), day("2024-06-01"));
    QCOMPARE(q.value(9).toString(), Op);
    // Exactly one magazine loan row was written.
    QVERIFY(!q.next());
    QCOMPARE(f.itemStatus(ItemKind::Magazine, QStringLiteral("M1")), QStringLiteral("借出"));
    QCOMPARE(f.count(QStringLiteral("select 借出次数 from 期刊资料 where 期刊编号='M1'")), 1);
    QCOMPARE(f.loanRows(ItemKind::Book), 0);
    QCOMPARE(f.count(QStringLiteral("select 借阅次数 from 读者资料 where 编号='R1'")), 1);
    QCOMPARE(f.text(QStringLiteral("select 状态 from 预定记录 where 书籍编号='M1'")), QStringLiteral("生效"));
    QCOMPARE(f.text(QStringLiteral("select 状态 from 预定记录 where 书籍编号='B1'")), QStringLiteral("有效"));
    // The unreturned list of the magazine desk.
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    const auto loans = desk.unreturnedItems();
    QCOMPARE(loans.size(), 1);
    QCOMPARE(loans.first().issue, QStringLiteral("2024年第5期"));
}

// A name typed into the number box finds its reader; several of that name
// are listed with their numbers for the operator to pick one.
void TestLending::readerFoundByNameFromTheNumberBox()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    f.addReader({QStringLiteral("R21"), QStringLiteral("欧阳明"), QStringLiteral("普通")});
    f.addReader({QStringLiteral("R22"), QStringLiteral("D'Arcy"), QStringLiteral("普通")});
    f.addReader({QStringLiteral("R23"), QStringLiteral("D'Arcy二"), QStringLiteral("普通")});
    LendingDesk desk(t.db(), t.sink, Op);
    // A name matching one reader loads that reader.
    QVERIFY(desk.loadReader(QStringLiteral("欧阳明")).ok);
    QCOMPARE(desk.reader()->number, QStringLiteral("R21"));

    // D'Arcy is contained in both names, so both are listed with their numbers and no reader is
    // loaded.
    QVERIFY(!desk.loadReader(QStringLiteral("D'Arcy")).ok);
    QVERIFY(!desk.reader());
    QCOMPARE(t.sink.lastText(), QStringLiteral("未检索到编号为[D'Arcy]的读者，请检查读者编号输入是否正确。姓名含“D'Arcy”的读者有："
                                               "D'Arcy（R22）、D'Arcy二（R23），请输入其中一位的读者编号。"));
    // A pattern character is taken literally.
    QVERIFY(!desk.loadReader(QStringLiteral("%")).ok);
    QVERIFY(t.sink.lastText().endsWith(QStringLiteral("也可以在读者编号框中输入读者姓名查找读者。")));
}

// A reservation as the web catalogue writes it: the row and the copy's 预定.
void reserve(DeskFixture &f, ItemKind kind, const QString &reader, const QString &name, const QString &item, const QDate &on)
{
    // Adds a 有效 reservation of the given kind for the item, dated as given.
    f.db().exec(QStringLiteral("insert into 预定记录 (读者编号,读者姓名,书籍编号,书籍名称,类型,预定日期,状态) values (?,?,?,?,?,?,?)"),
                {reader, name, item, QStringLiteral("书"), itemTerms(kind).reservationKind, on, QStringLiteral("有效")});
    const ItemTerms &k = itemTerms(kind);
    // Also marks the copy 预定, as a real reservation does.
    f.db().exec(QStringLiteral("update ") + k.itemTable + QStringLiteral(" set 状态='预定' where ") + k.numberColumn + QStringLiteral("=?"),
                {item});
}

void TestLending::lendHonoursReservations_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QString>("status");  // the copy's status when listed
    QTest::addColumn<QString>("holder");  // whose waiting reservation holds it
    QTest::addColumn<bool>("answer");     // the operator's answer to the question
    QTest::addColumn<QString>("between"); // what another party does after listing
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("lent");
    QTest::addColumn<QString>("copyAfter");
    QTest::addColumn<QString>("holderAfter"); // the reservation of `holder` afterwards
    // Each row runs once for books and once for magazines.
    for (const auto &[kind, k] : bothKinds()) {
        // R1's own reservation: listed on loading without a question, then lent and fulfilled as
        // 生效.
        QTest::newRow(caseName(k, "own reservation: no question"))
            << kind << "预定" << "R1" << false << "" << false << true << true << "借出" << "生效";
        // R2 holds it and the operator answers yes: lent, R2's reservation voided with a notice.
        QTest::newRow(caseName(k, "another's, yes: lent, reservation void"))
            << kind << "预定" << "R2" << true << "" << true << true << true << "借出" << "失效";
        // The operator answers no: the copy is not listed and stays 预定.
        QTest::newRow(caseName(k, "another's, no: not listed"))
            << kind << "预定" << "R2" << false << "" << true << false << false << "预定" << "有效";
        // After the yes, R2's reservation is voided elsewhere, the copy goes back on the shelf,
        // and R3 reserves it: the lend is refused.
        QTest::newRow(caseName(k, "another's, yes, then a third reader reserved it"))
            << kind << "预定" << "R2" << true << "third" << true << true << false << "预定" << "失效";
        // After the yes, R2's reservation is cancelled elsewhere and the copy shelved: the lend
        // goes through with no void notice.
        QTest::newRow(caseName(k, "another's, yes, then cancelled: lent"))
            << kind << "预定" << "R2" << true << "cancel" << true << true << true << "借出" << "失效";
        // A shelf copy reserved by R2 after listing is refused at the lend.
        QTest::newRow(caseName(k, "on the shelf, reserved after listing"))
            << kind << "在馆" << "" << false << "reserve" << false << true << false << "预定" << "";
        // A shelf copy marked lost after listing is refused at the lend.
        QTest::newRow(caseName(k, "on the shelf, lost after listing"))
            << kind << "在馆" << "" << false << "lost" << false << true << false << "遗失" << "";
        // An empty status counts as on the shelf.
        QTest::newRow(caseName(k, "no status: on the shelf"))
            << kind << "" << "" << false << "" << false << true << true << "借出" << "";
        // 预定 with no waiting reservation is lent without a question.
        QTest::newRow(caseName(k, "预定 without a waiting reservation"))
            << kind << "预定" << "" << false << "" << false << true << true << "借出" << "";
        // A lent copy is refused when listed.
        QTest::newRow(caseName(k, "lent: refused"))
            << kind << "借出" << "" << false << "" << false << false << false << "借出" << "";
        // A copy whose status is 遗失 is refused when listed.
        QTest::newRow(caseName(k, "unknown status word: refused"))
            << kind << "遗失" << "" << false << "" << false << false << false << "遗失" << "";
    }
}

// The desk lends a reserved copy to its reader without a question, to
// another reader only after a yes (default no) checked again at the lend,
// and never a copy whose status is not on the shelf or reserved.
void TestLending::lendHonoursReservations()
{
    QFETCH(ItemKind, kind);
    QFETCH(QString, status);
    QFETCH(QString, holder);
    QFETCH(bool, answer);
    QFETCH(QString, between);
    QFETCH(bool, asked);
    QFETCH(bool, listed);
    QFETCH(bool, lent);
    QFETCH(QString, copyAfter);
    QFETCH(QString, holderAfter);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    f.addReader({QStringLiteral("R2"), QStringLiteral("张三"), QStringLiteral("普通")});
    f.addItem(kind, QStringLiteral("I1"), QStringLiteral("围城"), status);
    const ItemTerms &k = itemTerms(kind);
    // The holder's reservation is dated 2024-02-28; R1's name is O'Brien.
    if (!holder.isEmpty())
        reserve(f, kind, holder, holder == QStringLiteral("R2") ? QStringLiteral("张三") : QStringLiteral("O'Brien"), QStringLiteral("I1"),
                day("2024-02-28"));

    LendingDesk desk(t.db(), t.sink, Op, kind);
    // The lend day follows the reservation day, so the dates in the messages are fixed.
    desk.setToday(day("2024-03-01"));
    // An answer is queued only in the rows that expect the question.
    if (asked)
        t.sink.answers.enqueue(answer);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    // R1's own reservation puts the copy on the list at load; otherwise it is added by number.
    if (desk.pending().isEmpty())
        desk.addBookBySearch(QStringLiteral("I1"), ItemSearch::Number);
    QCOMPARE(desk.pending().size(), listed ? 1 : 0);
    bool wasAsked = false;
    // Every default-No question must be the reservation question naming R2, the name and the date.
    for (const RecordingSink::Entry &e : std::as_const(t.sink.entries)) {
        if (e.kind != RecordingSink::YesNoDefaultNo)
            continue;
        wasAsked = true;
        QCOMPARE(e.text, QStringLiteral("编号为[I1]的") + k.noun
                             + QStringLiteral("《围城》已由读者[R2 张三]于2024-02-28预定，正在等待该读者取书。\r是否仍然借给当前读者？借出后该预定将作废。"));
    }
    QCOMPARE(wasAsked, asked);
    if (!listed) {
        // When not listed, the last message is the question answered no, or else a warning.
        QCOMPARE(t.sink.lastKind(), asked ? RecordingSink::YesNoDefaultNo : RecordingSink::Warning);
        if (status == QStringLiteral("遗失"))
            QCOMPARE(t.sink.lastText(), QStringLiteral("编号为[I1]的") + k.noun + QStringLiteral("《围城》当前状态为[遗失]，不能借出！"));
        // With the copy refused the list is empty, so lending fails.
        QVERIFY(!desk.lendBooks().ok);
    } else {
        // Another party acts between the listing and the lend.
        auto setCopy = [&](const char *word) {
            t.db().exec(QStringLiteral("update ") + k.itemTable + QStringLiteral(" set 状态=? where ") + k.numberColumn + QStringLiteral("='I1'"),
                        {QString::fromUtf8(word)});
        };
        // Both cases void R2's reservation and shelve the copy as another desk would after the
        // yes.
        if (between == QStringLiteral("third") || between == QStringLiteral("cancel")) {
            t.db().exec(QStringLiteral("update 预定记录 set 状态='失效' where 读者编号='R2'"));
            setCopy("在馆");
            if (between == QStringLiteral("third")) {
                f.addReader({QStringLiteral("R3"), QStringLiteral("李四"), QStringLiteral("普通")});
                reserve(f, kind, QStringLiteral("R3"), QStringLiteral("李四"), QStringLiteral("I1"), day("2024-03-01"));
            }
        } else if (between == QStringLiteral("reserve")) {
            reserve(f, kind, QStringLiteral("R2"), QStringLiteral("张三"), QStringLiteral("I1"), day("2024-03-01"));
        } else if (between == QStringLiteral("lost")) {
            setCopy("遗失");
        }
        // Cleared so the messages checked come only from the lend.
        t.sink.clear();
        const LendOutcome o = desk.lendBooks();
        QCOMPARE(o.ok, lent);
        if (lent) {
            // The void notice is given only when this lend voided R2's reservation; in the cancel
            // case it was already void.
            const bool voidedNow = holderAfter == QStringLiteral("失效") && between.isEmpty();
            QStringList expected{k.askLend};
            if (voidedNow)
                expected << QStringLiteral("编号为[I1]的") + k.noun + QStringLiteral("《围城》：读者[R2 张三]于2024-02-28的预定已作废。\r请告知该读者。");
            expected << k.lent;
            QCOMPARE(t.sink.texts(), expected);
        } else {
            QCOMPARE(o.refusedItem, QStringLiteral("I1"));
            // A lost copy and a copy reserved by someone else give different refusals.
            const QString refusal = between == QStringLiteral("lost")
                ? QStringLiteral("》当前状态为[遗失]，本次借阅操作没有执行")
                : QStringLiteral("》已被其他读者预定，本次借阅操作没有执行");
            QVERIFY2(t.sink.lastText().contains(refusal), qPrintable(t.sink.lastText()));
        }
    }
    // One open loan, one loan row and a count of 1 exactly when the row expects a lend.
    QCOMPARE(f.openLoans(kind, QStringLiteral("R1")), lent ? 1 : 0);
    QCOMPARE(f.loanRows(kind), lent ? 1 : 0);
    QCOMPARE(f.count(QStringLiteral("select 借阅次数 from 读者资料 where 编号='R1'")), lent ? 1 : 0);
    QCOMPARE(f.itemStatus(kind, QStringLiteral("I1")), copyAfter);
    // R2's reservation is checked whether it held the copy from the start or was made after
    // listing.
    if (!holder.isEmpty() || between == QStringLiteral("reserve"))
        QCOMPARE(f.text(QStringLiteral("select 状态 from 预定记录 where 读者编号=? and 书籍编号='I1' order by id"),
                        {holder.isEmpty() ? QStringLiteral("R2") : holder}),
                 holderAfter.isEmpty() ? QStringLiteral("有效") : holderAfter);
    // R3's new reservation survives the refused lend.
    if (between == QStringLiteral("third"))
        QCOMPARE(f.text(QStringLiteral("select 状态 from 预定记录 where 读者编号='R3'")), QStringLiteral("有效"));
}

// Builds a main that runs every test slot under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestLending)
#include "tst_lending.moc"
