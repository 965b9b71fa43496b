/*
 * Tests the stocktake: a count opened over a scope of locations, class prefixes, batches or entry
 * dates, copies scanned one by one or loaded from collector files, a report and a close that marks
 * unseen copies lost, and lost or lent copies later found on the shelf. A Shelf fixture writes
 * book and magazine rows straight into a test database and opens the stocktake; each test then
 * drives StocktakeScanner, the collector-file parser and loader, StocktakeReport, closeStocktake,
 * ShelfFinds or the StocktakeScreen, and checks the stored scan and log rows. Concurrency is
 * tested with two desks on their own connections in threads, and durability with a forked scanning
 * process killed mid-run. The last test runs the schema upgrade twice on an older operator table.
 */
#include "circulation/shelffinds.h"
#include "data/statuswords.h"
#include "stocktake/collectorfile.h"
#include "stocktake/stocktakereport.h"
#include "stocktake/stocktakescreen.h"
#include "support/testdb.h"
#include "data/gbk.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qandor;
using namespace qandor::test;

// Lets ScanResult be a column type of the data-driven rows.
Q_DECLARE_METATYPE(qandor::ScanResult)

namespace {
// The operator name written on scans and log rows; tests match the 操作员 column against it.
const QString Op = QStringLiteral("盘点员");
// The source's string literals are UTF-8 Chinese, so they are decoded as UTF-8 instead of Latin-1.
QString s(const char *t) { return QString::fromUtf8(t); }

struct Shelf {
    // createDelivered runs before the first insert, so every row the fixture writes goes into the
    // tables it creates.
    explicit Shelf(TestDb &t) : t(t) { t.createDelivered(); }
    TestDb &t;
    Database &db() { return t.db(); }
    // Defaults give a copy on the shelf with no batch, entered on 2024-05-01; price 10 and lend
    // count 0 are fixed, and the title is 书 followed by the number.
    void book(const char *num, const char *cls, const char *place, const char *status = "在馆", const char *batch = "",
              const QDate &entered = QDate(2024, 5, 1))
    {
        db().exec(s("insert into 图书资料 (图书编号,图书名称,分类号,存放位置,状态,批次,入库时间,定价,借出次数) values (?,?,?,?,?,?,?,10,0)"),
                  {s(num), QString(s("书") + s(num)), s(cls), s(place), s(status), s(batch), entered});
    }
    void magazine(const char *num, const char *cls, const char *place, const char *status = "在馆")
    {
        db().exec(s("insert into 期刊资料 (期刊编号,期刊名称,分类号,存放位置,状态,入库时间,定价,借出次数) values (?,?,?,?,?,?,10,0)"),
                  {s(num), QString(s("刊") + s(num)), s(cls), s(place), s(status), QDate(2024, 5, 1)});
    }
    // A refusal is only logged with its text; the stocktake is then looked up by the id create
    // returned.
    StocktakeInfo open(const StocktakeScope &scope, const char *name = "2024年盘点")
    {
        QString refusal;
        const qint64 id = Stocktakes::create(db(), s(name), scope, Op, &refusal);
        if (!id)
            qWarning() << refusal;
        return *Stocktakes::byId(db(), id);
    }
    // Table and column names are pasted into the SQL from the tests' literals, while the number is
    // bound; the status is trimmed, so a blank status reads as empty.
    QString status(const char *table, const char *col, const char *num)
    {
        return db().scalar(s("select 状态 from ") + s(table) + s(" where ") + s(col) + s("=?"), {s(num)}).toString().trimmed();
    }
    int count(const QString &sql, const QVariantList &binds = {}) { return db().scalar(sql, binds).toInt(); }
};

// Only the location is set; everything else keeps StocktakeScope's defaults, which include books
// and leave magazines out.
StocktakeScope byLocation(const char *place)
{
    StocktakeScope sc;
    sc.locations = {s(place)};
    return sc;
}
} // namespace

class TestStocktake : public QObject {
    Q_OBJECT
private slots:
    void eachOutcomeOfAScan_data();
    void eachOutcomeOfAScan();
    void scopeInSqlMatchesTheScan_data();
    void scopeInSqlMatchesTheScan();
    void twoDesksScanTheSameCopiesOnce();
    void aCrashKeepsEveryScanWritten();
    void collectorFileWithBadLines_data();
    void collectorFileWithBadLines();
    void twoDesksLoadOverlappingFilesAtOnce();
    void reportAgainstStatusesAtClosing();
    void closingMarksMissingLostOnceAndALaterScanFindsThem();
    void lostCopyIsNotLendableAndIsFoundAgain();
    void lentCopyFoundOnTheShelfIsReturnedWaivedOrDated();
    void scanScreenAnswersAndCounts();
    void olderDatabaseGetsTablesAndRightTwice();
};

