/*
 * GridModel holds one page of rows and a list of GridColumn descriptions, and maps each column to
 * a field of the row by case-insensitive name. It formats, colours and totals cells, sorts rows in
 * memory, and can keep reading rows through a MoreRows callback that is given a cursor. DataGrid
 * shows the model in a scrolling QTableView, with a second view laid over its left edge for frozen
 * columns that shares the same selection model, and a footer view fed by FooterModel. Widths,
 * hidden state and scroll positions flow from the main view to the other two through signals.
 * setIncremental must follow setPage, because it takes its cursor from the page's last row.
 */
#include "widgets/datagrid.h"

#include "data/database.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace qandor {

// ---------------------------------------------------------------- GridModel

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // An empty list means the columns follow the result: setPage then builds them from the page's
    // field names.
    m_autoColumns = columns.isEmpty();
    rebuildMap();
    endResetModel();
}

void GridModel::setPage(const PageRows &page)
{
    beginResetModel();
    // A new page drops any previous reader. m_atEnd stays true until setIncremental supplies a
    // callback, so canFetchMore reports nothing to fetch.
    m_more = {};
    m_cursor.clear();
    m_totalRows = -1;
    m_atEnd = true;
    m_page = page;
    if (m_autoColumns) {
        // Keep what the operator chose (visibility, order) while the
        // result columns stay the same.
        QStringList have;
        for (const GridColumn &c : std::as_const(m_columns))
            have << c.field;
        QStringList want = page.columns;
        QStringList sortedHave = have, sortedWant = want;
        sortedHave.sort();
        sortedWant.sort();
        // Comparing sorted copies ignores order, so the same fields arriving in a different order
        // keep the current columns with their order, visibility and widths. Any added or dropped
        // field rebuilds every column in the page's order with default settings.
        if (sortedHave != sortedWant) {
            m_columns.clear();
            for (const QString &f : std::as_const(want)) {
                GridColumn c;
                c.field = f;
                m_columns << c;
            }
        }
    }
    // The map must be rebuilt after m_page changes, because its indices point into the page's
    // columns.
    rebuildMap();
    endResetModel();
}

void GridModel::setIncremental(MoreRows more, int totalRows)
{
    m_more = std::move(more);
    m_totalRows = totalRows;
    m_atEnd = !m_more;
    // The cursor is the last row as the page was delivered, before any sort. fetchMore passes it
    // to the callback and then moves it to the last row read.
    m_cursor = m_page.rows.isEmpty() ? QVariantList() : m_page.rows.last();
    // An empty first page reads its first batch at once, with a null cursor.
    if (m_page.rows.isEmpty())
        fetchMore({});
}

bool GridModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void GridModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || m_atEnd || !m_more)
        return;
    // The cursor, not the last row shown: after a sort the last row shown
    // is anywhere in the key order.
    const QList<QVariantList> rows = m_more(m_cursor.isEmpty() ? nullptr : &m_cursor);
    if (rows.isEmpty()) {
        // The count taken at opening may be out of date by now: the footers
        // count what was read. They are reset for the new figure.
        m_atEnd = true;
        // A recount happens only when a known total differs from what was read. For example, if
        // 120 rows were counted at opening and 118 were read, the footer falls from max(120, 118)
        // to 118. The layout signals make FooterModel reset.
        const bool recount = m_totalRows >= 0 && m_totalRows != rowCount();
        m_totalRows = -1;
        if (recount) {
            emit layoutAboutToBeChanged();
            emit layoutChanged();
        }
        return;
    }
    m_cursor = rows.last();
    const int first = int(m_page.rows.size());
    // Rows are appended after the last row held: with 50 held and 30 read, rows 50..79 are
    // inserted.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_page.rows.append(rows);
    endInsertRows();
}

void GridModel::fetchAll()
{
    // This reads batch after batch until the callback returns no rows, which can mean many calls
    // for a large result.
    while (canFetchMore({}))
        fetchMore({});
}

void GridModel::clear()
{
    // The columns and key column are kept and the rows are emptied. Going through setPage also
    // drops the incremental reader.
    setPage(PageRows{m_page.columns, {}, m_page.keyColumn});
}

