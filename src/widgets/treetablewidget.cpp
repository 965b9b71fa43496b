/*
 * Keeps a QTreeWidget in step with a TreeTable. Each item carries its TreeNodeInfo under
 * NodeInfoRole in column 0. Each edit command changes the table first, then mirrors the returned
 * info on the items without reloading. selectedItem gives the item that commands act on. fill
 * builds the items from a ClassTree's index lists, and loadValueTree builds a flat list of
 * distinct column values under a caption item.
 */
#include "widgets/treetablewidget.h"

#include <QTreeWidgetItemIterator>

namespace qandor::TreeTableWidget {

std::optional<TreeNodeInfo> nodeInfo(const QTreeWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    const QVariant v = item->data(0, NodeInfoRole);
    // Items without node data, such as those made by loadValueTree, give nullopt.
    if (!v.canConvert<TreeNodeInfo>() || !v.isValid())
        return std::nullopt;
    return v.value<TreeNodeInfo>();
}

QTreeWidgetItem *makeItem(const TreeNodeInfo &info)
{
    auto *item = new QTreeWidgetItem(QStringList{info.text()});
    item->setData(0, NodeInfoRole, QVariant::fromValue(info));
    return item;
}

QTreeWidgetItem *selectedItem(const QTreeWidget *tree)
{
    QTreeWidgetItem *cur = tree->currentItem();
    // The current item wins only while it is selected; otherwise the first entry of selectedItems
    // is used.
    if (cur && cur->isSelected())
        return cur;
    const QList<QTreeWidgetItem *> sel = tree->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

void selectItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    if (!item) {
        tree->clearSelection();
        tree->setCurrentItem(nullptr);
        return;
    }
    tree->setCurrentItem(item);
    // Setting the current item does not select it in every selection mode, so it is selected
    // explicitly.
    item->setSelected(true);
    tree->scrollToItem(item);
}

QTreeWidgetItem *findById(QTreeWidget *tree, qint64 id)
{
    // Walks every item, children included, and returns the first whose id matches.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const auto info = nodeInfo(*it);
        if (info && info->id() == id)
            return *it;
    }
    return nullptr;
}

void fill(QTreeWidget *tree, const ClassTree &classes)
{
    // All items are created first, so a node's children indices may point at any node in the list.
    QList<QTreeWidgetItem *> items(classes.nodes.size(), nullptr);
    for (qsizetype i = 0; i < classes.nodes.size(); ++i)
        items[i] = makeItem(classes.nodes[i].info);
    for (qsizetype i = 0; i < classes.nodes.size(); ++i) {
        const auto &children = classes.nodes[i].children;
        if (children.isEmpty())
            continue;
        QList<QTreeWidgetItem *> kids;
        kids.reserve(children.size());
        for (int c : children)
            kids.append(items[c]);
        items[i]->addChildren(kids);
    }
    QList<QTreeWidgetItem *> tops;
    tops.reserve(classes.roots.size());
    for (int r : classes.roots)
        tops.append(items[r]);

    // Updates are switched off so the tree repaints once, not once per inserted item.
    tree->setUpdatesEnabled(false);
    tree->clear();
    tree->addTopLevelItems(tops);
    tree->setUpdatesEnabled(true);
}

bool loadTree(QTreeWidget *tree, TreeTable &table)
{
    const std::optional<ClassTree> classes = table.load();
    // An empty tree counts as failure, and the widget keeps its old items.
    if (!classes || classes->isEmpty())
        return false;
    fill(tree, *classes);
    return true;
}

bool getSelectedTreeData(QTreeWidget *tree, MessageSink &messages, TreeNodeInfo &out)
{
    if (tree->topLevelItemCount() == 0) {
        messages.show(QStringLiteral("当前数据为空,没有可修改的对象!"), MessageKind::Warning);
        return false;
    }
    const auto info = nodeInfo(selectedItem(tree));
    if (!info) {
        messages.show(QStringLiteral("请选中所要修改的类别!"), MessageKind::Warning);
        return false;
    }
    out = *info;
    return true;
}

bool updateTreeNode(QTreeWidget *tree, TreeTable &table, const QString &name, const QString &code)
{
    TreeNodeInfo current;
    // Code and name are validated before the selection is checked.
    if (!table.checkCodeAndName(code, name))
        return false;
    if (!getSelectedTreeData(tree, table.messages(), current))
        return false;
    const auto updated = table.update(current, name, code);
    if (!updated)
        return false;
    // This cannot be null here, because getSelectedTreeData just found a selected node.
    QTreeWidgetItem *item = selectedItem(tree);
    item->setData(0, NodeInfoRole, QVariant::fromValue(*updated));
    item->setText(0, updated->text());
    return true;
}

