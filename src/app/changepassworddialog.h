#pragma once

#include "app/changepasswordlogic.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qandor {

class Hub;

// "修改当前登录用户的密码".
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(Hub &hub, QWidget *parent = nullptr);

    // "确定修改"; true when the screen closed.
    bool confirmChange();

private:
    ChangePasswordLogic m_logic;
    QLineEdit *m_old, *m_new, *m_repeat;
};

} // namespace qandor
