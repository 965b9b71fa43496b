/*
 * Tests DataGrid and its GridModel on a fixed five-row page with six configured columns. The tests
 * cover cell formatting and alignment, exact footer sums and counts, the three-step sort cycle,
 * hiding and moving columns, frozen leading columns, lists read in batches, and automatic column
 * widths. Each test calls setColumns before setPage. samplePage arrives with the newest key first,
 * so an unsorted grid reads 5, 4, 3, 2, 1, and keys() reads column 0 to check the row order after
 * each step. Tests that measure geometry show the widget and wait for it to be exposed first.
 */
#include "widgets/datagrid.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QVBoxLayout>
#include <QtTest>

using namespace qandor;

// QtTest runs each private slot as a test. A slot named with _data supplies the rows its test is
// run once for.
class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    void modelPassesTester();
    void cellsFormattedAndAligned_data();
    void cellsFormattedAndAligned();
    void sortCyclesThroughMarkers();
    void sortExReturnsToAscendingKey();
    void newPageClearsMarkers();
    void footersCountAndSumExactly();
    void columnChooserApi();
    void frozenColumnsShowOnlyLeadingColumns();
    void frozenColumnsReachDownAsFarAsTheCells();
    void sortOfAListReadInBatchesKeepsEveryRowOnce_data();
    void sortOfAListReadInBatchesKeepsEveryRowOnce();
    void sortKeepsTheSelectionOnItsRecord();
    void rereadPageKeepsTheSort();
    void columnsWidenToTheirValuesTitlesAndFooters_data();
    void columnsWidenToTheirValuesTitlesAndFooters();
};

namespace {

// Keys 5..1, newest first as a page arrives.
PageRows samplePage()
{
    PageRows p;
    p.columns = {QStringLiteral("ID"), QStringLiteral("名称"), QStringLiteral("租金"), QStringLiteral("天数"),
                 QStringLiteral("日期"), QStringLiteral("在馆")};
    p.keyColumn = 0;
    // One column mixes value types: money arrives as a double, as decimal text and as null, and
    // dates as text, a QDate and null.
    p.rows = {
        {5, QStringLiteral("乙"), 0.1, 3, QStringLiteral("2024-03-01"), 1},
        {4, QStringLiteral("甲"), QStringLiteral("12.5000"), 10, QDate(2023, 1, 2), 0},
        {3, QStringLiteral("丙"), -1.25, 1, QVariant(), 1},
        {2, QStringLiteral("甲"), 1234567.891, 2, QStringLiteral("2024-01-31"), 0},
        {1, QVariant(), QVariant(), QVariant(), QStringLiteral("2022-12-31"), 1},
    };
    return p;
}

// Columns are matched to page fields by name. ID gets a text footer, 名称 a row count and no
// caption, and money and days a sum; days also carries the unit 天.
QList<GridColumn> sampleColumns()
{
    GridColumn id{QStringLiteral("ID"), QStringLiteral("编号")};
    id.footers = {{FooterCell::Text, QStringLiteral("本页汇总:")}};
    GridColumn name{QStringLiteral("名称"), QString()};
    name.footers = {{FooterCell::RowCount, QStringLiteral("条记录")}};
    GridColumn money{QStringLiteral("租金"), QStringLiteral("借阅租金"), CellFormat::Money};
    money.footers = {{FooterCell::Sum, QString()}};
    GridColumn days{QStringLiteral("天数"), QStringLiteral("借阅天数"), CellFormat::Count, QStringLiteral("天")};
    days.footers = {{FooterCell::Sum, QString()}};
    GridColumn date{QStringLiteral("日期"), QStringLiteral("借出日期"), CellFormat::Date};
    GridColumn flag{QStringLiteral("在馆"), QStringLiteral("在馆"), CellFormat::Boolean};
    return {id, name, money, days, date, flag};
}

// Row order as record keys, read from model column 0.
QList<qint64> keys(const GridModel &m)
{
    QList<qint64> out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.value(r, 0).toLongLong();
    return out;
}

} // namespace

