/*
 * Tests the statistics reports: the day's figures, money over a period, borrowing rankings, and
 * the grouped collection, reader, class and batch analyses, together with their charts, screens
 * and PDF or xlsx output. Each slot builds its own database with QANDOR_TESTDB and
 * createDelivered, then fills it with the helper functions below. It runs a report object's
 * compute or load and compares the result with figures worked out by hand, or with an independent
 * SQL statement reduced to the same text by normalisedRows. Failures are written to t.sink, which
 * most tests expect to stay empty. PDF checks read the file back with pdftotext and skip when it
 * is not installed.
 */
#include "data/statuswords.h"
#include "reports/borrowingranking.h"
#include "reports/dayfigures.h"
#include "reports/analysisscreen.h"
#include "reports/dayfiguresscreen.h"
#include "reports/groupanalysis.h"
#include "reports/moneystatistics.h"
#include "reports/moneystatisticsscreen.h"
#include "reports/rankingscreen.h"
#include "reports/statisticscharts.h"
#include "support/testdb.h"
#include "widgets/datagrid.h"
#include "widgets/gridexport.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QProcess>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLegendMarker>
#include <QValueAxis>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

// Every computation is handed this date through setToday, readDateField, resolvePeriod or the
// fixture offsets. The expected figures, such as the 2026年03月10日 label on the day screen,
// therefore never depend on the clock.
const QDate Today(2026, 3, 10);

Money yuan(const char *text)
{
    // Dereferences Money::parse's result directly, so every caller passes a well-formed literal
    // amount such as "80.50".
    return *Money::parse(QString::fromUtf8(text));
}

// Adds one copy with the on-shelf status. The table and key column are spliced into the statement
// text because books and magazines name their key differently; the values still go through bind
// markers.
void addCopy(TestDb &t, const QString &table, const QString &numberColumn, const QString &number, const QVariant &added)
{
    t.db().exec(QStringLiteral("insert into ") + table + QStringLiteral(" (") + numberColumn + QStringLiteral(",入库时间,状态) values (?,?,?)"),
                {number, added, Status::Copy::OnShelf});
}

// The reader's name is its number and its card is normal. The issue date and deposit decide
// whether the reader counts for a day or period: R1 and R2, issued today, give today's 80.50 of
// deposits.
void addReader(TestDb &t, const QString &number, const QDate &issued, const Money &deposit)
{
    t.db().exec(QStringLiteral("insert into 读者资料 (编号,姓名,办证日期,押金,状态) values (?,?,?,?,?)"),
                {number, number, issued, QVariant::fromValue(deposit), Status::Card::Normal});
}

// One loan row; `returned` empty means still out.
void addLoan(TestDb &t, const QString &table, const QDate &lent, const QDate &due, const QVariant &returned,
             const Money &rent = {}, const Money &fine = {})
{
    // The loan always belongs to reader R1 and carries no copy number. Tests that need one attach
    // it afterwards with an update on rows whose number is still NULL. A valid `returned` makes
    // the row Returned and an invalid one makes it Open, so status and return date agree in every
    // fixture row.
    t.db().exec(QStringLiteral("insert into ") + table
                    + QStringLiteral(" (读者编号,借出日期,应还日期,实还日期,借阅租金,超期罚金,状态) values (?,?,?,?,?,?,?)"),
                {QStringLiteral("R1"), lent, due, returned, QVariant::fromValue(rent), QVariant::fromValue(fine),
                 returned.isValid() ? Status::Loan::Returned : Status::Loan::Open});
}

// Top-ups for R1 with the valid status. They count as fixed rent on their date: today's 100.00 is
// the part of the day's rent beyond the 1.30 of returns.
void addTopUp(TestDb &t, const QDate &day, const Money &amount)
{
    t.db().exec(QStringLiteral("insert into 包租充值 (读者编号,充值日期,充值金额,状态) values (?,?,?,?)"),
                {QStringLiteral("R1"), day, QVariant::fromValue(amount), Status::TopUp::Valid});
}

// The day's fixture: every figure has rows that count today and rows that
// must not (yesterday, tomorrow, still open). Expected figures are worked
// out by hand in the tests.
void fillDay(TestDb &t)
{
    // Yesterday. B3, R3 and the 40.00 top-up land on this date, so they stay out of today's
    // figures but join the periods of moneyStatistics that include yesterday.
    const QDate y = Today.addDays(-1);
    addCopy(t, QStringLiteral("图书资料"), QStringLiteral("图书编号"), QStringLiteral("B1"), Today);
    // An entry time of day on today's date must still count as today, so day matching works on the
    // date part: B1 and B2 together give newBooks 2.
    addCopy(t, QStringLiteral("图书资料"), QStringLiteral("图书编号"), QStringLiteral("B2"), QDateTime(Today, QTime(18, 45)));
    addCopy(t, QStringLiteral("图书资料"), QStringLiteral("图书编号"), QStringLiteral("B3"), y);
    addCopy(t, QStringLiteral("期刊资料"), QStringLiteral("期刊编号"), QStringLiteral("M1"), Today);
    // A magazine entered tomorrow must not count, so newMagazines is 1 (M1 only).
    addCopy(t, QStringLiteral("期刊资料"), QStringLiteral("期刊编号"), QStringLiteral("M2"), Today.addDays(1));
    addReader(t, QStringLiteral("R1"), Today, yuan("50.00"));
    addReader(t, QStringLiteral("R2"), Today, yuan("30.50"));
    addReader(t, QStringLiteral("R3"), y, yuan("100.00"));
    const QString books = QStringLiteral("图书借阅信息"), mags = QStringLiteral("期刊借阅信息");
    // Lent yesterday, returned today in the afternoon: returned today with its money.
    addLoan(t, books, y, y.addDays(30), QDateTime(Today, QTime(15, 30)), yuan("1.20"), yuan("0.35"));
    addLoan(t, books, Today, Today.addDays(30), {});                     // lent today
    addLoan(t, books, y.addDays(-40), y, {});                            // overdue since yesterday
    addLoan(t, books, Today.addDays(-30), Today, {});                    // due today: not overdue
    addLoan(t, books, y.addDays(-5), y.addDays(20), y, yuan("9.99"));    // returned yesterday
    // A magazine lent two days ago and returned today with 0.10 rent and 0.20 fine. It is today's
    // only magazine return and adds to today's rent (1.20 + 0.10) and fines (0.35 + 0.20 = 0.55).
    addLoan(t, mags, y.addDays(-1), y.addDays(10), Today, yuan("0.10"), yuan("0.20"));
    addLoan(t, mags, Today.addDays(-20), Today.addDays(-5), {});         // overdue
    // Today's top-up is today's fixed rent and joins the day's rent: 1.20 + 0.10 + 100.00 =
    // 101.30. Yesterday's 40.00 only shows in the periods that include yesterday.
    addTopUp(t, Today, yuan("100.00"));
    addTopUp(t, y, yuan("40.00"));
}

void addBook(TestDb &t, const QString &number, const QVariant &title, const QVariantMap &more = {})
{
    // Number, title and status are always written. Each entry of `more` appends its column name, a
    // marker and its value together, so the three lists stay aligned whatever the map holds.
    QString cols = QStringLiteral("图书编号,图书名称,状态"), marks = QStringLiteral("?,?,?");
    QVariantList binds{number, title, Status::Copy::OnShelf};
    // QVariantMap iterates in key order, which is harmless here because each name is appended with
    // its own value.
    for (auto it = more.begin(); it != more.end(); ++it) {
        cols += QLatin1Char(',') + it.key();
        marks += QStringLiteral(",?");
        binds << it.value();
    }
    t.db().exec(QStringLiteral("insert into 图书资料 (") + cols + QStringLiteral(") values (") + marks + QLatin1Char(')'), binds);
}

QVariant cell(const PageRows &rows, int row, const QString &column)
{
    // Looks the column up by name, so tests do not depend on column order. A missing name gives an
    // invalid QVariant (0 after toLongLong) rather than an out-of-range read; the row index must
    // still exist.
    const int c = int(rows.columns.indexOf(column));
    return c < 0 ? QVariant() : rows.rows.at(row).at(c);
}

QStringList firstColumn(const PageRows &rows)
{
    QStringList out;
    // Reads the grouping value of each row. A NULL or blank group comes back as an empty string,
    // which the tests write as QString().
    for (const QVariantList &r : rows.rows)
        out << r.at(0).toString();
    return out;
}

// The text of a PDF as pdftotext reads it back, blanks removed (the layout
// spreads captions and values over columns).
QString pdfText(const QString &path)
{
    QProcess p;
    // Asks pdftotext for UTF-8 and gives "-" as the output file, so the text arrives on standard
    // output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // Waits at most 30 seconds. A timeout or a non-zero exit returns an empty string, so every
    // later contains() check fails and prints the expected text.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // pdftotext may hand back some ideographs as their compatibility forms (⽇ for 日).
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // All whitespace is removed, so expected strings are written without blanks, e.g. "新增图书：2本".
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

bool havePdfText()
{
    // Used to QSKIP only the PDF half of the screen tests: the screen checks before it still run
    // when the tool is absent.
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QStringList rankingNames(const BorrowingRanking &r)
{
    QStringList out;
    // Renders each entry as "name:count" in ranking order, so one list comparison checks both
    // order and counts.
    for (const RankingEntry &e : r.entries())
        out << e.name + QLatin1Char(':') + QString::number(e.count);
    return out;
}

// Rows as comparable text, sorted by the grouping value: money to the
// 1/10000, shares to two decimals, counts as whole numbers.
QStringList normalisedRows(QSqlQuery q)
{
    QStringList out;
    // Field names come from the query's record, so the hand-written statement must use the same
    // column aliases as the analysis rows.
    const QSqlRecord rec = q.record();
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < rec.count(); ++i) {
            const QString name = rec.fieldName(i);
            const QVariant v = q.value(i);
            // Money columns are recognised by 价格 or 金额 in their names and rewritten through
            // Money::fromVariant(...).toDecimalString(), so both sides give amounts in one textual
            // form.
            if (name.contains(QStringLiteral("价格")) || name.contains(QStringLiteral("金额")))
                cells << Money::fromVariant(v).toDecimalString();
            else if (name == QStringLiteral("所占比率"))
                cells << QString::number(v.toDouble(), 'f', 2);
            else
                cells << v.toString();
        }
        // Joins each row into one "|"-separated string, so a row compares as a whole.
        out << cells.join(QLatin1Char('|'));
    }
    // Sorting the row strings makes the comparison independent of the order in which either side
    // returns its groups.
    out.sort();
    return out;
}

