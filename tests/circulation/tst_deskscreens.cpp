/*
 * Drives the circulation screens as an operator would, by typing into look-up boxes and pressing
 * Enter, function keys and buttons, and checks what each screen shows against what the desk
 * stores. Each test makes its own database through QANDOR_TESTDB and a DeskFixture, lays types,
 * readers and items, and opens a screen on that database with a recording message sink. Widgets
 * are found by their object names. The sink records each message a screen shows, and answers
 * queued on it decide questions the screen asks. The item chooser, the overdue list with its
 * batched fetching and sorting, and the waiting reservations list are checked through their grid
 * models.
 */
#include "circulation/topupscreen.h"
#include "widgets/datebox.h"
#include "circulation/returnscreen.h"
#include "circulation/itemchooserdialog.h"
#include "circulation/cardcancelscreen.h"
#include "circulation/cardlossscreen.h"
#include "circulation/renewalscreen.h"
#include "circulation/lendingscreen.h"
#include "circulation/overduelistdialog.h"
#include "circulation/waitingreservations.h"
#include "circulation/waitingreservationsdialog.h"
#include "deskfixture.h"
#include "widgets/datagrid.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include "circulation/readerchoicedialog.h"

#include <QTableWidget>
#include <QtTest>
#include <memory>

using namespace qandor;
using namespace qandor::test;

namespace {
// The operator name stored on the rows the screens write; the lend checks it on each new loan.
const QString Op = QStringLiteral("管理员");

// Finds a line edit by object name. A missing box is named in a warning before the caller uses the
// null pointer, so a renamed box shows up in the test output.
QLineEdit *box(QWidget &w, const char *name)
{
    auto *e = w.findChild<QLineEdit *>(QString::fromLatin1(name));
    if (!e)
        qWarning("no line edit %s", name);
    return e;
}
QString textOf(QWidget &w, const char *name) { return box(w, name)->text(); }
// The desk screens' buttons keep the object names of their design.
// The command of the screen: lend, return, renew, top up.
constexpr const char *DoItButton = "RzBitBtn3";
// On the return and renewal lists: tick every loan. On the card screens: "确定".
constexpr const char *FirstButton = "RzBitBtn1";
// On the lending and top-up screens: clear.
constexpr const char *ClearButton = "RzBitBtn2";

// Clicks a push button found by object name.
void click(QWidget &w, const char *name) { w.findChild<QPushButton *>(QString::fromLatin1(name))->click(); }
// The item list each desk screen names BookList, magazine screens included.
QTreeWidget *list(QWidget &w) { return w.findChild<QTreeWidget *>(QStringLiteral("BookList")); }

// Types into a look-up box and presses Enter, as the operator does.
void enter(QWidget &w, const char *name, const QString &text)
{
    QLineEdit *e = box(w, name);
    // Focus first, so Enter reaches the box's own handler; clearing replaces text left from an
    // earlier try.
    e->setFocus();
    e->clear();
    e->insert(text); // keyClicks takes Latin-1 only
    QTest::keyClick(e, Qt::Key_Return);
}

// "￥1,234.50" back to money.
Money shown(const QString &text)
{
    QString t = text;
    t.remove(QStringLiteral("￥")).remove(QLatin1Char(','));
    // Text that does not parse gives an amount far from any real total, so a comparison with it
    // fails instead of matching.
    return Money::parse(t).value_or(Money::fromYuan(-999999));
}

// Two types, the plain reader R1 and three books with titles and ISBNs, looked up by number, ISBN
// and title in the tests.
void stock(DeskFixture &f)
{
    f.addType({QStringLiteral("普通"), 3, 30, yuan("0.20"), yuan("0.50")});
    f.addType({QStringLiteral("包租"), 5, 10, Money(), Money(), true, yuan("200"), 50, 6});
    f.addReader({QStringLiteral("R1"), QStringLiteral("O'Brien"), QStringLiteral("普通")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("红楼梦"), QStringLiteral("7-5063-2512-X"));
    f.addBook(QStringLiteral("B2"), QStringLiteral("水浒传"), QStringLiteral("978-7-333"));
    f.addBook(QStringLiteral("B3"), QStringLiteral("西游记"), QStringLiteral("978-7-222"));
}

std::unique_ptr<QDialog> deskScreen(const QString &name, Database &db, MessageSink &messages)
{
    // "rent", "return", "renew": the book desks; with "-m" the magazine desks.
    const ItemKind kind = name.endsWith(QLatin1String("-m")) ? ItemKind::Magazine : ItemKind::Book;
    if (name.startsWith(QLatin1String("rent")))
        return std::make_unique<LendingScreen>(db, messages, Op, kind);
    if (name.startsWith(QLatin1String("return")))
        return std::make_unique<ReturnScreen>(db, messages, Op, kind);
    if (name.startsWith(QLatin1String("renew")))
        return std::make_unique<RenewalScreen>(db, messages, Op, kind);
    if (name == QLatin1String("topup"))
        return std::make_unique<TopUpScreen>(db, messages, Op);
    if (name == QLatin1String("loss"))
        return std::make_unique<CardLossScreen>(db, messages, Op);
    // Any other name, such as logout, opens the cancellation screen.
    return std::make_unique<CardCancelScreen>(db, messages, Op);
}

// "a b c" as a list of words.
QStringList words(const char *spaced) { return QString::fromUtf8(spaced).split(QLatin1Char(' ')); }

// Shows the screen and waits until it is the active window; focus and key checks need that.
bool activate(QWidget &w)
{
    w.show();
    return QTest::qWaitForWindowActive(&w);
}
} // namespace

class TestDeskScreens : public QObject {
    Q_OBJECT
private slots:
    void lendingFromTheKeyboard();
    void waitingReservationsByShelf();
    void chooserListsThePickedCopy();
    void chooserReadsMoreTitleMatchesAsItIsScrolled_data();
    void chooserReadsMoreTitleMatchesAsItIsScrolled();
    void functionKeysFocusTheirBoxes_data();
    void functionKeysFocusTheirBoxes();
    void returnTotalsAreWhatIsStored();
    void renewalHonoursOncePerDay();
    void topUpWritesTheAmountTyped();
    void cardLossRecoveryAndCancellation();
    void everyDeskShowsTheReader_data();
    void everyDeskShowsTheReader();
    void magazineLendingFromTheKeyboard();
    void magazineListsPlaceTheIssue_data();
    void magazineListsPlaceTheIssue();
    void readCardOnlyWithADevice();
    void refusedNumberIsNotLeftForTheNextReader();
    void overdueListFetchesAsItScrolls();
    void overdueListSortedThenPrintedHoldsEveryLoanOnce_data();
    void overdueListSortedThenPrintedHoldsEveryLoanOnce();
};

void TestDeskScreens::lendingFromTheKeyboard()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // R1 already holds B3, so of the three allowed two remain.
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B3"), day("2024-02-20"), day("2024-03-21"));
    LendingScreen s(t.db(), t.sink, Op);
    s.desk().setToday(day("2024-03-01"));
    QVERIFY(activate(s));
    // History stays disabled until a reader is shown.
    QVERIFY(!s.findChild<QPushButton *>(QStringLiteral("SeeHistory"))->isEnabled());

