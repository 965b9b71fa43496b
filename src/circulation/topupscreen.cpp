/*
 * Dialog over a TopUpDesk: the desk holds the loaded prepaid reader and the dates, amount and memo
 * of the top-up, and this screen mirrors that state into its boxes. Each desk call returns a
 * DeskOutcome, which follow() turns into a refresh and a focus move. Edits to the amount, the memo
 * and the lose date go into the desk as they happen, and refresh() writes the desk back into the
 * boxes with m_filling raised, so those writes are not fed back. topUp() copies the boxes into the
 * desk once more before the desk writes the record.
 */
#include "circulation/topupscreen.h"
#include "widgets/datebox.h"
#include "widgets/keyboardpaths.h"
#include "circulation/deskwidgets.h"
#include "circulation/unreturneditemsdialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qandor {

using namespace DeskUi;

namespace {
DateBox *dateBox(const char *name, QWidget *parent)
{
    auto *d = new DateBox(parent, false);
    d->setObjectName(QString::fromLatin1(name));
    return d;
}
} // namespace

TopUpScreen::TopUpScreen(Database &db, MessageSink &messages, const QString &operatorName, QWidget *parent)
    : QDialog(parent), m_desk(db, messages, operatorName), m_db(db), m_messages(messages), m_panel(this, QStringLiteral("包租模式读者信息"))
{
    setObjectName(QStringLiteral("frmActiveFixedRent"));
    setWindowTitle(QStringLiteral("包租充值"));
    resize(760, 520);

    m_inReader = input("Input_ReaderNum", this, [this] { loadReader(); });
    m_history = button("SeeHistory", QStringLiteral("查看当前读者未还的图书信息(&F)"), this);
    auto *inBox = inputBox(QStringLiteral("输入读者编号调出读者信息"), {{QStringLiteral("读者编号【F2】"), m_inReader}}, this);
    inBox->layout()->addWidget(m_history);
    connect(m_history, &QPushButton::clicked, this, &TopUpScreen::seeHistory);

    // The prepaid terms take the place of the loan terms; status before type.
    m_panel.addField("R_Num", QStringLiteral("读者编号："));
    m_panel.addField("R_Name", QStringLiteral("读者姓名："));
    m_panel.addField("R_Sex", QStringLiteral("读者性别："));
    // Only the status and the prepaid terms are kept as pointers, because refresh() fills these
    // four itself; the other fields are left to m_panel.show().
    m_state = m_panel.addField("R_State", QStringLiteral("当前状态："));
    m_panel.addField("R_Type", QStringLiteral("当前类型："));
    m_fixedNum = m_panel.addField("FixedNum", QStringLiteral("包租数量："));
    m_fixRent = m_panel.addField("FixRent", QStringLiteral("包租金额："), true);
    m_fixedTime = m_panel.addField("FixedTime", QStringLiteral("包租期限："));

    m_payBox = new QGroupBox(QStringLiteral("包租模式充值信息"), this);
    auto *pg = new QGridLayout(m_payBox);
    m_active = dateBox("ActiveDate", m_payBox);
    m_lose = dateBox("LoseDate", m_payBox);
    m_pay = new QLineEdit(m_payBox);
    m_pay->setObjectName(QStringLiteral("CusPay"));
    m_pay->setAlignment(Qt::AlignRight);
    // Yuan with at most two decimals, so the amount is always exact.
    m_pay->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,9}(\\.\\d{0,2})?$")), m_pay));
    m_memo = new QLineEdit(m_payBox);
    m_memo->setObjectName(QStringLiteral("Memo"));
    // Each accepted keystroke updates the desk, so refresh() later finds the desk equal to the
    // box. Edits are ignored while no reader is loaded. Because of the validator, text such as
    // "12.5", "12." or "" can arrive here, while "1.234" is refused before textEdited fires.
    connect(m_pay, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_desk.reader())
            m_desk.setAmount(Money::parse(text.trimmed()));
    });
    connect(m_memo, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_desk.reader())
            m_desk.setMemo(text);
    });
    addField(pg, 0, 0, QStringLiteral("生效日期"), m_active);
    addField(pg, 0, 1, QStringLiteral("失效日期"), m_lose);
    addField(pg, 1, 0, QStringLiteral("实收金额"), m_pay);
    addField(pg, 2, 0, QStringLiteral("备注信息"), m_memo);
    // Adding m_memo a second time moves it to span columns 1 to 3, so the note runs the full width
    // under both dates.
    pg->addWidget(m_memo, 2, 1, 1, 3);
    pg->setColumnStretch(1, 1);
    pg->setColumnStretch(3, 1);
    m_active->setMinimumWidth(130);
    m_lose->setMinimumWidth(130);
    // ActiveDate is acted on only when its editing finishes, not on each dateChanged, so LoseDate
    // is recomputed once per finished edit.
    connect(m_active, &DateBox::editingFinished, this, &TopUpScreen::activeDateLeft);
    // A lose date the operator picks is stored in the desk at once. A date set by refresh() or
    // activeDateLeft() is skipped because m_filling is raised then.
    connect(m_lose, &DateBox::dateChanged, this, [this](const QDate &d) {
        if (!m_filling)
            m_desk.setLoseDate(d);
    });

    auto *left = new QVBoxLayout;
    left->addWidget(inBox);
    left->addWidget(m_panel.box());
    QHBoxLayout *top = m_panel.besidePhoto(left);

    auto *clear = button("RzBitBtn2", QStringLiteral("清空当前所数据(&C)"), this);
    auto *save = button("RzBitBtn3", QStringLiteral("确定充值操作(&S)"), this);
    auto *quit = button("RzBitBtn4", QStringLiteral("退出当前操作(&Q)"), this);
    save->setStyleSheet(QStringLiteral("font-weight:bold;"));
    connect(clear, &QPushButton::clicked, this, &TopUpScreen::clearAll);
    connect(save, &QPushButton::clicked, this, &TopUpScreen::topUp);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = commandRow(operatorAndClock(operatorName, true, this), {clear, save, quit});

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(m_payBox);
    lay->addStretch();
    lay->addLayout(bottom);

    // The tab order follows the order of entry: reader, start date, end date, amount, note, then
    // the save button.
    setTabOrder(m_inReader, m_active);
    setTabOrder(m_active, m_lose);
    setTabOrder(m_lose, m_pay);
    setTabOrder(m_pay, m_memo);
    setTabOrder(m_memo, save);
    // Enter moves on through the amount and the note to 确定充值操作, and
    // presses it there; in the reader box it calls the reader up.
    makeEnterMoveOn(this, {m_inReader});
    // The first fill runs with no reader: both dates show today, the amount shows "0", and the
    // payment group and history button are disabled.
    refresh();
    m_inReader->setFocus();
}

