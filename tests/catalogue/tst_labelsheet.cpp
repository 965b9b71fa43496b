/*
 * Tests the label sheet work. LabelSheetLogic checks each typed range, adds it to a shared list of
 * LabelRange, asks before very large totals and prepares LabelCell lists with blank fillers in
 * front. barcodeSheetDocument and spineLabelDocument turn those into a LabelDocument that can be
 * written as PDF. The PDF tests rasterise pages, decode barcodes, read back text and measure where
 * ink falls in millimetres, so they need the PDF tools. LabelSheetScreen and
 * CatalogueManagerScreen are driven through their child widgets and actions, and showDocument is
 * replaced so the document can be checked instead of shown.
 */
#include "catalogue/cataloguemanagerscreen.h"
#include "catalogue/labelprinting.h"
#include "catalogue/labelsheet.h"
#include "catalogue/labelsheetscreen.h"
#include "support/pdfcheck.h"
#include "support/testdb.h"
#include "widgets/datagrid.h"
#include "widgets/pagedlist.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Turns UTF-8 literals into QString.
QString s(const char *t) { return QString::fromUtf8(t); }
using Focus = LabelSheetLogic::Focus;

// One work-table row or one prepared cell, in a form that compares with ==.
struct WorkRow {
    bool filler;
    QString code, name;
    bool operator==(const WorkRow &o) const = default;
};

// Reads the whole work table in ID order, to show that printing leaves its rows as they were.
QList<WorkRow> workTable(Database &db)
{
    QList<WorkRow> out;
    QSqlQuery q = db.exec(s("select 填充,条码,名称 from 条码 order by ID"));
    while (q.next())
        out.append({q.value(0).toBool(), q.value(1).toString(), q.value(2).toString()});
    return out;
}
} // namespace

class TestLabelSheet : public QObject {
    Q_OBJECT
private slots:
    void addRangeChecks_data();
    void addRangeChecks();
    void largeRangesAskAndAbsurdOnesAreRefused();
    void fillerCountFollowsTheSheet_data();
    void fillerCountFollowsTheSheet();
    void largeRangeQuestionCountsTheChosenSheetsPages_data();
    void largeRangeQuestionCountsTheChosenSheetsPages();
    void printTheSameEachTimeLeavingTheWorkTableAlone();
    void emptyListIsRefused();
    void sheetFromRowThreeColumnTwoScans();
    void defaultSheetsCarryThirteenDigitNumbers_data();
    void defaultSheetsCarryThirteenDigitNumbers();
    void spineLabelsPrintEveryCharacter_data();
    void spineLabelsPrintEveryCharacter();
    void screenKeepsTheListAndRefusesPastedLetters();
    void managerLabelsOfPageTwoHoldOnlyPageTwo_data();
    void managerLabelsOfPageTwoHoldOnlyPageTwo();
};

void TestLabelSheet::addRangeChecks_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("codes");   // empty: refused
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    // Both numbers are padded to the width of the longer one, 2 digits for 12, so 8 becomes 08.
    QTest::newRow("width of the longer number")
        << "A" << "" << "8" << "12" << QStringList{s("A08"), s("A09"), s("A10"), s("A11"), s("A12")} << "" << int(Focus::Name);
    // Prefix, suffix and numbers are trimmed: the blank prefix vanishes, 101 sets the width to 3,
    // and 99 becomes 099-X.
    QTest::newRow("suffix, spaces trimmed") << " " << " -X " << " 99 " << "101" << QStringList{s("099-X"), s("100-X"), s("101-X")} << ""
                                            << int(Focus::Name);
    QTest::newRow("first empty") << "" << "" << " " << "5" << QStringList{} << "请您填写起末条码值！" << int(Focus::First);
    QTest::newRow("last empty") << "" << "" << "5" << "" << QStringList{} << "请您填写起末条码值！" << int(Focus::Last);
    // Eleven digits are more than a 32-bit int can hold, so the range is refused with focus on the
    // first field.
    QTest::newRow("overflow") << "" << "" << "99999999999" << "99999999999" << QStringList{} << "条码长度溢出，请缩短条码长度！"
                              << int(Focus::First);
    // 2147483648 is one past the largest 32-bit signed int and is refused, though it has only ten
    // digits.
    QTest::newRow("just above the integer range") << "" << "" << "1" << "2147483648" << QStringList{}
                                                  << "条码长度溢出，请缩短条码长度！" << int(Focus::First);
    QTest::newRow("first greater") << "" << "" << "12" << "8" << QStringList{} << "起末条码值大小设置有误！" << int(Focus::First);
    QTest::newRow("letters") << "" << "" << "12a" << "20" << QStringList{} << "条码值只能由数字0-9组成！" << int(Focus::First);
    // A prefix character that cannot go into a barcode is refused with focus on the name field.
    QTest::newRow("chinese prefix") << "馆" << "" << "1" << "2" << QStringList{} << "“馆”不能印成条形码" << int(Focus::Name);
    // 45 letters plus the 6-digit width of 100000 make 51 characters, one over the 50 the message
    // names; the next row's 44 plus 6 is exactly 50 and is accepted.
    QTest::newRow("longer than the column")
        << QString(45, QLatin1Char('P')) << "" << "1" << "100000" << QStringList{} << "条码长度超过50个字符" << int(Focus::First);
    QTest::newRow("exactly the column")
        << QString(44, QLatin1Char('P')) << "" << "1" << "000001" << QStringList{QString(44, QLatin1Char('P')) + s("000001")} << ""
        << int(Focus::Name);
}

