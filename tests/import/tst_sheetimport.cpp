/*
 * Tests reading spreadsheets into SheetData: xlsx files written with libxlsxwriter, an xls sample,
 * and CSV in UTF-8 and GBK. It then imports their rows through SheetImport into the book, magazine
 * and reader tables of a test database, and drives the same steps through the SheetImportScreen
 * window. Each import test reads a sheet and calls setSheet with the title row and first data row.
 * It then feeds rows to importSlice, which appends one SheetRowOutcome per sheet row, with a
 * reason when the row fails. The tests check the stored columns with SQL afterwards. QANDOR_TESTDB
 * supplies the database and the message sink whose last text some checks read.
 */
#include "data/gbk.h"
#include "data/money.h"
#include "import/sheetimport.h"
#include "import/sheetimportscreen.h"
#include "data/readerpassword.h"

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include "support/testdb.h"

#include <QtTest>
#include <QSpinBox>
#include <xlsxwriter.h>

using namespace qandor;
using namespace qandor::test;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// A cell to write: text, a number, a date (written with a date format), a
// boolean, or a formula with its cached result.
struct Put {
    enum Kind { Text, Number, Date, Bool, Formula } kind;
    QString text;
    // Holds the value of a Number, the 0 or 1 of a Bool, or the cached result of a Formula. text
    // holds a Text value, an ISO date or a formula.
    double number = 0;
};
// Shorthands for the three kinds most rows use; Bool and Formula cells are built inline where they
// are needed.
Put str(const char *v) { return {Put::Text, s(v)}; }
Put n(double v) { return {Put::Number, {}, v}; }
Put d(const char *iso) { return {Put::Date, s(iso)}; }

// Writes sheets of (row, column, cell) entries; `active` is the tab the
// workbook opens on.
void writeXlsx(const QString &path, const QList<QList<std::tuple<int, int, Put>>> &sheets, int active = 0)
{
    // Row and column numbers in the entries count from 1, matching SheetData.cell, and are shifted
    // to libxlsxwriter's zero-based numbers below. Sheets are named 表1, 表2 and so on in tab order.
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    lxw_format *date = workbook_add_format(wb);
    // Date cells get a custom number format with year, month and day characters. The reader must
    // still see them as dates, not as formatted text.
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    QList<lxw_worksheet *> ws;
    for (int i = 0; i < sheets.size(); ++i)
        ws << workbook_add_worksheet(wb, QStringLiteral("表%1").arg(i + 1).toUtf8().constData());
    for (int i = 0; i < sheets.size(); ++i)
        for (const auto &[r, c, p] : sheets.at(i)) {
            const QByteArray text = p.text.toUtf8();
            switch (p.kind) {
            case Put::Text: worksheet_write_string(ws[i], lxw_row_t(r - 1), lxw_col_t(c - 1), text.constData(), nullptr); break;
            case Put::Number: worksheet_write_number(ws[i], lxw_row_t(r - 1), lxw_col_t(c - 1), p.number, nullptr); break;
            case Put::Bool: worksheet_write_boolean(ws[i], lxw_row_t(r - 1), lxw_col_t(c - 1), int(p.number), nullptr); break;
            case Put::Formula:
                worksheet_write_formula_num(ws[i], lxw_row_t(r - 1), lxw_col_t(c - 1), text.constData(), nullptr, p.number);
                break;
            case Put::Date: {
                const QDate day = QDate::fromString(p.text, Qt::ISODate);
                // Only the day is written; the time part is always midnight.
                lxw_datetime dt{day.year(), day.month(), day.day(), 0, 0, 0};
                worksheet_write_datetime(ws[i], lxw_row_t(r - 1), lxw_col_t(c - 1), &dt, date);
                break;
            }
            }
        }
    // Marks the chosen tab as the one the workbook opens on, which the active-sheet test relies
    // on.
    worksheet_activate(ws[active]);
    // workbook_close writes the file. A failure records a test failure, though the caller goes on.
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
}

// Places the cells of one row in columns 1, 2 and so on. Empty Text cells are left out so they
// stay blank in the file, while the cells after them keep their column.
QList<std::tuple<int, int, Put>> rowOf(int r, const QList<Put> &cells)
{
    QList<std::tuple<int, int, Put>> out;
    for (int c = 0; c < cells.size(); ++c)
        if (!(cells[c].kind == Put::Text && cells[c].text.isEmpty()))
            out.append({r, c + 1, cells[c]});
    return out;
}

