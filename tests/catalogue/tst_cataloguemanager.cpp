#include "catalogue/bookeditordialog.h"
#include "catalogue/bookeditorlogic.h"
#include "catalogue/cataloguemanagerscreen.h"
#include "catalogue/magazineeditorlogic.h"
#include "support/testdb.h"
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

QString s(const char *t) { return QString::fromUtf8(t); }

CatalogueContext context(TestDb &t)
{
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    return ctx;
}

qint64 addBook(Database &db, const QString &number, const QString &classCode, const QString &status = s("在馆"))
{
    return db.insertReturningId(s("insert into 图书资料 (图书编号,图书名称,分类号,状态) values (?,?,?,?)"),
                                {number, QString(s("书") + number), classCode, status}, s("ID"));
}

void addClass(Database &db, const QString &code, qint64 parent = 0)
{
    db.exec(s("insert into 书籍类别 (父类,分类号,分类名) values (?,?,?)"), {parent, code, QString(s("类") + code)});
}

QStringList shownClasses(const CatalogueManagerScreen &m)
{
    QStringList out;
    const GridModel *model = m.grid()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->text(r, 4); // 分类号
    out.sort();
    return out;
}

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
};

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
    addClass(t.db(), node);
    addClass(t.db(), s("Z9"));

    CatalogueManagerScreen m(context(t), CatalogueManager::Kind::books(), 100);
    QCOMPARE(m.grid()->model()->rowCount(), books.size());
    QTreeWidgetItem *item = nodeOf(m.tree(), node);
    QVERIFY(item);
    m.treeNodeChosen(item);
    QCOMPARE(shownClasses(m), listed);
    QCOMPARE(m.positionLabel()->text(), s("页数:第1页/共1页"));
    m.findChild<QToolButton *>(s("ShowAllButton"))->click();
    QCOMPARE(m.grid()->model()->rowCount(), books.size());
}

void TestCatalogueManager::treeComesFromTheClassTable()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    CatalogueContext ctx = context(t);
    ctx.treeFile = dir.filePath(s("BFA.dat"));
    // This desk's cache still holds a class another desk has since deleted.
    QFile stale(ctx.treeFile);
    QVERIFY(stale.open(QIODevice::WriteOnly));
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
    m.showEditor = [&](QDialog &) { return ++editorsShown, int(QDialog::Rejected); };
    t.db().exec(s("insert into 期刊资料 (期刊编号,期刊名称,状态) values ('M1','读者','在馆')"));
    m.showAll();
    const QModelIndex cell = m.grid()->model()->index(0, 1);

    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QVERIFY(m.findChild<QToolButton *>(s("EditButton"))->isVisible());
    emit m.grid()->view()->doubleClicked(cell);
    QCOMPARE(editorsShown, 1);

    m.setQueryMode(true);
    QApplication::processEvents();
    for (const char *b : {"AddButton", "EditButton", "DelButton"})
        QVERIFY(!m.findChild<QToolButton *>(QString::fromLatin1(b))->isVisible());
    QVERIFY(m.findChild<QToolButton *>(s("AFindButton"))->isVisible());
    emit m.grid()->view()->doubleClicked(cell);
    QCOMPARE(editorsShown, 1);
}

void TestCatalogueManager::deleteRefusesLentCopies_data()
{
    QTest::addColumn<QString>("status");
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
    t.sink.clear();
    m.findChild<QToolButton *>(s("DelButton"))->click();
    QCOMPARE(t.sink.entries.first().text, s("是否确定要删除当前选中的书名为:《书00001》的图书信息?"));
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料 where 图书编号='00001'")).toInt(), deleted ? 0 : 1);
    QCOMPARE(m.grid()->model()->rowCount(), deleted ? 1 : 2);
    if (!deleted) {
        QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);
        QVERIFY(t.sink.lastText().contains(s("不能删除")));
    }
    // No answer: nothing is deleted.
    t.sink.clear();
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
    auto other = t.openSecondConnection();
    other->exec(s("delete from 图书资料 where ID=?"), {id});

    t.sink.clear();
    m.editRecord();
    QVERIFY(t.sink.lastText().contains(s("已不存在")));
    QCOMPARE(m.grid()->model()->rowCount(), 0); // the list was refreshed
    t.sink.clear();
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
    CatalogueManagerScreen m(context(t), CatalogueManager::Kind::books(), 2);
    m.pages()->next(); // the operator is on the second page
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
    QCOMPARE(m.positionLabel()->text(), s("页数:第1页/共3页"));
    const qint64 newest = t.db().scalar(s("select max(ID) from 图书资料")).toLongLong();
    QCOMPARE(m.currentId(), newest);
}

void TestCatalogueManager::renumberingRefusedWhileLent_data()
{
    QTest::addColumn<bool>("books");
    QTest::addColumn<QString>("loan");
    QTest::addColumn<bool>("renumbered");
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
    QVERIFY(logic->beginEdit(id));
    // A change that keeps the number is always saved.
    logic->record.insert(kind.titleCol, s("新名"));
    QVERIFY(logic->save());
    logic->record.insert(kind.numCol, s("00009"));
    QCOMPARE(logic->save(), renumbered);
    QCOMPARE(t.db().scalar(s("select ") + kind.numCol + s(" from ") + kind.table + s(" where ID=?"), {id}).toString(),
             renumbered ? s("00009") : s("00001"));
    QCOMPARE(t.db().scalar(s("select ") + kind.titleCol + s(" from ") + kind.table + s(" where ID=?"), {id}).toString(), s("新名"));
    if (!renumbered)
        QVERIFY(t.sink.lastText().contains(s("已借出")));
}

QTEST_MAIN(TestCatalogueManager)
#include "tst_cataloguemanager.moc"