void TestStocktake::eachOutcomeOfAScan_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("withMagazines");
    QTest::addColumn<ScanResult>("result");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("statusAfter"); // of the book B..., "" to skip
    // statusAfter is the book's status after the scan; it is checked when given or when the scan
    // was of a book.
    QTest::newRow("in scope on the shelf: counted") << s("B1") << false << ScanResult::Counted << s("图书") << s("在馆");
    QTest::newRow("预定 on the hold shelf is present") << s("B2") << false << ScanResult::Counted << s("图书") << s("预定");
    // B3 is stored with a single space, which trims to empty, so the expected status is "".
    QTest::newRow("no status word is on the shelf") << s("B3") << false << ScanResult::Counted << s("图书") << s("");
    QTest::newRow("shown as lent but on the shelf") << s("B4") << false << ScanResult::LentFound << s("图书") << s("借出");
    QTest::newRow("lost copy found again") << s("B5") << false << ScanResult::LostFound << s("图书") << s("在馆");
    QTest::newRow("other location: misplaced") << s("B6") << false << ScanResult::Misplaced << s("图书") << s("在馆");
    // An unknown number has no kind, and its scan row is stored with an empty kind word.
    QTest::newRow("unknown number") << s("X9") << false << ScanResult::Unknown << s("") << s("");
    QTest::newRow("magazine while only books are counted") << s("M1") << false << ScanResult::OutOfScope << s("期刊") << s("");
    // D1 is a book on another floor and a magazine on the counted shelf; with magazines in scope
    // the magazine is taken and counted.
    QTest::newRow("both kinds: the one in scope wins") << s("D1") << true << ScanResult::Counted << s("期刊") << s("");
    // A quote and a double dash in the number are stored and matched as plain text.
    QTest::newRow("O'Brien number") << s("O'B--1") << false << ScanResult::Counted << s("图书") << s("在馆");
}

void TestStocktake::eachOutcomeOfAScan()
{
    QFETCH(QString, number);
    QFETCH(bool, withMagazines);
    QFETCH(ScanResult, result);
    QFETCH(QString, kind);
    QFETCH(QString, statusAfter);
    QANDOR_TESTDB(t);
    Shelf f(t);
    f.book("B1", "I247", "二楼A架");
    f.book("B2", "I247", "二楼A架", "预定");
    f.book("B3", "I247", "二楼A架", " ");
    f.book("B4", "I247", "二楼A架", "借出");
    f.book("B5", "I247", "二楼A架", "遗失");
    f.book("B6", "K825", "三楼");
    f.book("O'B--1", "I247", "二楼A架");
    f.magazine("M1", "Z1", "二楼A架");
    // The same number as a book elsewhere and as a magazine on this shelf.
    f.book("D1", "I247", "三楼");
    f.magazine("D1", "Z1", "二楼A架");
    StocktakeScope sc = byLocation("二楼A架");
    sc.magazines = withMagazines;
    StocktakeScanner scanner(t.db(), f.open(sc), Op);

    // The number is padded with spaces, so the scanner must trim before the lookup.
    const ScanOutcome o = scanner.scan(QStringLiteral("  ") + number + QStringLiteral(" "));
    QCOMPARE(o.result, result);
    QCOMPARE(o.kind ? stockKindWord(*o.kind) : QString(), kind);
    QVERIFY(!o.line.isEmpty());
    // Every outcome, Unknown and OutOfScope included, leaves exactly one scan row of the number
    // and kind.
    QCOMPARE(f.count(s("select count(*) from 盘点扫描 where 编号=? and 种类=?"), {number, kind}), 1);
    if (!statusAfter.isEmpty() || kind == s("图书"))
        QCOMPARE(f.status("图书资料", "图书编号", qPrintable(number)), statusAfter);
    // A misplaced book's answer names where it belongs, 三楼, so the operator can take it there.
    if (result == ScanResult::Misplaced && kind == s("图书"))
        QVERIFY2(o.line.contains(s("三楼")), qPrintable(o.line));
    // A lost copy found again is logged once as 找回 under the scanning operator.
    if (result == ScanResult::LostFound)
        QCOMPARE(f.count(s("select count(*) from 盘点日志 where 动作='找回' and 编号=? and 操作员=?"), {number, Op}), 1);

    // A second scan of the same copy counts it once.
    const ScanOutcome again = scanner.scan(number);
    QCOMPARE(again.result, ScanResult::Repeat);
    QCOMPARE(f.count(s("select count(*) from 盘点扫描")), 1);
    // Blank input gives Empty and writes no row, so the count stays at the one row of the first
    // scan.
    QVERIFY(scanner.scan(QStringLiteral("   ")).result == ScanResult::Empty);
    QCOMPARE(f.count(s("select count(*) from 盘点扫描")), 1);
}