void GridModel::rebuildMap()
{
    // m_map[i] is the index, within a page row, of column i's field, or -1 when the page lacks
    // that field; such a column's cells are empty.
    m_map.clear();
    for (const GridColumn &c : std::as_const(m_columns)) {
        int idx = -1;
        for (int i = 0; i < m_page.columns.size(); ++i)
            if (m_page.columns.at(i).compare(c.field, Qt::CaseInsensitive) == 0) {
                idx = i;
                break;
            }
        m_map << idx;
    }
}

int GridModel::sourceIndex(int column) const
{
    return column >= 0 && column < m_map.size() ? m_map.at(column) : -1;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_page.rows.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::value(int row, int column) const
{
    const int src = sourceIndex(column);
    if (row < 0 || row >= m_page.rows.size() || src < 0)
        return {};
    // QList::value yields an invalid QVariant when a row is shorter than the field index, and such
    // a cell shows empty.
    return m_page.rows.at(row).value(src);
}

QString GridModel::formatValue(const GridColumn &c, const QVariant &v)
{
    // Null and invalid values show as empty text in every format.
    if (!v.isValid() || v.isNull())
        return {};
    switch (c.format) {
    case CellFormat::Text:
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return toDate(v).toString(QStringLiteral("yyyy-MM-dd"));
        return v.toString();
    case CellFormat::Count:
        // A count is shown as a whole number followed by the unit, e.g. 12 with unit kg gives
        // 12kg.
        return QString::number(v.toLongLong()) + c.unit;
    case CellFormat::Money:
        return Money::fromVariant(v).format();
    case CellFormat::Date: {
        const QDate d = toDate(v);
        // A value that toDate cannot read is shown as its raw text.
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
    }
    case CellFormat::Boolean:
        return toBool(v) ? QStringLiteral("是") : QStringLiteral("否");
    case CellFormat::Percent:
        // The value is already in percent: 12.5 shows as 12.50%.
        return QString::number(v.toDouble(), 'f', 2) + QLatin1Char('%');
    }
    return v.toString();
}

QString GridModel::text(int row, int column) const
{
    // column must be in range, because m_columns.at is not checked here.
    return formatValue(m_columns.at(column), value(row, column));
}

bool GridModel::isNumeric(int column) const
{
    const CellFormat f = m_columns.at(column).format;
    return f == CellFormat::Count || f == CellFormat::Money || f == CellFormat::Percent;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const GridColumn &c = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return text(index.row(), index.column());
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return isNumeric(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                         : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        // Only bold columns return a font; other columns use the view's font.
        if (c.bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        // The colour callback gets the raw value, and an invalid colour leaves the default
        // foreground.
        if (c.color) {
            const QColor col = c.color(value(index.row(), index.column()));
            if (col.isValid())
                return col;
        }
        return {};
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row titles number the rows from 1.
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }
    if (section < 0 || section >= m_columns.size())
        return {};
    const GridColumn &c = m_columns.at(section);
    if (role == Qt::DisplayRole)
        return c.caption.isEmpty() ? c.field : c.caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignCenter);
    return {};
}

int GridModel::footerRowCount() const
{
    // There are as many footer rows as the most footers of any column; a column with fewer footers
    // shows empty cells below them.
    qsizetype n = 0;
    for (const GridColumn &c : m_columns)
        n = std::max(n, c.footers.size());
    return int(n);
}

QString GridModel::footerText(int footerRow, int column) const
{
    const GridColumn &c = m_columns.at(column);
    if (footerRow < 0 || footerRow >= c.footers.size())
        return {};
    const FooterCell &f = c.footers.at(footerRow);
    switch (f.kind) {
    case FooterCell::None:
        return {};
    case FooterCell::Text:
        return f.text;
    case FooterCell::RowCount:
        // This shows the larger of the count taken at opening and the rows held, so the full count
        // appears while rows are still unread: a total of 1000 with 200 held shows 1000.
        return f.prefix + QString::number(std::max(m_totalRows, rowCount())) + f.text;
    case FooterCell::Sum: {
        // Sums cover only the rows held. Money columns add with Money arithmetic; every other
        // format adds values as whole numbers.
        if (c.format == CellFormat::Money) {
            Money sum;
            for (int r = 0; r < rowCount(); ++r)
                sum += Money::fromVariant(value(r, column));
            return f.prefix + sum.format();
        }
        qint64 sum = 0;
        for (int r = 0; r < rowCount(); ++r)
            sum += value(r, column).toLongLong();
        // The column's unit follows the sum unless the footer has its own text.
        return f.prefix + QString::number(sum) + (f.text.isEmpty() ? c.unit : f.text);
    }
    }
    return {};
}

void GridModel::setColumnVisible(int column, bool visible)
{
    // Unchanged or out-of-range requests emit nothing.
    if (column < 0 || column >= m_columns.size() || m_columns[column].visible == visible)
        return;
    // There is no model reset here: DataGrid hides or shows the views' columns on the signal.
    m_columns[column].visible = visible;
    emit columnVisibilityChanged(column, visible);
}

void GridModel::moveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_columns.size() || to >= m_columns.size() || from == to)
        return;
    // A reset is used because every column index after the move shifts; it also makes DataGrid
    // reapply widths and hidden state.
    beginResetModel();
    m_columns.move(from, to);
    rebuildMap();
    endResetModel();
}

