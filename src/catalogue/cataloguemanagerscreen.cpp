/*
 * Builds the book or magazine catalogue management screen on top of RecordListScreen. The static
 * descriptions tell the base class which table and fields to fetch, which grid columns to show
 * with their footers, and what to search. The constructor then adds a class tree panel to the
 * splitter and wires up the toolbar buttons, grid double-click and both label-print actions.
 * Clicking a tree node filters the paged list by class. Adding and changing both run through
 * runEditor, which reloads the list and selects the saved row. Deleting rereads the same page.
 * Query mode hides the edit commands.
 */
#include "catalogue/cataloguemanagerscreen.h"
#include "catalogue/labelprinting.h"

#include "catalogue/bookeditordialog.h"
#include "catalogue/classtreelogic.h"
#include "catalogue/magazineeditordialog.h"
#include "data/statuswords.h"
#include "reports/listscreenparts.h"
#include "widgets/datagrid.h"
#include "widgets/pagedlist.h"
#include "widgets/treetablewidget.h"

#include <QAction>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qandor {

namespace {

// Converts a UTF-8 literal, since every table and column name used here is written in Chinese.
QString s(const char *text) { return QString::fromUtf8(text); }

// 在馆 green, 借出 red, 遗失 blue: a lost copy stands out from those on loan.
QString copyWords()
{
    return Status::Copy::OnShelf + s(",") + Status::Copy::Lost + s(",") + Status::Copy::Lent + s(",Null");
}

// 状态 (coloured, "本页汇总:"), the number (row count in 本) and 定价
// (money, summed) carry the footers; the rest are plain columns.
QList<GridColumn> managerColumns(const char *numCol, const QList<std::pair<const char *, int>> &columns)
{
    QList<GridColumn> out;
    // Columns keep the order of the list given, which is the grid's order. A field matching none
    // of the names below stays a plain listColumn.
    for (const auto &[field, width] : columns) {
        const QString f = s(field);
        GridColumn c = listColumn(f, width);
        if (f == s("状态")) {
            withStatusColours(c, copyWords());
            withFooterText(c, s("本页汇总:"));
        } else if (f == s(numCol)) {
            withRowCount(c, s("本"));
        } else if (f == s("定价")) {
            c.format = CellFormat::Money;
            withSum(c);
        } else if (f == s("入库时间") || f == s("出版日期")) {
            c.format = CellFormat::Date;
        } else if (f == s("借出次数")) {
            c.format = CellFormat::Count;
            c.unit = s("次");
        }
        out << c;
    }
    return out;
}

// Settings shared by both screens. Both column lists start with 状态, the number and the name, so
// freezing three columns keeps those visible while scrolling sideways.
RecordListDescription managerDescription(const char *window, const char *caption, const char *title, const char *grid)
{
    RecordListDescription d;
    d.windowName = s(window);
    d.caption = s(caption);
    d.title = s(title);
    d.gridName = s(grid);
    d.frozenColumns = 3;
    d.treeToggle = true;
    d.editCommands = true;
    // The two print entries are listed disabled here; the constructor enables them and connects
    // them to this screen's print slots.
    d.disabledPrintEntries = {{s("Print_Codes"), s("打印条形码")}, {s("Print_Mark"), s("打印书标")}};
    return d;
}

} // namespace