// Applies the same conversion to PageRows, keyed by rows.columns, so analysis output and a
// QSqlQuery result reduce to directly comparable lists.
QStringList normalisedRows(const PageRows &rows)
{
    QStringList out;
    for (const QVariantList &r : rows.rows) {
        QStringList cells;
        for (int i = 0; i < rows.columns.size(); ++i) {
            const QString name = rows.columns.at(i);
            const QVariant v = r.at(i);
            if (name.contains(QStringLiteral("价格")) || name.contains(QStringLiteral("金额")))
                cells << Money::fromVariant(v).toDecimalString();
            else if (name == QStringLiteral("所占比率"))
                cells << QString::number(v.toDouble(), 'f', 2);
            else
                cells << v.toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

} // namespace

// Every slot builds its own database, so the slots share no state. Each data-driven slot takes its
// rows from the matching _data function.
class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    void emptyDayIsZero();
    void dayFigures();
    void dateField_data();
    void dateField();
    void period_data();
    void period();
    void moneyStatistics_data();
    void moneyStatistics();
    void moneyErrorReachesOperator();
    void rankingEmpty();
    void rankingTitlesAddCopies();
    void rankingReaders();
    void collectionByPublisher();
    void collectionManyGroups();
    void lostCopiesAreNoHoldings();
    void readerAnalysis();
    void classAnalysis();
    void classAnalysisCountsARepeatedMarkOnce_data();
    void classAnalysisCountsARepeatedMarkOnce();
    void batchAnalysis();
    void moneySlicesOrderAndPullOut();
    void rankingAxisTicksAreWholeNumbers_data();
    void rankingAxisTicksAreWholeNumbers();
    void thinPieSlicesDoNotWriteOverEachOther();
    void dayScreenAndReport();
    void moneyScreenAndReport();
    void rankingScreenAndReport();
    void analysisScreens();
    void groupingsMatchNestedForms_data();
    void groupingsMatchNestedForms();
    void analysesMatchAPlainGrouping_data();
    void analysesMatchAPlainGrouping();
};

// With no activity, every count is 0 and all three money sums are zero. compute still succeeds and
// writes nothing to the sink.
void TestStatistics::emptyDayIsZero()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    DayFigures f(t.db(), t.sink);
    f.setToday(Today);
    QVERIFY(f.compute());
    const DayFiguresResult &r = f.result();
    // The nine counts of DayFiguresResult, each compared with 0.
    for (qint64 n : {r.newBooks, r.newMagazines, r.newReaders, r.booksLent, r.booksReturned, r.booksOverdue, r.magazinesLent,
                     r.magazinesReturned, r.magazinesOverdue})
        QCOMPARE(n, 0);
    QVERIFY(r.rent.isZero() && r.fines.isZero() && r.deposits.isZero());
    QVERIFY(t.sink.entries.isEmpty());
}

// Every expected figure below is worked out from fillDay against Today.
void TestStatistics::dayFigures()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    fillDay(t);
    DayFigures f(t.db(), t.sink);
    f.setToday(Today);
    QVERIFY(f.compute());
    const DayFiguresResult &r = f.result();
    QCOMPARE(r.newBooks, 2);          // B1, B2 (with a time of day)
    QCOMPARE(r.newMagazines, 1);      // M1; M2 is tomorrow
    QCOMPARE(r.newReaders, 2);
    // R1's 50.00 + R2's 30.50; R3 was issued yesterday and is left out.
    QCOMPARE(r.deposits, yuan("80.50"));
    QCOMPARE(r.booksLent, 1);         // the one lent yesterday and returned today is not lent today
    // Only the book returned today at 15:30 counts; the one returned yesterday does not.
    QCOMPARE(r.booksReturned, 1);
    QCOMPARE(r.booksOverdue, 1);      // due yesterday; the one due today is not overdue
    QCOMPARE(r.magazinesLent, 0);
    // The magazine returned today counts. The open one due five days ago is the overdue magazine.
    QCOMPARE(r.magazinesReturned, 1);
    QCOMPARE(r.magazinesOverdue, 1);
    // 1.20 + 0.10 rent of today's returns + the ¥100.00 top-up.
    QCOMPARE(r.rent, yuan("101.30"));
    // Fines come from today's returns only: 0.35 on the book and 0.20 on the magazine.
    QCOMPARE(r.fines, yuan("0.55"));
}

void TestStatistics::dateField_data()
{
    // Each row gives field text and the expected result of readDateField against Today: whether it
    // counts as empty, and the date.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QDate>("date");
    QTest::newRow("empty") << QString() << true << QDate();
    // A mask of blanks and dashes counts as empty, just like no text at all. The date is then
    // invalid.
    QTest::newRow("blank mask") << QStringLiteral("    -  -  ") << true << QDate();
    QTest::newRow("iso") << QStringLiteral("2022-05-01") << false << QDate(2022, 5, 1);
    // Surrounding blanks are trimmed, and a one-digit month and day are accepted.
    QTest::newRow("short month and day") << QStringLiteral(" 2022-5-1 ") << false << QDate(2022, 5, 1);
    QTest::newRow("slashes") << QStringLiteral("2022/12/31") << false << QDate(2022, 12, 31);
    QTest::newRow("chinese") << QStringLiteral("2022年5月1日") << false << QDate(2022, 5, 1);
    QTest::newRow("digits") << QStringLiteral("20220501") << false << QDate(2022, 5, 1);
    // Text shaped like a date that names no real day, such as 30 February, is not empty and falls
    // back to Today.
    QTest::newRow("not a date becomes today") << QStringLiteral("2022-02-30") << false << Today;
    QTest::newRow("words become today") << QStringLiteral("昨天") << false << Today;
}

void TestStatistics::dateField()
{
    QFETCH(QString, text);
    QFETCH(bool, empty);
    QFETCH(QDate, date);
    // readDateField is checked on its own, without any screen around it.
    const DateFieldValue v = readDateField(text, Today);
    QCOMPARE(v.empty, empty);
    QCOMPARE(v.date, date);
}

void TestStatistics::period_data()
{
    // Each row gives the text of the two fields and the resolved period. An empty begin means
    // 2000-01-01 and an empty end means Today. When the resolved begin lies after the end, the two
    // are exchanged and `swapped` is set.
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("swapped");
    QTest::newRow("both empty") << QString() << QString() << QDate(2000, 1, 1) << Today << false;
    QTest::newRow("end empty") << QStringLiteral("2026-1-5") << QString() << QDate(2026, 1, 5) << Today << false;
    QTest::newRow("reversed") << QStringLiteral("2026-03-09") << QStringLiteral("2026-03-01") << QDate(2026, 3, 1)
                              << QDate(2026, 3, 9) << true;
    // A begin of 2027-01-01 with an empty end resolves to Today..2027-01-01 and is reported as
    // swapped.
    QTest::newRow("begin after an empty end") << QStringLiteral("2027-01-01") << QString() << Today << QDate(2027, 1, 1) << true;
    QTest::newRow("one day") << QStringLiteral("2026-03-10") << QStringLiteral("2026-3-10") << Today << Today << false;
}

void TestStatistics::period()
{
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, swapped);
    // The swapping happens in resolvePeriod, from the resolved dates, not from the raw text.
    const MoneyPeriod p = resolvePeriod(begin, end, Today);
    QCOMPARE(p.begin, from);
    QCOMPARE(p.end, to);
    QCOMPARE(p.swapped, swapped);
}

void TestStatistics::moneyStatistics_data()
{
    // The expected sums for one period over the fillDay fixture. Both period ends count whole
    // days.
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<Money>("bookRent");
    QTest::addColumn<Money>("bookFines");
    QTest::addColumn<Money>("magRent");
    QTest::addColumn<Money>("magFines");
    QTest::addColumn<Money>("fixedRent");
    QTest::addColumn<Money>("deposits");
    QTest::addColumn<Money>("total");
    const QDate y = Today.addDays(-1);
    // Rent 1.20 + 0.10 + fixed 100.00, fines 0.35 + 0.20, deposits 80.50. The total 1.20 + 0.35 +
    // 0.10 + 0.20 + 100.00 + 80.50 = 182.35 shows that the total adds fines and deposits to the
    // rent.
    QTest::newRow("today") << Today << Today << yuan("1.20") << yuan("0.35") << yuan("0.10") << yuan("0.20") << yuan("100.00")
                           << yuan("80.50") << yuan("182.35");
    // Both ends count whole: yesterday's return, top-up and reader join in.
    QTest::newRow("yesterday to today") << y << Today << yuan("11.19") << yuan("0.35") << yuan("0.10") << yuan("0.20")
                                        << yuan("140.00") << yuan("180.50") << yuan("332.34");
    // 9.99 + 40.00 + R3's 100.00 = 149.99. Nothing returned today enters.
    QTest::newRow("yesterday only") << y << y << yuan("9.99") << Money() << Money() << Money() << yuan("40.00") << yuan("100.00")
                                    << yuan("149.99");
    // A period before any row gives all zeros, and compute still succeeds.
    QTest::newRow("nothing in the period") << QDate(2000, 1, 1) << QDate(2020, 1, 1) << Money() << Money() << Money() << Money()
                                           << Money() << Money() << Money();
}