    enter(s, "Input_ReaderNum", QStringLiteral("R1"));
    QCOMPARE(textOf(s, "R_Num"), QStringLiteral("R1"));
    QCOMPARE(textOf(s, "R_Name"), QStringLiteral("O'Brien"));
    QCOMPARE(textOf(s, "CountLimit"), QStringLiteral("2本")); // 3 allowed, 1 held
    QCOMPARE(textOf(s, "DateLimit"), QStringLiteral("30天"));
    QVERIFY(!s.findChild<QLabel *>(QStringLiteral("FixedRentFlag"))->isVisible());
    QVERIFY(s.findChild<QPushButton *>(QStringLiteral("SeeHistory"))->isEnabled());
    // Enter on the reader box empties it and sends focus to the item number box.
    QVERIFY(textOf(s, "Input_ReaderNum").isEmpty());
    QVERIFY(box(s, "Input_BookNum")->hasFocus());

    enter(s, "Input_BookNum", QStringLiteral("B1"));
    enter(s, "Input_BookNum", QStringLiteral("B1")); // twice: refused by the desk
    QCOMPARE(list(s)->topLevelItemCount(), 1);
    QTreeWidgetItem *row = list(s)->topLevelItem(0);
    QCOMPARE(row->text(0), QStringLiteral("B1"));
    QCOMPARE(row->text(1), QStringLiteral("红楼梦"));
    // Lent on the desk's day and due 30 days later, the type's term.
    QCOMPARE(row->text(4), QStringLiteral("2024-03-01"));
    QCOMPARE(row->text(5), QStringLiteral("2024-03-31"));
    QVERIFY(textOf(s, "Input_BookNum").isEmpty());
    // Enter ran only the look-ups: the one message is the desk's refusal, said once.
    QCOMPARE(t.sink.texts(), QStringList{QStringLiteral("本书已添加到借阅列表中！")});
    // Adding to the list wrote no loan; only B3's row exists.
    QCOMPARE(f.loanRows(), 1);

    enter(s, "Input_BookISBN", QStringLiteral("978-7-333"));
    // Found by ISBN, B2 joins the list.
    QCOMPARE(list(s)->topLevelItemCount(), 2);
    // A third book is beyond the allowance; the typed text stays for another try.
    enter(s, "Input_BookName", QStringLiteral("西游"));
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前读者目前只能借阅2本图书！"));
    QCOMPARE(list(s)->topLevelItemCount(), 2);
    QCOMPARE(textOf(s, "Input_BookName"), QStringLiteral("西游"));

    t.sink.clear();
    // The confirming question goes through the sink and its answer lets the lend go on; then the
    // success is reported.
    click(s, DoItButton);
    QCOMPARE(t.sink.texts(), (QStringList{QStringLiteral("是否确定将图书借阅列表中列举的图书借出？"), QStringLiteral("图书借出操作成功！")}));
    // B3 and the two just lent.
    QCOMPARE(f.openLoans(QStringLiteral("R1")), 3);
    for (const char *b : {"B1", "B2"}) {
        QCOMPARE(f.bookStatus(QString::fromLatin1(b)), QStringLiteral("借出"));
        QCOMPARE(f.text(QStringLiteral("select 操作员 from 图书借阅信息 where 图书编号=? and 状态='未还'"), {QString::fromLatin1(b)}), Op);
        QCOMPARE(f.date(QStringLiteral("select 应还日期 from 图书借阅信息 where 图书编号=?"), {QString::fromLatin1(b)}), day("2024-03-31"));
    }
    // The screen is back to idle.
    QVERIFY(textOf(s, "R_Num").isEmpty());
    // With no reader shown the count reads 0本.
    QCOMPARE(textOf(s, "CountLimit"), QStringLiteral("0本"));
    QCOMPARE(list(s)->topLevelItemCount(), 0);
    QVERIFY(box(s, "Input_ReaderNum")->hasFocus());
}

void TestDeskScreens::chooserListsThePickedCopy()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // A second copy of B1's title, already lent.
    f.addBook(QStringLiteral("B4"), QStringLiteral("红楼梦"), QStringLiteral("7-5063-2512-X"), QStringLiteral("借出"));
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    // A title with two matches is not added; the matches come back for a choice.
    const ItemSearchOutcome o = desk.addBookBySearch(QStringLiteral("红楼"), ItemSearch::Title);
    QVERIFY(o.needsChoice);
    ItemChooserDialog chooser(desk, o.candidates);
    QCOMPARE(chooser.grid()->model()->rowCount(), 2);
    // The footer counts the matches.
    QCOMPARE(chooser.grid()->model()->footerText(0, 1), QStringLiteral("2本"));

    // Sort by number descending: the lent copy B4 comes first; picking it keeps the chooser open.
    chooser.grid()->sortByColumn(1);
    chooser.grid()->sortByColumn(1);
    chooser.grid()->view()->setCurrentIndex(chooser.grid()->model()->index(0, 0));
    QCOMPARE(chooser.grid()->model()->text(0, 1), QStringLiteral("B4"));
    chooser.choose();
    QCOMPARE(t.sink.lastText(), QStringLiteral("本书已借出！"));
    // Refusing the lent copy leaves the dialog unfinished and the desk's list empty.
    QCOMPARE(chooser.result(), int(QDialog::Rejected));
    QVERIFY(desk.pending().isEmpty());

    // Row 1 under the same descending sort is B1.
    chooser.grid()->view()->setCurrentIndex(chooser.grid()->model()->index(1, 0));
    chooser.choose();
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    QCOMPARE(desk.pending().size(), 1);
    QCOMPARE(desk.pending().first().number, QStringLiteral("B1"));
}

void TestDeskScreens::chooserReadsMoreTitleMatchesAsItIsScrolled_data()
{
    QTest::addColumn<bool>("sortFirst");
    QTest::newRow("scrolled to the end") << false;
    QTest::newRow("sorted by a column title") << true;
}