// Imports two rows per importSlice call, so even short sheets span several slices. importSlice
// appends outcomes to out, and the loop stops at the first slice that returns false.
QList<SheetRowOutcome> importAll(SheetImport &import)
{
    QList<SheetRowOutcome> out;
    for (int i = 0; i < import.rowCount(); i += 2)
        if (!import.importSlice(i, 2, out))
            break;
    return out;
}

} // namespace

class TestSheetImport : public QObject {
    Q_OBJECT
private slots:
    void xlsxCellsAsTheFileHoldsThem();
    void xlsxActiveSheetIsRead();
    void xlsxMergedRowsEachGetTheValue();
    void xlsReadThroughFreeXl();
    void csvInUtf8AndGbkGiveTheSameRows();
    void notASpreadsheetIsRefused_data();
    void notASpreadsheetIsRefused();
    void booksByPositionWithDefaults();
    void badCellsFailTheirRowOnly();
    void repeatedNumberIsWrittenOnce_data();
    void repeatedNumberIsWrittenOnce();
    void magazinesFillThePlainIssn();
    void readersGetTheEditorsChecks();
    void importedReadersCannotLogInOnTheWeb();
    void moreColumnsThanTheTableAreRefused();
    void dateText_data();
    void dateText();
    void screenShowsBothListsAndTheOutcome();
    void screenTakesNewRowSettingsAtOnce();
};

// Row 1 holds each cell kind, and row 3 follows an empty row 2. Numbers read as plain text with no
// exponent or trailing zeros: the 13-digit ISBN stays whole and 12.5 stays 12.5. The date keeps
// kind Date and its day, the boolean reads 1, and the formula reads its cached 3. rowCount reaches
// row 3 and counts the gap.
void TestSheetImport::xlsxCellsAsTheFileHoldsThem()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(s("a.xlsx"));
    Put formula{Put::Formula, s("=1+2"), 3};
    Put yes{Put::Bool, {}, 1};
    writeXlsx(path, {rowOf(1, {str("甲"), n(9787111071273.0), n(12.5), d("2009-05-01"), yes, formula}) + rowOf(3, {str(""), str(""), str("隔行")})});
    SheetData sheet;
    QString error;
    QVERIFY2(readSpreadsheet(path, sheet, &error), qPrintable(error));
    QCOMPARE(sheet.cell(1, 1).text, s("甲"));
    QCOMPARE(sheet.cell(1, 2).text, s("9787111071273"));
    QCOMPARE(sheet.cell(1, 3).text, s("12.5"));
    QCOMPARE(sheet.cell(1, 4).kind, SheetCell::Date);
    QCOMPARE(sheet.cell(1, 4).date, QDate(2009, 5, 1));
    QCOMPARE(sheet.cell(1, 5).text, s("1"));
    QCOMPARE(sheet.cell(1, 6).text, s("3"));
    QVERIFY(sheet.cell(2, 1).isEmpty());
    QVERIFY(sheet.cell(3, 1).isEmpty());
    QCOMPARE(sheet.cell(3, 3).text, s("隔行"));
    QCOMPARE(sheet.rowCount(), 3);
}