void TestStatistics::moneyStatistics()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(Money, bookRent);
    QFETCH(Money, bookFines);
    QFETCH(Money, magRent);
    QFETCH(Money, magFines);
    QFETCH(Money, fixedRent);
    QFETCH(Money, deposits);
    QFETCH(Money, total);
    QANDOR_TESTDB(t);
    t.createDelivered();
    fillDay(t);
    MoneyStatistics s(t.db(), t.sink);
    // The period goes straight to compute; no field text is involved here.
    QVERIFY(s.compute(from, to));
    const MoneyFigures &r = s.result();
    QCOMPARE(r.bookRent, bookRent);
    QCOMPARE(r.bookFines, bookFines);
    QCOMPARE(r.magazineRent, magRent);
    QCOMPARE(r.magazineFines, magFines);
    QCOMPARE(r.fixedRent, fixedRent);
    QCOMPARE(r.deposits, deposits);
    // rentSum covers the three rent parts only; fines and deposits are left out.
    QCOMPARE(r.rentSum(), bookRent + magRent + fixedRent);
    QCOMPARE(r.total(), total);
}

void TestStatistics::moneyErrorReachesOperator()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // Dropping the top-up table makes the money query fail.
    t.db().exec(QStringLiteral("drop table 包租充值"));
    MoneyStatistics s(t.db(), t.sink);
    // compute returns false and an Error entry reaches the sink.
    QVERIFY(!s.compute(Today, Today));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
    // DayFigures reads the same table, so it fails as well. The count of 2 shows that each failed
    // compute adds exactly one entry.
    DayFigures f(t.db(), t.sink);
    QVERIFY(!f.compute());
    QCOMPARE(t.sink.entries.size(), 2);
}

void TestStatistics::rankingEmpty()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // An empty catalogue still loads, with no entries. The title and the window caption depend
    // only on the kind, Books or Readers.
    BorrowingRanking r(t.db(), t.sink, BorrowingRanking::Books);
    QVERIFY(r.load());
    QVERIFY(r.entries().isEmpty());
    QCOMPARE(r.title(), QStringLiteral("图书借阅排名前二十名"));
    QCOMPARE(BorrowingRanking(t.db(), t.sink, BorrowingRanking::Readers).windowCaption(), QStringLiteral("读者借阅排名"));
}

void TestStatistics::rankingTitlesAddCopies()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    const QString lent = QStringLiteral("借出次数");
    // Copies of one title add their lend counts: 甲 is 2 + 3 + 0 = 5, 乙 is 7, and 丁's NULL count
    // becomes 0 while it still appears, last.
    addBook(t, QStringLiteral("B1"), QStringLiteral("甲"), {{lent, 2}});
    addBook(t, QStringLiteral("B2"), QStringLiteral("甲"), {{lent, 3}});
    addBook(t, QStringLiteral("B3"), QStringLiteral("甲"), {{lent, 0}});
    addBook(t, QStringLiteral("B4"), QStringLiteral("乙"), {{lent, 7}});
    addBook(t, QStringLiteral("B5"), QStringLiteral("丙"), {{lent, 5}});
    addBook(t, QStringLiteral("B6"), QStringLiteral("丁"), {{lent, QVariant()}});
    addBook(t, QStringLiteral("B7"), QStringLiteral("Zeta"), {{lent, 5}});
    addBook(t, QStringLiteral("B8"), QStringLiteral("alpha"), {{lent, 5}});
    BorrowingRanking r(t.db(), t.sink, BorrowingRanking::Books);
    QVERIFY(r.load());
    // Equal counts by code point: upper case before lower case before 丙 (4E19) before 甲 (7532).
    QCOMPARE(rankingNames(r), (QStringList{QStringLiteral("乙:7"), QStringLiteral("Zeta:5"), QStringLiteral("alpha:5"),
                                           QStringLiteral("丙:5"), QStringLiteral("甲:5"), QStringLiteral("丁:0")}));
}

void TestStatistics::rankingReaders()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    {
        // All 33 reader rows go in under one Transaction, committed at the end of the block.
        Transaction tx(t.db());
        for (int i = 1; i <= 30; ++i)
            t.db().exec(QStringLiteral("insert into 读者资料 (编号,姓名,借阅次数) values (?,?,?)"),
                        {QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("读者%1").arg(i, 2, 10, QLatin1Char('0')), i});
        // Two readers of one name stay two bars.
        t.db().exec(QStringLiteral("insert into 读者资料 (编号,姓名,借阅次数) values ('X1','张三',40),('X2','李四',40),('X3','张三',40)"));
        tx.commit();
    }
    BorrowingRanking r(t.db(), t.sink, BorrowingRanking::Readers);
    QVERIFY(r.load());
    const QStringList names = rankingNames(r);
    // The ranking keeps twenty readers: the three at 40, then 读者30 down to 读者14 (17 readers). 读者13
    // falls out.
    QCOMPARE(names.size(), 20);
    // Among the readers at 40, 张三 (5F20) sorts before 李四 (674E) by code point, and the two 张三 rows
    // stay separate entries.
    QCOMPARE(names.mid(0, 4), (QStringList{QStringLiteral("张三:40"), QStringLiteral("张三:40"), QStringLiteral("李四:40"),
                                            QStringLiteral("读者30:30")}));
    QCOMPARE(names.last(), QStringLiteral("读者14:14"));
}

// 200 copies, 50 of them with the publisher empty or NULL; one copy lent
// twice and out once.
void TestStatistics::collectionByPublisher()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    {
        Transaction tx(t.db());
        for (int i = 1; i <= 200; ++i) {
            // Copies 1–25 get a NULL publisher, 26–50 an empty one and the rest 甲出版社. All are
            // priced 12.34, and only copy 200 has a lend count (2).
            const QVariant publisher = i <= 25 ? QVariant() : i <= 50 ? QVariant(QStringLiteral("")) : QVariant(QStringLiteral("甲出版社"));
            addBook(t, QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("书%1").arg(i),
                    {{QStringLiteral("出版社"), publisher}, {QStringLiteral("定价"), QVariant::fromValue(yuan("12.34"))},
                     {QStringLiteral("借出次数"), i == 200 ? 2 : 0}});
        }
        // One returned loan and one still out. The update below ties both to B0200, so that copy
        // has one current loan.
        addLoan(t, QStringLiteral("图书借阅信息"), Today.addDays(-9), Today, Today.addDays(-3));
        addLoan(t, QStringLiteral("图书借阅信息"), Today.addDays(-2), Today.addDays(5), {});
        // addLoan leaves the copy number unset; this statement sets it on every loan row, which
        // here means both.
        t.db().exec(QStringLiteral("update 图书借阅信息 set 图书编号='B0200'"));
        tx.commit();
    }
    CollectionAnalysis a(t.db(), t.sink, CollectionAnalysis::Books);
    // Index 3 is checked to be the publisher grouping before it is used below.
    QCOMPARE(a.choices().at(3).caption, QStringLiteral("按出版社名统计分析"));
    QVERIFY(a.load(3));
    const PageRows &rows = a.rows();
    // The NULL and empty publishers merge into one group shown as empty text, after 甲出版社.
    QCOMPARE(firstColumn(rows), (QStringList{QStringLiteral("甲出版社"), QString()}));
    QCOMPARE(cell(rows, 1, QStringLiteral("馆藏数量")).toLongLong(), 50);
    // 50 of 200 copies is 25%, and the other 150 make 75%.
    QCOMPARE(cell(rows, 1, QStringLiteral("所占比率")).toDouble(), 25.0);
    QCOMPARE(cell(rows, 0, QStringLiteral("所占比率")).toDouble(), 75.0);
    // 150 × 12.34 = 1851.00 and 50 × 12.34 = 617.00.
    QCOMPARE(Money::fromVariant(cell(rows, 0, QStringLiteral("总价格"))), yuan("1851.00"));
    QCOMPARE(Money::fromVariant(cell(rows, 1, QStringLiteral("总价格"))), yuan("617.00"));
    // Only the open loan counts as currently lent. The lend counts of the 甲出版社 group add up to 2.
    QCOMPARE(cell(rows, 0, QStringLiteral("当前借出数量")).toLongLong(), 1);
    QCOMPARE(cell(rows, 0, QStringLiteral("合计借阅次数")).toLongLong(), 2);
    QCOMPARE(cell(rows, 1, QStringLiteral("当前借出数量")).toLongLong(), 0);
    // The test expects no NULL publisher left in the table once the analysis has loaded.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 图书资料 where 出版社 is null")).toInt(), 0);
    QVERIFY(t.sink.entries.isEmpty());
}

void TestStatistics::lostCopiesAreNoHoldings()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    const QString pub = QStringLiteral("出版社"), cls = QStringLiteral("分类号"), price = QStringLiteral("定价"), st = QStringLiteral("状态");
    // Four copies of one title, publisher, class and price (10.00), so every analysis forms a
    // single group.
    for (const char *n : {"B1", "B2", "B3", "B4"})
        addBook(t, QString::fromLatin1(n), QStringLiteral("甲"),
                {{pub, QStringLiteral("甲出版社")}, {cls, QStringLiteral("A1")}, {price, QVariant::fromValue(yuan("10.00"))}});
    // B3's status has a leading blank and B4's has none. Both count as lost, so only B1 and B2 are
    // holdings.
    t.db().exec(QStringLiteral("update 图书资料 set 状态=' 遗失' where 图书编号='B3'"));
    t.db().exec(QStringLiteral("update 图书资料 set 状态='遗失' where 图书编号='B4'"));
    CollectionAnalysis a(t.db(), t.sink, CollectionAnalysis::Books);
    QVERIFY(a.load(3));
    // total counts only the held copies, which gives 2 and a share of 100% for the one group.
    QCOMPARE(a.total(), 2);
    QCOMPARE(cell(a.rows(), 0, QStringLiteral("馆藏数量")).toLongLong(), 2);
    QCOMPARE(Money::fromVariant(cell(a.rows(), 0, QStringLiteral("总价格"))), yuan("20.00"));
    QCOMPARE(cell(a.rows(), 0, QStringLiteral("所占比率")).toDouble(), 100.0);
    // The lost copies still appear in their group's 遗失数量.
    QCOMPARE(cell(a.rows(), 0, QStringLiteral("遗失数量")).toLongLong(), 2);
    ClassAnalysis c(t.db(), t.sink);
    QVERIFY(c.load());
    // The class and batch analyses drop the lost copies as well: 2 copies and 20.00.
    QCOMPARE(cell(c.rows(), 0, QStringLiteral("册数")).toLongLong(), 2);
    QCOMPARE(Money::fromVariant(cell(c.rows(), 0, QStringLiteral("总金额"))), yuan("20.00"));
    BatchAnalysis b(t.db(), t.sink);
    QVERIFY(b.load());
    QCOMPARE(cell(b.rows(), 0, QStringLiteral("册数")).toLongLong(), 2);
    QVERIFY(t.sink.entries.isEmpty());
}

