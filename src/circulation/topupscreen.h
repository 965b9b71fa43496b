/*
 * Declares the top-up dialog: it owns a TopUpDesk by value and keeps references to the database
 * and message sink, which must outlive it.
 */
#pragma once

#include "circulation/deskwidgets.h"
#include "circulation/topupdesk.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qandor {

class DateBox;

// "包租充值": sells a prepaid reader a new quota.
class TopUpScreen : public QDialog {
    Q_OBJECT
public:
    explicit TopUpScreen(Database &db, MessageSink &messages, const QString &operatorName, QWidget *parent = nullptr);

    TopUpDesk &desk() { return m_desk; }

    void loadReader();   // Input_ReaderNum
    void activeDateLeft(); // leaving ActiveDate moves LoseDate
    void clearAll();     // RzBitBtn2
    void topUp();        // RzBitBtn3
    void seeHistory();   // SeeHistory

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void follow(const DeskOutcome &o);

    // Declared first, so the desk is built before the widgets that the constructor connects to it.
    TopUpDesk m_desk;
    Database &m_db;
    MessageSink &m_messages;
    QLineEdit *m_inReader;
    DeskUi::ReaderPanel m_panel;
    QLineEdit *m_state, *m_fixedNum, *m_fixRent, *m_fixedTime;
    DateBox *m_active, *m_lose;
    QLineEdit *m_pay, *m_memo;
    QGroupBox *m_payBox;
    QPushButton *m_history;
    // Raised while the screen writes desk values into its own boxes, so the box signals ignore
    // those writes.
    bool m_filling = false;
};

} // namespace qandor