void TestDataGrid::modelPassesTester()
{
    DataGrid grid;
    // Both testers stay attached while the calls below reset, sort, move, hide and clear, and they
    // fail the test on any inconsistent index or signal from the cell model or the footer model.
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester footerTester(grid.footerView()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setColumns(sampleColumns());
    grid.setPage(samplePage());
    // Three calls on one column run ascending, descending, then back to arrival order.
    grid.sortByColumn(1);
    grid.sortByColumn(1);
    grid.sortByColumn(1);
    grid.moveColumn(0, 3);
    grid.setColumnVisible(2, false);
    grid.model()->clear();
    grid.setPage(samplePage());
    // Automatic columns when none are configured.
    grid.setColumns({});
    grid.setPage(samplePage());
    QCOMPARE(grid.model()->columnCount(), 6);
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));
}

void TestDataGrid::cellsFormattedAndAligned_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("right");
    // Rows follow arrival order, so row 0 is key 5 and row 4 is key 1. Money and counts are
    // right-aligned even when blank.
    QTest::newRow("money from a double") << 0 << 2 << QStringLiteral("￥0.10") << true;
    QTest::newRow("money from decimal text") << 1 << 2 << QStringLiteral("￥12.50") << true;
    QTest::newRow("negative money") << 2 << 2 << QStringLiteral("-￥1.25") << true;
    QTest::newRow("thousands") << 3 << 2 << QStringLiteral("￥1,234,567.89") << true;
    QTest::newRow("null money is blank") << 4 << 2 << QString() << true;
    QTest::newRow("count with unit") << 1 << 3 << QStringLiteral("10天") << true;
    QTest::newRow("date from text") << 0 << 4 << QStringLiteral("2024-03-01") << false;
    QTest::newRow("date from QDate") << 1 << 4 << QStringLiteral("2023-01-02") << false;
    QTest::newRow("boolean true") << 0 << 5 << QStringLiteral("是") << false;
    QTest::newRow("boolean false") << 1 << 5 << QStringLiteral("否") << false;
    QTest::newRow("text") << 0 << 1 << QStringLiteral("乙") << false;
}

void TestDataGrid::cellsFormattedAndAligned()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, right);
    GridModel m;
    m.setColumns(sampleColumns());
    m.setPage(samplePage());
    const QModelIndex i = m.index(row, column);
    QCOMPARE(i.data().toString(), text);
    // Only the right-alignment bit is compared, so vertical flags in the value do not matter.
    const auto align = Qt::Alignment(i.data(Qt::TextAlignmentRole).toInt());
    QCOMPARE(bool(align & Qt::AlignRight), right);
}