void TestStatistics::collectionManyGroups()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    {
        Transaction tx(t.db());
        for (int i = 0; i < 35; ++i)
            t.db().exec(QStringLiteral("insert into 期刊资料 (期刊编号,期刊名称,存放位置) values (?,?,?)"),
                        {QStringLiteral("M%1").arg(i), QStringLiteral("刊%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("架%1").arg(i % 7)});
        tx.commit();
    }
    CollectionAnalysis a(t.db(), t.sink, CollectionAnalysis::Magazines);
    QCOMPARE(a.windowCaption(), QStringLiteral("期刊数据分析统计"));
    // Choice 0 groups by title, giving one magazine per group.
    QVERIFY(a.load(0));
    QCOMPARE(a.groupColumn(), QStringLiteral("期刊名称"));
    QCOMPARE(a.rows().rows.size(), 35);
    QCOMPARE(firstColumn(a.rows()).first(), QStringLiteral("刊34"));   // grouping value descending
    // 1 of 35 is 2.857%, which is reported rounded to two decimals.
    QCOMPARE(cell(a.rows(), 0, QStringLiteral("所占比率")).toDouble(), 2.86);   // 1 of 35
    // Choice 7 groups by shelf. The last of the seven groups holds 5 of 35 = 14.29%.
    QVERIFY(a.load(7));
    QCOMPARE(a.rows().rows.size(), 7);
    QCOMPARE(cell(a.rows(), 6, QStringLiteral("馆藏数量")).toLongLong(), 5);
    QCOMPARE(cell(a.rows(), 6, QStringLiteral("所占比率")).toDouble(), 14.29);
}

void TestStatistics::readerAnalysis()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    const auto add = [&](const char *number, const QVariant &dept, const char *deposit, int times) {
        t.db().exec(QStringLiteral("insert into 读者资料 (编号,单位部门,押金,借阅次数) values (?,?,?,?)"),
                    {QString::fromUtf8(number), dept, QVariant::fromValue(yuan(deposit)), times});
    };
    add("R1", QVariant(), "0.10", 1);
    add("R2", QStringLiteral(""), "0.20", 2);
    add("R3", QStringLiteral("财务部"), "50.00", 3);
    // QVariant().toInt() is 0, so R4 has a lend count of zero.
    add("R4", QStringLiteral("财务部"), "25.55", QVariant().toInt());
    ReaderAnalysis a(t.db(), t.sink);
    // Choice 3 groups by 单位部门.
    QVERIFY(a.load(3));
    const PageRows &rows = a.rows();
    // The NULL and empty departments form one group shown as empty, after 财务部.
    QCOMPARE(firstColumn(rows), (QStringList{QStringLiteral("财务部"), QString()}));
    QCOMPARE(cell(rows, 0, QStringLiteral("合计人数")).toLongLong(), 2);
    // 财务部 gets 50.00 + 25.55 from its two readers. The empty group gets 0.10 + 0.20, and its lend
    // counts 1 + 2 give 3.
    QCOMPARE(Money::fromVariant(cell(rows, 0, QStringLiteral("合计交纳押金"))), yuan("75.55"));
    QCOMPARE(Money::fromVariant(cell(rows, 1, QStringLiteral("合计交纳押金"))), yuan("0.30"));
    QCOMPARE(cell(rows, 1, QStringLiteral("合计借阅次数")).toLongLong(), 3);
    // As with publishers, no NULL 单位部门 is expected in the table after load.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 读者资料 where 单位部门 is null")).toInt(), 0);
}

void TestStatistics::classAnalysis()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    const QString cls = QStringLiteral("分类号"), price = QStringLiteral("定价");
    // Root classes come from the first letter of 分类号, matched without regard to case. A1, a2 and
    // A3 fall under A; I247 and I0 fall under I.
    addBook(t, QStringLiteral("B1"), QStringLiteral("甲"), {{cls, QStringLiteral("A1")}, {price, QVariant::fromValue(yuan("10.00"))}});
    addBook(t, QStringLiteral("B2"), QStringLiteral("甲"), {{cls, QStringLiteral("a2")}, {price, QVariant::fromValue(yuan("10.00"))}});
    addBook(t, QStringLiteral("B3"), QStringLiteral("乙"), {{cls, QStringLiteral("A3")}, {price, QVariant::fromValue(yuan("0.05"))}});
    addBook(t, QStringLiteral("B4"), QStringLiteral("丙"), {{cls, QStringLiteral("I247")}, {price, QVariant::fromValue(yuan("8.80"))}});
    // W1, NULL and empty match no root, so they have no row but still count in the share's base of
    // 8 copies.
    addBook(t, QStringLiteral("B5"), QStringLiteral("丁"), {{cls, QStringLiteral("W1")}});   // no such root class
    addBook(t, QStringLiteral("B6"), QStringLiteral("戊"), {{cls, QVariant()}});
    addBook(t, QStringLiteral("B7"), QStringLiteral("己"), {{cls, QStringLiteral("")}});
    addBook(t, QStringLiteral("B8"), QStringLiteral("庚"), {{cls, QStringLiteral("I0")}});
    ClassAnalysis a(t.db(), t.sink);
    QVERIFY(a.load());
    const PageRows &rows = a.rows();
    // Root names are read from ZTR_FLAG instead of being written out.
    const QString aName = t.db().scalar(QStringLiteral("select name from ZTR_FLAG where mark='A'")).toString();
    const QString iName = t.db().scalar(QStringLiteral("select name from ZTR_FLAG where mark='I'")).toString();
    QVERIFY(!aName.isEmpty());
    QCOMPARE(firstColumn(rows), (QStringList{QStringLiteral("A-") + aName, QStringLiteral("I-") + iName}));
    // Under A: titles 甲 (B1, B2) and 乙 (B3) give 2 kinds and 3 copies, worth 10.00 + 10.00 + 0.05
    // = 20.05.
    QCOMPARE(cell(rows, 0, QStringLiteral("种数")).toLongLong(), 2);
    QCOMPARE(cell(rows, 0, QStringLiteral("册数")).toLongLong(), 3);
    QCOMPARE(Money::fromVariant(cell(rows, 0, QStringLiteral("总金额"))), yuan("20.05"));
    QCOMPARE(cell(rows, 0, QStringLiteral("所占比率")).toDouble(), 37.5);   // 3 of 8 copies
    // Under I: titles 丙 and 庚, 2 of 8 copies = 25%.
    QCOMPARE(cell(rows, 1, QStringLiteral("种数")).toLongLong(), 2);
    QCOMPARE(cell(rows, 1, QStringLiteral("所占比率")).toDouble(), 25.0);
}

void TestStatistics::classAnalysisCountsARepeatedMarkOnce_data()
{
    QTest::addColumn<QString>("repeat"); // how the root marks are repeated
    QTest::newRow("one mark twice") << QStringLiteral("insert into ZTR_FLAG (mark,name) values ('A','重复')");
    // A lower-case mark must meet the same root as its upper-case form.
    QTest::newRow("a mark in small letters") << QStringLiteral("insert into ZTR_FLAG (mark,name) values ('i','小写')");
    // Copies every row, so each mark then appears twice.
    QTest::newRow("the whole tree laid again") << QStringLiteral("insert into ZTR_FLAG (mark,name) select mark,name from ZTR_FLAG");
}

void TestStatistics::classAnalysisCountsARepeatedMarkOnce()
{
    QFETCH(QString, repeat);
    QANDOR_TESTDB(t);
    t.createDelivered();
    const QString cls = QStringLiteral("分类号");
    addBook(t, QStringLiteral("B1"), QStringLiteral("甲"), {{cls, QStringLiteral("A1")}});
    addBook(t, QStringLiteral("B2"), QStringLiteral("甲"), {{cls, QStringLiteral("A2")}});
    addBook(t, QStringLiteral("B3"), QStringLiteral("乙"), {{cls, QStringLiteral("I247")}});
    addBook(t, QStringLiteral("B4"), QStringLiteral("丙"), {{cls, QStringLiteral("W1")}}); // no such root class
    // The names are read before the repeat, so the expected labels are those of the original first
    // rows.
    const QString aName = t.db().scalar(QStringLiteral("select name from ZTR_FLAG where mark='A'")).toString();
    const QString iName = t.db().scalar(QStringLiteral("select name from ZTR_FLAG where mark='I'")).toString();
    t.db().exec(repeat);

    ClassAnalysis a(t.db(), t.sink);
    QVERIFY(a.load());
    const PageRows &rows = a.rows();
    // Each root once, named by its first row, and its copies counted once.
    QCOMPARE(firstColumn(rows), (QStringList{QStringLiteral("A-") + aName, QStringLiteral("I-") + iName}));
    // A has one title, 甲, over B1 and B2. The shares are taken over all four copies, W1 included:
    // 2/4 and 1/4.
    QCOMPARE(cell(rows, 0, QStringLiteral("种数")).toLongLong(), 1);
    QCOMPARE(cell(rows, 0, QStringLiteral("册数")).toLongLong(), 2);
    QCOMPARE(cell(rows, 1, QStringLiteral("册数")).toLongLong(), 1);
    QCOMPARE(cell(rows, 0, QStringLiteral("所占比率")).toDouble(), 50.0);
    QCOMPARE(cell(rows, 1, QStringLiteral("所占比率")).toDouble(), 25.0);
}

