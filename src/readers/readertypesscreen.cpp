/*
 * Shows the reader types as a read-only grid and drives add, edit, delete and print from it. The
 * constructor builds the columns and buttons, then calls openTypeList. openTypeList reloads
 * m_types from m_book and hands them to the grid as one page. currentType maps the current grid
 * row back to an entry of m_types through the hidden ID column. addType and editType reload the
 * list after an accepted editor and reselect the saved type by name. The grid and m_types must be
 * refreshed together, because currentType returns pointers into m_types.
 */
#include "readers/readertypesscreen.h"
#include "readers/readertypeeditordialog.h"
#include "widgets/datagrid.h"
#include "widgets/gridprint.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace qandor {

namespace {
// Defaults give a plain text column with no unit and width 70, so most calls only pass field,
// caption and format.
GridColumn col(const char *field, const char *caption, CellFormat f = CellFormat::Text, const char *unit = "", int width = 70)
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    c.caption = QString::fromUtf8(caption);
    c.format = f;
    c.unit = QString::fromUtf8(unit);
    c.width = width;
    return c;
}
} // namespace

ReaderTypesScreen::ReaderTypesScreen(Database &db, MessageSink &messages, QWidget *parent) : QDialog(parent), m_db(db), m_messages(messages), m_book(db, messages)
{
    setObjectName(QStringLiteral("frmTypeOfReader"));
    setWindowTitle(QStringLiteral("读者类型设置"));
    // Closing only hides the dialog; it is not destroyed on close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    QList<GridColumn> cols;
    GridColumn name = col("类型名称", "类型名称", CellFormat::Text, "", 100);
    // The name column alone gets a row-count footer, so the footer shows how many types are
    // listed.
    name.footers = {FooterCell{FooterCell::RowCount, QStringLiteral("个")}};
    cols << name << col("办证押金", "办证押金", CellFormat::Money)
         << col("图书可借数量", "图书借阅参数\n可借数量", CellFormat::Count, "本")
         << col("图书可借天数", "图书借阅参数\n可借天数", CellFormat::Count, "天")
         << col("图书每日租金", "图书借阅参数\n每日租金", CellFormat::Money)
         << col("图书超期罚金", "图书借阅参数\n超期罚金", CellFormat::Money)
         << col("期刊可借数量", "期刊借阅参数\n可借数量", CellFormat::Count, "本")
         << col("期刊可借天数", "期刊借阅参数\n可借天数", CellFormat::Count, "天")
         << col("期刊每日租金", "期刊借阅参数\n每日租金", CellFormat::Money)
         << col("期刊超期罚金", "期刊借阅参数\n超期罚金", CellFormat::Money)
         << col("期限限制", "借书证有效期限制\n限制", CellFormat::Text, "", 60)
         << col("有效期限", "借书证有效期限制\n有效期限", CellFormat::Count, "月")
         << col("包租", "包租模式\n包租", CellFormat::Boolean, "", 50)
         << col("包租金", "包租模式\n包租金", CellFormat::Money)
         << col("包租量", "包租模式\n包租量", CellFormat::Count, "本");
    // ID is appended last here, while openTypeList lists it first in the page. currentType reads
    // the ID from the model's last column and selectType reads the name from column 0, so both
    // depend on this column order.
    GridColumn id = col("ID", "ID");
    id.visible = false;
    cols << id;
    m_grid->setColumns(cols);
    // Keeps the first column, the type name, frozen.
    m_grid->setFrozenColumns(1);
    m_grid->setKeyField(QStringLiteral("图书可借天数")); // the third title click goes back to this order
    // The grid is never edited in place; every change goes through the editor dialog or the delete
    // button.
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only one row can be selected, and currentType reads just the current index.
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_grid, 1);

    auto *bar = new QHBoxLayout;
    // Creates, names and connects each button and adds it to the bar, so the bar shows the buttons
    // in call order.
    auto button = [&](const char *name, const QString &text, void (ReaderTypesScreen::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button("SpeedButton1", QStringLiteral("添加读者类型(&A)"), &ReaderTypesScreen::addType);
    button("SpeedButton2", QStringLiteral("修改选中类型(&E)"), &ReaderTypesScreen::editType);
    button("SpeedButton3", QStringLiteral("删除选中类型(&D)"), &ReaderTypesScreen::deleteType);
    button("SpeedButton5", QStringLiteral("打印当前列表(&P)"), &ReaderTypesScreen::printList);
    // Built outside the helper because it connects to QDialog::reject rather than to a member slot
    // of this type.
    auto *quit = new QPushButton(QStringLiteral("退出当前操作(&Q)"), this);
    quit->setObjectName(QStringLiteral("SpeedButton4"));
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(quit);
    layout->addLayout(bar);
    resize(900, 480);
    // The list is loaded here, so the grid already holds data when the dialog first shows.
    openTypeList();
}

void ReaderTypesScreen::openTypeList()
{
    // Replaces m_types wholesale, so pointers returned by currentType before this call no longer
    // refer to the list. This is why editType and deleteType work on copies.
    m_types = m_book.loadAll();
    PageRows page;
    page.columns = QStringList{QStringLiteral("ID"), QStringLiteral("类型名称"), QStringLiteral("办证押金"), QStringLiteral("图书可借数量"),
                               QStringLiteral("图书可借天数"), QStringLiteral("图书每日租金"), QStringLiteral("图书超期罚金"),
                               QStringLiteral("期刊可借数量"), QStringLiteral("期刊可借天数"), QStringLiteral("期刊每日租金"),
                               QStringLiteral("期刊超期罚金"), QStringLiteral("期限限制"), QStringLiteral("有效期限"),
                               QStringLiteral("包租"), QStringLiteral("包租金"), QStringLiteral("包租量")};
    // Column 0 of the page, the ID, is the row key.
    page.keyColumn = 0;
    // Money amounts are wrapped as QVariant so the grid receives them as Money rather than as
    // plain numbers.
    auto m = [](Money v) { return QVariant::fromValue(v); };
    // Each row's values follow the order of page.columns exactly.
    for (const ReaderType &t : m_types)
        page.rows << QVariantList{t.id, t.name, m(t.deposit), t.bookCount, t.bookDays, m(t.bookRent), m(t.bookFine),
                                  t.magazineCount, t.magazineDays, m(t.magazineRent), m(t.magazineFine), t.limitFlag,
                                  t.months, t.prepaid, m(t.prepaidPrice), t.prepaidQuota};
    m_grid->setPage(page);
    // Selecting the first row gives edit and delete a target; with an empty list nothing is
    // selected.
    if (!m_types.isEmpty())
        m_grid->view()->selectRow(0);
}

const ReaderType *ReaderTypesScreen::currentType() const
{
    const GridModel *model = m_grid->model();
    if (model->rowCount() == 0)
        return nullptr;
    // With no current index the row is -1, so this falls back to the first row.
    int row = m_grid->view()->currentIndex().row();
    if (row < 0)
        row = 0;
    const int idCol = model->columns().size() - 1;
    const qint64 id = model->value(row, idCol).toLongLong();
    // Linear search by ID; returns null when the ID in the grid has no matching type in m_types.
    for (const ReaderType &t : m_types)
        if (t.id == id)
            return &t;
    return nullptr;
}

void ReaderTypesScreen::selectType(const QString &name)
{
    const GridModel *model = m_grid->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->value(r, 0).toString().trimmed() == name) {
            m_grid->view()->selectRow(r);
            // currentType reads the current index, so it is set here as well as the selection.
            m_grid->view()->setCurrentIndex(model->index(r, 0));
            return;
        }
}

