/*
 * Tests printing a grid to A4 PDF through renderGrid and the layout that planGridPrint computes.
 * Covered are page counts and orientation, header and page numbers repeated on every page, a
 * footer row printed once at the end, and long values wrapped. Rows taller than a page must be
 * split, many columns fitted on one page, and cell colours and the library name printed. Results
 * are checked from the PDF bytes (page objects, media box), from pdftotext output and from a
 * pdftoppm image. initTestCase builds one 300-row model that the page tests only read.
 */
#include "widgets/datagrid.h"
#include "widgets/gridprint.h"

#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace qandor;

class TestGridPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesRepeatHeadersAndNumber_data();
    void pagesRepeatHeadersAndNumber();
    void emptyGridPrintsOnePage();
    void longValuesWrapAndTallRowsGoOn();
    void valuesStayWholeInColumnsFittedToThem_data();
    void valuesStayWholeInColumnsFittedToThem();
    void statusColoursAndTheLibraryNamePrint();

private:
    // Holds every PDF written in this run.
    QTemporaryDir m_dir;
    // Built once in initTestCase and never changed afterwards.
    GridModel m_model;
};

namespace {

// Prints to a high-resolution A4 PDF in the requested orientation, stores renderGrid's page count
// in *pages and returns the path for chaining.
QString print(const GridModel &model, const QString &path, bool landscape, int *pages)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    *pages = renderGrid(model, printer, QStringLiteral("图书借阅信息"));
    return path;
}

// Page count and first media box read from the PDF itself.
int pdfPageCount(const QByteArray &pdf)
{
    // Counts page objects; [^s] excludes the "/Type /Pages" tree node, so only leaf pages are
    // counted.
    int n = 0;
    for (auto it = QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")).globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
        ++n;
    return n;
}

QSizeF mediaBox(const QByteArray &pdf)
{
    // Takes the first media box's width and height in points; a width greater than the height
    // means landscape.
    const auto m = QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)")).match(QString::fromLatin1(pdf));
    return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

// Some CJK fonts map ideographs to radical code points in the PDF's text
// layer (页 as U+2EDA, 金 as U+2FA6): both sides are compared folded.
QString norm(const QString &s)
{
    // NFKC maps the Kangxi radicals (such as U+2FA6) and full-width signs such as ￥ to their usual
    // forms. U+2EDA has no such mapping, so it is replaced by hand. Expected strings go through
    // the same function.
    QString t = s.normalized(QString::NormalizationForm_KC);
    t.replace(QChar(0x2EDA), QStringLiteral("页"));
    return t;
}

// pdftotext writes UTF-8 text to standard output with a form feed between pages; the wait is
// capped at 60 seconds.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return norm(QString::fromUtf8(p.readAllStandardOutput()));
}

} // namespace

// Footers: a text label under 状态, the row count with the suffix 条记录 under 名称 and a sum under 租金.
// 300 rows at 0.5 each total 150, printed as ￥150.00.
void TestGridPrint::initTestCase()
{
    GridColumn status{QStringLiteral("状态"), QStringLiteral("状态")};
    status.footers = {{FooterCell::Text, QStringLiteral("本页汇总:")}};
    GridColumn name{QStringLiteral("名称"), QStringLiteral("图书名称")};
    name.footers = {{FooterCell::RowCount, QStringLiteral("条记录")}};
    GridColumn rent{QStringLiteral("租金"), QStringLiteral("借阅租金"), CellFormat::Money};
    rent.footers = {{FooterCell::Sum, {}}};
    PageRows rows;
    rows.columns = {QStringLiteral("ID"), QStringLiteral("状态"), QStringLiteral("名称"), QStringLiteral("租金")};
    rows.keyColumn = 0;
    // IDs run from 300 down, so 书名300 is the first row printed. Odd numbers are 已还 and even ones
    // 未还.
    for (int i = 300; i >= 1; --i)
        rows.rows << QVariantList{i, i % 2 ? QStringLiteral("已还") : QStringLiteral("未还"), QStringLiteral("书名%1").arg(i), 0.5};
    m_model.setColumns({status, name, rent});
    m_model.setPage(rows);
}

