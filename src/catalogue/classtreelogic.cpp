#include "catalogue/classtreelogic.h"
#include "catalogue/catalogueservices.h"
#include "widgets/treetablewidget.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

namespace qandor::ClassTreeLogic {

bool loadForChoosing(QTreeWidget *tree, Database &db, MessageSink &messages, const QString &treeFile)
{
    // The classes as they are now (another desk may have edited them); the
    // cache is refreshed from a good load only, and stands in when the
    // table cannot be read.
    tree->clear();
    TreeTable table(db, messages, TreeTableSpec::bookClasses());
    if (TreeTableWidget::loadTree(tree, table)) {
        saveCache(tree, db, messages, treeFile);
        return true;
    }
    tree->clear();
    try {
        // An empty class table is no failure: there is nothing to choose.
        if (db.scalar(QStringLiteral("select count(*) from 书籍类别"), {}, "ClassTree::loadForChoosing").toInt() == 0) {
            saveCache(tree, db, messages, treeFile);
            return true;
        }
    } catch (const DbError &) {
        // The table cannot be read: the cache stands in.
    }
    return QFileInfo::exists(treeFile) && loadClassTree(tree, treeFile);
}

bool saveCache(const QTreeWidget *tree, Database &db, MessageSink &messages, const QString &treeFile)
{
    QDir().mkpath(QFileInfo(treeFile).absolutePath());
    if (saveClassTree(tree, treeFile))
        return true;
    messages.show(QStringLiteral("类别缓存文件保存失败，请检查文件") + QDir::toNativeSeparators(treeFile)
                     + QStringLiteral("是否可写！"),MessageKind::Error);
    return false;
}

bool choose(const QTreeWidget *tree, Database &db, MessageSink &messages, QString &code, QString &name)
{
    if (tree->topLevelItemCount() == 0) {
        messages.show(QStringLiteral("当前书籍类别信息为空，没有可选对象！"), MessageKind::Warning);
        return false;
    }
    if (!TreeTableWidget::selectedItem(tree)) {
        messages.show(QStringLiteral("请选中所要添加的书籍类别！"), MessageKind::Warning);
        return false;
    }
    getTreeCodeAndName(tree, code, name);
    return true;
}

} // namespace qandor::ClassTreeLogic