void TestStatistics::batchAnalysis()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    {
        Transaction tx(t.db());
        // 125 books: 120 in batch 2026-01 and 5 in 2026-02. Titles cycle 书0..书2, so the first
        // batch has 3 kinds.
        for (int i = 1; i <= 125; ++i)
            addBook(t, QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("书%1").arg(i % 3),
                    {{QStringLiteral("批次"), i <= 120 ? QStringLiteral("2026-01") : QStringLiteral("2026-02")}});
        tx.commit();
    }
    BatchAnalysis a(t.db(), t.sink);
    QVERIFY(a.load());
    const PageRows &rows = a.rows();
    QCOMPARE(firstColumn(rows), (QStringList{QStringLiteral("2026-01"), QStringLiteral("2026-02")}));
    // 范围 spans the lowest to the highest copy number of the batch. Four-digit padding makes text
    // order equal number order.
    QCOMPARE(cell(rows, 0, QStringLiteral("范围")).toString(), QStringLiteral("B0001 - B0120"));
    QCOMPARE(cell(rows, 1, QStringLiteral("范围")).toString(), QStringLiteral("B0121 - B0125"));
    QCOMPARE(cell(rows, 0, QStringLiteral("种数")).toLongLong(), 3);
    QCOMPARE(cell(rows, 0, QStringLiteral("册数")).toLongLong(), 120);
    // 120/125 = 96% and 5/125 = 4%.
    QCOMPARE(cell(rows, 0, QStringLiteral("所占比率")).toDouble(), 96.0);
    QCOMPARE(cell(rows, 1, QStringLiteral("所占比率")).toDouble(), 4.0);
}

void TestStatistics::moneySlicesOrderAndPullOut()
{
    MoneyFigures f;
    f.bookRent = yuan("11.19");
    f.bookFines = yuan("0.35");
    f.magazineRent = yuan("0.20");
    f.magazineFines = yuan("0.20");
    f.deposits = yuan("180.50");
    f.fixedRent = yuan("140.00");
    // Builds the slices straight from figures; no chart or database is involved.
    QList<MoneySlice> s = moneySlices(f);
    QStringList labels;
    for (const MoneySlice &x : s)
        labels << x.label;
    // Ascending; the two equal amounts keep the categories' order.
    QCOMPARE(labels, (QStringList{QStringLiteral("期刊借阅租金"), QStringLiteral("期刊超期罚金"), QStringLiteral("图书超期罚金"),
                                  QStringLiteral("图书借阅租金"), QStringLiteral("包租模式租金"), QStringLiteral("读者办证押金")}));
    // The largest slice (deposits, 180.50) is yellow and the smallest is blue.
    QCOMPARE(s.last().color, QColor(0xFF, 0xFF, 0x00));
    QCOMPARE(s.first().color, QColor(0x00, 0x00, 0xFF));
    // Only the last slice, the largest, is pulled out.
    for (int i = 0; i < s.size(); ++i)
        QCOMPARE(s.at(i).exploded, i == s.size() - 1);
    // No money: nothing pulled out, no labels stacked on the empty pie.
    s = moneySlices(MoneyFigures());
    for (const MoneySlice &x : s)
        QVERIFY(!x.exploded && !x.labelVisible);
}

void TestStatistics::rankingAxisTicksAreWholeNumbers_data()
{
    QTest::addColumn<qint64>("top");
    // The tops cover zero, small counts where fractional ticks could appear, and large counts.
    for (const qint64 top : {0, 1, 2, 3, 7, 10, 11, 47, 100, 999, 12345})
        QTest::newRow(qPrintable(QString::number(top))) << top;
}

void TestStatistics::rankingAxisTicksAreWholeNumbers()
{
    QFETCH(qint64, top);
    QChart chart;
    // The second bar is half the top, so the axis must fit two different heights.
    fillRankingChart(chart, QStringLiteral("借阅排名"), {{QStringLiteral("甲"), top}, {QStringLiteral("乙"), top / 2}});
    const auto *y = qobject_cast<QValueAxis *>(chart.axes(Qt::Vertical).value(0));
    QVERIFY(y);
    QCOMPARE(y->min(), 0.0);
    // Every tick on a whole number (no "0, 0, 1, 1, 2"), the top bar below
    // the end of the axis, and no more than ten steps.
    const double step = y->max() / (y->tickCount() - 1);
    // The step comes from the axis end and the tick count. It must be a whole number of at least
    // 1.
    QVERIFY2(step >= 1 && step == std::floor(step), qPrintable(QStringLiteral("%1 / %2").arg(y->max()).arg(y->tickCount())));
    // Even a top of 0 needs an axis end above 0.
    QVERIFY(y->max() > double(top));
    QVERIFY(y->tickCount() - 1 <= 10);
}

void TestStatistics::thinPieSlicesDoNotWriteOverEachOther()
{
    // Four thin slices side by side (the pie is in ascending order) and two
    // big ones.
    MoneyFigures f;
    // The four small amounts stay below 1% of the 803.80 total.
    f.bookRent = yuan("1.20");
    f.bookFines = yuan("0.80");
    f.magazineRent = yuan("0.50");
    f.magazineFines = yuan("0.30");
    f.deposits = yuan("500.00");
    f.fixedRent = yuan("300.00");
    QChart chart;
    fillMoneyPie(chart, f);
    // The pie is the chart's first series.
    auto *pie = qobject_cast<QPieSeries *>(chart.series().value(0));
    QVERIFY(pie);
    const QList<QLegendMarker *> markers = chart.legend()->markers(pie);
    QCOMPARE(markers.size(), 6);
    QList<double> placed;
    for (int i = 0; i < pie->count(); ++i) {
        const QPieSlice *slice = pie->slices().at(i);
        // slice->value() is in yuan. Multiplying by Money::Scale and rounding gives the units, and
        // the label must contain that amount formatted.
        const QString amount = Money::fromUnits(qint64(std::llround(slice->value() * Money::Scale))).format();
        // The legend names every slice; a mark beside the pie carries its figures.
        QCOMPARE(markers.at(i)->label(), slice->label().section(QStringLiteral("<br>"), 0, 0));
        if (slice->isLabelVisible()) {
            // Records the mid-angle, in degrees, of each slice whose label is shown.
            placed << slice->startAngle() + slice->angleSpan() / 2;
            QVERIFY(slice->label().contains(amount));
        }
    }
    QVERIFY(placed.size() >= 3); // the big ones and the first thin one
    // Consecutive shown labels must be at least 10 degrees apart.
    for (int i = 1; i < placed.size(); ++i)
        QVERIFY2(placed.at(i) - placed.at(i - 1) >= 10, qPrintable(QStringLiteral("%1 %2").arg(placed.at(i - 1)).arg(placed.at(i))));
}

void TestStatistics::dayScreenAndReport()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    fillDay(t);
    DayFiguresScreen screen(t.db(), t.sink);
    // Today is set on the screen's own figures before refresh, so the screen shows the fixture
    // day.
    screen.figures().setToday(Today);
    screen.refresh();
    QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("DataShow"))->text(), QStringLiteral("2026年03月10日"));
    // Counts carry their unit: 本 for copies and 人 for readers.
    QCOMPARE(screen.field(QStringLiteral("B_Count"))->text(), QStringLiteral("2本"));
    QCOMPARE(screen.field(QStringLiteral("R_Count"))->text(), QStringLiteral("2人"));
    QCOMPARE(screen.field(QStringLiteral("RB_Count"))->text(), QStringLiteral("1本"));
    QCOMPARE(screen.field(QStringLiteral("MROut_Count"))->text(), QStringLiteral("1本"));
    // Money is shown as ￥ followed by two decimals.
    QCOMPARE(screen.field(QStringLiteral("Rent_Sum"))->text(), QStringLiteral("￥101.30"));
    QCOMPARE(screen.field(QStringLiteral("Mulct_Sum"))->text(), QStringLiteral("￥0.55"));
    QCOMPARE(screen.field(QStringLiteral("Foregift_Sum"))->text(), QStringLiteral("￥80.50"));
    // The figure fields only display results and are read-only.
    QVERIFY(screen.field(QStringLiteral("B_Count"))->isReadOnly());

    if (!havePdfText())
        QSKIP("pdftotext is not installed (tools/deps.sh installs it)");
    QTemporaryDir dir;
    ReportPage page = screen.report();
    // The print date is fixed so the printed line can be matched.
    page.printDate = QDate(2026, 3, 11);
    const QString pdf = dir.filePath(QStringLiteral("day.pdf"));
    QVERIFY(page.writePdf(pdf));
    const QString text = pdfText(pdf);
    for (const QString &expected : {QStringLiteral("今日数据统计明细"), QStringLiteral("新增图书：2本"), QStringLiteral("新增读者：2人"),
                                    QStringLiteral("归还图书：1本"), QStringLiteral("收取租金：￥101.30"),
                                    QStringLiteral("收取罚金：￥0.55"), QStringLiteral("收取押金：￥80.50"),
                                    QStringLiteral("打印日期：2026年03月11日")})
        QVERIFY2(text.contains(expected.normalized(QString::NormalizationForm_KC)), qPrintable(expected + QStringLiteral(" not in ") + text));
}