void TestDeskScreens::chooserReadsMoreTitleMatchesAsItIsScrolled()
{
    QFETCH(bool, sortFirst);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // More copies than the desk's first page plus one fetch of the chooser, so after the first
    // page and one fetch five are still unread.
    const int copies = LendingDesk::TitlePage + ItemChooserDialog::FetchSize + 5;
    {
        Transaction tx(t.db());
        for (int i = 0; i < copies; ++i)
            f.addBook(QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("长河第%1卷").arg(i));
        tx.commit();
    }
    LendingDesk desk(t.db(), t.sink, Op);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    const ItemSearchOutcome o = desk.addBookBySearch(QStringLiteral("长河"), ItemSearch::Title);
    QVERIFY(o.needsChoice);
    // Given moreByTitle, the model can fetch matches past the first page, as canFetchMore below
    // shows.
    ItemChooserDialog chooser(desk, o.candidates, nullptr, o.moreByTitle);
    GridModel *model = chooser.grid()->model();
    QCOMPARE(model->rowCount(), LendingDesk::TitlePage);
    QVERIFY(model->canFetchMore({}));
    if (sortFirst) {
        // Number descending: the sort reads every match first.
        chooser.grid()->sortByColumn(1);
        chooser.grid()->sortByColumn(1);
        QCOMPARE(model->text(0, 1), QStringLiteral("L%1").arg(copies - 1, 4, 10, QLatin1Char('0')));
    } else {
        while (model->canFetchMore({}))
            model->fetchMore({});
        for (int i = 0; i < copies; ++i)
            QCOMPARE(model->text(i, 1), QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    QCOMPARE(model->rowCount(), copies);
    QCOMPARE(model->footerText(0, 1), QStringLiteral("%1本").arg(copies));
    // A row read later is picked as one of the first.
    const int row = sortFirst ? 0 : copies - 1;
    chooser.grid()->view()->setCurrentIndex(model->index(row, 0));
    chooser.choose();
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    QCOMPARE(desk.pending().first().number, QStringLiteral("L%1").arg(copies - 1, 4, 10, QLatin1Char('0')));
}

void TestDeskScreens::functionKeysFocusTheirBoxes_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("target");
    QTest::newRow("lend F3") << "rent" << int(Qt::Key_F3) << "Input_BookNum";
    QTest::newRow("lend F4") << "rent" << int(Qt::Key_F4) << "Input_BookISBN";
    QTest::newRow("lend F5") << "rent" << int(Qt::Key_F5) << "Input_BookName";
    QTest::newRow("lend F2") << "rent" << int(Qt::Key_F2) << "Input_ReaderNum";
    QTest::newRow("return F3") << "back" << int(Qt::Key_F3) << "Input_BookNum";
    QTest::newRow("renew F3") << "relet" << int(Qt::Key_F3) << "Input_BookNum";
    QTest::newRow("loss F3") << "lost" << int(Qt::Key_F3) << "Input_ReaderName";
    QTest::newRow("cancel F3") << "logout" << int(Qt::Key_F3) << "Input_ReaderName";
    QTest::newRow("top-up F2") << "topup" << int(Qt::Key_F2) << "Input_ReaderNum";
    QTest::newRow("magazine lend F2") << "rent-m" << int(Qt::Key_F2) << "Input_ReaderNum";
    QTest::newRow("magazine lend F4") << "rent-m" << int(Qt::Key_F4) << "Input_BookISBN";
    QTest::newRow("magazine lend F5") << "rent-m" << int(Qt::Key_F5) << "Input_BookName";
    QTest::newRow("magazine return F3") << "return-m" << int(Qt::Key_F3) << "Input_BookNum";
    QTest::newRow("magazine renew F3") << "renew-m" << int(Qt::Key_F3) << "Input_BookNum";
}

void TestDeskScreens::functionKeysFocusTheirBoxes()
{
    QFETCH(QString, screen);
    QFETCH(int, key);
    QFETCH(QString, target);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    std::unique_ptr<QDialog> s;
    // deskScreen would open the cancellation screen for back, relet and lost, so those three are
    // built here.
    if (screen == QLatin1String("back"))
        s = std::make_unique<ReturnScreen>(t.db(), t.sink, Op);
    else if (screen == QLatin1String("relet"))
        s = std::make_unique<RenewalScreen>(t.db(), t.sink, Op);
    else if (screen == QLatin1String("lost"))
        s = std::make_unique<CardLossScreen>(t.db(), t.sink, Op);
    else
        s = deskScreen(screen, t.db(), t.sink);
    QVERIFY(activate(*s));
    // The screen's first focus; the key is sent to whatever widget holds focus.
    auto *start = QApplication::focusWidget();
    QVERIFY(start);
    // Leave some text in the target so the key is seen to select it.
    QLineEdit *e = s->findChild<QLineEdit *>(target);
    QVERIFY(e);
    if (start == e) { // move away first
        s->findChild<QPushButton *>(QString::fromLatin1(ClearButton))->setFocus();
        QVERIFY(!e->hasFocus());
    }
    // The key must both move focus to the box and select its text.
    e->setText(QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QVERIFY(e->hasFocus());
    QCOMPARE(e->selectedText(), QStringLiteral("x"));
    // A function key shows no message.
    QVERIFY(t.sink.entries.isEmpty());
}

void TestDeskScreens::returnTotalsAreWhatIsStored()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // On the desk's day B1 has been out 32 days and is two past due; B2 has been out 8 days and is
    // not yet due.
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), day("2024-03-01"), day("2024-03-31"));
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B2"), day("2024-03-25"), day("2024-04-24"));
    ReturnScreen s(t.db(), t.sink, Op);
    s.desk().setToday(day("2024-04-02"));
    QVERIFY(activate(s));

    // Called up by one book: all the holder's loans, only that one ticked.
    enter(s, "Input_BookNum", QStringLiteral("B1"));
    QCOMPARE(textOf(s, "R_Num"), QStringLiteral("R1"));
    QCOMPARE(textOf(s, "R_Rent"), QStringLiteral("￥0.20/本"));
    QCOMPARE(textOf(s, "R_Mulct"), QStringLiteral("￥0.50/本/天"));
    QTreeWidget *l = list(s);
    QCOMPARE(l->topLevelItemCount(), 2);
    QTreeWidgetItem *b1 = l->topLevelItem(0);
    QCOMPARE(b1->checkState(0), Qt::Checked);
    QCOMPARE(l->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // Days 32, rent 32 × 0.20 = 6.40, overdue 2, fine 2 × 0.50 = 1.00.
    QCOMPARE((QStringList{b1->text(4), b1->text(5), b1->text(6), b1->text(7)}),
             (QStringList{QStringLiteral("32"), QStringLiteral("6.40"), QStringLiteral("2"), QStringLiteral("1.00")}));
    // The explanation shows the figures that make the amounts.
    QVERIFY2(b1->text(s.column(DeskColumn::Explain)).contains(QStringLiteral("32天")), qPrintable(b1->text(s.column(DeskColumn::Explain))));
    QVERIFY(b1->text(s.column(DeskColumn::Explain)).contains(QStringLiteral("￥6.40")));
    QVERIFY(b1->text(s.column(DeskColumn::Explain)).contains(QStringLiteral("￥1.00")));
    QVERIFY(s.findChild<QLabel *>(QStringLiteral("ChargeDetail"))->text().contains(QStringLiteral("B1")));
    QCOMPARE(textOf(s, "T_Rent"), QStringLiteral("￥6.40"));
    QCOMPARE(textOf(s, "T_Mulct"), QStringLiteral("￥1.00"));
    QCOMPARE(textOf(s, "T_Sum"), QStringLiteral("￥7.40"));

    // Ticking the second loan (8 days, not overdue) updates the totals at once.
    l->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Rent 6.40 + 8 × 0.20 = 8.00, the fine stays 1.00, sum 9.00.
    QCOMPARE(textOf(s, "T_Rent"), QStringLiteral("￥8.00"));
    QCOMPARE(textOf(s, "T_Sum"), QStringLiteral("￥9.00"));
    // The total as the screen shows it, compared below with the stored sum.
    const Money onScreen = shown(textOf(s, "T_Sum"));

    click(s, DoItButton);
    QCOMPARE(t.sink.lastText(), QStringLiteral("图书归还操作成功！"));
    QCOMPARE(t.sink.texts().count(QStringLiteral("图书归还操作成功！")), 1);
    // The stored rent and fine of both returned loans add up to the total shown; B2's rent is its
    // 8 days at 0.20.
    QCOMPARE(f.money(QStringLiteral("select sum(借阅租金)+sum(超期罚金) from 图书借阅信息 where 状态='已还'")), onScreen);
    QCOMPARE(f.money(QStringLiteral("select 借阅租金 from 图书借阅信息 where 图书编号='B2'")), yuan("1.60"));
    QCOMPARE(f.bookStatus(QStringLiteral("B1")), QStringLiteral("在馆"));
    QCOMPARE(f.bookStatus(QStringLiteral("B2")), QStringLiteral("在馆"));
    // After the return the list is empty and the totals are back to zero.
    QCOMPARE(l->topLevelItemCount(), 0);
    QCOMPARE(textOf(s, "T_Sum"), QStringLiteral("￥0.00"));

    // The list buttons on an empty list say so (the desk's message, once).
    t.sink.clear();
    click(s, FirstButton);
    QCOMPARE(t.sink.texts(), QStringList{QStringLiteral("当前图书借阅列表为空，没有可以操作的对象！")});
}

