/*
 * Exercises the MARC import of catalogue rows into a throw-away test database. Each case builds
 * rows with the book or magazine helpers, calls MarcImport::prepare once, then feeds the rows
 * through importSlice in slices. It then checks the outcomes, the stored columns and the messages
 * recorded by t.sink. Questions about duplicates are asked during prepare, so their answers must
 * be queued on the sink before it. Some cases open a second connection to stand for another desk,
 * and the last one drives runMarcBatch over a written file and its failure report.
 */
#include "catalogue/catalogueservices.h"
#include "catalogue/itemnumbering.h"
#include "import/marcbatch.h"
#include "import/marcimport.h"
#include "import/marcwriter.h"
#include "data/money.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

// Every table name, column name and expected text below is Chinese, so each literal goes through
// fromUtf8 here.
QString s(const char *text) { return QString::fromUtf8(text); }

// A book list row: 图书名称, 标准ISBN, 分类号, 分类名, 作者信息, 定价, 出版社, 出版地, 出版年, 页码, 开本, 语种, 配送物品, 内容简介
QStringList book(const char *title, const char *isbn, const char *cls, const char *price = "25.00")
{
    // Fourteen empty columns in the list's order; only title, ISBN, class, class name, price and
    // place are filled, so the import meets blanks in every other column.
    QStringList v(14);
    v[0] = s(title);
    v[1] = s(isbn);
    v[2] = s(cls);
    v[3] = s("小说");
    v[5] = s(price);
    v[7] = s("北京");
    return v;
}

// A magazine list row: 期刊名称, 标准ISSN, 刊期类别, 分类号, 分类名, 主编信息, 定价, 出版社, 出版地, 出版时间, 开本, 语种, 附件
QStringList magazine(const char *title, const char *issn, const char *published, const char *extra = "")
{
    // Thirteen empty columns; title, ISSN, frequency, price, publication time and the extra item
    // are filled, the rest stay blank.
    QStringList v(13);
    v[0] = s(title);
    v[1] = s(issn);
    v[2] = s("月刊");
    v[6] = s("8.00");
    v[9] = s(published);
    v[12] = s(extra);
    return v;
}

// Starts slices at 0, 2, 4 and so on, appends every outcome to one list, and stops at the first
// slice importSlice reports as failed; with 5 rows and slice 2 the last call starts at row 4, past
// which only one row is left.
QList<MarcImportOutcome> importAll(MarcImport &import, const QList<QStringList> &rows, qsizetype slice = 2)
{
    QList<MarcImportOutcome> out;
    for (qsizetype i = 0; i < rows.size(); i += slice)
        if (!import.importSlice(i, slice, out))
            break;
    return out;
}

// The table name is pasted into the SQL text, so only fixed names from the test are passed.
int count(Database &db, const char *table) { return db.scalar(QStringLiteral("select count(*) from ") + s(table)).toInt(); }

} // namespace

// Each slot is one Qt Test case; a slot ending in _data supplies the rows for the case of the same
// name.
class TestMarcImport : public QObject {
    Q_OBJECT
private slots:
    void booksGetNumbersCallNumbersAndStatus();
    void magazinesGetDatesAndPlainIssn();
    void reimportAsksOnceAboutDuplicates_data();
    void reimportAsksOnceAboutDuplicates();
    void badRowsFailWithReasonOthersImport();
    void numberTakenByAnotherDeskIsSteppedOver();
    void serialTakenByAnOpenEditorIsNotGivenTwice();
    void numberingRuleThatCannotBeFollowedIsSaidOnce_data();
    void numberingRuleThatCannotBeFollowedIsSaidOnce();
    void databaseFailureLeavesTheSliceUnwritten();
    void publicationDate_data();
    void publicationDate();
    void batchImportReportsWhatWasNotImported();
};

