/*
 * Builds the list of unreturned copies of one item kind from the column set that itemTerms() gives
 * for that kind, so books and magazines share one dialog. showFor() reads the open loans, reports
 * a database error or the kind's "none" message, and otherwise shows the list modally. Each row
 * holds a hidden ID key followed by the kind's columns.
 */
#include "circulation/unreturneditemsdialog.h"
#include "widgets/datagrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

UnreturnedItemsDialog::UnreturnedItemsDialog(ItemKind kind, const QList<DeskSql::OpenLoanBrief> &loans, QWidget *parent)
    : QDialog(parent)
{
    const ItemTerms &k = itemTerms(kind);
    setObjectName(k.unreturnedWindow);
    setWindowTitle(k.unreturnedCaption);
    resize(680, 340);

    QList<GridColumn> columns;
    PageRows page;
    page.columns << QStringLiteral("ID");
    page.keyColumn = 0;
    for (const DeskColumnDef &c : k.unreturnedColumns) {
        // Only the lent and due columns use date formatting; every other column is shown as text.
        const bool date = c.column == DeskColumn::Lent || c.column == DeskColumn::Due;
        GridColumn g{c.caption, c.caption, date ? CellFormat::Date : CellFormat::Text, {}, c.width};
        // The number column gets the "汇总:" label and the title column gets the row count in the
        // footer; a column that is neither gets no footer.
        if (c.column == DeskColumn::Number)
            g.footers = {{FooterCell::Text, QStringLiteral("汇总:")}};
        if (c.column == DeskColumn::Title)
            g.footers = {{FooterCell::RowCount, QStringLiteral("本")}};
        columns << g;
        // page.columns is built in the same loop as the grid columns, so its captions line up with
        // the values pushed below, one per column after the ID.
        page.columns << c.caption;
    }
    for (const DeskSql::OpenLoanBrief &b : loans) {
        QVariantList row{QVariant(b.id)};
        for (const DeskColumnDef &c : k.unreturnedColumns) {
            switch (c.column) {
            case DeskColumn::Number: row << b.itemNum; break;
            case DeskColumn::Title: row << b.title; break;
            case DeskColumn::Issue: row << b.issue; break;
            case DeskColumn::ClassName: row << b.className; break;
            case DeskColumn::Lent: row << b.lent; break;
            case DeskColumn::Due: row << b.due; break;
            // A column this switch does not map still gets an empty cell, so every row keeps the
            // same width as page.columns.
            default: row << QVariant(); break;
            }
        }
        page.rows.append(row);
    }
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setColumns(columns);
    m_grid->setKeyField(QStringLiteral("ID"));
    m_grid->setKeyAscending(true);
    m_grid->setPage(page);

    auto *back = new QPushButton(QStringLiteral("返回(&Q)"), this);
    back->setObjectName(QStringLiteral("RzBitBtn1"));
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_grid, 1);
    lay->addLayout(buttons);
}

void UnreturnedItemsDialog::showFor(Database &db, MessageSink &messages, ItemKind kind, const QString &readerNum, QWidget *parent)
{
    QList<DeskSql::OpenLoanBrief> loans;
    try {
        // Any DbError is reported through the sink and no dialog opens.
        loans = DeskSql::openLoans(db, kind, readerNum);
    } catch (const DbError &e) {
        messages.showDbError(e);
        return;
    }
    if (loans.isEmpty()) {
        messages.show(itemTerms(kind).noUnreturned, MessageKind::Information);
        return;
    }
    UnreturnedItemsDialog list(kind, loans, parent);
    list.exec();
}

} // namespace qandor