// A heading is merged across row 1, and class cells are merged down rows 3–5. Every cell of the
// vertical merges gets the value, while only the first cell of the horizontal heading holds text.
void TestSheetImport::xlsxMergedRowsEachGetTheValue()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(s("merged.xlsx"));
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // 图书编号, 图书名称, 标准ISBN, 分类号, 分类名: three books of one class
    // whose class cells are merged down, and a heading merged across.
    worksheet_merge_range(ws, 0, 0, 0, 4, "新书目录", nullptr);
    const char *titles[] = {"图书编号", "图书名称", "标准ISBN", "分类号", "分类名"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(ws, 1, lxw_col_t(c), titles[c], nullptr);
    const char *books[][2] = {{"M1", "围城"}, {"M2", "边城"}, {"M3", "平凡的世界"}};
    for (int r = 0; r < 3; ++r) {
        worksheet_write_string(ws, lxw_row_t(2 + r), 0, books[r][0], nullptr);
        worksheet_write_string(ws, lxw_row_t(2 + r), 1, books[r][1], nullptr);
    }
    // libxlsxwriter takes zero-based first row, first column, last row and last column. Rows 2–4
    // of column 3 here are rows 3–5 of column 4 in the reader's numbers.
    worksheet_merge_range(ws, 2, 3, 4, 3, "I247.5", nullptr);
    worksheet_merge_range(ws, 2, 4, 4, 4, "小说", nullptr);
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);

    SheetData sheet;
    QString error;
    QVERIFY2(readSpreadsheet(path, sheet, &error), qPrintable(error));
    QCOMPARE(sheet.cell(1, 1).text, s("新书目录"));
    QVERIFY(sheet.cell(1, 2).isEmpty());
    for (int r = 3; r <= 5; ++r) {
        QCOMPARE(sheet.cell(r, 4).text, s("I247.5"));
        QCOMPARE(sheet.cell(r, 5).text, s("小说"));
    }
}

// Two sheets with the second one set active: the reader takes the active tab, not the first, and
// reports its name.
void TestSheetImport::xlsxActiveSheetIsRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(s("b.xlsx"));
    writeXlsx(path, {rowOf(1, {str("第一张")}), rowOf(1, {str("第二张")})}, 1);
    SheetData sheet;
    QString error;
    QVERIFY2(readSpreadsheet(path, sheet, &error), qPrintable(error));
    QCOMPARE(sheet.cell(1, 1).text, s("第二张"));
    QCOMPARE(sheet.sheetName, s("表2"));
}

// The xls sample must come through with text such as 00001 keeping its leading zeros and with the
// ISBN in full.
void TestSheetImport::xlsReadThroughFreeXl()
{
    SheetData sheet;
    QString error;
    QVERIFY2(readSpreadsheet(QStringLiteral(QANDOR_MARC_SAMPLES "/books.xls"), sheet, &error), qPrintable(error));
    QCOMPARE(sheet.cell(1, 1).text, s("图书编号"));
    QCOMPARE(sheet.cell(2, 1).text, s("00001"));
    QCOMPARE(sheet.cell(2, 2).text, s("围城"));
    QCOMPARE(sheet.cell(2, 3).text, s("9787020000012"));
    QCOMPARE(sheet.cell(3, 2).text, s("边城"));
}

void TestSheetImport::csvInUtf8AndGbkGiveTheSameRows()
{
    // Covers a quoted field with doubled quotes, a quoted line break, a row of empty fields, and
    // both CRLF and LF line ends. Row 3 (',,') counts as a row, but its cells are empty.
    const QString text = s("图书编号,图书名称,内容简介\r\n00001,\"他说\"\"你好\"\"\",\"第一行\n第二行\"\r\n,,\r\n00002,边城,\n");
    SheetData utf8, gbk;
    // Only the UTF-8 copy carries the three leading bytes, so the reader must take them off rather
    // than let them into cell (1,1).
    QVERIFY(readCsv("\xEF\xBB\xBF" + text.toUtf8(), utf8));
    QVERIFY(readCsv(toGbk(text), gbk));
    QCOMPARE(utf8.rowCount(), 4);
    QCOMPARE(gbk.rowCount(), 4);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c)
            QCOMPARE(gbk.cell(r, c).text, utf8.cell(r, c).text);
    QCOMPARE(utf8.cell(1, 1).text, s("图书编号"));
    QCOMPARE(utf8.cell(2, 2).text, s("他说\"你好\""));
    QCOMPARE(utf8.cell(2, 3).text, s("第一行\n第二行"));
    QVERIFY(utf8.cell(3, 1).isEmpty());
    QCOMPARE(utf8.cell(4, 2).text, s("边城"));
}

// Each row holds bytes that do not match the file's extension, or whose container is broken. Each
// must be refused with an error naming the file.
void TestSheetImport::notASpreadsheetIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("text named .xlsx") << QByteArray("hello") << s("x.xlsx");
    QTest::newRow("broken zip") << QByteArray("PK\x03\x04garbage", 11) << s("x.xlsx");
    QTest::newRow("broken compound file") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1junkjunk", 16) << s("x.xls");
}

