/*
 * Builds the column descriptions that list screens share, and the paged list dialog that shows
 * them. The constructor lays out a tool bar whose entries depend on the description, then a
 * splitter holding the grid and its page bar. It also creates a PagedList that fetches pages from
 * the description's source into the grid and the position label. It then calls showAll, so the
 * first page is queried during construction. Search, export, print and column choice are slots
 * that hand the grid or the page state to shared helpers. When runSearch and chooseExportPath are
 * set, they replace the dialogs those slots would otherwise open.
 */
#include "reports/recordlistscreen.h"

#include "reports/columnchooserdialog.h"
#include "reports/listscreenparts.h"
#include "reports/searchdialog.h"
#include "widgets/gridexport.h"
#include "widgets/gridprint.h"
#include "widgets/gridstyle.h"
#include "widgets/pagedlist.h"

#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qandor {

// The caption starts out equal to the field name; footers are left to the with* helpers.
GridColumn listColumn(const QString &field, int width, CellFormat format, const QString &unit)
{
    GridColumn c;
    c.field = field;
    c.caption = field;
    c.width = width;
    c.format = format;
    c.unit = unit;
    return c;
}

// Each footer helper assigns a one-entry footer list, so whichever helper runs last on a column
// decides its footer.
GridColumn &withFooterText(GridColumn &c, const QString &text)
{
    c.footers = {FooterCell{FooterCell::Text, text}};
    return c;
}

GridColumn &withRowCount(GridColumn &c, const QString &unit)
{
    c.footers = {FooterCell{FooterCell::RowCount, unit}};
    return c;
}

GridColumn &withSum(GridColumn &c)
{
    // Money sums carry no unit; counts show theirs ("0天", "0本").
    c.footers = {FooterCell{FooterCell::Sum, c.format == CellFormat::Money ? QString() : c.unit}};
    return c;
}

// The lambda holds its own copy of the word list, so the colour rule stays valid after the
// caller's string is gone.
GridColumn &withStatusColours(GridColumn &c, const QString &wordList)
{
    c.bold = true;
    c.color = [wordList](const QVariant &v) { return colorByStatus(v.toString(), wordList); };
    return c;
}