void TestDeskScreens::renewalHonoursOncePerDay()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // Lent 19 days before the desk's day, due 11 days after it.
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), day("2024-03-01"), day("2024-03-31"));
    RenewalScreen s(t.db(), t.sink, Op);
    s.desk().setToday(day("2024-03-20"));
    QVERIFY(activate(s));

    enter(s, "Input_BookNum", QStringLiteral("B1"));
    QCOMPARE(textOf(s, "DateLimit"), QStringLiteral("30天"));
    QCOMPARE(list(s)->topLevelItem(0)->checkState(0), Qt::Checked);
    click(s, DoItButton);
    QCOMPARE(t.sink.lastText(), QStringLiteral("图书续借操作成功！"));
    // Renewed 11 days early, the new due day is 30 days after the day of renewal, not after the
    // old due day.
    QCOMPARE(f.date(QStringLiteral("select 应还日期 from 图书借阅信息 where 图书编号='B1'")), day("2024-04-19"));
    QCOMPARE(f.count(QStringLiteral("select count(*) from 图书续借记录 where 图书编号='B1'")), 1);

    // Same day again: a tick by mouse is taken back with the once-a-day message.
    enter(s, "Input_ReaderNum", QStringLiteral("R1"));
    QTreeWidgetItem *row = list(s)->topLevelItem(0);
    // The loan renewed today comes up unticked.
    QCOMPARE(row->checkState(0), Qt::Unchecked);
    row->setCheckState(0, Qt::Checked);
    QCOMPARE(row->checkState(0), Qt::Unchecked);
    QCOMPARE(t.sink.lastText(), QStringLiteral("编号为[B1]的图书今日已经被进行过一次续借操作！"));
    click(s, DoItButton);
    // With nothing ticked the command only asks for a tick, and no renewal record is added.
    QCOMPARE(t.sink.lastText(), QStringLiteral("请先在图书借阅列表中给需要进行续借操作的图书打钩！"));
    QCOMPARE(f.count(QStringLiteral("select count(*) from 图书续借记录")), 1);
}

void TestDeskScreens::topUpWritesTheAmountTyped()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // A prepaid reader in the 等待 state, which the top-up sets to 正常.
    f.addReader({QStringLiteral("P1"), QStringLiteral("张三"), QStringLiteral("包租"), QStringLiteral("等待")});
    TopUpScreen s(t.db(), t.sink, Op);
    s.desk().setToday(day("2024-01-15"));
    QVERIFY(activate(s));
    auto *payBox = s.findChild<QWidget *>(QStringLiteral("CusPay"))->parentWidget();
    // The payment group, the pay box's parent, stays disabled until a prepaid reader is shown.
    QVERIFY(!payBox->isEnabled());

    enter(s, "Input_ReaderNum", QStringLiteral("P1"));
    QVERIFY(payBox->isEnabled());
    // The type's fixed rent, item count and months.
    QCOMPARE(textOf(s, "FixRent"), QStringLiteral("￥200.00"));
    QCOMPARE(textOf(s, "FixedNum"), QStringLiteral("50本"));
    QCOMPARE(textOf(s, "FixedTime"), QStringLiteral("6月"));
    // The last day is six months and one day after the desk's day; the same gap holds when the
    // first day moves below.
    QCOMPARE(s.findChild<DateBox *>(QStringLiteral("LoseDate"))->date(), day("2024-07-16"));
    QVERIFY(box(s, "CusPay")->hasFocus());

    // Moving the first day moves the last one.
    auto *active = s.findChild<DateBox *>(QStringLiteral("ActiveDate"));
    active->setDate(day("2024-02-01"));
    // Called directly, as leaving the date box would.
    s.activeDateLeft();
    QCOMPARE(s.findChild<DateBox *>(QStringLiteral("LoseDate"))->date(), day("2024-08-02"));

    // From the keyboard alone: the amount, Enter, the note, Enter, and
    // Enter on 确定充值操作.
    box(s, "CusPay")->setFocus();
    box(s, "CusPay")->selectAll();
    // Typed by key clicks; the amount differs from the type's fixed rent and is stored as typed.
    QTest::keyClicks(box(s, "CusPay"), QStringLiteral("180.5"));
    QTest::keyClick(box(s, "CusPay"), Qt::Key_Return);
    QVERIFY(box(s, "Memo")->hasFocus());
    box(s, "Memo")->insert(QStringLiteral("半价'--")); // keyClicks takes Latin-1 only
    QTest::keyClick(box(s, "Memo"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), s.findChild<QWidget *>(QString::fromLatin1(DoItButton)));
    t.sink.answers.enqueue(false); // no further top-up: the screen closes
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(t.sink.lastText(), QStringLiteral("充值成功！是否继续进行充值操作？"));
    QCOMPARE(s.result(), int(QDialog::Accepted));
    QCOMPARE(f.money(QStringLiteral("select 充值金额 from 包租充值 where 读者编号='P1'")), yuan("180.50"));
    // The quote and double dash are stored as typed.
    QCOMPARE(f.text(QStringLiteral("select 备注 from 包租充值 where 读者编号='P1'")), QStringLiteral("半价'--"));
    QCOMPARE(f.date(QStringLiteral("select 失效日期 from 包租充值 where 读者编号='P1'")), day("2024-08-02"));
    QCOMPARE(f.readerStatus(QStringLiteral("P1")), QStringLiteral("正常"));
    // The available count becomes the type's 50; count only reads the single value the query
    // returns.
    QCOMPARE(f.count(QStringLiteral("select 当前可用量 from 读者资料 where 编号='P1'")), 50);
}

