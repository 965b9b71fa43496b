/*
 * Builds the operator accounts window and switches it between browsing and editing. The
 * constructor makes one checkbox per right, puts each on a tab named by that right's tab, and
 * keeps them in m_boxes keyed by the right's column. showRecord and recordFromControls copy values
 * between those boxes and a UserRecord. While browsing, the row picked in m_list is shown through
 * OperatorAccountsLogic::load. addUser and editSelected enter editing, postData passes the
 * controls to save and returns to browsing only on Saved, and cancelEdit drops the edit.
 * m_originalName is empty while adding and holds the edited row's name while changing one.
 */
#include "app/operatoraccountsdialog.h"
#include "app/hub.h"
#include "data/rights.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qandor {

OperatorAccountsDialog::OperatorAccountsDialog(Hub &hub, QWidget *parent) : QDialog(parent), m_hub(hub), m_logic(hub)
{
    setObjectName(QStringLiteral("frmUserSet"));
    setWindowTitle(QStringLiteral("用户设置"));

    m_userGroup = new QGroupBox(QStringLiteral("用户信息"), this);
    m_userGroup->setObjectName(QStringLiteral("UserGroup"));
    m_userName = new QLineEdit(m_userGroup);
    m_userName->setObjectName(QStringLiteral("UserName"));
    m_userName->setMaxLength(50);
    m_userPas = new QLineEdit(m_userGroup);
    m_userPas->setObjectName(QStringLiteral("UserPas"));
    m_userPas->setEchoMode(QLineEdit::Password);
    m_pasOk = new QLineEdit(m_userGroup);
    m_pasOk->setObjectName(QStringLiteral("PasOK"));
    m_pasOk->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout(m_userGroup);
    form->addRow(QStringLiteral("用户名"), m_userName);
    form->addRow(QStringLiteral("密码"), m_userPas);
    form->addRow(QStringLiteral("确认密码"), m_pasOk);

    m_powerGroup = new QGroupBox(QStringLiteral("用户权限"), this);
    m_powerGroup->setObjectName(QStringLiteral("PowerGroup"));
    m_pages = new QTabWidget(m_powerGroup);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    // Every rights tab in view with its whole caption: the dialog grows to
    // hold them instead of hiding some behind scroll arrows.
    m_pages->setUsesScrollButtons(false);
    m_pages->setElideMode(Qt::ElideNone);
    // Maps a tab caption to that tab's grid, so rights with the same tab share one page; tabs are
    // added in the order their first right appears in allRights().
    QHash<QString, QGridLayout *> grids;
    for (const RightInfo &r : allRights()) {
        const QString tab = QString::fromUtf8(r.tab);
        QGridLayout *grid = grids.value(tab);
        if (!grid) {
            auto *page = new QWidget(m_pages);
            page->setObjectName(QStringLiteral("Tab_") + tab);
            grid = new QGridLayout(page);
            grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            m_pages->addTab(page, tab);
            grids.insert(tab, grid);
        }
        const QString column = QString::fromUtf8(r.column);
        // A right without a caption is labelled with its column name, which is also the box's
        // object name and its key in m_boxes.
        auto *box = new QCheckBox(r.caption ? QString::fromUtf8(r.caption) : column, grid->parentWidget());
        box->setObjectName(column);
        // Three boxes per row, filled left to right: the fifth box on a page (n = 4) goes to row
        // 4/3 = 1, column 4%3 = 1.
        const int n = grid->count();
        grid->addWidget(box, n / 3, n % 3);
        m_boxes.insert(column, box);
    }
    auto *powerLayout = new QVBoxLayout(m_powerGroup);
    powerLayout->addWidget(m_pages);

    m_listGroup = new QGroupBox(QStringLiteral("用户列表"), this);
    m_listGroup->setObjectName(QStringLiteral("ListGroup"));
    m_list = new QListWidget(m_listGroup);
    m_list->setObjectName(QStringLiteral("UserGrid"));
    auto *listLayout = new QVBoxLayout(m_listGroup);
    listLayout->addWidget(m_list);
    m_listGroup->setMinimumWidth(160);

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        return b;
    };
    m_add = button("AddButton", "添加用户(&A)");
    m_edit = button("EditButton", "修改选中(&E)");
    m_del = button("DelButton", "删除选中(&D)");
    m_post = button("PostButton", "保存数据(&S)");
    m_cancel = button("CancelButton", "取消操作(&C)");
    m_quit = button("RzBitBtn1", "退出当前操作(&Q)");
    connect(m_add, &QPushButton::clicked, this, &OperatorAccountsDialog::addUser);
    connect(m_edit, &QPushButton::clicked, this, &OperatorAccountsDialog::editSelected);
    connect(m_del, &QPushButton::clicked, this, &OperatorAccountsDialog::deleteSelected);
    connect(m_post, &QPushButton::clicked, this, &OperatorAccountsDialog::postData);
    connect(m_cancel, &QPushButton::clicked, this, &OperatorAccountsDialog::cancelEdit);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);
    // While editing, the list is disabled. This check also stops a row change from overwriting the
    // controls being typed into.
    connect(m_list, &QListWidget::currentRowChanged, this, [this] {
        if (!m_editing)
            showSelected();
    });

    auto *left = new QVBoxLayout;
    left->addWidget(m_userGroup);
    left->addWidget(m_powerGroup, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(m_listGroup);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_edit, m_del, m_post, m_cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_quit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(760, 460);

    setEditMode(false);
    reloadList();
}

