/*
 * Maintains the book class tree. The tree widget is loaded from the class table, and each button
 * maps to one TreeTableWidget operation through the held TreeTable. Adding and editing go through
 * ClassEditorDialog, whose operation calls addClass or updateSelected, so that dialog stays open
 * when the operation fails. Every way of closing passes through done(), which writes the tree
 * cache once.
 */
#include "catalogue/classtreescreen.h"
#include "catalogue/dialogparts.h"
#include "catalogue/classtreelogic.h"
#include "catalogue/classeditordialog.h"
#include "widgets/treetablewidget.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qandor {

ClassTreeScreen::ClassTreeScreen(Database &db, MessageSink &messages, const QString &treeFile, const QString &caller, QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages), m_table(db, messages, TreeTableSpec::bookClasses()), m_treeFile(treeFile), m_caller(caller)
{
    setObjectName(QStringLiteral("frmclassification"));
    setWindowTitle(QStringLiteral("书籍类别设置"));
    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &caption, auto slot) {
        return DialogParts::rowButton(buttons, this, name, caption, slot, true);
    };
    button("SpeedButton1", QStringLiteral("添加同级类别(&A)"), &ClassTreeScreen::addSibling);
    button("SpeedButton2", QStringLiteral("添加下级类别(&N)"), &ClassTreeScreen::addChild);
    button("SpeedButton3", QStringLiteral("修改选中类别(&E)"), &ClassTreeScreen::editSelected);
    button("SpeedButton4", QStringLiteral("删除选中类别(&D)"), &ClassTreeScreen::deleteSelected);
    button("SpeedButton5", QStringLiteral("退出当前操作(&Q)"), &QDialog::reject);
    buttons->addStretch();

    m_tree = DialogParts::layOutClassTree(this, buttons);
    resize(640, 520);

    // m_table is built in the initializer list, so it is ready when the freshly laid-out tree is
    // loaded here.
    TreeTableWidget::loadTree(m_tree, m_table);
}

bool ClassTreeScreen::addClass(bool asSibling, const QString &code, const QString &name)
{
    // Mind the argument order: addTreeNode takes the name before the code, the reverse of this
    // method's parameters.
    return TreeTableWidget::addTreeNode(m_tree, m_table, asSibling, name, code);
}

bool ClassTreeScreen::updateSelected(const QString &code, const QString &name)
{
    return TreeTableWidget::updateTreeNode(m_tree, m_table, name, code);
}

void ClassTreeScreen::addSibling()
{
    ClassEditorDialog dlg(QStringLiteral("添加同级类别"), QString(), QString(),
                               [this](const QString &c, const QString &n) { return addClass(true, c, n); }, this);
    dlg.exec();
}

void ClassTreeScreen::addChild()
{
    ClassEditorDialog dlg(QStringLiteral("添加下级类别"), QString(), QString(),
                               [this](const QString &c, const QString &n) { return addClass(false, c, n); }, this);
    dlg.exec();
}

void ClassTreeScreen::editSelected()
{
    TreeNodeInfo info;
    // When getSelectedTreeData returns false, the editor dialog is not opened at all.
    if (!TreeTableWidget::getSelectedTreeData(m_tree, m_messages, info))
        return;
    ClassEditorDialog dlg(QStringLiteral("修改当前选中的书籍类别"), info.code, info.name,
                               [this](const QString &c, const QString &n) { return updateSelected(c, n); }, this);
    dlg.exec();
}

bool ClassTreeScreen::deleteSelected()
{
    return TreeTableWidget::deleteTreeNode(m_tree, m_table);
}

void ClassTreeScreen::done(int result)
{
    // m_saved limits the cache write to at most once per dialog object, even if done() is reached
    // again.
    if (!m_saved) {
        m_saved = true;
        // A failed write is reported by saveCache but does not keep the dialog from closing.
        ClassTreeLogic::saveCache(m_tree, m_db, m_messages, m_treeFile);
    }
    QDialog::done(result);
}

} // namespace qandor