void TestDeskScreens::cardLossRecoveryAndCancellation()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // A second reader with a deposit of 50, refunded on cancellation.
    f.addReader({QStringLiteral("R2"), QStringLiteral("李四"), QStringLiteral("普通"), QStringLiteral("正常"), QStringLiteral("女"),
                 false, 0, 0, yuan("50")});
    {
        CardLossScreen s(t.db(), t.sink, Op);
        s.desk().setToday(day("2024-05-06"));
        QVERIFY(activate(s));
        QCOMPARE(textOf(s, "Control_date"), QStringLiteral("2024-05-06"));
        auto *lost = s.findChild<QRadioButton *>(QStringLiteral("LostCheck"));
        auto *unlost = s.findChild<QRadioButton *>(QStringLiteral("UnLostCheck"));
        // Only R2's name matches 李 at this point, so the reader is shown without a choice.
        enter(s, "Input_ReaderName", QStringLiteral("李"));
        QCOMPARE(textOf(s, "R_Num"), QStringLiteral("R2"));
        QVERIFY(lost->isChecked() && !unlost->isChecked());
        // The wrong button for a valid card: warned, the loss stays chosen.
        unlost->click();
        QCOMPARE(t.sink.lastText(), QStringLiteral("当前读者借书证处于[正常]状态，只能进行挂失操作！"));
        QVERIFY(lost->isChecked() && !unlost->isChecked());
        click(s, FirstButton);
        QCOMPARE(t.sink.lastText(), QStringLiteral("借书证挂失操作成功！"));
        QCOMPARE(f.readerStatus(QStringLiteral("R2")), QStringLiteral("挂失"));
        QVERIFY(textOf(s, "R_Num").isEmpty());

        // Back again, dated by the operator; an impossible date means today.
        enter(s, "Input_ReaderNum", QStringLiteral("R2"));
        // A card in the lost state comes up with the recovery already chosen.
        QVERIFY(unlost->isChecked() && !lost->isChecked());
        // This date fails to parse, so the recovery is recorded on the desk's day, as the query
        // below shows.
        box(s, "Control_date")->setText(QStringLiteral("2024-02-30"));
        click(s, FirstButton);
        QCOMPARE(f.readerStatus(QStringLiteral("R2")), QStringLiteral("正常"));
        // One record for the loss and one for the recovery.
        QCOMPARE(f.count(QStringLiteral("select count(*) from 读者挂失记录 where 读者编号='R2'")), 2);
        QCOMPARE(f.date(QStringLiteral("select 操作日期 from 读者挂失记录 where 操作方式='解除挂失'")), day("2024-05-06"));

        // A name that matches several readers: the reader shown before is
        // gone at once, the matches are offered, and the one chosen is shown.
        f.addReader({QStringLiteral("R3"), QStringLiteral("李五"), QStringLiteral("普通"), QStringLiteral("正常"),
                     QStringLiteral("男"), false, 0, 0, yuan("0")});
        enter(s, "Input_ReaderNum", QStringLiteral("R2"));
        QCOMPARE(textOf(s, "R_Num"), QStringLiteral("R2"));
        QStringList offered;
        bool shownWhileChoosing = true;
        // The hook receives the filled choice dialog: it records the offered numbers, notes
        // whether the panel still showed a reader, and picks row 1.
        s.chooseReader = [&](ReaderChoiceDialog &d) {
            for (int r = 0; r < d.table()->rowCount(); ++r)
                offered << d.table()->item(r, 0)->text();
            shownWhileChoosing = !textOf(s, "R_Num").isEmpty();
            d.table()->setCurrentCell(1, 0);
            d.accept();
            return true;
        };
        box(s, "Input_ReaderNum")->clear();
        enter(s, "Input_ReaderName", QStringLiteral("李"));
        QCOMPARE(offered, (QStringList{QStringLiteral("R2"), QStringLiteral("R3")}));
        QVERIFY(!shownWhileChoosing);
        QCOMPARE(textOf(s, "R_Num"), QStringLiteral("R3"));
        // Choosing none leaves no reader to act on.
        s.chooseReader = [](ReaderChoiceDialog &) { return false; };
        box(s, "Input_ReaderNum")->clear();
        enter(s, "Input_ReaderName", QStringLiteral("李"));
        QVERIFY(textOf(s, "R_Num").isEmpty());
        QVERIFY(!s.desk().reader());
    }
    {
        CardCancelScreen s(t.db(), t.sink, Op);
        s.desk().setToday(day("2024-05-07"));
        QVERIFY(activate(s));
        enter(s, "Input_ReaderNum", QStringLiteral("R2"));
        // The deposit to refund, shown as soon as the reader is called up.
        QCOMPARE(textOf(s, "BackForegift"), QStringLiteral("￥50.00"));
        box(s, "LogOutMemo")->insert(QStringLiteral("搬家"));
        click(s, FirstButton);
        QCOMPARE(t.sink.lastText(), QStringLiteral("借书证注销操作成功！"));
        QCOMPARE(f.readerStatus(QStringLiteral("R2")), QStringLiteral("注销"));
        QCOMPARE(f.money(QStringLiteral("select 退还押金 from 读者注销记录 where 读者编号='R2'")), yuan("50"));
        QCOMPARE(f.text(QStringLiteral("select 备注 from 读者注销记录 where 读者编号='R2'")), QStringLiteral("搬家"));
        // After cancelling, the panel is reset and no refund is shown.
        QCOMPARE(textOf(s, "BackForegift"), QStringLiteral("￥0.00"));
        enter(s, "Input_ReaderNum", QStringLiteral("R2"));
        // A cancelled card is refused at the look-up itself.
        QCOMPARE(t.sink.lastText(), QStringLiteral("当前编号为[R2]的读者的借书证处于[注销]状态，不能再次进行注销的操作！"));
    }
}

void TestDeskScreens::everyDeskShowsTheReader_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    // The return and renewal desks show the name written on the loan row.
    QTest::newRow("lending") << "rent" << "R1" << "普通" << "O'Brien";
    QTest::newRow("return") << "return" << "R1" << "普通" << "读者R1";
    QTest::newRow("renewal") << "renew" << "R1" << "普通" << "读者R1";
    // The top-up desk needs a prepaid reader, so W1 with the prepaid type.
    QTest::newRow("top-up") << "topup" << "W1" << "包租" << "王'五";
    QTest::newRow("card loss") << "loss" << "R1" << "普通" << "O'Brien";
    QTest::newRow("cancellation") << "logout" << "R1" << "普通" << "O'Brien";
    QTest::newRow("magazine lending") << "rent-m" << "R1" << "普通" << "O'Brien";
    QTest::newRow("magazine return") << "return-m" << "R1" << "普通" << "读者R1";
    QTest::newRow("magazine renewal") << "renew-m" << "R1" << "普通" << "读者R1";
}