QList<int> GridModel::visibleColumns() const
{
    QList<int> out;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).visible)
            out << i;
    return out;
}

void GridModel::setColumnWidth(int column, int width)
{
    // Only the model's record is updated here; the views already have the width, since this is
    // called from their sectionResized handler.
    if (column >= 0 && column < m_columns.size())
        m_columns[column].width = width;
}

namespace {

// Orders two raw values of one column; nulls come first.
int compareValues(const QVariant &a, const QVariant &b, const GridColumn *col)
{
    // Nulls sort before every value, and two nulls are equal.
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Without a column, as in a key sort, values are treated like a Count column.
    const CellFormat f = col ? col->format : CellFormat::Count;
    if (f == CellFormat::Money) {
        const Money x = Money::fromVariant(a), y = Money::fromVariant(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (f == CellFormat::Percent) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (f == CellFormat::Date) {
        const QDate x = toDate(a), y = toDate(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    bool okA = false, okB = false;
    const qlonglong x = a.toLongLong(&okA), y = b.toLongLong(&okB);
    // Two values that both convert to integers compare as numbers, unless a Text column holds a
    // string. So in a Text column the strings "10" and "9" go to the collator, while in a Count
    // column 10 sorts after 9.
    if (okA && okB && (f != CellFormat::Text || (a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)))
        return x < y ? -1 : (y < x ? 1 : 0);
    const int t = a.typeId();
    // The type of a alone decides this floating-point comparison, which is skipped in Text
    // columns.
    if ((t == QMetaType::Double || t == QMetaType::Float) && f != CellFormat::Text) {
        const double dx = a.toDouble(), dy = b.toDouble();
        return dx < dy ? -1 : (dy < dx ? 1 : 0);
    }
    // Everything else is compared with Chinese collation. The collator is static and is built
    // once.
    static const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    return collator.compare(a.toString(), b.toString());
}

} // namespace

void GridModel::sortRows(int sourceCol, Qt::SortOrder order, const GridColumn *col)
{
    // -1 means the field is not in the page, so there is nothing to sort.
    if (sourceCol < 0)
        return;
    // A sorted part of a list would put rows not yet read in the wrong place.
    fetchAll();
    // VerticalSortHint tells the views that only the row order changes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const int n = int(m_page.rows.size());
    QList<int> byRow(n);
    std::iota(byRow.begin(), byRow.end(), 0);
    // The stable sort keeps equal rows in their previous order. Descending order flips the test
    // instead of reversing the list, so ties keep that order there too.
    std::stable_sort(byRow.begin(), byRow.end(), [&](int x, int y) {
        const int c = compareValues(m_page.rows.at(x).value(sourceCol), m_page.rows.at(y).value(sourceCol), col);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QList<QVariantList> sorted;
    sorted.reserve(n);
    QList<int> newRow(n);
    for (int i = 0; i < n; ++i) {
        sorted << m_page.rows.at(byRow.at(i));
        // newRow maps each old row to its new position: byRow [2,0,1] gives newRow [1,2,0].
        newRow[byRow.at(i)] = i;
    }
    m_page.rows = std::move(sorted);
    // The selection and the current row stay on their records.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after << (i.row() < n ? index(newRow.at(i.row()), i.column()) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridModel::sortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    sortRows(sourceIndex(column), order, &m_columns.at(column));
}

void GridModel::sortByKey(const QString &keyField, Qt::SortOrder order)
{
    // The default is the page's key column. A column named like the part after the first dot
    // overrides it, e.g. "t.id" looks for "id", and the last match wins.
    int src = m_page.keyColumn;
    const qsizetype dot = keyField.indexOf(QLatin1Char('.'));
    const QString name = (dot >= 0 ? keyField.mid(dot + 1) : keyField).trimmed();
    for (int i = 0; i < m_page.columns.size(); ++i)
        if (!name.isEmpty() && m_page.columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            src = i;
    sortRows(src, order, nullptr);
}

// ---------------------------------------------------------------- footer

namespace {

// The footer rows under the grid, read from the grid's model.
class FooterModel : public QAbstractTableModel {
public:
    explicit FooterModel(GridModel *grid, QObject *parent) : QAbstractTableModel(parent), m_grid(grid)
    {
        // The footer rereads every cell whenever the grid resets or changes its layout, which
        // covers sorting and the recount at the end of reading.
        auto reset = [this] { beginResetModel(); endResetModel(); };
        connect(grid, &QAbstractItemModel::modelReset, this, reset);
        connect(grid, &QAbstractItemModel::layoutChanged, this, reset);
    }
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : m_grid->footerRowCount(); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : m_grid->columnCount(); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return m_grid->footerText(index.row(), index.column());
        if (role == Qt::TextAlignmentRole)
            return m_grid->isNumeric(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }

private:
    GridModel *m_grid;
};

} // namespace

// ---------------------------------------------------------------- DataGrid

DataGrid::~DataGrid()
{
    // Closing the window resizes the headers while this object is already
    // half destroyed; their signals must not reach it any more.
    m_view->verticalHeader()->disconnect(this);
    m_view->horizontalHeader()->disconnect(this);
    m_frozen->horizontalHeader()->disconnect(this);
}

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    m_model = new GridModel(this);
    m_footerModel = new FooterModel(m_model, this);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("gridView"));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_view->verticalHeader()->setDefaultSectionSize(22);
    m_view->setWordWrap(false);

    m_view->viewport()->installEventFilter(this);
    // The frozen view is a child of m_view, so it is placed in m_view's coordinates over the left
    // of the viewport, and stackUnder keeps the viewport beneath it.
    m_frozen = new QTableView(m_view);
    m_frozen->setObjectName(QStringLiteral("frozenView"));
    m_frozen->setModel(m_model);
    // Because the selection model is shared, a row selected in either view is selected in both.
    m_frozen->setSelectionModel(m_view->selectionModel());
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_frozen->verticalHeader()->hide();
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frozen view has no scroll bars of its own; its vertical position is copied from the main
    // view through the signals below.
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollMode(m_view->verticalScrollMode());
    m_frozen->verticalHeader()->setDefaultSectionSize(22);
    m_frozen->setWordWrap(false);
    m_frozen->hide();
    m_view->viewport()->stackUnder(m_frozen);

    m_footer = new QTableView(this);
    m_footer->setObjectName(QStringLiteral("footerView"));
    m_footer->setModel(m_footerModel);
    m_footer->horizontalHeader()->hide();
    m_footer->verticalHeader()->hide();
    m_footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_footer->setFocusPolicy(Qt::NoFocus);
    m_footer->setSelectionMode(QAbstractItemView::NoSelection);
    m_footer->verticalHeader()->setDefaultSectionSize(22);
    // The footer's colour is set through the palette's Base role.
    setFooterColor(QColor(0xC0, 0xDC, 0xC0));

    // The footer sits under the cells, past the row indicator.
    auto *indent = new QWidget(this);
    auto *footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(0);
    footerRow->addWidget(indent);
    footerRow->addWidget(m_footer, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addLayout(footerRow);

    // The indent is as wide as the row-number column, so footer columns line up with the cells.
    auto placeIndent = [this, indent] {
        indent->setFixedWidth(m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
    };
    connect(m_view->verticalHeader(), &QHeaderView::geometriesChanged, this, placeIndent);

    // A width dragged in the main view is copied to the model, the footer and, for frozen columns,
    // the overlay; then the overlay's width is recomputed.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        m_model->setColumnWidth(col, size);
        m_footer->setColumnWidth(col, size);
        if (col < m_frozenCount)
            m_frozen->setColumnWidth(col, size);
        updateFrozenGeometry();
    });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) { sortByColumn(col); });
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) { sortByColumn(col); });
    // The footer follows the main view horizontally, and the two tables follow each other
    // vertically. setValue emits nothing when the value is unchanged, so the two-way link does not
    // loop.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer->horizontalScrollBar(), &QScrollBar::setValue);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(), &QScrollBar::setValue);
    // Every model reset, whether from new columns, a new page or a move, reapplies hidden state
    // and widths.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { applyColumns(); });
    connect(m_model, &GridModel::columnVisibilityChanged, this, [this](int col, bool visible) {
        m_view->setColumnHidden(col, !visible);
        m_footer->setColumnHidden(col, !visible);
        m_frozen->setColumnHidden(col, !visible || col >= m_frozenCount);
        updateFrozenGeometry();
    });
    // A footer reset recomputes the footer's height and copies the widths again.
    connect(m_footerModel, &QAbstractItemModel::modelReset, this, [this] { syncFooter(); });
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // The stored sort column is dropped, because a position may mean a different field in the new
    // columns.
    m_sortColumn = -1;
    m_marker = SortMarker::None;
    m_model->setColumns(columns);
}

void DataGrid::setPage(const PageRows &page)
{
    // A new page comes in key order: the markers go back to none.
    m_sortColumn = -1;
    m_marker = SortMarker::None;
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_model->setPage(page);
}

void DataGrid::replacePage(const PageRows &page)
{
    // With no column sort active, the page simply arrives in key order.
    if (m_sortColumn < 0 || m_marker == SortMarker::None || m_sortColumn >= m_model->columnCount()) {
        setPage(page);
        return;
    }
    m_model->setPage(page);
    // The sort marker and indicator are kept, and the model reads all remaining rows before it
    // re-sorts.
    m_model->sortByColumn(m_sortColumn, m_marker == SortMarker::Up ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// A column as wide as its title's longest line and its widest value
// among the rows held (the first few hundred), never narrower than its
// design width, and never wider than half the window: a date or a sum is
// not cut to "2026-12…" while there is room.
int DataGrid::fittedWidth(int column) const
{
    const GridColumn &c = m_model->column(column);
    QHeaderView *header = m_view->horizontalHeader();
    // Room is left for the header margin on both sides plus a fixed 14 pixels.
    const int headerMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 14;
    int w = c.width;
    for (const QString &line : m_model->headerData(column, Qt::Horizontal).toString().split(QLatin1Char('\n')))
        w = std::max(w, header->fontMetrics().horizontalAdvance(line) + headerMargin);
    QFont font = m_view->font();
    font.setBold(c.bold);
    const QFontMetrics fm(font);
    // At most 500 rows are measured.
    const int rows = std::min(m_model->rowCount(), 500);
    for (int r = 0; r < rows; ++r)
        w = std::max(w, fm.horizontalAdvance(m_model->text(r, column)) + 10);
    for (int f = 0; f < m_model->footerRowCount(); ++f)
        w = std::max(w, fm.horizontalAdvance(m_model->footerText(f, column)) + 10);
    // The cap is the larger of the design width and half the viewport, and at least 200. With a
    // viewport of 1000 and a design width of 80, the cap is 500, so content 620 wide gets 500.
    // With a viewport of 300, the cap is 200.
    const int half = std::max(c.width, m_view->viewport()->width() / 2);
    return std::min(w, std::max(half, 200));
}

void DataGrid::applyColumns()
{
    for (int i = 0; i < m_model->columnCount(); ++i) {
        const GridColumn &c = m_model->column(i);
        const bool hidden = !c.visible;
        m_view->setColumnHidden(i, hidden);
        m_footer->setColumnHidden(i, hidden);
        m_frozen->setColumnHidden(i, hidden || i >= m_frozenCount);
        // Hidden columns keep their design width and are not measured.
        const int width = hidden ? c.width : fittedWidth(i);
        m_view->setColumnWidth(i, width);
        m_footer->setColumnWidth(i, width);
        m_frozen->setColumnWidth(i, width);
    }
    // The indicator is shown again only while a column sort is active.
    if (m_sortColumn >= 0) {
        m_view->horizontalHeader()->setSortIndicatorShown(m_marker != SortMarker::None);
    }
    syncFooter();
    updateFrozenGeometry();
}

void DataGrid::syncFooter()
{
    const int rows = m_footerModel->rowCount();
    m_footer->setVisible(rows > 0);
    // The height is the frame on both sides plus every footer row, and at least 2 pixels.
    int h = 2 * m_footer->frameWidth();
    for (int r = 0; r < rows; ++r)
        h += m_footer->rowHeight(r);
    m_footer->setFixedHeight(std::max(h, 2));
    for (int i = 0; i < m_model->columnCount(); ++i) {
        m_footer->setColumnWidth(i, m_view->columnWidth(i));
        m_footer->setColumnHidden(i, m_view->isColumnHidden(i));
    }
    // The scroll position is realigned after the widths change.
    m_footer->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->value());
}

void DataGrid::setFrozenColumns(int count)
{
    // A negative count becomes 0, and 0 hides the overlay.
    m_frozenCount = std::max(0, count);
    for (int i = 0; i < m_model->columnCount(); ++i)
        m_frozen->setColumnHidden(i, i >= m_frozenCount || !m_model->isColumnVisible(i));
    m_frozen->setVisible(m_frozenCount > 0);
    updateFrozenGeometry();
}

void DataGrid::updateFrozenGeometry()
{
    if (m_frozenCount <= 0)
        return;
    int w = 0;
    // The overlay is as wide as the visible columns among the first m_frozenCount.
    for (int i = 0; i < std::min(m_frozenCount, m_model->columnCount()); ++i)
        if (!m_view->isColumnHidden(i))
            w += m_view->columnWidth(i);
    // The titles must be as high as the scrolling part's, or the first row
    // hides under them; a table view's title row is never lower than this.
    const int titleHeight = std::max(m_view->horizontalHeader()->sizeHint().height(),
                                     m_frozen->horizontalHeader()->sizeHint().height());
    m_view->horizontalHeader()->setMinimumHeight(titleHeight);
    m_frozen->horizontalHeader()->setMinimumHeight(titleHeight);
    // The overlay starts past the row numbers and frame, and covers the title row and viewport
    // height, leaving the horizontal scroll bar uncovered.
    m_frozen->setGeometry(m_view->verticalHeader()->width() + m_view->frameWidth(), m_view->frameWidth(), w,
                          m_view->viewport()->height() + m_view->horizontalHeader()->height());
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Any resize of the grid moves and resizes the overlay.
    updateFrozenGeometry();
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The cells' area settles after the grid itself (scroll bars, titles):
    // the frozen columns follow it, or they cover only what it was first.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        updateFrozenGeometry();
    return QWidget::eventFilter(watched, event);
}

void DataGrid::sortByColumn(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    const SortMarker before = sortMarker(column);
    // Each click moves the column's marker one step: none to up, up to down, down to none.
    SortMarker after = SortMarker::Up;
    if (before == SortMarker::Up)
        after = SortMarker::Down;
    else if (before == SortMarker::Down)
        after = SortMarker::None;

    if (after == SortMarker::None)
        m_model->sortByKey(m_key, m_keyAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    else
        m_model->sortByColumn(column, after == SortMarker::Up ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_sortColumn = after == SortMarker::None ? -1 : column;
    m_marker = after;

    QHeaderView *h = m_view->horizontalHeader();
    h->setSortIndicatorShown(after != SortMarker::None);
    if (after != SortMarker::None)
        h->setSortIndicator(column, after == SortMarker::Up ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QList<DataGrid::ColumnInfo> DataGrid::columnList() const
{
    QList<ColumnInfo> out;
    for (int i = 0; i < m_model->columnCount(); ++i) {
        const GridColumn &c = m_model->column(i);
        // The title falls back to the field name.
        out << ColumnInfo{c.field, c.caption.isEmpty() ? c.field : c.caption, c.visible};
    }
    return out;
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    m_model->setColumnVisible(column, visible);
}

void DataGrid::moveColumn(int from, int to)
{
    // Moving a column forgets the column sort; the rows stay in their current order.
    m_sortColumn = -1;
    m_marker = SortMarker::None;
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_model->moveColumn(from, to);
}

void DataGrid::setFooterColor(const QColor &color)
{
    QPalette pal = m_footer->palette();
    pal.setColor(QPalette::Base, color);
    m_footer->setPalette(pal);
}

void sortByColumn(DataGrid &grid, const QString &keyField, int column)
{
    // When a third click returns to key order, it is descending here; sortByColumnEx lets the
    // caller choose the direction.
    grid.setKeyField(keyField);
    grid.setKeyAscending(false);
    grid.sortByColumn(column);
}

void sortByColumnEx(DataGrid &grid, const QString &keyField, int column, bool ascending)
{
    grid.setKeyField(keyField);
    grid.setKeyAscending(ascending);
    grid.sortByColumn(column);
}

} // namespace qandor
