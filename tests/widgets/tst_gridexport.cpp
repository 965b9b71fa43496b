/*
 * Tests that a grid's visible columns are exported to spreadsheet, web page, RTF and plain text
 * files. Also covers default file names and extensions, the overwrite question, the messages shown
 * after an export and opening the exported file. Before each test function, init loads the shared
 * model with four captioned columns and a two-row page. Those rows hold markup characters, braces,
 * a tab, a character outside the BMP, a negative amount and a null date. Spreadsheet tests pull
 * entries out of the written zip with the unzip program and skip when it is absent. Dialogue tests
 * queue RecordingSink answers before each call, then check the recorded texts and kinds.
 */
#include "widgets/datagrid.h"
#include "widgets/gridexport.h"
#include "support/recordingsink.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

// Qt Test runs each private slot as a test function and calls init before every one of them,
// including each data row of a data-driven test.
class TestGridExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void defaultNamesAndExtensions_data();
    void defaultNamesAndExtensions();
    void xlsxHasTypedCellsAndBoldTitles();
    void xlsxWritesYesNoAsShown();
    void htmlEscapesAndDeclaresCharset();
    void rtfEscapesChinese();
    void textIsTabSeparatedUtf8();
    void hiddenColumnsAreNotWritten();
    void existingFileReplacedOnlyAfterYes();
    void emptyGridWarnsAndWritesNothing();
    void openingWithoutAProgramSaysWhereTheFileIs();

private:
    // One temporary folder serves every test function of a run, so files written by one test stay
    // for the next; each test uses its own file name.
    QTemporaryDir m_dir;
    // init sets columns and page on this model again before each test, because
    // hiddenColumnsAreNotWritten hides and moves its columns.
    GridModel m_model;
};

namespace {

// The first argument is the field name matched against PageRows::columns, the second is the header
// written to the file. The count column's fourth argument is a suffix that the text export
// appends, giving "7天".
QList<GridColumn> columns()
{
    GridColumn name{QStringLiteral("名称"), QStringLiteral("图书名称")};
    GridColumn rent{QStringLiteral("租金"), QStringLiteral("借阅租金"), CellFormat::Money};
    GridColumn days{QStringLiteral("天数"), QStringLiteral("借阅天数"), CellFormat::Count, QStringLiteral("天")};
    GridColumn date{QStringLiteral("日期"), QStringLiteral("借出日期"), CellFormat::Date};
    return {name, rent, days, date};
}

// The key column "ID" is not among the grid columns, so it is never written; text output has four
// fields, not five. Rows keep the given order, so the row with ID 2 becomes spreadsheet row 2 (A2)
// and ID 1 becomes row 3.
PageRows rows()
{
    PageRows p;
    p.columns = {QStringLiteral("ID"), QStringLiteral("名称"), QStringLiteral("租金"), QStringLiteral("天数"),
                 QStringLiteral("日期")};
    p.keyColumn = 0;
    // The amount arrives as the string "1234.5000" and must still come out numeric; the second row
    // carries a tab, braces, a backslash, a character beyond the BMP, a negative amount, a zero
    // count and a null date.
    p.rows = {
        {2, QStringLiteral("<红楼梦> & \"O'Brien\""), QStringLiteral("1234.5000"), 7, QStringLiteral("2024-03-01")},
        {1, QStringLiteral("{a}\\b\t𠀋"), -0.05, 0, QVariant()},
    };
    return p;
}

// An unopenable file yields an empty array, so the comparisons that follow fail instead of the
// test crashing.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// unzip -p writes the entry's bytes to standard output. A missing entry, a missing tool or a run
// longer than 30 seconds gives empty or partial output, which the later checks reject.
QByteArray unzipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// The <c> element of one cell reference in a sheet's XML.
QString cellXml(const QString &sheet, const QString &ref)
{
    // Matches a self-closing cell or one with content; the quote after the reference keeps "A2"
    // from matching "A20". Without the dot-matches-newline option the content must sit on one
    // line, and a missing cell yields an empty string.
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*?(/>|>.*?</c>)").arg(ref));
    return re.match(sheet).captured(0);
}

} // namespace

// Runs before every test function, so each starts from the same columns and rows.
void TestGridExport::init()
{
    m_model.setColumns(columns());
    m_model.setPage(rows());
}