RecordListDescription CatalogueManagerScreen::bookDescription()
{
    RecordListDescription d = managerDescription("frmBookInforManager", "图书资料管理", "图书资料", "BookDataList");
    // Every column but the cover picture: a page of covers is megabytes,
    // and the editor loads the picture of the one copy it opens.
    d.source = PageSource{s("图书资料"),
                          s("ID,状态,图书编号,图书名称,标准ISBN,ISBN,分类号,分类名,种次号,索书号,作者信息,定价,出版社,出版地,"
                            "出版年,页码,存放位置,开本,语种,配送物品,版次,所属丛书,印刷版面,内容简介,批次,入库时间,备注信息,"
                            "借出次数,密级,拼音简码"),
                          s("ID")};
    // 图书编号 is the row-count column. ID and 拼音简码 are fetched but have no grid column.
    d.columns = managerColumns("图书编号", {{"状态", 70}, {"图书编号", 80}, {"图书名称", 160}, {"标准ISBN", 110},
                                            {"分类号", 70}, {"分类名", 100}, {"种次号", 50}, {"索书号", 90},
                                            {"作者信息", 100}, {"定价", 90}, {"出版社", 120}, {"出版地", 60},
                                            {"出版年", 60}, {"页码", 50}, {"存放位置", 80}, {"开本", 50},
                                            {"语种", 50}, {"配送物品", 80}, {"版次", 50}, {"所属丛书", 100},
                                            {"印刷版面", 60}, {"内容简介", 150}, {"批次", 60}, {"入库时间", 80},
                                            {"备注信息", 120}, {"借出次数", 60}, {"密级", 50}});
    // With AllExcept, searching covers every fetched column except ID, 拼音简码 and the picture.
    d.searchColumns = s("ID,拼音简码,图片");
    d.searchMode = CatalogueMode::AllExcept;
    return d;
}

RecordListDescription CatalogueManagerScreen::magazineDescription()
{
    RecordListDescription d = managerDescription("frmMagazineManager", "期刊资料管理", "期刊资料", "MagazineDataList");
    // The magazine table keeps the ISSN in its 标准ISBN column; the alias gives the grid and the
    // search the name 标准ISSN.
    const QString fields = s("状态,期刊编号,期刊名称,标准ISBN as 标准ISSN,ISSN,刊期类别,刊次,总刊次,分类号,分类名,主编信息,定价,"
                             "出版社,出版地,出版日期,存放位置,页码,开本,语种,配送物品,印刷版面,入库时间,备注信息,借出次数,密级,ID");
    d.source = PageSource{s("期刊资料"), fields, s("ID")};
    d.columns = managerColumns("期刊编号", {{"状态", 70}, {"期刊编号", 80}, {"期刊名称", 160}, {"标准ISSN", 100},
                                            {"刊期类别", 60}, {"刊次", 90}, {"总刊次", 50}, {"分类号", 70},
                                            {"分类名", 100}, {"主编信息", 100}, {"定价", 90}, {"出版社", 120},
                                            {"出版地", 60}, {"出版日期", 80}, {"页码", 50}, {"存放位置", 80},
                                            {"开本", 50}, {"语种", 50}, {"印刷版面", 60}, {"配送物品", 80},
                                            {"入库时间", 80}, {"备注信息", 120}, {"借出次数", 60}, {"密级", 50}});
    d.searchColumns = fields;
    // With Listed, searching covers only the fields in this list, alias included.
    d.searchMode = CatalogueMode::Listed;
    return d;
}

