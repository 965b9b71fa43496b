/*
 * Declares the operator accounts dialog. Its button handlers, its list and each right's checkbox
 * are public, so the dialog can be driven without clicks.
 */
#pragma once

#include "app/operatoraccountslogic.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace qandor {

class Hub;

// "用户设置": operators and their rights. The dialog binds controls to a
// UserRecord copy; OperatorAccountsLogic checks and saves it.
class OperatorAccountsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OperatorAccountsDialog(Hub &hub, QWidget *parent = nullptr);

    bool editing() const { return m_editing; }
    // Adding means editing with no original name; editing an existing operator keeps its old name
    // in m_originalName.
    bool addingNew() const { return m_editing && m_originalName.isEmpty(); }
    QListWidget *userList() const { return m_list; }
    // Null for a column that has no checkbox.
    QCheckBox *rightBox(const QString &right) const { return m_boxes.value(right); }

    // The buttons.
    void addUser();
    void editSelected();
    void deleteSelected();
    bool postData();
    void cancelEdit();

    void reloadList(const QString &select = QString());

private:
    void setEditMode(bool editing);
    void showRecord(const UserRecord &r);
    UserRecord recordFromControls() const;
    void showSelected();

    Hub &m_hub;
    OperatorAccountsLogic m_logic;
    QLineEdit *m_userName, *m_userPas, *m_pasOk;
    QGroupBox *m_userGroup, *m_powerGroup, *m_listGroup;
    QTabWidget *m_pages;
    QListWidget *m_list;
    QHash<QString, QCheckBox *> m_boxes;
    QPushButton *m_add, *m_edit, *m_del, *m_post, *m_cancel, *m_quit;
    bool m_editing = false;
    // Empty while adding; otherwise the edited row's name from before any rename, which save()
    // uses as the update's key.
    QString m_originalName;
};

} // namespace qandor