void TestMarcImport::booksGetNumbersCallNumbersAndStatus()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    // An existing book numbered 00041 with class I247.5 and serial 7 makes new numbers start at
    // 00042 and new I247.5 serials at 8.
    db.exec(s("insert into 图书资料 (图书编号,图书名称,分类号,种次号,索书号) values ('00041','旧书','I247.5',7,'I247.5/7')"));
    // A fixed day so the batch column (year and month, 202603) and the stock-in date can be
    // compared exactly.
    const QDate today(2026, 3, 9);
    MarcImport import(db, t.sink, bookMarcProfile());
    import.setToday(today);
    const QList<QStringList> rows{book("围城", "7-111-07127-1", "I247.5", "25.00"), book("边城", "978-7-5327-1234-5", "I247.5", "CNY18.5"),
                                  book("算法", "", "TP3", ""), book("无类", "", "")};
    QVERIFY(import.prepare(rows));
    QCOMPARE(import.duplicateCount(), 0);
    const QList<MarcImportOutcome> out = importAll(import, rows);
    QCOMPARE(out.size(), 4);
    for (const MarcImportOutcome &o : out)
        QCOMPARE(o.status, MarcImportOutcome::Imported);
    // One number per row, consecutive after the highest existing one: 00042 through 00045.
    QCOMPARE(out[0].number, s("00042"));
    QCOMPARE(out[3].number, s("00045"));
    // With no duplicates and working numbering, nothing is asked or reported.
    QVERIFY(t.sink.entries.isEmpty());

    QSqlQuery q = db.exec(s("select 图书编号,状态,种次号,索书号,ISBN,定价,批次,入库时间,出版地 from 图书资料 where 图书编号>'00041' order by 图书编号"));
    // Expected row values in number order: an empty class gives serial 0 and no call number, an
    // empty price is stored as 0.00, and CNY18.5 is read as 18.50.
    struct Expected { const char *number; int serial; const char *call; const char *isbn13; const char *price; };
    // A wrong check digit is kept as the supplier wrote it, never recomputed.
    const Expected expected[] = {{"00042", 8, "I247.5/8", "9787111071273", "25.00"},
                                 {"00043", 9, "I247.5/9", "9787532712345", "18.50"},
                                 {"00044", 1, "TP3/1", "", "0.00"},
                                 {"00045", 0, "", "", "25.00"}};
    for (const Expected &e : expected) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), s(e.number));
        QCOMPARE(q.value(1).toString(), s("在馆"));
        QCOMPARE(q.value(2).toInt(), e.serial);
        QCOMPARE(q.value(3).toString(), s(e.call));
        QCOMPARE(q.value(4).toString(), s(e.isbn13));
        QCOMPARE(Money::fromVariant(q.value(5)).toString(), s(e.price));
        // Batch is the year and month of today: 2026-03 gives 202603.
        QCOMPARE(q.value(6).toString(), s("202603"));
        QCOMPARE(toDate(q.value(7)), today);
        QCOMPARE(q.value(8).toString(), s("北京"));
    }
    QVERIFY(!q.next());
}

// Magazines number from 00001 in an empty table; a publication range yields 1 January of its first
// year.
void TestMarcImport::magazinesGetDatesAndPlainIssn()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    MarcImport import(db, t.sink, magazineMarcProfile());
    const QList<QStringList> rows{magazine("读者", "1005-1899", "1981-", "光盘"), magazine("旧刊", "", "1876-1970"),
                                  magazine("未知", "0000-0001", "199?-")};
    QVERIFY(import.prepare(rows));
    const QList<MarcImportOutcome> out = importAll(import, rows);
    QCOMPARE(out.size(), 3);
    QCOMPARE(out[2].status, MarcImportOutcome::Imported);
    QSqlQuery q = db.exec(s("select 期刊编号,期刊名称,标准ISBN,ISSN,出版日期,配送物品,状态,刊期类别,定价 from 期刊资料 order by 期刊编号"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), s("00001"));
    QCOMPARE(q.value(2).toString(), s("1005-1899"));
    // The ISSN is kept as written in one column and without its hyphen in the other: 1005-1899
    // becomes 10051899.
    QCOMPARE(q.value(3).toString(), s("10051899"));
    QCOMPARE(toDate(q.value(4)), QDate(1981, 1, 1));
    QCOMPARE(q.value(5).toString(), s("光盘"));
    QCOMPARE(q.value(6).toString(), s("在馆"));
    QCOMPARE(q.value(7).toString(), s("月刊"));
    QCOMPARE(Money::fromVariant(q.value(8)).toString(), s("8.00"));
    QVERIFY(q.next());
    QCOMPARE(toDate(q.value(4)), QDate(1876, 1, 1));
    QVERIFY(q.next());
    // The uncertain year 199? gives no date, stored as NULL, yet the row itself still imports.
    QVERIFY(q.value(4).isNull());
}