void TestStatistics::moneyScreenAndReport()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    fillDay(t);
    MoneyStatisticsScreen screen(t.db(), t.sink);
    screen.statistics().setToday(Today);
    // The window is shown at a fixed size and awaited, so the chart is laid out before it is read.
    screen.resize(707, 562);
    screen.show();   // opens with empty fields: the whole history
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // Showing with empty fields fills them with the resolved whole history: 2000-01-01 to Today.
    QCOMPARE(screen.beginField()->text(), QStringLiteral("2000-01-01"));
    QCOMPARE(screen.endField()->text(), QStringLiteral("2026-03-10"));
    // The whole history gives the same total as yesterday-to-today, because the fixture holds
    // nothing older that counts.
    QCOMPARE(screen.field(QStringLiteral("T_Sum"))->text(), QStringLiteral("￥332.34"));

    // A reversed period is written back swapped and counted.
    screen.beginField()->setText(QStringLiteral("2026-3-10"));
    screen.endField()->setText(QStringLiteral("2026-3-10"));
    // recompute re-reads both fields. The same day in both gives today's figures: fixed 100.00 and
    // rent 101.30.
    screen.recompute();
    QCOMPARE(screen.field(QStringLiteral("FixedRent"))->text(), QStringLiteral("￥100.00"));
    QCOMPARE(screen.field(QStringLiteral("Rent_Sum"))->text(), QStringLiteral("￥101.30"));
    screen.beginField()->setText(QStringLiteral("2026-03-10"));
    // With the end before the begin, the fields are rewritten as 2026-03-09 and 2026-03-10 and the
    // figures are those of both days.
    screen.endField()->setText(QStringLiteral("2026-3-9"));
    screen.recompute();
    QCOMPARE(screen.beginField()->text(), QStringLiteral("2026-03-09"));
    QCOMPARE(screen.endField()->text(), QStringLiteral("2026-03-10"));
    QCOMPARE(screen.field(QStringLiteral("B_Rent"))->text(), QStringLiteral("￥11.19"));
    QCOMPARE(screen.field(QStringLiteral("Mulct_Sum"))->text(), QStringLiteral("￥0.55"));
    QCOMPARE(screen.field(QStringLiteral("Foregift_Sum"))->text(), QStringLiteral("￥180.50"));
    QCOMPARE(screen.field(QStringLiteral("T_Sum"))->text(), QStringLiteral("￥332.34"));

    const auto *pie = qobject_cast<QPieSeries *>(screen.chartView()->chart()->series().value(0));
    QVERIFY(pie);
    // Six slices, one per category. The last is the deposits slice, pulled out and yellow as
    // moneySlices makes it.
    QCOMPARE(pie->count(), 6);
    QCOMPARE(screen.chartView()->chart()->title(), QStringLiteral("资金汇总图"));
    QVERIFY(pie->slices().last()->label().startsWith(QStringLiteral("读者办证押金")));
    QVERIFY(pie->slices().last()->isExploded());
    QCOMPARE(pie->slices().last()->color(), QColor(0xFF, 0xFF, 0x00));

    if (!havePdfText())
        QSKIP("pdftotext is not installed (tools/deps.sh installs it)");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("money.pdf"));
    // A short wait lets the chart finish its layout from the event loop before the report renders
    // it.
    QTest::qWait(50);
    QVERIFY(screen.report().writePdf(pdf));
    const QString text = pdfText(pdf);
    // 54.31% is 180.50 of the 332.34 total.
    for (const QString &expected : {QStringLiteral("统计时间范围：2026年03月09日至2026年03月10日"), QStringLiteral("借书租金：￥11.19"),
                                    QStringLiteral("包租租金：￥140.00"), QStringLiteral("合计金额：￥332.34"),
                                    QStringLiteral("资金汇总及比率图"), QStringLiteral("资金汇总图"), QStringLiteral("读者办证押金"),
                                    QStringLiteral("读者办证押金54.31%￥180.50"), QStringLiteral("打印日期：")})
        QVERIFY2(text.contains(expected.normalized(QString::NormalizationForm_KC)), qPrintable(expected + QStringLiteral(" not in ") + text));
    QVERIFY2(!text.contains(QStringLiteral("...")), qPrintable(text));   // no legend entry shortened
}

void TestStatistics::rankingScreenAndReport()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    {
        Transaction tx(t.db());
        for (int i = 1; i <= 30; ++i)
            t.db().exec(QStringLiteral("insert into 读者资料 (编号,姓名,借阅次数) values (?,?,?)"),
                        {QStringLiteral("R%1").arg(i), i > 28 ? QStringLiteral("同名") : QStringLiteral("读者%1").arg(i), i});
        tx.commit();
    }
    RankingScreen screen(t.db(), t.sink, BorrowingRanking::Readers);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QTest::qWait(50);   // the chart lays itself out from the event loop
    QCOMPARE(screen.windowTitle(), QStringLiteral("读者借阅排名"));
    QChart *chart = screen.chartView()->chart();
    QCOMPARE(chart->title(), QStringLiteral("读者借阅排名前二十名"));
    const auto *bars = qobject_cast<QAbstractBarSeries *>(chart->series().value(0));
    QVERIFY(bars);
    // Thirty readers, but only twenty bars.
    QCOMPARE(bars->count(), 20);
    // Each bar its own colour.
    QVERIFY(bars->barSets().at(0)->color() != bars->barSets().at(1)->color());
    const auto *axis = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
    QVERIFY(axis);
    // Two readers of one name: two categories that read as the name.
    QCOMPARE(axis->count(), 20);
    // Any U+200B is stripped before comparing. The two categories may differ only by such marks,
    // yet they read as the same name.
    QCOMPARE(axis->at(0).remove(QChar(0x200B)), QStringLiteral("同名"));
    QCOMPARE(axis->at(1).remove(QChar(0x200B)), QStringLiteral("同名"));
    QCOMPARE(axis->at(2), QStringLiteral("读者28"));

    if (!havePdfText())
        QSKIP("pdftotext is not installed (tools/deps.sh installs it)");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ranking.pdf"));
    QVERIFY(screen.report().writePdf(pdf));
    const QString text = pdfText(pdf);
    for (const QString &expected : {QStringLiteral("读者借阅排名前二十名"), QStringLiteral("读者28"), QStringLiteral("读者11"),
                                    QStringLiteral("打印日期：")})
        QVERIFY2(text.contains(expected.normalized(QString::NormalizationForm_KC)), qPrintable(expected + QStringLiteral(" not in ") + text));
    // 读者10, lent 10 times, is 21st and must not be printed; 读者11 is the last of the twenty.
    QVERIFY(!text.contains(QStringLiteral("读者10")));
    QVERIFY(!text.contains(QStringLiteral("...")));   // no label shortened
}

void TestStatistics::analysisScreens()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    {
        Transaction tx(t.db());
        for (int i = 0; i < 35; ++i)
            addBook(t, QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("书%1").arg(i, 2, 10, QLatin1Char('0')),
                    {{QStringLiteral("批次"), i < 20 ? QStringLiteral("第一批") : QStringLiteral("第二批")},
                     {QStringLiteral("分类号"), i < 10 ? QStringLiteral("I24") : QStringLiteral("TP3")},
                     {QStringLiteral("定价"), QVariant::fromValue(yuan("10.00"))}});
        tx.commit();
    }
    AnalysisScreen books(t.db(), t.sink, AnalysisScreen::Mode::Books);
    books.show();
    QCOMPARE(books.windowTitle(), QStringLiteral("图书数据分析统计"));
    // Books have eight groupings, the first one checked, with buttons labelled by their F key.
    QCOMPARE(books.choiceButtons().size(), 8);
    QVERIFY(books.choiceButtons().first()->isChecked());
    QCOMPARE(books.choiceButtons().at(3)->text(), QStringLiteral("【F4】按出版社名统计分析"));
    GridModel *model = books.grid()->model();
    QCOMPARE(model->rowCount(), 35);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("图书名称"));
    // The footers give the record count, the total price 35 × 10.00 and the copy count. The share
    // column has no footer.
    QCOMPARE(model->footerText(0, 0), QStringLiteral("汇总：35条记录"));
    QCOMPARE(model->footerText(0, 1), QStringLiteral("￥350.00"));
    QCOMPARE(model->footerText(0, 2), QStringLiteral("35本"));
    // Each title is 1 of 35 copies, shown as 2.86%.
    QCOMPARE(model->text(0, 3), QStringLiteral("2.86%"));
    QCOMPARE(model->footerText(0, 3), QString());
    const auto *axis = qobject_cast<QBarCategoryAxis *>(books.chartView()->chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(axis);
    // The chart's categories number AnalysisScreen::ChartedGroups.
    QCOMPARE(axis->count(), AnalysisScreen::ChartedGroups);
    QCOMPARE(books.chartView()->chart()->series().size(), 1);
    // One bar series holding two bar sets.
    QCOMPARE(qobject_cast<QBarSeries *>(books.chartView()->chart()->series().first())->count(), 2);

    // F8 groups by shelf place: the first column follows the choice.
    books.activateWindow();
    // The key press needs the window to be active.
    QVERIFY(QTest::qWaitForWindowActive(&books));
    QTest::keyClick(&books, Qt::Key_F8);
    QVERIFY(books.choiceButtons().at(7)->isChecked());
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("存放位置"));
    // No copy has a shelf, so the shelf grouping gives one group holding 100%.
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->text(0, 3), QStringLiteral("100.00%"));

    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("books"));
    // The path has no suffix; the file is expected with ".xlsx" appended.
    QVERIFY(exportGridTo(*model, books.title(), QStringLiteral("xls"), xlsx, t.sink, false));
    QVERIFY(QFileInfo(xlsx + QStringLiteral(".xlsx")).size() > 0);

    AnalysisScreen classes(t.db(), t.sink, AnalysisScreen::Mode::Classes);
    classes.show();
    // The class screen has neither a chart nor grouping choices.
    QVERIFY(!classes.chartView());
    QVERIFY(classes.choiceButtons().isEmpty());
    model = classes.grid()->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("馆藏数量"));
    // Row 1 is the class holding 25 of 35 copies = 71.43%.
    QCOMPARE(model->text(1, 2), QStringLiteral("25本"));
    QCOMPARE(model->text(1, 4), QStringLiteral("71.43%"));

    AnalysisScreen batches(t.db(), t.sink, AnalysisScreen::Mode::Batches);
    batches.show();
    model = batches.grid()->model();
    QCOMPARE(model->footerText(0, 0), QStringLiteral("共计：2批"));
    QCOMPARE(model->footerText(0, 3), QStringLiteral("35本"));
    // The order of the batch rows is not checked, so the ranges are sorted first.
    QStringList ranges{model->text(0, 1), model->text(1, 1)};
    ranges.sort();
    QCOMPARE(ranges, (QStringList{QStringLiteral("B0000 - B0019"), QStringLiteral("B0020 - B0034")}));

    AnalysisScreen readers(t.db(), t.sink, AnalysisScreen::Mode::Readers);
    readers.show();
    QCOMPARE(readers.choiceButtons().size(), 4);
    // There are no readers, so the reader analysis has four choices and no rows.
    QCOMPARE(readers.grid()->model()->rowCount(), 0);
    QVERIFY(t.sink.entries.isEmpty());
}