void TestStocktake::scopeInSqlMatchesTheScan_data()
{
    QTest::addColumn<StocktakeScope>("scope");
    QTest::addColumn<QStringList>("inScope");
    StocktakeScope cls;
    // I2 takes A (I247.5) and B (I2); K% takes only P (K%1), because % is matched as text, so C
    // (K825) stays out. E (I3) and D (TP3) match neither prefix.
    cls.classPrefixes = {s("I2"), s("K%")};
    QTest::newRow("class prefixes, % taken as text") << cls << QStringList{s("A"), s("B"), s("P")};
    QTest::newRow("location with a quote") << byLocation("O'Brien室") << QStringList{s("C"), s("D")};
    StocktakeScope batch;
    batch.batches = {s("2024-1")};
    // Batch 2024-1 takes A and C; magazines are switched on but have no batch, so M is left out.
    batch.magazines = true; // a batch covers no magazine
    QTest::newRow("batch, books only") << batch << QStringList{s("A"), s("C")};
    StocktakeScope dates;
    // A on 01-01 and B on 06-30 sit on the two ends and are kept, D and P fall inside, C (07-01)
    // and E (2023-12-31) fall outside.
    dates.enteredFrom = QDate(2024, 1, 1);
    dates.enteredTo = QDate(2024, 6, 30);
    QTest::newRow("entry dates, both ends kept") << dates << QStringList{s("A"), s("B"), s("D"), s("P")};
    StocktakeScope mags;
    mags.books = false;
    mags.magazines = true;
    mags.locations = {s("O'Brien室")};
    QTest::newRow("magazines at a location") << mags << QStringList{s("M")};
    StocktakeScope all;
    all.magazines = true;
    // Books are left at their default and magazines added, so all six books and M are in scope.
    QTest::newRow("whole library") << all << QStringList{s("A"), s("B"), s("C"), s("D"), s("E"), s("P"), s("M")};
}

void TestStocktake::scopeInSqlMatchesTheScan()
{
    QFETCH(StocktakeScope, scope);
    QFETCH(QStringList, inScope);
    QANDOR_TESTDB(t);
    Shelf f(t);
    f.book("A", "I247.5", "二楼", "在馆", "2024-1", QDate(2024, 1, 1));
    f.book("B", "I2", "二楼", "在馆", "2024-2", QDate(2024, 6, 30));
    f.book("C", "K825", "O'Brien室", "在馆", "2024-1", QDate(2024, 7, 1));
    f.book("D", "TP3", "O'Brien室", "在馆", "", QDate(2024, 3, 1));
    f.book("E", "I3", "二楼", "在馆", "", QDate(2023, 12, 31));
    f.book("P", "K%1", "二楼", "在馆", "", QDate(2024, 2, 1));
    f.magazine("M", "I2", "O'Brien室");
    const StocktakeInfo info = f.open(scope);
    // What the expected counts read from the tables...
    int expected = 0;
    // The expected counts are read per location from the tables; their sum must equal the number
    // of copies the row lists.
    for (const LocationCount &c : locationCounts(t.db(), info))
        expected += c.expected;
    QCOMPARE(expected, int(inScope.size()));
    // ...and what each scan decides agree.
    StocktakeScanner scanner(t.db(), info, Op);
    // Each number's inScope flag must agree with the table query, and only the copies in scope may
    // come back as Counted.
    for (const char *n : {"A", "B", "C", "D", "E", "P", "M"}) {
        const ScanOutcome o = scanner.scan(s(n));
        QVERIFY2(o.inScope == inScope.contains(s(n)), n);
        QCOMPARE(o.result == ScanResult::Counted, inScope.contains(s(n)));
    }
    int scanned = 0;
    for (const LocationCount &c : locationCounts(t.db(), info)) {
        // After every number is scanned once, each location's scanned count reaches its expected
        // count exactly.
        QCOMPARE(c.scanned, c.expected);
        scanned += c.scanned;
    }
    QCOMPARE(scanned, int(inScope.size()));
}

void TestStocktake::twoDesksScanTheSameCopiesOnce()
{
    QANDOR_TESTDB(t);
    Shelf f(t);
    QStringList numbers;
    // 40 books, S0 to S39, all on the counted floor.
    for (int i = 0; i < 40; ++i) {
        const QByteArray n = "S" + QByteArray::number(i);
        f.book(n.constData(), "I247", "二楼");
        numbers << QString::fromLatin1(n);
    }
    const StocktakeInfo info = f.open(byLocation("二楼"));
    // Two desks, each on its own connection, scan the whole shelf at once,
    // from opposite ends.
    std::atomic<int> counted{0}, repeats{0};
    QStringList errors;
    std::mutex m;
    auto desk = [&](bool reversed) {
        // Each thread opens its own connection, so the two desks write concurrently, not through
        // one shared handle.
        std::unique_ptr<Database> db = t.openSecondConnection();
        if (!db) {
            std::lock_guard l(m);
            errors << s("no connection");
            return;
        }
        StocktakeScanner scanner(*db, info, reversed ? s("甲") : s("乙"));
        QStringList list = numbers;
        if (reversed)
            std::reverse(list.begin(), list.end());
        for (const QString &n : list) {
            try {
                const ScanOutcome o = scanner.scan(n);
                (o.result == ScanResult::Counted ? counted : repeats)++;
            } catch (const DbError &e) {
                std::lock_guard l(m);
                errors << e.details();
            }
        }
    };
    // One desk scans forward, the other backward, so they meet in the middle and race on the same
    // copies there.
    std::thread one(desk, false), two(desk, true);
    one.join();
    two.join();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    // Each of the 40 numbers is scanned twice, 80 scans in all: exactly 40 counted and 40 repeats
    // means no copy was counted twice and no scan was lost.
    QCOMPARE(counted.load(), 40);
    QCOMPARE(repeats.load(), 40);
    QCOMPARE(f.count(s("select count(*) from 盘点扫描 where 盘点ID=?"), {info.id}), 40);
    QCOMPARE(StocktakeReport::make(t.db(), info).missing, 0);
}