// Runs the duplicate case once declining the copies and once accepting them.
void TestMarcImport::reimportAsksOnceAboutDuplicates_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("skip") << false;
    QTest::newRow("copies") << true;
}

void TestMarcImport::reimportAsksOnceAboutDuplicates()
{
    QFETCH(bool, answer);
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    // The same books with their ISBNs written another way the second time.
    const QList<QStringList> earlier{book("围城", "7-111-07127-1", "I247.5"), book("边城", "978-7-5063-2512-7", "I247.5")};
    // The first two rows match the earlier books only once ISBNs are compared with hyphens and
    // spaces dropped and ISBN-10 matched against ISBN-13; the third row is new.
    const QList<QStringList> rows{book("围城", "9787111071273", "I247.5"), book("边城", "978 7 5063 2512 7", "I247.5"),
                                  book("新书", "7-5327-0000-1", "I247.5")};
    {
        // The first import lives in its own scope, so it is destroyed before the second one
        // starts.
        MarcImport first(db, t.sink, bookMarcProfile());
        QVERIFY(first.prepare(earlier));
        importAll(first, earlier);
    }
    QCOMPARE(count(db, "图书资料"), 2);
    // Only the second import's messages are counted from here on.
    t.sink.clear();
    // Queued before prepare because the question is asked there, once for both duplicates.
    t.sink.answers.enqueue(answer);
    MarcImport again(db, t.sink, bookMarcProfile());
    QVERIFY(again.prepare(rows));
    QCOMPARE(again.duplicateCount(), 2);
    QCOMPARE(t.sink.entries.size(), 1);
    QCOMPARE(t.sink.entries.first().kind, RecordingSink::YesNo);
    // The question text carries the duplicate count, 2条.
    QVERIFY(t.sink.entries.first().text.contains(s("2条")));
    const QList<MarcImportOutcome> out = importAll(again, rows);
    // Importing the slices asks nothing further.
    QCOMPARE(t.sink.entries.size(), 1);
    const auto expected = answer ? MarcImportOutcome::Imported : MarcImportOutcome::Skipped;
    QCOMPARE(out[0].status, expected);
    QCOMPARE(out[1].status, expected);
    QCOMPARE(out[2].status, MarcImportOutcome::Imported);
    if (!answer)
        QVERIFY(out[0].reason.contains(s("已跳过")));
    // Two earlier books plus the new one give 3; accepting the copies adds 2 more for 5.
    QCOMPARE(count(db, "图书资料"), answer ? 5 : 3);
    // A further copy shares the call number of the copy already there; the new title takes the next serial.
    QSqlQuery q = db.exec(s("select 索书号 from 图书资料 where 图书名称=? order by id"), {s("围城")});
    QStringList calls;
    while (q.next())
        calls << q.value(0).toString();
    QCOMPARE(calls, (answer ? QStringList{s("I247.5/1"), s("I247.5/1")} : QStringList{s("I247.5/1")}));
    // Serials 1 and 2 in I247.5 belong to the two earlier titles, so the new book gets I247.5/3.
    QCOMPARE(db.scalar(s("select 索书号 from 图书资料 where 图书名称=?"), {s("新书")}).toString(), s("I247.5/3"));
}