// The description is chosen by the identity of kind: only the books() object gets the book list,
// and any other kind gets the magazine list.
CatalogueManagerScreen::CatalogueManagerScreen(const CatalogueContext &ctx, const CatalogueManager::Kind &kind,
                                               int pageSize, QWidget *parent)
    : RecordListScreen(ctx.db(), ctx.messages(),
                       &kind == &CatalogueManager::Kind::books() ? bookDescription() : magazineDescription(), pageSize,
                       parent)
    , m_ctx(ctx)
    , m_manager(ctx.db(), ctx.messages(), kind)
{
    // The panel goes in at index 0 of the splitter, which moves the list to index 1. Stretch
    // factor 1 gives the list any extra width, starting at 180 to 900.
    m_treePanel = new QWidget(m_body);
    m_treePanel->setObjectName(QStringLiteral("TreePanel"));
    auto *treeLayout = new QVBoxLayout(m_treePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(m_treePanel);
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeLayout->addWidget(m_tree);
    m_body->insertWidget(0, m_treePanel);
    m_body->setStretchFactor(1, 1);
    m_body->setSizes({180, 900});
    // itemClicked fires on mouse clicks only, so moving through the tree with the keyboard does
    // not filter the list.
    connect(m_tree, &QTreeWidget::itemClicked, this, &CatalogueManagerScreen::treeNodeChosen);

    connect(m_showTree, &QToolButton::clicked, this, &CatalogueManagerScreen::toggleTree);
    connect(m_add, &QToolButton::clicked, this, &CatalogueManagerScreen::addRecord);
    connect(m_edit, &QToolButton::clicked, this, &CatalogueManagerScreen::editRecord);
    connect(m_del, &QToolButton::clicked, this, &CatalogueManagerScreen::deleteRecord);
    connect(m_grid->view(), &QTableView::doubleClicked, this, [this] {
        // Only where changing is offered (not in query mode).
        if (!m_queryMode)
            editRecord();
    });
    // Each action is looked up by object name. An entry the base class did not create stays absent
    // and nothing is connected for it.
    for (auto [name, slot] : {std::pair{"Print_Codes", &CatalogueManagerScreen::printBarcodes},
                              std::pair{"Print_Mark", &CatalogueManagerScreen::printSpineLabels}}) {
        if (QAction *a = findChild<QAction *>(QString::fromUtf8(name))) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, slot);
        }
    }
    // The default sends label documents to the print preview. Tests replace it after construction.
    showDocument = [this](const LabelDocument &doc) { doc.preview(this, windowTitle()); };
    resize(1100, 640);
    // Loaded last, once m_tree exists. A failed load leaves the tree empty and the screen still
    // opens; the result is not checked.
    loadTree();
}

void CatalogueManagerScreen::printBarcodes()
{
    // Labels cover only the rows of the page currently shown, not the whole filtered list.
    const QList<ItemLabel> items = itemLabelsFromPage(m_grid->model()->page(), m_manager.kind());
    if (items.isEmpty()) {
        m_ctx.messages().warn(QStringLiteral("当前列表中没有数据，没有可以打印的条形码！"));
        return;
    }
    QStringList textOnly;
    const LabelDocument doc = itemBarcodeDocument(items, m_ctx.labelOffset, &textOnly);
    // Numbers that cannot be barcodes do not stop printing: the operator is warned and the
    // document is still shown with those printed as text.
    if (!textOnly.isEmpty())
        m_ctx.messages().warn(QStringLiteral("以下编号不能印成可扫描的条形码（含有汉字等字符或过长），将只印出文字：\n")
                              + textOnly.join(QLatin1Char('\n')));
    showDocument(doc);
}

void CatalogueManagerScreen::printSpineLabels()
{
    // Same course as printBarcodes. Here the warning lists texts that fit the label only at a very
    // small font size.
    const QList<ItemLabel> items = itemLabelsFromPage(m_grid->model()->page(), m_manager.kind());
    if (items.isEmpty()) {
        m_ctx.messages().warn(QStringLiteral("当前列表中没有数据，没有可以打印的书标！"));
        return;
    }
    QStringList tooSmall;
    const LabelDocument doc = spineLabelDocument(items, m_ctx.labelOffset, &tooSmall);
    if (!tooSmall.isEmpty())
        m_ctx.messages().warn(QStringLiteral("以下内容太长，书标上只能以很小的字号完整印出，请核对打印效果：\n")
                              + tooSmall.join(QLatin1Char('\n')));
    showDocument(doc);
}

// Compares object identity, the same test the constructor uses to choose the description.
bool CatalogueManagerScreen::isBooks() const { return &m_manager.kind() == &CatalogueManager::Kind::books(); }

bool CatalogueManagerScreen::loadTree()
{
    // The cache file is this desk's copy and goes stale when another desk
    // edits the classes or a backup is restored: read the table itself.
    m_tree->clear();
    TreeTable table(m_db, m_messages, TreeTableSpec::bookClasses());
    // The tree is cleared first, so a failed load leaves it empty and returns false without
    // touching the cache.
    if (!TreeTableWidget::loadTree(m_tree, table))
        return false;
    m_tree->expandAll();
    // The desk's cache file is rewritten only after a successful load, and only when a cache path
    // is configured.
    if (!m_ctx.treeFile.isEmpty())
        ClassTreeLogic::saveCache(m_tree, m_db, m_messages, m_ctx.treeFile);
    return true;
}