void TopUpScreen::refresh()
{
    const auto &r = m_desk.reader();
    // m_filling stays raised for the whole fill, so the date boxes' signals do not write the shown
    // values back into the desk.
    m_filling = true;
    m_panel.show(r);
    m_state->setText(r ? r->status : QString());
    // With no reader, the quota and the months show as zero counts and the price as a default
    // Money formatted.
    m_fixedNum->setText(count(r ? r->quota : 0, QStringLiteral("本")));
    m_fixRent->setText((r ? r->price : Money()).format());
    m_fixedTime->setText(count(r ? r->months : 0, QStringLiteral("月")));
    // The entry fields work only while a reader is shown.
    m_history->setEnabled(r.has_value());
    m_payBox->setEnabled(r.has_value());
    // The dates come from the desk only while a reader is loaded; otherwise both show today.
    m_active->setDate(r ? m_desk.activeDate() : QDate::currentDate());
    m_lose->setDate(r ? m_desk.loseDate() : QDate::currentDate());
    // What the operator typed stays: the boxes follow the desk, which
    // follows every edit of the boxes.
    if (!r)
        m_pay->setText(QStringLiteral("0"));
    else if (Money::parse(m_pay->text().trimmed()) != m_desk.amount())
        m_pay->setText(m_desk.amount() ? m_desk.amount()->toString() : QString());
    // The memo box is written only when it differs from the desk, so a note the operator is typing
    // is not reset under the cursor.
    if (m_memo->text() != (r ? m_desk.memo() : QString()))
        m_memo->setText(r ? m_desk.memo() : QString());
    m_filling = false;
}

