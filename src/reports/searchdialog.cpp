/*
 * Lets the operator assemble a condition search over one table. Columns picked from the list on
 * the left become rows held by a SearchBuilder, and the grid only mirrors those rows. Clicking a
 * link, operator or value cell lays one shared editor (combo box, text edit, date box or number
 * edit) over that cell. Each edit goes through editorChanged into the builder, and the builder's
 * stored state is then written back into the cell. "查询" asks the builder for the SELECT; if its
 * checks pass, the statement and the filter are kept and the dialog is accepted.
 */
#include "reports/searchdialog.h"
#include "widgets/datebox.h"

#include "reports/valuelistdialog.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qandor {

SearchDialog::SearchDialog(Database &db, MessageSink &messages, const QString &table, const QString &columnList, CatalogueMode mode,
                           const QString &extra, QWidget *parent)
    : QDialog(parent), m_db(db), m_messages(messages), m_table(table), m_extra(extra),
      m_builder(db.dialect(), table, columnList, mode, extra)
{
    setObjectName(QStringLiteral("frmsearches"));
    setWindowTitle(QStringLiteral("数据查询"));
    resize(720, 400);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *itemsBox = new QVBoxLayout;
    itemsBox->addWidget(new QLabel(QStringLiteral("查询项目"), this));
    m_items = new QListWidget(this);
    m_items->setObjectName(QStringLiteral("ListBox1"));
    m_items->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_items->setFixedWidth(150);
    itemsBox->addWidget(m_items);
    top->addLayout(itemsBox);

    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    // Captures the arrows layout by reference, so it is only usable while the constructor runs;
    // each call adds one tool button bound to a member slot.
    auto addArrow = [&](const char *name, const QString &text, const QString &hint, void (SearchDialog::*slot)()) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        arrows->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
    };
    addArrow("SpeedButton1", QStringLiteral(">"), QStringLiteral("添加选中的查询项目"), &SearchDialog::addSelected);
    addArrow("SpeedButton2", QStringLiteral("<"), QStringLiteral("删除选中的查询项目"), &SearchDialog::removeCurrent);
    addArrow("SpeedButton3", QStringLiteral(">>"), QStringLiteral("添加全部查询项目"), &SearchDialog::addAll);
    addArrow("SpeedButton4", QStringLiteral("<<"), QStringLiteral("清空查询项目"), &SearchDialog::removeAll);
    arrows->addStretch();
    top->addLayout(arrows);

    auto *group = new QGroupBox(QStringLiteral("条件列表"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *groupLayout = new QVBoxLayout(group);
    // Starts with one row so an empty grid still shows a blank line; refreshGrid keeps at least
    // one row for the same reason.
    m_grid = new QTableWidget(1, 5, group);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("上下关系"), QStringLiteral("查询项目"),
                                       QStringLiteral("查询条件"), QStringLiteral("查询条件值")});
    m_grid->verticalHeader()->hide();
    // Built-in item editing is off; all editing goes through the overlay editors created below.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(false);
    QFont bold = m_grid->horizontalHeader()->font();
    bold.setBold(true);
    m_grid->horizontalHeader()->setFont(bold);
    m_grid->setColumnWidth(ColNumber, 38);
    m_grid->setColumnWidth(ColLink, 60);
    m_grid->setColumnWidth(ColColumn, 120);
    m_grid->setColumnWidth(ColOperator, 70);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    groupLayout->addWidget(m_grid);
    top->addWidget(group, 1);
    layout->addLayout(top, 1);

    auto *buttons = new QHBoxLayout;
    auto *searchBtn = new QPushButton(QStringLiteral("查询(&F)"), this);
    searchBtn->setObjectName(QStringLiteral("BitBtn1"));
    auto *cancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancelBtn->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(searchBtn);
    buttons->addWidget(cancelBtn);
    layout->addLayout(buttons);
    connect(searchBtn, &QPushButton::clicked, this, &SearchDialog::search);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The cell editors, laid over the clicked cell one at a time.
    QWidget *vp = m_grid->viewport();
    // The editors are children of the viewport, so their geometry uses the same coordinates as the
    // cell rectangles that visualRect returns.
    m_select = new QComboBox(vp);
    m_select->setObjectName(QStringLiteral("c_select"));
    m_select->setEditable(false);
    m_str = new QLineEdit(vp);
    m_str->setObjectName(QStringLiteral("c_str"));
    QAction *valueList = m_str->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                          QLineEdit::TrailingPosition);
    valueList->setObjectName(QStringLiteral("c_strButton"));
    valueList->setToolTip(QStringLiteral("选择已有的值"));
    m_date = new DateBox(vp, false);
    m_date->setObjectName(QStringLiteral("c_date"));
    m_num = new QLineEdit(vp);
    m_num->setObjectName(QStringLiteral("c_num"));
    // Only digits and dots can be typed; whether the text forms a number is left to the builder's
    // check in build().
    m_num->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), m_num));
    // All editors start hidden, with no cell being edited.
    hideEditors();

    connect(m_select, &QComboBox::currentTextChanged, this, &SearchDialog::editorChanged);
    connect(m_str, &QLineEdit::textChanged, this, &SearchDialog::editorChanged);
    connect(m_num, &QLineEdit::textChanged, this, &SearchDialog::editorChanged);
    // The date is turned into yyyy-MM-dd text, the same form that cellClicked parses back when the
    // cell is opened again.
    connect(m_date, &DateBox::dateChanged, this,
            [this](const QDate &d) { editorChanged(d.toString(QStringLiteral("yyyy-MM-dd"))); });
    connect(valueList, &QAction::triggered, this, &SearchDialog::openValueList);
    connect(m_grid, &QTableWidget::cellClicked, this, &SearchDialog::cellClicked);
    // A double click on any cell removes that condition row.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        m_grid->setCurrentCell(row, ColNumber);
        removeCurrent();
    });
    connect(m_items, &QListWidget::itemDoubleClicked, this, &SearchDialog::addSelected);

    // If the catalogue cannot be read, the error is reported and the constructor returns before
    // the item list is filled, so ready() stays false and advancedSearch never shows the dialog.
    try {
        m_builder.loadCatalogue(db);
        m_ready = true;
    } catch (const DbError &e) {
        messages.showDbError(e);
        return;
    }
    m_items->addItems(m_builder.items());
    refreshGrid();
}