// The reader panel each desk shares: the fields, read-only, filled from the
// desk's reader and emptied again.
void TestDeskScreens::everyDeskShowsTheReader()
{
    QFETCH(QString, screen);
    QFETCH(QString, reader);
    QFETCH(QString, type);
    QFETCH(QString, name);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // W1 is a waiting prepaid reader; R1 has one book loan and one magazine loan, so the return
    // and renewal desks of both kinds find a loan.
    f.addReader({QStringLiteral("W1"), QStringLiteral("王'五"), QStringLiteral("包租"), QStringLiteral("等待"), QStringLiteral("女")});
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), day("2024-03-01"), day("2024-03-31"));
    f.addMagazine(QStringLiteral("M1"), QStringLiteral("读者"));
    f.addOpenLoan(ItemKind::Magazine, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("M1"), day("2024-03-01"),
                  day("2024-03-31"));
    std::unique_ptr<QDialog> s = deskScreen(screen, t.db(), t.sink);
    // Every desk has the photo label of the shared panel.
    QVERIFY(s->findChild<QLabel *>(QStringLiteral("Pic")));
    for (const char *name : {"R_Num", "R_Name", "R_Sex", "R_Type"}) {
        QVERIFY2(box(*s, name), name);
        QVERIFY(box(*s, name)->isReadOnly());
        QVERIFY(textOf(*s, name).isEmpty());
    }
    enter(*s, "Input_ReaderNum", reader);
    QCOMPARE(textOf(*s, "R_Num"), reader);
    QCOMPARE(textOf(*s, "R_Name"), name);
    // W1 was added as 女; R1, added without a sex here, is expected to show 男.
    QCOMPARE(textOf(*s, "R_Sex"), reader == QLatin1String("W1") ? QStringLiteral("女") : QStringLiteral("男"));
    QCOMPARE(textOf(*s, "R_Type"), type);
    // An unknown number empties the panel again.
    enter(*s, "Input_ReaderNum", QStringLiteral("X9"));
    QVERIFY(textOf(*s, "R_Num").isEmpty());
    QVERIFY(textOf(*s, "R_Name").isEmpty());
}

void TestDeskScreens::magazineLendingFromTheKeyboard()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // Two issues; M2's plain ISSN 10031049CN is what the twelve-character search below matches.
    f.addMagazine(QStringLiteral("M1"), QStringLiteral("读者"), QStringLiteral("ISSN1671-3338"), QStringLiteral("在馆"),
                  QStringLiteral("1671-3338"), QStringLiteral("2024年第7期"));
    f.addMagazine(QStringLiteral("M2"), QStringLiteral("知音"), QStringLiteral("ISSN1003-1049"), QStringLiteral("在馆"),
                  QStringLiteral("10031049CN"), QStringLiteral("2024年第8期"));
    LendingScreen s(t.db(), t.sink, Op, ItemKind::Magazine);
    s.desk().setToday(day("2024-07-01"));
    QVERIFY(activate(s));
    // The magazine screen takes its own object name and caption.
    QCOMPARE(s.objectName(), QStringLiteral("frmRentMagazine"));
    QCOMPARE(s.windowTitle(), QStringLiteral("借阅期刊"));
    QCOMPARE(s.findChild<QPushButton *>(QStringLiteral("RzBitBtn3"))->text(), QStringLiteral("借出列表中的期刊(&S)"));
    QCOMPARE(s.findChild<QPushButton *>(QStringLiteral("SeeHistory"))->text(), QStringLiteral("查看当前读者未还的期刊信息(&F)"));
    // No card reader device: the button is not offered.
    QVERIFY(!s.findChild<QPushButton *>(QStringLiteral("B_ReadCard"))->isVisible());

    enter(s, "Input_ReaderNum", QStringLiteral("R1"));
    // R1 holds nothing in this test, so all three remain.
    QCOMPARE(textOf(s, "CountLimit"), QStringLiteral("3本"));
    enter(s, "Input_BookNum", QStringLiteral("M1"));
    // A 12-character ISSN: its first ten characters begin M2's plain ISSN.
    enter(s, "Input_BookISBN", QStringLiteral("10031049CN99"));
    QCOMPARE(list(s)->topLevelItemCount(), 2);
    QTreeWidgetItem *row = list(s)->topLevelItem(0);
    QCOMPARE(row->text(0), QStringLiteral("M1"));
    QCOMPARE(row->text(2), QStringLiteral("ISSN1671-3338"));
    QCOMPARE(row->text(3), QStringLiteral("2024年第7期"));
    // Due 30 days after the desk's day.
    QCOMPARE(row->text(6), QStringLiteral("2024-07-31"));
    t.sink.clear();
    click(s, DoItButton);
    QCOMPARE(t.sink.texts(), (QStringList{QStringLiteral("是否确定将期刊借阅列表中列举的期刊借出？"), QStringLiteral("期刊借出操作成功！")}));
    QCOMPARE(f.openLoans(ItemKind::Magazine, QStringLiteral("R1")), 2);
    // The issue is copied onto the loan row.
    QCOMPARE(f.text(QStringLiteral("select 刊次 from 期刊借阅信息 where 期刊编号='M2'")), QStringLiteral("2024年第8期"));
    QCOMPARE(list(s)->topLevelItemCount(), 0);
    QVERIFY(box(s, "Input_ReaderNum")->hasFocus());
}

void TestDeskScreens::magazineListsPlaceTheIssue_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("lending") << "rent-m"
                             << words("期刊编号 期刊名称 标准ISSN 刊次 分类名 借阅日期 应还日期");
    QTest::newRow("renewal") << "renew-m"
                             << words("期刊编号 期刊名称 标准ISSN 刊次 分类名 借阅日期 应还日期 id");
    QTest::newRow("return") << "return-m"
                            << words("期刊编号 期刊名称 刊次 借阅日期 应还日期 天数 租金 超期 罚金 计费说明 id");
    QTest::newRow("book return") << "return"
                                 << words("图书编号 图书名称 借阅日期 应还日期 天数 租金 超期 罚金 计费说明 id");
}

void TestDeskScreens::magazineListsPlaceTheIssue()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, captions);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    f.addMagazine(QStringLiteral("M1"), QStringLiteral("读者"), QString(), QStringLiteral("在馆"), QString(), QStringLiteral("第3期"));
    f.addOpenLoan(ItemKind::Magazine, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("M1"), day("2024-03-01"),
                  day("2024-03-31"));
    // The loan row carries the same issue as the copy.
    t.db().exec(QStringLiteral("update 期刊借阅信息 set 刊次='第3期'"));
    // A book loan too, for the book return screen.
    f.addOpenLoan(QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), day("2024-03-01"), day("2024-03-31"));
    std::unique_ptr<QDialog> s = deskScreen(screen, t.db(), t.sink);
    QTreeWidget *l = list(*s);
    QStringList shown;
    for (int i = 0; i < l->columnCount(); ++i)
        shown << l->headerItem()->text(i);
    QCOMPARE(shown, captions);
    // The lending screens list nothing until a reader and items are given, so only their captions
    // are checked.
    if (screen.startsWith(QLatin1String("rent")))
        return;
    enter(*s, "Input_ReaderNum", QStringLiteral("R1"));
    QVERIFY(l->topLevelItemCount() >= 1);
    const int issue = int(captions.indexOf(QStringLiteral("刊次")));
    // The book return has no 刊次 column, so indexOf gives -1 and this check is skipped.
    if (issue >= 0)
        QCOMPARE(l->topLevelItem(0)->text(issue), QStringLiteral("第3期"));
    // The id column is present but hidden on every screen that lists loans.
    QVERIFY(l->isColumnHidden(int(captions.indexOf(QStringLiteral("id")))));
}

