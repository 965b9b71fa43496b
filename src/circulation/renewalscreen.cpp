/*
 * Builds the renewal window for one kind of item from that kind's itemTerms: a reader panel with
 * the remaining allowance and loan days, and a checkable list of the reader's open loans. The list
 * is rebuilt from the desk's rows by refresh. Each tick the operator sets goes to the desk through
 * itemChanged, and the desk's verdict is written back onto the check box. The m_filling flag stops
 * check changes made by code from being read as operator ticks. The renew button runs renewBooks,
 * and its outcome goes to afterWrite.
 */
#include "circulation/renewalscreen.h"
#include "circulation/deskwidgets.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qandor {

using namespace DeskUi;

namespace {
// An invalid QDate gives an empty string here, so a loan without a date shows a blank cell.
QString iso(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

RenewalScreen::RenewalScreen(Database &db, MessageSink &messages, const QString &operatorName, ItemKind kind, QWidget *parent)
    : LoanListScreen(m_desk, kind, itemTerms(kind).renewGroup, parent), m_desk(db, messages, operatorName, kind)
{
    const ItemTerms &k = itemTerms(kind);
    setObjectName(k.renewWindow);
    setWindowTitle(k.renewCaption);
    resize(900, 620);

    m_countLimit = m_panel.addField("CountLimit", QStringLiteral("可借数量："));
    m_dateLimit = m_panel.addField("DateLimit", QStringLiteral("可借天数："));
    auto *readerArea = new QVBoxLayout;
    readerArea->addWidget(m_panel.box());

    auto *listBox = new QGroupBox(k.listGroup, this);
    auto *lLay = new QVBoxLayout(listBox);
    m_list = bookList(ItemTerms::captions(k.renewColumns), true, listBox);
    // Widths come from the same column definitions as the captions, so both stay in step with the
    // kind's column order.
    for (qsizetype i = 0; i < k.renewColumns.size(); ++i)
        m_list->setColumnWidth(int(i), k.renewColumns.at(i).width);
    // The id column is filled by refresh but kept out of sight.
    m_list->setColumnHidden(column(DeskColumn::Id), true);
    lLay->addWidget(m_list);
    connect(m_list, &QTreeWidget::itemChanged, this, &RenewalScreen::itemChanged);

    finishLayout(readerArea, listBox, operatorName, true, k.renewButton, k.quitRenewButton, [this] { renewBooks(); });
    refresh();
    m_inReader->setFocus();
}

// A column's place is looked up in the current kind's renewColumns, so books and magazines may
// order their columns differently.
int RenewalScreen::column(DeskColumn c) const { return ItemTerms::place(itemTerms(m_desk.kind()).renewColumns, c); }

void RenewalScreen::refresh()
{
    const auto &r = m_desk.reader();
    m_panel.show(r);
    // With no reader loaded, both limits show as 0.
    m_countLimit->setText(count(r ? r->allowance : 0, QStringLiteral("本")));
    m_dateLimit->setText(count(r ? r->loanDays : 0, QStringLiteral("天")));

    // While this is set, the setCheckState calls below do not reach itemChanged, so filling the
    // list never pushes ticks back into the desk.
    m_filling = true;
    m_list->clear();
    for (const RenewRow &row : m_desk.rows()) {
        QStringList texts;
        // The cells are added in renewColumns order. A column this switch does not handle gets an
        // empty cell, which keeps every later cell in its place.
        for (const DeskColumnDef &d : itemTerms(m_desk.kind()).renewColumns) {
            switch (d.column) {
            case DeskColumn::Number: texts << row.itemNum; break;
            case DeskColumn::Title: texts << row.title; break;
            case DeskColumn::Isbn: texts << row.isbn; break;
            case DeskColumn::Issue: texts << row.issue; break;
            case DeskColumn::ClassName: texts << row.className; break;
            case DeskColumn::Lent: texts << iso(row.lent); break;
            case DeskColumn::Due: texts << iso(row.due); break;
            case DeskColumn::Id: texts << QString::number(row.id); break;
            default: texts << QString(); break;
            }
        }
        // Items are added in the order of m_desk.rows(), so an item's top-level index is its desk
        // row index; itemChanged relies on this.
        auto *item = new QTreeWidgetItem(m_list, texts);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.ticked ? Qt::Checked : Qt::Unchecked);
        if (row.renewedToday) {
            item->setForeground(0, QColor(0x7f, 0x8c, 0x8d));
            item->setToolTip(0, QStringLiteral("今日已续借"));
        }
    }
    m_filling = false;
}

void RenewalScreen::itemChanged(QTreeWidgetItem *item, int column)
{
    if (m_filling || column != 0)
        return;
    // The same index as the desk row, because refresh adds items in desk order.
    const int row = m_list->indexOfTopLevelItem(item);
    m_desk.setTicked(row, item->checkState(0) == Qt::Checked);
    // The desk may have taken the tick off again (renewed today): show its state.
    m_filling = true;
    // value() gives a default RenewRow, which is unticked, when the index is out of range, so the
    // box then ends up cleared.
    item->setCheckState(0, m_desk.rows().value(row).ticked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

void RenewalScreen::renewBooks() { afterWrite(m_desk.renewBooks()); }

} // namespace qandor
