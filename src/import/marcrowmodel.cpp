/*
 * Shows the records that were read as rows of a flat table whose first column carries a tick box.
 * The ticks live in m_checked, a vector of chars that runs parallel to m_rows, together with a
 * running m_checkedCount. Every way of changing ticks updates that count and emits
 * checkedCountChanged, so a listener can show the number of ticked rows without counting them.
 */
#include "import/marcrowmodel.h"

namespace qandor {

MarcRowModel::MarcRowModel(const QStringList &columns, QObject *parent) : QAbstractTableModel(parent), m_columns(columns) {}

// A valid parent means a child row is being asked for, and the flat table has none.
int MarcRowModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int MarcRowModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant MarcRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows.at(index.row()).values.value(index.column());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool MarcRowModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the tick in column 0 can be edited. The call reports success even when setChecked had
    // nothing to change.
    if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid())
        return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant MarcRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_columns.value(section);
    // Rows are numbered from 1 in the vertical header.
    return section + 1;
}

Qt::ItemFlags MarcRowModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void MarcRowModel::append(QList<MarcRow> rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    // New rows arrive ticked, so the count grows by the number of rows added. The signal is
    // emitted after endInsertRows, once views know the new rows.
    m_checked.resize(size_t(m_rows.size()), 1);
    m_checkedCount += int(m_rows.size()) - first;
    endInsertRows();
    emit checkedCountChanged(m_checkedCount);
}

void MarcRowModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_checked.clear();
    m_checkedCount = 0;
    endResetModel();
    emit checkedCountChanged(0);
}

void MarcRowModel::setChecked(int i, bool checked)
{
    // Out-of-range rows and unchanged ticks return early, so no signal fires when nothing changes.
    if (i < 0 || i >= m_rows.size() || isChecked(i) == checked)
        return;
    m_checked[size_t(i)] = checked ? 1 : 0;
    m_checkedCount += checked ? 1 : -1;
    const QModelIndex at = index(i, 0);
    emit dataChanged(at, at, {Qt::CheckStateRole});
    emit checkedCountChanged(m_checkedCount);
}

void MarcRowModel::checkAll(bool checked)
{
    std::fill(m_checked.begin(), m_checked.end(), checked ? 1 : 0);
    // Unlike setChecked, this emits its signals even when every tick already had the requested
    // state.
    m_checkedCount = checked ? int(m_rows.size()) : 0;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::CheckStateRole});
    emit checkedCountChanged(m_checkedCount);
}

void MarcRowModel::invertChecks()
{
    for (char &c : m_checked)
        c = c ? 0 : 1;
    // Example: with 10 rows and 3 ticked, 7 are ticked after inverting. This holds because every
    // row has exactly one tick.
    m_checkedCount = int(m_rows.size()) - m_checkedCount;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::CheckStateRole});
    emit checkedCountChanged(m_checkedCount);
}

} // namespace qandor