void ReaderTypesScreen::addType()
{
    // A null type pointer opens the editor for a new type.
    ReaderTypeEditorDialog dlg(m_db, m_messages, nullptr, this);
    if (showEditor(dlg) == QDialog::Accepted) {
        // The saved type's position after the reload is unknown, so it is found again by its name.
        const QString name = dlg.savedType().name;
        openTypeList();
        selectType(name);
    }
}

void ReaderTypesScreen::editType()
{
    const ReaderType *t = currentType();
    if (!t) {
        m_messages.show(QStringLiteral("当前读者类型数据为空,没有可以修改的对象!"), MessageKind::Warning);
        return;
    }
    // The editor gets a copy, so it does not depend on an entry of m_types.
    const ReaderType copy = *t;
    ReaderTypeEditorDialog dlg(m_db, m_messages, &copy, this);
    if (showEditor(dlg) == QDialog::Accepted) {
        const QString name = dlg.savedType().name;
        openTypeList();
        selectType(name);
    }
}

void ReaderTypesScreen::deleteType()
{
    const ReaderType *t = currentType();
    // When there is no current type, remove receives null; the list is reloaded only when remove
    // reports success.
    const ReaderType copy = t ? *t : ReaderType();
    if (m_book.remove(t ? &copy : nullptr))
        openTypeList();
}

void ReaderTypesScreen::printList()
{
    printGrid(*m_grid, true, QStringLiteral("读者类型表"));
}

} // namespace qandor