void TestDeskScreens::readCardOnlyWithADevice()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    LendingScreen s(t.db(), t.sink, Op, ItemKind::Magazine);
    QVERIFY(activate(s));
    auto *read = s.findChild<QPushButton *>(QStringLiteral("B_ReadCard"));
    QVERIFY(read && !read->isVisible());
    bool works = true;
    // The device callback writes the number read and returns whether reading worked; installing
    // one makes the button visible.
    s.setCardReader([&works](QString &number) {
        number = QStringLiteral("R1");
        return works;
    });
    QVERIFY(read->isVisible());
    read->click();
    QCOMPARE(textOf(s, "R_Num"), QStringLiteral("R1"));
    works = false;
    // A failing read is reported as an error.
    read->click();
    QCOMPARE(t.sink.lastText(), QStringLiteral("读卡失败！"));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
    // F2 still goes to the reader number box.
    QTest::keyClick(&s, Qt::Key_F2);
    QVERIFY(box(s, "Input_ReaderNum")->hasFocus());
}

void TestDeskScreens::refusedNumberIsNotLeftForTheNextReader()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    // A type allowing one item, for R2.
    f.addType({QStringLiteral("一本"), 1, 30});
    f.addReader({QStringLiteral("R2"), QStringLiteral("乙"), QStringLiteral("一本")});
    f.addReader({QStringLiteral("R3"), QStringLiteral("丙"), QStringLiteral("普通")});
    LendingScreen s(t.db(), t.sink, Op);
    QVERIFY(activate(s));
    enter(s, "Input_ReaderNum", QStringLiteral("R2"));
    enter(s, "Input_BookNum", QStringLiteral("B1"));
    enter(s, "Input_BookNum", QStringLiteral("B2"));
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前读者目前只能借阅1本图书！"));
    QCOMPARE(textOf(s, "Input_BookNum"), QStringLiteral("B2")); // kept for this reader
    // Calling up another reader empties all three look-up boxes, so R2's refused number does not
    // carry over to R3.
    enter(s, "Input_ReaderNum", QStringLiteral("R3"));
    QCOMPARE(textOf(s, "R_Num"), QStringLiteral("R3"));
    QVERIFY(textOf(s, "Input_BookNum").isEmpty());
    QVERIFY(textOf(s, "Input_BookISBN").isEmpty());
    QVERIFY(textOf(s, "Input_BookName").isEmpty());
}

void TestDeskScreens::overdueListFetchesAsItScrolls()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    const QDate today = day("2024-05-10");
    // 450 loans due yesterday, one due today (not overdue), one returned.
    for (int i = 0; i < 450; ++i) {
        const QString m = QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0'));
        f.addMagazine(m, QStringLiteral("刊"));
        f.addOpenLoan(ItemKind::Magazine, QStringLiteral("R1"), QStringLiteral("普通"), m, day("2024-04-01"), day("2024-05-09"));
    }
    f.addMagazine(QStringLiteral("T1"), QStringLiteral("刊"));
    f.addOpenLoan(ItemKind::Magazine, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("T1"), day("2024-04-10"), today);
    // M000 returned, so 449 of the 450 loans due yesterday stay overdue.
    t.db().exec(QStringLiteral("update 期刊借阅信息 set 状态='已还' where 期刊编号='M000'"));

    OverdueList list(t.db(), ItemKind::Magazine, today);
    // Due yesterday counts as overdue, due today does not: 450 minus the returned one is 449.
    QCOMPARE(list.count(), 449);
    OverdueListDialog d(t.db(), t.sink, ItemKind::Magazine, today, list.count());
    QCOMPARE(d.objectName(), QStringLiteral("frmMagazineRentOutTime"));
    QCOMPARE(d.windowTitle(), QStringLiteral("期刊到期未还信息"));
    GridModel *m = d.grid()->model();
    // Only the first batch is read at first.
    QCOMPARE(m->rowCount(), OverdueList::BatchSize);
    QCOMPARE(m->footerText(0, 0), QStringLiteral("汇总:"));
    // The footer already shows the full count, passed in before the remaining rows are read.
    QCOMPARE(m->footerText(0, 1), QStringLiteral("449条"));
    // M000 is returned, so the first row is M001.
    QCOMPARE(m->text(0, 5), QStringLiteral("M001"));
    QCOMPARE(m->text(0, 9), QStringLiteral("2024-05-09"));
    QVERIFY(m->canFetchMore({}));
    // Scrolling to the bottom reads at least one more batch.
    d.grid()->view()->scrollToBottom();
    QVERIFY(m->rowCount() > OverdueList::BatchSize);
    m->fetchAll();
    QCOMPARE(m->rowCount(), 449);
    QVERIFY(!m->canFetchMore({}));
    QCOMPARE(m->text(448, 5), QStringLiteral("M449"));
    QCOMPARE(m->footerText(0, 1), QStringLiteral("449条"));
    // The model's consistency is checked once all rows are in.
    QAbstractItemModelTester tester(m);

    // Nothing overdue: the operator is told; the automatic opening says nothing.
    t.sink.clear();
    OverdueListDialog::showOverdue(t.db(), t.sink, ItemKind::Book, true, nullptr, today);
    QCOMPARE(t.sink.texts(), QStringList{QStringLiteral("暂无到期未还的图书信息!")});
    OverdueListDialog::showOverdue(t.db(), t.sink, ItemKind::Book, false, nullptr, today);
    // The automatic opening added no message.
    QCOMPARE(t.sink.entries.size(), 1);
}

void TestDeskScreens::overdueListSortedThenPrintedHoldsEveryLoanOnce_data()
{
    QTest::addColumn<int>("column"); // the title clicked
    QTest::addColumn<int>("clicks");
    QTest::newRow("by item number") << 5 << 1;
    QTest::newRow("by item number, descending") << 5 << 2;
    QTest::newRow("by reader number") << 1 << 1;
    QTest::newRow("by due date, descending") << 9 << 2;
}

