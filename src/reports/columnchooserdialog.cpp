/*
 * Shows a grid's columns as a checkable list whose rows can be dragged, and writes the operator's
 * choice back to the grid. The constructor fills the list from a ColumnChoice taken over the grid
 * and tags each row with its starting index. The tick buttons change only the list's check states.
 * Confirm copies the list's order and ticks into the ColumnChoice, checks them and applies them to
 * the grid before accepting. Cancel rejects without calling readList or apply, so the grid keeps
 * its layout.
 */
#include "reports/columnchooserdialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qandor {

namespace {
// Data role that holds a row's index in m_choice.items() at fill time; the value travels with the
// item when it is dragged, so readList can find the item it belongs to.
constexpr int ColumnRole = Qt::UserRole + 1;
}

ColumnChooserDialog::ColumnChooserDialog(MessageSink &messages, GridColumns &grid, QWidget *parent)
    : QDialog(parent), m_messages(messages), m_choice(grid)
{
    setObjectName(QStringLiteral("frmChoseDBGridEhColumns"));
    setWindowTitle(QStringLiteral("选择数据表显示及输出项"));
    resize(414, 519);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("显示及输出项目列表"), this);
    auto *groupLayout = new QVBoxLayout(group);
    m_list = new QListWidget(group);
    m_list->setObjectName(QStringLiteral("ColomnsList"));
    // InternalMove allows drags within this list only, and moved items keep their ColumnRole data.
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setToolTip(QStringLiteral("项目名称"));
    groupLayout->addWidget(m_list);
    layout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    // Each button is parented to the dialog and connected to a member slot. The lambda captures by
    // reference, which holds because it runs only inside the constructor.
    auto addButton = [&](const char *name, const QString &text, void (ColumnChooserDialog::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    addButton("BitBtn1", QStringLiteral("全部选中(&A)"), &ColumnChooserDialog::tickAll);
    addButton("BitBtn2", QStringLiteral("反向选中(&B)"), &ColumnChooserDialog::invert);
    addButton("BitBtn3", QStringLiteral("取消选中(&C)"), &ColumnChooserDialog::untickAll);
    addButton("BitBtn4", QStringLiteral("取消退出(&Q)"), &QDialog::reject);
    addButton("BitBtn5", QStringLiteral("确定操作(&S)"), &ColumnChooserDialog::confirm);
    layout->addLayout(buttons);
    // Must come after m_list is created; fillList clears it and fills it from m_choice.
    fillList();
}

void ColumnChooserDialog::fillList()
{
    m_list->clear();
    const auto &items = m_choice.items();
    for (int i = 0; i < items.size(); ++i) {
        auto *it = new QListWidgetItem(items.at(i).caption, m_list);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(items.at(i).ticked ? Qt::Checked : Qt::Unchecked);
        // At this point item i has column == i, because ColumnChoice numbers its items in order,
        // so the stored index is also the item's column.
        it->setData(ColumnRole, i);
    }
}

// The list widget is the operator's copy: rows may have been dragged and
// ticked; bring the logic in line with it.
void ColumnChooserDialog::readList()
{
    // Reorders m_choice in place one row at a time. Example: the list shows origins [2,0,1] and
    // items start as [0,1,2]. At row 0 the search finds 2 at index 2, and moveRow(2,0) gives
    // [2,0,1]. Rows 1 and 2 already match, so their moves change nothing.
    for (int row = 0; row < m_list->count(); ++row) {
        const int origin = m_list->item(row)->data(ColumnRole).toInt();
        // Rows above are already in place, so the match lies at or below.
        int at = row;
        // If no match is found, at ends at size(); moveRow ignores that out-of-range index and
        // leaves the order as it is.
        while (at < m_choice.items().size() && m_choice.items().at(at).column != origin)
            ++at;
        m_choice.moveRow(at, row);
        // Sets the tick after the move, so it lands on the item that now sits at this row.
        m_choice.setTicked(row, m_list->item(row)->checkState() == Qt::Checked);
    }
}

void ColumnChooserDialog::tickAll()
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(Qt::Checked);
}

void ColumnChooserDialog::invert()
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(m_list->item(i)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void ColumnChooserDialog::untickAll()
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(Qt::Unchecked);
}

void ColumnChooserDialog::confirm()
{
    // Runs before the check so that the check counts the ticks shown in the list. If the check
    // fails, m_choice stays reordered and the dialog stays open. A later confirm repeats the pass,
    // and rows already in place do not move.
    readList();
    const QString warning = m_choice.check();
    if (!warning.isEmpty()) {
        m_messages.show(warning, MessageKind::Warning);
        return;
    }
    // apply's result is ignored because check() has just passed.
    m_choice.apply();
    accept();
}

// Returns QDialog::Accepted only through confirm; cancel or closing the window gives Rejected.
int chooseGridColumns(MessageSink &messages, GridColumns &grid, QWidget *parent)
{
    ColumnChooserDialog dlg(messages, grid, parent);
    return dlg.exec();
}

} // namespace qandor