void TestStocktake::aCrashKeepsEveryScanWritten()
{
    QANDOR_TESTDB(t);
    Shelf f(t);
    for (int i = 0; i < 30; ++i)
        f.book(QByteArray(QByteArray("C") + QByteArray::number(i)).constData(), "I247", "二楼");
    const StocktakeInfo info = f.open(byLocation("二楼"));
    // The scanning desk is killed after its 20th scan: no clean close, no
    // destructor, nothing flushed by the program.
    const pid_t child = fork();
    // The child scans on a connection of its own and never returns to the test; the parent only
    // waits for it and then reads the rows.
    QVERIFY(child >= 0);
    if (child == 0) {
        std::unique_ptr<Database> db = t.openSecondConnection();
        if (!db)
            _exit(3);
        StocktakeScanner scanner(*db, info, Op);
        for (int i = 0; i < 20; ++i)
            scanner.scan(s("C") + QString::number(i));
        // SIGKILL cannot be caught, so no handler, destructor or buffered write runs after the
        // 20th scan.
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Any normal exit, including the 3 and 4 codes, fails here; only a kill by SIGKILL counts as
    // reaching the crash.
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the scanning desk did not get as far as the crash");
    std::unique_ptr<Database> after = t.openSecondConnection();
    QVERIFY(after);
    // All 20 scans are found from a new connection, so each scan was committed when it returned.
    QCOMPARE(after->scalar(s("select count(*) from 盘点扫描 where 盘点ID=?"), {info.id}).toInt(), 20);
    // Resumed at another desk: the rest is scanned, the first twenty are repeats.
    StocktakeScanner resumed(*after, info, Op);
    // C19, the last scan before the kill, is a repeat; C20, the first unscanned copy, is counted.
    QCOMPARE(resumed.scan(s("C19")).result, ScanResult::Repeat);
    QCOMPARE(resumed.scan(s("C20")).result, ScanResult::Counted);
}

void TestStocktake::collectorFileWithBadLines_data()
{
    QTest::addColumn<bool>("gbk");
    QTest::newRow("UTF-8 with a byte-order mark") << false;
    QTest::newRow("GBK") << true;
}

void TestStocktake::collectorFileWithBadLines()
{
    QFETCH(bool, gbk);
    QANDOR_TESTDB(t);
    Shelf f(t);
    f.book("F1", "I247", "二楼");
    f.book("F2", "I247", "二楼", "借出");
    f.book("F3", "I247", "三楼");
    f.book("图4", "I247", "二楼");
    const QString text = s("F1\r\n"
                           "F2,2024-05-06 10:11:12\r\n"
                           "\r\n"
                           "F3\t20240506101500\n"
                           "F1 2024-05-06 10:16\n"
                           "F5,昨天下午\n"
                           "图4\n"
                           "X 1 2024-05-06\n"
                           "NOPE\n");
    // The UTF-8 case starts with the three byte-order-mark bytes, which the parser must drop
    // before the first number.
    const QByteArray bytes = gbk ? toGbk(text) : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    const CollectorParse parsed = parseCollectorFile(bytes);
    QCOMPARE(parsed.badLines.size(), 2);
    QVERIFY2(parsed.badLines.at(0).startsWith(s("第6行")), qPrintable(parsed.badLines.at(0)));
    QVERIFY2(parsed.badLines.at(1).startsWith(s("第8行")), qPrintable(parsed.badLines.at(1)));
    const StocktakeInfo info = f.open(byLocation("二楼"));
    StocktakeScanner scanner(t.db(), info, Op);
    const CollectorLoad load = applyCollectorFile(scanner, parsed);
    QVERIFY(load.failure.isEmpty());
    // The six applied lines are F1 and 图4 counted, F2 lent on the shelf, F3 misplaced on 三楼, F1
    // again as a repeat, and NOPE unknown.
    QCOMPARE(load.applied, 6);
    QCOMPARE(load.counted, 2); // F1, 图4
    QCOMPARE(load.lentFound, 1);
    QCOMPARE(load.misplaced, 1);
    QCOMPARE(load.repeats, 1);
    QCOMPARE(load.unknown, 1);
    QVERIFY(load.summary().contains(s("第6行")));
    // F2's scan time is taken from its line in the file, not from the moment of loading.
    QCOMPARE(toDateTime(t.db().scalar(s("select 扫描时间 from 盘点扫描 where 编号='F2'"))), QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12)));
    // Loading the same file again changes nothing.
    const CollectorLoad again = applyCollectorFile(scanner, parsed);
    // A second load of the same parse makes all six lines repeats, and the five distinct numbers
    // (F1, F2, F3, 图4, NOPE) keep one row each.
    QCOMPARE(again.repeats, 6);
    QCOMPARE(f.count(s("select count(*) from 盘点扫描")), 5);
}

