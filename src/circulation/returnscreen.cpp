/*
 * Builds the return screen for one item kind on top of a ReturnDesk, which holds the loaded loans,
 * their ticks and their charges, while the screen only mirrors them. refresh rebuilds the whole
 * list from the desk's rows in order, so after each refresh a list item's top-level index is its
 * desk row's index, which itemChanged and showDetail rely on. Ticking a box writes the tick back
 * to the desk and redraws the totals from the desk's sums. A separate button marks a lost copy as
 * found through ShelfFinds, apart from the loaded loans.
 */
#include "circulation/returnscreen.h"
#include "circulation/deskwidgets.h"
#include "circulation/shelffinds.h"
#include "data/messagesink.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qandor {

using namespace DeskUi;

namespace {
QString iso(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
// The list keeps one line per loan.
QString oneLine(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("；")); }
} // namespace

// The screen owns its desk. The lost-copy button below works on the database directly, not through
// the desk, and needs no reader to be loaded.
ReturnScreen::ReturnScreen(Database &db, MessageSink &messages, const QString &operatorName, ItemKind kind, QWidget *parent)
    : LoanListScreen(m_desk, kind, itemTerms(kind).returnGroup, parent), m_desk(db, messages, operatorName, kind)
{
    const ItemTerms &k = itemTerms(kind);
    setObjectName(k.returnWindow);
    setWindowTitle(k.returnCaption);
    resize(1000, 660);

    // These show the loaded reader's rent per copy and fine per copy per day, and refresh fills
    // them.
    m_rent = m_panel.addField("R_Rent", QStringLiteral("每日租金："), true);
    m_mulct = m_panel.addField("R_Mulct", QStringLiteral("超期罚金："), true);

    auto *totals = new QGroupBox(QStringLiteral("费用合计"), this);
    auto *tg = new QGridLayout(totals);
    m_tRent = field("T_Rent", totals);
    m_tMulct = field("T_Mulct", totals);
    m_tSum = field("T_Sum", totals);
    for (QLineEdit *e : {m_tRent, m_tMulct, m_tSum}) {
        e->setAlignment(Qt::AlignRight);
        e->setMinimumWidth(120);
    }
    m_tSum->setStyleSheet(QStringLiteral("QLineEdit{background:#fff7e0;color:#b03a2e;font-weight:bold;font-size:13pt;}"));
    addField(tg, 0, 0, QStringLiteral("租金合计："), m_tRent);
    addField(tg, 1, 0, QStringLiteral("罚金合计："), m_tMulct);
    addField(tg, 2, 0, QStringLiteral("金额总计："), m_tSum);
    // A lost copy has no open loan to return: it is found again instead,
    // with a note and the operator in the stocktake log.
    auto *found = button("FoundButton", QStringLiteral("找回遗失(&F)"), totals);
    tg->addWidget(found, 3, 1);
    // db and messages are captured by reference, so the Database and MessageSink must outlive this
    // screen. The number defaults to the book-number box, so a copy just typed there can be found
    // with one click. A cancelled dialog or a blank number does nothing, but a blank note is
    // allowed and foundAgain fills it in.
    connect(found, &QPushButton::clicked, this, [this, &db, &messages, operatorName, kind] {
        bool ok = false;
        const QString number = QInputDialog::getText(this, QStringLiteral("找回"), QStringLiteral("找回的") + itemTerms(kind).noun
                                                         + QStringLiteral("编号："), QLineEdit::Normal, m_inBook->text().trimmed(), &ok);
        if (!ok || number.trimmed().isEmpty())
            return;
        const QString note = QInputDialog::getText(this, QStringLiteral("找回"), QStringLiteral("备注（可不填）："), QLineEdit::Normal,
                                                   QString(), &ok);
        if (!ok)
            return;
        // A refusal (not lost, or no such number) comes back with ok false and is shown as a
        // warning. A database error is shown through the sink instead of escaping the click
        // handler.
        try {
            const ShelfFindOutcome r = ShelfFinds::foundAgain(db, kind, number, note, operatorName);
            messages.show(r.message, r.ok ? MessageKind::Information : MessageKind::Warning);
        } catch (const DbError &e) {
            messages.showDbError(e);
        }
    });
    auto *mid = new QHBoxLayout;
    mid->addWidget(m_panel.box(), 1);
    mid->addWidget(totals);

    auto *listBox = new QGroupBox(k.listGroup, this);
    auto *lLay = new QVBoxLayout(listBox);
    m_list = bookList(ItemTerms::captions(k.returnColumns), true, listBox);
    for (qsizetype i = 0; i < k.returnColumns.size(); ++i)
        m_list->setColumnWidth(int(i), k.returnColumns.at(i).width);
    // The Id column stays in the list but hidden. With last-section stretch turned off, the
    // explanation column takes the spare width wherever the kind places it.
    m_list->setColumnHidden(column(DeskColumn::Id), true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(column(DeskColumn::Explain), QHeaderView::Stretch);
    m_detail = new QLabel(listBox);
    m_detail->setObjectName(QStringLiteral("ChargeDetail"));
    m_detail->setStyleSheet(QStringLiteral("color:#34495e;padding:2px;"));
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lLay->addWidget(m_list, 1);
    lLay->addWidget(m_detail);
    // itemChanged also fires for check states set while refresh fills the list, which is why
    // refresh raises m_filling.
    connect(m_list, &QTreeWidget::itemChanged, this, &ReturnScreen::itemChanged);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &ReturnScreen::showDetail);

    // The return screen shows the time it was opened.
    finishLayout(mid, listBox, operatorName, false, k.returnButton, k.quitReturnButton, [this] { returnBooks(); });
    refresh();
    m_inReader->setFocus();
}

