/*
 * Shows, in a one-column read-only grid, the values that valueListValues returns for one table
 * column, and hands back the value the user picks. The constructor builds the filter row, the grid
 * over a QStandardItemModel and the two buttons, then calls refresh once so the list is filled
 * before the dialog is shown. Every edit of the filter text calls refresh again, which refetches
 * the list. choose is reached from the button or a double click on a row; it stores the current
 * row's text so chosen() can be read after the dialog closes.
 */
#include "reports/valuelistdialog.h"

#include "reports/searchbuilder.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace qandor {

ValueListDialog::ValueListDialog(Database &db, MessageSink &messages, const QString &table, const QString &sqlColumn,
                             const QString &displayName, const QString &extra, QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages), m_table(table), m_column(sqlColumn), m_extra(extra)
{
    setObjectName(QStringLiteral("frmvaluelist"));
    setWindowTitle(sqlColumn);
    auto *layout = new QVBoxLayout(this);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("过滤:"), this));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("dxEdit1"));
    filterRow->addWidget(m_filter);
    layout->addLayout(filterRow);

    m_model = new QStandardItemModel(0, 1, this);
    m_model->setHorizontalHeaderLabels({displayName});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // A title click sorts ascending, a second one descending.
    m_grid->setSortingEnabled(true);
    // Section -1 leaves no column marked as sorted, so the rows keep the order in which refresh
    // appends them until a title is clicked.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    layout->addWidget(m_grid);

    auto *buttons = new QHBoxLayout;
    auto *chooseBtn = new QPushButton(QStringLiteral("选择"), this);
    chooseBtn->setObjectName(QStringLiteral("BitBtn1"));
    auto *cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    cancelBtn->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(chooseBtn);
    buttons->addWidget(cancelBtn);
    layout->addLayout(buttons);

    connect(chooseBtn, &QPushButton::clicked, this, &ValueListDialog::choose);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, &ValueListDialog::choose);
    connect(m_filter, &QLineEdit::textChanged, this, &ValueListDialog::refresh);
    refresh();
}

void ValueListDialog::refresh()
{
    // All old rows go first, so a failed lookup leaves an empty grid rather than the previous
    // filter's values.
    m_model->removeRows(0, m_model->rowCount());
    try {
        const QStringList values = valueListValues(m_db, m_table, m_column, m_filter->text(), m_extra);
        for (const QString &v : values)
            m_model->appendRow(new QStandardItem(v));
    } catch (const DbError &e) {
        // The error is reported through the message sink rather than thrown out of a slot, and the
        // dialog stays open with whatever rows were appended before the failure.
        m_messages.showDbError(e);
    }
    // Selecting the first row gives choose a current index, so the choose button works at once
    // without a click in the grid.
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
}

// Reads the model's rows top to bottom; sorting by a title reorders the model itself, so this
// matches what the grid shows.
QStringList ValueListDialog::shownValues() const
{
    QStringList out;
    for (int r = 0; r < m_model->rowCount(); ++r)
        out << m_model->index(r, 0).data().toString();
    return out;
}

void ValueListDialog::choose()
{
    const QModelIndex current = m_grid->currentIndex();
    // With no current row (an empty list), m_chosen keeps its old value and the dialog stays open.
    if (!current.isValid())
        return;
    // Column 0 of the current row is read, so it does not matter which cell of the row the double
    // click hit.
    m_chosen = m_model->index(current.row(), 0).data().toString();
    accept();
}

} // namespace qandor