void TestStocktake::twoDesksLoadOverlappingFilesAtOnce()
{
    QANDOR_TESTDB(t);
    Shelf f(t);
    // More copies than one statement looks up or writes at once.
    constexpr int Copies = 1300;
    {
        Transaction tx(t.db());
        for (int i = 0; i < Copies; ++i)
            f.book(qPrintable(s("D") + QString::number(i)), "I247", "二楼");
        tx.commit();
    }
    const StocktakeInfo info = f.open(byLocation("二楼"));
    // Each file has every copy, one of them twice, and an unknown number;
    // the second desk reads them in the opposite order.
    QByteArray forward, backward;
    for (int i = 0; i < Copies; ++i) {
        forward += "D" + QByteArray::number(i) + "\n";
        backward += "D" + QByteArray::number(Copies - 1 - i) + "\n";
    }
    // Both files end with D7 a second time and the unknown NOPE, so each file has Copies + 2
    // lines.
    forward += "D7\nNOPE\n";
    backward += "D7\nNOPE\n";
    CollectorLoad loads[2];
    QString errors[2];
    auto desk = [&](int which) {
        std::unique_ptr<Database> db = t.openSecondConnection();
        if (!db) {
            errors[which] = s("no connection");
            return;
        }
        StocktakeScanner scanner(*db, info, which ? s("甲") : s("乙"));
        loads[which] = applyCollectorFile(scanner, parseCollectorFile(which ? backward : forward));
        errors[which] = loads[which].failure;
    };
    std::thread one(desk, 0), two(desk, 1);
    one.join();
    two.join();
    QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + errors[1]));
    for (const CollectorLoad &l : loads) {
        // Each desk applies every line of its file; each line ends counted, repeated or unknown,
        // because nothing is lent or misplaced.
        QCOMPARE(l.applied, Copies + 2);
        QCOMPARE(l.counted + l.repeats + l.unknown, Copies + 2);
    }
    // Every copy counted once between the two desks; the rest repeats.
    QCOMPARE(loads[0].counted + loads[1].counted, Copies);
    // NOPE is unknown only for the desk that writes it first; for the other desk it is a repeat.
    QCOMPARE(loads[0].unknown + loads[1].unknown, 1);
    // The lines total 2 × 1302 = 2604; minus 1300 counted and 1 unknown leaves 1303 repeats, which
    // is Copies + 3.
    QCOMPARE(loads[0].repeats + loads[1].repeats, Copies + 3);
    // One row per copy plus one for NOPE.
    QCOMPARE(f.count(s("select count(*) from 盘点扫描 where 盘点ID=?"), {info.id}), Copies + 1);
    QCOMPARE(StocktakeReport::make(t.db(), info).missing, 0);
}

void TestStocktake::reportAgainstStatusesAtClosing()
{
    QANDOR_TESTDB(t);
    Shelf f(t);
    f.book("R1", "I247", "二楼");       // scanned
    f.book("R2", "I247", "二楼");       // never scanned: missing
    f.book("R3", "I247", "二楼");       // scanned, lent afterwards
    f.book("R4", "I247", "二楼", "借出"); // out during the scan, back since
    f.book("R5", "K825", "二楼", "预定"); // on the hold shelf, not scanned
    f.book("R6", "I247", "三楼");       // misplaced
    const StocktakeInfo info = f.open(byLocation("二楼"));
    StocktakeScanner scanner(t.db(), info, Op);
    // Q0 is in no table, so it becomes the report's one unknown.
    for (const char *n : {"R1", "R3", "R6", "Q0"})
        scanner.scan(s(n));
    // The library stays open: R3 is lent after its scan, R4 comes back.
    t.db().exec(s("update 图书资料 set 状态='借出' where 图书编号='R3'"));
    // The return of R4 is dated relative to the current date; only its being written after the
    // stocktake opened matters here.
    t.db().exec(s("insert into 图书借阅信息 (状态,图书编号,借出日期,应还日期,实还日期) values ('已还','R4',?,?,?)"),
                {QDate::currentDate().addDays(-40), QDate::currentDate().addDays(-10), QDate::currentDate()});
    t.db().exec(s("update 图书资料 set 状态='在馆' where 图书编号='R4'"));

    const StocktakeReport r = StocktakeReport::make(t.db(), info);
    QStringList missing;
    for (const StocktakeReportRow &row : r.rows)
        if (row.category == s("缺失"))
            missing << row.number;
    // R2 was never scanned, and R5, though held on the reservation shelf, was in scope and
    // unscanned, so both are missing. R3 was scanned before being lent and R4 was out when the
    // stocktake opened, so neither is missing.
    QCOMPARE(missing, (QStringList{s("R2"), s("R5")}));
    QCOMPARE(r.missing, 2);
    QCOMPARE(r.misplaced, 1);
    QCOMPARE(r.unknown, 1);
    // R1 and R3 are counted; R6 is misplaced and not counted.
    QCOMPARE(r.counted, 2);
}