void TestStatistics::groupingsMatchNestedForms_data()
{
    QTest::addColumn<int>("which");   // 0..7: collection choice; 8: class analysis
    QTest::newRow("by title") << 0;
    QTest::newRow("by publisher") << 3;
    QTest::newRow("by shelf") << 7;
    QTest::newRow("by root class") << 8;
}

// The groupings count the open loans per item once and match root classes
// after grouping the titles; the nested statements they replace (each copy
// joined to its loans, every copy matched against every root class) must
// give the same figures.
void TestStatistics::groupingsMatchNestedForms()
{
    QFETCH(int, which);
    QANDOR_TESTDB(t);
    t.createDelivered();
    const QStringList classes{QStringLiteral("A1"), QStringLiteral("a7"), QStringLiteral("I247"), QStringLiteral("TP3"),
                              QStringLiteral("W1"), QString()};
    const QStringList publishers{QStringLiteral("甲出版社"), QStringLiteral("乙出版社"), QString(), QStringLiteral("")};
    {
        Transaction tx(t.db());
        for (int i = 1; i <= 60; ++i) {
            const QString number = QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0'));
            // Every ninth book has a NULL title. Class, publisher and shelf cycle with i, prices
            // are i × 137 fen, and lend counts are i mod 5.
            addBook(t, number, i % 9 == 0 ? QVariant() : QVariant(QStringLiteral("书%1").arg(i % 7)),
                    {{QStringLiteral("分类号"), classes.at(i % classes.size()).isNull() ? QVariant() : QVariant(classes.at(i % classes.size()))},
                     {QStringLiteral("出版社"), publishers.at(i % 4).isNull() ? QVariant() : QVariant(publishers.at(i % 4))},
                     {QStringLiteral("存放位置"), QStringLiteral("架%1").arg(i % 3)},
                     {QStringLiteral("定价"), QVariant::fromValue(Money::fromFen(i * 137))},
                     {QStringLiteral("借出次数"), i % 5}});
            // Every fourth book gets an open loan and every sixth a returned one. Each update
            // gives the newly inserted loan, the only one still numberless, this book's number;
            // books 12, 24 and so on get both.
            if (i % 4 == 0) {
                addLoan(t, QStringLiteral("图书借阅信息"), Today.addDays(-3), Today, {});
                t.db().exec(QStringLiteral("update 图书借阅信息 set 图书编号=? where 图书编号 is null"), {number});
            }
            if (i % 6 == 0) {
                addLoan(t, QStringLiteral("图书借阅信息"), Today.addDays(-30), Today.addDays(-10), Today.addDays(-12));
                t.db().exec(QStringLiteral("update 图书借阅信息 set 图书编号=? where 图书编号 is null"), {number});
            }
        }
        tx.commit();
    }
    const Dialect &d = t.db().dialect();
    QString nested;
    QStringList expected, actual;
    if (which < 8) {
        CollectionAnalysis a(t.db(), t.sink, CollectionAnalysis::Books);
        QVERIFY(a.load(which));
        const QString c = a.choices().at(which).column;
        // The nested form first counts open loans per copy in derived table T, joins that to every
        // copy and then groups. The binds follow the order of the markers: a.total() for the
        // share's base, then the Open loan status.
        nested = QStringLiteral("select ") + c + QLatin1Char(',') + d.moneySumOrZero(QStringLiteral("定价")) + QStringLiteral(" as 总价格,")
            + d.countOrZero(QStringLiteral("id")) + QStringLiteral(" as 馆藏数量,") + d.percentOf(QStringLiteral("count(id)"), QStringLiteral("?"))
            + QStringLiteral(" as 所占比率,") + d.sumOrZero(QStringLiteral("借出数量")) + QStringLiteral(" as 当前借出数量,")
            // No copy here is lost: the lost count is 0 in every group.
            + d.sumOrZero(QStringLiteral("借出次数")) + QStringLiteral(" as 合计借阅次数,0 as 遗失数量 from (select ") + c
            + QStringLiteral(",定价,id,T.借出数量 as 借出数量,借出次数 from (图书资料 left join (select 图书资料.图书编号 as 图书编号,")
            + d.countOrZero(QStringLiteral("图书资料.图书编号"))
            + QStringLiteral(" as 借出数量 from 图书资料,图书借阅信息 where 图书资料.图书编号=图书借阅信息.图书编号 and 图书借阅信息.状态=? "
                             "group by 图书资料.图书编号) T on T.图书编号=图书资料.图书编号)) DERIVEDTBL group by ")
            + c;
        // No copy is lost here, so a.total() is all 60 copies.
        expected = normalisedRows(t.db().exec(nested, {a.total(), Status::Loan::Open}));
        actual = normalisedRows(a.rows());
    } else {
        ClassAnalysis a(t.db(), t.sink);
        QVERIFY(a.load());
        // Labels a root as mark-name, in the same form as the analysis.
        const QString root = d.concat(d.concat(QStringLiteral("ZTR_FLAG.mark"), QStringLiteral("'-'")), QStringLiteral("ZTR_FLAG.name"));
        // Groups titles per root first, then sums per root, so each (title, root) row counts as
        // one kind. Every copy is compared with every root by lower-cased first letter.
        nested = QStringLiteral("select 中图分类法根类型名称,") + d.countOrZero(QStringLiteral("种量")) + QStringLiteral(" as 种数,")
            + d.sumOrZero(QStringLiteral("本数")) + QStringLiteral(" as 册数,") + d.moneySumOrZero(QStringLiteral("总价格"))
            + QStringLiteral(" as 总金额,") + d.percentOf(QStringLiteral("sum(本数)"), QStringLiteral("?")) + QStringLiteral(" as 所占比率 from (select ")
            + root + QStringLiteral(" as 中图分类法根类型名称,图书名称,") + d.countOrZero(QStringLiteral("图书名称")) + QStringLiteral(" as 种量,")
            + d.countOrZero(QStringLiteral("图书资料.id")) + QStringLiteral(" as 本数,") + d.moneySumOrZero(QStringLiteral("图书资料.定价"))
            + QStringLiteral(" as 总价格 from 图书资料,ZTR_FLAG where ") + d.lower(d.subStrExpr(QStringLiteral("图书资料.分类号"), 1, 1))
            + QStringLiteral("=") + d.lower(QStringLiteral("ZTR_FLAG.mark")) + QStringLiteral(" group by 图书名称,") + root
            + QStringLiteral(") DERIVEDTBL group by 中图分类法根类型名称");
        expected = normalisedRows(t.db().exec(nested, {a.total()}));
        actual = normalisedRows(a.rows());
    }
    // More than one group is required, so the comparison covers the grouping and not just a single
    // total.
    QVERIFY(expected.size() > 1);
    QCOMPARE(actual, expected);
}

void TestStatistics::analysesMatchAPlainGrouping_data()
{
    QTest::addColumn<QString>("analysis");   // books, magazines, classes, batches
    QTest::addColumn<int>("choice");         // the grouping of books and magazines
    // Row names for the eight book groupings, in choice index order.
    const char *books[] = {"by title", "by class name", "by author", "by publisher", "by language", "by format", "by print", "by shelf"};
    for (int i = 0; i < 8; ++i)
        QTest::newRow(books[i]) << QStringLiteral("books") << i;
    QTest::newRow("magazines by title") << QStringLiteral("magazines") << 0;
    QTest::newRow("magazines by shelf") << QStringLiteral("magazines") << 7;
    // Classes and batches have no choice; the 0 is not used for them.
    QTest::newRow("root classes") << QStringLiteral("classes") << 0;
    QTest::newRow("batches") << QStringLiteral("batches") << 0;
}

