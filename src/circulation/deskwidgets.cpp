/*
 * Supplies the widget helpers the desk dialogs are built from, and two dialog bases built on them.
 * The helpers make read-only fields, look-up inputs, labelled grid cells, the photo box, the
 * operator-and-clock strip and the loan list. ReaderPanel places its fields two to a row and finds
 * them by object name. LoanListScreen and CardScreen pass each look-up or write to their desk.
 * They then repaint from the desk's state through follow, which also moves the focus the outcome
 * names. An m_busy flag keeps a look-up from starting again through the focus-leave filter while
 * one runs.
 */
#include "circulation/deskwidgets.h"
#include "circulation/readerchoicedialog.h"
#include "widgets/datebox.h"
#include "widgets/keyboardpaths.h"
#include "circulation/itemterms.h"
#include "widgets/pictures.h"

#include <QAction>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

namespace qandor::DeskUi {

QLineEdit *field(const char *objectName, QWidget *parent, int width)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus); // Tab goes from input to input
    e->setStyleSheet(QStringLiteral("QLineEdit{background:#f4f6f8;}"));
    // A width of zero or less keeps the line edit's own minimum width.
    if (width > 0)
        e->setMinimumWidth(width);
    return e;
}

QLineEdit *input(const char *objectName, QWidget *parent, std::function<void()> lookUp)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    e->setClearButtonEnabled(false);
    // The trailing icon and the Return key run the same look-up. The box is the connection's
    // context, so the connections end with the box.
    QAction *go = e->addAction(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    go->setToolTip(QStringLiteral("检索"));
    QObject::connect(go, &QAction::triggered, e, lookUp);
    QObject::connect(e, &QLineEdit::returnPressed, e, lookUp);
    return e;
}

QPushButton *button(const char *objectName, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    // autoDefault off keeps QDialog from pressing this button when Return is typed in a box.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumHeight(30);
    return b;
}

// col counts caption and widget pairs: the caption goes to grid column 2*col and the widget to
// 2*col+1, so col 1 uses columns 2 and 3. The buddy lets the caption's mnemonic focus the widget.
void addField(QGridLayout *grid, int row, int col, const QString &caption, QWidget *w)
{
    auto *l = new QLabel(caption, grid->parentWidget());
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(w);
    grid->addWidget(l, row, col * 2);
    grid->addWidget(w, row, col * 2 + 1);
}

QGroupBox *photoPanel(QLabel *&pic, QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("读者照片"), parent);
    auto *lay = new QVBoxLayout(box);
    pic = new QLabel(box);
    pic->setObjectName(QStringLiteral("Pic"));
    // A fixed 110 by 140 frame with scaled contents stretches any photo to that size.
    pic->setFixedSize(110, 140);
    pic->setScaledContents(true);
    pic->setFrameShape(QFrame::StyledPanel);
    pic->setAlignment(Qt::AlignCenter);
    lay->addWidget(pic, 0, Qt::AlignCenter);
    return box;
}

void showPhoto(QLabel *pic, const QByteArray &jpeg)
{
    // An empty byte array clears the label, so a reader without a photo never shows the one shown
    // before.
    if (jpeg.isEmpty())
        pic->clear();
    else
        Pictures::loadJpegToImage(pic, QVariant(jpeg));
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy年MM月dd日 hh时mm分"));
}

QWidget *operatorAndClock(const QString &operatorName, bool ticking, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(new QLabel(QStringLiteral("当前操作员："), w));
    auto *op = new QLabel(operatorName, w);
    op->setObjectName(QStringLiteral("OperatorName"));
    op->setStyleSheet(QStringLiteral("color:#1a4f8b;font-weight:bold;"));
    lay->addWidget(op);
    lay->addSpacing(24);
    lay->addWidget(new QLabel(QStringLiteral("当前日期时间："), w));
    auto *clock = new QLabel(nowText(), w);
    clock->setObjectName(QStringLiteral("NowShow"));
    clock->setStyleSheet(QStringLiteral("color:#1a4f8b;font-weight:bold;"));
    lay->addWidget(clock);
    // The timer is the clock label's child, so it is deleted with the label; it rewrites the text
    // every 1000 ms.
    if (ticking) {
        auto *timer = new QTimer(clock);
        timer->setObjectName(QStringLiteral("Timer1"));
        QObject::connect(timer, &QTimer::timeout, clock, [clock] { clock->setText(nowText()); });
        timer->start(1000);
    }
    lay->addStretch();
    return w;
}