void TestGridExport::defaultNamesAndExtensions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // A chosen name without an extension gets one, and the spreadsheet kind always writes .xlsx.
    QTest::newRow("xls") << QStringLiteral("xls") << QStringLiteral("导出图书借阅信息为Excel文件(2024-03-01)")
                         << QStringLiteral("/t/a") << QStringLiteral("/t/a.xlsx");
    // An old ".xls" extension is replaced rather than extended: "名单.xls" becomes "名单.xlsx".
    QTest::newRow("old xls name becomes xlsx") << QStringLiteral("xls") << QStringLiteral("导出图书借阅信息为Excel文件(2024-03-01)")
                                                << QStringLiteral("/t/名单.xls") << QStringLiteral("/t/名单.xlsx");
    // An existing extension is kept in its own case; the match ignores case.
    QTest::newRow("xls upper case kept") << QStringLiteral("xls") << QStringLiteral("导出图书借阅信息为Excel文件(2024-03-01)")
                                         << QStringLiteral("/t/A.XLSX") << QStringLiteral("/t/A.XLSX");
    QTest::newRow("rtf") << QStringLiteral("rtf") << QStringLiteral("导出图书借阅信息为Word文件(2024-03-01)")
                         << QStringLiteral("/t/b.RTF") << QStringLiteral("/t/b.RTF");
    // "ctxt" ends in the letters txt but has no dot, so it still counts as having no extension and
    // ".txt" is added.
    QTest::newRow("txt, ext only in the name") << QStringLiteral("txt") << QStringLiteral("导出图书借阅信息为文本文件(2024-03-01)")
                                               << QStringLiteral("/t/ctxt") << QStringLiteral("/t/ctxt.txt");
    // ".html" is not the "htm" extension, so ".htm" is appended after it instead of replacing it.
    QTest::newRow("htm") << QStringLiteral("htm") << QStringLiteral("导出图书借阅信息为网页文件(2024-03-01)")
                         << QStringLiteral("/t/d.html") << QStringLiteral("/t/d.html.htm");
}

void TestGridExport::defaultNamesAndExtensions()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // The title's surrounding blanks are dropped, and the date is passed in so the expected name
    // does not depend on the day the test runs.
    QCOMPARE(exportDefaultName(QStringLiteral(" 图书借阅信息 "), kind, QDate(2024, 3, 1)), name);
    QCOMPARE(exportFileName(chosen, kind), written);
}

// A Boolean column is written as the text shown in the grid, not as an Excel boolean cell. Row ID
// 1 (true) is A2 and must be a shared string, no cell anywhere may carry t="b", and both words
// must be in the shared strings.
void TestGridExport::xlsxWritesYesNoAsShown()
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QSKIP("unzip is not installed");
    GridModel model;
    model.setColumns({GridColumn{QStringLiteral("包租"), QStringLiteral("包租"), CellFormat::Boolean}});
    PageRows p;
    p.columns = {QStringLiteral("ID"), QStringLiteral("包租")};
    p.keyColumn = 0;
    p.rows = {{1, true}, {2, false}};
    model.setPage(p);
    const QString path = m_dir.filePath(QStringLiteral("yes.xlsx"));
    QString error;
    QVERIFY2(writeGridFile(model, QStringLiteral("读者"), QStringLiteral("xls"), path, &error), qPrintable(error));
    const QString sheet = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString strings = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    QVERIFY(cellXml(sheet, QStringLiteral("A2")).contains(QStringLiteral("t=\"s\"")));
    QVERIFY(!sheet.contains(QStringLiteral("t=\"b\"")));
    QVERIFY(strings.contains(QStringLiteral("<t>是</t>")) && strings.contains(QStringLiteral("<t>否</t>")));
}