void TestLabelSheet::addRangeChecks()
{
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QStringList, codes);
    QFETCH(QString, message);
    QFETCH(int, focus);
    QANDOR_TESTDB(t);
    QList<LabelRange> ranges;
    LabelSheetLogic logic(t.sink, ranges);
    // Every row uses a name with blanks around it, so each accepted range also checks that the
    // name is trimmed.
    const auto out = logic.addRange({s(" 新书 "), prefix, suffix, first, last});
    QCOMPARE(out.done, !codes.isEmpty());
    QCOMPARE(int(out.focus), focus);
    if (codes.isEmpty()) {
        QCOMPARE(ranges.size(), 0);
        QVERIFY2(t.sink.lastText().startsWith(message), qPrintable(t.sink.lastText()));
        // selectLast is set only for the wrong-order case.
        QCOMPARE(out.selectLast, message == s("起末条码值大小设置有误！"));
        return;
    }
    QVERIFY(t.sink.entries.isEmpty());
    QCOMPARE(ranges.size(), 1);
    QCOMPARE(ranges.first().name, s("新书"));
    QCOMPARE(ranges.first().first, first.trimmed()); // leading zeros kept as typed
    QCOMPARE(ranges.first().codes(), codes);
}

void TestLabelSheet::largeRangesAskAndAbsurdOnesAreRefused()
{
    QANDOR_TESTDB(t);
    QList<LabelRange> ranges;
    LabelSheetLogic logic(t.sink, ranges);
    // 0001 to 0100: width 4, a hundred labels, no question.
    QVERIFY(logic.addRange({{}, {}, {}, s("0001"), s("0100")}).done);
    QCOMPARE(ranges.first().codes().first(), s("0001"));
    QCOMPARE(ranges.first().codes().last(), s("0100"));
    // An empty prefix is stored as NoneMark rather than left empty.
    QCOMPARE(ranges.first().prefix, NoneMark);
    QVERIFY(t.sink.entries.isEmpty());
    // 9,900 more is 10,000 in all: still no question.
    QVERIFY(logic.addRange({{}, s("B"), {}, s("1"), s("9900")}).done);
    QVERIFY(t.sink.entries.isEmpty());
    // One more counts all ranges together: asked, and "cancel" adds nothing.
    t.sink.answers.enqueue(false);
    // false from the queue answers Cancel, so the range is not added and done is false.
    QVERIFY(!logic.addRange({{}, s("C"), {}, s("1"), s("1")}).done);
    QCOMPARE(t.sink.lastKind(), RecordingSink::OkCancel);
    QVERIFY(t.sink.lastText().contains(s("10001")));
    QCOMPARE(ranges.size(), 2);
    t.sink.answers.enqueue(true);
    QVERIFY(logic.addRange({{}, s("C"), {}, s("1"), s("1")}).done);
    // labelCount adds up all ranges: 100 + 9900 + 1.
    QCOMPARE(logic.labelCount(), 10001);
    // Millions are refused without a question.
    t.sink.clear();
    // Refused with a warning alone, so the list keeps its three ranges.
    QVERIFY(!logic.addRange({{}, s("D"), {}, s("1"), s("3000000")}).done);
    QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);
    QCOMPARE(ranges.size(), 3);
}