// Bad rows fail with a reason while the rows around them still import.
void TestMarcImport::badRowsFailWithReasonOthersImport()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    QStringList tooLong = book("地名太长", "", "K");
    // 51 characters, one over the 50 the place of publication may hold.
    tooLong[7] = QString(51, QChar(0x5730));
    // Row 2 has no title and row 5 has a price written as text.
    const QList<QStringList> rows{book("好书", "", "K"), book("", "7-02-000001-7", "K"), tooLong, book("又一本", "", "K"),
                                  book("赠书", "", "K", "赠送")};
    MarcImport import(db, t.sink, bookMarcProfile());
    QVERIFY(import.prepare(rows));
    const QList<MarcImportOutcome> out = importAll(import, rows);
    QCOMPARE(out[0].status, MarcImportOutcome::Imported);
    QCOMPARE(out[1].status, MarcImportOutcome::Failed);
    QVERIFY(out[1].reason.contains(s("题名")));
    QCOMPARE(out[2].status, MarcImportOutcome::Failed);
    QCOMPARE(out[2].reason, s("出版地超过50个字符"));
    QCOMPARE(out[3].status, MarcImportOutcome::Imported);
    // Failed rows use up no number, so the fourth row gets 00002 right after the first.
    QCOMPARE(out[3].number, s("00002"));
    // A price that cannot be read is said, never stored as 0.
    QCOMPARE(out[4].status, MarcImportOutcome::Failed);
    QCOMPARE(out[4].reason, s("定价无法识别：赠送"));
    // Only the two good rows are stored.
    QCOMPARE(count(db, "图书资料"), 2);
}

void TestMarcImport::numberTakenByAnotherDeskIsSteppedOver()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    const QList<QStringList> rows{book("甲", "", ""), book("乙", "", "")};
    MarcImport import(db, t.sink, bookMarcProfile());
    QVERIFY(import.prepare(rows));
    // After prepare, a second connection takes 00001; the import steps over it and does not fail.
    std::unique_ptr<Database> other = t.openSecondConnection();
    QVERIFY(other);
    other->exec(s("insert into 图书资料 (图书编号,图书名称) values ('00001','别的工作站')"));
    const QList<MarcImportOutcome> out = importAll(import, rows);
    QCOMPARE(out[0].status, MarcImportOutcome::Imported);
    QCOMPARE(out[1].status, MarcImportOutcome::Imported);
    // Compared as sets, so which row got 00002 and which got 00003 does not matter.
    QCOMPARE((QSet<QString>{out[0].number, out[1].number}), (QSet<QString>{s("00002"), s("00003")}));
    QCOMPARE(db.scalar(s("select 图书名称 from 图书资料 where 图书编号='00001'")).toString(), s("别的工作站"));
    QCOMPARE(count(db, "图书资料"), 3);
}

void TestMarcImport::serialTakenByAnOpenEditorIsNotGivenTwice()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    const QList<QStringList> rows{book("导入的书", "", "Z99")};
    MarcImport import(db, t.sink, bookMarcProfile());
    QVERIFY(import.prepare(rows));
    // The book editor saving a new title of the same class on another
    // desk, its transaction still open while the import slice runs.
    DeskHoldingRows editor(t, [](Database &other) {
        lockClassSerial(other, s("Z99"));
        int serial = 0;
        QString call;
        makeCallNumber(other, s("Z99"), s("编辑器的书"), serial, call, QString());
        other.exec(s("insert into 图书资料 (图书编号,图书名称,分类号,种次号,索书号) values ('90001','编辑器的书','Z99',?,?)"),
                   {serial, call});
    });
    const QList<MarcImportOutcome> out = importAll(import, rows);
    // An empty string from finish means the editor's side ended without error.
    QCOMPARE(editor.finish(), QString());
    QCOMPARE(out.value(0).status, MarcImportOutcome::Imported);
    QSqlQuery q = db.exec(s("select 图书名称,索书号 from 图书资料 where 分类号='Z99' order by 种次号"));
    QStringList calls;
    while (q.next())
        calls << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    QCOMPARE(calls, (QStringList{s("编辑器的书:Z99/1"), s("导入的书:Z99/2")}));
}

// Two ways the numbering rule cannot be followed: auto-numbering switched off, or the newest
// number not numeric; in both the first row still gets 00008, one past 00007.
void TestMarcImport::numberingRuleThatCannotBeFollowedIsSaidOnce_data()
{
    QTest::addColumn<QString>("newest");
    QTest::addColumn<bool>("autoOn");
    QTest::addColumn<QString>("firstNumber");
    QTest::addColumn<QString>("message");
    QTest::newRow("numbering off") << "00007" << false << "00008" << "自动编号功能已关闭";
    QTest::newRow("newest not a number") << "A-12" << true << "00008" << "不是数字编号";
}