void TestStocktake::closingMarksMissingLostOnceAndALaterScanFindsThem()
{
    QANDOR_TESTDB(t);
    Shelf f(t);
    f.book("L1", "I247", "二楼");
    f.book("L2", "I247", "二楼");
    f.book("L3", "I247", "二楼", "预定");
    f.book("L4", "I247", "二楼", "借出");
    f.book("L5", "I247", "三楼");
    f.magazine("L2", "I247", "二楼"); // same number, not in this stocktake
    const StocktakeInfo info = f.open(byLocation("二楼"));
    {
        StocktakeScanner desk(t.db(), info, Op);
        desk.scan(s("L1"));
    }

    const CloseOutcome closed = closeStocktake(t.db(), info.id, true, s("馆长"));
    QVERIFY2(closed.ok, qPrintable(closed.message));
    // Only L2 is marked lost: L3 is reserved and L4 lent, so they keep their statuses; L5 is on
    // another floor.
    QCOMPARE(closed.markedLost, 1);
    QCOMPARE(f.status("图书资料", "图书编号", "L2"), Status::Copy::Lost);
    QCOMPARE(f.status("图书资料", "图书编号", "L3"), Status::Copy::Reserved);
    QCOMPARE(f.status("图书资料", "图书编号", "L4"), Status::Copy::Lent);
    QCOMPARE(f.status("图书资料", "图书编号", "L5"), Status::Copy::OnShelf);
    // The magazine L2 has the same number but lies outside the book-only scope, so the close
    // leaves it on the shelf.
    QCOMPARE(f.status("期刊资料", "期刊编号", "L2"), Status::Copy::OnShelf);
    // The close writes a single 结束盘点 log row, with 数量 1 for the one copy marked lost, under the
    // closing operator.
    QCOMPARE(f.count(s("select count(*) from 盘点日志 where 动作='结束盘点' and 数量=1 and 操作员='馆长' and 盘点ID=?"), {info.id}), 1);
    QVERIFY(!Stocktakes::byId(t.db(), info.id)->open);

    // A second close (another desk) writes nothing.
    const CloseOutcome twice = closeStocktake(t.db(), info.id, true, s("馆长"));
    // The stocktake is already closed, so the second close is refused and writes no second log
    // row.
    QVERIFY(!twice.ok);
    QCOMPARE(f.count(s("select count(*) from 盘点日志 where 动作='结束盘点'")), 1);

    // Next year's stocktake finds the lost copy: back on the shelf, noted.
    const StocktakeInfo next = f.open(byLocation("二楼"), "次年盘点");
    StocktakeScanner desk(t.db(), next, Op);
    const ScanOutcome o = desk.scan(s("L2"));
    QCOMPARE(o.result, ScanResult::LostFound);
    QCOMPARE(f.status("图书资料", "图书编号", "L2"), Status::Copy::OnShelf);
    QCOMPARE(f.count(s("select count(*) from 盘点日志 where 动作='找回' and 编号='L2' and 盘点ID=?"), {next.id}), 1);
}

