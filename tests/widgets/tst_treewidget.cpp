/*
 * Qt Test cases for the TreeTableWidget functions. They mirror a parent-linked class table in a
 * QTreeWidget, with columns ID, 父类 as the parent id, 分类号 as the code and 分类名 as the name. Loading,
 * adding, renaming, moving and deleting are covered, and each change is applied to both the table
 * and the widget. The helpers create the table in a test database, insert rows and dump a tree as
 * indented text|id|parent lines. Comparing the live widget's dump with one from a freshly loaded
 * widget shows whether they agree. Warnings and yes/no questions go through the test database's
 * RecordingSink.
 */
#include "widgets/treetablewidget.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;
namespace TW = qandor::TreeTableWidget;

class TestTreeWidget : public QObject {
    Q_OBJECT
private slots:
    void loadShowsTextsAndRecords();
    void loadWithoutTopRowsKeepsTree();
    void selectionMessages_data();
    void selectionMessages();
    void operationsKeepTreeInStepWithTable();
    void addWithoutSelectionTakesFirstNode();
    void deleteMovesSelection();
    void deleteDeclinedKeepsAll();
    void moveIntoOwnSubtreeRefused();
    void loadValueTree();
    void fillLargeTree();
};

namespace {

void makeClassTable(TestDb &t)
{
    // Columns are listed as name*type entries separated by "|". 父类 defaults to 0, which the tests
    // below use for a top-level class.
    QVERIFY(Schema::createTableIfMissing(t.db(), QStringLiteral("书籍类别"),
                                          QStringLiteral("ID*int identity(1,1)|父类*int default 0|分类号*nvarchar(50) NULL|分类名*nvarchar(255) NULL")));
}

qint64 addRow(TestDb &t, qint64 parent, const QString &code, const QString &name)
{
    // The call returns the identity ID the database assigned to the new row.
    return t.db().insertReturningId(QStringLiteral("insert into 书籍类别 (父类,分类号,分类名) values (?,?,?)"), {parent, code, name},
                                    QStringLiteral("ID"));
}

// The tree as indented lines "text|id|parent", children under their item.
void dumpItem(const QTreeWidgetItem *item, int depth, QStringList &out)
{
    // An item without node info prints empty id and parent fields.
    const auto info = TW::nodeInfo(item);
    out << QString(depth, QLatin1Char(' ')) + item->text(0) + QLatin1Char('|') + (info ? info->idText : QString()) + QLatin1Char('|')
               + (info ? info->parentIdText : QString());
    for (int i = 0; i < item->childCount(); ++i)
        dumpItem(item->child(i), depth + 1, out);
}
QStringList dump(const QTreeWidget &tree)
{
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        dumpItem(tree.topLevelItem(i), 0, out);
    return out;
}
// Children in the tree view are in the order they were added, which is the
// order a fresh load gives; sorting the sibling lines is not needed.
QStringList freshDump(TreeTable &table)
{
    QTreeWidget fresh;
    // The fresh widget reflects only what is in the table, not anything the live widget kept.
    TW::loadTree(&fresh, table);
    return dump(fresh);
}

} // namespace

void TestTreeWidget::loadShowsTextsAndRecords()
{
    QANDOR_TESTDB(t);
    makeClassTable(t);
    const qint64 b = addRow(t, 0, QStringLiteral("B"), QStringLiteral("哲学"));
    const qint64 a = addRow(t, 0, QStringLiteral("A"), QStringLiteral("马列主义"));
    const qint64 a1 = addRow(t, a, QStringLiteral("A1"), QString());
    const qint64 a2 = addRow(t, a, QString(), QStringLiteral("无号"));
    TreeTable table(t.db(), t.sink, TreeTableSpec::bookClasses());
    QTreeWidget tree;
    QVERIFY(TW::loadTree(&tree, table));
    // An item shows code-name, or whichever of the two is present: A1 has no name and 无号 has no
    // code. A is listed before B although it was inserted later, so the load does not follow
    // insertion order.
    const QStringList expected{
        QStringLiteral("A-马列主义|%1|0").arg(a),
        QStringLiteral(" A1|%1|%2").arg(a1).arg(a),
        QStringLiteral(" 无号|%1|%2").arg(a2).arg(a),
        QStringLiteral("B-哲学|%1|0").arg(b),
    };
    QCOMPARE(dump(tree), expected);
    // findById also searches below the top level.
    QCOMPARE(TW::findById(&tree, a2), tree.topLevelItem(0)->child(1));
}

