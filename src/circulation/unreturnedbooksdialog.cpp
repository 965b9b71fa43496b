/*
 * Builds a read-only grid of one reader's unreturned book loans from a list already read.
 * showFor() reads that list, reports a database error or an empty list as a message, and otherwise
 * opens the grid modally.
 */
#include "circulation/unreturnedbooksdialog.h"
#include "widgets/datagrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

UnreturnedBooksDialog::UnreturnedBooksDialog(const QList<DeskSql::OpenLoanBrief> &loans, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUnbackBooksList"));
    setWindowTitle(QStringLiteral("未还图书列表"));
    resize(640, 340);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // Five columns are shown. The summary row labels the first column "汇总:" and puts the row
    // count, suffixed "本", under the title.
    m_grid->setColumns({
        {QStringLiteral("图书编号"), QStringLiteral("图书编号"), CellFormat::Text, {}, 110, true, false, {{FooterCell::Text, QStringLiteral("汇总:")}}},
        {QStringLiteral("图书名称"), QStringLiteral("图书名称"), CellFormat::Text, {}, 220, true, false, {{FooterCell::RowCount, QStringLiteral("本")}}},
        {QStringLiteral("分类名"), QStringLiteral("分类名"), CellFormat::Text, {}, 100},
        {QStringLiteral("借出日期"), QStringLiteral("借出日期"), CellFormat::Date, {}, 90},
        {QStringLiteral("应还日期"), QStringLiteral("应还日期"), CellFormat::Date, {}, 90},
    });
    // The ID column is a key only: the page carries it as column 0 but no grid column shows it,
    // and rows are ordered by it ascending.
    m_grid->setKeyField(QStringLiteral("ID"));
    m_grid->setKeyAscending(true);
    PageRows page;
    page.columns = {QStringLiteral("ID"), QStringLiteral("图书编号"), QStringLiteral("图书名称"), QStringLiteral("分类名"),
                    QStringLiteral("借出日期"), QStringLiteral("应还日期")};
    page.keyColumn = 0;
    // Each row's values must follow page.columns in order, ID first.
    for (const DeskSql::OpenLoanBrief &b : loans)
        page.rows.append({QVariant(b.id), b.bookNum, b.title, b.className, b.lent, b.due});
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

void UnreturnedBooksDialog::showFor(Database &db, MessageSink &messages, const QString &readerNum, QWidget *parent)
{
    QList<DeskSql::OpenLoanBrief> loans;
    try {
        loans = DeskSql::openBookLoans(db, readerNum);
    } catch (const DbError &e) {
        messages.showDbError(e);
        return;
    }
    if (loans.isEmpty()) {
        messages.show(QStringLiteral("当前读者没有未还的图书信息！"), MessageKind::Information);
        return;
    }
    // The dialog lives on the stack, so it is destroyed once the modal exec() returns.
    UnreturnedBooksDialog list(loans, parent);
    list.exec();
}

} // namespace qandor
