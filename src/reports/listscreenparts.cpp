/*
 * Builds the shared pieces of the paged list screens: a column-chooser adapter over the data grid,
 * factory functions for tool buttons, the export drop-down and the page bar, a search wrapper, and
 * helpers that read or set the grid's current row by key. DataGridColumns keeps a map from chooser
 * positions to grid positions that leaves the key column out, and it must rebuild that map after
 * every move because grid positions shift. searchKeepingFilter builds the SELECT of the page
 * shown, lets the caller turn it into a new one, and puts the old filter back when no new page
 * results.
 */
#include "reports/listscreenparts.h"

#include "widgets/datagrid.h"
#include "widgets/pagedlist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace qandor {

DataGridColumns::DataGridColumns(DataGrid *grid) : m_grid(grid)
{
    // The map is built from the grid's columns as they stand now; only move() rebuilds it
    // afterwards.
    mapColumns();
}

void DataGridColumns::mapColumns()
{
    m_gridIndex.clear();
    // A qualified key keeps only its last part, e.g. "读者资料.ID" gives "ID"; an empty key leaves
    // every grid column in the chooser.
    const QString key = m_grid->keyField().section(QLatin1Char('.'), -1).trimmed();
    const auto list = m_grid->columnList();
    // Example: grid columns [ID, 书名, 作者] with key "ID" give m_gridIndex = [1, 2], so chooser
    // column 0 is grid column 1.
    for (int i = 0; i < list.size(); ++i)
        if (key.isEmpty() || list.at(i).field.compare(key, Qt::CaseInsensitive) != 0)
            m_gridIndex << i;
}

int DataGridColumns::columnCount() const { return int(m_gridIndex.size()); }
// Each accessor takes a chooser position (0 to columnCount() - 1) and translates it through
// m_gridIndex before touching the grid.
QString DataGridColumns::caption(int column) const { return m_grid->columnList().at(m_gridIndex.at(column)).caption; }
bool DataGridColumns::isVisible(int column) const { return m_grid->columnList().at(m_gridIndex.at(column)).visible; }
void DataGridColumns::setVisible(int column, bool visible) { m_grid->setColumnVisible(m_gridIndex.at(column), visible); }
void DataGridColumns::move(int from, int to)
{
    // Both ends are translated first; the grid's order has then changed, so the map is rebuilt to
    // track where the key column now sits.
    m_grid->moveColumn(m_gridIndex.at(from), m_gridIndex.at(to));
    mapColumns();
}
int DataGridColumns::frozenCount() const
{
    // A hidden key among the frozen columns is not the chooser's to count.
    return int(std::count_if(m_gridIndex.cbegin(), m_gridIndex.cend(), [this](int i) { return i < m_grid->frozenColumns(); }));
}

QToolButton *makeToolButton(QWidget *parent, const char *objectName, const QString &text, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setText(text);
    // The icon comes from the parent's style, so parent must not be null.
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    return b;
}

void addExportMenu(QToolButton *button, const std::function<void(const QString &kind)> &exportAs)
{
    // The menu is parented to the button and is destroyed with it.
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("OutDataMenu"));
    static const struct {
        const char *name;
        const char *text;
        const char *kind;
    } entries[] = {{"OutToExcel", "导出为Excel文件(*.xlsx)", "xls"},
                   {"OutToWord", "导出为Word文件(*.rtf)", "rtf"},
                   {"OutToTxt", "导出为文本文件(*.txt)", "txt"},
                   {"OutToHtm", "导出为网页文件(*.htm)", "htm"}};
    for (const auto &e : entries) {
        const QString kind = QString::fromLatin1(e.kind);
        // The lambda copies exportAs and kind, so the callback stays valid after this function
        // returns; the button as context ends the connection when it is destroyed.
        QAction *a = menu->addAction(QString::fromUtf8(e.text), button, [exportAs, kind] { exportAs(kind); });
        a->setObjectName(QString::fromLatin1(e.name));
    }
    button->setMenu(menu);
    // InstantPopup makes a click on the button open the menu instead of triggering the button
    // itself.
    button->setPopupMode(QToolButton::InstantPopup);
}

PageBar makePageBar(QWidget *parent, const char *firstName, const char *priorName, const char *nextName, const char *lastName)
{
    PageBar bar;
    bar.box = new QWidget(parent);
    bar.box->setObjectName(QStringLiteral("TurnPageBox"));
    auto *layout = new QHBoxLayout(bar.box);
    layout->setContentsMargins(10, 2, 10, 2);
    layout->setSpacing(10);
    // The label shows a placeholder until the screen writes the page position into it.
    bar.info = new QLabel(QStringLiteral("？"), bar.box);
    bar.info->setObjectName(QStringLiteral("inforshow"));
    QFont bold = bar.info->font();
    bold.setBold(true);
    bar.info->setFont(bold);
    layout->addWidget(bar.info);
    layout->addStretch(); // the buttons stay right-aligned
    // Buttons are added left to right in call order, so the order of the four calls below fixes
    // last page as rightmost.
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, bar.box);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        b->setMinimumWidth(68);
        layout->addWidget(b);
        return b;
    };
    bar.first = button(firstName, QStringLiteral("首页"));
    bar.prior = button(priorName, QStringLiteral("上一页"));
    bar.next = button(nextName, QStringLiteral("下一页"));
    bar.last = button(lastName, QStringLiteral("尾页"));
    return bar;
}

bool searchKeepingFilter(PagedList &pages, const std::function<QString(const QString &currentSql)> &run)
{
    const PageSource &src = pages.source();
    // The SELECT of the page shown: fields, table, the current condition as a filter clause, then
    // any group clause.
    const QString before = QStringLiteral("select ") + src.fields + QStringLiteral(" from ") + src.table
        + filterClause(pages.state().condition) + pages.state().groupClause;
    const PageState kept = pages.state();
    // The filter is cleared before the search runs; the saved copy is what gets restored when
    // applySearchSql refuses the new text.
    pages.state().clearFilter();
    const QString sql = run(before);
    if (pages.applySearchSql(sql, before))
        return true;
    // Cancelled, unchanged or refused by the database: the next page must
    // still be fetched with the filter its key range came from.
    pages.state().condition = kept.condition;
    pages.state().groupClause = kept.groupClause;
    return false;
}

qint64 currentKey(const DataGrid &grid)
{
    const PageRows &page = grid.model()->page();
    // With no rows or no key column there is no key to give, hence 0.
    if (page.rows.isEmpty() || page.keyColumn < 0)
        return 0;
    int row = grid.view()->currentIndex().row();
    // No current row (row -1) or a stale one falls back to the first row.
    if (row < 0 || row >= page.rows.size())
        row = 0;
    return page.rows.at(row).value(page.keyColumn).toLongLong();
}

bool selectKey(DataGrid &grid, qint64 key)
{
    const PageRows &page = grid.model()->page();
    // A linear scan over the page; the first row whose key equals `key` is the one chosen.
    for (int r = 0; r < page.rows.size(); ++r)
        if (page.rows.at(r).value(page.keyColumn).toLongLong() == key) {
            selectRow(grid, r);
            return true;
        }
    return false;
}

void selectRow(DataGrid &grid, int row)
{
    // setCurrentIndex moves the cursor to column 0; selectRow then highlights the whole row.
    grid.view()->setCurrentIndex(grid.model()->index(row, 0));
    grid.view()->selectRow(row);
}

} // namespace qandor
