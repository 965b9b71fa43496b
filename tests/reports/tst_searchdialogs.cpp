/*
 * Tests the search dialog, the value list dialog and the column chooser by driving their child
 * controls, found by object name, as a user would. SearchDialog sits over a SearchBuilder: a list
 * selection plus SpeedButton1 adds rows, cellClicked opens one editor (c_select, c_str, c_num or
 * c_date) over a grid cell and its edits go straight into that cell, and BitBtn1 builds the SQL,
 * accepting only on success and otherwise sending a warning to t.sink. ColumnChoice keeps ticks
 * and order for a GridColumns and writes them back in apply(), which is checked against an
 * in-memory grid and a real QTableView.
 */
#include "reports/columnchooserdialog.h"
#include "widgets/datebox.h"
#include "reports/searchdialog.h"
#include "reports/valuelistdialog.h"
#include "searchfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

// The value list keeps the object names of its design.
constexpr const char *FilterBox = "dxEdit1";
constexpr const char *ValueGrid = "DBGridEh1";

namespace {

const QString Readers = QStringLiteral("读者资料");

// A missing control aborts the whole run through qFatal, so a renamed control stops the tests
// instead of being dereferenced as null.
template <typename T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Clears the selection first, then selects each name by exact text; a name not in the list fails
// the check.
void selectItems(SearchDialog &dlg, const QStringList &names)
{
    auto *list = child<QListWidget>(dlg, "ListBox1");
    list->clearSelection();
    for (const QString &n : names) {
        const auto found = list->findItems(n, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        found.first()->setSelected(true);
    }
}

// Gives an empty string for a cell with no item, such as the first row's link or a cleared row.
QString cell(SearchDialog &dlg, int row, int column)
{
    const QTableWidgetItem *item = child<QTableWidget>(dlg, "Grid")->item(row, column);
    return item ? item->text() : QString();
}

// A grid as the column chooser sees it, in memory.
class FakeGrid final : public GridColumns {
public:
    // captions and shown are parallel lists; move() shifts both so they stay aligned.
    QStringList captions;
    QList<bool> shown;
    int frozen = 0;
    int columnCount() const override { return int(captions.size()); }
    QString caption(int c) const override { return captions.at(c); }
    bool isVisible(int c) const override { return shown.at(c); }
    void setVisible(int c, bool v) override { shown[c] = v; }
    void move(int from, int to) override { captions.move(from, to); shown.move(from, to); }
    int frozenCount() const override { return frozen; }
};

} // namespace

class TestSearchDialogs : public QObject {
    Q_OBJECT
private slots:
    void searchThroughControls();
    void editorsFollowTheColumn();
    void warningsKeepTheDialogOpen();
    void removeButtons();
    void valueListFilters();
    void columnChoiceRules();
    void columnChooserOnTableView();
};

// Adds two columns, edits operator, link and value through the editors, then searches.
void TestSearchDialogs::searchThroughControls()
{
    QANDOR_TESTDB(t);
    makeReaderFixture(t);
    SearchDialog dlg(t.db(), t.sink, Readers, QStringLiteral("ID,密码,照片"), CatalogueMode::AllExcept);
    QVERIFY(dlg.ready());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("数据查询"));
    selectItems(dlg, {QStringLiteral("包租"), QStringLiteral("姓名")});
    child<QToolButton>(dlg, "SpeedButton1")->click();
    // Added in list order: 姓名 comes before 包租 in the table.
    QCOMPARE(cell(dlg, 0, SearchDialog::ColNumber), QStringLiteral("1"));
    QCOMPARE(cell(dlg, 0, SearchDialog::ColColumn), QStringLiteral("姓名"));
    QCOMPARE(cell(dlg, 0, SearchDialog::ColOperator), QStringLiteral("等于"));
    QCOMPARE(cell(dlg, 1, SearchDialog::ColLink), QStringLiteral("并且"));
    QCOMPARE(cell(dlg, 1, SearchDialog::ColColumn), QStringLiteral("包租"));