void TestSheetImport::notASpreadsheetIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    SheetData sheet;
    QString error;
    QVERIFY(!readSpreadsheet(f.fileName(), sheet, &error));
    QVERIFY2(error.contains(name), qPrintable(error));
}

void TestSheetImport::booksByPositionWithDefaults()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    const QString path = dir.filePath(s("books.xlsx"));
    // Title in row 3, data from row 4; an empty row in between is skipped.
    writeXlsx(path, {rowOf(1, {str("馆藏清单")}) + rowOf(3, {str("图书编号"), str("图书名称"), str("标准ISBN"), str("分类号"), str("分类名"),
                                                       str("种次号"), str("索书号"), str("作者信息"), str("定价"), str("出版社")})
                     + rowOf(4, {str("A001"), str("It's \"quoted\"; drop table 图书资料;--"), str("7-02-000001-7"), str("I247"), str(""),
                                 str(""), str(""), str(""), str(""), str("人民文学出版社")})
                     + rowOf(6, {str("A002"), str("边城"), n(9787532712342.0), str(""), str(""), n(3), str(""), str(""), n(18.5)})});
    SheetData sheet;
    QString error;
    QVERIFY(readSpreadsheet(path, sheet, &error));
    // setToday fixes the date written to 入库时间 when the sheet gives none, so the check below can
    // compare it.
    SheetImport import(t.db(), t.sink, sheetTarget(SheetTarget::Books));
    import.setToday(QDate(2026, 3, 9));
    // ISBN and 状态 are not offered as sheet columns. The checks below show ISBN filled from 标准ISBN
    // with the hyphens removed, and 状态 set to 在馆.
    QVERIFY(!import.columnNames().contains(s("ISBN")));
    QVERIFY(!import.columnNames().contains(s("状态")));
    // Title row 3 and data from row 4 give ten titles and two data rows, because the empty row 5
    // is skipped. The second outcome reports sheet row 6.
    QVERIFY(import.setSheet(sheet, 3, 4));
    QCOMPARE(import.titles().size(), 10);
    QCOMPARE(import.rowCount(), 2);
    const QList<SheetRowOutcome> out = importAll(import);
    QCOMPARE(out.size(), 2);
    QVERIFY2(out[0].imported, qPrintable(out[0].reason));
    QVERIFY2(out[1].imported, qPrintable(out[1].reason));
    QCOMPARE(out[1].row, 6);
    QSqlQuery q = t.db().exec(s("select 图书编号,图书名称,ISBN,种次号,定价,分类名,入库时间,状态,出版年 from 图书资料 order by 图书编号"));
    QVERIFY(q.next());
    // The title with quotes and SQL text is stored exactly as written.
    QCOMPARE(q.value(1).toString(), s("It's \"quoted\"; drop table 图书资料;--"));
    QCOMPARE(q.value(2).toString(), s("7020000017")); // a wrong check digit is kept as written
    // Blank cells give defaults: 种次号 0, an empty price, and an empty but non-null 分类名.
    QCOMPARE(q.value(3).toInt(), 0);
    QCOMPARE(Money::fromVariant(q.value(4)), Money());
    QCOMPARE(q.value(5).toString(), QString());
    QVERIFY(!q.value(5).isNull());
    QCOMPARE(toDate(q.value(6)), QDate(2026, 3, 9));
    QCOMPARE(q.value(7).toString(), s("在馆"));
    QVERIFY(q.value(8).isNull()); // beyond the sheet's columns: the table default
    QVERIFY(q.next());
    // A numeric ISBN cell is stored as its digits, and the number 18.5 as the price 18.50.
    QCOMPARE(q.value(2).toString(), s("9787532712342"));
    QCOMPARE(q.value(3).toInt(), 3);
    QCOMPARE(Money::fromVariant(q.value(4)).toString(), s("18.50"));
}

