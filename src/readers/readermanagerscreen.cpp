/*
 * Reader management window: a reader-type tree beside a paged grid of 读者资料, with a tool bar for
 * add, edit, delete, search, print and export. PagedList holds the query state (filter and
 * condition) and fills the grid a page at a time; tree clicks, searches and 显示全部 change that state
 * and refresh. Add and edit run ReaderEditorDialog through showEditor, then read the page again
 * and select by the ids it saved. Delete goes through ReaderBook and keeps the cursor at the same
 * row position. setLookupMode hides the three editing buttons, and showDocument and runSearch are
 * hooks for card output and searching.
 */
#include "readers/readermanagerscreen.h"
#include "readers/readercards.h"
#include "data/statuswords.h"
#include "readers/readereditordialog.h"
#include "reports/columnchooserdialog.h"
#include "reports/listscreenparts.h"
#include "reports/searchdialog.h"
#include "widgets/datagrid.h"
#include "widgets/gridexport.h"
#include "widgets/gridprint.h"
#include "widgets/pagedlist.h"
#include "widgets/treetablewidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qandor {

namespace {
// The tree's root text; typeFilter turns it into no type condition.
const QString AllTypes = QStringLiteral("全部类型");

// The caption is the field name itself; width defaults to 80.
GridColumn col(const char *field, CellFormat f = CellFormat::Text, const char *unit = "", int width = 80)
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    c.caption = c.field;
    c.format = f;
    c.unit = QString::fromUtf8(unit);
    c.width = width;
    return c;
}

// Colours the status column. The value is trimmed before it is compared with the four card words.
QColor statusColor(const QVariant &v)
{
    // 正常, 过期, 挂失, 注销: green, blue, red, maroon; any other word black.
    static const QList<std::pair<QString, QColor>> colours = {{Status::Card::Normal, QColor(0, 128, 0)},
                                                                {Status::Card::Expired, QColor(0, 0, 255)},
                                                                {Status::Card::Lost, QColor(255, 0, 0)},
                                                                {Status::Card::Cancelled, QColor(128, 0, 0)}};
    const QString s = v.toString().trimmed();
    for (const auto &[word, colour] : colours)
        if (s == word)
            return colour;
    return QColor(Qt::black);
}

} // namespace

void ReaderManagerScreen::printCards()
{
    // Cards are made only from the rows of the page shown, placed with printOffset and handed to
    // showDocument.
    printReaderCards(m_db, m_messages, m_grid->model()->page(), printOffset, showDocument);
}

// The fields PagedList reads for the list; the grid's columns name the same fields, and 密码 and 照片
// are not among them.
QString readerListFields()
{
    return QStringLiteral("ID,状态,编号,姓名,性别,类型,押金,有效期限制,截止日期,单位部门,出生日期,办证日期,联系电话,电子邮箱,"
                          "联系地址,借阅次数,包租,当前包租量,当前可用量,当前已用量,备注信息");
}

