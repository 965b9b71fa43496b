/*
 * Tests the class tree against a database filled with the delivered rows: the table's contents, an
 * editing screen whose adds, renames and deletes go straight to the table, and a picker dialog
 * opened with a caller name. Both screens keep a GBK text cache with one CRLF-ended line per
 * class, written as code-dash-name, where lines for classes that have a parent begin with a tab.
 * The tests read that cache back with cacheLines. They check that it matches the table after the
 * editing screen closes, and after the picker opens with a stale cache or with none.
 */
#include "catalogue/catalogueservices.h"
#include "catalogue/classtreescreen.h"
#include "catalogue/classpickerdialog.h"
#include "data/gbk.h"
#include "support/testdb.h"
#include "widgets/treetablewidget.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Turns UTF-8 literals into QString so the Chinese table, column and message texts compare
// exactly.
QString s(const char *t) { return QString::fromUtf8(t); }

// Returns the first node whose first-column text starts with textStart, searching every level, or
// nullptr when none matches; since node texts read code-dash-name, passing "TP-" finds TP itself
// and not TP3.
QTreeWidgetItem *item(QTreeWidget *tree, const QString &textStart)
{
    const auto found = tree->findItems(textStart, Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// A missing or unopenable file gives an empty list; otherwise the bytes are decoded from GBK and
// split on CRLF, and the empty piece after a trailing CRLF is dropped.
QStringList cacheLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return fromGbk(f.readAll()).split(s("\r\n"), Qt::SkipEmptyParts);
}

// Looks up a class's row ID by its code so parent IDs can be compared with it.
qint64 idOf(TestDb &t, const QString &code)
{
    return t.db().scalar(s("select ID from 书籍类别 where 分类号=?"), {code}).toLongLong();
}
} // namespace

class TestClassTree : public QObject {
    Q_OBJECT
private slots:
    void deliveredClasses();
    void editsReachTableAndCache();
    void chooserSplitsNodeText();
    void chooserWithoutCacheBuildsIt();
};

void TestClassTree::deliveredClasses()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // The delivered data has 22 top classes (parent 0), and the flag table has the same number of
    // rows.
    QCOMPARE(t.db().scalar(s("select count(*) from 书籍类别 where 父类=0")).toInt(), 22);
    QCOMPARE(t.db().scalar(s("select count(*) from ZTR_FLAG")).toInt(), 22);
    QCOMPARE(t.db().scalar(s("select 分类名 from 书籍类别 where 分类号=? and 父类=0"), {s("I")}).toString(), s("文学"));
    QCOMPARE(t.db().scalar(s("select name from ZTR_FLAG where mark=?"), {s("Z")}).toString(), s("综合性图书"));
    // Every second-level class hangs under the top class its code starts with.
    QCOMPARE(t.db().scalar(s("select count(*) from 书籍类别 c, 书籍类别 p where c.父类=p.ID and ")
                               + t.db().dialect().subStrExpr(s("c.分类号"), 1, 1) + s("<>p.分类号"))
                 .toInt(),
             0);
    QCOMPARE(t.db().scalar(s("select p.分类号 from 书籍类别 c, 书籍类别 p where c.父类=p.ID and c.分类号=?"), {s("TP")})
                 .toString(),
             s("T"));
    QVERIFY(t.db().scalar(s("select count(*) from 书籍类别 where 父类<>0")).toInt() > 200);
}

