// The server's desk functions against the desk's own statements: every case
// runs once on each path on a fresh library, and the rows stored, the
// messages shown and the outcome must be the same. Also the round trips a
// desk action costs on the function path, and the laying of the functions.
#include "circulation/lendingdesk.h"
#include "circulation/renewdesk.h"
#include "circulation/returndesk.h"
#include "data/deskfunctions.h"
#include "data/schema.h"
#include "deskfixture.h"

#include <QSqlRecord>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace qandor;
using namespace qandor::test;

namespace {
// The operator name written into every row a desk action stores. Its quotes, double quotes,
// non-Latin text and double dash reach the compared rows, so the comparison also covers how each
// path carries such text.
const QString Op = QStringLiteral("O'Brien \"前台\" --");
// A fixed desk day, set on every desk, so both runs of a case compute the same loan, due and fine
// days and their rows can be compared as text.
const QDate Today = QDate(2024, 3, 1);

// The scenarios played on both paths. A case travels through the test data as an int and is cast
// back in the test. The cases named meanwhile change the database after the desk has loaded its
// list and before it acts, and all of them are expected to be refused.
enum class Case {
    LendTwo,             // two copies, the reader's own reservation fulfilled
    LendPassingOver,     // a copy another reader waits for, passed over by the operator
    LendOverAllowance,   // the type's limit reached meanwhile
    LendCardLost,        // the card reported lost after the reader was shown
    LendCopyTaken,       // the second copy lent at another desk meanwhile
    LendCopyGone,        // the copy deleted meanwhile
    LendUsesUpQuota,     // a prepaid reader's last two: card ends, top-ups void
    LendQuotaShort,      // a prepaid reader's quota spent meanwhile
    ReturnTwoWithFine,   // rent and fine stored, copies back on the shelf
    ReturnAlreadyDone,   // the second loan returned at another desk meanwhile
    // The overdue loan's due day moved forward after the desk listed it.
    ReturnRenewedMeanwhile,
    // Both open loans renewed by one desk, expected to succeed.
    RenewTwo,
    // The overdue loan renewed first by a second desk under another operator.
    RenewRenewedMeanwhile,
    // The overdue loan marked returned after the desk listed it.
    RenewReturnedMeanwhile,
};

// Lays the same library for every case: a plain type, a prepaid type with its fixed rent, count
// and months, two plain readers, the prepaid reader P1 with two top-ups, and copies B1 to B4 of
// the given kind. The titles carry quotes and a percent sign, which end up in the compared rows.
void stock(DeskFixture &f, ItemKind kind)
{
    f.addType({QStringLiteral("普通"), 3, 30, yuan("0.20"), yuan("0.50")});
    f.addType({QStringLiteral("包租"), 5, 10, Money(), Money(), true, yuan("200"), 50, 6});
    f.addReader({QStringLiteral("R1"), QStringLiteral("O'Brien"), QStringLiteral("普通")});
    f.addReader({QStringLiteral("R2"), QStringLiteral("张三"), QStringLiteral("普通")});
    f.addReader({QStringLiteral("P1"), QStringLiteral("李四"), QStringLiteral("包租"), QStringLiteral("正常"), QStringLiteral("女"), true, 10, 2});
    f.addTopUp(QStringLiteral("P1"), 5, 1);
    f.addTopUp(QStringLiteral("P1"), 5, 1);
    for (const char *n : {"B1", "B2", "B3", "B4"})
        f.addItem(kind, QString::fromLatin1(n), QStringLiteral("书名 %1 \"引号\" 50%").arg(QString::fromLatin1(n)));
}

// Every row of the tables a desk action writes, as text, in a fixed order.
QStringList stored(Database &db)
{
    // The nine tables are read in this fixed order whatever kind is played, so the lists from both
    // runs line up row for row.
    QStringList out;
    for (const char *table : {"读者资料", "图书资料", "期刊资料", "图书借阅信息", "期刊借阅信息", "图书续借记录", "期刊续借记录", "预定记录", "包租充值"}) {
        // Sorting on the first column makes rows inserted in a different order by the two paths
        // still come out in the same order.
        QSqlQuery q = db.exec(QStringLiteral("select * from ") + QString::fromUtf8(table) + QStringLiteral(" order by 1"));
        while (q.next()) {
            QStringList row;
            // Each value carries its column name, so a failed comparison shows which column
            // differs and not only that a row does.
            for (int i = 0; i < q.record().count(); ++i)
                row << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
            // The table name prefixes the row, keeping rows of different tables apart in the flat
            // list.
            out << QString::fromUtf8(table) + QLatin1Char(':') + row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// What one run of a case leaves: whether the action met its expectation, any refusal line followed
// by the messages the sink recorded during the action, and the stored rows. A run that could not
// start keeps the defaults, ok false and no rows.
struct Result {
    bool ok = false;
    QStringList messages, rows;
};

// Plays one case on a fresh database. The desk loads its list, the case then changes the database
// behind the desk's back, the sink is cleared, and only the action's own messages and the rows
// after it are kept.
Result play(Case c, ItemKind kind, DeskPath path)
{
    // The desk path is a global setting, so it stays in force after this run until cleanup puts
    // back the environment's choice.
    setDeskPath(path);
    Result res;
    TestDb t;
    // An unopened database returns the default Result; bothPathsStoreTheSame then fails on the
    // empty rows.
    if (!t.ok())
        return res;
    DeskFixture f(t);
    stock(f, kind);
    // Table and column names for the kind, so the same statements below work on books and on
    // magazines.
    const ItemTerms &k = itemTerms(kind);
    // Sets an item's status directly in its table, bypassing the desk, as another desk would leave
    // it.
    auto setItem = [&](const QString &item, const QString &status) {
        f.db().exec(QStringLiteral("update ") + k.itemTable + QStringLiteral(" set 状态=? where ") + k.numberColumn + QStringLiteral("=?"),
                    {status, item});
    };
    switch (c) {
    case Case::LendTwo:
    case Case::LendPassingOver:
    case Case::LendOverAllowance:
    case Case::LendCardLost:
    case Case::LendCopyTaken:
    case Case::LendCopyGone:
    case Case::LendUsesUpQuota:
    case Case::LendQuotaShort: {
        // The quota cases need the prepaid reader; every other lend goes to R1.
        const QString reader = c == Case::LendUsesUpQuota || c == Case::LendQuotaShort ? QStringLiteral("P1") : QStringLiteral("R1");
        // R1's own reservation on B2, which the lend is to fulfil.
        if (c == Case::LendTwo)
            f.addReservation(reader, QStringLiteral("B2"), k.reservationKind);
        if (c == Case::LendPassingOver) {
            // Another reader waits for B2 and the copy is marked reserved; R1 is still expected to
            // get it.
            f.addReservation(QStringLiteral("R2"), QStringLiteral("B2"), k.reservationKind);
            setItem(QStringLiteral("B2"), QStringLiteral("预定"));
        }
        LendingDesk desk(t.db(), t.sink, Op, kind);
        desk.setToday(Today);
        if (!desk.loadReader(reader).ok)
            return res;
        desk.clearPending();
        // Listed out of number order: copies are claimed by number.
        desk.addBookBySearch(QStringLiteral("B2"), ItemSearch::Number);
        desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number);
        // Two more open loans for R1 after the list was built: three allowed, two held plus two
        // pending makes four. Each started three days ago and is due in 27, a 30-day term.
        if (c == Case::LendOverAllowance)
            for (const char *n : {"B3", "B4"})
                f.addOpenLoan(kind, reader, QStringLiteral("普通"), QString::fromLatin1(n), Today.addDays(-3), Today.addDays(27));
        if (c == Case::LendCardLost)
            f.db().exec(QStringLiteral("update 读者资料 set 状态='挂失' where 编号=?"), {reader});
        // R2 now holds an open loan on B2, which still sits on R1's pending list.
        if (c == Case::LendCopyTaken)
            f.addOpenLoan(kind, QStringLiteral("R2"), QStringLiteral("普通"), QStringLiteral("B2"), Today, Today.addDays(30));
        if (c == Case::LendCopyGone)
            f.db().exec(QStringLiteral("delete from ") + k.itemTable + QStringLiteral(" where ") + k.numberColumn + QStringLiteral("='B2'"));
        // One unit of quota left, one short of the two pending copies.
        if (c == Case::LendQuotaShort)
            f.db().exec(QStringLiteral("update 读者资料 set 当前可用量=1 where 编号=?"), {reader});
        // Drops the look-up messages, so only the action's messages are compared between paths.
        t.sink.clear();
        const LendOutcome o = desk.lendBooks();
        // A success counts only with both copies lent and no refused item named; a refusal leaves
        // ok false whatever else is set.
        res.ok = o.ok && o.lent == 2 && o.refusedItem.isEmpty() == o.ok;
        if (!o.ok)
            res.messages << QStringLiteral("refused:") + o.refusedItem;
        break;
    }
    case Case::ReturnTwoWithFine:
    case Case::ReturnAlreadyDone:
    case Case::ReturnRenewedMeanwhile: {
        // B2 was lent 40 days ago and is 10 days overdue, so its return carries a fine; B1 was
        // lent 5 days ago and is not yet due.
        f.addOpenLoan(kind, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B2"), Today.addDays(-40), Today.addDays(-10));
        f.addOpenLoan(kind, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), Today.addDays(-5), Today.addDays(25));
        ReturnDesk desk(t.db(), t.sink, Op, kind);
        desk.setToday(Today);
        if (!desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok)
            return res;
        desk.tickAll();
        if (c == Case::ReturnAlreadyDone)
            f.db().exec(QStringLiteral("update ") + k.loanTable + QStringLiteral(" set 状态='已还' where ") + k.numberColumn + QStringLiteral("='B2'"));
        // B2's due day now lies 20 days after the desk's day, no longer the day the desk listed
        // and priced.
        if (c == Case::ReturnRenewedMeanwhile)
            f.db().exec(QStringLiteral("update ") + k.loanTable + QStringLiteral(" set 应还日期=? where ") + k.numberColumn + QStringLiteral("='B2'"),
                        {Today.addDays(20)});
        t.sink.clear();
        const ReturnOutcome o = desk.returnBooks();
        // Both loans must come back for a success.
        res.ok = o.ok && o.returned == 2;
        if (!o.ok)
            res.messages << QStringLiteral("refused:") + o.refusedItem;
        break;
    }
    case Case::RenewTwo:
    case Case::RenewRenewedMeanwhile:
    case Case::RenewReturnedMeanwhile: {
        f.addOpenLoan(kind, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B2"), Today.addDays(-40), Today.addDays(-10));
        f.addOpenLoan(kind, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("B1"), Today.addDays(-5), Today.addDays(25));
        RenewDesk desk(t.db(), t.sink, Op, kind);
        desk.setToday(Today);
        if (!desk.loadOpenLoans(QStringLiteral("R1"), LoanLookup::Reader).ok)
            return res;
        desk.tickAll();
        if (c == Case::RenewRenewedMeanwhile) {
            // A second desk renews B2 first on the same connection and day; its messages are
            // dropped by the clear below.
            RenewDesk other(t.db(), t.sink, QStringLiteral("二号台"), kind);
            other.setToday(Today);
            other.loadOpenLoans(QStringLiteral("B2"), LoanLookup::Book);
            other.renewBooks();
        }
        if (c == Case::RenewReturnedMeanwhile)
            f.db().exec(QStringLiteral("update ") + k.loanTable + QStringLiteral(" set 状态='已还' where ") + k.numberColumn + QStringLiteral("='B2'"));
        t.sink.clear();
        const RenewOutcome o = desk.renewBooks();
        res.ok = o.ok && o.renewed == 2;
        if (!o.ok)
            res.messages << QStringLiteral("refused:") + o.refusedItem;
        break;
    }
    }
    // Sink messages follow any refusal line, in the order they were recorded.
    res.messages << t.sink.texts();
    res.rows = stored(t.db());
    return res;
}
} // namespace

// The desk path is a global setting: initTestCase saves the environment's choice before the first
// test and cleanup puts it back after each test function, since play and
// lendKilledWhileWaitingWritesNothing change it.
class TestDeskPaths : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_path = deskPath(); }
    void cleanup() { setDeskPath(m_path); }
    void bothPathsStoreTheSame_data();
    void bothPathsStoreTheSame();
    void fewRoundTripsWhateverTheCopies_data();
    void fewRoundTripsWhateverTheCopies();
    void olderFunctionsAreReplacedAtStartUp();
    void lendKilledWhileWaitingWritesNothing_data();
    void lendKilledWhileWaitingWritesNothing();

private:
    DeskPath m_path = DeskPath::Functions; // as the environment chose
};

// One row per case for each item kind bothKinds gives, the kind's name in the row name and the
// case as an int.
void TestDeskPaths::bothPathsStoreTheSame_data()
{
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("succeeds");
    struct Row {
        Case c;
        const char *name;
        bool succeeds;
    };
    const Row cases[] = {
        {Case::LendTwo, "lend two", true},
        {Case::LendPassingOver, "lend passing over a reservation", true},
        {Case::LendOverAllowance, "lend over the allowance", false},
        {Case::LendCardLost, "lend on a card lost meanwhile", false},
        {Case::LendCopyTaken, "lend a copy taken meanwhile", false},
        {Case::LendCopyGone, "lend a copy deleted meanwhile", false},
        {Case::LendUsesUpQuota, "prepaid lend uses up the quota", true},
        {Case::LendQuotaShort, "prepaid lend over the quota", false},
        {Case::ReturnTwoWithFine, "return two with a fine", true},
        {Case::ReturnAlreadyDone, "return one returned meanwhile", false},
        {Case::ReturnRenewedMeanwhile, "return one renewed meanwhile", false},
        {Case::RenewTwo, "renew two", true},
        {Case::RenewRenewedMeanwhile, "renew one renewed meanwhile", false},
        {Case::RenewReturnedMeanwhile, "renew one returned meanwhile", false},
    };
    for (const auto &[kind, kindName] : bothKinds())
        for (const Row &r : cases)
            QTest::newRow(caseName(kindName, r.name).constData()) << kind << int(r.c) << r.succeeds;
}

void TestDeskPaths::bothPathsStoreTheSame()
{
    QFETCH(ItemKind, kind);
    QFETCH(int, which);
    QFETCH(bool, succeeds);
    {
        // A throwaway database tells whether a server is used; only there do both paths exist.
        TestDb probe;
        if (!probe.server())
            QSKIP("the file has one path only");
    }
    // Each play opens its own fresh database, so the functions run sees nothing the statements run
    // left.
    const Result statements = play(Case(which), kind, DeskPath::Statements);
    const Result functions = play(Case(which), kind, DeskPath::Functions);
    QCOMPARE(statements.ok, succeeds);
    QCOMPARE(functions.ok, succeeds);
    // Two runs that both returned early would have equal empty rows; this check rules that out.
    QVERIFY(!statements.rows.isEmpty());
    QCOMPARE(functions.messages, statements.messages);
    QCOMPARE(functions.rows, statements.rows);
}

// Two and five copies, so the bounds below are seen not to grow with the number of copies.
void TestDeskPaths::fewRoundTripsWhateverTheCopies_data()
{
    QTest::addColumn<int>("copies");
    QTest::newRow("two copies") << 2;
    QTest::newRow("five copies") << 5;
}

// Counted by the data layer as the driver sends them, on a warm desk (the
// statements prepared by an earlier visit on the same connection).
void TestDeskPaths::fewRoundTripsWhateverTheCopies()
{
    QFETCH(int, copies);
    QANDOR_TESTDB(t);
    if (!t.server())
        QSKIP("round trips are the server's");
    DeskFixture f(t);
    // This type allows ten items, enough for five copies on one card.
    f.addType({QStringLiteral("普通"), 10, 30, yuan("0.20"), yuan("0.50")});
    for (int r = 1; r <= 2; ++r)
        f.addReader({QStringLiteral("R%1").arg(r), QStringLiteral("读者"), QStringLiteral("普通")});
    // Ten books B01 to B10. The visits take books in turn through nextBook, so with five copies
    // the first visit uses B01 to B05 and the second B06 to B10.
    for (int b = 1; b <= 10; ++b)
        f.addBook(QStringLiteral("B%1").arg(b, 2, 10, QLatin1Char('0')), QStringLiteral("书"));
    Database &db = t.db();
    int nextBook = 1;
    // Two visits by different readers on one connection: the first prepares the statements, only
    // the second is measured.
    for (int visit = 1; visit <= 2; ++visit) {
        const QString reader = QStringLiteral("R%1").arg(visit);
        // Taken before the desk is built, so the visit total covers calling the reader up and
        // adding the copies as well as the lend.
        const qint64 start = db.roundTrips();
        LendingDesk lend(db, t.sink, Op);
        lend.setToday(Today);
        QVERIFY(lend.loadReader(reader).ok);
        for (int i = 0; i < copies; ++i)
            QVERIFY(lend.addBookBySearch(QStringLiteral("B%1").arg(nextBook++, 2, 10, QLatin1Char('0')), ItemSearch::Number).ok);
        const qint64 beforeLend = db.roundTrips();
        QCOMPARE(lend.lendBooks().lent, copies);
        const qint64 lendTrips = db.roundTrips() - beforeLend;
        const qint64 visitTrips = db.roundTrips() - start;

        // Renewed and returned on the lending day, the loans just made.
        RenewDesk renew(db, t.sink, Op);
        renew.setToday(Today);
        QVERIFY(renew.loadOpenLoans(reader, LoanLookup::Reader).ok);
        renew.tickAll();
        const qint64 beforeRenew = db.roundTrips();
        QCOMPARE(renew.renewBooks().renewed, copies);
        const qint64 renewTrips = db.roundTrips() - beforeRenew;

        ReturnDesk ret(db, t.sink, Op);
        ret.setToday(Today);
        QVERIFY(ret.loadOpenLoans(reader, LoanLookup::Reader).ok);
        ret.tickAll();
        const qint64 beforeReturn = db.roundTrips();
        QCOMPARE(ret.returnBooks().returned, copies);
        const qint64 returnTrips = db.roundTrips() - beforeReturn;
        if (visit == 1)
            continue; // statements prepared on first use
        // Within three round trips each for two copies and for five alike.
        QVERIFY2(lendTrips <= 3, qPrintable(QString::number(lendTrips)));
        QVERIFY2(renewTrips <= 3, qPrintable(QString::number(renewTrips)));
        QVERIFY2(returnTrips <= 3, qPrintable(QString::number(returnTrips)));
        // Call up, add two by number, lend.
        if (copies == 2)
            QVERIFY2(visitTrips <= 8, qPrintable(QString::number(visitTrips)));
    }
}

// Needs server functions: after the fixture they are current, an older set is replaced by
// createMissingIndexes, and a dropped set is installed again.
void TestDeskPaths::olderFunctionsAreReplacedAtStartUp()
{
    QANDOR_TESTDB(t);
    if (!t.server())
        QSKIP("the functions are the server's");
    DeskFixture f(t);
    Database &db = t.db();
    QCOMPARE(DeskFunctions::installedVersion(db), DeskFunctions::Version);
    // An older release's set: an earlier version number and a lend that
    // does something else.
    db.exec(QStringLiteral("create or replace function qandor_desk_version() returns int language sql immutable as 'select 0'"));
    db.exec(QStringLiteral("create or replace function qandor_lend_book(p_reader text, p_items json, p_day date, p_operator text) "
                           "returns text language sql as 'select ''[]''::text'"));
    // The lowered version number is what the start-up check reads.
    QCOMPARE(DeskFunctions::installedVersion(db), 0);
    Schema::createMissingIndexes(db);
    QCOMPARE(DeskFunctions::installedVersion(db), DeskFunctions::Version);
    // The installed lend's source names 借阅次数, which the replaced one did not, so the whole set was
    // laid again.
    QVERIFY(f.text(QStringLiteral("select prosrc from pg_proc where oid=to_regprocedure('qandor_lend_book(text,json,date,text)')"))
                .contains(QStringLiteral("借阅次数")));
    // A server without any of them gets them too.
    DeskFunctions::drop(db);
    QCOMPARE(DeskFunctions::installedVersion(db), 0);
    Schema::createMissingIndexes(db);
    QCOMPARE(DeskFunctions::installedVersion(db), DeskFunctions::Version);
}

void TestDeskPaths::lendKilledWhileWaitingWritesNothing_data()
{
    QTest::addColumn<int>("path");
    QTest::newRow("statements") << int(DeskPath::Statements);
    QTest::newRow("functions") << int(DeskPath::Functions);
}

// The desk's session ends (server restart, cut line) while its lend waits
// for a reader row another desk holds: nothing of the lend is left.
void TestDeskPaths::lendKilledWhileWaitingWritesNothing()
{
    QFETCH(int, path);
    QANDOR_TESTDB(t);
    if (!t.server())
        QSKIP("a file is never cut off by a server");
    // Set before the desk is built; cleanup restores it.
    setDeskPath(DeskPath(path));
    DeskFixture f(t);
    f.addType({QStringLiteral("普通"), 5, 30, yuan("0.20"), yuan("0.50")});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("普通")});
    f.addBook(QStringLiteral("B1"), QStringLiteral("书一"));
    f.addBook(QStringLiteral("B2"), QStringLiteral("书二"));
    LendingDesk desk(t.db(), t.sink, Op);
    desk.setToday(Today);
    QVERIFY(desk.loadReader(QStringLiteral("R1")).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B2"), ItemSearch::Number).ok);
    QVERIFY(desk.addBookBySearch(QStringLiteral("B1"), ItemSearch::Number).ok);
    // The server process id of the desk's own connection, which the watcher thread looks for and
    // ends.
    const qint64 pid = t.db().scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();

    // A second connection holds R1's reader row in an open transaction; the update changes no
    // value but keeps the row locked until the rollback.
    std::unique_ptr<Database> other = t.openSecondConnection();
    QVERIFY(other);
    other->begin();
    other->exec(QStringLiteral("update 读者资料 set 借阅次数=借阅次数 where 编号=?"), {QStringLiteral("R1")});
    // Shared between the watcher thread and this one; once set it also ends the polling.
    std::atomic<bool> killed{false};
    std::thread killer([&] {
        // Once the desk waits on the held row, its session is ended (from a
        // connection of this thread's own).
        std::unique_ptr<Database> admin = t.openSecondConnection();
        // Polls every 10 ms, at most 400 times, until the desk's session shows a lock wait, then
        // ends that session once.
        for (int i = 0; admin && i < 400 && !killed; ++i) {
            if (admin->scalar(QStringLiteral("select count(*) from pg_stat_activity where pid=? and wait_event_type='Lock'"), {pid}).toInt() > 0) {
                admin->exec(QStringLiteral("select pg_terminate_backend(?)"), {pid});
                killed = true;
            }
            QThread::msleep(10);
        }
    });
    t.sink.clear();
    // Blocks on the held reader row until the watcher ends the session.
    const LendOutcome o = desk.lendBooks();
    // Joined before the rollback, so the row stays locked for as long as the watcher looks.
    killer.join();
    other->rollback();
    QVERIFY(killed);
    QVERIFY(!o.ok);
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
    // The failed lend keeps both copies on the list for another try.
    QCOMPARE(desk.pending().size(), 2);
    // Read through the other connection, since the desk's was ended: no loan row, no copy marked
    // lent and 借阅次数 unchanged.
    QCOMPARE(other->scalar(QStringLiteral("select count(*) from 图书借阅信息")).toInt(), 0);
    QCOMPARE(other->scalar(QStringLiteral("select count(*) from 图书资料 where 状态='借出'")).toInt(), 0);
    QCOMPARE(other->scalar(QStringLiteral("select 借阅次数 from 读者资料 where 编号='R1'")).toInt(), 0);
    // Connected again, the same list lends.
    QVERIFY(t.db().reconnect());
    QVERIFY(desk.lendBooks().ok);
    QCOMPARE(other->scalar(QStringLiteral("select count(*) from 图书借阅信息 where 状态='未还'")).toInt(), 2);
}

// No widgets are used here, so the application needs no GUI.
QTEST_GUILESS_MAIN(TestDeskPaths)
#include "tst_deskpaths.moc"