// Checks captions and escaped text in the shared strings, numeric cells with exact values, the
// number formats and bold header fonts.
void TestGridExport::xlsxHasTypedCellsAndBoldTitles()
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QSKIP("unzip is not installed");
    const QString path = m_dir.filePath(QStringLiteral("x.xlsx"));
    QString error;
    QVERIFY2(writeGridFile(m_model, QStringLiteral("图书借阅信息"), QStringLiteral("xls"), path, &error), qPrintable(error));
    const QString sheet = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString strings = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    const QString styles = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/styles.xml")));
    QVERIFY(!sheet.isEmpty());
    for (const char *cap : {"图书名称", "借阅租金", "借阅天数", "借出日期"})
        QVERIFY2(strings.contains(QString::fromUtf8(cap)), cap);
    // Markup characters in a value are escaped in the shared strings XML.
    QVERIFY(strings.contains(QStringLiteral("&lt;红楼梦&gt; &amp;")));

    // Money, counts and dates are numeric cells (no t="s"), amounts exact.
    const QString money = cellXml(sheet, QStringLiteral("B2"));
    // No t attribute means a numeric cell. The string "1234.5000" must be stored as the number
    // 1234.5, not as text with trailing zeros.
    QVERIFY2(!money.contains(QStringLiteral("t=\"")) && money.contains(QStringLiteral("<v>1234.5</v>")), qPrintable(money));
    QVERIFY(cellXml(sheet, QStringLiteral("B3")).contains(QStringLiteral("<v>-0.05</v>")));
    QVERIFY(cellXml(sheet, QStringLiteral("C2")).contains(QStringLiteral("<v>7</v>")));
    QVERIFY(cellXml(sheet, QStringLiteral("D2")).contains(QStringLiteral("<v>45352</v>")));   // 2024-03-01
    QVERIFY(cellXml(sheet, QStringLiteral("A2")).contains(QStringLiteral("t=\"s\"")));
    // A null date produces no <c> element at all rather than an empty or zero cell.
    QVERIFY(cellXml(sheet, QStringLiteral("D3")).isEmpty());   // null date: no cell
    // Money and date cells are displayed through number formats in styles.xml; the values
    // themselves stay plain numbers.
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"&quot;￥&quot;#,##0.00")));
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd\"")));

    // The title row's style points to a bold font; the data rows' do not.
    auto styleOf = [&](const QString &ref) {
        return QRegularExpression(QStringLiteral("s=\"(\\d+)\"")).match(cellXml(sheet, ref)).captured(1).toInt();
    };
    // Only the cellXfs section is taken, so the cellStyleXfs entries, which also use <xf, cannot
    // shift the indices.
    const QString xfs = QRegularExpression(QStringLiteral("<cellXfs.*?</cellXfs>"),
                                           QRegularExpression::DotMatchesEverythingOption).match(styles).captured(0);
    const QString fontsXml = QRegularExpression(QStringLiteral("<fonts.*?</fonts>"),
                                                QRegularExpression::DotMatchesEverythingOption).match(styles).captured(0);
    QStringList xfList, fontList;
    // xfList keeps document order, so its index equals the s value a cell refers to.
    for (auto it = QRegularExpression(QStringLiteral("<xf [^>]*")).globalMatch(xfs); it.hasNext();)
        xfList << it.next().captured(0);
    // Fonts are written either with content or as an empty <font/>; both forms are collected so
    // that fontId indexes line up.
    for (auto it = QRegularExpression(QStringLiteral("<font>.*?</font>|<font/>"),
                                      QRegularExpression::DotMatchesEverythingOption).globalMatch(fontsXml); it.hasNext();)
        fontList << it.next().captured(0);
    // Follows cell style to xf, xf to fontId, fontId to font and looks for <b/>. value() returns
    // an empty string for an index out of range, so a missing style reads as not bold.
    auto boldStyle = [&](int s) {
        const int font = QRegularExpression(QStringLiteral("fontId=\"(\\d+)\"")).match(xfList.value(s)).captured(1).toInt();
        return fontList.value(font).contains(QStringLiteral("<b/>"));
    };
    QVERIFY(boldStyle(styleOf(QStringLiteral("A1"))));
    QVERIFY(boldStyle(styleOf(QStringLiteral("D1"))));
    QVERIFY(!boldStyle(styleOf(QStringLiteral("A2"))));
    QVERIFY(!boldStyle(styleOf(QStringLiteral("B2"))));
}

// The title and values are HTML-escaped, double quotes included and apostrophes left alone.
// Amounts are formatted text with the minus sign before the currency sign.
void TestGridExport::htmlEscapesAndDeclaresCharset()
{
    const QString path = m_dir.filePath(QStringLiteral("h.htm"));
    QVERIFY(writeGridFile(m_model, QStringLiteral("借阅<清单>"), QStringLiteral("htm"), path));
    const QString html = QString::fromUtf8(readFile(path));
    QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    QVERIFY(html.contains(QStringLiteral("<title>借阅&lt;清单&gt;</title>")));
    QVERIFY(html.contains(QStringLiteral("<td>&lt;红楼梦&gt; &amp; &quot;O'Brien&quot;</td>")));
    QVERIFY(!html.contains(QStringLiteral("<红楼梦>")));
    QVERIFY(html.contains(QStringLiteral("<th>借阅租金</th>")));
    QVERIFY(html.contains(QStringLiteral(">￥1,234.50</td>")));
    QVERIFY(html.contains(QStringLiteral(">-￥0.05</td>")));
    // Three rows: one header row and the two data rows, so this model writes no footer row.
    QCOMPARE(html.count(QStringLiteral("<tr>")), 3);
}

