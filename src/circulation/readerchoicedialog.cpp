/*
 * Lets the operator pick one reader from the given list, shown one row per reader with number,
 * name, sex, type and status. The OK button or a double-click on a row calls accept, which stores
 * the current row's reader number in m_chosen.
 */
#include "circulation/readerchoicedialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qandor {

ReaderChoiceDialog::ReaderChoiceDialog(const QList<CardReader> &readers, const QString &name, QWidget *parent)
    : QDialog(parent), m_readers(readers), m_table(new QTableWidget(int(readers.size()), 5, this))
{
    setObjectName(QStringLiteral("frmReaderChoice"));
    setWindowTitle(QStringLiteral("选择读者"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("姓名含“") + name + QStringLiteral("”的读者有") + QString::number(readers.size())
                                  + QStringLiteral("位，请选择一位："),
                              this));
    m_table->setObjectName(QStringLiteral("ReaderList"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("读者编号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                                        QStringLiteral("读者类型"), QStringLiteral("状态")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    for (int r = 0; r < readers.size(); ++r) {
        const CardReader &c = readers.at(r);
        const QStringList cells{c.number, c.name, c.sex, c.type, c.status};
        for (int col = 0; col < cells.size(); ++col)
            m_table->setItem(r, col, new QTableWidgetItem(cells.at(col)));
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The first row is made current, so OK picks it without a click. With an empty list, no row is
    // current and accept leaves the dialog open.
    m_table->setCurrentCell(0, 0);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &ReaderChoiceDialog::accept);
    lay->addWidget(m_table);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &ReaderChoiceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    resize(460, 320);
}

void ReaderChoiceDialog::accept()
{
    // With no current row, the dialog stays open and m_chosen keeps its earlier value.
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_readers.size())
        return;
    m_chosen = m_readers.at(row).number;
    QDialog::accept();
}

} // namespace qandor