void TestLabelSheet::fillerCountFollowsTheSheet_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("fillers");
    // The fillers are the places before the chosen one, (row − 1) × columns + (column − 1): 2 × 5
    // + 1 = 11 here, and 11 × 5 + 4 = 59 for row 12, column 5.
    QTest::newRow("row 3 column 2") << "3" << "2" << 5 << 12 << 11;
    QTest::newRow("first place") << "1" << "1" << 5 << 12 << 0;
    QTest::newRow("last place") << "12" << "5" << 5 << 12 << 59;
    QTest::newRow("four columns") << "3" << "2" << 4 << 10 << 9;
    // There is no column 5 on a four-column sheet, so nothing is filled; an empty or non-numeric
    // row likewise gives 0.
    QTest::newRow("column beyond the sheet") << "1" << "5" << 4 << 10 << 0;
    QTest::newRow("empty row") << "" << "2" << 5 << 12 << 0;
    QTest::newRow("not a number") << "x" << "2" << 5 << 12 << 0;
}

void TestLabelSheet::fillerCountFollowsTheSheet()
{
    QFETCH(QString, row);
    QFETCH(QString, column);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, fillers);
    QCOMPARE(LabelSheetLogic::fillerCount(row, column, columns, rows), fillers);
}

void TestLabelSheet::largeRangeQuestionCountsTheChosenSheetsPages_data()
{
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QString>("pages");
    // 100,000 labels: pages of the sheet chosen, the last one partly used.
    QTest::newRow("5 x 12") << 0 << s("1667页");
    QTest::newRow("5 x 13") << 1 << s("1539页");
    QTest::newRow("3 x 8") << 3 << s("4167页");
}

void TestLabelSheet::largeRangeQuestionCountsTheChosenSheetsPages()
{
    QFETCH(int, sheet);
    QFETCH(QString, pages);
    RecordingSink sink;
    QList<LabelRange> ranges;
    // Through the screen, so the sheet chosen there is the one counted.
    LabelSheetScreen screen(sink, ranges, nullptr);
    screen.findChild<QComboBox *>(s("TemplateBox"))->setCurrentIndex(sheet);
    // Cancel is queued so the large range is asked about and then dropped.
    sink.answers.enqueue(false);
    QVERIFY(!screen.logic().addRange({{}, {}, {}, s("1"), s("100000")}).done);
    QCOMPARE(sink.lastKind(), RecordingSink::OkCancel);
    QVERIFY2(sink.lastText().contains(pages), qPrintable(sink.lastText()));
}

void TestLabelSheet::printTheSameEachTimeLeavingTheWorkTableAlone()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // Another desk's rows in the shared work table: printing works from
    // memory and neither reads nor replaces them (no write lock is taken).
    t.db().exec(s("insert into 条码 (填充,条码,名称) values (?,?,?)"), {false, s("OLD1"), s("旧")});
    QList<LabelRange> ranges;
    LabelSheetLogic logic(t.sink, ranges);
    QVERIFY(logic.addRange({s("期刊"), s("A"), {}, s("8"), s("9")}).done);
    QVERIFY(logic.addRange({{}, {}, {}, s("7"), s("7")}).done);
    // Two fillers come first, then each range's codes in the order added; the second range has no
    // name, so its name stays empty.
    const QList<WorkRow> expected{{true, {}, {}}, {true, {}, {}}, {false, s("A8"), s("期刊")}, {false, s("A9"), s("期刊")}, {false, s("7"), {}}};
    // Prepared twice to show that preparing neither uses up the ranges nor changes its result.
    for (int round = 0; round < 2; ++round) {
        const auto cells = logic.prepare(2);
        QVERIFY(cells);
        QList<WorkRow> printed;
        for (const LabelCell &c : *cells)
            printed.append({c.filler, c.code, c.name});
        QCOMPARE(printed, expected);
    }
    QCOMPARE(workTable(t.db()), (QList<WorkRow>{{false, s("OLD1"), s("旧")}}));
    QVERIFY(t.sink.entries.isEmpty());
}

