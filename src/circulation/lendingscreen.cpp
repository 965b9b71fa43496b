/*
 * Builds the lending window for one kind of item and hands every command to its LendingDesk, then
 * redraws from the desk's state. Each handler calls a desk entry point and passes the returned
 * outcome to follow. follow rebuilds the reader panel and the pending list through refresh, then
 * moves the focus to the box the outcome names. m_busy stops loadReader and searchBook from
 * starting while one of them is still running, as can happen while the chooser's modal loop is
 * dispatching events. Only the magazine screen has a card button, and it appears only once
 * setCardReader gives it a device.
 */
#include "circulation/lendingscreen.h"
#include "widgets/keyboardpaths.h"
#include "circulation/deskwidgets.h"
#include "circulation/itemchooserdialog.h"
#include "circulation/unreturneditemsdialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qandor {

using namespace DeskUi;

LendingScreen::LendingScreen(Database &db, MessageSink &messages, const QString &operatorName, ItemKind kind, QWidget *parent)
    : QDialog(parent), m_desk(db, messages, operatorName, kind), m_panel(this)
{
    // The object name, captions, search-box labels and list columns all come from the kind's
    // terms, so the same class serves both books and magazines.
    const ItemTerms &k = m_desk.terms();
    setObjectName(k.lendWindow);
    setWindowTitle(k.lendCaption);
    resize(900, 640);

    // Reader number
    m_inReader = input("Input_ReaderNum", this, [this] { loadReader(); });
    m_history = button("SeeHistory", k.historyButton, this);
    auto *readerIn = inputBox(QStringLiteral("输入读者编号调出读者信息"), {{QStringLiteral("读者编号【F2】"), m_inReader}}, this, this);
    // Only the magazine screen creates the card button, so m_readCard stays null on the book
    // screen and setCardReader has nothing to show there.
    if (kind == ItemKind::Magazine) {
        m_readCard = button("B_ReadCard", QStringLiteral("读卡【F2】"), this);
        m_readCard->setVisible(false); // shown once a card reader is set
        readerIn->layout()->addWidget(m_readCard);
        connect(m_readCard, &QPushButton::clicked, this, &LendingScreen::readCard);
    }
    readerIn->layout()->addWidget(m_history);
    connect(m_history, &QPushButton::clicked, this, &LendingScreen::seeHistory);

    // Reader
    m_panel.addStandardFields();
    // These four fields and the prepaid flag below are left blank here; refresh fills them from
    // the desk's reader each time.
    m_countLimit = m_panel.addField("CountLimit", QStringLiteral("可借数量："));
    m_dateLimit = m_panel.addField("DateLimit", QStringLiteral("可借天数："));
    m_fixedNum = m_panel.addField("FixedNum", QStringLiteral("包租数量："));
    m_remainNum = m_panel.addField("RemainNum", QStringLiteral("可用数量："));
    m_fixedFlag = new QLabel(QStringLiteral("包租读者"), m_panel.box());
    m_fixedFlag->setObjectName(QStringLiteral("FixedRentFlag"));
    m_fixedFlag->setStyleSheet(QStringLiteral("color:#c0392b;font-weight:bold;font-size:14pt;"));
    // The flag spans row 4, columns 1 to 3 of the reader grid, and refresh makes it visible only
    // for a prepaid reader.
    m_panel.grid()->addWidget(m_fixedFlag, 4, 1, 1, 3);

    auto *left = new QVBoxLayout;
    left->addWidget(readerIn);
    left->addWidget(m_panel.box());
    QHBoxLayout *top = m_panel.besidePhoto(left);

    // Item search
    m_inNum = input("Input_BookNum", this, [this] { searchBook(ItemSearch::Number); });
    m_inIsbn = input("Input_BookISBN", this, [this] { searchBook(ItemSearch::Isbn); });
    m_inName = input("Input_BookName", this, [this] { searchBook(ItemSearch::Title); });
    // k.searchBoxes must hold at least three captions, in number, ISBN and title order, to match
    // the three boxes they label.
    auto *bookIn = inputBox(k.searchGroup, {{k.searchBoxes.at(0), m_inNum}, {k.searchBoxes.at(1), m_inIsbn}, {k.searchBoxes.at(2), m_inName}},
                            this);

    // Lending list
    auto *listBox = new QGroupBox(k.listGroup, this);
    auto *lLay = new QVBoxLayout(listBox);
    m_list = bookList(ItemTerms::captions(k.lendColumns), false, listBox);
    // The loop stops one column short of the end, so the last column keeps the view's own sizing.
    // With 7 lend columns, widths are set for columns 0 to 5 only.
    for (qsizetype i = 0; i + 1 < k.lendColumns.size(); ++i)
        m_list->setColumnWidth(int(i), k.lendColumns.at(i).width);
    lLay->addWidget(m_list);

    // Bottom
    auto *del = button("RzBitBtn1", k.removeButton, this);
    auto *clear = button("RzBitBtn2", k.clearButton, this);
    auto *lend = button("RzBitBtn3", k.lendButton, this);
    auto *quit = button("RzBitBtn4", k.quitLendButton, this);
    lend->setStyleSheet(QStringLiteral("font-weight:bold;"));
    connect(del, &QPushButton::clicked, this, &LendingScreen::removeSelected);
    connect(clear, &QPushButton::clicked, this, &LendingScreen::clearList);
    connect(lend, &QPushButton::clicked, this, &LendingScreen::lendBooks);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = commandRow(operatorAndClock(operatorName, true, this), {del, clear, lend, quit});

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(bookIn);
    lay->addWidget(listBox, 1);
    lay->addLayout(bottom);

    // The tab order runs from the reader box through the number, ISBN and title boxes to the list.
    setTabOrder(m_inReader, m_inNum);
    setTabOrder(m_inNum, m_inIsbn);
    setTabOrder(m_inIsbn, m_inName);
    setTabOrder(m_inName, m_list);
    // The first refresh shows the empty state: zero counts, the flag hidden and the history button
    // disabled.
    refresh();
    m_inReader->setFocus();
}