    auto *select = child<QComboBox>(dlg, "c_select");
    auto *str = child<QLineEdit>(dlg, "c_str");
    // Clicking an operator cell shows the combo box; setting its text writes the operator into the
    // row.
    dlg.cellClicked(0, SearchDialog::ColOperator);
    QVERIFY(!select->isHidden());
    select->setCurrentText(QStringLiteral("近似"));
    // Clicking another cell hides the previous editor and shows the one suited to the column, a
    // text field for 姓名.
    dlg.cellClicked(0, SearchDialog::ColValue);
    QVERIFY(select->isHidden());
    QVERIFY(!str->isHidden());
    // Typed keys reach the cell unchanged, the quote included.
    QTest::keyClicks(str, QStringLiteral("O'Brien"));
    QCOMPARE(cell(dlg, 0, SearchDialog::ColValue), QStringLiteral("O'Brien"));

    dlg.cellClicked(1, SearchDialog::ColLink);
    select->setCurrentText(QStringLiteral("或者"));
    QCOMPARE(cell(dlg, 1, SearchDialog::ColLink), QStringLiteral("或者"));
    dlg.cellClicked(1, SearchDialog::ColValue);
    // The boolean value combo holds two choices with none preselected, so setting 否 and then 是
    // leaves 是.
    QCOMPARE(select->count(), 2);
    QCOMPARE(select->currentIndex(), -1);
    select->setCurrentText(QStringLiteral("否"));
    select->setCurrentText(QStringLiteral("是"));
    QCOMPARE(dlg.builder().expression(), QStringLiteral("[1] 或者 [2]"));

    child<QPushButton>(dlg, "BitBtn1")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // An empty sink means no warning was shown.
    QVERIFY(t.sink.entries.isEmpty());
    // 姓名 like O'Brien gives R003, and 或者 包租 adds R001, R003, R006 and R010.
    QCOMPARE(numbersWhere(t, dlg.sql()), (QStringList{QStringLiteral("R001"), QStringLiteral("R003"),
                                                      QStringLiteral("R006"), QStringLiteral("R010")}));
}

void TestSearchDialogs::editorsFollowTheColumn()
{
    QANDOR_TESTDB(t);
    makeReaderFixture(t);
    SearchDialog dlg(t.db(), t.sink, Readers, QStringLiteral("ID,密码,照片"), CatalogueMode::AllExcept);
    selectItems(dlg, {QStringLiteral("借阅次数"), QStringLiteral("出生日期"), QStringLiteral("包租")});
    child<QToolButton>(dlg, "SpeedButton1")->click();
    auto *select = child<QComboBox>(dlg, "c_select");
    auto *num = child<QLineEdit>(dlg, "c_num");
    auto *date = child<DateBox>(dlg, "c_date");

    // Rows come in table order, not in the order given to selectItems.
    const int born = 0, loans = 1, rental = 2; // table order
    QCOMPARE(cell(dlg, loans, SearchDialog::ColColumn), QStringLiteral("借阅次数"));
    dlg.cellClicked(loans, SearchDialog::ColOperator);
    QCOMPARE(select->count(), 6);
    QCOMPARE(select->findText(QStringLiteral("近似")), -1);
    select->setCurrentText(QStringLiteral("大于"));
    dlg.cellClicked(loans, SearchDialog::ColValue);
    QVERIFY(!num->isHidden());
    // The integer editor keeps only the digit, so "5a'-;x" becomes 5.
    QTest::keyClicks(num, QStringLiteral("5a'-;x"));
    QCOMPARE(num->text(), QStringLiteral("5"));
    QCOMPARE(cell(dlg, loans, SearchDialog::ColValue), QStringLiteral("5"));

    dlg.cellClicked(rental, SearchDialog::ColOperator);
    QCOMPARE(select->count(), 2);
    dlg.cellClicked(rental, SearchDialog::ColValue);
    select->setCurrentText(QStringLiteral("是"));

    // A date column gets the DateBox, and the chosen date is written into the cell as yyyy-MM-dd.
    dlg.cellClicked(born, SearchDialog::ColValue);
    QVERIFY(!date->isHidden());
    QVERIFY(num->isHidden());
    date->setDate(QDate(1999, 9, 9));
    QCOMPARE(cell(dlg, born, SearchDialog::ColValue), QStringLiteral("1999-09-09"));
    dlg.cellClicked(born, SearchDialog::ColOperator);
    select->setCurrentText(QStringLiteral("大于等于"));

    // The row number column and the first row's link open nothing.
    dlg.cellClicked(0, SearchDialog::ColLink);
    dlg.cellClicked(1, SearchDialog::ColNumber);
    QVERIFY(select->isHidden() && num->isHidden() && date->isHidden());

    child<QPushButton>(dlg, "BitBtn1")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // loans > 5 and born >= 1999-09-09 and rental
    QCOMPARE(numbersWhere(t, dlg.sql()), (QStringList{QStringLiteral("R006"), QStringLiteral("R010")}));
}

