/*
 * Shows the publisher table in a DataGrid, with buttons to add, change, delete and print rows and,
 * in choose mode, to pick one. Rows come from PublisherList and are kept in m_rows beside the
 * grid's page. current() maps the grid cursor back to an m_rows entry through the hidden ID
 * column. Each accepted add or change, and each delete, reloads the whole list through showAll,
 * which also clears the search box. In choose mode the choose button, a double-click or Return in
 * the grid stores the current row in m_chosen and accepts the dialog.
 */
#include "catalogue/publishersdialog.h"
#include "catalogue/dialogparts.h"
#include "catalogue/publishereditordialog.h"
#include "widgets/datagrid.h"
#include "widgets/gridprint.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace qandor {

namespace {
// ID is both the hidden first grid column and the value current() uses to find the Publisher.
const QString IdField = QStringLiteral("ID");
}

// A nonblank caller name alone switches on choose mode; the name is used for nothing else.
PublishersDialog::PublishersDialog(Database &db, MessageSink &messages, const QString &caller, bool editRight, QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages), m_list(db, messages), m_chooseMode(!caller.trimmed().isEmpty())
{
    setObjectName(QStringLiteral("frmBookconcernSet"));
    setWindowTitle(QStringLiteral("出版社设置"));

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &caption, auto slot) {
        return DialogParts::rowButton(buttons, this, name, caption, slot);
    };
    // The maintenance buttons show for the main-window use, or for a caller that has edit rights.
    // A caller without them sees only choose and quit.
    const bool maintain = editRight || !m_chooseMode;
    button("SpeedButton1", QStringLiteral("添加出版社信息(&A)"), &PublishersDialog::addPublisher)->setVisible(maintain);
    button("SpeedButton2", QStringLiteral("修改选中出版社(&E)"), &PublishersDialog::editPublisher)->setVisible(maintain);
    button("SpeedButton3", QStringLiteral("删除选中出版社(&D)"), &PublishersDialog::deletePublisher)->setVisible(maintain);
    button("SpeedButton5", QStringLiteral("打印当前数据表(&P)"), &PublishersDialog::printList)->setVisible(maintain);
    button("SpeedButton8", QStringLiteral("选择选中类别(&S)"), &PublishersDialog::choose)->setVisible(m_chooseMode);
    button("SpeedButton4", QStringLiteral("退出当前操作(&Q)"), &QDialog::reject);
    buttons->addStretch();

    auto *searchBox = new QGroupBox(
        QStringLiteral("数据检索(可输入与ISBN号、出版社名称、所在地等字段相关的检索关键词进行检索,多个关键词可用空格隔开。)"), this);
    auto *searchLay = new QHBoxLayout(searchBox);
    searchLay->addWidget(new QLabel(QStringLiteral("检索关键词："), searchBox));
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("conditionsEdit"));
    searchLay->addWidget(m_search, 1);
    auto *find = new QPushButton(QStringLiteral("开始检索(&F)"), searchBox);
    find->setObjectName(QStringLiteral("SpeedButton6"));
    auto *all = new QPushButton(QStringLiteral("显示全部(&R)"), searchBox);
    all->setObjectName(QStringLiteral("SpeedButton7"));
    searchLay->addWidget(find);
    searchLay->addWidget(all);
    connect(find, &QPushButton::clicked, this, &PublishersDialog::search);
    connect(all, &QPushButton::clicked, this, &PublishersDialog::showAll);
    connect(m_search, &QLineEdit::returnPressed, this, &PublishersDialog::search);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    auto column = [](const QString &field, const QString &caption, int width) {
        GridColumn c;
        c.field = field;
        c.caption = caption;
        c.width = width;
        return c;
    };
    GridColumn id = column(IdField, IdField, 40);
    id.visible = false;
    GridColumn isbn = column(QStringLiteral("ISBN"), QStringLiteral("出版社ISBN号"), 140);
    // The row count appears under ISBN with the unit 个, and the label 合计 under the name, so the
    // footer reads as a total line.
    isbn.footers = {FooterCell{FooterCell::RowCount, QStringLiteral("个")}};
    GridColumn name = column(QStringLiteral("出版社名称"), QStringLiteral("出版社名称"), 260);
    name.footers = {FooterCell{FooterCell::Text, QStringLiteral("合计")}};
    GridColumn city = column(QStringLiteral("所在地"), QStringLiteral("所在地"), 160);
    m_grid->setColumns({id, isbn, name, city});
    // Key ISBN ascending matches the order load uses by default.
    m_grid->setKeyField(QStringLiteral("ISBN"));
    m_grid->setKeyAscending(true);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_grid->view(), &QTableView::doubleClicked, this, [this] {
        if (m_chooseMode)
            choose();
    });
    // As a WidgetShortcut, Return only acts while the grid has focus. In the search box, Return
    // still starts a search through returnPressed.
    auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), m_grid->view(), nullptr, nullptr, Qt::WidgetShortcut);
    connect(enter, &QShortcut::activated, this, [this] {
        if (m_chooseMode)
            choose();
    });

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(buttons);
    lay->addWidget(searchBox);
    lay->addWidget(m_grid, 1);
    resize(760, 520);

    // Rows load as the dialog opens. If loading fails, the error has been shown and the grid stays
    // empty.
    showAll();
    m_search->setFocus();
}

