/*
 * Builds a three-panel setup wizard in a stacked widget and passes each choice to
 * NetworkSetupLogic, which writes the ini and checks or prepares the database. Panel 0 picks the
 * file or server kind: the file kind finishes at once, and the server kind leads to panel 1. There
 * the server and login are tested before panel 2 chooses the desk's role and finishes. Widgets
 * carry fixed object names, and m_ended ensures a cancel is reported to the logic at most once and
 * not after a finish.
 */
#include "app/networksetupdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qandor {

namespace {
// Sets an object name and hands back the same widget, so a widget can be created and named in one
// expression.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = named(new QPushButton(caption, parent), name);
    // Without auto-default, a focused button does not become the dialog's default. Enter then goes
    // to the button set with setDefault, such as Next on the server panel.
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *l = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right edge.
    l->addStretch();
    for (QWidget *w : widgets)
        l->addWidget(w);
    return l;
}
} // namespace

NetworkSetupDialog::NetworkSetupDialog(IniFile &ini, MessageSink &messages, QWidget *parent)
    : QDialog(parent), m_logic(ini, messages)
{
    setObjectName(QStringLiteral("netsetdlg"));
    setWindowTitle(QStringLiteral("数据库配制："));
    m_panels = new QStackedWidget(this);
    // Panels are added in wizard order, so the indices 0, 1 and 2 used by the switching code below
    // refer to them.
    m_panels->addWidget(buildFirstPanel());
    m_panels->addWidget(buildServerPanel());
    m_panels->addWidget(buildRolePanel());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panels);
    // Each dimension is fixed at the larger of the layout's hint and 288 by 199. For example, a
    // hint of 250 by 220 gives 288 by 220.
    setFixedSize(sizeHint().expandedTo(QSize(288, 199)));
}

// Reports the panel as a 1-based number: index 0 gives 1, and index 2 gives 3.
int NetworkSetupDialog::currentPanel() const { return m_panels->currentIndex() + 1; }

QWidget *NetworkSetupDialog::buildFirstPanel()
{
    auto *panel = named(new QWidget, "Panel1");
    auto *group = new QGroupBox(QStringLiteral("选择后台数据库："), panel);
    m_fileKind = named(new QRadioButton(QStringLiteral("MS_ACCESS-----单机版"), group), "RadioButton1");
    m_serverKind = named(new QRadioButton(QStringLiteral("MS_SQL------单机版/网络版"), group), "RadioButton2");
    m_fileKind->setChecked(true);
    auto *gl = new QVBoxLayout(group);
    gl->addWidget(m_fileKind);
    gl->addWidget(m_serverKind);
    m_firstButton = button(panel, "BitBtn1", QStringLiteral("完成(&F)"));
    auto *cancel = button(panel, "BitBtn2", QStringLiteral("取消(&C)"));
    // The first button's caption switches with the kind, and firstPanelDone reads that caption to
    // decide whether to finish or go on. The two texts must therefore stay in step.
    connect(m_serverKind, &QRadioButton::toggled, this, [this](bool server) {
        m_firstButton->setText(server ? QStringLiteral("下一步(&N)") : QStringLiteral("完成(&F)"));
    });
    connect(m_firstButton, &QPushButton::clicked, this, &NetworkSetupDialog::firstPanelDone);
    connect(cancel, &QPushButton::clicked, this, &NetworkSetupDialog::reject);
    auto *l = new QVBoxLayout(panel);
    l->addWidget(group);
    l->addLayout(row({m_firstButton, cancel}));
    return panel;
}

QWidget *NetworkSetupDialog::buildServerPanel()
{
    auto *panel = named(new QWidget, "Panel2");
    auto *group = new QGroupBox(QStringLiteral("MSSQL服务器设置："), panel);
    m_server = named(new QComboBox(group), "ComboBox1");
    m_server->setEditable(true);
    m_integrated = named(new QRadioButton(QStringLiteral("系统集成安全设置"), group), "RadioButton6");
    m_password = named(new QRadioButton(QStringLiteral("使用用户名与密码"), group), "RadioButton7");
    m_password->setChecked(true);
    m_user = named(new QLineEdit(QStringLiteral("sa"), group), "Edit5");
    m_passwordEdit = named(new QLineEdit(group), "Edit6");
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    auto *security = new QButtonGroup(group);
    security->addButton(m_integrated);
    security->addButton(m_password);
    // The login fields are enabled only for password login, and the password is cleared on every
    // switch, so choosing integrated security sends an empty password.
    connect(m_password, &QRadioButton::toggled, this, [this](bool withPassword) {
        m_user->setEnabled(withPassword);
        m_passwordEdit->setEnabled(withPassword);
        m_passwordEdit->clear();
    });
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("服务器名："), m_server);
    form->addRow(m_integrated);
    form->addRow(m_password);
    form->addRow(QStringLiteral("用 户 名："), m_user);
    form->addRow(QStringLiteral("密    码："), m_passwordEdit);
    m_serverStatus = named(new QLabel(QStringLiteral("MSSQL服务器设置"), panel), "Label4");
    auto *back = button(panel, "Button1", QStringLiteral("上一步(&P)"));
    auto *next = button(panel, "BitBtn7", QStringLiteral("下一步(&N)"));
    next->setDefault(true);
    auto *cancel = button(panel, "BitBtn8", QStringLiteral("取消(&C)"));
    connect(back, &QPushButton::clicked, this, [this] { m_panels->setCurrentIndex(0); });
    connect(next, &QPushButton::clicked, this, &NetworkSetupDialog::testServer);
    connect(cancel, &QPushButton::clicked, this, &NetworkSetupDialog::reject);
    auto *l = new QVBoxLayout(panel);
    l->addWidget(group);
    l->addWidget(m_serverStatus);
    l->addLayout(row({back, next, cancel}));
    return panel;
}