void TestDataGrid::sortCyclesThroughMarkers()
{
    DataGrid grid;
    grid.setColumns(sampleColumns());
    grid.setPage(samplePage());
    using M = DataGrid::SortMarker;
    // Money column: numeric order, nulls first, decimal text and doubles mixed.
    sortByColumn(grid, QStringLiteral("ID"), 2);
    QCOMPARE(grid.sortMarker(2), M::Up);
    QCOMPARE(keys(*grid.model()), (QList<qint64>{1, 3, 5, 4, 2}));
    QVERIFY(grid.view()->horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(grid.view()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    sortByColumn(grid, QStringLiteral("ID"), 2);
    QCOMPARE(grid.sortMarker(2), M::Down);
    QCOMPARE(keys(*grid.model()), (QList<qint64>{2, 4, 5, 3, 1}));
    // The third step restores arrival order and hides the header's sort indicator.
    sortByColumn(grid, QStringLiteral("ID"), 2);
    QCOMPARE(grid.sortMarker(2), M::None);
    QCOMPARE(keys(*grid.model()), (QList<qint64>{5, 4, 3, 2, 1}));
    QVERIFY(!grid.view()->horizontalHeader()->isSortIndicatorShown());

    // Counts sort as numbers (10 after 3), dates as dates.
    sortByColumn(grid, QStringLiteral("ID"), 3);
    QCOMPARE(keys(*grid.model()), (QList<qint64>{1, 3, 2, 5, 4}));
    // Another column starts its own cycle; the first one's marker is gone.
    sortByColumn(grid, QStringLiteral("ID"), 4);
    QCOMPARE(grid.sortMarker(3), M::None);
    QCOMPARE(grid.sortMarker(4), M::Up);
    QCOMPARE(keys(*grid.model()), (QList<qint64>{3, 1, 4, 2, 5}));
    // A click on the title does the same as the call.
    grid.resize(600, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTest::mouseClick(grid.view()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.view()->horizontalHeader()->sectionViewportPosition(4) + 5, 5));
    QCOMPARE(grid.sortMarker(4), M::Down);
}

void TestDataGrid::sortExReturnsToAscendingKey()
{
    DataGrid grid;
    grid.setColumns(sampleColumns());
    grid.setPage(samplePage());
    // After three calls in either direction the result equals pure key order, ascending for true
    // and descending for false, with no return to arrival order.
    for (int i = 0; i < 3; ++i)
        sortByColumnEx(grid, QStringLiteral("ID"), 1, true);
    QCOMPARE(keys(*grid.model()), (QList<qint64>{1, 2, 3, 4, 5}));
    for (int i = 0; i < 3; ++i)
        sortByColumnEx(grid, QStringLiteral("ID"), 1, false);
    QCOMPARE(keys(*grid.model()), (QList<qint64>{5, 4, 3, 2, 1}));
}

void TestDataGrid::newPageClearsMarkers()
{
    DataGrid grid;
    grid.setColumns(sampleColumns());
    grid.setPage(samplePage());
    grid.sortByColumn(1);
    // A new page drops the sort, so rows come back in arrival order and the marker clears.
    grid.setPage(samplePage());
    QCOMPARE(grid.sortMarker(1), DataGrid::SortMarker::None);
    QCOMPARE(keys(*grid.model()), (QList<qint64>{5, 4, 3, 2, 1}));
    // The next click starts again at ascending.
    grid.sortByColumn(1);
    QCOMPARE(grid.sortMarker(1), DataGrid::SortMarker::Up);
}

void TestDataGrid::footersCountAndSumExactly()
{
    GridModel m;
    m.setColumns(sampleColumns());
    m.setPage(samplePage());
    // One footer row, since each column here has at most one footer cell.
    QCOMPARE(m.footerRowCount(), 1);
    QCOMPARE(m.footerText(0, 0), QStringLiteral("本页汇总:"));
    QCOMPARE(m.footerText(0, 1), QStringLiteral("5条记录"));
    // 0.10 + 12.50 - 1.25 + 1234567.891 (kept to 1/10000 then shown to the fen).
    QCOMPARE(m.footerText(0, 2), QStringLiteral("￥1,234,579.24"));
    // 3 + 10 + 1 + 2, with the null for key 1 adding nothing.
    QCOMPARE(m.footerText(0, 3), QStringLiteral("16天"));
    // The date column has no footer cell, so its text is empty.
    QCOMPARE(m.footerText(0, 4), QString());

    // Ten dimes make exactly one yuan (a double sum would fall short).
    PageRows dimes;
    dimes.columns = {QStringLiteral("ID"), QStringLiteral("租金"), QStringLiteral("天数")};
    dimes.keyColumn = 0;
    for (int i = 10; i >= 1; --i)
        dimes.rows << QVariantList{i, 0.1, 0};
    GridColumn money{QStringLiteral("租金"), QString(), CellFormat::Money};
    money.footers = {{FooterCell::Sum, {}}, {FooterCell::Text, QStringLiteral("合计")}};
    GridColumn books{QStringLiteral("天数"), QString(), CellFormat::Count, QStringLiteral("本")};
    books.footers = {{FooterCell::Sum, {}}};
    m.setColumns({money, books});
    m.setPage(dimes);
    // Two rows, because the money column lists two footer cells, one per row.
    QCOMPARE(m.footerRowCount(), 2);
    QCOMPARE(m.footerText(0, 0), QStringLiteral("￥1.00"));
    QCOMPARE(m.footerText(1, 0), QStringLiteral("合计"));
    // A sum of zeros still shows a number with the unit.
    QCOMPARE(m.footerText(0, 1), QStringLiteral("0本"));
    // The grid's footer view shows the same.
    DataGrid grid;
    grid.setColumns({money, books});
    grid.setPage(dimes);
    QCOMPARE(grid.footerView()->model()->rowCount(), 2);
    QCOMPARE(grid.footerView()->model()->index(0, 0).data().toString(), QStringLiteral("￥1.00"));
    grid.model()->clear();
    // After clear the footer recomputes to a zero sum; it neither keeps ￥1.00 nor goes blank.
    QCOMPARE(grid.footerView()->model()->index(0, 0).data().toString(), QStringLiteral("￥0.00"));
}

void TestDataGrid::columnChooserApi()
{
    DataGrid grid;
    grid.setColumns(sampleColumns());
    grid.setPage(samplePage());
    auto list = grid.columnList();
    QCOMPARE(list.size(), 6);
    QCOMPARE(list.at(2).caption, QStringLiteral("借阅租金"));
    QCOMPARE(list.at(1).caption, QStringLiteral("名称"));   // no caption: the field name
    QVERIFY(list.at(2).visible);

    // Hiding applies to both the cells view and the footer view. visibleColumns then lists the
    // model columns still shown.
    grid.setColumnVisible(2, false);
    QVERIFY(!grid.columnList().at(2).visible);
    QVERIFY(grid.view()->isColumnHidden(2));
    QVERIFY(grid.footerView()->isColumnHidden(2));
    QCOMPARE(grid.model()->visibleColumns(), (QList<int>{0, 1, 3, 4, 5}));

    // Moving keeps the data with its column.
    grid.moveColumn(3, 0);
    QCOMPARE(grid.columnList().at(0).field, QStringLiteral("天数"));
    QCOMPARE(grid.model()->index(1, 0).data().toString(), QStringLiteral("10天"));
    QCOMPARE(grid.model()->index(1, 1).data().toString(), QStringLiteral("4"));
    // The hidden column moved to index 3 and stays hidden.
    QCOMPARE(grid.columnList().at(3).field, QStringLiteral("租金"));
    QVERIFY(grid.view()->isColumnHidden(3));
    QVERIFY(!grid.view()->isColumnHidden(2));
}

void TestDataGrid::frozenColumnsReachDownAsFarAsTheCells()
{
    // As on a list screen: the grid in a window's layout, filled before it is shown.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new DataGrid(&window);
    layout->addWidget(grid);
    grid->setColumns(sampleColumns());
    // Frozen columns are set before the page arrives and before the window is shown.
    grid->setFrozenColumns(2);
    grid->setPage(samplePage());
    window.resize(700, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(grid->view()->viewport()->height() > 300);
    // QTRY_ waits for layout events. The frozen viewport must reach at least the main viewport's
    // height less the frozen view's frame at top and bottom.
    QTRY_VERIFY(grid->frozenView()->viewport()->height()
                >= grid->view()->viewport()->height() - 2 * grid->frozenView()->frameWidth());
}

void TestDataGrid::frozenColumnsShowOnlyLeadingColumns()
{
    DataGrid grid;
    grid.resize(400, 200);
    grid.setColumns(sampleColumns());
    grid.setPage(samplePage());
    grid.setFrozenColumns(2);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(grid.frozenView()->isVisible());
    QVERIFY(!grid.frozenView()->isColumnHidden(0));
    QVERIFY(!grid.frozenView()->isColumnHidden(1));
    for (int c = 2; c < 6; ++c)
        QVERIFY(grid.frozenView()->isColumnHidden(c));
    QCOMPARE(grid.frozenView()->width(), grid.view()->columnWidth(0) + grid.view()->columnWidth(1));
    // Scrolling sideways leaves the frozen columns where they are.
    grid.view()->horizontalScrollBar()->setValue(grid.view()->horizontalScrollBar()->maximum());
    QCOMPARE(grid.frozenView()->horizontalScrollBar()->value(), 0);
    // With zero frozen columns the frozen view is hidden.
    grid.setFrozenColumns(0);
    QVERIFY(!grid.frozenView()->isVisible());
}

void TestDataGrid::sortOfAListReadInBatchesKeepsEveryRowOnce_data()
{
    QTest::addColumn<int>("existing");      // rows the source holds
    QTest::addColumn<int>("countAtOpening"); // the count the footer starts from
    QTest::addColumn<int>("scrolls");       // batches read by scrolling before the sort
    QTest::newRow("sorted after the first batch") << 450 << 450 << 0;
    QTest::newRow("sorted after scrolling") << 450 << 450 << 2;
    QTest::newRow("a whole number of batches") << 400 << 400 << 1;
    QTest::newRow("more rows than counted at opening") << 450 << 400 << 1;
    QTest::newRow("fewer rows than counted at opening") << 430 << 500 << 0;
}

void TestDataGrid::sortOfAListReadInBatchesKeepsEveryRowOnce()
{
    QFETCH(int, existing);
    QFETCH(int, countAtOpening);
    QFETCH(int, scrolls);
    constexpr int Batch = 100;
    // Keys in ascending order as the source reads them; the second column
    // orders them quite differently.
    auto rowOf = [](int key) { return QVariantList{key, QStringLiteral("N%1").arg((key * 7919) % 1009, 4, 10, QLatin1Char('0'))}; };
    DataGrid grid;
    // The ID column has a row-count footer, which must end at the number of rows actually read,
    // not at countAtOpening.
    grid.setColumns({{QStringLiteral("ID"), QStringLiteral("编号"), CellFormat::Count, {}, 60, true, false,
                      {{FooterCell::RowCount, QStringLiteral("条")}}},
                     {QStringLiteral("名称"), QStringLiteral("名称")}});
    grid.setKeyField(QStringLiteral("ID"));
    // With the key field and direction set, the third step of a sort cycle brings back keys 1, 2,
    // 3 and so on, as checked at the end.
    grid.setKeyAscending(true);
    PageRows empty;
    empty.columns = {QStringLiteral("ID"), QStringLiteral("名称")};
    empty.keyColumn = 0;
    grid.setPage(empty);
    GridModel *m = grid.model();
    // Given the last row read, or null for the first batch, the lambda returns up to 100 following
    // keys and nothing past existing. With 450 rows the batches are 100, 100, 100, 100 and 50.
    m->setIncremental(
        [&](const QVariantList *last) {
            QList<QVariantList> out;
            for (int k = last ? last->first().toInt() + 1 : 1; k <= existing && out.size() < Batch; ++k)
                out << rowOf(k);
            return out;
        },
        countAtOpening);
    // Setting the fetcher reads the first batch at once.
    QCOMPARE(m->rowCount(), Batch);
    for (int i = 0; i < scrolls; ++i)
        m->fetchMore({});

    // With 450 rows and 2 scrolls, 300 rows are in when the sort comes, and the 150 unread rows
    // must appear without duplicates.
    grid.sortByColumn(1); // ascending by 名称
    m->fetchAll();        // as printing does
    QCOMPARE(m->rowCount(), existing);
    // A set that has existing members and spans 1 to existing proves each key appears exactly
    // once.
    QSet<qint64> seen;
    for (int r = 0; r < m->rowCount(); ++r)
        seen.insert(m->value(r, 0).toLongLong());
    QCOMPARE(seen.size(), existing);
    QCOMPARE(*std::min_element(seen.begin(), seen.end()), 1);
    QCOMPARE(*std::max_element(seen.begin(), seen.end()), existing);
    for (int r = 1; r < m->rowCount(); ++r)
        QVERIFY(m->text(r - 1, 1) <= m->text(r, 1));
    // The count follows the rows read: 430 in the last data row, not the 500 counted at opening.
    QCOMPARE(m->footerText(0, 0), QString::number(existing) + QStringLiteral("条"));
    QVERIFY(!m->canFetchMore({}));

    // Back to key order: every key once, ascending.
    grid.sortByColumn(1);
    grid.sortByColumn(1);
    for (int r = 0; r < m->rowCount(); ++r)
        QCOMPARE(m->value(r, 0).toInt(), r + 1);
}

void TestDataGrid::sortKeepsTheSelectionOnItsRecord()
{
    DataGrid grid;
    grid.setColumns(sampleColumns());
    grid.setPage(samplePage());
    auto current = [&] { return grid.model()->value(grid.view()->currentIndex().row(), 0).toLongLong(); };
    auto selected = [&] {
        QList<qint64> out;
        for (const QModelIndex &i : grid.view()->selectionModel()->selectedRows())
            out << grid.model()->value(i.row(), 0).toLongLong();
        return out;
    };
    // For each key, the current index and the selection are placed on its row. Five sorts in turn
    // must leave both on the same record wherever it moves.
    for (qint64 key : {3, 5, 1}) {
        const int row = int(keys(*grid.model()).indexOf(key));
        grid.view()->setCurrentIndex(grid.model()->index(row, 1));
        grid.view()->selectRow(row);
        // Up, down, back to key order; then by another column.
        for (int column : {1, 1, 1, 2, 4}) {
            grid.sortByColumn(column);
            QCOMPARE(current(), key);
            QCOMPARE(selected(), QList<qint64>{key});
        }
    }
}

void TestDataGrid::rereadPageKeepsTheSort()
{
    DataGrid grid;
    grid.setColumns(sampleColumns());
    grid.setPage(samplePage());
    grid.sortByColumn(3); // 天数 ascending
    QCOMPARE(keys(*grid.model()), (QList<qint64>{1, 3, 2, 5, 4}));
    PageRows again = samplePage();
    // Key 5's days go from 3 to 20, so the re-read page keeps the ascending days sort and puts key
    // 5 last: 1, 3, 2, 4, 5.
    again.rows[0][3] = 20; // key 5 now has the most days
    grid.replacePage(again);
    QCOMPARE(keys(*grid.model()), (QList<qint64>{1, 3, 2, 4, 5}));
    QCOMPARE(grid.sortMarker(3), DataGrid::SortMarker::Up);
    // A new page (another page or filter) comes in key order.
    grid.setPage(samplePage());
    QCOMPARE(keys(*grid.model()), (QList<qint64>{5, 4, 3, 2, 1}));
    QCOMPARE(grid.sortMarker(3), DataGrid::SortMarker::None);
}

void TestDataGrid::columnsWidenToTheirValuesTitlesAndFooters_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("widest");
    // Columns laid out at the lists' fixed widths (30 to 70 pixels).
    QTest::newRow("a date") << 4 << QStringLiteral("2024-03-01");
    QTest::newRow("a sum of money") << 2 << QStringLiteral("￥1,234,567.89");
    QTest::newRow("a two-line title") << 3 << QStringLiteral("借书证有效期限制");
    QTest::newRow("a footer caption") << 0 << QStringLiteral("本页汇总:");
}

void TestDataGrid::columnsWidenToTheirValuesTitlesAndFooters()
{
    QFETCH(int, column);
    QFETCH(QString, widest);
    QWidget window;
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    DataGrid grid;
    layout->addWidget(&grid);
    QList<GridColumn> columns = sampleColumns();
    for (GridColumn &c : columns)
        c.width = c.format == CellFormat::Date ? 70 : 30;
    // In the two-line caption, the first line is the widest text in column 3.
    columns[3].caption = QStringLiteral("借书证有效期限制\n借阅天数");
    // Column 5 shows only 是 or 否, so 120 is more than it needs and must stay as set.
    columns[5].width = 120;
    grid.setColumns(columns);
    grid.setPage(samplePage());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The need is the wider of the text in the cell font and in the header font. The column must
    // exceed it, which leaves room for padding.
    const int need = std::max(grid.view()->fontMetrics().horizontalAdvance(widest),
                              grid.view()->horizontalHeader()->fontMetrics().horizontalAdvance(widest));
    QVERIFY2(grid.view()->columnWidth(column) > need,
             qPrintable(QStringLiteral("%1 <= %2").arg(grid.view()->columnWidth(column)).arg(need)));
    // The footer follows the cells' widths; a narrow value keeps its design width.
    QCOMPARE(grid.footerView()->columnWidth(column), grid.view()->columnWidth(column));
    QCOMPARE(grid.view()->columnWidth(5), 120);
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
