#pragma once

#include "reports/gridcolumns.h"

#include <QStyle>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace qandor {

class DataGrid;
class PagedList;

// The parts every paged list screen is built from: the tool buttons, the
// export menu, the page bar, the column chooser's view of the grid and the
// search that keeps the filter when nothing new was asked for.

// The data grid as the column chooser sees it.
// The grid's key column (its ID) is left out: the lists find the record of
// a row by that field's name, and the operator never needs to see it.
class DataGridColumns final : public GridColumns {
public:
    explicit DataGridColumns(DataGrid *grid);
    int columnCount() const override;
    QString caption(int column) const override;
    bool isVisible(int column) const override;
    void setVisible(int column, bool visible) override;
    void move(int from, int to) override;
    int frozenCount() const override;

private:
    DataGrid *m_grid;
    QList<int> m_gridIndex; // chooser position -> grid position
    void mapColumns();
};

// A tool bar button: caption under a 32-pixel icon.
QToolButton *makeToolButton(QWidget *parent, const char *objectName, const QString &text, QStyle::StandardPixmap icon);

// Gives "数据导出" its drop-down menu `OutDataMenu` (OutToExcel, OutToWord,
// OutToTxt, OutToHtm); each entry calls exportAs with "xls", "rtf", "txt", "htm".
void addExportMenu(QToolButton *button, const std::function<void(const QString &kind)> &exportAs);

// The page bar `TurnPageBox`: the position label `inforshow` at the left,
// the four page buttons right-aligned, last page rightmost.
struct PageBar {
    QWidget *box = nullptr;
    QLabel *info = nullptr;
    QPushButton *first = nullptr, *prior = nullptr, *next = nullptr, *last = nullptr;
};
PageBar makePageBar(QWidget *parent, const char *firstName = "FirstButton", const char *priorName = "PriorButton",
                    const char *nextName = "NextButton", const char *lastName = "LastButton");

// "高级查询" on a paged list: `run` gets the SELECT of the page shown and
// returns the builder's SELECT. A new, different text becomes the filter
// (recount, first page); a cancelled or unchanged search keeps the filter
// the page was built with. True when a new page was shown.
bool searchKeepingFilter(PagedList &pages, const std::function<QString(const QString &currentSql)> &run);

// The key of the grid's current row (the first row when none is current);
// 0 when the page is empty.
qint64 currentKey(const DataGrid &grid);
// Makes the row with this key current; false when it is not on the page.
bool selectKey(DataGrid &grid, qint64 key);
// Makes this row current (and selected).
void selectRow(DataGrid &grid, int row);

} // namespace qandor