QTreeWidget *bookList(const QStringList &captions, bool checkBoxes, QWidget *parent)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(QStringLiteral("BookList"));
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setAlternatingRowColors(true);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSortingEnabled(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setHeaderLabels(captions);
    t->header()->setSectionsClickable(false);
    t->header()->setStretchLastSection(true);
    Q_UNUSED(checkBoxes);
    return t;
}

void focusBox(QLineEdit *box, bool select)
{
    // A null box moves no focus.
    if (!box)
        return;
    box->setFocus();
    if (select)
        box->selectAll();
}

// For example, count(3, unit) gives "3" followed by the unit.
QString count(int n, const QString &unit) { return QString::number(n) + unit; }

QGroupBox *inputBox(const QString &title, const QList<std::pair<QString, QLineEdit *>> &boxes, QWidget *parent,
                    QObject *focusFilter)
{
    auto *box = new QGroupBox(title, parent);
    auto *lay = new QHBoxLayout(box);
    for (const auto &[caption, e] : boxes) {
        auto *l = new QLabel(caption, box);
        l->setBuddy(e);
        lay->addWidget(l);
        lay->addWidget(e, 1);
        // Each box gets the screen as event filter, so the screen's eventFilter sees the boxes'
        // leave events.
        if (focusFilter)
            e->installEventFilter(focusFilter);
    }
    return box;
}

QHBoxLayout *commandRow(QWidget *lead, const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    if (lead)
        row->addWidget(lead, 1);
    else
        row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

// Return and Enter are always taken here, so QDialog's own key handling never sees them; the
// look-ups run from the boxes' returnPressed. F2 maps to box 0, F3 to box 1 and so on. With two
// boxes, F4 gives 2 and is passed on, as is any key below F2, which gives a negative index.
bool deskKey(QKeyEvent *event, const QList<QLineEdit *> &boxes)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        return true;
    }
    const int i = key - Qt::Key_F2;
    if (i < 0 || i >= boxes.size())
        return false;
    focusBox(boxes.at(i), true);
    event->accept();
    return true;
}

ReaderPanel::ReaderPanel(QWidget *dialog, const QString &title)
    : m_box(new QGroupBox(title, dialog)), m_grid(new QGridLayout(m_box)), m_photo(photoPanel(m_pic, dialog))
{
}

void ReaderPanel::addStandardFields()
{
    addField("R_Num", QStringLiteral("读者编号："));
    addField("R_Name", QStringLiteral("读者姓名："));
    addField("R_Sex", QStringLiteral("读者性别："));
    addField("R_Type", QStringLiteral("读者类型："));
}

QLineEdit *ReaderPanel::addField(const char *objectName, const QString &caption, bool rightAligned)
{
    QLineEdit *e = DeskUi::field(objectName, m_box);
    if (rightAligned)
        e->setAlignment(Qt::AlignRight);
    // Fields are kept by object name; a second field with the same name takes the first one's
    // place in the map.
    m_fields.insert(e->objectName(), e);
    addWidget(caption, e);
    return e;
}

void ReaderPanel::addWidget(const QString &caption, QWidget *w)
{
    // m_next counts every widget added, fields or not. For example, the seventh widget (m_next 6)
    // lands in row 3, column 0, and the eighth in row 3, column 1.
    DeskUi::addField(m_grid, m_next / 2, m_next % 2, caption, w);
    ++m_next;
}

