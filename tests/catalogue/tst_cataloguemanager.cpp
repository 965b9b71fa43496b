/*
 * Exercises the catalogue manager screen, the CatalogueManager behind it and the book and magazine
 * editor logic, each test against its own test database. Each test creates the delivered schema,
 * inserts rows with the helpers below, then drives the screen through its slots and buttons or
 * calls the logic objects directly. Messages go to the recording sink named in the context, so
 * tests read its entries and queue answers for confirmations. showEditor is replaced so editor
 * dialogs run without a modal loop. WriteProbeSink stands in for the sink where another connection
 * must be able to write to a copy while a message is up.
 */
#include "catalogue/bookeditordialog.h"
#include "catalogue/bookeditorlogic.h"
#include "catalogue/cataloguemanagerscreen.h"
#include "catalogue/magazineeditorlogic.h"
#include "reports/listscreenparts.h"
#include "support/testdb.h"
#include "support/writeprobesink.h"
#include "widgets/datagrid.h"
#include "widgets/pagedlist.h"
#include "widgets/treetablewidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

// The SQL, column names and expected messages are Chinese, so every literal is built from UTF-8
// through this helper.
QString s(const char *t) { return QString::fromUtf8(t); }

// The context carries only the test database and its recording sink; treeFile keeps its default
// unless a test sets it.
CatalogueContext context(TestDb &t)
{
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    return ctx;
}

// Inserts one copy whose title is "书" followed by its number, and returns the new ID. Status
// defaults to 在馆, the on-shelf state the delete tests treat as deletable.
qint64 addBook(Database &db, const QString &number, const QString &classCode, const QString &status = s("在馆"))
{
    return db.insertReturningId(s("insert into 图书资料 (图书编号,图书名称,分类号,状态) values (?,?,?,?)"),
                                {number, QString(s("书") + number), classCode, status}, s("ID"));
}

// The class name is "类" followed by the code; parent defaults to 0.
void addClass(Database &db, const QString &code, qint64 parent = 0)
{
    db.exec(s("insert into 书籍类别 (父类,分类号,分类名) values (?,?,?)"), {parent, code, QString(s("类") + code)});
}

// Reads the class number column of every row on the grid's current page and sorts it, so
// comparisons do not depend on the list order.
QStringList shownClasses(const CatalogueManagerScreen &m)
{
    QStringList out;
    const GridModel *model = m.grid()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->text(r, 4); // 分类号
    out.sort();
    return out;
}

// Walks every item of the tree and returns the first one whose node info carries the code, or null
// when no node matches.
QTreeWidgetItem *nodeOf(QTreeWidget *tree, const QString &code)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const auto info = TreeTableWidget::nodeInfo(*it); info && info->code == code)
            return *it;
    return nullptr;
}

} // namespace

class TestCatalogueManager : public QObject {
    Q_OBJECT
private slots:
    void classNodeListsItsSubtree_data();
    void classNodeListsItsSubtree();
    void treeComesFromTheClassTable();
    void queryModeHidesTheEditCommands();
    void deleteRefusesLentCopies_data();
    void deleteRefusesLentCopies();
    void deleteOfCopyGoneAtAnotherDesk();
    void addThroughEditorSelectsTheNewCopy();
    void renumberingRefusedWhileLent_data();
    void renumberingRefusedWhileLent();
    void deleteRefusesReservedCopies_data();
    void deleteRefusesReservedCopies();
    void refusalsLeaveOtherDesksFree_data();
    void refusalsLeaveOtherDesksFree();
    void changeAndDeleteStayOnThePage();
};

// The mix holds near-prefixes (I21, I247.5 under I2), a dash, SQL wildcard characters and a
// lowercase i2. The expected lists show that a node matches class numbers starting with its code,
// that the match is literal and case-sensitive, and that A_ must not match AB1 nor 5% match 5x.
void TestCatalogueManager::classNodeListsItsSubtree_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("books");   // class numbers of the copies
    QTest::addColumn<QStringList>("listed");
    const QStringList mix{s("I2"), s("I21"), s("I247.5"), s("I3"), s("TP3-61"), s("TP3"), s("A_1"), s("AB1"), s("5%"),
                          s("5x"), s("i2")};
    QTest::newRow("a class lists its sub-classes") << s("I2") << mix << QStringList{s("I2"), s("I21"), s("I247.5")};
    QTest::newRow("a dash is part of the number") << s("TP3-61") << mix << QStringList{s("TP3-61")};
    QTest::newRow("underscore taken literally") << s("A_") << mix << QStringList{s("A_1")};
    QTest::newRow("percent taken literally") << s("5%") << mix << QStringList{s("5%")};
    // An empty class number applies no filter, so every copy stays listed.
    QTest::newRow("a class without a number lists everything") << QString() << QStringList{s("I2"), s("I3")}
                                                                << QStringList{s("I2"), s("I3")};
}

