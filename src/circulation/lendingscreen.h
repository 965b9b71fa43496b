#pragma once

#include "circulation/deskwidgets.h"
#include "circulation/lendingdesk.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qandor {

// "借阅图书" / "借阅期刊": the lending screen of one kind of item. Binds its
// controls to a LendingDesk; every rule and message is the desk's, every
// caption and column the kind's.
class LendingScreen : public QDialog {
    Q_OBJECT
public:
    explicit LendingScreen(Database &db, MessageSink &messages, const QString &operatorName, ItemKind kind = ItemKind::Book,
                           QWidget *parent = nullptr);

    LendingDesk &desk() { return m_desk; }

    void loadReader();                     // Input_ReaderNum: Enter or its button
    void searchBook(ItemSearch kind);      // Input_BookNum / Input_BookISBN / Input_BookName
    void seeHistory();                     // SeeHistory
    void removeSelected();                 // RzBitBtn1
    void clearList();                      // RzBitBtn2
    void lendBooks();                      // RzBitBtn3

    // A card reader device: reads a card's reader number, false when it
    // could not. Without one the magazine desk's "读卡【F2】" button stays
    // hidden: no reader number is ever made up.
    using CardReader = std::function<bool(QString &readerNum)>;
    void setCardReader(CardReader reader);
    void readCard(); // B_ReadCard

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void clearSearchBoxes();
    void follow(const DeskOutcome &o);
    QLineEdit *boxFor(DeskFocus f) const;

    LendingDesk m_desk;
    CardReader m_cardReader;
    QPushButton *m_readCard = nullptr;
    QLineEdit *m_inReader, *m_inNum, *m_inIsbn, *m_inName;
    DeskUi::ReaderPanel m_panel;
    QLineEdit *m_countLimit, *m_dateLimit, *m_fixedNum, *m_remainNum;
    QLabel *m_fixedFlag;
    QPushButton *m_history;
    QTreeWidget *m_list;
    bool m_busy = false;
};

} // namespace qandor