QHBoxLayout *ReaderPanel::besidePhoto(QVBoxLayout *left, Qt::Alignment photoAlign) const
{
    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    // The photo sits to the right of the left column, which takes all the stretch.
    top->addWidget(m_photo, 0, photoAlign);
    return top;
}

void ReaderPanel::setText(const char *objectName, const QString &text) const
{
    // An unknown object name changes nothing.
    if (QLineEdit *e = m_fields.value(QString::fromLatin1(objectName)))
        e->setText(text);
}

} // namespace qandor::DeskUi

namespace qandor {

using namespace DeskUi;

// --- return and renewal screens ---

LoanListScreen::LoanListScreen(OpenLoanDesk &desk, ItemKind kind, const QString &inputTitle, QWidget *parent)
    : QDialog(parent), m_loans(desk), m_inReader(input("Input_ReaderNum", this, [this] { loadLoans(LoanLookup::Reader); })),
      m_inBook(input("Input_BookNum", this, [this] { loadLoans(LoanLookup::Book); })), m_panel(this)
{
    // The screen itself is the focus filter, so leaving a filled box runs its look-up through
    // eventFilter.
    m_inputBox = inputBox(inputTitle, {{QStringLiteral("读者编号【F2】"), m_inReader}, {itemTerms(kind).itemBox, m_inBook}}, this,
                          this);
    m_panel.addStandardFields();
}

void LoanListScreen::finishLayout(QLayout *readerArea, QWidget *listBox, const QString &operatorName, bool ticking,
                                  const QString &actCaption, const QString &quitCaption, const std::function<void()> &act)
{
    auto *left = new QVBoxLayout;
    left->addWidget(m_inputBox);
    left->addLayout(readerArea);

    auto *all = button("RzBitBtn1", QStringLiteral("选中全部(&A)"), this);
    auto *none = button("RzBitBtn2", QStringLiteral("取消选中(&Z)"), this);
    auto *clear = button("RzBitBtn5", QStringLiteral("清空信息(&C)"), this);
    auto *go = button("RzBitBtn3", actCaption, this);
    auto *quit = button("RzBitBtn4", quitCaption, this);
    go->setStyleSheet(QStringLiteral("font-weight:bold;"));
    connect(all, &QPushButton::clicked, this, &LoanListScreen::tickAll);
    connect(none, &QPushButton::clicked, this, &LoanListScreen::untickAll);
    connect(clear, &QPushButton::clicked, this, &LoanListScreen::clearAll);
    connect(go, &QPushButton::clicked, this, act);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(m_panel.besidePhoto(left));
    lay->addWidget(listBox, 1);
    lay->addLayout(commandRow(operatorAndClock(operatorName, ticking, this), {all, none, clear, go, quit}));

    // The tab chain runs reader box, copy box, then the loan list.
    setTabOrder(m_inReader, m_inBook);
    setTabOrder(m_inBook, m_list);
}

void LoanListScreen::follow(const DeskOutcome &o)
{
    refresh();
    // Only the reader and copy focuses map to a box; any other focus leaves the focus where it is.
    QLineEdit *box = o.focus == DeskFocus::ReaderNum ? m_inReader : o.focus == DeskFocus::BookNum ? m_inBook : nullptr;
    focusBox(box, o.selectInput);
}

void LoanListScreen::afterWrite(const DeskOutcome &o)
{
    follow(o);
    // After a successful write the reader box takes the focus even when the outcome named no
    // focus.
    if (o.ok)
        m_inReader->setFocus();
}

void LoanListScreen::loadLoans(LoanLookup kind)
{
    // A look-up already running, for example one that opened a message box that moved the focus,
    // is not started again.
    if (m_busy)
        return;
    m_busy = true;
    QLineEdit *box = kind == LoanLookup::Reader ? m_inReader : m_inBook;
    const DeskOutcome o = m_loans.loadOpenLoans(box->text(), kind);
    // Read after the look-up. A blank reader look-up while a reader is shown only moves the focus,
    // so the shown reader's number is put back after both boxes are cleared.
    const bool giveBack = kind == LoanLookup::Reader && box->text().trimmed().isEmpty() && m_loans.reader();
    m_inReader->clear();
    m_inBook->clear();
    if (giveBack)
        m_inReader->setText(m_loans.reader()->number);
    // The flag drops before follow moves the focus, so a leave event that follow causes may start
    // a look-up.
    m_busy = false;
    follow(o);
    afterLoad(o, kind);
}

void LoanListScreen::tickAll() { follow(m_loans.tickAll()); }
void LoanListScreen::untickAll() { follow(m_loans.untickAll()); }

void LoanListScreen::clearAll()
{
    m_loans.reset();
    m_inReader->clear();
    m_inBook->clear();
    follow(DeskOutcome::quiet(DeskFocus::ReaderNum));
}

void LoanListScreen::keyPressEvent(QKeyEvent *event)
{
    if (!deskKey(event, {m_inReader, m_inBook}))
        QDialog::keyPressEvent(event);
}

bool LoanListScreen::eventFilter(QObject *watched, QEvent *event)
{
    // A box's leave event runs the look-up only while no reader is shown and the box holds text.
    if (isLeaveWithinWindow(event) && !m_busy && !m_loans.reader()) {
        if (watched == m_inReader && !m_inReader->text().trimmed().isEmpty())
            loadLoans(LoanLookup::Reader);
        else if (watched == m_inBook && !m_inBook->text().trimmed().isEmpty())
            loadLoans(LoanLookup::Book);
    }
    return QDialog::eventFilter(watched, event);
}

// --- card screens ---

QDate operationDateFrom(const QString &text, const QDate &today)
{
    // Text that DateBox cannot read falls back to the given day; an empty box gives today.
    const QDate d = DateBox::parse(text);
    return d.isValid() ? d : today;
}

CardScreen::CardScreen(CardDeskBase &desk, QWidget *parent)
    : QDialog(parent), m_card(desk), m_inNum(input("Input_ReaderNum", this, [this] { findReader(CardLookup::Number); })),
      m_inName(input("Input_ReaderName", this, [this] { findReader(CardLookup::Name); })), m_panel(this)
{
    resize(640, 420);
    m_inputBox = inputBox(QStringLiteral("输入读者编号调出读者信息"),
                          {{QStringLiteral("读者编号【F2】"), m_inNum}, {QStringLiteral("读者姓名【F3】"), m_inName}}, this, this);
    m_panel.addStandardFields();
    // The state field follows the four standard fields, in row 2, column 0.
    m_state = m_panel.addField("R_State", QStringLiteral("当前状态："));
    m_date = new DateBox(m_panel.box(), false);
    m_date->setObjectName(QStringLiteral("Control_date"));
    m_panel.addWidget(QStringLiteral("操作日期："), m_date);
    // Normalises whatever was typed to yyyy-MM-dd; unreadable text becomes the desk's today.
    connect(m_date, &QLineEdit::editingFinished, this, [this] {
        m_date->setText(operationDateFrom(m_date->text(), m_card.today()).toString(QStringLiteral("yyyy-MM-dd")));
    });
}

void CardScreen::finishLayout(QWidget *below)
{
    auto *left = new QVBoxLayout;
    left->addWidget(m_inputBox);
    left->addWidget(m_panel.box());
    if (below)
        left->addWidget(below);

    auto *ok = button("RzBitBtn1", QStringLiteral("确定(&S)"), this);
    auto *quit = button("RzBitBtn2", QStringLiteral("取消(&Q)"), this);
    connect(ok, &QPushButton::clicked, this, &CardScreen::apply);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(m_panel.besidePhoto(left, Qt::AlignTop));
    lay->addStretch();
    lay->addLayout(commandRow(nullptr, {ok, quit}));
    setTabOrder(m_inNum, m_inName);
}

void CardScreen::resetScreen()
{
    // The desk is reset first, so the refresh below paints an empty reader and the subclass's
    // empty fields.
    m_card.reset();
    m_inNum->clear();
    m_inName->clear();
    clearMore();
    m_date->setText(m_card.today().toString(QStringLiteral("yyyy-MM-dd")));
    refresh();
    m_inNum->setFocus();
}

void CardScreen::refresh()
{
    // With no reader the state text is emptied along with the panel.
    const auto &r = m_card.reader();
    m_panel.show(r);
    m_state->setText(r ? r->status : QString());
    refreshMore();
}

void CardScreen::follow(const DeskOutcome &o)
{
    refresh();
    focusBox(o.focus == DeskFocus::ReaderName ? m_inName : o.focus == DeskFocus::ReaderNum ? m_inNum : nullptr, o.selectInput);
}

void CardScreen::findReader(CardLookup kind)
{
    // Guards against a second look-up, such as the one the focus-leave filter would start while
    // the choice dialog has the focus.
    if (m_busy)
        return;
    m_busy = true;
    QLineEdit *box = kind == CardLookup::Number ? m_inNum : m_inName;
    DeskOutcome o = m_card.findReader(box->text(), kind);
    // The desk offered candidates: it has already cleared the shown reader, so the screen is
    // repainted empty before the choice.
    if (!m_card.candidates().isEmpty()) {
        // Several readers of that name: the operator picks one by number.
        refresh();
        ReaderChoiceDialog choose(m_card.candidates(), box->text().trimmed(), this);
        // A set chooseReader callback decides instead of running the dialog modally. A chosen
        // number is looked up again by number; when none is chosen, the first outcome stands and
        // no reader is shown.
        if (chooseReader ? chooseReader(choose) : choose.exec() == QDialog::Accepted) {
            m_inNum->setText(choose.chosenNumber());
            m_inName->clear();
            o = m_card.findReader(choose.chosenNumber(), CardLookup::Number);
        }
    }
    if (!m_card.reader() && o.selectInput) { // refused: the screen was reset
        m_inNum->clear();
        m_inName->clear();
        clearMore();
    }
    // Any outcome without a reader, such as a cancelled choice, empties the subclass's extra
    // fields.
    if (!m_card.reader())
        clearMore();
    m_busy = false;
    follow(o);
}

void CardScreen::apply()
{
    // The date is read from the box at apply time, so a date typed without finishing the edit
    // still counts.
    m_card.setOperationDate(operationDateFrom(m_date->text(), m_card.today()));
    beforeApply();
    const DeskOutcome o = m_card.apply();
    // Success empties the whole screen for the next card; any other outcome keeps the reader and
    // the typed text.
    if (o.ok)
        resetScreen();
    else
        follow(o);
}

// Only non-spontaneous shows reset the screen; those come from show or exec. A spontaneous show,
// such as the window system restoring a minimised dialog, keeps what is on screen.
void CardScreen::showEvent(QShowEvent *event)
{
    // Every showing starts from an empty screen dated today.
    if (!event->spontaneous())
        resetScreen();
    QDialog::showEvent(event);
}

void CardScreen::keyPressEvent(QKeyEvent *event)
{
    // F2 focuses and selects the number box, F3 the name box.
    if (!deskKey(event, {m_inNum, m_inName}))
        QDialog::keyPressEvent(event);
}

bool CardScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving a filled box runs its look-up only while no reader is shown and no look-up is
    // running.
    if (isLeaveWithinWindow(event) && !m_busy && !m_card.reader()) {
        if (watched == m_inNum && !m_inNum->text().trimmed().isEmpty())
            findReader(CardLookup::Number);
        else if (watched == m_inName && !m_inName->text().trimmed().isEmpty())
            findReader(CardLookup::Name);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qandor