void TestTreeWidget::loadWithoutTopRowsKeepsTree()
{
    QANDOR_TESTDB(t);
    makeClassTable(t);
    TreeTable table(t.db(), t.sink, TreeTableSpec::bookClasses());
    QTreeWidget tree;
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("旧内容")}));
    QVERIFY(!TW::loadTree(&tree, table)); // empty table
    addRow(t, 4242, QStringLiteral("X"), QStringLiteral("无上级"));
    // A row whose parent 4242 matches no row gives no top-level item. As with an empty table, load
    // fails and leaves the earlier contents in place.
    QVERIFY(!TW::loadTree(&tree, table)); // rows, but none on top
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("旧内容"));
}

void TestTreeWidget::selectionMessages_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("editMessage");
    QTest::addColumn<QString>("deleteMessage");
    QTest::newRow("empty tree") << false << QStringLiteral("当前数据为空,没有可修改的对象!")
                                << QStringLiteral("当前数据为空,没有可删除的对象!");
    QTest::newRow("nothing selected") << true << QStringLiteral("请选中所要修改的类别!") << QStringLiteral("请选中所要删除的类别!");
}

void TestTreeWidget::selectionMessages()
{
    QFETCH(bool, filled);
    QFETCH(QString, editMessage);
    QFETCH(QString, deleteMessage);
    QANDOR_TESTDB(t);
    makeClassTable(t);
    addRow(t, 0, QStringLiteral("A"), QStringLiteral("马列主义"));
    TreeTable table(t.db(), t.sink, TreeTableSpec::bookClasses());
    QTreeWidget tree;
    if (filled)
        QVERIFY(TW::loadTree(&tree, table));
    TreeNodeInfo info;
    // Reading, renaming and moving all report the edit message and deleting reports the delete
    // message, each as a warning; the row stays in the table.
    QVERIFY(!TW::getSelectedTreeData(&tree, t.sink, info));
    QVERIFY(!TW::updateTreeNode(&tree, table, QStringLiteral("新名"), QStringLiteral("A")));
    QVERIFY(!TW::moveTreeNode(&tree, table, nullptr));
    QVERIFY(!TW::deleteTreeNode(&tree, table));
    QCOMPARE(t.sink.texts(), (QStringList{editMessage, editMessage, editMessage, deleteMessage}));
    for (const auto &e : t.sink.entries)
        QCOMPARE(e.kind, RecordingSink::Warning);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 书籍类别 where 分类名=?"), {QStringLiteral("马列主义")}).toInt(), 1);
}

void TestTreeWidget::operationsKeepTreeInStepWithTable()
{
    QANDOR_TESTDB(t);
    makeClassTable(t);
    TreeTable table(t.db(), t.sink, TreeTableSpec::bookClasses());
    QTreeWidget tree;

    // From an empty table: the first class is a top class.
    QVERIFY(TW::addTreeNode(&tree, table, true, QStringLiteral("马列主义"), QStringLiteral("A")));
    QTreeWidgetItem *a = TW::selectedItem(&tree);
    QVERIFY(a);
    QCOMPARE(a->text(0), QStringLiteral("A-马列主义"));
    QVERIFY(TW::addTreeNode(&tree, table, true, QStringLiteral("哲学"), QStringLiteral("B")));
    QCOMPARE(tree.topLevelItemCount(), 2);
    TW::selectItem(&tree, a);
    // false adds a child under the selected item.
    QVERIFY(TW::addTreeNode(&tree, table, false, QStringLiteral("马克思"), QStringLiteral("A1")));
    QTreeWidgetItem *a1 = TW::selectedItem(&tree);
    QCOMPARE(a1->parent(), a);
    QVERIFY(TW::addTreeNode(&tree, table, true, QStringLiteral("列宁"), QStringLiteral("A2")));
    QCOMPARE(TW::selectedItem(&tree)->parent(), a);
    // A new sibling is placed after the existing ones, at index 1.
    QCOMPARE(a->indexOfChild(TW::selectedItem(&tree)), 1);
    TW::selectItem(&tree, a1);
    QVERIFY(TW::addTreeNode(&tree, table, false, QStringLiteral("选集"), QStringLiteral("A11")));
    QCOMPARE(dump(tree), freshDump(table));

    // Rename, with a quote in it.
    TW::selectItem(&tree, a1);
    // The quote must reach the table intact, which the fresh dump confirms.
    QVERIFY(TW::updateTreeNode(&tree, table, QStringLiteral("O'Brien"), QStringLiteral("A1")));
    QCOMPARE(a1->text(0), QStringLiteral("A1-O'Brien"));
    TreeNodeInfo info;
    QVERIFY(TW::getSelectedTreeData(&tree, t.sink, info));
    QCOMPARE(info.name, QStringLiteral("O'Brien"));
    QCOMPARE(dump(tree), freshDump(table));

    // Move A1 (with its child) under B, then delete A.
    QVERIFY(TW::moveTreeNode(&tree, table, tree.topLevelItem(1)));
    QCOMPARE(a1->parent(), tree.topLevelItem(1));
    QCOMPARE(a1->child(0)->text(0), QStringLiteral("A11-选集"));
    QCOMPARE(dump(tree), freshDump(table));
    TW::selectItem(&tree, a);
    QVERIFY(TW::deleteTreeNode(&tree, table));
    QCOMPARE(dump(tree), freshDump(table));
    // Deleting A also removes A2, which is still under it, leaving the three rows A1, A11 and B.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 书籍类别")).toInt(), 3);
    // Only the delete's question was asked; nothing went wrong.
    QCOMPARE(t.sink.entries.size(), 1);
}