// Every analysis, after a run of catalogue and desk changes (copies added,
// edited, marked lost and found again, deleted, lent and returned, some
// lent twice, lost while out, NULL and blank grouping values), gives the
// figures of the plainest statement: every copy looked at on its own.
void TestStatistics::analysesMatchAPlainGrouping()
{
    QFETCH(QString, analysis);
    QFETCH(int, choice);
    QANDOR_TESTDB(t);
    t.createDelivered();
    // Magazines swap in their own tables, key, title and person column. Everything else is shared.
    const bool magazines = analysis == QStringLiteral("magazines");
    const QString copies = magazines ? QStringLiteral("期刊资料") : QStringLiteral("图书资料");
    const QString loans = magazines ? QStringLiteral("期刊借阅信息") : QStringLiteral("图书借阅信息");
    const QString key = magazines ? QStringLiteral("期刊编号") : QStringLiteral("图书编号");
    const QString titleColumn = magazines ? QStringLiteral("期刊名称") : QStringLiteral("图书名称");
    const QString person = magazines ? QStringLiteral("主编信息") : QStringLiteral("作者信息");
    const QStringList classes{QStringLiteral("A1"), QStringLiteral("a7"), QStringLiteral("I247"), QStringLiteral("TP3"),
                              QStringLiteral("W1"), QString(), QStringLiteral("")};
    // A null string becomes a NULL value and an empty string stays empty, so both kinds reach the
    // grouping columns.
    const auto text = [](const QString &v) { return v.isNull() ? QVariant() : QVariant(v); };
    // Adds a loan for a copy number with a fixed ten-day window. `open` picks the Open or Returned
    // status, and no return date is written.
    const auto lend = [&](const QString &number, bool open) {
        t.db().exec(QStringLiteral("insert into ") + loans + QStringLiteral(" (") + key
                        + QStringLiteral(",读者编号,借出日期,应还日期,状态) values (?,?,?,?,?)"),
                    {number, QStringLiteral("R1"), Today.addDays(-5), Today.addDays(5), open ? Status::Loan::Open : Status::Loan::Returned});
    };
    {
        Transaction tx(t.db());
        for (int i = 1; i <= 80; ++i) {
            const QString number = QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
            // Titles are never blank here: the plain form counts a NULL
            // title as one title through coalesce.
            QString columns = key + QLatin1Char(',') + titleColumn + QStringLiteral(",分类号,分类名,") + person
                + QStringLiteral(",出版社,语种,开本,印刷版面,存放位置,定价,借出次数,状态");
            // Titles are NULL when i is a multiple of 11. Person and publisher values contain '
            // and ", and copies 17, 34, 51 and 68 get a lost status with a leading blank.
            QVariantList values{number, i % 11 == 0 ? QVariant() : QVariant(QStringLiteral("题名%1").arg(i % 13)),
                                text(classes.at(i % classes.size())), text(i % 5 == 0 ? QString() : QStringLiteral("类%1").arg(i % 4)),
                                text(i % 7 == 0 ? QString() : QStringLiteral("O'Brien %1").arg(i % 3)),
                                text(i % 4 == 0 ? QString() : i % 4 == 1 ? QStringLiteral("") : QStringLiteral("社\"%1\"").arg(i % 2)),
                                text(i % 6 == 0 ? QString() : QStringLiteral("中文")), QStringLiteral("%1开").arg(16 + i % 3 * 16),
                                text(i % 9 == 0 ? QString() : QStringLiteral("平装")), QStringLiteral("架%1").arg(i % 5),
                                QVariant::fromValue(Money::fromFen(i * 137 + i % 3)), i % 5,
                                i % 17 == 0 ? QStringLiteral(" 遗失") : Status::Copy::OnShelf};
            // Only books have 批次; its values are NULL when i is a multiple of 10.
            if (!magazines) {
                columns += QStringLiteral(",批次");
                values << text(i % 10 == 0 ? QString() : QStringLiteral("2026-%1").arg(i % 3 + 1));
            }
            // One marker per value, so the statement fits however many columns were chosen.
            QStringList marks;
            for (int v = 0; v < values.size(); ++v)
                marks << QStringLiteral("?");
            t.db().exec(QStringLiteral("insert into ") + copies + QStringLiteral(" (") + columns + QStringLiteral(") values (")
                            + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                        values);
            // Open loans on multiples of 4 and returned ones on multiples of 6. Multiples of 20
            // get a second open loan and so count 2 in 当前借出数量.
            if (i % 4 == 0)
                lend(number, true);
            if (i % 6 == 0)
                lend(number, false);
            if (i % 20 == 0)
                lend(number, true);   // out twice (an old row never closed)
        }
        // A loan whose number matches no copy; no analysis may count it.
        lend(QStringLiteral("NOSUCH"), true);
        tx.commit();
    }
    // Later work at the desks and in the catalogue.
    const auto run = [&](const QString &sql, const QVariantList &binds) { t.db().exec(sql, binds); };
    // C0003 changes class, shelf and price, so it moves between groups.
    run(QStringLiteral("update ") + copies + QStringLiteral(" set 分类号=?,存放位置=?,定价=? where ") + key + QStringLiteral("=?"),
        {QStringLiteral("I11"), QStringLiteral("架9"), QVariant::fromValue(yuan("99.99")), QStringLiteral("C0003")});
    if (!magazines)
        run(QStringLiteral("update 图书资料 set 批次=? where 图书编号 in ('C0003','C0021')"), {QStringLiteral("2026-9")});
    // C0004 and C0005 become lost, C0004 while it has an open loan.
    run(QStringLiteral("update ") + copies + QStringLiteral(" set 状态=? where ") + key + QStringLiteral(" in ('C0004','C0005')"),
        {Status::Copy::Lost});
    // C0017, lost in the fixture, is back on the shelf.
    run(QStringLiteral("update ") + copies + QStringLiteral(" set 状态=? where ") + key + QStringLiteral("=?"),
        {Status::Copy::OnShelf, QStringLiteral("C0017")});
    // C0008 is deleted and its open loan stays behind.
    run(QStringLiteral("delete from ") + copies + QStringLiteral(" where ") + key + QStringLiteral(" in ('C0008','C0030')"), {});
    // Every loan of C0012 is closed, so it no longer counts as lent.
    run(QStringLiteral("update ") + loans + QStringLiteral(" set 状态=? where ") + key + QStringLiteral("=?"),
        {Status::Loan::Returned, QStringLiteral("C0012")});
    lend(QStringLiteral("C0013"), true);
    // C0901 copies only C0001's title, class, shelf, price and status. Its other columns, such as
    // 借出次数 and 出版社, are not given.
    run(QStringLiteral("insert into ") + copies + QStringLiteral(" (") + key + QLatin1Char(',') + titleColumn
            + QStringLiteral(",分类号,存放位置,定价,状态) select ?,") + titleColumn + QStringLiteral(",分类号,存放位置,定价,状态 from ") + copies
            + QStringLiteral(" where ") + key + QStringLiteral("='C0001'"),
        {QStringLiteral("C0901")});

    const Dialect &d = t.db().dialect();
    // Status is trimmed and coalesced, so " 遗失" and "遗失" both count as lost and NULL does not.
    const QString lost = QStringLiteral("coalesce(trim(C.状态),'')='遗失'");
    // heldCount, the number of copies not lost, is the share's base and what a->total() must
    // equal.
    const QString heldCount = QStringLiteral("(select count(*) from ") + copies + QStringLiteral(" C where not ") + lost + QLatin1Char(')');
    QString plain;
    QVariantList binds;
    std::unique_ptr<GroupAnalysis> a;
    if (analysis == QStringLiteral("books") || magazines) {
        auto c = std::make_unique<CollectionAnalysis>(t.db(), t.sink, magazines ? CollectionAnalysis::Magazines : CollectionAnalysis::Books);
        QVERIFY(c->load(choice));
        const QString g = c->choices().at(choice).column;
        // Each copy gets its open loans from a correlated subquery. A lost copy adds nothing to
        // price or holdings but still adds to 遗失数量, to 借出次数 and to current loans.
        plain = QStringLiteral("select C.") + g + QLatin1Char(',')
            + d.moneySumOrZero(QStringLiteral("case when ") + lost + QStringLiteral(" then 0 else C.定价 end")) + QStringLiteral(" as 总价格,")
            + QStringLiteral("sum(case when ") + lost + QStringLiteral(" then 0 else 1 end) as 馆藏数量,")
            + d.percentOf(QStringLiteral("sum(case when ") + lost + QStringLiteral(" then 0 else 1 end)"), heldCount)
            + QStringLiteral(" as 所占比率,sum(C.未还) as 当前借出数量,sum(C.借出次数) as 合计借阅次数,sum(case when ") + lost
            + QStringLiteral(" then 1 else 0 end) as 遗失数量 from (select X.*,(select count(*) from ") + loans + QStringLiteral(" L where L.")
            + key + QStringLiteral("=X.") + key + QStringLiteral(" and L.状态=?) as 未还 from ") + copies + QStringLiteral(" X) C group by C.") + g;
        // The plain collection statement binds only the Open loan status.
        binds = {Status::Loan::Open};
        a = std::move(c);
    } else if (analysis == QStringLiteral("classes")) {
        auto c = std::make_unique<ClassAnalysis>(t.db(), t.sink);
        QVERIFY(c->load());
        // Each held copy under the first root row of its letter, whatever the case.
        plain = QStringLiteral("select Z.mark || '-' || Z.name as 中图分类法根类型名称,count(distinct coalesce(C.图书名称,'(无)')) as 种数,"
                               "count(*) as 册数,")
            + d.moneySumOrZero(QStringLiteral("C.定价")) + QStringLiteral(" as 总金额,") + d.percentOf(QStringLiteral("count(*)"), heldCount)
            + QStringLiteral(" as 所占比率 from (select X.*,(select min(Y.id) from ZTR_FLAG Y where lower(Y.mark)=lower(substr(X.分类号,1,1))) as 根 "
                             "from 图书资料 X) C join ZTR_FLAG Z on Z.id=C.根 where not ")
            + lost + QStringLiteral(" group by Z.id,Z.mark,Z.name");
        a = std::move(c);
    } else {
        auto c = std::make_unique<BatchAnalysis>(t.db(), t.sink);
        QVERIFY(c->load());
        // The range uses min and max under d.textOrder, and a NULL 批次 forms its own group.
        plain = QStringLiteral("select C.批次,min(") + d.textOrder(QStringLiteral("C.图书编号")) + QStringLiteral(") || ' - ' || max(")
            + d.textOrder(QStringLiteral("C.图书编号"))
            + QStringLiteral(") as 范围,count(distinct coalesce(C.图书名称,'(无)')) as 种数,count(*) as 册数,")
            + d.moneySumOrZero(QStringLiteral("C.定价")) + QStringLiteral(" as 总金额,") + d.percentOf(QStringLiteral("count(*)"), heldCount)
            + QStringLiteral(" as 所占比率 from 图书资料 C where not ") + lost + QStringLiteral(" group by C.批次");
        a = std::move(c);
    }
    // Runs the plain statement and reduces it and the analysis rows to the same text, then
    // compares them as whole sorted lists.
    const QStringList expected = normalisedRows(t.db().exec(plain, binds));
    QVERIFY(expected.size() > 1);
    QCOMPARE(normalisedRows(a->rows()), expected);
    // total must equal the count of copies not lost, the same base the plain statement divides by.
    QCOMPARE(a->total(), t.db().scalar(QStringLiteral("select ") + heldCount).toLongLong());
    QVERIFY(t.sink.entries.isEmpty());
}

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