void TestGridExport::rtfEscapesChinese()
{
    const QString path = m_dir.filePath(QStringLiteral("r.rtf"));
    QVERIFY(writeGridFile(m_model, QStringLiteral("借阅"), QStringLiteral("rtf"), path));
    const QByteArray rtf = readFile(path);
    QVERIFY(rtf.startsWith("{\\rtf1"));
    // The outer group opened by {\rtf1 must be closed at the end.
    QVERIFY(rtf.trimmed().endsWith('}'));
    for (char c : rtf)
        QVERIFY(uchar(c) < 0x80);   // 7-bit only
    // 借 = U+501F = 20511, 阅 = U+9605 → -27131 as a signed 16-bit value.
    QVERIFY(rtf.contains("\\u20511?\\u-27131?"));
    // Braces and backslashes in values are escaped; a character beyond the BMP is two escapes.
    QVERIFY(rtf.contains("\\{a\\}\\\\b"));
    // U+2000B is the UTF-16 pair D840 DC0B; 0xD840 = 55360 − 65536 = −10176 and 0xDC0B = 56331 −
    // 65536 = −9205.
    QVERIFY(rtf.contains("\\u-10176?\\u-9205?"));   // U+2000B
    // One \row per table row: header plus two data rows.
    QCOMPARE(rtf.count("\\row"), 3);
    // Balanced braces.
    int depth = 0;
    // Skips the character after each backslash so escaped braces such as \{ are not counted. Depth
    // must never go negative and must end at zero.
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf.at(i) == '\\') { ++i; continue; }
        depth += rtf.at(i) == '{' ? 1 : rtf.at(i) == '}' ? -1 : 0;
        QVERIFY(depth >= 0);
    }
    QCOMPARE(depth, 0);
}

// Text export is UTF-8 with a byte order mark, CRLF line ends and tab-separated fields. Values are
// written as displayed, with no escaping: amounts get currency and grouping, and counts get their
// suffix.
void TestGridExport::textIsTabSeparatedUtf8()
{
    const QString path = m_dir.filePath(QStringLiteral("t.txt"));
    QVERIFY(writeGridFile(m_model, QStringLiteral("借阅"), QStringLiteral("txt"), path));
    const QByteArray bytes = readFile(path);
    // EF BB BF is the UTF-8 encoding of the byte order mark; mid(3) drops it before decoding.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).split(QLatin1Char('\t')),
             (QStringList{QStringLiteral("图书名称"), QStringLiteral("借阅租金"), QStringLiteral("借阅天数"), QStringLiteral("借出日期")}));
    QCOMPARE(lines.at(1).split(QLatin1Char('\t')),
             (QStringList{QStringLiteral("<红楼梦> & \"O'Brien\""), QStringLiteral("￥1,234.50"), QStringLiteral("7天"),
                          QStringLiteral("2024-03-01")}));
    // A tab inside a value cannot shift the columns.
    QCOMPARE(lines.at(2).split(QLatin1Char('\t')).size(), 4);
    // The value's tab came out as a space, so the second row still has four fields.
    QCOMPARE(lines.at(2).split(QLatin1Char('\t')).at(0), QStringLiteral("{a}\\b 𠀋"));
}

void TestGridExport::hiddenColumnsAreNotWritten()
{
    // Starting order: 名称, 租金, 天数, 日期. Hiding index 1 (租金) and moving index 3 (日期) to 0 gives 日期,
    // 名称, 租金, 天数. Writing only visible columns yields the three headers expected below.
    m_model.setColumnVisible(1, false);
    m_model.moveColumn(3, 0);
    const QString path = m_dir.filePath(QStringLiteral("v.txt"));
    QVERIFY(writeGridFile(m_model, QStringLiteral("借阅"), QStringLiteral("txt"), path));
    const QStringList lines = QString::fromUtf8(readFile(path).mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.at(0), QStringLiteral("借出日期\t图书名称\t借阅天数"));
    // No currency sign anywhere proves the hidden money column's values were skipped as well as
    // its header.
    QVERIFY(!lines.join(QString()).contains(QStringLiteral("￥")));
}