void TestCatalogueManager::classNodeListsItsSubtree()
{
    QFETCH(QString, node);
    QFETCH(QStringList, books);
    QFETCH(QStringList, listed);
    QANDOR_TESTDB(t);
    t.createDelivered();
    for (int i = 0; i < books.size(); ++i)
        addBook(t.db(), QString::number(i + 1), books.at(i));
    // Z9 has no copies and only puts a second class into the tree.
    addClass(t.db(), node);
    addClass(t.db(), s("Z9"));

    // A page size of 100 keeps every copy on one page, which the position label check relies on.
    CatalogueManagerScreen m(context(t), CatalogueManager::Kind::books(), 100);
    QCOMPARE(m.grid()->model()->rowCount(), books.size());
    QTreeWidgetItem *item = nodeOf(m.tree(), node);
    QVERIFY(item);
    // Choosing the node filters the grid to its subtree and goes back to page 1 of 1.
    m.treeNodeChosen(item);
    QCOMPARE(shownClasses(m), listed);
    QCOMPARE(m.positionLabel()->text(), s("页数:第1页/共1页"));
    // Show all drops the class filter and lists every copy again.
    m.findChild<QToolButton *>(s("ShowAllButton"))->click();
    QCOMPARE(m.grid()->model()->rowCount(), books.size());
}

void TestCatalogueManager::treeComesFromTheClassTable()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    CatalogueContext ctx = context(t);
    // The cache file lives in a temporary directory, so the test never writes outside it.
    ctx.treeFile = dir.filePath(s("BFA.dat"));
    // This desk's cache still holds a class another desk has since deleted.
    QFile stale(ctx.treeFile);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // QQ9 exists only in this file, never in the class table, so finding it in the tree would show
    // the tree was read from the cache.
    stale.write("QQ9-Old\r\n");
    stale.close();
    addClass(t.db(), s("I"));
    t.db().exec(s("insert into 书籍类别 (父类,分类号,分类名) select ID,'I2','文学' from 书籍类别 where 分类号='I'"));

    CatalogueManagerScreen m(ctx, CatalogueManager::Kind::books(), 100);
    QVERIFY(nodeOf(m.tree(), s("I2")));
    QVERIFY(!nodeOf(m.tree(), s("QQ9")));
    // The cache is rewritten from the table for the pickers of this desk.
    QFile cache(ctx.treeFile);
    QVERIFY(cache.open(QIODevice::ReadOnly));
    const QByteArray cached = cache.readAll();
    QVERIFY(cached.contains("I2"));
    QVERIFY(!cached.contains("QQ9"));

    // The toggle hides the tree panel and swaps its text between show and hide.
    auto *toggle = m.findChild<QToolButton *>(s("ShowTreeButton"));
    toggle->click();
    QCOMPARE(toggle->text(), s("显示类型树"));
    QVERIFY(m.findChild<QWidget *>(s("TreePanel"))->isHidden());
    toggle->click();
    QCOMPARE(toggle->text(), s("隐藏类型树"));
}