bool addTreeNode(QTreeWidget *tree, TreeTable &table, bool asSibling, const QString &name, const QString &code)
{
    if (!table.checkCodeAndName(code, name))
        return false;
    QTreeWidgetItem *sel = selectedItem(tree);
    // When nothing is selected but items exist, the first top-level item becomes the reference for
    // add.
    if (!sel && tree->topLevelItemCount() > 0) {
        sel = tree->topLevelItem(0);
        selectItem(tree, sel);
    }
    const auto selInfo = nodeInfo(sel);
    const auto added = table.add(selInfo ? &*selInfo : nullptr, asSibling, name, code);
    if (!added)
        return false;
    QTreeWidgetItem *item = makeItem(*added);
    // A parent id of 0 means the new node is top-level.
    if (added->parentId() == 0) {
        tree->addTopLevelItem(item);
    } else if (asSibling && sel && sel->parent()) {
        sel->parent()->addChild(item);
    } else if (!asSibling && sel) {
        sel->addChild(item);
        sel->setExpanded(true);
    } else {
        // The parent is not where the selection says: find it by identity.
        QTreeWidgetItem *parent = findById(tree, added->parentId());
        if (parent)
            parent->addChild(item);
        else
            tree->addTopLevelItem(item);
    }
    selectItem(tree, item);
    return true;
}

bool deleteTreeNode(QTreeWidget *tree, TreeTable &table)
{
    if (tree->topLevelItemCount() == 0) {
        table.messages().show(QStringLiteral("当前数据为空,没有可删除的对象!"), MessageKind::Warning);
        return false;
    }
    QTreeWidgetItem *sel = selectedItem(tree);
    const auto info = nodeInfo(sel);
    if (!info) {
        table.messages().show(QStringLiteral("请选中所要删除的类别!"), MessageKind::Warning);
        return false;
    }
    const QList<qint64> deleted = table.removeSubtree(*info);
    // An empty list means nothing was removed from the table, so the tree is left as it was.
    if (deleted.isEmpty())
        return false;

    QTreeWidgetItem *parent = sel->parent();
    const int index = parent ? parent->indexOfChild(sel) : tree->indexOfTopLevelItem(sel);
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    QTreeWidgetItem *next = nullptr;
    // The next selection is the following sibling, else the preceding one, else the parent.
    // Deleting the middle of three siblings selects the third; deleting the only top-level item
    // clears the selection.
    if (index + 1 < count)
        next = parent ? parent->child(index + 1) : tree->topLevelItem(index + 1);
    else if (index > 0)
        next = parent ? parent->child(index - 1) : tree->topLevelItem(index - 1);
    else
        next = parent;
    delete sel; // takes its children with it
    selectItem(tree, next);
    return true;
}

bool moveTreeNode(QTreeWidget *tree, TreeTable &table, QTreeWidgetItem *newParent)
{
    TreeNodeInfo current;
    if (!getSelectedTreeData(tree, table.messages(), current))
        return false;
    QTreeWidgetItem *sel = selectedItem(tree);
    const auto parentInfo = nodeInfo(newParent);
    // A null newParent, or one without node data, moves the node to the top level (id 0).
    const auto moved = table.move(current, parentInfo ? parentInfo->id() : 0);
    if (!moved)
        return false;
    QTreeWidgetItem *oldParent = sel->parent();
    // The item must be taken out of its old parent before it can be added under the new one.
    if (oldParent)
        oldParent->takeChild(oldParent->indexOfChild(sel));
    else
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(sel));
    sel->setData(0, NodeInfoRole, QVariant::fromValue(*moved));
    if (newParent) {
        newParent->addChild(sel);
        newParent->setExpanded(true);
    } else {
        tree->addTopLevelItem(sel);
    }
    selectItem(tree, sel);
    return true;
}

bool loadValueTree(QTreeWidget *tree, Database &db, MessageSink &messages, const QString &table, const QString &column, const QString &rootCaption)
{
    QStringList values;
    try {
        // Gives the distinct values of the column, sorted by the column itself.
        values = stringsBySql(db, QStringLiteral("select distinct ") + column + QStringLiteral(" from ") + table
                                      + QStringLiteral(" order by ") + column);
    } catch (const DbError &e) {
        messages.showDbError(e);
        return false;
    }
    // With no values, the tree keeps its old items.
    if (values.isEmpty())
        return false;
    QList<QTreeWidgetItem *> items;
    items.reserve(values.size() + 1);
    // The caption item comes first and carries no node data, so nodeInfo gives nullopt for it.
    items.append(new QTreeWidgetItem(QStringList{rootCaption}));
    for (const QString &v : std::as_const(values))
        items.append(new QTreeWidgetItem(QStringList{v}));
    tree->setUpdatesEnabled(false);
    tree->clear();
    tree->addTopLevelItems(items);
    tree->setUpdatesEnabled(true);
    return true;
}

} // namespace qandor::TreeTableWidget
