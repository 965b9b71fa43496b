/*
 * Shows the copies a lending-desk search matched and lists the one the operator picks. Each grid
 * row starts with an "ID" field that has no GridColumn of its own; it holds the copy's place in
 * m_items, and the visible cells follow the kind's chooserColumns. rowOf builds such a row,
 * currentCandidate reads the ID back from the grid's page, and choose hands that copy to the
 * desk's addBookToList, accepting only on success. For a title search, an incremental loader
 * appends later batches to m_items and the grid, resuming after the last id held.
 */
#include "circulation/itemchooserdialog.h"
#include "widgets/datagrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

ItemChooserDialog::ItemChooserDialog(LendingDesk &desk, const QList<ItemCandidate> &items, QWidget *parent,
                                     const QString &moreByTitle)
    : QDialog(parent), m_desk(desk), m_items(items)
{
    // Window name, caption and columns all come from the desk's item kind, so the one dialog
    // serves both books and magazines.
    const ItemTerms &k = desk.terms();
    setObjectName(k.chooserWindow);
    setWindowTitle(k.chooserCaption);
    resize(760, 380);

    // The grid's fields are the captions; the key is the place in m_items,
    // so a sorted grid still finds its copy.
    QList<GridColumn> columns;
    // page.columns is "ID" followed by each caption in chooserColumns order, the same order in
    // which rowOf appends values; keyColumn 0 marks the ID.
    PageRows page;
    page.columns << QStringLiteral("ID");
    page.keyColumn = 0;
    for (const DeskColumnDef &c : k.chooserColumns) {
        GridColumn g{c.caption, c.caption, CellFormat::Text, {}, c.width};
        // Only the Status column gets a text footer and only the Number column a row-count footer
        // with the unit "本".
        if (c.column == DeskColumn::Status)
            g.footers = {{FooterCell::Text, QStringLiteral("汇总:")}};
        if (c.column == DeskColumn::Number)
            g.footers = {{FooterCell::RowCount, QStringLiteral("本")}};
        columns << g;
        page.columns << c.caption;
    }
    for (qsizetype i = 0; i < m_items.size(); ++i)
        page.rows.append(rowOf(i));
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setColumns(columns);
    m_grid->setFrozenColumns(3);
    m_grid->setKeyField(QStringLiteral("ID"));
    m_grid->setKeyAscending(true);
    m_grid->setPage(page);
    if (!moreByTitle.isEmpty()) {
        // The footer counts the rows read until the last batch has come:
        // counting every match up front is what the first page avoids.
        m_grid->model()->setIncremental(
            [this, moreByTitle](const QVariantList *) {
                QList<QVariantList> rows;
                try {
                    // Each new candidate goes into m_items before rowOf is called, so its row's ID
                    // equals its index: with 200 held, the next batch's first row carries 200.
                    const QList<ItemCandidate> next = m_desk.titleMatches(moreByTitle, m_items.last().id, FetchSize);
                    for (const ItemCandidate &c : next) {
                        m_items.append(c);
                        rows.append(rowOf(m_items.size() - 1));
                    }
                } catch (const DbError &e) {
                    // titleMatches throws before this batch appends anything, so the loader hands
                    // back an empty batch.
                    m_desk.messages().showDbError(e); // the rows read so far stay
                }
                return rows;
            },
            -1);
    }
    // With a row already current, 选择 works at once; with no items, currentCandidate gives -1 and
    // choose does nothing.
    if (!m_items.isEmpty())
        m_grid->view()->selectRow(0);

    auto *choose = new QPushButton(QStringLiteral("选择(&S)"), this);
    choose->setObjectName(QStringLiteral("RzBitBtn1"));
    // 选择 is the default button and 返回 is never auto-default, so Enter in the dialog picks the
    // current row rather than closing it.
    choose->setDefault(true);
    auto *back = new QPushButton(QStringLiteral("返回(&Q)"), this);
    back->setObjectName(QStringLiteral("RzBitBtn2"));
    back->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &ItemChooserDialog::choose);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &ItemChooserDialog::choose);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(choose);
    buttons->addWidget(back);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_grid, 1);
    lay->addLayout(buttons);
    m_grid->view()->setFocus();
}

QVariantList ItemChooserDialog::rowOf(qsizetype i) const
{
    const ItemCandidate &b = m_items.at(i);
    // The first cell is the index; currentCandidate reads it back with toInt, so the third
    // candidate's row begins with 2.
    QVariantList row{QVariant(qlonglong(i))};
    for (const DeskColumnDef &c : m_desk.terms().chooserColumns) {
        switch (c.column) {
        case DeskColumn::Status: row << b.status; break;
        case DeskColumn::Number: row << b.number; break;
        case DeskColumn::Title: row << b.title; break;
        case DeskColumn::Isbn: row << b.isbn; break;
        case DeskColumn::Issue: row << b.issue; break;
        case DeskColumn::ClassName: row << b.className; break;
        // A chooser column with no candidate value here (Lent, Due, ...) gets a null cell, so
        // every row keeps one cell per caption after the ID.
        default: row << QVariant(); break;
        }
    }
    return row;
}

int ItemChooserDialog::currentCandidate() const
{
    // No current index, or a row beyond the model's rows, yields -1.
    const int row = m_grid->view()->currentIndex().isValid() ? m_grid->view()->currentIndex().row() : -1;
    if (row < 0 || row >= m_grid->model()->rowCount())
        return -1;
    const PageRows &page = m_grid->model()->page();
    // The ID, not the view row, locates the copy: after a sort, row 0 of the page may carry ID 5.
    return page.rows.at(row).at(0).toInt();
}

void ItemChooserDialog::choose()
{
    const int i = currentCandidate();
    if (i < 0 || i >= m_items.size())
        return;
    // When addBookToList reports failure, for example for a lent copy, the dialog stays open for
    // another pick.
    if (m_desk.addBookToList(m_items.at(i)).ok)
        accept();
}

} // namespace qandor