// Refreshes first, then moves the focus the outcome asks for. For Amount, the text is also
// selected so the next keystroke replaces it; focus kinds with no case here leave the focus where
// it is.
void TopUpScreen::follow(const DeskOutcome &o)
{
    refresh();
    switch (o.focus) {
    case DeskFocus::ReaderNum: focusBox(m_inReader, o.selectInput); break;
    case DeskFocus::Amount:
        m_pay->setFocus();
        m_pay->selectAll();
        break;
    case DeskFocus::Memo:
        m_memo->setFocus();
        break;
    default: break;
    }
}

void TopUpScreen::loadReader()
{
    const QString text = m_inReader->text();
    // There are three results. Empty input that still leaves a reader loaded shows that reader's
    // number. Success, or a failure that does not ask for the input to be selected, clears the
    // box. A failure with selectInput keeps the text so follow() can select it for correction.
    const DeskOutcome o = m_desk.loadPrepaidReader(text);
    if (text.trimmed().isEmpty() && m_desk.reader())
        m_inReader->setText(m_desk.reader()->number);
    else if (o.ok || !o.selectInput)
        m_inReader->clear();
    follow(o);
}

void TopUpScreen::activeDateLeft()
{
    // This also fires when focus leaves the box after refresh() set it; the guard keeps a fill or
    // an empty screen from recomputing the lose date.
    if (m_filling || !m_desk.reader())
        return;
    m_desk.setActiveDate(m_active->date());
    // The new lose date is written with m_filling raised, so the LoseDate dateChanged handler does
    // not store it a second time.
    m_filling = true;
    m_lose->setDate(m_desk.loseDate());
    m_filling = false;
}

void TopUpScreen::clearAll()
{
    // The desk is reset before the boxes are touched, so the refresh in follow() shows the empty
    // state. The quiet outcome only sends the focus back to the reader number.
    m_desk.reset();
    m_inReader->clear();
    follow(DeskOutcome::quiet(DeskFocus::ReaderNum));
}

void TopUpScreen::topUp()
{
    // Focus leaves the entry boxes before they are read, so an edit that ends when a box loses
    // focus, such as ActiveDate's, is handled before the values are taken.
    m_inReader->setFocus();
    if (m_desk.reader()) {
        // The boxes are copied into the desk again here, in case an edit reached the box without
        // passing through the per-edit handlers. Without a reader, the desk's own topUp() decides
        // the outcome.
        m_desk.setLoseDate(m_lose->date());
        m_desk.setAmount(Money::parse(m_pay->text().trimmed()));
        m_desk.setMemo(m_memo->text());
    }
    const TopUpOutcome o = m_desk.topUp();
    // The dialog closes only after a successful top-up where the operator declined to continue;
    // otherwise it stays open with the refreshed desk.
    follow(o);
    if (o.ok && !o.continueTopUp)
        accept();
}

void TopUpScreen::seeHistory()
{
    // Without a loaded reader the button does nothing; with one, the list covers books only.
    if (m_desk.reader())
        UnreturnedItemsDialog::showFor(m_db, m_messages, ItemKind::Book, m_desk.reader()->number, this);
}

void TopUpScreen::keyPressEvent(QKeyEvent *event)
{
    // Keys that deskKey() does not take go on to the normal dialog handling.
    if (!deskKey(event, {m_inReader}))
        QDialog::keyPressEvent(event);
}

} // namespace qandor