// Looks the column up in the kind's own column list, so the same DeskColumn can sit at different
// indices for books and magazines.
int ReturnScreen::column(DeskColumn c) const { return ItemTerms::place(itemTerms(m_desk.kind()).returnColumns, c); }

void ReturnScreen::refresh()
{
    const auto &r = m_desk.reader();
    m_panel.show(r);
    // With no reader loaded, both rates show as a zero Money.
    m_rent->setText((r ? r->rentRate : Money()).format() + QStringLiteral("/本"));
    m_mulct->setText((r ? r->fineRate : Money()).format() + QStringLiteral("/本/天"));

    const QList<DeskColumnDef> &cols = itemTerms(m_desk.kind()).returnColumns;
    // While this is true, the setCheckState calls below do not reach itemChanged and so write no
    // ticks back to the desk.
    m_filling = true;
    m_list->clear();
    for (const ReturnRow &row : m_desk.rows()) {
        const LoanCharges &c = row.charges;
        QStringList texts;
        // Cells follow the kind's column order. A column with no case here gets an empty cell, so
        // the texts still line up with the headers.
        for (const DeskColumnDef &d : cols) {
            switch (d.column) {
            case DeskColumn::Number: texts << row.itemNum; break;
            case DeskColumn::Title: texts << row.title; break;
            case DeskColumn::Issue: texts << row.issue; break;
            case DeskColumn::Lent: texts << iso(row.lent); break;
            case DeskColumn::Due: texts << iso(row.due); break;
            case DeskColumn::Days: texts << c.daysText(); break;
            case DeskColumn::Rent: texts << c.rentText(); break;
            case DeskColumn::Overdue: texts << c.overdueText(); break;
            case DeskColumn::Fine: texts << c.fineText(); break;
            case DeskColumn::Explain: texts << oneLine(c.explanation()); break;
            case DeskColumn::Id: texts << QString::number(row.id); break;
            default: texts << QString(); break;
            }
        }
        auto *item = new QTreeWidgetItem(m_list, texts);
        // The checkbox lives in column 0 and starts from the desk's tick.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.ticked ? Qt::Checked : Qt::Unchecked);
        for (DeskColumn dc : {DeskColumn::Days, DeskColumn::Rent, DeskColumn::Overdue, DeskColumn::Fine})
            item->setTextAlignment(column(dc), Qt::AlignRight | Qt::AlignVCenter);
        // The tooltips carry the full explanations with their line breaks, while the cell shows
        // the oneLine form.
        item->setToolTip(column(DeskColumn::Explain), c.explanation());
        item->setToolTip(column(DeskColumn::Rent), c.rentExplanation());
        item->setToolTip(column(DeskColumn::Fine), c.fineExplanation());
        // Only rows with at least one overdue day colour their overdue cell.
        if (c.overdueDays > 0)
            item->setForeground(column(DeskColumn::Overdue), QColor(0xb0, 0x3a, 0x2e));
    }
    m_filling = false;
    // clear() dropped the current item, so the totals and the detail line are redrawn after the
    // list is rebuilt.
    refreshTotals();
    showDetail();
}

void ReturnScreen::refreshTotals()
{
    const ReturnTotals t = m_desk.totals();
    m_tRent->setText(t.rent.format());
    m_tMulct->setText(t.fine.format());
    m_tSum->setText(t.sum().format());
}

void ReturnScreen::showDetail()
{
    // No current item gives -1, which shows a hint when rows exist and nothing when the list is
    // empty.
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    if (row < 0 || row >= m_desk.rows().size()) {
        m_detail->setText(m_desk.rows().isEmpty() ? QString()
                                                  : QStringLiteral("选中一本") + itemTerms(m_desk.kind()).noun
                                                        + QStringLiteral("可查看其租金与罚金的计算方法。"));
        return;
    }
    const ReturnRow &r = m_desk.rows().at(row);
    m_detail->setText(QStringLiteral("[") + r.itemNum + QStringLiteral("] ") + r.title + QStringLiteral("：借阅") + iso(r.lent)
                      + QStringLiteral("，应还") + iso(r.due) + QStringLiteral("，") + oneLine(r.charges.explanation())
                      + QStringLiteral("，合计") + r.charges.total().format());
}

void ReturnScreen::itemChanged(QTreeWidgetItem *item, int column)
{
    // Only the checkbox column counts, and nothing is written while refresh is filling the list.
    if (m_filling || column != 0)
        return;
    // Every change of a tick (mouse or keyboard) recomputes the totals.
    m_desk.setTicked(m_list->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    refreshTotals();
}

void ReturnScreen::afterLoad(const DeskOutcome &o, LoanLookup kind)
{
    // After a lookup by book number, each ticked row is made current in turn, so the last ticked
    // row ends up current and currentItemChanged shows its detail. A lookup by reader leaves the
    // selection as it is.
    if (o.ok && kind == LoanLookup::Book) {
        // Put the cursor on the row of the book typed.
        for (int i = 0; i < m_desk.rows().size(); ++i)
            if (m_desk.rows().at(i).ticked)
                m_list->setCurrentItem(m_list->topLevelItem(i));
    }
}

// The desk does all the writing, and afterWrite handles the outcome it returns.
void ReturnScreen::returnBooks() { afterWrite(m_desk.returnBooks()); }

} // namespace qandor
