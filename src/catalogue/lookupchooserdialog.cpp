/*
 * Shows lookup records in a DataGrid and returns the one picked. Each grid row carries an extra
 * key column "row" holding its record's position in m_records. current() maps the view's current
 * row through the model's page back to that record, whatever order the grid is sorted in. The
 * choose button, Enter through the default button, and a double-click all call choose, which keeps
 * the record and accepts the dialog.
 */
#include "catalogue/lookupchooserdialog.h"
#include "data/money.h"
#include "widgets/datagrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

LookupChooserDialog::LookupChooserDialog(LookupCache::Kind kind, const QList<CatalogueRecord> &records, QWidget *parent)
    : QDialog(parent), m_records(records)
{
    const bool book = kind == LookupCache::Kind::Book;
    setObjectName(book ? QStringLiteral("TfrmChoBokForSch") : QStringLiteral("TfrmChoMagForSch"));
    setWindowTitle(book ? QStringLiteral("选择图书检索项目") : QStringLiteral("选择期刊检索项目"));
    resize(860, 400);

    const QStringList &cols = book ? LookupCache::bookColumns() : LookupCache::magazineColumns();
    QList<GridColumn> columns;
    PageRows page;
    page.columns << QStringLiteral("row");
    page.keyColumn = 0;
    for (const QString &c : cols) {
        GridColumn g;
        g.field = g.caption = c;
        g.format = c == QStringLiteral("定价") ? CellFormat::Money : CellFormat::Text;
        g.width = 90;
        // The first column is the title; it gets the widest width and the row-count footer.
        if (c == cols.first()) {
            g.width = 220;
            g.footers = {{FooterCell::RowCount, QString(), QStringLiteral("合计:")}};
        } else if (c == QStringLiteral("标准ISBN") || c == QStringLiteral("标准ISSN")) {
            g.width = 130;
        } else if (c == QStringLiteral("内容简介") || c == QStringLiteral("主编信息") || c == QStringLiteral("作者信息")) {
            g.width = 160;
        }
        columns << g;
        page.columns << c;
    }
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        // The key is the position in m_records, so a sorted grid still finds its record.
        QVariantList row{QVariant(qlonglong(i))};
        for (const QString &c : cols) {
            const QString v = m_records.at(i).value(c);
            // Prices go in as Money values to match the column's Money format; unparsable text
            // becomes a default Money.
            row << (c == QStringLiteral("定价") ? QVariant::fromValue(Money::parse(v).value_or(Money())) : QVariant(v));
        }
        page.rows << row;
    }
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setColumns(columns);
    m_grid->setKeyField(QStringLiteral("row"));
    m_grid->setKeyAscending(true);
    m_grid->setPage(page);
    // With an empty list nothing is selected, so choose finds no valid index and does nothing.
    if (!m_records.isEmpty())
        m_grid->view()->selectRow(0);

    auto *choose = new QPushButton(QStringLiteral("选择(&S)"), this);
    choose->setObjectName(QStringLiteral("RzBitBtn1"));
    choose->setDefault(true);
    auto *quit = new QPushButton(QStringLiteral("退出(&Q)"), this);
    quit->setObjectName(QStringLiteral("RzBitBtn2"));
    // Only the choose button takes Enter.
    quit->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &LookupChooserDialog::choose);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &LookupChooserDialog::choose);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(choose);
    buttons->addWidget(quit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_grid, 1);
    lay->addLayout(buttons);
    m_grid->view()->setFocus();
}

CatalogueRecord LookupChooserDialog::current() const
{
    const QModelIndex index = m_grid->view()->currentIndex();
    // No current row, or a row beyond the model, gives an empty record.
    if (!index.isValid() || index.row() >= m_grid->model()->rowCount())
        return {};
    // Column 0 of the model's page row is the key set in the constructor, the position in
    // m_records, and it is checked against its bounds.
    const qsizetype i = m_grid->model()->page().rows.at(index.row()).at(0).toLongLong();
    return i >= 0 && i < m_records.size() ? m_records.at(i) : CatalogueRecord();
}

void LookupChooserDialog::choose()
{
    const CatalogueRecord r = current();
    // An empty record leaves the dialog open with nothing chosen.
    if (r.isEmpty())
        return;
    m_chosen = r;
    accept();
}

} // namespace qandor