void TestCatalogueManager::queryModeHidesTheEditCommands()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    CatalogueManagerScreen m(context(t), CatalogueManager::Kind::magazines(), 100);
    int editorsShown = 0;
    // Counts editor openings and always rejects, so nothing is ever saved.
    m.showEditor = [&](QDialog &) { return ++editorsShown, int(QDialog::Rejected); };
    t.db().exec(s("insert into 期刊资料 (期刊编号,期刊名称,状态) values ('M1','读者','在馆')"));
    m.showAll();
    const QModelIndex cell = m.grid()->model()->index(0, 1);

    // isVisible stays false for widgets of a window that is not shown, so the screen must be
    // exposed before the checks.
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QVERIFY(m.findChild<QToolButton *>(s("EditButton"))->isVisible());
    // In normal mode a double-click on a row opens the editor.
    emit m.grid()->view()->doubleClicked(cell);
    QCOMPARE(editorsShown, 1);

    m.setQueryMode(true);
    QApplication::processEvents();
    for (const char *b : {"AddButton", "EditButton", "DelButton"})
        QVERIFY(!m.findChild<QToolButton *>(QString::fromLatin1(b))->isVisible());
    QVERIFY(m.findChild<QToolButton *>(s("AFindButton"))->isVisible());
    // In query mode the double-click is ignored, so the count stays at 1.
    emit m.grid()->view()->doubleClicked(cell);
    QCOMPARE(editorsShown, 1);
}

void TestCatalogueManager::deleteRefusesLentCopies_data()
{
    QTest::addColumn<QString>("status");
    // Either an open loan (未还) or a lent status (借出) on its own is enough to refuse. A returned
    // loan (已还) blocks nothing.
    QTest::addColumn<QString>("loan"); // state of a loan of the copy; empty: none
    QTest::addColumn<bool>("deleted");
    QTest::newRow("in the library") << s("在馆") << QString() << true;
    QTest::newRow("returned loan") << s("在馆") << s("已还") << true;
    QTest::newRow("lent") << s("借出") << s("未还") << false;
    QTest::newRow("open loan, status not yet lent") << s("在馆") << s("未还") << false;
    QTest::newRow("lent, loan row missing") << s("借出") << QString() << false;
}

void TestCatalogueManager::deleteRefusesLentCopies()
{
    QFETCH(QString, status);
    QFETCH(QString, loan);
    QFETCH(bool, deleted);
    QANDOR_TESTDB(t);
    t.createDelivered();
    addBook(t.db(), s("00001"), s("I2"), status);
    addBook(t.db(), s("00002"), s("I2"));
    if (!loan.isEmpty())
        t.db().exec(s("insert into 图书借阅信息 (状态,图书编号) values (?,?)"), {loan, s("00001")});

    CatalogueManagerScreen m(context(t), CatalogueManager::Kind::books(), 100);
    m.grid()->view()->setCurrentIndex(m.grid()->model()->index(1, 0)); // 00001 (newest first)
    // Clearing the sink makes the confirmation the first entry.
    t.sink.clear();
    m.findChild<QToolButton *>(s("DelButton"))->click();
    // No answer is queued here, yet the deletable rows are deleted, so the confirmation question
    // always comes before any refusal.
    QCOMPARE(t.sink.entries.first().text, s("是否确定要删除当前选中的书名为:《书00001》的图书信息?"));
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料 where 图书编号='00001'")).toInt(), deleted ? 0 : 1);
    // The grid is read again after the delete, so its row count follows the table.
    QCOMPARE(m.grid()->model()->rowCount(), deleted ? 1 : 2);
    if (!deleted) {
        QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);
        QVERIFY(t.sink.lastText().contains(s("不能删除")));
    }
    // No answer: nothing is deleted.
    t.sink.clear();
    // A queued false answers no to the confirmation.
    t.sink.answers.enqueue(false);
    m.grid()->view()->setCurrentIndex(m.grid()->model()->index(0, 0));
    m.deleteRecord();
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料 where 图书编号='00002'")).toInt(), 1);
}

void TestCatalogueManager::deleteOfCopyGoneAtAnotherDesk()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    const qint64 id = addBook(t.db(), s("00001"), s("I2"));
    CatalogueManagerScreen m(context(t), CatalogueManager::Kind::books(), 100);
    // The second connection plays another desk deleting the row that this screen still lists.
    auto other = t.openSecondConnection();
    other->exec(s("delete from 图书资料 where ID=?"), {id});

    t.sink.clear();
    // Editing a row that is gone reports it and reads the list again, which leaves it empty.
    m.editRecord();
    QVERIFY(t.sink.lastText().contains(s("已不存在")));
    QCOMPARE(m.grid()->model()->rowCount(), 0); // the list was refreshed
    t.sink.clear();
    // With an empty list, both delete and edit report that there is nothing to act on.
    m.deleteRecord();
    QCOMPARE(t.sink.lastText(), s("当前图书资料息数据为空,没有可以删除的对象!"));
    m.editRecord();
    QCOMPARE(t.sink.lastText(), s("当前图书信息数据为空,没有可以修改的对象!"));
}