void TestTreeWidget::addWithoutSelectionTakesFirstNode()
{
    QANDOR_TESTDB(t);
    makeClassTable(t);
    const qint64 a = addRow(t, 0, QStringLiteral("A"), QStringLiteral("马列主义"));
    addRow(t, 0, QStringLiteral("B"), QStringLiteral("哲学"));
    TreeTable table(t.db(), t.sink, TreeTableSpec::bookClasses());
    QTreeWidget tree;
    QVERIFY(TW::loadTree(&tree, table));
    // With nothing selected, adding a child puts it under the first top item, A.
    QVERIFY(!TW::selectedItem(&tree));
    QVERIFY(TW::addTreeNode(&tree, table, false, QStringLiteral("马克思"), QStringLiteral("A1")));
    QCOMPARE(TW::nodeInfo(TW::selectedItem(&tree))->parentId(), a);
    QCOMPARE(TW::selectedItem(&tree)->parent(), tree.topLevelItem(0));
}

void TestTreeWidget::deleteMovesSelection()
{
    QANDOR_TESTDB(t);
    makeClassTable(t);
    const qint64 a = addRow(t, 0, QStringLiteral("A"), QStringLiteral("马列主义"));
    const qint64 a1 = addRow(t, a, QStringLiteral("A1"), QStringLiteral("马克思"));
    addRow(t, a, QStringLiteral("A2"), QStringLiteral("列宁"));
    addRow(t, a1, QStringLiteral("A11"), QStringLiteral("选集"));
    const qint64 b = addRow(t, 0, QStringLiteral("B"), QStringLiteral("哲学"));
    TreeTable table(t.db(), t.sink, TreeTableSpec::bookClasses());
    QTreeWidget tree;
    QVERIFY(TW::loadTree(&tree, table));
    TW::selectItem(&tree, TW::findById(&tree, a));
    // Deleting A removes its whole subtree (A1, A2 and A11), and the selection moves to B.
    QVERIFY(TW::deleteTreeNode(&tree, table));
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(TW::nodeInfo(TW::selectedItem(&tree))->id(), b);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 书籍类别")).toInt(), 1);
    // The last class: the tree is empty and nothing is selected.
    QVERIFY(TW::deleteTreeNode(&tree, table));
    QCOMPARE(tree.topLevelItemCount(), 0);
    QVERIFY(!TW::selectedItem(&tree));
}

void TestTreeWidget::deleteDeclinedKeepsAll()
{
    QANDOR_TESTDB(t);
    makeClassTable(t);
    const qint64 a = addRow(t, 0, QStringLiteral("A"), QStringLiteral("马列主义"));
    addRow(t, a, QStringLiteral("A1"), QStringLiteral("马克思"));
    TreeTable table(t.db(), t.sink, TreeTableSpec::bookClasses());
    QTreeWidget tree;
    QVERIFY(TW::loadTree(&tree, table));
    const QStringList before = dump(tree);
    TW::selectItem(&tree, tree.topLevelItem(0));
    // The sink now answers no, so the delete is declined and both the widget and the table stay as
    // they were.
    t.sink.defaultAnswer = false;
    QVERIFY(!TW::deleteTreeNode(&tree, table));
    QCOMPARE(dump(tree), before);
    QCOMPARE(freshDump(table), before);
}