// Rebuilds every cell from the builder's rows. Editors are hidden first because rows may have
// moved or vanished under them; clearContents deletes the old items before new ones are set.
// Numbers in the first column are one-based.
void SearchDialog::refreshGrid()
{
    hideEditors();
    const auto &rows = m_builder.rows();
    const int n = int(rows.size());
    // With no rows, one blank row is kept; cellClicked ignores clicks on it because its index is
    // not below rowCount().
    m_grid->setRowCount(std::max(1, n));
    m_grid->clearContents();
    QFont bold = m_grid->font();
    bold.setBold(true);
    for (int r = 0; r < n; ++r) {
        const SearchCondition &c = rows.at(r);
        const QStringList cells{QString::number(r + 1), searchLinkWord(c.link), c.column, searchOperatorWord(c.op), c.value};
        for (int col = 0; col < cells.size(); ++col) {
            auto *item = new QTableWidgetItem(cells.at(col));
            item->setTextAlignment(col == ColNumber ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
            if (col == ColNumber)
                item->setFont(bold);
            m_grid->setItem(r, col, item);
        }
    }
}

void SearchDialog::hideEditors()
{
    // Resetting the edit position makes editorChanged and openValueList ignore any signal that
    // arrives after the editor is hidden.
    m_editRow = m_editColumn = -1;
    m_select->hide();
    m_str->hide();
    m_date->hide();
    m_num->hide();
}

void SearchDialog::placeEditor(QWidget *editor, int row, int column)
{
    const QRect cell = m_grid->visualRect(m_grid->model()->index(row, column));
    // Grows the cell rectangle by 2 px on each side so the editor also covers the cell's border.
    editor->setGeometry(cell.adjusted(-2, -2, 2, 2));
    editor->show();
    editor->raise();
    editor->setFocus();
}

// The list was filled from items() in catalogue order, so a list row is the catalogue index the
// builder expects; with nothing selected, the builder adds the first item.
void SearchDialog::addSelected()
{
    QList<int> picked;
    for (const QListWidgetItem *it : m_items->selectedItems())
        picked << m_items->row(it);
    m_builder.addItems(picked);
    refreshGrid();
}

void SearchDialog::addAll()
{
    m_builder.addAll();
    refreshGrid();
}

void SearchDialog::removeCurrent()
{
    const int row = m_grid->currentRow();
    // With no current row, the first condition is removed.
    m_builder.removeRow(row < 0 ? 0 : row);
    refreshGrid();
}

void SearchDialog::removeAll()
{
    m_builder.clear();
    refreshGrid();
}

void SearchDialog::cellClicked(int row, int column)
{
    // Closes any open editor first, so only one editor is ever shown and the edit position refers
    // to the clicked cell.
    hideEditors();
    if (row < 0 || row >= m_builder.rowCount())
        return;
    m_grid->setCurrentCell(row, column);
    const SearchCondition &c = m_builder.rows().at(row);
    const ColumnClass cls = m_builder.classOf(c.column);
    // While the editor is being filled, signals from clear, addItems and setText must not be
    // written back into the row.
    m_filling = true;
    QWidget *editor = nullptr;
    // The first row has no link, so its link cell opens no editor; the number and column-name
    // cells never open one either.
    if (column == ColLink && row > 0) {
        m_select->clear();
        m_select->addItems(SearchBuilder::linkWords());
        m_select->setCurrentIndex(m_select->findText(searchLinkWord(c.link)));
        editor = m_select;
    } else if (column == ColOperator) {
        m_select->clear();
        m_select->addItems(SearchBuilder::operatorWordsFor(cls));
        m_select->setCurrentIndex(m_select->findText(searchOperatorWord(c.op)));
        editor = m_select;
    } else if (column == ColValue) {
        // The value editor follows the column class: text gets the edit with the value-list
        // button, booleans get a combo of booleanWords, dates get the date box (today when the
        // stored value is empty or not a valid yyyy-MM-dd date), and integers and numbers get the
        // digit-only edit.
        switch (cls) {
        case ColumnClass::Text:
            m_str->setText(c.value);
            editor = m_str;
            break;
        case ColumnClass::Boolean:
            m_select->clear();
            m_select->addItems(SearchBuilder::booleanWords());
            m_select->setCurrentIndex(m_select->findText(c.value));
            editor = m_select;
            break;
        case ColumnClass::Date: {
            const QDate d = QDate::fromString(c.value, QStringLiteral("yyyy-MM-dd"));
            m_date->setDate(d.isValid() ? d : QDate::currentDate());
            editor = m_date;
            break;
        }
        default:
            m_num->setText(c.value);
            editor = m_num;
            break;
        }
    }
    m_filling = false;
    if (!editor)
        return;
    m_editRow = row;
    m_editColumn = column;
    placeEditor(editor, row, column);
    // A date box always shows a date; what it shows is the value.
    if (editor == m_date && c.value.isEmpty())
        editorChanged(m_date->date().toString(QStringLiteral("yyyy-MM-dd")));
}

// Applies the text of the open editor to the row under edit. Unknown link or operator words are
// ignored, while a value is stored even when empty. The row is then read back from the builder,
// which may refuse a change (a link on the first row, or an operator the column does not offer).
// The grid therefore shows what the builder kept, not what was typed.
void SearchDialog::editorChanged(const QString &raw)
{
    if (m_filling || m_editRow < 0)
        return;
    const QString text = raw.trimmed();
    switch (m_editColumn) {
    case ColLink:
        if (!text.isEmpty())
            if (const auto link = searchLinkFromWord(text))
                m_builder.setLink(m_editRow, *link);
        break;
    case ColOperator:
        if (!text.isEmpty())
            if (const auto op = searchOperatorFromWord(text))
                m_builder.setOperator(m_editRow, *op);
        break;
    case ColValue:
        m_builder.setValue(m_editRow, text);
        break;
    default:
        return;
    }
    const SearchCondition &c = m_builder.rows().at(m_editRow);
    const QString cell = m_editColumn == ColLink       ? searchLinkWord(c.link)
        : m_editColumn == ColOperator                  ? searchOperatorWord(c.op)
                                                       : c.value;
    if (QTableWidgetItem *item = m_grid->item(m_editRow, m_editColumn))
        item->setText(cell);
}

void SearchDialog::openValueList()
{
    // Only meaningful while a value cell is open; m_str is the only editor that carries the
    // value-list action.
    if (m_editRow < 0 || m_editColumn != ColValue)
        return;
    const QString column = m_builder.rows().at(m_editRow).column;
    // The dialog gets the column's SQL expression (cut before " as ") for its query, along with
    // the display name.
    ValueListDialog dlg(m_db, m_messages, m_table, m_builder.sqlNameOf(column), column, m_extra, this);
    if (dlg.exec() == QDialog::Accepted)
        m_str->setText(dlg.chosen());
}

void SearchDialog::search()
{
    hideEditors();
    const SearchBuilder::Result r = m_builder.build();
    if (!r.ok) {
        // On failure the warning is shown, and the current cell moves to the value cell of the row
        // it concerns, when the builder names one.
        m_messages.show(r.message, MessageKind::Warning);
        if (r.row >= 0)
            m_grid->setCurrentCell(r.row, ColValue);
        return;
    }
    m_sql = r.sql;
    m_where = r.where;
    accept();
}

QString advancedSearch(Database &db, MessageSink &messages, const QString &table, const QString &columnList, CatalogueMode mode,
                       const QString &currentSql, QWidget *parent, QString *where)
{
    // No extra is passed here.
    SearchDialog dlg(db, messages, table, columnList, mode, QString(), parent);
    // The dialog is not shown at all when the catalogue failed to load; `where` is only written
    // after acceptance.
    if (!dlg.ready() || dlg.exec() != QDialog::Accepted)
        return currentSql;
    if (where)
        *where = dlg.where();
    return dlg.sql();
}

} // namespace qandor