void TestLabelSheet::emptyListIsRefused()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    t.db().exec(s("insert into 条码 (填充,条码) values (?,?)"), {false, s("KEEP")});
    QList<LabelRange> ranges;
    LabelSheetLogic logic(t.sink, ranges);
    // With no ranges, prepare gives nothing and reports why, and the row already in the table
    // stays.
    QVERIFY(!logic.prepare(0));
    QCOMPARE(t.sink.lastText(), s("请先添加条码信息！"));
    QCOMPARE(workTable(t.db()).size(), 1);
    // Removing index 0 from an empty list is refused with its own message.
    QVERIFY(!logic.removeRange(0).done);
    QCOMPARE(t.sink.lastText(), s("请您选中所要删除的数据！"));
}

void TestLabelSheet::sheetFromRowThreeColumnTwoScans()
{
    // Without the PDF tools the test fails here rather than passing unchecked.
    QVERIFY(pdfToolsPresent());
    QANDOR_TESTDB(t);
    t.createDelivered();
    QList<LabelRange> ranges;
    LabelSheetLogic logic(t.sink, ranges);
    QVERIFY(logic.addRange({s("新到图书"), s("A"), {}, s("8"), s("12")}).done);
    QVERIFY(logic.addRange({{}, {}, {}, s("0001"), s("0050")}).done);
    // The first template has 5 columns, as the filler count of 11 for row 3, column 2 shows.
    const LabelTemplate sheet = labelSheetTemplates().first();
    const int fillers = LabelSheetLogic::fillerCount(s("3"), s("2"), sheet.columns, sheet.rows);
    QCOMPARE(fillers, 11);
    const auto cells = logic.prepare(fillers);
    QVERIFY(cells);
    QStringList textOnly;
    const LabelDocument doc = barcodeSheetDocument(*cells, sheet, {}, &textOnly);
    QVERIFY(textOnly.isEmpty());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(s("sheet.pdf"));
    QVERIFY(doc.writePdf(pdf));
    // The variable's value is joined straight to the file name, so it needs a trailing separator.
    if (qEnvironmentVariableIsSet("QANDOR_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("QANDOR_KEEP_PDF") + s("sheet.pdf"));
    // 11 fillers and 55 labels need 66 places, more than the 60 on one page.
    QCOMPARE(pdfPageCount(pdf), 2);

    // Page 1: 60 places, 11 blank, so 49 labels: A08…A12 and 0001…0044.
    QStringList page1{s("A08"), s("A09"), s("A10"), s("A11"), s("A12")}, page2;
    // 0001 to 0044 fill page 1's remaining 44 places; 0045 to 0050 go to page 2.
    for (int n = 1; n <= 50; ++n)
        (n <= 44 ? page1 : page2) << QString::number(n).rightJustified(4, QLatin1Char('0'));
    // Sorted because the decoded codes are compared in sorted order.
    page1.sort();
    const int dpi = 400;
    const QImage first = rasterisePage(pdf, 1, dpi);
    QCOMPARE(decodeBarcodes(first), page1);
    QCOMPARE(decodeBarcodes(rasterisePage(pdf, 2, dpi)), page2);

    // The name is printed under its labels.
    QCOMPARE(pdfText(pdf, 1).count(s("新到图书")), 5);
    // The first label is in row 3, column 2; the places before it are blank;
    // the last one of the page in row 12, column 5, placed in its cell
    // exactly as the first is in its own.
    auto cellOf = [&](int row, int col) {
        // Zero-based cells: x steps by label width plus the horizontal gap, y by label height
        // alone, so cellOf(2, 1) is row 3, column 2.
        return QRectF(sheet.firstMm.x() + col * (sheet.labelMm.width() + sheet.gapMm.width()),
                      sheet.firstMm.y() + row * sheet.labelMm.height(), sheet.labelMm.width(), sheet.labelMm.height());
    };
    // Scans from the page top to 0.5 mm above the bottom of row 3; any ink found must start no
    // higher than row 3's top.
    const QRectF blank = darkBoxMm(first, QRectF(0, 0, 210, cellOf(2, 0).bottom()).adjusted(0, 0, 0, -0.5), dpi);
    QVERIFY2(blank.isEmpty() || blank.top() >= cellOf(2, 0).top() - 0.1, "something printed before row 3");
    // 0.3 mm insets keep the edges of neighbouring labels out of each cell; column 1 of row 3 is a
    // filler and must stay blank.
    QVERIFY(darkBoxMm(first, cellOf(2, 0).adjusted(0.3, 0.3, -0.3, -0.3), dpi).isEmpty());
    const QRectF a08 = darkBoxMm(first, cellOf(2, 1).adjusted(0.3, 0.3, -0.3, -0.3), dpi);
    QVERIFY(!a08.isEmpty());
    const QRectF last = darkBoxMm(first, cellOf(11, 4).adjusted(0.3, 0.3, -0.3, -0.3), dpi);
    QVERIFY(!last.isEmpty());
    // The offset of each label's ink from the corner of its own cell.
    const QPointF inFirst = a08.topLeft() - cellOf(2, 1).topLeft(), inLast = last.topLeft() - cellOf(11, 4).topLeft();
    // Same text width ("A08" / "0044" differ), so compare the top and the centre.
    QVERIFY2(qAbs(inFirst.y() - inLast.y()) < 0.2, qPrintable(QString::number(inFirst.y()) + s(" / ") + QString::number(inLast.y())));
    QVERIFY(qAbs(a08.center().x() - cellOf(2, 1).center().x()) < 0.3);
    QVERIFY(qAbs(last.center().x() - cellOf(11, 4).center().x()) < 0.3);
}

void TestLabelSheet::defaultSheetsCarryThirteenDigitNumbers_data()
{
    QTest::addColumn<int>("sheet");
    QTest::newRow("5 x 12, 38 mm") << 0;
    QTest::newRow("5 x 13, 38.1 mm") << 1;
}

void TestLabelSheet::defaultSheetsCarryThirteenDigitNumbers()
{
    QFETCH(int, sheet);
    QVERIFY(pdfToolsPresent());
    // ISBN-like numbers (a prefix of nine digits, four typed), under a name
    // too long for one line of the label.
    RecordingSink sink;
    QList<LabelRange> ranges;
    LabelSheetLogic logic(sink, ranges);
    const QString name = s("新到馆藏中文社会科学类图书第二批");
    QVERIFY(logic.addRange({name, s("978702000"), {}, s("2207"), s("2211")}).done);
    const LabelTemplate t = labelSheetTemplates().at(sheet);
    // With columns − 2 fillers, the five labels take the last two places of row 1 and the first
    // three of row 2.
    const auto cells = logic.prepare(t.columns - 2); // the first label near the row's end
    QVERIFY(cells);
    QStringList textOnly, smallNames;
    // Both output lists must stay empty, with every code drawn as a barcode and no name reported.
    const LabelDocument doc = barcodeSheetDocument(*cells, t, {}, &textOnly, &smallNames);
    QVERIFY2(textOnly.isEmpty(), qPrintable(textOnly.join(QLatin1Char(' '))));
    QVERIFY(smallNames.isEmpty());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(s("isbn.pdf"));
    QVERIFY(doc.writePdf(pdf));
    if (qEnvironmentVariableIsSet("QANDOR_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("QANDOR_KEEP_PDF") + s("isbn%1.pdf").arg(sheet));
    QStringList expected;
    // Nine prefix digits plus four typed ones make 9787020002207 to 9787020002211.
    for (int n = 2207; n <= 2211; ++n)
        expected << s("978702000") + QString::number(n);
    const int dpi = 600;
    const QImage page = rasterisePage(pdf, 1, dpi);
    QCOMPARE(decodeBarcodes(page), expected);
    // The whole name is printed on each label (wrapped, not cut off at the
    // label's edges): its characters are all there, and no ink reaches
    // the edges of the labels.
    for (int i = t.columns - 2; i < t.columns + 3; ++i) {
        const QRectF cell = t.cellMm(i);
        // Whitespace is removed so a name wrapped over several lines still matches in one piece.
        const QString text = pdfTextInMm(pdf, 1, cell).remove(QRegularExpression(s("\\s")));
        QVERIFY2(text.contains(name), qPrintable(text));
        const QRectF ink = darkBoxMm(page, cell, dpi);
        QVERIFY(!ink.isEmpty());
        // The ink must keep 0.5 mm clear of every edge.
        QVERIFY2(cell.adjusted(0.5, 0.5, -0.5, -0.5).contains(ink), qPrintable(QString::number(i)));
    }
}

void TestLabelSheet::spineLabelsPrintEveryCharacter_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("classCode");
    QTest::addColumn<bool>("readable");
    QTest::newRow("ISBN and a long class number: smaller") << "9787020002207" << "TP311.138-43" << true;
    QTest::newRow("too long for one line: wrapped") << "LIB2026ABCDEFGHIJ0042" << "I247.57/中国当代小说" << true;
    // Sixty digits cannot fit even when wrapped, so the number is reported as too small to read.
    QTest::newRow("too long even wrapped: small, and warned") << QString(60, QLatin1Char('8')) << "I247" << false;
}

void TestLabelSheet::spineLabelsPrintEveryCharacter()
{
    QFETCH(QString, number);
    QFETCH(QString, classCode);
    QFETCH(bool, readable);
    QVERIFY(pdfToolsPresent());
    QStringList tooSmall;
    // One spine label built from number, title, class code and serial 27; tooSmall receives the
    // numbers that could not be printed readably.
    const LabelDocument doc = spineLabelDocument({{number, s("书名"), classCode, s("27")}}, {}, &tooSmall);
    QCOMPARE(tooSmall, readable ? QStringList{} : QStringList{number});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(s("spine.pdf"));
    QVERIFY(doc.writePdf(pdf));
    if (qEnvironmentVariableIsSet("QANDOR_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("QANDOR_KEEP_PDF") + s("spine-%1.pdf").arg(number.size()));
    const QString text = pdfText(pdf).remove(QRegularExpression(s("\\s")));
    // Number, class code and serial must follow one another once whitespace is dropped.
    QVERIFY2(text.contains(number + classCode + s("27")), qPrintable(text));
    // Text clipped at the label's edge would still be in the PDF's text:
    // the ink must stay clear of the edges.
    const int dpi = 600;
    const QRectF cell = doc.cellMm(0);
    const QRectF ink = darkBoxMm(rasterisePage(pdf, 1, dpi), cell, dpi);
    QVERIFY(!ink.isEmpty());
    // This margin is 1 mm on each side, wider than the 0.5 mm used for the barcode sheets.
    QVERIFY2(cell.adjusted(1, 1, -1, -1).contains(ink), qPrintable(s("%1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
}

void TestLabelSheet::screenKeepsTheListAndRefusesPastedLetters()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QList<LabelRange> ranges;
    {
        LabelSheetScreen screen(t.sink, ranges, nullptr);
        QCOMPARE(screen.objectName(), s("frmtiaoma"));
        QCOMPARE(screen.windowTitle(), s("自制条码"));
        auto *first = screen.findChild<QLineEdit *>(s("Edit5"));
        auto *last = screen.findChild<QLineEdit *>(s("Edit6"));
        // A paste that contains letters leaves the field empty, so the whole paste is refused and
        // not just its letters.
        first->insert(s("12a"));   // a paste of letters is refused
        QCOMPARE(first->text(), QString());
        first->insert(s("1"));
        last->insert(s("3"));
        screen.findChild<QLineEdit *>(s("Edit3"))->setText(s("B"));
        // Adding a range clears the first field, ready for the next range.
        screen.addRange();
        QCOMPARE(screen.findChild<QTreeWidget *>(s("ListView1"))->topLevelItemCount(), 1);
        QCOMPARE(first->text(), QString());
        // The start position offers the sheet's rows and columns.
        QCOMPARE(screen.findChild<QComboBox *>(s("ComboBox1"))->count(), 12);
        QCOMPARE(screen.findChild<QComboBox *>(s("ComboBox2"))->count(), 5);
        auto *templates = screen.findChild<QComboBox *>(s("TemplateBox"));
        templates->setCurrentIndex(2); // four columns, ten rows
        QCOMPARE(screen.findChild<QComboBox *>(s("ComboBox2"))->count(), 4);
        QCOMPARE(screen.findChild<QComboBox *>(s("ComboBox1"))->count(), 10);
    }
    // Opened again in the same run: the list is still there.
    LabelSheetScreen again(t.sink, ranges, nullptr);
    auto *list = again.findChild<QTreeWidget *>(s("ListView1"));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), NoneMark);
    QCOMPARE(list->topLevelItem(0)->text(1), s("B"));
    int shown = 0;
    // Replaced so printing hands over the document instead of showing it.
    again.showDocument = [&](const LabelDocument &doc) { shown = doc.cellCount; };
    again.findChild<QComboBox *>(s("ComboBox1"))->setCurrentIndex(1); // row 2: five blanks
    again.print();
    // Five blanks before row 2, plus the codes 1 to 3.
    QCOMPARE(shown, 5 + 3);
    // Printing never wrote to the work table.
    QVERIFY(workTable(t.db()).isEmpty());
}

void TestLabelSheet::managerLabelsOfPageTwoHoldOnlyPageTwo_data()
{
    QTest::addColumn<bool>("books");
    QTest::newRow("books: number, class, serial") << true;
    QTest::newRow("magazines: number, class, issue") << false;
}

void TestLabelSheet::managerLabelsOfPageTwoHoldOnlyPageTwo()
{
    QFETCH(bool, books);
    QVERIFY(pdfToolsPresent());
    QANDOR_TESTDB(t);
    t.createDelivered();
    // The kind chooses the table and columns; the rows inserted below fill the number, name,
    // class, serial or issue, and status columns of either table.
    const CatalogueManager::Kind &kind = books ? CatalogueManager::Kind::books() : CatalogueManager::Kind::magazines();
    const QString insert = books ? s("insert into 图书资料 (图书编号,图书名称,分类号,种次号,状态) values (?,?,?,?,?)")
                                 : s("insert into 期刊资料 (期刊编号,期刊名称,分类号,刊次,状态) values (?,?,?,?,?)");
    // B0001 to B0005, with serials 11 to 15, all in class I247.
    for (int i = 1; i <= 5; ++i)
        t.db().exec(insert, {s("B%1").arg(i, 4, 10, QLatin1Char('0')), s("图书%1").arg(i), s("I247"), QString::number(10 + i), s("在馆")});
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    // Built with 2 as its last argument; the two numbers read below show that page two holds two
    // of the five rows.
    CatalogueManagerScreen screen(ctx, kind, 2);
    QVERIFY(screen.pages()->next());
    QStringList shownNumbers;
    const PageRows &page = screen.grid()->model()->page();
    for (int r = 0; r < screen.grid()->model()->rowCount(); ++r)
        shownNumbers << page.rows.at(r).at(int(page.columns.indexOf(kind.numCol))).toString();
    QCOMPARE(shownNumbers.size(), 2);
    shownNumbers.sort();

    QTemporaryDir dir;
    QString pdf;
    // Writes to whatever path pdf holds when the action fires, so each trigger below sets pdf
    // first.
    screen.showDocument = [&](const LabelDocument &doc) {
        QVERIFY(doc.writePdf(pdf));
        if (qEnvironmentVariableIsSet("QANDOR_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("QANDOR_KEEP_PDF") + QFileInfo(pdf).fileName());
    };
    QAction *spine = screen.findChild<QAction *>(s("Print_Mark"));
    QAction *codes = screen.findChild<QAction *>(s("Print_Codes"));
    QVERIFY(spine && spine->isEnabled() && codes && codes->isEnabled());

    pdf = dir.filePath(s("spine.pdf"));
    spine->trigger();
    const QString text = pdfText(pdf);
    for (int i = 1; i <= 5; ++i) {
        const QString number = s("B%1").arg(i, 4, 10, QLatin1Char('0'));
        // A number and its serial, 10 + i, appear in the spine PDF exactly when that row was on
        // the shown page.
        QCOMPARE(text.contains(number), shownNumbers.contains(number));
        QCOMPARE(text.contains(QString::number(10 + i)), shownNumbers.contains(number));
    }
    // Only the two labels on page two print class I247.
    QCOMPARE(text.count(s("I247")), 2);

    pdf = dir.filePath(s("codes.pdf"));
    codes->trigger();
    // The barcode sheet holds exactly the shown numbers.
    QCOMPARE(decodeBarcodes(rasterisePage(pdf, 1, 400)), shownNumbers);
    const QString titles = pdfText(pdf);
    for (const QString &n : std::as_const(shownNumbers))
        QVERIFY(titles.contains(s("图书") + QString::number(n.right(1).toInt())));
    QVERIFY(t.sink.entries.isEmpty());
}

// QTEST_MAIN provides the application object the screens need.
QTEST_MAIN(TestLabelSheet)
#include "tst_labelsheet.moc"