void CatalogueManagerScreen::setQueryMode(bool query)
{
    // m_queryMode also blocks editing by double-click, which the button states alone would not
    // stop.
    m_queryMode = query;
    m_editSeparator->setVisible(!query);
    for (QAction *a : std::as_const(m_editActions))
        a->setVisible(!query);
    for (QToolButton *b : {m_add, m_edit, m_del})
        b->setEnabled(!query);
}

void CatalogueManagerScreen::toggleTree()
{
    // isHidden reflects the panel's own flag, so this works even while the screen itself is not
    // shown. The button text names the next action.
    const bool show = m_treePanel->isHidden();
    m_treePanel->setVisible(show);
    m_showTree->setText(show ? QStringLiteral("隐藏类型树") : QStringLiteral("显示类型树"));
}

void CatalogueManagerScreen::treeNodeChosen(QTreeWidgetItem *item)
{
    // Items without node information are ignored.
    const auto info = TreeTableWidget::nodeInfo(item);
    if (!info)
        return;
    // Any search filter is dropped so the class condition alone decides the rows shown.
    m_pages->state().clearFilter();
    m_pages->state().condition = m_manager.classFilter(info->code.trimmed());
    m_pages->refresh();
}

void CatalogueManagerScreen::runEditor(qint64 editId)
{
    // The raw dialog pointer is kept as logic() before ownership passes to the unique_ptr, so the
    // saved ids can still be read after the dialog closes. An editId of 0 means adding.
    std::unique_ptr<ItemEditorDialog> editor;
    ItemEditorLogic *logic = nullptr;
    if (isBooks()) {
        auto *d = new BookEditorDialog(m_ctx, this);
        logic = &d->logic();
        editor.reset(d);
    } else {
        auto *d = new MagazineEditorDialog(m_ctx, this);
        logic = &d->logic();
        editor.reset(d);
    }
    const bool started = editId == 0 ? editor->startAdd() : editor->startEdit(editId);
    if (started)
        showEditor(*editor);
    // Copies added show on the first page (newest first), the last one
    // saved current; a copy changed (or gone meanwhile) is shown on the page
    // the operator was on, read again, and stays current.
    const QList<qint64> saved = logic->lastSavedIds();
    // For example, adding copies saved as 41 and 42 refreshes the list and selects 42. An edit of
    // 7 that fails to start rereads the page and tries to select 7. An editor closed without
    // saving reloads nothing.
    if (!started || !saved.isEmpty()) {
        if (editId == 0)
            m_pages->refresh();
        else
            m_pages->reread();
        selectKey(*m_grid, saved.isEmpty() ? editId : saved.last());
    }
}

void CatalogueManagerScreen::addRecord() { runEditor(0); }

void CatalogueManagerScreen::editRecord()
{
    // 0 means no current row.
    const qint64 id = currentId();
    if (id == 0) {
        m_messages.show(QStringLiteral("当前") + m_manager.kind().noun + QStringLiteral("信息数据为空,没有可以修改的对象!"),
                        MessageKind::Warning);
        return;
    }
    runEditor(id);
}

void CatalogueManagerScreen::deleteRecord()
{
    // The row is read before removing, because reread rebuilds the model and loses the current
    // index.
    const int row = m_grid->view()->currentIndex().row();
    switch (m_manager.remove(currentId())) {
    case CatalogueManager::Removal::Removed:
    case CatalogueManager::Removal::Gone:
        // The same page again; the copy that took the deleted one's place is current.
        if (m_pages->reread() && m_grid->model()->rowCount() > 0)
            selectRow(*m_grid, std::clamp(row, 0, m_grid->model()->rowCount() - 1));
        break;
    case CatalogueManager::Removal::Refused:
    // A refused or kept record leaves the list and the selection as they were.
    case CatalogueManager::Removal::Kept:
        break;
    }
}

} // namespace qandor
