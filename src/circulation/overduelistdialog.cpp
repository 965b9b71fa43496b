/*
 * Shows the overdue loans of one kind in a DataGrid that fetches rows in batches as it scrolls.
 * The grid's footer uses the total passed in. showOverdue counts first and builds the dialog only
 * when there is at least one loan. Database errors from the count, from building the dialog or
 * from any batch go to the message sink.
 */
#include "circulation/overduelistdialog.h"
#include "widgets/datagrid.h"
#include "widgets/gridprint.h"
#include "widgets/gridstyle.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

OverdueListDialog::OverdueListDialog(Database &db, MessageSink &messages, ItemKind kind, const QDate &today, int total, QWidget *parent)
    : QDialog(parent), m_list(std::make_unique<OverdueList>(db, kind, today))
{
    const ItemTerms &k = itemTerms(kind);
    setObjectName(k.overdueWindow);
    setWindowTitle(k.overdueCaption);
    resize(1000, 520);

    auto *banner = new QGroupBox(k.overdueBanner, this);
    auto *bLay = new QVBoxLayout(banner);
    m_grid = new DataGrid(banner);
    m_grid->setObjectName(QStringLiteral("DataList"));
    // ID is not a visible column. It stays in the row data as the key field, at position 0 of
    // OverdueList::fields.
    m_grid->setColumns({
        {QStringLiteral("状态"), QStringLiteral("状态"), CellFormat::Text, {}, 50, true, false, {{FooterCell::Text, QStringLiteral("汇总:")}}},
        {QStringLiteral("读者编号"), QStringLiteral("读者编号"), CellFormat::Text, {}, 80, true, false, {{FooterCell::RowCount, QStringLiteral("条")}}},
        {QStringLiteral("姓名"), QStringLiteral("姓名"), CellFormat::Text, {}, 70},
        {QStringLiteral("性别"), QStringLiteral("性别"), CellFormat::Text, {}, 40},
        {QStringLiteral("读者类型"), QStringLiteral("读者类型"), CellFormat::Text, {}, 70},
        {k.numberColumn, k.numberColumn, CellFormat::Text, {}, 90},
        {k.titleColumn, k.titleColumn, CellFormat::Text, {}, 210},
        {QStringLiteral("标准ISBN"), QStringLiteral("标准ISBN"), CellFormat::Text, {}, 115},
        {QStringLiteral("借出日期"), QStringLiteral("借出日期"), CellFormat::Date, {}, 85},
        {QStringLiteral("应还日期"), QStringLiteral("应还日期"), CellFormat::Date, {}, 85},
    });
    m_grid->setKeyField(QStringLiteral("ID"));
    m_grid->setKeyAscending(true);
    // An empty first page tells the grid the field names and where the key sits before any batch
    // is read.
    PageRows empty;
    empty.columns = m_list->fields();
    empty.keyColumn = 0;
    m_grid->setPage(empty);
    // The fetch function captures raw pointers. The list is owned by m_list for the dialog's
    // lifetime, and the message sink must outlive the dialog.
    OverdueList *list = m_list.get();
    MessageSink *sink = &messages;
    m_grid->model()->setIncremental(
        [list, sink](const QVariantList *last) {
            try {
                // Each batch resumes after the ID in the first field of the last row shown. With
                // no rows yet, it starts from 0, reading at most BatchSize rows.
                return list->rowsAfter(last ? last->first().toLongLong() : 0, OverdueList::BatchSize);
            } catch (const DbError &e) {
                sink->showDbError(e); // the rows read so far stay
                return QList<QVariantList>{};
            }
        },
        total);
    styleGrid(m_grid->view());
    bLay->addWidget(m_grid);

    auto *print = new QPushButton(QStringLiteral("打印(&P)"), this);
    print->setObjectName(QStringLiteral("RzBitBtn1"));
    print->setAutoDefault(false);
    auto *back = new QPushButton(QStringLiteral("返回(&Q)"), this);
    back->setObjectName(QStringLiteral("RzBitBtn2"));
    back->setAutoDefault(false);
    connect(print, &QPushButton::clicked, this, &OverdueListDialog::print);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(back);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(banner, 1);
    lay->addLayout(buttons);
}

void OverdueListDialog::print()
{
    // The printout lists every overdue loan, not only those scrolled to.
    m_grid->model()->fetchAll();
    printGrid(*m_grid, false, windowTitle());
}

void OverdueListDialog::showOverdue(Database &db, MessageSink &messages, ItemKind kind, bool asked, QWidget *parent, const QDate &today)
{
    int total = 0;
    try {
        // If the count fails, the error is shown and no window opens.
        total = OverdueList(db, kind, today).count();
    } catch (const DbError &e) {
        messages.showDbError(e);
        return;
    }
    // With no overdue loans, the operator is told so only when asked is true, that is, when the
    // list was requested rather than opened on its own.
    if (total == 0) {
        if (asked)
            messages.show(itemTerms(kind).overdueNone, MessageKind::Information);
        return;
    }
    // Building the dialog can also raise DbError, and that is reported the same way.
    try {
        OverdueListDialog dialog(db, messages, kind, today, total, parent);
        dialog.exec();
    } catch (const DbError &e) {
        messages.showDbError(e);
    }
}

} // namespace qandor
