/*
 * Lets the user pick one class from the class tree and keeps the chosen code and name for the
 * caller to read through code() and name() once exec() returns Accepted. The tree is filled by the
 * shared chooser load. Double-click and Return both run the same choice check. The maintenance
 * screen can be opened from here, and the tree is loaded again when it closes.
 */
#include "catalogue/classpickerdialog.h"
#include "catalogue/dialogparts.h"
#include "catalogue/classtreelogic.h"
#include "catalogue/classtreescreen.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qandor {

ClassPickerDialog::ClassPickerDialog(Database &db, MessageSink &messages, const QString &treeFile, const QString &caller,
                                                   QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages), m_treeFile(treeFile), m_caller(caller)
{
    setObjectName(QStringLiteral("frmSelectClassification"));
    setWindowTitle(QStringLiteral("选择籍类类别"));
    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &caption, auto slot) {
        DialogParts::rowButton(buttons, this, name, caption, slot);
    };
    button("SpeedButton1", QStringLiteral("编辑书籍类别(&E)"), &ClassPickerDialog::editClasses);
    button("SpeedButton2", QStringLiteral("选择选中类别(&S)"), &ClassPickerDialog::choose);
    button("SpeedButton3", QStringLiteral("退出当前操作(&Q)"), &QDialog::reject);
    buttons->addStretch();

    m_tree = DialogParts::layOutClassTree(this, buttons);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });
    // Qt::WidgetShortcut makes Return act only while the tree has focus, not from the buttons.
    auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), m_tree, nullptr, nullptr, Qt::WidgetShortcut);
    connect(enter, &QShortcut::activated, this, [this] { choose(); });
    resize(520, 520);
    reloadTree();
}

void ClassPickerDialog::reloadTree()
{
    ClassTreeLogic::loadForChoosing(m_tree, m_db, m_messages, m_treeFile);
}

bool ClassPickerDialog::choose()
{
    // On failure ClassTreeLogic::choose has already shown the warning, and m_code and m_name keep
    // their earlier values.
    if (!ClassTreeLogic::choose(m_tree, m_db, m_messages, m_code, m_name))
        return false;
    accept();
    return true;
}

void ClassPickerDialog::editClasses()
{
    {
        // The inner block destroys the screen before the tree is reloaded, so its done() has run
        // by then.
        ClassTreeScreen dlg(m_db, m_messages, m_treeFile, QStringLiteral("frmSelectClassification"), this);
        dlg.exec();
    }
    // The maintenance dialog has written the cache on closing.
    reloadTree();
}

} // namespace qandor