void TestCatalogueManager::addThroughEditorSelectsTheNewCopy()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    for (int i = 1; i <= 3; ++i)
        addBook(t.db(), QString::number(i), s("I2"));
    // Three copies at two per page give two pages.
    CatalogueManagerScreen m(context(t), CatalogueManager::Kind::books(), 2);
    m.pages()->next(); // the operator is on the second page
    // Fills in the number and name and ticks CheckTwo. The copy count goes from 3 to 5, so with
    // that box ticked the editor saves two volumes.
    m.showEditor = [](QDialog &d) {
        auto &editor = static_cast<BookEditorDialog &>(d);
        editor.findChild<QLineEdit *>(s("Book_NO"))->setText(s("90001"));
        editor.findChild<QLineEdit *>(s("Book_Name"))->setText(s("新书"));
        editor.findChild<QCheckBox *>(s("CheckTwo"))->setChecked(true);
        return editor.saveAndClose() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    m.addRecord();
    QVERIFY2(t.sink.entries.isEmpty(), qPrintable(t.sink.lastText()));
    // Two volumes saved; the list is recounted and shows the last one.
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料")).toInt(), 5);
    // Five copies at two per page make three pages. The list is newest first, so the screen moves
    // to page 1 to show the saved volume.
    QCOMPARE(m.positionLabel()->text(), s("页数:第1页/共3页"));
    const qint64 newest = t.db().scalar(s("select max(ID) from 图书资料")).toLongLong();
    QCOMPARE(m.currentId(), newest);
}

void TestCatalogueManager::renumberingRefusedWhileLent_data()
{
    QTest::addColumn<bool>("books");
    QTest::addColumn<QString>("loan");
    QTest::addColumn<bool>("renumbered");
    // The copy is marked lent only when its loan is open, see the status chosen in the insert
    // below.
    QTest::newRow("book, open loan") << true << s("未还") << false;
    QTest::newRow("book, returned loan") << true << s("已还") << true;
    QTest::newRow("magazine, open loan") << false << s("未还") << false;
    QTest::newRow("magazine, no loan") << false << QString() << true;
}

void TestCatalogueManager::renumberingRefusedWhileLent()
{
    QFETCH(bool, books);
    QFETCH(QString, loan);
    QFETCH(bool, renumbered);
    QANDOR_TESTDB(t);
    t.createDelivered();
    // Kind supplies the table, number, title and loan table names, so the same SQL serves books
    // and magazines.
    const CatalogueManager::Kind &kind = books ? CatalogueManager::Kind::books() : CatalogueManager::Kind::magazines();
    const qint64 id = t.db().insertReturningId(s("insert into ") + kind.table + s(" (") + kind.numCol + s(",") + kind.titleCol
                                                   + s(",状态) values (?,?,?)"),
                                               {s("00001"), s("旧名"), loan == s("未还") ? s("借出") : s("在馆")}, s("ID"));
    if (!loan.isEmpty())
        t.db().exec(s("insert into ") + kind.loanTable + s(" (状态,") + kind.numCol + s(") values (?,?)"), {loan, s("00001")});

    std::unique_ptr<ItemEditorLogic> logic;
    if (books)
        logic = std::make_unique<BookEditorLogic>(t.db(), t.sink, NumberRule{true, 5});
    else
        logic = std::make_unique<MagazineEditorLogic>(t.db(), t.sink, NumberRule{true, 5});
    // beginEdit loads the record by ID into record, which save writes back.
    QVERIFY(logic->beginEdit(id));
    // A change that keeps the number is always saved.
    logic->record.insert(kind.titleCol, s("新名"));
    QVERIFY(logic->save());
    // Changing the number is refused while a loan is open. The title saved just before keeps its
    // new value either way.
    logic->record.insert(kind.numCol, s("00009"));
    QCOMPARE(logic->save(), renumbered);
    QCOMPARE(t.db().scalar(s("select ") + kind.numCol + s(" from ") + kind.table + s(" where ID=?"), {id}).toString(),
             renumbered ? s("00009") : s("00001"));
    QCOMPARE(t.db().scalar(s("select ") + kind.titleCol + s(" from ") + kind.table + s(" where ID=?"), {id}).toString(), s("新名"));
    if (!renumbered)
        QVERIFY(t.sink.lastText().contains(s("已借出")));
}