void TestMarcImport::numberingRuleThatCannotBeFollowedIsSaidOnce()
{
    QFETCH(QString, newest);
    QFETCH(bool, autoOn);
    QFETCH(QString, firstNumber);
    QFETCH(QString, message);
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    NumberingSettings settings = loadNumberingSettings(db);
    settings.book.autoOn = autoOn;
    saveNumberingSettings(db, settings);
    // 00007 is always present; the non-numeric newest number is added only for the second data
    // row.
    db.exec(s("insert into 图书资料 (图书编号) values ('00007')"));
    if (newest != s("00007"))
        db.exec(s("insert into 图书资料 (图书编号) values (?)"), {newest});
    const QList<QStringList> rows{book("甲", "", ""), book("乙", "", ""), book("丙", "", "")};
    MarcImport import(db, t.sink, bookMarcProfile());
    QVERIFY(import.prepare(rows));
    const QList<MarcImportOutcome> out = importAll(import, rows);
    // However many rows are imported, the notice is recorded exactly once, as Information.
    QCOMPARE(t.sink.entries.size(), 1);
    QCOMPARE(t.sink.entries.first().kind, RecordingSink::Information);
    QVERIFY2(t.sink.entries.first().text.contains(message), qPrintable(t.sink.entries.first().text));
    QCOMPARE(out[0].status, MarcImportOutcome::Imported);
    QCOMPARE(out[0].number, firstNumber);
    QCOMPARE(out[2].status, MarcImportOutcome::Imported);
}

void TestMarcImport::databaseFailureLeavesTheSliceUnwritten()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    const QList<QStringList> rows{book("甲", "", ""), book("乙", "", ""), book("丙", "", ""), book("丁", "", "")};
    MarcImport import(db, t.sink, bookMarcProfile());
    QVERIFY(import.prepare(rows));
    QList<MarcImportOutcome> out;
    // The first slice is written before the other desk appears, taking 00001 and 00002.
    QVERIFY(import.importSlice(0, 2, out));
    // Another desk holds the next numbers' rows in an open transaction: the
    // second slice runs into it and gives up after the lock time-out.
    std::unique_ptr<Database> other = t.openSecondConnection();
    QVERIFY(other);
    other->begin();
    // The uncommitted row 00004 is one of the numbers the second slice wants, so its write is
    // blocked.
    other->exec(s("insert into 图书资料 (图书编号,图书名称) values ('00004','别的工作站')"));
    // Shortens the lock wait so the blocked write gives up quickly instead of holding up the test.
    db.setLockTimeout(200);
    t.sink.clear();
    // importSlice returns false for the slice that hits the lock, and both of its rows come back
    // as failed.
    QVERIFY(!import.importSlice(2, 2, out));
    // Rollback drops the other desk's row so only the import's own rows are counted below.
    other->rollback();
    // Both slices' outcomes sit in one list: 2 imported, then 2 failed.
    QCOMPARE(out.size(), 4);
    QCOMPARE(out[1].status, MarcImportOutcome::Imported);
    QCOMPARE(out[2].status, MarcImportOutcome::Failed);
    QCOMPARE(out[3].status, MarcImportOutcome::Failed);
    QVERIFY(out[3].reason.startsWith(s("数据库写入失败")));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
    // The operator learns what is saved and how to carry on, not that nothing was written.
    QVERIFY2(t.sink.lastText().contains(s("已导入并保存了2条记录")), qPrintable(t.sink.lastText()));
    QVERIFY(t.sink.lastText().contains(s("跳过")));
    QVERIFY(!t.sink.lastText().contains(s("没有写入任何内容")));
    // The first slice stays; nothing of the second one was written.
    QCOMPARE(count(db, "图书资料"), 2);
    QCOMPARE(db.scalar(s("select count(*) from 图书资料 where 图书名称=?"), {s("丙")}).toInt(), 0);
}