RecordListScreen::RecordListScreen(Database &db, MessageSink &messages, RecordListDescription description, int pageSize,
                                   QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages), m_desc(std::move(description))
{
    setObjectName(m_desc.windowName);
    setWindowTitle(m_desc.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // A fixed 9-point 宋体 is set on the dialog, and the child widgets inherit it.
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("ToolBar1"));
    m_bar->setIconSize(QSize(32, 32));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto button = [&](const char *name, const QString &text, QStyle::StandardPixmap icon) {
        return makeToolButton(m_bar, name, text, icon);
    };
    // Tool bar order: tree toggle (managers only), column chooser, the edit group behind its own
    // separator, search and show-all, print and export, then quit. The separator before search is
    // always added; the ones before print and before quit appear only without the tree toggle.
    if (m_desc.treeToggle) {
        m_showTree = button("ShowTreeButton", QStringLiteral("隐藏类型树"), QStyle::SP_DirClosedIcon);
        m_bar->addWidget(m_showTree);
    }
    auto *columns = button("SelectcolumnButton", QStringLiteral("设置输出列"), QStyle::SP_FileDialogDetailedView);
    m_bar->addWidget(columns);
    if (m_desc.editCommands) {
        m_editSeparator = m_bar->addSeparator();
        m_add = button("AddButton", QStringLiteral("添加(&A)"), QStyle::SP_FileDialogNewFolder);
        m_edit = button("EditButton", QStringLiteral("修改(&E)"), QStyle::SP_FileDialogContentsView);
        m_del = button("DelButton", QStringLiteral("删除(&D)"), QStyle::SP_TrashIcon);
        // addWidget returns the action that stands for each button in the tool bar; these actions
        // are kept in m_editActions.
        for (QToolButton *b : {m_add, m_edit, m_del})
            m_editActions << m_bar->addWidget(b);
    }
    m_bar->addSeparator();
    auto *find = button("AFindButton", QStringLiteral("高级查询"), QStyle::SP_FileDialogStart);
    auto *all = button("ShowAllButton", QStringLiteral("显示全部"), QStyle::SP_BrowserReload);
    m_bar->addWidget(find);
    m_bar->addWidget(all);
    if (!m_desc.treeToggle)
        m_bar->addSeparator();
    auto *print = button("PrintButton", QStringLiteral("数据打印"), QStyle::SP_DialogSaveButton);
    auto *exportButton = button("ExportButton", QStringLiteral("数据导出"), QStyle::SP_DriveFDIcon);
    m_bar->addWidget(print);
    m_bar->addWidget(exportButton);
    if (!m_desc.treeToggle)
        m_bar->addSeparator();
    auto *quit = button("QuitButton", QStringLiteral("退出当前"), QStyle::SP_DialogCloseButton);
    m_bar->addWidget(quit);
    layout->addWidget(m_bar);

    // Without disabled entries, a click prints at once. Otherwise the button only opens a menu
    // (InstantPopup), whose first entry prints and whose listed entries are shown greyed out.
    if (m_desc.disabledPrintEntries.isEmpty()) {
        connect(print, &QToolButton::clicked, this, &RecordListScreen::printList);
    } else {
        auto *menu = new QMenu(print);
        QAction *data = menu->addAction(QStringLiteral("打印数据报表"), this, &RecordListScreen::printList);
        data->setObjectName(QStringLiteral("Print_Data"));
        for (const auto &[name, text] : std::as_const(m_desc.disabledPrintEntries)) {
            QAction *a = menu->addAction(text);
            a->setObjectName(name);
            a->setEnabled(false);
        }
        print->setMenu(menu);
        print->setPopupMode(QToolButton::InstantPopup);
    }
    addExportMenu(exportButton, [this](const QString &kind) { exportAs(kind); });
    connect(columns, &QToolButton::clicked, this, &RecordListScreen::chooseColumns);
    connect(find, &QToolButton::clicked, this, &RecordListScreen::advancedSearch);
    connect(all, &QToolButton::clicked, this, &RecordListScreen::showAll);
    connect(quit, &QToolButton::clicked, this, &QDialog::reject);

    m_body = new QSplitter(this);
    m_right = new QWidget(m_body);
    auto *rightLayout = new QVBoxLayout(m_right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    m_grid = new DataGrid(m_right);
    m_grid->setObjectName(m_desc.gridName);
    m_grid->setColumns(m_desc.columns);
    m_grid->setFrozenColumns(m_desc.frozenColumns);
    m_grid->setFooterColor(QColor(0xC0, 0xDC, 0xC0)); // "money green"
    styleGrid(m_grid->view());
    styleGrid(m_grid->frozenView()); // its rows must keep the same height
    // Rows are read-only and selected whole, one at a time, which keeps currentId tied to a single
    // row.
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    rightLayout->addWidget(m_grid, 1);
    const PageBar pageBar = makePageBar(m_right);
    pageBar.box->setFixedHeight(25 + 6);
    m_info = pageBar.info;
    rightLayout->addWidget(pageBar.box);
    m_body->addWidget(m_right);
    layout->addWidget(m_body, 1);

    // PagedList needs the grid and the position label already built, and it takes over the page
    // bar's four navigation buttons.
    m_pages = new PagedList(db, messages, m_desc.source, m_grid, m_info, this);
    m_pages->setPageSize(pageSize);
    m_pages->bindButtons(pageBar.first, pageBar.prior, pageBar.next, pageBar.last);
    // After each page is shown, its first row is selected, so currentId names a record whenever
    // the page has rows.
    connect(m_pages, &PagedList::pageShown, this, [this] {
        if (m_grid->model()->rowCount() > 0)
            m_grid->view()->selectRow(0);
    });
    resize(870, 500);
    // Every opening starts on the newest records.
    showAll();
}

QToolButton *RecordListScreen::toolButton(const QString &objectName) const
{
    return m_bar->findChild<QToolButton *>(objectName);
}

qint64 RecordListScreen::currentId() const
{
    return currentKey(*m_grid);
}

// Drops any search filter before refreshing, so the full table is paged again; returns what
// refresh reports.
bool RecordListScreen::showAll()
{
    m_pages->state().clearFilter();
    return m_pages->refresh();
}

bool RecordListScreen::advancedSearch()
{
    return searchKeepingFilter(*m_pages, [this](const QString &before) {
        if (runSearch)
            return runSearch(before);
        // The qandor:: prefix reaches the free function, which this member's own name would
        // otherwise hide.
        return qandor::advancedSearch(m_db, m_messages, m_desc.source.table, m_desc.searchColumns, m_desc.searchMode,
                                      before, this);
    });
}

void RecordListScreen::chooseColumns()
{
    // Column choice works on a DataGridColumns built on the grid for this one call.
    DataGridColumns columns(m_grid);
    chooseGridColumns(m_messages, columns, this);
}

void RecordListScreen::exportAs(const QString &kind)
{
    // Without the hook, the whole export is left to exportGrid.
    if (!chooseExportPath) {
        exportGrid(*m_grid, m_desc.title, kind, m_messages, this);
        return;
    }
    // With the hook, the empty-grid warning is given here, before any path is asked for.
    if (m_grid->model()->rowCount() == 0) {
        m_messages.show(QStringLiteral("当前数据为空，没有可进行数据导出的对象！"), MessageKind::Warning);
        return;
    }
    // The suggested name is built from the title, the export kind and today's date. An empty
    // answer means the save was cancelled, and nothing is written.
    const QString chosen = chooseExportPath(exportDefaultName(m_desc.title, kind, QDate::currentDate()));
    if (!chosen.isEmpty())
        exportGridTo(*m_grid->model(), m_desc.title, kind, chosen, m_messages, true);
}

void RecordListScreen::printList()
{
    // Orientation and title come from the description, which defaults to landscape.
    printGrid(*m_grid, m_desc.landscape, m_desc.title);
}

} // namespace qandor