// The chosen name has no extension, so the export targets chosen + ".htm", which is created first
// with the content "old".
void TestGridExport::existingFileReplacedOnlyAfterYes()
{
    RecordingSink sink;
    const QString chosen = m_dir.filePath(QStringLiteral("same"));
    const QString path = chosen + QStringLiteral(".htm");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();

    // Answering no to the overwrite question must leave the file untouched and show exactly one
    // yes/no message naming the full path.
    sink.answers.enqueue(false);
    QVERIFY(!exportGridTo(m_model, QStringLiteral("借阅"), QStringLiteral("htm"), chosen, sink, true));
    QCOMPARE(readFile(path), QByteArray("old"));
    QCOMPARE(sink.entries.size(), 1);
    QCOMPARE(sink.lastText(), QStringLiteral("有同名文件:\n\n\"") + path + QStringLiteral("\"\n\n已经存在,是否替换原有文件？"));
    QCOMPARE(sink.lastKind(), RecordingSink::YesNo);

    sink.clear();
    // Answers are consumed in order: the first reply goes to the overwrite question, the second to
    // the question of opening the file.
    sink.answers.enqueue(true);   // replace
    sink.answers.enqueue(false);  // do not open
    QVERIFY(exportGridTo(m_model, QStringLiteral("借阅"), QStringLiteral("htm"), chosen, sink, true));
    QVERIFY(readFile(path).contains("<table"));
    QCOMPARE(sink.entries.size(), 2);
    // Success leads to a second message, the open question, with the written path; its "no" answer
    // means nothing is opened.
    QCOMPARE(sink.lastText(), QStringLiteral("文件成功导出!\n\n导出路径为：\"") + path
                                  + QStringLiteral("\"\n\n是否马上打开查看所导出的文件？"));

    // A folder that cannot be written: an error message, no success question.
    sink.clear();
    // The target folder does not exist, so no overwrite question comes up. The failed write gives
    // one error message and no success question.
    QVERIFY(!exportGridTo(m_model, QStringLiteral("借阅"), QStringLiteral("xls"), m_dir.filePath(QStringLiteral("no/such/dir/x")), sink, true));
    QCOMPARE(sink.entries.size(), 1);
    QCOMPARE(sink.lastKind(), RecordingSink::Error);
}

// A grid with columns but no rows must only warn, without asking for or creating a file; the
// folder listing before and after must match.
void TestGridExport::emptyGridWarnsAndWritesNothing()
{
    RecordingSink sink;
    DataGrid grid;
    grid.setColumns(columns());
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    exportGrid(grid, QStringLiteral("借阅"), QStringLiteral("xls"), sink);
    QCOMPARE(sink.texts(), QStringList{QStringLiteral("当前数据为空，没有可进行数据导出的对象！")});
    QCOMPARE(sink.lastKind(), RecordingSink::Warning);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
}

// openExportedFile hands the file's URL to the opener it is given. The factory builds openers that
// record the URL and report success or failure as asked.
void TestGridExport::openingWithoutAProgramSaysWhereTheFileIs()
{
    const QString path = m_dir.filePath(QStringLiteral("导出借阅为Excel文件.xlsx"));
    QVERIFY(writeGridFile(m_model, QStringLiteral("借阅"), QStringLiteral("xls"), path));
    RecordingSink sink;
    QUrl asked;
    auto opener = [&asked](bool opens) {
        return [&asked, opens](const QUrl &url) {
            asked = url;
            return opens;
        };
    };
    // A program opened it: nothing more to say.
    QVERIFY(openExportedFile(path, sink, opener(true)));
    QCOMPARE(asked, QUrl::fromLocalFile(path));
    QVERIFY(sink.entries.isEmpty());

    // None is associated with the file: the operator learns so, and where the file is.
    QVERIFY(!openExportedFile(path, sink, opener(false)));
    QCOMPARE(sink.entries.size(), 1);
    QCOMPARE(sink.lastKind(), RecordingSink::Warning);
    QVERIFY2(sink.lastText().contains(QStringLiteral("没有可以打开此类文件的程序")), qPrintable(sink.lastText()));
    QVERIFY2(sink.lastText().contains(QDir::toNativeSeparators(path)), qPrintable(sink.lastText()));
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