void TestClassTree::editsReachTableAndCache()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    const QString cache = dir.filePath(s("database/BFA.dat"));
    {
        // The screen lives in its own block so it is destroyed before the cache is read below.
        ClassTreeScreen dlg(t.db(), t.sink, cache);
        QTreeWidget *tree = dlg.tree();
        QCOMPARE(tree->topLevelItemCount(), 22);
        QCOMPARE(tree->topLevelItem(8)->text(0), s("I-文学"));

        TreeTableWidget::selectItem(tree, tree->topLevelItem(8));
        // With false the class is added as a child of the selected node, here I, so its parent is
        // I's ID.
        QVERIFY(dlg.addClass(false, s("I247.5"), s("新体长篇小说")));
        QCOMPARE(t.db().scalar(s("select 父类 from 书籍类别 where 分类号=?"), {s("I247.5")}).toLongLong(), idOf(t, s("I")));
        // The new node is selected; a sibling of it has the same parent.
        QVERIFY(dlg.addClass(true, s("I247.7"), s("新体中篇小说")));
        QCOMPARE(t.db().scalar(s("select 父类 from 书籍类别 where 分类号=?"), {s("I247.7")}).toLongLong(), idOf(t, s("I")));
        // A sibling of a top class is a top class.
        TreeTableWidget::selectItem(tree, tree->topLevelItem(0));
        // The quotes, apostrophe and double dash in the name must reach both the table and the
        // cache unchanged, as the cache check below shows.
        QVERIFY(dlg.addClass(true, s("W"), s("O'Brien \"藏书\" --")));
        QCOMPARE(t.db().scalar(s("select 父类 from 书籍类别 where 分类号=?"), {s("W")}).toLongLong(), 0);

        TreeTableWidget::selectItem(tree, item(tree, s("TP-")));
        // Changes the selected TP node's code and name in place; the row stays a child, as the tab
        // on its cache line shows.
        QVERIFY(dlg.updateSelected(s("TP3"), s("计算技术")));
        QCOMPARE(t.db().scalar(s("select 分类名 from 书籍类别 where 分类号=?"), {s("TP3")}).toString(), s("计算技术"));
        // A code of blanks only is refused, so it is trimmed before the empty test.
        QVERIFY(!dlg.updateSelected(s(" "), s("x")));
        QCOMPARE(t.sink.lastText(), s("分类号不能为空值!"));

        // Deleting K removes it with all its classes after one question.
        const qint64 k = idOf(t, s("K"));
        QVERIFY(t.db().scalar(s("select count(*) from 书籍类别 where 父类=?"), {k}).toInt() > 0);
        TreeTableWidget::selectItem(tree, item(tree, s("K-")));
        // Cleared so the count below holds only the delete's own question.
        t.sink.clear();
        QVERIFY(dlg.deleteSelected());
        QCOMPARE(t.sink.entries.size(), 1);
        QCOMPARE(t.sink.lastText(), s("删除[K-历史、地理]这个类别将会连同删除其子类,是否确定要进行删除操作?"));
        // Neither K nor any row whose parent was K is left.
        QCOMPARE(t.db().scalar(s("select count(*) from 书籍类别 where ID=? or 父类=?"), {k, k}).toInt(), 0);
        dlg.reject();
    }
    // The cache written on closing holds what the table holds.
    const QStringList lines = cacheLines(cache);
    QVERIFY(lines.contains(s("\tTP3-计算技术")));
    QVERIFY(lines.contains(s("\tI247.5-新体长篇小说")));
    QVERIFY(lines.contains(s("W-O'Brien \"藏书\" --")));
    QVERIFY(!lines.contains(s("K-历史、地理")));
    QVERIFY(!lines.contains(s("\tK81-传记")));
    QCOMPARE(lines.size(), t.db().scalar(s("select count(*) from 书籍类别")).toInt());
    const int topLines = std::count_if(lines.cbegin(), lines.cend(), [](const QString &l) { return !l.startsWith(QLatin1Char('\t')); });
    QCOMPARE(topLines, 22); // K gone, W added
}

void TestClassTree::chooserSplitsNodeText()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    // A cache written before another desk added classes: the chooser shows
    // the table as it is now and refreshes the cache.
    const QString cache = dir.filePath(s("BFA.dat"));
    QFile f(cache);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toGbk(s("T-工业技术\r\n")));
    f.close();
    t.db().exec(s("insert into 书籍类别 (父类,分类号,分类名) values (?,?,?)"), {idOf(t, s("T")), s("TP3"), s("计算技术")});
    t.db().exec(s("insert into 书籍类别 (父类,分类号,分类名) values (?,?,?)"), {idOf(t, s("Z")), s("Z99"), s("37-各国丛书")});

    ClassPickerDialog dlg(t.db(), t.sink, cache, s("frmAddOrEditBookInfor"));
    QTreeWidget *tree = dlg.tree();
    QCOMPARE(tree->topLevelItemCount(), 22);
    QVERIFY(cacheLines(cache).contains(s("\tTP3-计算技术")));
    QVERIFY(!dlg.choose());
    QCOMPARE(t.sink.lastText(), s("请选中所要添加的书籍类别！"));
    TreeTableWidget::selectItem(tree, item(tree, s("TP3")));
    QVERIFY(dlg.choose());
    QCOMPARE(dlg.code(), s("TP3"));
    QCOMPARE(dlg.name(), s("计算技术"));
    // A number with a dash of its own is cut at its first dash.
    TreeTableWidget::selectItem(tree, item(tree, s("Z99")));
    QVERIFY(dlg.choose());
    QCOMPARE(dlg.code(), s("Z99"));
    QCOMPARE(dlg.name(), s("37-各国丛书"));

    t.db().exec(s("delete from 书籍类别"));
    dlg.reloadTree();
    QVERIFY(!dlg.choose());
    QCOMPARE(t.sink.lastText(), s("当前书籍类别信息为空，没有可选对象！"));
}

void TestClassTree::chooserWithoutCacheBuildsIt()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    const QString cache = dir.filePath(s("BFA.dat"));
    ClassPickerDialog dlg(t.db(), t.sink, cache, s("frmAddOrEditMagazineInfor"));
    QCOMPARE(dlg.tree()->topLevelItemCount(), 22);
    QVERIFY(QFile::exists(cache));
    QCOMPARE(cacheLines(cache).size(), t.db().scalar(s("select count(*) from 书籍类别")).toInt());
}

// QTEST_MAIN provides the application object that the screen and dialog widgets need.
QTEST_MAIN(TestClassTree)
#include "tst_classtree.moc"
