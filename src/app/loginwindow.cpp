/*
 * Builds the frameless login dialog and wires its controls to LoginLogic, which holds the checks
 * and messages. prepare runs the start-up sequence and fills the name list and the
 * default-password hint. After that, 登录, Enter in either box, and 退出 or Escape each route to
 * LoginLogic. A good login only emits loggedIn: the dialog is not accepted, so it stays open until
 * whoever receives the signal hides it.
 */
#include "app/loginwindow.h"
#include "app/hub.h"
#include "data/schema.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

LoginWindow::LoginWindow(Hub &hub, QWidget *parent) : QDialog(parent), m_hub(hub), m_logic(hub)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Qandor图书管理系统"));
    // Without a frame there is no title bar, so the window is left only through its buttons or
    // Escape.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(380, 230);

    auto *banner = new QGroupBox(this);
    banner->setObjectName(QStringLiteral("RzGroupBox1"));
    auto *bannerLabel = new QLabel(QStringLiteral("  Qandor图书馆管理系统"), banner);
    bannerLabel->setObjectName(QStringLiteral("Image1"));
    bannerLabel->setStyleSheet(QStringLiteral(
        "QLabel { color: white; font-size: 20px; font-weight: bold; padding: 14px;"
        " background: qlineargradient(x1:0,y1:0,x2:1,y2:1, stop:0 #1f5f8b, stop:1 #3c9d9b); }"));
    auto *bannerLayout = new QVBoxLayout(banner);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    bannerLayout->addWidget(bannerLabel);

    auto *label1 = new QLabel(QStringLiteral("用户名"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto *label2 = new QLabel(QStringLiteral("密  码"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_userNameList = new QComboBox(this);
    m_userNameList->setObjectName(QStringLiteral("UserNameList"));
    m_userNameList->setEditable(true);
    m_pasEdit = new QLineEdit(this);
    m_pasEdit->setObjectName(QStringLiteral("PasEdit"));
    m_pasEdit->setEchoMode(QLineEdit::Password);
    // prepare shows or hides this label according to whether the default password is still active.
    m_hint = new QLabel(QStringLiteral("缺省用户：超级用户\n缺省密码：52617"), this);
    m_hint->setObjectName(QStringLiteral("IniLoginInfor"));
    m_hint->setStyleSheet(QStringLiteral("color: #a33;"));

    m_buttons = new QDialogButtonBox(this);
    m_buttons->setObjectName(QStringLiteral("RzDialogButtons1"));
    m_buttons->addButton(QStringLiteral("登录"), QDialogButtonBox::AcceptRole);
    m_buttons->addButton(QStringLiteral("退出"), QDialogButtonBox::RejectRole);
    // accepted goes to loginPressed rather than accept(), so a failed login keeps the dialog on
    // screen and a good one does not close it either.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &LoginWindow::loginPressed);
    // Enter logs in from either box; the name list never keeps what was typed.
    m_userNameList->setInsertPolicy(QComboBox::NoInsert);
    // The filter sits on the combo box's inner line edit, where the key presses arrive, not on the
    // combo box itself.
    m_userNameList->lineEdit()->installEventFilter(this);
    m_pasEdit->installEventFilter(this);
    // reject is virtual, so this connection runs LoginWindow::reject and the exit question is
    // asked.
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_userNameList, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_pasEdit, 1, 1);
    // The hint spans both rows in a third column.
    grid->addWidget(m_hint, 0, 2, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(grid);
    layout->addWidget(m_buttons);
}

void LoginWindow::prepare()
{
    // Without a database nothing runs, and the fields stay as the constructor left them.
    if (!m_hub.db())
        return;
    // DbError and IniError from the start-up sequence are not caught here; they reach the caller.
    const LoginLogic::Startup s = m_logic.runStartup(QDate::currentDate(), m_progress);
    // All upgrade warnings appear together in one message, one per line.
    if (!s.warnings.isEmpty())
        m_hub.messages().show(s.warnings.join(QLatin1Char('\n')), MessageKind::Warning);
    m_hint->setVisible(s.defaultPassword);
    m_userNameList->clear();
    m_userNameList->addItems(s.userNames);
    // While the default password is active, both fields are filled so Enter logs in at once.
    // Otherwise the name box is emptied and the password box is left as it was.
    if (s.defaultPassword) {
        m_userNameList->setCurrentText(Schema::BuiltInUser);
        m_pasEdit->setText(Schema::DefaultPassword);
    } else {
        m_userNameList->setCurrentText(QString());
    }
    m_userNameList->setFocus();
    // Selecting the text lets the operator type over whatever name is shown.
    if (m_userNameList->lineEdit())
        m_userNameList->lineEdit()->selectAll();
}

void LoginWindow::loginPressed()
{
    if (tryLogin())
        emit loggedIn();
}

bool LoginWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_pasEdit || watched == m_userNameList->lineEdit())) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // While the combo box's popup list is open, Enter picks an entry instead of logging in.
        // Returning true consumes the key, so the dialog does not also handle it as a
        // default-button press.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_userNameList->view()->isVisible()) {
            loginPressed();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool LoginWindow::tryLogin()
{
    // Each failure moves focus to the box the operator must correct; the messages themselves come
    // from LoginLogic.
    switch (m_logic.login(m_userNameList->currentText(), m_pasEdit->text())) {
    case LoginLogic::Outcome::LoggedIn:
        return true;
    case LoginLogic::Outcome::NoUserName:
        m_userNameList->setFocus();
        break;
    case LoginLogic::Outcome::NoPassword:
        m_pasEdit->setFocus();
        break;
    case LoginLogic::Outcome::UnknownUser:
        m_userNameList->setFocus();
        if (m_userNameList->lineEdit())
            m_userNameList->lineEdit()->selectAll();
        break;
    case LoginLogic::Outcome::WrongPassword:
        m_pasEdit->setFocus();
        m_pasEdit->selectAll();
        break;
    }
    return false;
}

void LoginWindow::reject()
{
    // The answer is ignored: the dialog is rejected either way, and main connects rejected to
    // quitting the application.
    m_logic.confirmExit();
    QDialog::reject();
}

} // namespace qandor