QWidget *NetworkSetupDialog::buildRolePanel()
{
    auto *panel = named(new QWidget, "Panel3");
    auto *group = new QGroupBox(QStringLiteral("版本选择："), panel);
    m_single = named(new QRadioButton(QStringLiteral("单机版"), group), "RadioButton3");
    m_serverRole = named(new QRadioButton(QStringLiteral("网络版(服务器端)"), group), "RadioButton4");
    m_client = named(new QRadioButton(QStringLiteral("网络版(客户端)"), group), "RadioButton5");
    m_single->setChecked(true);
    auto *gl = new QVBoxLayout(group);
    gl->addWidget(m_single);
    gl->addWidget(m_serverRole);
    gl->addWidget(m_client);
    m_roleStatus = named(new QLabel(QStringLiteral("单机/网络设置"), panel), "Label5");
    auto *back = button(panel, "Button2", QStringLiteral("上一步(&P)"));
    auto *done = button(panel, "BitBtn5", QStringLiteral("完成(&F)"));
    auto *cancel = button(panel, "BitBtn6", QStringLiteral("取消(&C)"));
    connect(back, &QPushButton::clicked, this, [this] {
        m_panels->setCurrentIndex(1);
        // Going back resets the status text left by the last test.
        m_serverStatus->setText(QStringLiteral("MSSQL服务器设置"));
    });
    connect(done, &QPushButton::clicked, this, &NetworkSetupDialog::finish);
    connect(cancel, &QPushButton::clicked, this, &NetworkSetupDialog::reject);
    auto *l = new QVBoxLayout(panel);
    l->addWidget(group);
    l->addWidget(m_roleStatus);
    l->addLayout(row({back, done, cancel}));
    return panel;
}

void NetworkSetupDialog::firstPanelDone()
{
    // The caption decides the path. The finish caption saves the file kind and closes the dialog
    // only if the logic accepted it; otherwise the wizard stays on this panel.
    if (m_firstButton->text().contains(QStringLiteral("完成"))) {
        if (m_logic.finishFileKind()) {
            m_ended = true;
            accept();
        }
        return;
    }
    m_logic.chooseServerKind();
    // No list of servers on this platform: the operator types the name.
    m_panels->setCurrentIndex(1);
}

void NetworkSetupDialog::testServer()
{
    m_serverStatus->setText(QStringLiteral("正在检查服务器，请您稍候......"));
    // Events are processed first so the status text and wait cursor are painted, because the
    // server test blocks the event loop until it returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    const bool ok = m_logic.testServer(m_server->currentText(), m_integrated->isChecked(), m_user->text(), m_passwordEdit->text());
    QApplication::restoreOverrideCursor();
    if (ok) {
        m_panels->setCurrentIndex(2);
        return;
    }
    m_serverStatus->setText(QStringLiteral("您的输入有误，请您重新输入！"));
    m_server->setFocus();
    if (m_server->lineEdit())
        m_server->lineEdit()->selectAll();
}

void NetworkSetupDialog::finish()
{
    m_roleStatus->setText(QStringLiteral("正在进行网络设置，请您稍候......"));
    QApplication::processEvents();
    const auto role = m_single->isChecked()       ? NetworkSetupLogic::Role::Single
                      : m_serverRole->isChecked() ? NetworkSetupLogic::Role::Server
                                                  : NetworkSetupLogic::Role::Client;
    // A failure has been shown and the setup returns at the next start.
    m_logic.finish(role);
    // Set before accept(), so a reject() after a finish does not report a cancel.
    m_ended = true;
    accept();
}

void NetworkSetupDialog::reject()
{
    // The guard keeps the cancel notice to one, even if reject runs more than once.
    if (!m_ended) {
        m_ended = true;
        m_logic.cancel();
    }
    QDialog::reject();
}

} // namespace qandor