void TestTreeWidget::moveIntoOwnSubtreeRefused()
{
    QANDOR_TESTDB(t);
    makeClassTable(t);
    const qint64 a = addRow(t, 0, QStringLiteral("A"), QStringLiteral("马列主义"));
    const qint64 a1 = addRow(t, a, QStringLiteral("A1"), QStringLiteral("马克思"));
    addRow(t, a1, QStringLiteral("A11"), QStringLiteral("选集"));
    TreeTable table(t.db(), t.sink, TreeTableSpec::bookClasses());
    QTreeWidget tree;
    QVERIFY(TW::loadTree(&tree, table));
    const QStringList before = dump(tree);
    TW::selectItem(&tree, tree.topLevelItem(0));
    // The target A11 is a grandchild of the selected A. The move is refused with a warning and
    // nothing changes.
    QVERIFY(!TW::moveTreeNode(&tree, table, TW::findById(&tree, a1)->child(0)));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);
    QCOMPARE(dump(tree), before);
    QCOMPARE(freshDump(table), before);
}

void TestTreeWidget::loadValueTree()
{
    QANDOR_TESTDB(t);
    QVERIFY(Schema::createTableIfMissing(t.db(), QStringLiteral("读者类型"), QStringLiteral("ID*int identity(1,1)|类型*nvarchar(50) NULL")));
    QTreeWidget tree;
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("旧内容")}));
    // An empty value table fails to load and keeps the old contents.
    QVERIFY(!TW::loadValueTree(&tree, t.db(), t.sink, QStringLiteral("读者类型"), QStringLiteral("类型"), QStringLiteral("全部类型")));
    QCOMPARE(tree.topLevelItemCount(), 1);
    // 学生 is inserted twice but shows once, so the values are listed without duplicates.
    for (const char *v : {"学生", "教师", "学生", "O'Brien"})
        t.db().exec(QStringLiteral("insert into 读者类型 (类型) values (?)"), {QString::fromUtf8(v)});
    QVERIFY(TW::loadValueTree(&tree, t.db(), t.sink, QStringLiteral("读者类型"), QStringLiteral("类型"), QStringLiteral("全部类型")));
    QCOMPARE(tree.topLevelItemCount(), 4);
    // The first item is the caption passed as the last argument, followed by the three distinct
    // values, each with no children.
    QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("全部类型"));
    QStringList values;
    for (int i = 1; i < tree.topLevelItemCount(); ++i) {
        values << tree.topLevelItem(i)->text(0);
        QCOMPARE(tree.topLevelItem(i)->childCount(), 0);
    }
    // The value order is not asserted, so both lists are sorted before the comparison.
    values.sort();
    QStringList expected{QStringLiteral("学生"), QStringLiteral("教师"), QStringLiteral("O'Brien")};
    expected.sort();
    QCOMPARE(values, expected);
}

void TestTreeWidget::fillLargeTree()
{
    // 200 top classes with 250 children each: the widget takes the whole
    // tree in one go and every item keeps its record and place.
    ClassTree classes;
    for (int r = 0; r < 200; ++r) {
        // Roots get ids 1 to 200 with parent 0, and roots holds their indexes in nodes.
        classes.nodes.append({TreeNodeInfo{QString::number(r + 1), QStringLiteral("0"), QStringLiteral("R%1").arg(r), QStringLiteral("类")}, {}});
        classes.roots.append(int(classes.nodes.size() - 1));
    }
    for (int r = 0; r < 200; ++r) {
        for (int c = 0; c < 250; ++c) {
            // Child ids start at 1000: child (r, c) gets 1000 + 250·r + c, so r 199, c 249 gives
            // 50999, with parent r + 1.
            const int id = 1000 + r * 250 + c;
            classes.nodes.append({TreeNodeInfo{QString::number(id), QString::number(r + 1), QStringLiteral("R%1.%2").arg(r).arg(c), QString()}, {}});
            // nodes[r] is root r because all roots were appended before any child.
            classes.nodes[r].children.append(int(classes.nodes.size() - 1));
        }
    }
    QTreeWidget tree;
    tree.show();
    TW::fill(&tree, classes);
    QCOMPARE(tree.topLevelItemCount(), 200);
    int total = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        ++total;
        const auto info = TW::nodeInfo(*it);
        QVERIFY(info);
        // Each item's text must match its node info, and its parent id must match the parent
        // item's id.
        QCOMPARE((*it)->text(0), info->text());
        if ((*it)->parent())
            QCOMPARE(info->parentId(), TW::nodeInfo((*it)->parent())->id());
    }
    // 200 roots plus 200 × 250 children make 50200 items.
    QCOMPARE(total, 50200);
    QCOMPARE(tree.topLevelItem(199)->child(249)->text(0), QStringLiteral("R199.249"));
}

QTEST_MAIN(TestTreeWidget)
#include "tst_treewidget.moc"