void TestSearchDialogs::warningsKeepTheDialogOpen()
{
    QANDOR_TESTDB(t);
    makeReaderFixture(t);
    SearchDialog dlg(t.db(), t.sink, Readers, QStringLiteral("ID"), CatalogueMode::AllExcept);
    auto *search = child<QPushButton>(dlg, "BitBtn1");
    // With no rows, searching warns through the sink and the dialog stays open.
    search->click();
    QCOMPARE(t.sink.lastText(), QStringLiteral("请添加查询条件!"));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);
    QVERIFY(dlg.result() != QDialog::Accepted);

    selectItems(dlg, {QStringLiteral("姓名")});
    child<QToolButton>(dlg, "SpeedButton1")->click();
    search->click();
    // A row with no value gives the empty-value warning, and no SQL is kept.
    QCOMPARE(t.sink.lastText(), QStringLiteral("请为查询项目输入查询条件值!"));
    QVERIFY(dlg.result() != QDialog::Accepted);
    QVERIFY(dlg.sql().isEmpty());
}

void TestSearchDialogs::removeButtons()
{
    QANDOR_TESTDB(t);
    makeReaderFixture(t);
    SearchDialog dlg(t.db(), t.sink, Readers, QStringLiteral("ID,密码,照片"), CatalogueMode::AllExcept);
    selectItems(dlg, {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("性别")});
    child<QToolButton>(dlg, "SpeedButton1")->click();
    auto *grid = child<QTableWidget>(dlg, "Grid");
    // SpeedButton2 removes the current row; the rows that remain are renumbered, so 性别 is now
    // number 2.
    grid->setCurrentCell(1, 0);
    child<QToolButton>(dlg, "SpeedButton2")->click();
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(cell(dlg, 1, SearchDialog::ColColumn), QStringLiteral("性别"));
    QCOMPARE(cell(dlg, 1, SearchDialog::ColNumber), QStringLiteral("2"));

    // SpeedButton4 clears the conditions but leaves one blank grid row.
    child<QToolButton>(dlg, "SpeedButton4")->click();
    QCOMPARE(grid->rowCount(), 1);
    QVERIFY(cell(dlg, 0, SearchDialog::ColNumber).isEmpty());
    QVERIFY(cell(dlg, 0, SearchDialog::ColColumn).isEmpty());

    // SpeedButton3 adds one row for every list item.
    child<QToolButton>(dlg, "SpeedButton3")->click();
    QCOMPARE(grid->rowCount(), child<QListWidget>(dlg, "ListBox1")->count());
}

void TestSearchDialogs::valueListFilters()
{
    QANDOR_TESTDB(t);
    makeReaderFixture(t);
    ValueListDialog dlg(t.db(), t.sink, Readers, QStringLiteral("单位部门"), QStringLiteral("单位部门"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("单位部门"));
    QCOMPARE(dlg.shownValues().size(), 5); // distinct, the empty ones left out
    // The filter narrows the shown values to those containing 京.
    child<QLineEdit>(dlg, FilterBox)->setText(QStringLiteral("京"));
    QStringList shown = dlg.shownValues();
    shown.sort();
    QCOMPARE(shown, (QStringList{QStringLiteral("北京图书馆"), QStringLiteral("北京大学"), QStringLiteral("南京大学")}));
    auto *grid = child<QTableView>(dlg, ValueGrid);
    // The dialog's chosen value follows the grid's current row once BitBtn1 accepts.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    const QString picked = grid->model()->index(1, 0).data().toString();
    child<QPushButton>(dlg, "BitBtn1")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.chosen(), picked);
}