void TestGridPrint::pagesRepeatHeadersAndNumber_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::newRow("portrait") << false;
    QTest::newRow("landscape") << true;
}

void TestGridPrint::pagesRepeatHeadersAndNumber()
{
    QFETCH(bool, landscape);
    int pages = 0;
    const QString path = print(m_model, m_dir.filePath(landscape ? QStringLiteral("l.pdf") : QStringLiteral("p.pdf")), landscape, &pages);
    // 300 rows must need more than one page in either orientation.
    QVERIFY(pages > 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    // renderGrid's count must match the pages actually in the file.
    QCOMPARE(pdfPageCount(pdf), pages);
    const QSizeF box = mediaBox(pdf);
    QCOMPARE(box.width() > box.height(), landscape);

    // Landscape pages hold fewer rows, so the same grid takes more of them.
    int other = 0;
    print(m_model, m_dir.filePath(QStringLiteral("other.pdf")), !landscape, &other);
    // Checked in both data rows: landscape always needs more pages than portrait.
    QCOMPARE(pages > other, landscape);

    // The byte-level checks above still run when pdftotext is missing; only the text checks are
    // skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed: page texts not checked");
    // Form feeds split pdftotext's output into one text per page, in order.
    const QStringList pageTexts = pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pageTexts.size(), pages);
    for (int i = 0; i < pages; ++i) {
        const QString &t = pageTexts.at(i);
        QVERIFY2(t.contains(norm(QStringLiteral("图书借阅信息"))), qPrintable(QString::number(i)));
        QVERIFY(t.contains(norm(QStringLiteral("图书名称"))));
        QVERIFY2(t.contains(norm(QStringLiteral("借阅租金"))), qPrintable(t.left(200)));
        // pdftotext spaces text its own way: compare without blanks.
        QVERIFY2(QString(t).remove(QLatin1Char(' ')).contains(norm(QStringLiteral("第%1页共%2页").arg(i + 1).arg(pages))),
                 qPrintable(t.right(80)));
        // The footer row comes once, after the last row.
        QCOMPARE(t.contains(norm(QStringLiteral("本页汇总:"))), i == pages - 1);
    }
    QVERIFY(pageTexts.first().contains(norm(QStringLiteral("书名300"))));
    QVERIFY(pageTexts.last().contains(norm(QStringLiteral("300条记录"))));
    QVERIFY(pageTexts.last().contains(norm(QStringLiteral("￥150.00"))));
    // Every row printed exactly once.
    const QString all = pageTexts.join(QLatin1Char('\n'));
    // The lookahead keeps 书名1 from matching 书名150 or 书名10. One match per number means no row is
    // lost or repeated at a page break.
    for (int n : {1, 2, 150, 299, 300})
        QCOMPARE(all.count(QRegularExpression(norm(QStringLiteral("书名%1(?!\\d)").arg(n)))), 1);
}

// With no page set, the grid still prints one page, with headers only.
void TestGridPrint::emptyGridPrintsOnePage()
{
    GridModel empty;
    empty.setColumns(m_model.columns());
    int pages = 0;
    print(empty, m_dir.filePath(QStringLiteral("e.pdf")), true, &pages);
    QCOMPARE(pages, 1);
}

