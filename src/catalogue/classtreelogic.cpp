#include "catalogue/classtreelogic.h"
#include "catalogue/catalogueservices.h"
#include "widgets/treetablewidget.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>

namespace qandor::ClassTreeLogic {

bool loadForChoosing(QTreeWidget *tree, Database &db, MessageSink &messages, const QString &treeFile)
{
    if (QFileInfo::exists(treeFile))
        return loadClassTree(tree, treeFile);
    tree->clear();
    TreeTable table(db, messages, TreeTableSpec::bookClasses());
    if (!TreeTableWidget::loadTree(tree, table))
        return false;
    saveCache(tree, db, messages, treeFile);
    return true;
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
