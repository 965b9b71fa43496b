#pragma once

#include "reports/searchbuilder.h"

#include "data/pagequery.h"
#include "widgets/datagrid.h"

#include <QDialog>
#include <functional>

class QSplitter;
class QLabel;
class QToolBar;
class QToolButton;

namespace qandor {

class PagedList;

// What one paged list screen shows: its window, its table and grid, how it
// searches, exports and prints, and which tool bar entries it carries. The
// history lists and the catalogue managers are all this screen with
// different descriptions.
struct RecordListDescription {
    QString windowName;   // objectName of the window
    QString caption;      // window caption
    QString title;        // export and print title
    QString gridName;     // objectName of the grid
    PageSource source;    // table, fetched fields, key
    QList<GridColumn> columns;
    int frozenColumns = 0;
    QString searchColumns = QStringLiteral("ID");
    // Whether searchColumns are left out of the search builder or are the only ones offered.
    CatalogueMode searchMode = CatalogueMode::AllExcept;
    bool landscape = true;
    // The catalogue managers' extra tool bar entries.
    bool treeToggle = false;   // "隐藏类型树" / "显示类型树"
    bool editCommands = false; // "添加(&A)", "修改(&E)", "删除(&D)"
    // Entries of a "数据打印" menu after "打印数据报表" that are present but
    // not offered here (objectName, caption); none: the button prints at once.
    QList<std::pair<QString, QString>> disabledPrintEntries;
};

// A column of a description: field, width, display and footer.
GridColumn listColumn(const QString &field, int width, CellFormat format = CellFormat::Text, const QString &unit = {});
// The footer helpers of the first two columns and of summed columns.
GridColumn &withFooterText(GridColumn &c, const QString &text);
GridColumn &withRowCount(GridColumn &c, const QString &unit);
GridColumn &withSum(GridColumn &c);
// Bold, coloured by the status word list ("已还,Null,未还,Null").
GridColumn &withStatusColours(GridColumn &c, const QString &wordList);

// The paged list screen: tool bar, grid with footers and the page bar,
// showing the newest records first. It writes nothing; the managers derive
// from it and add the tree and the edit commands.
class RecordListScreen : public QDialog {
    Q_OBJECT
public:
    RecordListScreen(Database &db, MessageSink &messages, RecordListDescription description, int pageSize,
                     QWidget *parent = nullptr);

    const RecordListDescription &description() const { return m_desc; }
    DataGrid *grid() const { return m_grid; }
    PagedList *pages() const { return m_pages; }
    QLabel *positionLabel() const { return m_info; }
    QToolButton *toolButton(const QString &objectName) const;

    // A test hook for "高级查询": gets the SELECT of the page shown and
    // returns the one built (default: the search builder).
    std::function<QString(const QString &currentSql)> runSearch;
    // A test hook for the export's save dialog: returns the chosen path
    // (empty: cancelled); default: the file dialog.
    std::function<QString(const QString &defaultName)> chooseExportPath;

    // The key of the current row; 0 when the page is empty.
    qint64 currentId() const;

public slots:
    bool showAll();
    bool advancedSearch();
    void chooseColumns();
    void exportAs(const QString &kind);
    void printList();

protected:
    Database &m_db;
    MessageSink &m_messages;
    RecordListDescription m_desc;
    QToolBar *m_bar;
    QSplitter *m_body;   // a left panel (the class tree) goes before the grid
    QWidget *m_right;
    DataGrid *m_grid;
    PagedList *m_pages;
    QLabel *m_info;
    QToolButton *m_showTree = nullptr, *m_add = nullptr, *m_edit = nullptr, *m_del = nullptr;
    QAction *m_editSeparator = nullptr;
    QList<QAction *> m_editActions;
};

} // namespace qandor