void TestSearchDialogs::columnChoiceRules()
{
    // ColumnChoice works on its own copy and writes to the grid only in apply().
    FakeGrid g;
    g.captions = {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("押金")};
    g.shown = {true, true, false, true};
    {
        ColumnChoice c(g);
        QCOMPARE(c.minimum(), 0);
        QCOMPARE(c.tickedCount(), 3);
        c.untickAll();
        QVERIFY(c.apply()); // nothing frozen: no column is required
        QCOMPARE(g.shown, (QList<bool>{false, false, false, false}));
    }
    {
        ColumnChoice c(g);
        // The grid is all hidden after the first block, so invert ticks all four; 姓名 is unticked
        // and then 押金 moves to the top, giving the order and visibility checked below.
        c.invert();
        c.setTicked(1, false);
        c.moveRow(3, 0); // 押金 first
        QVERIFY(c.apply());
        QCOMPARE(g.captions, (QStringList{QStringLiteral("押金"), QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("性别")}));
        QCOMPARE(g.shown, (QList<bool>{true, true, false, true}));
    }
    // With one frozen column the minimum becomes two ticked columns.
    g.frozen = 1;
    {
        ColumnChoice c(g);
        c.untickAll();
        c.setTicked(0, true);
        QCOMPARE(c.minimum(), 2);
        QCOMPARE(c.check(), QStringLiteral("当前数据表内至少需要保留2列显示项目！"));
        // A refused apply leaves the grid as it was.
        QVERIFY(!c.apply());
        QCOMPARE(g.shown, (QList<bool>{true, true, false, true}));
    }
}

void TestSearchDialogs::columnChooserOnTableView()
{
    RecordingSink sink;
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("押金")});
    QTableView view;
    view.setModel(&model);
    // With 1 passed alongside the view, the dialog asks for at least two shown columns, as
    // ColumnChoice did with one frozen column.
    GridViewColumns columns(&view, 1);

    ColumnChooserDialog dlg(sink, columns);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("选择数据表显示及输出项"));
    auto *list = child<QListWidget>(dlg, "ColomnsList");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(1)->text(), QStringLiteral("姓名"));
    QCOMPARE(list->item(1)->checkState(), Qt::Checked);

    // Unticking all and ticking only 押金 leaves one column, below the minimum, so the dialog warns
    // and the view is unchanged.
    child<QPushButton>(dlg, "BitBtn3")->click(); // untick all
    list->item(2)->setCheckState(Qt::Checked);
    child<QPushButton>(dlg, "BitBtn5")->click();
    QCOMPARE(sink.lastText(), QStringLiteral("当前数据表内至少需要保留2列显示项目！"));
    QVERIFY(dlg.result() != QDialog::Accepted);
    QVERIFY(!view.isColumnHidden(1));

    // Drag 押金 to the top, keep 编号 and 押金.
    list->insertItem(0, list->takeItem(2));
    child<QPushButton>(dlg, "BitBtn2")->click(); // invert: 押金 off, 编号 and 姓名 on
    list->item(0)->setCheckState(Qt::Checked);
    list->item(2)->setCheckState(Qt::Unchecked);
    child<QPushButton>(dlg, "BitBtn5")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QHeaderView *h = view.horizontalHeader();
    // The order changes through header sections: visual 0 is model column 2 (押金) and visual 1 is
    // column 0.
    QCOMPARE(h->logicalIndex(0), 2);
    QCOMPARE(h->logicalIndex(1), 0);
    QVERIFY(!view.isColumnHidden(2));
    QVERIFY(!view.isColumnHidden(0));
    QVERIFY(view.isColumnHidden(1));
}

// Needs a full application, as these tests create widgets.
QTEST_MAIN(TestSearchDialogs)
#include "tst_searchdialogs.moc"