void TestCatalogueManager::deleteRefusesReservedCopies_data()
{
    QTest::addColumn<QString>("copyStatus");
    // 有效 or a missing status blocks the delete. 生效 and 失效 do not, and a reservation of type 期刊
    // with the same number does not block a book.
    QTest::addColumn<QString>("reservation"); // 状态 of a reservation of 00001; empty: none; "-": no status
    QTest::addColumn<QString>("kind");          // 类型 of the reservation
    QTest::addColumn<QString>("refusal");       // empty: deleted
    // The refusal names the reader, the reader number and the reservation date taken from the
    // reservation row.
    const QString named = s("《书00001》已被读者张三（R001）于2024-05-01预定，不能删除！请待读者借出或预定失效之后再删除。");
    QTest::newRow("reserved copy, waiting reservation") << s("预定") << s("有效") << s("图书") << named;
    QTest::newRow("waiting reservation, copy still on the shelf") << s("在馆") << s("有效") << s("图书") << named;
    QTest::newRow("reservation without a status") << s("在馆") << s("-") << s("图书") << named;
    // Without a reservation row, the copy's own reserved status still refuses, with a message that
    // names no reader.
    QTest::newRow("copy marked reserved, no reservation row")
        << s("预定") << QString() << s("图书") << s("《书00001》处于预定状态，不能删除！请待读者借出或预定失效之后再删除。");
    QTest::newRow("a magazine of the same number reserved") << s("在馆") << s("有效") << s("期刊") << QString();
    QTest::newRow("fulfilled reservation") << s("在馆") << s("生效") << s("图书") << QString();
    QTest::newRow("lapsed reservation") << s("在馆") << s("失效") << s("图书") << QString();
}

void TestCatalogueManager::deleteRefusesReservedCopies()
{
    QFETCH(QString, copyStatus);
    QFETCH(QString, reservation);
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    QANDOR_TESTDB(t);
    t.createDelivered();
    const qint64 id = addBook(t.db(), s("00001"), s("I2"), copyStatus);
    if (!reservation.isEmpty()) {
        // The reservation is tied to the copy by its number and title, not by its ID. Its key
        // column is the lowercase id.
        const qint64 r = t.db().insertReturningId(s("insert into 预定记录 (读者编号,读者姓名,书籍编号,书籍名称,类型,预定日期) values (?,?,?,?,?,?)"),
                                                  {s("R001"), s("张三"), s("00001"), s("书00001"), kind, QDate(2024, 5, 1)}, s("id"));
        // A "-" leaves 状态 unset, so the column keeps whatever the table gives it.
        if (reservation != s("-"))
            t.db().exec(s("update 预定记录 set 状态=? where id=?"), {reservation, r});
    }
    // Another desk updates the copy while the answer is on the screen.
    WriteProbeSink sink(t, s("update 图书资料 set 备注信息=备注信息 where 图书编号=?"), {s("00001")});
    QVERIFY(sink.ready());
    // The manager is used without the screen, so only its own messages reach the probe sink.
    CatalogueManager manager(t.db(), sink, CatalogueManager::Kind::books());
    const CatalogueManager::Removal r = manager.remove(id);
    QCOMPARE(r, refusal.isEmpty() ? CatalogueManager::Removal::Removed : CatalogueManager::Removal::Refused);
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料 where ID=?"), {id}).toInt(), refusal.isEmpty() ? 0 : 1);
    if (!refusal.isEmpty()) {
        QCOMPARE(sink.record.lastText(), refusal);
        QCOMPARE(sink.record.lastKind(), RecordingSink::Warning);
    }
    // The list must stay empty, as the comment above requires: the other desk's write did not wait
    // during any message.
    QCOMPARE(sink.blockedWhile, QStringList());
    // A refusal makes the probe run once more than a removal does.
    QCOMPARE(sink.probes, refusal.isEmpty() ? 1 : 2);
}