void PublishersDialog::showRows(const QList<Publisher> &rows)
{
    // m_rows keeps the full records so current() can return a Publisher, not just grid cells.
    m_rows = rows;
    PageRows page;
    page.columns = {IdField, QStringLiteral("ISBN"), QStringLiteral("出版社名称"), QStringLiteral("所在地")};
    // Index 1 is ISBN in the columns list just above, matching the grid's key field.
    page.keyColumn = 1;
    for (const Publisher &p : rows)
        page.rows << QVariantList{p.id, p.isbn, p.name, p.city};
    m_grid->setPage(page);
    // On an empty list no row is made current, so current() gives nullopt.
    if (!rows.isEmpty())
        setCurrentRow(0);
}

bool PublishersDialog::showAll()
{
    const auto rows = m_list.load();
    if (!rows)
        return false;
    showRows(*rows);
    m_search->clear();
    return true;
}

bool PublishersDialog::search()
{
    const auto rows = m_list.search(m_search->text());
    if (!rows) {
        m_search->setFocus();
        return false;
    }
    showRows(*rows);
    return true;
}

void PublishersDialog::setCurrentRow(int row)
{
    // Column 1 because column 0, the ID, is hidden and should not hold the cursor.
    m_grid->view()->setCurrentIndex(m_grid->model()->index(row, 1));
}

std::optional<Publisher> PublishersDialog::current() const
{
    // With no current index the row is -1, which the range check turns into nullopt.
    const int row = m_grid->view()->currentIndex().row();
    if (row < 0 || row >= m_grid->model()->rowCount())
        return std::nullopt;
    // The match goes by ID, not by position, so it does not depend on the order of rows in the
    // grid.
    const qint64 id = m_grid->model()->value(row, 0).toLongLong();
    for (const Publisher &p : m_rows)
        if (p.id == id)
            return p;
    return std::nullopt;
}

void PublishersDialog::addPublisher()
{
    PublisherEditorDialog dlg(m_db, m_messages, Publisher{}, this);
    if (dlg.exec() == QDialog::Accepted)
        showAll();
}

void PublishersDialog::editPublisher()
{
    const auto p = current();
    // Both checks lead to the same warning: an empty list, or a cursor on no row.
    if (m_rows.isEmpty() || !p) {
        m_messages.show(PublisherList::emptyEditMessage(), MessageKind::Warning);
        return;
    }
    PublisherEditorDialog dlg(m_db, m_messages, *p, this);
    if (dlg.exec() == QDialog::Accepted)
        showAll();
}

bool PublishersDialog::deletePublisher()
{
    const auto p = current();
    if (m_rows.isEmpty() || !p) {
        m_messages.show(PublisherList::emptyDeleteMessage(), MessageKind::Warning);
        return false;
    }
    // A declined question or a database error leaves the list as shown.
    if (!m_list.remove(*p))
        return false;
    showAll();
    return true;
}

void PublishersDialog::printList()
{
    printGrid(*m_grid, false, QStringLiteral("出版社信息"));
}

bool PublishersDialog::choose()
{
    const auto p = current();
    if (!p) {
        m_messages.show(QStringLiteral("当前出版社数据为空,没有可以选择的对象!"), MessageKind::Warning);
        return false;
    }
    // m_chosen is set before accept(), so chosen() is already filled when exec() returns Accepted.
    m_chosen = p;
    accept();
    return true;
}

} // namespace qandor