void OperatorAccountsDialog::reloadList(const QString &select)
{
    const QStringList names = m_logic.userNames();
    // Blocked so that clear() and setCurrentRow() do not each fire showSelected(); it runs once at
    // the end instead.
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_list->addItems(names);
    // No name, or a name not in the list (indexOf gives -1), falls back to the first row.
    int row = select.isEmpty() ? 0 : names.indexOf(select);
    if (row < 0)
        row = 0;
    if (!names.isEmpty())
        m_list->setCurrentRow(row);
    // With an empty list there is no current item, so the controls are cleared to an empty record.
    showSelected();
}

void OperatorAccountsDialog::setEditMode(bool editing)
{
    m_editing = editing;
    m_userGroup->setEnabled(editing);
    m_userName->setEnabled(editing);
    m_userPas->setEnabled(editing);
    m_pasOk->setEnabled(editing);
    m_powerGroup->setEnabled(editing);
    m_list->setEnabled(!editing);
    m_add->setEnabled(!editing);
    m_edit->setEnabled(!editing);
    m_del->setEnabled(!editing);
    m_post->setEnabled(editing);
    m_cancel->setEnabled(editing);
    // Going back to browsing always returns to the first rights tab.
    if (!editing)
        m_pages->setCurrentIndex(0);
}

void OperatorAccountsDialog::showRecord(const UserRecord &r)
{
    m_userName->setText(r.name);
    m_userPas->setText(r.password);
    // A right missing from the record's map shows unticked.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setChecked(r.rights.value(it.key(), false));
}

void OperatorAccountsDialog::showSelected()
{
    QListWidgetItem *item = m_list->currentItem();
    // If the load fails, the database error is shown and the controls are left empty, not showing
    // the previous operator.
    try {
        showRecord(item ? m_logic.load(item->text()) : UserRecord());
    } catch (const DbError &e) {
        showRecord(UserRecord());
        m_hub.messages().showDbError(e);
    }
    // The confirmation field is never filled from a record, so it is blanked on every display.
    m_pasOk->clear();
}

UserRecord OperatorAccountsDialog::recordFromControls() const
{
    UserRecord r;
    r.name = m_userName->text();
    r.password = m_userPas->text();
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        r.rights.insert(it.key(), it.value()->isChecked());
    return r;
}

void OperatorAccountsDialog::addUser()
{
    setEditMode(true);
    // An empty m_originalName marks a new operator for save() and addingNew(); the rights start as
    // newRecord() grants them.
    m_originalName.clear();
    m_pasOk->clear();
    showRecord(OperatorAccountsLogic::newRecord());
    m_userName->setFocus();
}

void OperatorAccountsDialog::editSelected()
{
    QListWidgetItem *item = m_list->currentItem();
    // Refused with a message when the list is empty or nothing is selected.
    if (!m_logic.checkNotEmptyForEdit(m_list->count() == 0 || !item))
        return;
    try {
        const UserRecord r = m_logic.load(item->text());
        // load() returns an empty name when the row was deleted meanwhile; the list is refreshed
        // instead of entering edit mode.
        if (r.name.isEmpty()) {
            reloadList();
            return;
        }
        setEditMode(true);
        m_originalName = r.name;
        showRecord(r);
    } catch (const DbError &e) {
        m_hub.messages().showDbError(e);
        return;
    }
    // The password is not changed here.
    m_userPas->clear();
    m_pasOk->clear();
    // setEditMode(true) enabled both password fields, so they are disabled again here; load()
    // never returns the password, so an edit shows them blank.
    m_userPas->setEnabled(false);
    m_pasOk->setEnabled(false);
    m_userName->setFocus();
}

void OperatorAccountsDialog::deleteSelected()
{
    QListWidgetItem *item = m_list->currentItem();
    // remove() shows every refusal and the confirmation question itself. Only a completed delete
    // reloads the list, which then selects the first row.
    if (m_logic.remove(item ? item->text() : QString(), m_list->count() == 0)) {
        try {
            reloadList();
        } catch (const DbError &e) {
            m_hub.messages().showDbError(e);
        }
    }
}

bool OperatorAccountsDialog::postData()
{
    if (!m_editing)
        return false;
    const UserRecord r = recordFromControls();
    // save() has already shown a message for every outcome except Saved. Here the dialog only
    // moves the focus to the field to correct and stays in edit mode.
    switch (m_logic.save(r, m_pasOk->text(), m_originalName)) {
    case OperatorAccountsLogic::Outcome::NameEmpty:
    case OperatorAccountsLogic::Outcome::NameTaken:
        m_userName->setFocus();
        return false;
    case OperatorAccountsLogic::Outcome::Mismatch:
        m_pasOk->setFocus();
        return false;
    case OperatorAccountsLogic::Outcome::PasswordEmpty:
    case OperatorAccountsLogic::Outcome::ConfirmEmpty:
    case OperatorAccountsLogic::Outcome::Failed:
        return false;
    case OperatorAccountsLogic::Outcome::Saved:
        break;
    }
    setEditMode(false);
    m_originalName.clear();
    try {
        // Reselects the saved operator under its name as saved, which may be a new name.
        reloadList(r.name);
    } catch (const DbError &e) {
        m_hub.messages().showDbError(e);
    }
    return true;
}

void OperatorAccountsDialog::cancelEdit()
{
    // Leaving edit mode first lets showSelected() reload the selected row, which discards the
    // typed values.
    setEditMode(false);
    m_originalName.clear();
    try {
        showSelected();
    } catch (const DbError &e) {
        m_hub.messages().showDbError(e);
    }
}

} // namespace qandor