void TestMarcImport::publicationDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    // Only a plain four-digit year is taken: open ranges, closed ranges and brackets give 1
    // January of that year, while a ? in the year or empty text gives an invalid date.
    QTest::newRow("open range") << "2001-" << QDate(2001, 1, 1);
    QTest::newRow("closed range") << "1876-1970" << QDate(1876, 1, 1);
    QTest::newRow("uncertain year") << "199?-" << QDate();
    QTest::newRow("bracketed") << "[1995]" << QDate(1995, 1, 1);
    QTest::newRow("empty") << "" << QDate();
}

void TestMarcImport::publicationDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // Static, so the parsing is checked without a database.
    QCOMPARE(MarcImport::publicationDate(text), expected);
}

void TestMarcImport::batchImportReportsWhatWasNotImported()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    auto rec = [](const char *title, const char *isbn) {
        // 010 holds the ISBN and a CNY20.00 price, 200 the title and 690 the class I247; the 0x1f
        // byte is the MARC subfield delimiter before each code letter.
        return marcRecord({{"010", QByteArray("  \x1f" "a") + isbn + "\x1f" "dCNY20.00"},
                           {"200", QByteArray("1 \x1f" "a") + QByteArray(title)},
                           {"690", "  \x1f" "aI247"}});
    };
    // Five records: the third has no title, a stray CRLF sits between the third and the fourth,
    // and the fifth loses its last 8 bytes.
    const QByteArray bytes = rec("一", "7-111-11111-1") + rec("二", "7-111-11111-2") + rec("", "7-111-11111-3") + "\r\n"
                             + rec("三", "7-111-11111-4") + rec("断", "7-111-11111-5").chopped(8);
    QTemporaryDir dir;
    const QString path = dir.filePath(s("新书.iso"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    MarcBatchSummary sum = runMarcBatch(db, t.sink, bookMarcProfile(), path, {});
    QVERIFY(sum.fileRead);
    QVERIFY(sum.databaseOk);
    // 5 records seen and 4 read, because the cut one cannot be read; 3 imported and 2 failed, the
    // untitled one and the cut one.
    QCOMPARE(sum.records, 5);
    QCOMPARE(sum.read, 4);
    QCOMPARE(sum.imported, 3);
    QCOMPARE(sum.skipped, 0);
    QCOMPARE(sum.failed, 2);
    // The report sits beside the file; one line comes before the failures, then each failure
    // starts with its record's 1-based position and a tab.
    QCOMPARE(sum.failureFile, path + s(".errors.txt"));
    QFile report(sum.failureFile);
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(report.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].startsWith(s("3\t")));
    QVERIFY(lines[1].contains(s("题名")));
    QVERIFY(lines[2].startsWith(s("5\t")));
    QVERIFY(lines[2].contains(s("不完整")));
    // All three stored books got a call number under class I247.
    QCOMPARE(db.scalar(s("select count(*) from 图书资料 where 索书号 like 'I247/%'")).toInt(), 3);

    // The same file again: nothing doubled, the answer given beforehand.
    t.sink.clear();
    // With default options a repeat run skips the three duplicates without asking the sink.
    sum = runMarcBatch(db, t.sink, bookMarcProfile(), path, {});
    QCOMPARE(sum.imported, 0);
    QCOMPARE(sum.skipped, 3);
    QVERIFY(t.sink.entries.isEmpty());
    QCOMPARE(count(db, "图书资料"), 3);
    // DuplicateChoice::Copy imports them again as copies, doubling the table to 6.
    sum = runMarcBatch(db, t.sink, bookMarcProfile(), path, {MarcEncoding::Auto, DuplicateChoice::Copy});
    QCOMPARE(sum.imported, 3);
    QCOMPARE(count(db, "图书资料"), 6);

    // A file that does not exist reports fileRead as false.
    QVERIFY(!runMarcBatch(db, t.sink, bookMarcProfile(), dir.filePath(s("无此文件.iso")), {}).fileRead);
}

QTEST_GUILESS_MAIN(TestMarcImport)
#include "tst_marcimport.moc"