// Each bad cell fails only its own row, with a reason that starts with the column name in
// brackets. The rows around it still go in. The existing B9 is neither replaced nor duplicated, a
// blank number is refused, and a 300-character title breaks the 255 limit. The table ends with
// three books: B1, B5 and the old B9.
void TestSheetImport::badCellsFailTheirRowOnly()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    t.db().exec(s("insert into 图书资料 (图书编号,图书名称) values ('B9','旧书')"));
    SheetData sheet;
    // 图书编号,图书名称,标准ISBN,分类号,分类名,种次号,索书号,作者信息,定价,出版社,出版地,出版年,页码,存放位置,开本,语种,配送物品,版次,所属丛书,印刷版面,内容简介,批次,备注信息,密级,拼音简码
    const QString csv = s("图书编号,图书名称,标准ISBN,分类号,分类名,种次号,索书号,作者信息,定价\n"
                          "B1,好书,,,,1,,,1.00\n"
                          "B2,坏种次号,,,,abc,,,\n"
                          "B3,坏定价,,,,,,,一元\n"
                          "B9,重号,,,,,,,\n"
                          ",无编号,,,,,,,\n"
                          "B4,")
        + QString(300, QChar(0x4e66)) + s(",,,,,,,\nB5,又一本好书,,,,2,,,2\n");
    QVERIFY(readCsv(csv.toUtf8(), sheet));
    SheetImport import(t.db(), t.sink, sheetTarget(SheetTarget::Books));
    QVERIFY(import.setSheet(sheet, 1, 2));
    const QList<SheetRowOutcome> out = importAll(import);
    QCOMPARE(out.size(), 7);
    const QStringList reasons{out[1].reason, out[2].reason, out[3].reason, out[4].reason, out[5].reason};
    QVERIFY(out[0].imported);
    QVERIFY2(reasons[0].startsWith(s("[种次号]")), qPrintable(reasons[0]));
    QVERIFY2(reasons[1].startsWith(s("[定价]")), qPrintable(reasons[1]));
    QCOMPARE(reasons[2], s("编号已存在：B9"));
    QCOMPARE(reasons[3], s("[图书编号]不能为空"));
    QCOMPARE(reasons[4], s("[图书名称]超过255个字符"));
    QVERIFY(out[6].imported);
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料")).toInt(), 3);
    QCOMPARE(t.db().scalar(s("select 图书名称 from 图书资料 where 图书编号='B9'")).toString(), s("旧书"));
}

void TestSheetImport::repeatedNumberIsWrittenOnce_data()
{
    QTest::addColumn<int>("slice");
    // Rows go to the database many to a statement: a number repeated in the
    // same statement must fail like one repeated across transactions.
    QTest::newRow("one transaction") << 1000;
    QTest::newRow("a transaction a row") << 1;
    QTest::newRow("two rows a transaction") << 2;
}