void LendingScreen::setCardReader(CardReader reader)
{
    // An empty function hides the card button again, because its visibility follows whether a
    // callable is set.
    m_cardReader = std::move(reader);
    if (m_readCard)
        m_readCard->setVisible(bool(m_cardReader));
}

void LendingScreen::readCard()
{
    if (!m_cardReader)
        return;
    QString number;
    // When the card cannot be read, the message is shown and the reader box is left untouched.
    if (!m_cardReader(number)) {
        m_desk.messages().show(QStringLiteral("读卡失败！"), MessageKind::Error);
        return;
    }
    // The number read from the card goes into the box and is loaded as if it had been typed.
    m_inReader->setText(number);
    m_inReader->setFocus();
    loadReader();
}

// Any focus value other than the four input boxes maps to nullptr.
QLineEdit *LendingScreen::boxFor(DeskFocus f) const
{
    switch (f) {
    case DeskFocus::ReaderNum: return m_inReader;
    case DeskFocus::BookNum: return m_inNum;
    case DeskFocus::BookIsbn: return m_inIsbn;
    case DeskFocus::BookName: return m_inName;
    default: return nullptr;
    }
}

void LendingScreen::follow(const DeskOutcome &o)
{
    // The list is redrawn before the focus moves, so a box selected with selectInput already shows
    // the current state.
    refresh();
    focusBox(boxFor(o.focus), o.selectInput);
}

void LendingScreen::refresh()
{
    const auto &r = m_desk.reader();
    m_panel.show(r);
    // The allowance is itemLimit minus openLoans, so a limit of 5 with 2 open loans shows "3本".
    // With no reader, all four fields show 0.
    m_countLimit->setText(count(r ? r->allowance() : 0, QStringLiteral("本")));
    m_dateLimit->setText(count(r ? r->loanDays : 0, QStringLiteral("天")));
    m_fixedNum->setText(count(r ? r->quotaBought : 0, QStringLiteral("本")));
    m_remainNum->setText(count(r ? r->quotaLeft : 0, QStringLiteral("本")));
    m_fixedFlag->setVisible(r && r->prepaidReader);
    m_history->setEnabled(r.has_value());

    // The list is rebuilt from pending() in full each time, so a row index in the view is the same
    // as the index into the desk's list. removeSelected depends on this.
    m_list->clear();
    for (const PendingItem &b : m_desk.pending()) {
        QStringList texts;
        for (const DeskColumnDef &c : m_desk.terms().lendColumns) {
            // Cells follow the kind's lendColumns order, and an unknown column gets an empty cell
            // so the later cells stay under their headers.
            switch (c.column) {
            case DeskColumn::Number: texts << b.number; break;
            case DeskColumn::Title: texts << b.title; break;
            case DeskColumn::Isbn: texts << b.isbn; break;
            case DeskColumn::Issue: texts << b.issue; break;
            case DeskColumn::ClassName: texts << b.className; break;
            case DeskColumn::Lent: texts << b.lendDate.toString(QStringLiteral("yyyy-MM-dd")); break;
            case DeskColumn::Due: texts << b.dueDate.toString(QStringLiteral("yyyy-MM-dd")); break;
            default: texts << QString(); break;
            }
        }
        new QTreeWidgetItem(m_list, texts);
    }
}