void TestCatalogueManager::refusalsLeaveOtherDesksFree_data()
{
    QTest::addColumn<bool>("renumber"); // false: delete
    QTest::addColumn<QString>("shown");
    QTest::newRow("delete of a lent copy") << false << s("《书00001》已借出，尚未归还，不能删除！请归还之后再删除。");
    QTest::newRow("renumbering a lent copy") << true << s("当前图书已借出，归还之前不能修改图书编号，修改未能保存！");
}

void TestCatalogueManager::refusalsLeaveOtherDesksFree()
{
    QFETCH(bool, renumber);
    QFETCH(QString, shown);
    QANDOR_TESTDB(t);
    t.createDelivered();
    const qint64 id = addBook(t.db(), s("00001"), s("I2"), s("借出"));
    // An open loan with a reader makes both the delete and the renumbering refuse.
    t.db().exec(s("insert into 图书借阅信息 (状态,图书编号,读者编号) values (?,?,?)"), {s("未还"), s("00001"), s("R1")});
    // While the refusal is up, another desk writes to the copy: it must not wait.
    WriteProbeSink sink(t, s("update 图书资料 set 备注信息=备注信息 where 图书编号=?"), {s("00001")});
    QVERIFY(sink.ready());
    if (renumber) {
        BookEditorLogic logic(t.db(), sink, NumberRule{true, 5});
        QVERIFY(logic.beginEdit(id));
        logic.record.insert(s("图书编号"), s("00009"));
        QVERIFY(!logic.save());
    } else {
        CatalogueManager manager(t.db(), sink, CatalogueManager::Kind::books());
        QCOMPARE(manager.remove(id), CatalogueManager::Removal::Refused);
    }
    QCOMPARE(sink.record.lastText(), shown);
    QCOMPARE(sink.blockedWhile, QStringList());
    // Neither path changes the copy's number.
    QCOMPARE(t.db().scalar(s("select 图书编号 from 图书资料 where ID=?"), {id}).toString(), s("00001"));
}

void TestCatalogueManager::changeAndDeleteStayOnThePage()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QList<qint64> ids; // oldest first; the list shows newest first
    for (int i = 1; i <= 7; ++i)
        ids << addBook(t.db(), QString::number(i), s("I2"));
    // Seven copies at three per page, newest first, give the pages 7 6 5, 4 3 2 and 1.
    CatalogueManagerScreen m(context(t), CatalogueManager::Kind::books(), 3);
    m.pages()->next(); // page 2: copies 4, 3, 2
    QCOMPARE(m.positionLabel()->text(), s("页数:第2页/共3页"));
    // ids.at(2) is copy 3, the middle row of page 2.
    selectKey(*m.grid(), ids.at(2));
    m.showEditor = [](QDialog &d) {
        auto &editor = static_cast<BookEditorDialog &>(d);
        editor.findChild<QLineEdit *>(s("Book_Name"))->setText(s("改过的书名"));
        return editor.saveAndClose() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    // After editing, the screen stays on the same page with the same copy current, and the name
    // shown is read from the table.
    m.editRecord();
    QVERIFY2(t.sink.entries.isEmpty(), qPrintable(t.sink.lastText()));
    QCOMPARE(m.positionLabel()->text(), s("页数:第2页/共3页"));
    QCOMPARE(m.currentId(), ids.at(2));
    const int row = m.grid()->view()->currentIndex().row();
    QCOMPARE(m.grid()->model()->text(row, 2), s("改过的书名")); // 图书名称, read again

    // Deleting the middle copy of the page: the page is read again from its
    // top, the next copy moves up and is current.
    m.deleteRecord();
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料 where ID=?"), {ids.at(2)}).toInt(), 0);
    // Six copies at three per page leave two pages, and copy 1 moves up onto page 2.
    QCOMPARE(m.positionLabel()->text(), s("页数:第2页/共2页"));
    // ids.at(1) is copy 2, which takes the deleted row's place.
    QCOMPARE(m.currentId(), ids.at(1));
    const PageRows &page = m.grid()->model()->page();
    QList<qint64> keys;
    for (const QVariantList &r : page.rows)
        keys << r.value(page.keyColumn).toLongLong();
    // Page 2 now holds copies 4, 2 and 1; copies 7, 6 and 5 stay on page 1.
    QCOMPARE(keys, (QList<qint64>{ids.at(3), ids.at(1), ids.at(0)}));
}

QTEST_MAIN(TestCatalogueManager)
#include "tst_cataloguemanager.moc"