// Whatever the slice size, the first copy of a repeated number wins and each later copy fails with
// 编号已存在, as C9 does because it is already in the table. out holds exactly one outcome per sheet
// row.
void TestSheetImport::repeatedNumberIsWrittenOnce()
{
    QFETCH(int, slice);
    QANDOR_TESTDB(t);
    t.createDelivered();
    t.db().exec(s("insert into 图书资料 (图书编号,图书名称) values ('C9','旧书')"));
    SheetData sheet;
    QVERIFY(readCsv(s("图书编号,图书名称\nC1,甲\nC1,乙\nC2,丙\nC9,丁\nC2,戊\nC3,己\n").toUtf8(), sheet));
    SheetImport import(t.db(), t.sink, sheetTarget(SheetTarget::Books));
    QVERIFY(import.setSheet(sheet, 1, 2));
    QList<SheetRowOutcome> out;
    // A slice of 1000 runs past the six rows, so importSlice must stop at the sheet's end and
    // still return true.
    for (int i = 0; i < import.rowCount(); i += slice)
        QVERIFY(import.importSlice(i, slice, out));
    QCOMPARE(out.size(), 6);
    const QStringList reasons{out[0].reason, out[1].reason, out[2].reason, out[3].reason, out[4].reason, out[5].reason};
    QCOMPARE(reasons, (QStringList{QString(), s("编号已存在：C1"), QString(), s("编号已存在：C9"), s("编号已存在：C2"), QString()}));
    const QList<bool> imported{out[0].imported, out[1].imported, out[2].imported, out[3].imported, out[4].imported, out[5].imported};
    QCOMPARE(imported, (QList<bool>{true, false, true, false, false, true}));
    QSqlQuery q = t.db().exec(s("select 图书编号,图书名称 from 图书资料 order by 图书编号"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    QCOMPARE(rows, (QStringList{s("C1:甲"), s("C2:丙"), s("C3:己"), s("C9:旧书")}));
}

// 标准ISSN 1005-1899 fills the plain ISSN column as 10051899 when the sheet's ISSN is empty, while a
// given ISSN such as 10030824X is kept. 2009年5月1日 is parsed as a date, and the impossible
// 2009-02-30 fails its row with a reason on 出版日期.
void TestSheetImport::magazinesFillThePlainIssn()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    SheetData sheet;
    QVERIFY(readCsv(s("期刊编号,期刊名称,标准ISSN,ISSN,刊期类别,刊次,总刊次,分类号,分类名,主编信息,定价,出版社,出版地,出版日期\n"
                      "M1,读者,1005-1899,,月刊,,,,,,8,,,2009年5月1日\n"
                      "M2,故事会,1003-0824,10030824X,,,,,,,,,,\n"
                      "M3,坏日期,,,,,,,,,,,,2009-02-30\n")
                        .toUtf8(),
                    sheet));
    SheetImport import(t.db(), t.sink, sheetTarget(SheetTarget::Magazines));
    QVERIFY(import.setSheet(sheet, 1, 2));
    const QList<SheetRowOutcome> out = importAll(import);
    QVERIFY(out[0].imported && out[1].imported);
    QVERIFY2(out[2].reason.startsWith(s("[出版日期]")), qPrintable(out[2].reason));
    QSqlQuery q = t.db().exec(s("select ISSN,出版日期,状态 from 期刊资料 order by 期刊编号"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), s("10051899"));
    QCOMPARE(toDate(q.value(1)), QDate(2009, 5, 1));
    QCOMPARE(q.value(2).toString(), s("在馆"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), s("10030824X"));
    // No date was given, so 出版日期 stays null.
    QVERIFY(q.value(1).isNull());
}

// Two reader types are set up, one with 包租 false and one with it true. The import must apply the
// same checks as the editor.
void TestSheetImport::readersGetTheEditorsChecks()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    t.db().exec(s("insert into 读者类型 (类型名称,包租) values (?,?)"), {s("普通"), t.db().toBind(false)});
    t.db().exec(s("insert into 读者类型 (类型名称,包租) values (?,?)"), {s("包月"), t.db().toBind(true)});
    SheetImport import(t.db(), t.sink, sheetTarget(SheetTarget::Readers));
    // Password and photo are not offered as sheet columns, even before any sheet is set.
    QVERIFY(!import.columnNames().contains(s("密码")));
    QVERIFY(!import.columnNames().contains(s("照片")));
    SheetData sheet;
    QVERIFY(readCsv(s("编号,姓名,性别,类型,押金,有效期限制,截止日期,单位部门,出生日期,办证日期\n"
                      "R1,张三,男,普通,50,有,2027-01-01,,,2026/3/1\n"
                      "R2,李四,女,包月,,,,,,\n"
                      "R3,王五,男,不存在的类型,,,,,,\n")
                        .toUtf8(),
                    sheet));
    QVERIFY(import.setSheet(sheet, 1, 2));
    const QList<SheetRowOutcome> out = importAll(import);
    QVERIFY2(out[0].imported, qPrintable(out[0].reason));
    QVERIFY(out[1].imported);
    // An unknown type fails the row, and the reason names the type as written.
    QVERIFY2(out[2].reason.contains(s("不存在的类型")), qPrintable(out[2].reason));
    QSqlQuery q = t.db().exec(s("select 状态,密码,办证日期,押金,借阅次数 from 读者资料 order by 编号"));
    QVERIFY(q.next());
    // The type with 包租 false gives 正常 and the 包租 type gives 等待. Deposit 50 reads back as 50.00,
    // the borrow count starts at 0, and 2026/3/1 is stored as the issue date.
    QCOMPARE(q.value(0).toString(), s("正常"));
    QCOMPARE(q.value(1).toString(), s("tulm"));
    QCOMPARE(toDate(q.value(2)), QDate(2026, 3, 1));
    QCOMPARE(Money::fromVariant(q.value(3)).toString(), s("50.00"));
    QCOMPARE(q.value(4).toInt(), 0);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), s("等待"));
    QVERIFY(q.value(2).isNull());
}