void TestDeskScreens::overdueListSortedThenPrintedHoldsEveryLoanOnce()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    stock(f);
    const QDate today = day("2024-05-10");
    {
        // 430 overdue loans; item and reader numbers and due days run in
        // another order than the loans were made.
        Transaction tx(t.db());
        for (int i = 0; i < 430; ++i) {
            // i × 7919 mod 1009 differs for every i below 1009, since 1009 is prime and does not
            // divide 7919, so the 430 book numbers never repeat; i = 1 gives B0856.
            const QString b = QStringLiteral("B%1").arg((i * 7919) % 1009, 4, 10, QLatin1Char('0'));
            f.addBook(b, QStringLiteral("书"));
            // Readers R0 to R96 come from i × 31 mod 97; due days run 0 to 36 days after the base
            // due day, the latest still three days before the desk's day.
            f.addOpenLoan(ItemKind::Book, QStringLiteral("R%1").arg((i * 31) % 97), QStringLiteral("普通"), b, day("2024-03-01"),
                          day("2024-04-01").addDays((i * 13) % 37));
        }
        tx.commit();
    }
    QSet<qint64> overdue;
    // The ids expected: open loans due before the desk's day.
    QSqlQuery q = t.db().exec(QStringLiteral("select ID from 图书借阅信息 where 状态=? and 应还日期<?"), {QStringLiteral("未还"), today});
    while (q.next())
        overdue.insert(q.value(0).toLongLong());
    QCOMPARE(overdue.size(), 430);

    OverdueListDialog d(t.db(), t.sink, ItemKind::Book, today, OverdueList(t.db(), ItemKind::Book, today).count());
    GridModel *m = d.grid()->model();
    QCOMPARE(m->rowCount(), OverdueList::BatchSize);
    // One click sorts ascending, a second descending.
    for (int i = 0; i < clicks; ++i)
        d.grid()->sortByColumn(column);
    m->fetchAll(); // what printing does first
    const PageRows &page = m->page();
    QSet<qint64> shown;
    // keyColumn holds the loan id; with the row count equal to the set size and the sets equal,
    // each overdue loan appears exactly once.
    for (const QVariantList &r : page.rows)
        shown.insert(r.value(page.keyColumn).toLongLong());
    QCOMPARE(page.rows.size(), overdue.size());
    QCOMPARE(shown, overdue);
    QCOMPARE(m->footerText(0, 1), QStringLiteral("430条"));
    for (int r = 1; r < m->rowCount(); ++r) {
        const QString a = m->text(r - 1, column), b = m->text(r, column);
        // Neighbouring cells are compared as text, the order the grid is expected to keep.
        QVERIFY2(clicks == 1 ? a <= b : a >= b, qPrintable(a + QLatin1Char(' ') + b));
    }
}

// The waiting reservations of both kinds, by shelf and then the oldest,
// each with its last pick-up day; fulfilled and void ones are not listed.
void TestDeskScreens::waitingReservationsByShelf()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    // Copies in the 预定 state, as a waiting reservation leaves them.
    f.addBook(QStringLiteral("B1"), QStringLiteral("围城"), QString(), QStringLiteral("预定"));
    f.addBook(QStringLiteral("B2"), QStringLiteral("O'Brien's \"书\""), QString(), QStringLiteral("预定"));
    f.addMagazine(QStringLiteral("M1"), QStringLiteral("读者"), QString(), QStringLiteral("预定"));
    t.db().exec(QStringLiteral("update 图书资料 set 存放位置=? where 图书编号='B1'"), {QStringLiteral("二楼B区")});
    t.db().exec(QStringLiteral("update 图书资料 set 存放位置=? where 图书编号='B2'"), {QStringLiteral("一楼A区")});
    t.db().exec(QStringLiteral("update 期刊资料 set 存放位置=? where 期刊编号='M1'"), {QStringLiteral("二楼B区")});
    // Writes reservation rows directly, each with the same title recorded at reservation time.
    const auto reserve = [&](const char *reader, const char *item, const char *kind, const char *on, const char *status) {
        t.db().exec(QStringLiteral("insert into 预定记录 (读者编号,读者姓名,书籍编号,书籍名称,类型,预定日期,状态) values (?,?,?,?,?,?,?)"),
                    {QString::fromUtf8(reader), QString(QStringLiteral("读者") + QString::fromUtf8(reader)), QString::fromUtf8(item),
                     QStringLiteral("预定时的名称"), QString::fromUtf8(kind), day(on), QString::fromUtf8(status)});
    };
    reserve("R1", "B1", "图书", "2026-12-12", "有效");
    reserve("R2", "M1", "期刊", "2026-12-11", "有效");
    reserve("R3", "B2", "图书", "2026-12-13", "有效");
    reserve("R4", "B9", "图书", "2026-12-10", "有效"); // the copy was deleted since
    // Neither 失效 nor 生效 reservations are listed.
    reserve("R5", "B1", "图书", "2026-12-01", "失效");
    reserve("R6", "B2", "图书", "2026-12-01", "生效");

    const QList<WaitingReservation> list = waitingReservations(t.db());
    QStringList order;
    for (const WaitingReservation &w : list)
        order << w.location + QLatin1Char('/') + w.itemNumber + QLatin1Char('/') + w.reader;
    // The deleted copy's reservation has no shelf and sorts first; on one shelf the older
    // reservation, M1, comes before B1.
    QCOMPARE(order, (QStringList{QStringLiteral("/B9/R4"), QStringLiteral("一楼A区/B2/R3"), QStringLiteral("二楼B区/M1/R2"),
                                 QStringLiteral("二楼B区/B1/R1")}));
    // With the copy gone, the title recorded with the reservation is shown; otherwise the copy's
    // current title is.
    QCOMPARE(list.at(0).title, QStringLiteral("预定时的名称"));
    QCOMPARE(list.at(1).title, QStringLiteral("O'Brien's \"书\""));
    QCOMPARE(list.at(2).kind, QStringLiteral("期刊"));
    // The last pick-up day is three days after the reservation day; the dialog's column 8 shows
    // the same gap for B1.
    QCOMPARE(list.at(2).pickUpBy(), day("2026-12-14"));
    QCOMPARE(list.at(3).copyStatus, QStringLiteral("预定"));

    WaitingReservationsDialog w(t.db(), t.sink);
    QCOMPARE(w.windowTitle(), QStringLiteral("待取预定书刊"));
    QCOMPARE(w.grid()->model()->rowCount(), 4);
    QCOMPARE(w.grid()->model()->value(1, 4).toString(), QStringLiteral("O'Brien's \"书\""));
    QCOMPARE(toDate(w.grid()->model()->value(3, 8)), day("2026-12-15"));
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("L_Note"))->text().contains(QStringLiteral("已借出书刊的排队预定不予保留")));
    // A picture of the dialog is saved only when QANDOR_SHOT_DIR is set.
    if (!qEnvironmentVariableIsEmpty("QANDOR_SHOT_DIR")) {
        w.show();
        w.grab().save(qEnvironmentVariable("QANDOR_SHOT_DIR") + QStringLiteral("/reservations.png"));
    }
}

// The screens are widgets, so this test needs a full application.
QTEST_MAIN(TestDeskScreens)
#include "tst_deskscreens.moc"