void TestGridPrint::longValuesWrapAndTallRowsGoOn()
{
    // A narrow column holding a long number (one "word": the column is
    // widened for it), a word wider than a quarter of the page (it wraps),
    // and a memo so long that its row is taller than a page.
    GridModel model;
    // The fifth argument is the column's width, 30 for the phone column and 400 for the memo.
    model.setColumns({GridColumn{QStringLiteral("电话"), QStringLiteral("联系电话"), CellFormat::Text, QString(), 30},
                      GridColumn{QStringLiteral("备注"), QStringLiteral("备注信息"), CellFormat::Text, QString(), 400}});
    PageRows p;
    p.columns = {QStringLiteral("ID"), QStringLiteral("电话"), QStringLiteral("备注")};
    p.keyColumn = 0;
    p.rows = {{1, QStringLiteral("1"), QStringLiteral("短")},
              {2, QStringLiteral("013912345678901234567890"), QStringLiteral("短")},
              {3, QStringLiteral("1"), QString(QStringLiteral("很长的备注。")).repeated(3000)},
              {4, QStringLiteral("1"), QString(QStringLiteral("http://example.org/") + QString(QStringLiteral("abcdefghij")).repeated(40))}};
    model.setPage(p);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath(QStringLiteral("tall.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // planGridPrint lays out the page without drawing. lineHeights has one entry per row, and
    // pages lists each page's pieces as (line, offset, height).
    const GridPrintPlan plan = planGridPrint(model, printer);
    QCOMPARE(plan.lineHeights.size(), 4);
    // The long number keeps its line; the address takes several lines
    // instead of running out of its cell.
    QCOMPARE(plan.lineHeights.at(1), plan.lineHeights.at(0));
    QVERIFY2(plan.lineHeights.at(3) >= 2 * plan.lineHeights.at(0), qPrintable(QStringLiteral("%1 vs %2").arg(plan.lineHeights.at(3)).arg(plan.lineHeights.at(0))));
    // The tall row is cut into page-high pieces that add up to the whole row.
    QVERIFY(plan.lineHeights.at(2) > plan.bodyHeight);
    // The tall row's pieces must follow each other with no gap or overlap, each at most one page
    // body high. Together they must cover the row's full height, on at least two pages.
    int shown = 0, piecesOfTall = 0;
    for (const auto &page : plan.pages)
        for (const auto &piece : page)
            if (piece.line == 2) {
                QCOMPARE(piece.offset, shown);
                shown += piece.height;
                ++piecesOfTall;
                QVERIFY(piece.height <= plan.bodyHeight);
            }
    QCOMPARE(shown, plan.lineHeights.at(2));
    QVERIFY(piecesOfTall >= 2);
    const int pages = renderGrid(model, printer, QStringLiteral("读者资料"));
    // Rendering must follow the plan page for page.
    QCOMPARE(pages, int(plan.pages.size()));
}

void TestGridPrint::valuesStayWholeInColumnsFittedToThem_data()
{
    QTest::addColumn<int>("dateColumns");
    QTest::addColumn<bool>("landscape");
    // Few columns: room to spare. Many: the font steps down, values stay whole.
    QTest::newRow("a loan list") << 2 << false;
    QTest::newRow("fourteen date columns, portrait") << 14 << false;
}

// Builds ISBN, price, the given number of date columns and a wide title column. Three identical
// rows must fit on one page with every value printed whole.
void TestGridPrint::valuesStayWholeInColumnsFittedToThem()
{
    QFETCH(int, dateColumns);
    QFETCH(bool, landscape);
    // The grid's narrow columns (as the lists' fixed 70 and 30 pixels) next
    // to a wide text column that can give up room.
    QList<GridColumn> columns{GridColumn{QStringLiteral("ISBN"), QStringLiteral("ISBN"), CellFormat::Text, QString(), 30},
                              GridColumn{QStringLiteral("价"), QStringLiteral("定价"), CellFormat::Money, QString(), 30}};
    PageRows p;
    p.columns = {QStringLiteral("ID"), QStringLiteral("ISBN"), QStringLiteral("价")};
    for (int d = 0; d < dateColumns; ++d) {
        columns << GridColumn{QStringLiteral("d%1").arg(d), QStringLiteral("日期%1").arg(d), CellFormat::Date, QString(), 30};
        p.columns << QStringLiteral("d%1").arg(d);
    }
    columns << GridColumn{QStringLiteral("名"), QStringLiteral("图书名称"), CellFormat::Text, QString(), 400};
    p.columns << QStringLiteral("名");
    p.keyColumn = 0;
    for (int r = 0; r < 3; ++r) {
        QVariantList row{r, QStringLiteral("9787020002207"), 51.0};
        for (int d = 0; d < dateColumns; ++d)
            row << QDate(2024, 6, 28);
        row << QStringLiteral("中国古典文学读本丛书 红楼梦 上下册 人民文学出版社");
        p.rows << row;
    }
    GridModel model;
    model.setColumns(columns);
    model.setPage(p);
    const QString path = m_dir.filePath(QStringLiteral("whole%1.pdf").arg(dateColumns));
    int pages = 0;
    print(model, path, landscape, &pages);
    QCOMPARE(pages, 1);
    // The file name is appended directly to the variable's value, so a folder given there needs a
    // trailing separator.
    if (qEnvironmentVariableIsSet("QANDOR_KEEP_PDF"))
        QFile::copy(path, qEnvironmentVariable("QANDOR_KEEP_PDF") + QFileInfo(path).fileName());
    // Read back line by line: a value split over two lines of its cell
    // would not be found whole.
    const QString text = pdfText(path);
    // Each value must be found exactly once per row, three times in all; a value broken over two
    // lines would not be found.
    QCOMPARE(text.count(QStringLiteral("9787020002207")), 3);
    QCOMPARE(text.count(norm(QStringLiteral("￥51.00"))), 3);
    // Three rows times dateColumns dates, for example 42 for fourteen date columns.
    QCOMPARE(text.count(QStringLiteral("2024-06-28")), 3 * dateColumns);
    // With room to spare the title keeps its words together too.
    if (dateColumns < 5)
        QVERIFY(text.contains(norm(QStringLiteral("红楼梦"))));
}

// Fails instead of skipping when pdftoppm is missing. Status cells use a colour function, green
// for 已还 and red otherwise, and the library name must appear in the printed text.
void TestGridPrint::statusColoursAndTheLibraryNamePrint()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QFAIL("pdftoppm is needed (tools/deps.sh)");
    GridColumn status{QStringLiteral("状态"), QStringLiteral("状态")};
    status.bold = true;
    status.color = [](const QVariant &v) {
        return v.toString() == QStringLiteral("已还") ? QColor(0, 128, 0) : QColor(255, 0, 0);
    };
    PageRows p;
    p.columns = {QStringLiteral("ID"), QStringLiteral("状态")};
    p.keyColumn = 0;
    p.rows = {{1, QStringLiteral("已还")}, {2, QStringLiteral("未还")}};
    GridModel model;
    model.setColumns({status});
    model.setPage(p);
    // Set only for this print and cleared right after, so the other tests print without a library
    // name.
    setPrintedLibraryName(QStringLiteral("  城东区图书馆 "));
    const QString path = m_dir.filePath(QStringLiteral("colours.pdf"));
    int pages = 0;
    print(model, path, false, &pages);
    setPrintedLibraryName(QString());
    QVERIFY(pdfText(path).contains(norm(QStringLiteral("城东区图书馆"))));
    QProcess tool;
    const QString png = m_dir.filePath(QStringLiteral("colours"));
    // -singlefile writes one image named png + ".png" at 100 dpi, from the first page only.
    tool.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"), QStringLiteral("100"), path, png});
    QVERIFY(tool.waitForFinished(60000));
    const QImage page(png + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    int green = 0, red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // A pixel counts as green when green is above 90 and red and blue below 60. Red needs
            // red above 200 with green and blue below 60. More than 10 pixels of each proves both
            // colours were drawn.
            green += c.green() > 90 && c.red() < 60 && c.blue() < 60;
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    QVERIFY2(green > 10 && red > 10, qPrintable(QStringLiteral("green %1, red %2").arg(green).arg(red)));
}

QTEST_MAIN(TestGridPrint)
#include "tst_gridprint.moc"