// An imported reader has the public default, which never logs in on the
// web; importing the file again leaves a reader's own password alone.
void TestSheetImport::importedReadersCannotLogInOnTheWeb()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    t.db().exec(s("insert into 读者类型 (类型名称,包租) values (?,?)"), {s("普通"), t.db().toBind(false)});
    // Each call builds a fresh SheetImport and sheet. The QVERIFYs sit in void lambdas because
    // QVERIFY returns from its enclosing function, and this lambda returns a list.
    const auto importRows = [&](const char *rows) {
        SheetImport import(t.db(), t.sink, sheetTarget(SheetTarget::Readers));
        SheetData sheet;
        [&] { QVERIFY(readCsv(QString(s("编号,姓名,性别,类型\n") + s(rows)).toUtf8(), sheet)); }();
        [&] { QVERIFY(import.setSheet(sheet, 1, 2)); }();
        return importAll(import);
    };
    const auto password = [&](const char *number) {
        return t.db().scalar(s("select 密码 from 读者资料 where 编号=?"), {s(number)}).toString();
    };
    QVERIFY(importRows("R1,张三,男,普通\n").first().imported);
    QCOMPARE(ReaderPassword::state(password("R1")), ReaderPassword::State::NoWebLogin);
    // The stored default does not verify even when checked against itself.
    QVERIFY(!ReaderPassword::verify(password("R1"), password("R1")));

    // After the reader sets a password of their own, re-importing R1 fails as a duplicate and
    // leaves that password alone, while the new R4 gets the default.
    const QString own = ReaderPassword::storedOwnPassword(s("读者自己的"));
    t.db().exec(s("update 读者资料 set 密码=? where 编号='R1'"), {own});
    const QList<SheetRowOutcome> again = importRows("R1,张三,男,普通\nR4,赵六,女,普通\n");
    QVERIFY(!again[0].imported);
    QVERIFY2(again[0].reason.contains(s("编号已存在")), qPrintable(again[0].reason));
    QVERIFY(again[1].imported);
    QCOMPARE(password("R1"), own);
    QCOMPARE(ReaderPassword::state(password("R4")), ReaderPassword::State::NoWebLogin);
}

void TestSheetImport::moreColumnsThanTheTableAreRefused()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    SheetData sheet;
    QString header;
    // Thirty header names exceed the reader table. The trailing comma leaves one more empty header
    // cell after 列30.
    for (int i = 1; i <= 30; ++i)
        header += QStringLiteral("列%1,").arg(i);
    QVERIFY(readCsv((header + s("\n1,2\n")).toUtf8(), sheet));
    SheetImport import(t.db(), t.sink, sheetTarget(SheetTarget::Readers));
    // setSheet refuses, and its message names 列30.
    QVERIFY(!import.setSheet(sheet, 1, 2));
    QVERIFY2(t.sink.lastText().contains(s("列30")), qPrintable(t.sink.lastText()));
    // With the title and data rows both 2, the refusal is about row order and names 标题行.
    QVERIFY(!import.setSheet(sheet, 2, 2));
    QVERIFY(t.sink.lastText().contains(s("标题行")));
}

void TestSheetImport::dateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    // dateFromText accepts slashes, Chinese year/month/day text and ISO with a time. It gives a
    // null QDate for an impossible day or for words.
    QTest::newRow("slashes") << "2009/5/1" << QDate(2009, 5, 1);
    QTest::newRow("Chinese") << "2009年5月1日" << QDate(2009, 5, 1);
    QTest::newRow("ISO with time") << "2009-05-01 08:30:00" << QDate(2009, 5, 1);
    QTest::newRow("impossible") << "2009-02-30" << QDate();
    QTest::newRow("words") << "明天" << QDate();
}

void TestSheetImport::dateText()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(dateFromText(text), expected);
}