void LendingScreen::loadReader()
{
    if (m_busy)
        return;
    m_busy = true;
    // The number shown before the load lets the check below tell whether the reader changed.
    const QString before = m_desk.reader() ? m_desk.reader()->number : QString();
    const DeskOutcome o = m_desk.loadReader(m_inReader->text());
    // The box gets the shown number back when it was empty, else it is emptied.
    if (m_inReader->text().trimmed().isEmpty() && m_desk.reader())
        m_inReader->setText(m_desk.reader()->number);
    else
        m_inReader->clear();
    // Another reader (or none): what was typed for the previous one, a
    // refused number included, is not offered to this one.
    if ((m_desk.reader() ? m_desk.reader()->number : QString()) != before || !m_desk.reader())
        clearSearchBoxes();
    // m_busy is cleared before follow, so a focus change inside it can start a new load or search.
    m_busy = false;
    follow(o);
}

void LendingScreen::clearSearchBoxes()
{
    m_inNum->clear();
    m_inIsbn->clear();
    m_inName->clear();
}

void LendingScreen::searchBook(ItemSearch kind)
{
    if (m_busy)
        return;
    m_busy = true;
    // The box that is read is picked by the search kind: number, ISBN or title.
    QLineEdit *box = kind == ItemSearch::Number ? m_inNum : kind == ItemSearch::Isbn ? m_inIsbn : m_inName;
    const ItemSearchOutcome o = m_desk.addBookBySearch(box->text(), kind);
    if (o.needsChoice) {
        // The chooser gets the desk itself, so a pick is added straight to the desk's list, and it
        // gets moreByTitle so it can fetch further title matches as it scrolls.
        ItemChooserDialog chooser(m_desk, o.candidates, this, o.moreByTitle);
        chooser.exec();
    }
    // After a search (found or not) the three boxes are emptied.
    if (o.searched)
        clearSearchBoxes();
    m_busy = false;
    follow(o);
    // After a chooser, the focus returns to the number box whatever box the outcome named.
    if (o.needsChoice)
        m_inNum->setFocus();
}

void LendingScreen::seeHistory()
{
    DeskOutcome o;
    // The outcome is filled in but not used here. The window opens only when the shown reader has
    // open loans of the kind.
    const auto loans = m_desk.unreturnedItems(&o);
    if (!loans.isEmpty()) {
        UnreturnedItemsDialog list(m_desk.kind(), loans, this);
        list.exec();
    }
}

void LendingScreen::removeSelected()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // A current item that is not selected counts as no row, so -1 is passed and the desk decides
    // what to tell the operator.
    const int row = item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
    follow(m_desk.removePending(row));
}

void LendingScreen::clearList() { follow(m_desk.clearPending()); }

void LendingScreen::lendBooks()
{
    // The question is asked over the list as it will be lent.
    m_desk.refreshDates();
    // The list is redrawn with today's dates and the reader's due days before the desk asks
    // anything about the lend.
    refresh();
    const LendOutcome o = m_desk.lendBooks();
    // Only a successful lend empties the search boxes and sends the focus back to the reader box,
    // after follow has moved it.
    if (o.ok)
        clearSearchBoxes();
    follow(o);
    if (o.ok)
        m_inReader->setFocus();
}

void LendingScreen::keyPressEvent(QKeyEvent *event)
{
    // Keys that deskKey does not take for the four boxes get the default dialog handling.
    if (!deskKey(event, {m_inReader, m_inNum, m_inIsbn, m_inName}))
        QDialog::keyPressEvent(event);
}

bool LendingScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the reader box with a number in it loads that reader, unless one is shown.
    if (watched == m_inReader && isLeaveWithinWindow(event) && !m_busy && !m_desk.reader()
        && !m_inReader->text().trimmed().isEmpty())
        loadReader();
    return QDialog::eventFilter(watched, event);
}

} // namespace qandor