ReaderManagerScreen::ReaderManagerScreen(Database &db, MessageSink &messages, NumberRule numbering, int pageSize, QWidget *parent)
    : QDialog(parent)
    , m_db(db), m_messages(messages)
    , m_book(db, messages, numbering)
{
    setObjectName(QStringLiteral("frmReaderManager"));
    setWindowTitle(QStringLiteral("读者信息管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto *layout = new QVBoxLayout(this);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    auto button = [&](const char *name, const QString &text, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        return b;
    };
    // The tree starts visible, so the button first offers to hide it.
    m_showTree = button("ShowTreeButton", QStringLiteral("隐藏类型树"), QStyle::SP_DirClosedIcon);
    auto *columns = button("SelectcolumnButton", QStringLiteral("设置输出列"), QStyle::SP_FileDialogDetailedView);
    m_add = button("AddButton", QStringLiteral("添加(&A)"), QStyle::SP_FileDialogNewFolder);
    m_edit = button("EditButton", QStringLiteral("修改(&E)"), QStyle::SP_FileDialogContentsView);
    m_del = button("DelButton", QStringLiteral("删除(&D)"), QStyle::SP_TrashIcon);
    auto *find = button("AFindButton", QStringLiteral("高级查询"), QStyle::SP_FileDialogStart);
    auto *all = button("ShowAllButton", QStringLiteral("显示全部"), QStyle::SP_BrowserReload);
    auto *print = button("PrintButton", QStringLiteral("数据打印"), QStyle::SP_DialogSaveButton);
    auto *exportButton = button("ExportButton", QStringLiteral("数据导出"), QStyle::SP_DriveFDIcon);
    auto *quit = button("QuitButton", QStringLiteral("退出当前"), QStyle::SP_DialogCloseButton);
    bar->addWidget(m_showTree);
    bar->addWidget(columns);
    // The separator before the editing buttons is kept so lookup mode can hide it with them.
    m_separator = bar->addSeparator();
    bar->addWidget(m_add);
    bar->addWidget(m_edit);
    bar->addWidget(m_del);
    bar->addSeparator();
    for (QToolButton *b : {find, all, print, exportButton, quit})
        bar->addWidget(b);
    layout->addWidget(bar);

    auto *printMenu = new QMenu(print);
    printMenu->addAction(QStringLiteral("打印数据报表"), this, &ReaderManagerScreen::printList);
    QAction *cards = printMenu->addAction(QStringLiteral("打印借书证"), this, &ReaderManagerScreen::printCards);
    cards->setObjectName(QStringLiteral("Print_Cards"));
    print->setMenu(printMenu);
    // InstantPopup makes the print button open its menu at once, with no action of its own.
    print->setPopupMode(QToolButton::InstantPopup);
    addExportMenu(exportButton, [this](const QString &kind) { exportAs(kind); });

    connect(m_showTree, &QToolButton::clicked, this, &ReaderManagerScreen::toggleTree);
    connect(columns, &QToolButton::clicked, this, &ReaderManagerScreen::chooseColumns);
    connect(m_add, &QToolButton::clicked, this, &ReaderManagerScreen::addReader);
    connect(m_edit, &QToolButton::clicked, this, &ReaderManagerScreen::editReader);
    connect(m_del, &QToolButton::clicked, this, &ReaderManagerScreen::deleteReader);
    connect(find, &QToolButton::clicked, this, &ReaderManagerScreen::advancedSearch);
    connect(all, &QToolButton::clicked, this, &ReaderManagerScreen::showAll);
    connect(quit, &QToolButton::clicked, this, &QDialog::reject);

    auto *split = new QSplitter(this);
    m_treePanel = new QWidget(split);
    auto *treeLayout = new QVBoxLayout(m_treePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(m_treePanel);
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderHidden(true);
    treeLayout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemClicked, this, &ReaderManagerScreen::treeNodeChosen);

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new DataGrid(right);
    m_grid->setObjectName(QStringLiteral("ReaderDataList"));
    // The status column is bold, coloured by statusColor, and its footer carries the caption for
    // the page's sums.
    GridColumn status = col("状态", CellFormat::Text, "", 50);
    status.bold = true;
    status.color = statusColor;
    status.footers = {FooterCell{FooterCell::Text, QStringLiteral("本页汇总:")}};
    GridColumn number = col("编号", CellFormat::Text, "", 70);
    // The footer under 编号 counts the page's rows with the unit 人.
    number.footers = {FooterCell{FooterCell::RowCount, QStringLiteral("人")}};
    GridColumn deposit = col("押金", CellFormat::Money, "", 100); // wide enough for the page's sum
    deposit.footers = {FooterCell{FooterCell::Sum, QString()}};
    // The hidden ID column carries the key the grid selects and reads rows by.
    GridColumn id = col("ID");
    id.visible = false;
    m_grid->setColumns({status, number, col("姓名", CellFormat::Text, "", 60), col("性别", CellFormat::Text, "", 40),
                        col("类型", CellFormat::Text, "", 70), deposit, col("有效期限制", CellFormat::Text, "", 70),
                        col("截止日期", CellFormat::Date), col("单位部门", CellFormat::Text, "", 100),
                        col("出生日期", CellFormat::Date), col("办证日期", CellFormat::Date), col("联系电话", CellFormat::Text, "", 120),
                        col("电子邮箱", CellFormat::Text, "", 170), col("联系地址", CellFormat::Text, "", 150),
                        col("借阅次数", CellFormat::Count, "次", 60), col("包租", CellFormat::Boolean, "", 40),
                        col("当前包租量", CellFormat::Count, "本", 70), col("当前可用量", CellFormat::Count, "本", 70),
                        col("当前已用量", CellFormat::Count, "本", 70), col("备注信息", CellFormat::Text, "", 150), id});
    // The first three columns (状态, 编号, 姓名) stay in view while scrolling.
    m_grid->setFrozenColumns(3);
    m_grid->setKeyField(QStringLiteral("ID"));
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click edits only while the edit button is shown and enabled, so lookup mode ignores
    // it.
    connect(m_grid->view(), &QTableView::doubleClicked, this, [this] {
        if (m_edit->isVisible() && m_edit->isEnabled())
            editReader();
    });
    rightLayout->addWidget(m_grid, 1);

    const PageBar pageBar = makePageBar(right, "FirstPage", "PriorPage", "NextPage", "LastPage");
    m_info = pageBar.info;
    rightLayout->addWidget(pageBar.box);
    split->addWidget(m_treePanel);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({160, 900});
    layout->addWidget(split, 1);

    // PagedList pages over 读者资料 with the listed fields and ID as key, showing results in m_grid
    // and the page text in m_info.
    m_pages = new PagedList(db, messages, PageSource{QStringLiteral("读者资料"), readerListFields(), QStringLiteral("ID")}, m_grid,
                            m_info, this);
    m_pages->setPageSize(pageSize);
    m_pages->bindButtons(pageBar.first, pageBar.prior, pageBar.next, pageBar.last);
    // The first row is selected after each page so edit and delete have a current reader.
    connect(m_pages, &PagedList::pageShown, this, [this] {
        if (m_grid->model()->rowCount() > 0)
            m_grid->view()->selectRow(0);
    });

    resize(1100, 640);
    // The default hook previews the card sheet; it can be replaced.
    showDocument = [this](const LabelDocument &doc) { doc.preview(this, QStringLiteral("借书证")); };
    TreeTableWidget::loadValueTree(m_tree, db, messages, QStringLiteral("读者类型"), QStringLiteral("类型名称"), AllTypes);
    // Runs last, after the grid, pager and tree exist.
    showAll();
}

void ReaderManagerScreen::setLookupMode(bool lookup)
{
    m_separator->setVisible(!lookup);
    // Hidden and disabled together, so the double-click check fails too.
    for (QToolButton *b : {m_add, m_edit, m_del}) {
        b->setVisible(!lookup);
        b->setEnabled(!lookup);
    }
    // The tool bar hosts the buttons as actions: hide those too.
    if (auto *bar = findChild<QToolBar *>(QStringLiteral("ToolBar1")))
        for (QAction *a : bar->actions())
            if (auto *w = bar->widgetForAction(a); w == m_add || w == m_edit || w == m_del)
                a->setVisible(!lookup);
}

bool ReaderManagerScreen::showAll()
{
    m_pages->state().clearFilter();
    return m_pages->refresh();
}

QString ReaderManagerScreen::typeFilter(const QString &nodeText) const
{
    // The nodes are plain type names, so a name with "-" in it is taken whole.
    const QString name = nodeText;
    // The root node, or an empty one, sets no type condition.
    if (nodeText == AllTypes || name.isEmpty())
        return {};
    // The type name is quoted by the database's dialect.
    return QStringLiteral(" where 类型=") + m_db.dialect().quote(name);
}

void ReaderManagerScreen::treeNodeChosen(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The filter is cleared first so a type choice never combines with an earlier search.
    m_pages->state().clearFilter();
    m_pages->state().condition = typeFilter(item->text(0));
    m_pages->refresh();
}

qint64 ReaderManagerScreen::currentId() const
{
    return currentKey(*m_grid);
}

void ReaderManagerScreen::selectId(qint64 id)
{
    selectKey(*m_grid, id);
}

void ReaderManagerScreen::afterEditor(const QList<qint64> &savedIds)
{
    // Nothing saved, so the list is not read again.
    if (savedIds.isEmpty())
        return;
    // The newest reader shows first: the list pages newest first.
    m_pages->refresh();
    // Of several readers saved while adding, the last one is selected.
    selectId(savedIds.last());
}

void ReaderManagerScreen::addReader()
{
    ReaderEditorDialog dlg(m_db, m_messages, m_book.numbering(), nullptr, this);
    showEditor(dlg);
    afterEditor(dlg.savedIds());
}

void ReaderManagerScreen::editReader()
{
    const qint64 id = currentId();
    // An id of 0 means there is no current row.
    if (id == 0) {
        m_messages.show(QStringLiteral("当前读者信息数据为空,没有可以修改的对象!"), MessageKind::Warning);
        return;
    }
    const auto reader = m_book.load(id);
    // When the reader cannot be loaded, the page is read again and no editor opens.
    if (!reader) {
        m_pages->reread();
        return;
    }
    ReaderEditorDialog dlg(m_db, m_messages, m_book.numbering(), &*reader, this);
    showEditor(dlg);
    if (!dlg.savedIds().isEmpty()) {
        // The page the operator was on, read again; the reader stays current.
        m_pages->reread();
        selectId(id);
    }
}

void ReaderManagerScreen::deleteReader()
{
    const qint64 id = currentId();
    std::optional<Reader> reader;
    // With no current row the book's remove is called with null.
    if (id != 0) {
        reader = m_book.load(id);
        if (!reader) {
            m_pages->reread();
            return;
        }
    }
    // The row is taken before removal so the cursor can return to the same spot. For example,
    // deleting row 4 of 5 leaves 4 rows, and clamp(4, 0, 3) selects row 3.
    const int row = m_grid->view()->currentIndex().row();
    // The same page again; the reader that took the deleted one's place is current.
    if (m_book.remove(reader ? &*reader : nullptr) && m_pages->reread() && m_grid->model()->rowCount() > 0)
        selectRow(*m_grid, std::clamp(row, 0, m_grid->model()->rowCount() - 1));
}

void ReaderManagerScreen::advancedSearch()
{
    // runSearch replaces the built-in search when set; the default searches 读者资料 over all fields
    // except ID, 密码 and 照片.
    searchKeepingFilter(*m_pages, [this](const QString &before) {
        if (runSearch)
            return runSearch(before);
        return qandor::advancedSearch(m_db, m_messages, QStringLiteral("读者资料"), QStringLiteral("ID,密码,照片"), CatalogueMode::AllExcept, before,
                                        this);
    });
}

void ReaderManagerScreen::toggleTree()
{
    // The button text always names the action the next click will do.
    const bool show = m_treePanel->isHidden();
    m_treePanel->setVisible(show);
    m_showTree->setText(show ? QStringLiteral("隐藏类型树") : QStringLiteral("显示类型树"));
}

void ReaderManagerScreen::chooseColumns()
{
    DataGridColumns columns(m_grid);
    chooseGridColumns(m_messages, columns, this);
}

void ReaderManagerScreen::exportAs(const QString &kind)
{
    exportGrid(*m_grid, QStringLiteral("读者信息"), kind, m_messages, this);
}

void ReaderManagerScreen::printList()
{
    printGrid(*m_grid, true, QStringLiteral("读者资料"));
}

} // namespace qandor