// The window reads a GBK CSV from disk. Starting before a file is open only puts a message in the
// sink. After openFile, the title list shows four names and the count label shows 2条. The import
// runs without blocking, so QTRY_VERIFY waits for isBusy to clear. The reader without a type fails
// on sheet row 3 with a reason naming 类型, and Escape closes the window.
void TestSheetImport::screenShowsBothListsAndTheOutcome()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    const QString path = dir.filePath(s("readers.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toGbk(s("编号,姓名,性别,类型\r\nR1,张三,男,普通\r\nR2,李四,女,\r\n")));
    f.close();
    t.db().exec(s("insert into 读者类型 (类型名称) values (?)"), {s("普通")});
    SheetImportScreen w(t.db(), t.sink, sheetTarget(SheetTarget::Readers));
    QCOMPARE(w.objectName(), s("frmInputDataByExcel"));
    QCOMPARE(w.windowTitle(), s("读者资料Excel数据导入"));
    w.show();
    QStringList columns;
    for (int i = 0; i < w.columnList()->count(); ++i)
        columns << w.columnList()->item(i)->text();
    // Column names start in table order, and the password and photo columns are left out here too.
    QCOMPARE(columns.mid(0, 4), (QStringList{s("编号"), s("姓名"), s("性别"), s("类型")}));
    QVERIFY(!columns.contains(s("密码")) && !columns.contains(s("照片")));
    w.startImport();
    QVERIFY(t.sink.lastText().startsWith(s("Excel数据字段值为空")));
    QVERIFY(w.openFile(path));
    QCOMPARE(w.titleList()->count(), 4);
    QCOMPARE(w.findChild<QLabel *>(s("MarcDataCountShow"))->text(), s("2条"));
    QCOMPARE(w.findChild<QLabel *>(s("Label5"))->text(), s("Excel文件成功打开！"));
    w.startImport();
    QTRY_VERIFY(!w.isBusy());
    QCOMPARE(w.successList()->topLevelItemCount(), 1);
    QCOMPARE(w.failureList()->topLevelItemCount(), 1);
    QCOMPARE(w.failureList()->topLevelItem(0)->text(0), s("3"));
    QVERIFY(w.failureList()->topLevelItem(0)->text(1).contains(s("类型")));
    QCOMPARE(w.findChild<QLabel *>(s("InputPercentShow"))->text(), s("100%"));
    QVERIFY(t.sink.lastText().startsWith(s("数据导入完毕！")));
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestSheetImport::screenTakesNewRowSettingsAtOnce()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    const QString path = dir.filePath(s("readers.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(s("读者名单\r\n编号,姓名,性别,类型\r\nR1,张三,男,普通\r\nR2,李四,女,普通\r\n").toUtf8());
    f.close();
    t.db().exec(s("insert into 读者类型 (类型名称) values (?)"), {s("普通")});
    SheetImportScreen w(t.db(), t.sink, sheetTarget(SheetTarget::Readers));
    w.show();
    QVERIFY(w.openFile(path));
    // With the starting row settings, only the heading line counts as titles, so the list shows a
    // single name.
    QCOMPARE(w.titleList()->count(), 1);
    auto *titleRow = w.findChild<QSpinBox *>(s("TitleFlag"));
    auto *dataRow = w.findChild<QSpinBox *>(s("DataFlag"));
    auto *count = w.findChild<QLabel *>(s("MarcDataCountShow"));
    // The message count is noted so the test can show that moving the spin boxes reports through
    // the label, not through the sink.
    const qsizetype messages = t.sink.entries.size();
    // Title row first: for a moment it is not above the data row.
    titleRow->setValue(2);
    QCOMPARE(w.titleList()->count(), 0);
    QVERIFY(w.findChild<QLabel *>(s("Label5"))->text().contains(s("数据行位置必须在标题行位置之后")));
    // Data row 3 puts the header line, now the title row 2, above the data. The four titles and 2条
    // appear without any further action.
    dataRow->setValue(3);
    QCOMPARE(w.titleList()->count(), 4);
    QCOMPARE(w.titleList()->item(1)->text(), s("姓名"));
    QCOMPARE(count->text(), s("2条"));
    QCOMPARE(t.sink.entries.size(), messages); // no box at every step
    w.startImport();
    QTRY_VERIFY(!w.isBusy());
    // Both readers are imported, read from the rows after the new title row.
    QCOMPARE(w.successList()->topLevelItemCount(), 2);
    QCOMPARE(t.db().scalar(s("select 姓名 from 读者资料 where 编号='R2'")).toString(), s("李四"));
}

QTEST_MAIN(TestSheetImport)
#include "tst_sheetimport.moc"
