/*
 * Connects the position-based GridColumns interface to a QTableView's horizontal header, turning
 * visual positions into logical sections. ColumnChoice keeps the chooser's rows: they start in
 * grid position order, each recording its starting position. apply first reorders the grid to
 * match the rows, then sets visibility by the new positions, then renumbers the rows so that they
 * match the grid again.
 */
#include "reports/gridcolumns.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

namespace qandor {

// Returns 0 when the view has no model.
int GridViewColumns::columnCount() const
{
    return m_view->model() ? m_view->model()->columnCount() : 0;
}

QString GridViewColumns::caption(int column) const
{
    // column is a visual position; the header's logicalIndex maps it to the model section whose
    // header text is read. A model must be set.
    const int logical = m_view->horizontalHeader()->logicalIndex(column);
    return m_view->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
}

bool GridViewColumns::isVisible(int column) const
{
    // Visibility is read through the same visual-to-logical mapping as the caption.
    return !m_view->horizontalHeader()->isSectionHidden(m_view->horizontalHeader()->logicalIndex(column));
}

void GridViewColumns::setVisible(int column, bool visible)
{
    m_view->horizontalHeader()->setSectionHidden(m_view->horizontalHeader()->logicalIndex(column), !visible);
}

void GridViewColumns::move(int from, int to)
{
    // moveSection takes visual indices, so the positions are passed as they are.
    m_view->horizontalHeader()->moveSection(from, to);
}

ColumnChoice::ColumnChoice(GridColumns &grid) : m_grid(grid)
{
    // Each item records its starting position as column, its caption and whether it is shown.
    for (int i = 0; i < grid.columnCount(); ++i)
        m_items << Item{i, grid.caption(i), grid.isVisible(i)};
}

void ColumnChoice::setTicked(int row, bool ticked)
{
    // Rows out of range are ignored.
    if (row >= 0 && row < m_items.size())
        m_items[row].ticked = ticked;
}

void ColumnChoice::tickAll()
{
    for (Item &i : m_items)
        i.ticked = true;
}

void ColumnChoice::invert()
{
    for (Item &i : m_items)
        i.ticked = !i.ticked;
}

void ColumnChoice::untickAll()
{
    for (Item &i : m_items)
        i.ticked = false;
}

void ColumnChoice::moveRow(int from, int to)
{
    // Out-of-range moves do nothing, which readList relies on when no match is found.
    if (from < 0 || from >= m_items.size() || to < 0 || to >= m_items.size())
        return;
    m_items.move(from, to);
}

int ColumnChoice::minimum() const
{
    const int frozen = m_grid.frozenCount();
    // Example: with 2 frozen columns the minimum is 3; with none the minimum is 0, so even zero
    // ticked rows pass.
    return frozen > 0 ? frozen + 1 : 0;
}

int ColumnChoice::tickedCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const Item &i) { return i.ticked; }));
}

QString ColumnChoice::check() const
{
    // An empty string means the choice passes.
    if (tickedCount() < minimum())
        return QStringLiteral("当前数据表内至少需要保留") + QString::number(minimum()) + QStringLiteral("列显示项目！");
    return {};
}

bool ColumnChoice::apply()
{
    if (!check().isEmpty())
        return false;
    // Bring the grid into the rows' order one position at a time, tracking
    // where each original column now sits.
    QList<int> current;
    // current[p] is the starting column that now sits at grid position p, kept in step with every
    // grid move.
    for (int i = 0; i < m_items.size(); ++i)
        current << i;
    for (int target = 0; target < m_items.size(); ++target) {
        // Example: rows [2,0,1]. At target 0, column 2 is found at position 2; move(2,0) makes
        // current [2,0,1], and the later targets already match.
        const int from = int(current.indexOf(m_items.at(target).column));
        if (from != target) {
            m_grid.move(from, target);
            current.move(from, target);
        }
    }
    // Runs after the reordering, so each index is the column's final position.
    for (int i = 0; i < m_items.size(); ++i)
        m_grid.setVisible(i, m_items.at(i).ticked);
    // Positions now match the rows; renumber so a second apply is a no-op.
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i].column = i;
    return true;
}

} // namespace qandor