void TestStocktake::lostCopyIsNotLendableAndIsFoundAgain()
{
    // Lost and lent copies are off the shelf, while a blank or padded 在馆 status and a reserved
    // copy count as on the shelf.
    QVERIFY(!Status::Copy::isOnShelf(Status::Copy::Lost));
    QVERIFY(!Status::Copy::isOnShelf(Status::Copy::Lent));
    QVERIFY(Status::Copy::isOnShelf(s(" 在馆 ")));
    QVERIFY(Status::Copy::isOnShelf(QString()));
    QVERIFY(Status::Copy::isOnShelf(Status::Copy::Reserved));
    QANDOR_TESTDB(t);
    Shelf f(t);
    f.book("G1", "I247", "二楼", "遗失");
    f.book("G2", "I247", "二楼", "借出");
    f.magazine("G3", "I247", "二楼", "遗失");
    // The lending claim's condition takes none of them.
    QCOMPARE(f.count(s("select count(*) from 图书资料 where ") + Status::Copy::onShelfSql()), 0);

    // The padded number is trimmed, and the note is kept in the log's 备注 column.
    const ShelfFindOutcome book = ShelfFinds::foundAgain(t.db(), DeskSql::ItemKind::Book, s(" G1 "), s("在书库角落找到"), Op);
    QVERIFY2(book.ok, qPrintable(book.message));
    QCOMPARE(f.status("图书资料", "图书编号", "G1"), Status::Copy::OnShelf);
    QCOMPARE(f.count(s("select count(*) from 盘点日志 where 动作='找回' and 编号='G1' and 备注='在书库角落找到' and 操作员=?"), {Op}), 1);
    // A magazine may be found again with an empty note.
    QVERIFY(ShelfFinds::foundAgain(t.db(), DeskSql::ItemKind::Magazine, s("G3"), {}, Op).ok);
    QCOMPARE(f.status("期刊资料", "期刊编号", "G3"), Status::Copy::OnShelf);

    // Not lost: refused, nothing written.
    for (const char *n : {"G1", "G2", "NONE"}) {
        const ShelfFindOutcome no = ShelfFinds::foundAgain(t.db(), DeskSql::ItemKind::Book, s(n), {}, Op);
        QVERIFY(!no.ok);
        QVERIFY(!no.message.isEmpty());
    }
    QCOMPARE(f.status("图书资料", "图书编号", "G2"), Status::Copy::Lent);
    // Only the two successful finds wrote log rows.
    QCOMPARE(f.count(s("select count(*) from 盘点日志")), 2);
}

void TestStocktake::lentCopyFoundOnTheShelfIsReturnedWaivedOrDated()
{
    QANDOR_TESTDB(t);
    Shelf f(t);
    // The type charges 0.10 a day of rent and 0.50 a day overdue; both loans run from 05-01 to a
    // due date of 05-31.
    t.db().exec(s("insert into 读者类型 (类型名称,图书每日租金,图书超期罚金) values ('普通',?,?)"),
                {QVariant::fromValue(*Money::parse(s("0.10"))), QVariant::fromValue(*Money::parse(s("0.50")))});
    const QDate today(2024, 6, 30);
    for (const char *n : {"W1", "W2"}) {
        f.book(n, "I247", "二楼", "借出");
        t.db().exec(s("insert into 图书借阅信息 (状态,读者类型,读者编号,姓名,图书编号,借出日期,应还日期) values ('未还','普通','R1','张三',?,?,?)"),
                    {s(n), QDate(2024, 5, 1), QDate(2024, 5, 31)});
    }
    // Waived: closed today with nothing to pay.
    const ShelfFindOutcome waived =
        ShelfFinds::returnFoundOnShelf(t.db(), DeskSql::ItemKind::Book, s("W1"), std::nullopt, s("读者称早已归还"), Op, today);
    QVERIFY2(waived.ok, qPrintable(waived.message));
    QCOMPARE(f.status("图书资料", "图书编号", "W1"), Status::Copy::OnShelf);
    QSqlQuery q = t.db().exec(s("select 状态,实还日期,借阅租金,超期罚金,操作员 from 图书借阅信息 where 图书编号='W1'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString().trimmed(), Status::Loan::Returned);
    QCOMPARE(toDate(q.value(1)), today);
    QVERIFY(Money::fromVariant(q.value(2)).isZero());
    QVERIFY(Money::fromVariant(q.value(3)).isZero());
    QCOMPARE(q.value(4).toString(), Op);
    q.finish();
    QCOMPARE(f.count(s("select count(*) from 盘点日志 where 动作='免费归还' and 编号='W1' and 操作员=?"), {Op}), 1);

    // Dated: charged as if returned on 2024-06-05 (36 days, 5 overdue).
    QVERIFY(!ShelfFinds::returnFoundOnShelf(t.db(), DeskSql::ItemKind::Book, s("W2"), QDate(2024, 7, 1), {}, Op, today).ok);
    QVERIFY(!ShelfFinds::returnFoundOnShelf(t.db(), DeskSql::ItemKind::Book, s("W2"), QDate(2024, 4, 1), {}, Op, today).ok);
    QCOMPARE(f.status("图书资料", "图书编号", "W2"), Status::Copy::Lent);
    const ShelfFindOutcome dated =
        ShelfFinds::returnFoundOnShelf(t.db(), DeskSql::ItemKind::Book, s("W2"), QDate(2024, 6, 5), {}, Op, today);
    QVERIFY2(dated.ok, qPrintable(dated.message));
    QSqlQuery d = t.db().exec(s("select 实还日期,借阅租金,超期罚金,超期天数 from 图书借阅信息 where 图书编号='W2'"));
    QVERIFY(d.next());
    QCOMPARE(toDate(d.value(0)), QDate(2024, 6, 5));
    QCOMPARE(Money::fromVariant(d.value(1)), *Money::parse(s("3.50")));
    QCOMPARE(d.value(3).toInt(), 5);
    // The fine is 5 days past the due date at 0.50 a day, so 2.50.
    QCOMPARE(Money::fromVariant(d.value(2)), *Money::parse(s("2.50")));
    d.finish();
    // Already back: a second return is refused.
    QVERIFY(!ShelfFinds::returnFoundOnShelf(t.db(), DeskSql::ItemKind::Book, s("W2"), std::nullopt, {}, Op, today).ok);
}

void TestStocktake::scanScreenAnswersAndCounts()
{
    QANDOR_TESTDB(t);
    Shelf f(t);
    f.book("P1", "I247", "二楼A架");
    f.book("P2", "I247", "二楼A架");
    f.book("P3", "I247", "二楼B架");
    f.book("P4", "I247", "二楼B架", "借出");
    f.book("P5", "K825", "三楼");
    StocktakeScope sc;
    sc.locations = {s("二楼A架"), s("二楼B架")};
    f.open(sc, "二楼盘点");
    StocktakeScreen screen(t.db(), t.sink, Op);
    screen.resize(980, 600);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto *input = screen.findChild<QLineEdit *>(QStringLiteral("ScanEdit"));
    QVERIFY(input && input->isEnabled());
    // One row per scoped location; A架 expects P1 and P2, while B架 expects only P3, because the
    // lent P4 is not expected on the shelf.
    QCOMPARE(screen.counts()->rowCount(), 2);
    QCOMPARE(screen.counts()->item(0, 2)->text(), s("2"));
    // The scans give P1 counted, P4 lent on the shelf, P5 misplaced, ZZ unknown, P1 a repeat, and
    // P3 counted; the input must be cleared after each Return.
    for (const char *n : {"P1", "P4", "P5", "ZZ", "P1", "P3"}) {
        input->setFocus();
        QTest::keyClicks(input, s(n));
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(input->text().isEmpty());
    }
    QCOMPARE(screen.lines()->count(), 6);
    // The newest answer is at the top: item 0 is P3, item 1 the repeated P1, and item 4 P4.
    QVERIFY(screen.lines()->item(4)->text().contains(s("借出在架")));
    QVERIFY(screen.lines()->item(3)->text().contains(s("错架")));
    QVERIFY(screen.lines()->item(2)->text().contains(s("未知编号")));
    QVERIFY(screen.lines()->item(1)->text().contains(s("重复扫描")));
    // The answer's colour follows the last scan, P3, which was counted.
    QCOMPARE(screen.answer()->palette().color(QPalette::Window), StocktakeScreen::colourOf(ScanResult::Counted));
    // Scanned / expected per location follow each scan.
    QCOMPARE(screen.counts()->item(0, 0)->text(), s("二楼A架"));
    // A架 shows 1 because the repeat of P1 is not counted again; B架 shows 1 scanned of 1 expected
    // from P3, since P4 was found lent, not counted.
    QCOMPARE(screen.counts()->item(0, 1)->text(), s("1"));
    QCOMPARE(screen.counts()->item(1, 1)->text(), s("1"));
    QCOMPARE(screen.counts()->item(1, 2)->text(), s("1"));
    QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("WaivedReturnButton"))->isEnabled());
    // Setting QANDOR_SCREENSHOT saves the screen to that path for a look by eye.
    if (qEnvironmentVariableIsSet("QANDOR_SCREENSHOT"))
        screen.grab().save(qEnvironmentVariable("QANDOR_SCREENSHOT"));
}

