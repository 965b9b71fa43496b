#pragma once

#include "app/networksetuplogic.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace qandor {

// "数据库配制：": the first-run wizard that chooses the stand-alone file or
// a PostgreSQL server, and the role of this desk. Every finish or cancel
// ends the program; closing the window counts as Cancel.
class NetworkSetupDialog : public QDialog {
    Q_OBJECT
public:
    NetworkSetupDialog(IniFile &ini, MessageSink &messages, QWidget *parent = nullptr);

    NetworkSetupLogic &logic() { return m_logic; }
    int currentPanel() const;

    void reject() override;

private:
    void firstPanelDone();
    void testServer();
    void finish();
    QWidget *buildFirstPanel();
    QWidget *buildServerPanel();
    QWidget *buildRolePanel();

    NetworkSetupLogic m_logic;
    QStackedWidget *m_panels;
    QRadioButton *m_fileKind, *m_serverKind, *m_integrated, *m_password, *m_single, *m_serverRole, *m_client;
    QPushButton *m_firstButton;
    QComboBox *m_server;
    QLineEdit *m_user, *m_passwordEdit;
    QLabel *m_serverStatus, *m_roleStatus;
    bool m_ended = false;
};

} // namespace qandor
