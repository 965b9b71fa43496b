/*
 * A front end for ChangePasswordLogic: three masked fields and two buttons. Each outcome the logic
 * returns decides where the focus goes or how the window closes. The logic does the checks and
 * shows every message. The dialog only moves the focus, accepts after a change and rejects after a
 * failed write. Confirming runs confirmChange; cancelling rejects without calling the logic.
 */
#include "app/changepassworddialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

ChangePasswordDialog::ChangePasswordDialog(Hub &hub, QWidget *parent) : QDialog(parent), m_logic(hub)
{
    setObjectName(QStringLiteral("frmChangePas"));
    setWindowTitle(QStringLiteral("修改当前登录用户的密码"));
    // Every field masks what is typed. The name passed in becomes the widget's object name.
    auto field = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    m_old = field("inipas");
    m_new = field("newpas");
    m_repeat = field("repas");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("原有密码"), m_old);
    form->addRow(QStringLiteral("新的密码"), m_new);
    form->addRow(QStringLiteral("确认密码"), m_repeat);

    auto *ok = new QPushButton(QStringLiteral("确定修改(&S)"), this);
    ok->setObjectName(QStringLiteral("RzBitBtn1"));
    // Default, so Enter in any field confirms. Cancel turns autoDefault off so that it never takes
    // the Enter key once it has had focus.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消退出(&Q)"), this);
    cancel->setObjectName(QStringLiteral("RzBitBtn2"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &ChangePasswordDialog::confirmChange);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedWidth(340);
}

bool ChangePasswordDialog::confirmChange()
{
    // The texts are passed unchanged. The logic trims them only to test for emptiness and compares
    // the untrimmed old text.
    const auto outcome = m_logic.change(m_old->text(), m_new->text(), m_repeat->text());
    switch (outcome) {
    case ChangePasswordLogic::Outcome::OldEmpty:
        m_old->setFocus();
        break;
    case ChangePasswordLogic::Outcome::OldWrong:
        m_old->setFocus();
        // Selecting the wrong old password lets the operator type over it at once. An empty old
        // field only gets the focus.
        m_old->selectAll();
        break;
    case ChangePasswordLogic::Outcome::NewEmpty:
        m_new->setFocus();
        break;
    case ChangePasswordLogic::Outcome::ConfirmEmpty:
        m_repeat->setFocus();
        break;
    case ChangePasswordLogic::Outcome::Mismatch:
        // Mismatch keeps the new password and selects the confirmation, so only the repeat has to
        // be typed again.
        m_repeat->setFocus();
        m_repeat->selectAll();
        break;
    case ChangePasswordLogic::Outcome::Changed:
        accept();
        break;
    // A failed write still closes the screen, after the logic has shown the error.
    case ChangePasswordLogic::Outcome::Failed:
        reject();
        break;
    }
    // True only for Changed and Failed, the two cases in which accept or reject ran above.
    return ChangePasswordLogic::closesScreen(outcome);
}

} // namespace qandor