void TestStocktake::olderDatabaseGetsTablesAndRightTwice()
{
    QANDOR_TESTDB(t);
    // An operator table of before: the right is given to those who may
    // manage the catalogue (and the built-in operator), no one else.
    QVERIFY(Schema::createTableIfMissing(t.db(), s("用户管理"), s("ID*int identity(1,1)|用户名*nvarchar(50) NULL|图书管理*bit default False")));
    for (const auto &[name, catalogue] : {std::pair{"超级用户", false}, std::pair{"编目员", true}, std::pair{"借阅员", false}})
        t.db().exec(s("insert into 用户管理 (用户名,图书管理) values (?,?)"), {s(name), catalogue});
    // Two rounds run the upgrade twice. Round one grants the right to 超级用户 and the cataloguer;
    // after the cataloguer's right is taken away, round two must not grant it again, and every
    // table and the unique scan index must still be there.
    for (int round = 0; round < 2; ++round) {
        Schema::createMissingIndexes(t.db());
        for (const char *table : {"图书盘点", "盘点扫描", "盘点日志"})
            QVERIFY2(t.db().hasTable(s(table)), table);
        QVERIFY(t.db().indexNames().contains(s("ux_盘点扫描_编号")));
        for (const auto &[name, right] : {std::pair{"超级用户", true}, std::pair{"编目员", round == 0}, std::pair{"借阅员", false}})
            QCOMPARE(toBool(t.db().scalar(s("select 图书盘点 from 用户管理 where 用户名=?"), {s(name)})), right);
        // Given once: a right taken away afterwards stays taken away.
        t.db().exec(s("update 用户管理 set 图书盘点=? where 用户名='编目员'"), {false});
    }
}

QTEST_MAIN(TestStocktake)
#include "tst_stocktake.moc"
