/*
 * Runs two lending desks on separate threads and database connections against the same data, and
 * checks that races for a copy or for a reader's last allowance are won by exactly one desk.
 * runDesk takes each desk through its job list in lockstep with the other via a shared two-party
 * barrier. Each job passes two barrier phases: one just before lending, one when the round ends.
 * The tests then compare the per-job outcomes and count rows with SQL to confirm that loans and
 * counters agree.
 */
#include "circulation/lendingdesk.h"
#include "deskfixture.h"

#include <QtTest>
#include <atomic>
#include <barrier>
#include <thread>

using namespace qandor;
using namespace qandor::test;

// Two desks, each on its own connection in its own thread, race for the
// same copy and for the same reader's last allowance, round after round.
class TestLendConcurrency : public QObject {
    Q_OBJECT
private slots:
    void twoDesksNeverOverlend();
    void bookAndMagazineShareTheLastQuota();
};

namespace {
// One lend attempt: the reader to load and the item number to add.
struct Job {
    QString reader;
    QString book;
};

struct DeskRun {
    // Index j holds the outcome of job j, so both desks' lists line up round by round.
    QList<bool> lent; // per job
    QStringList failures;
};

// Both threads must call arrive_and_wait the same number of times, twice per job, or the barrier
// deadlocks. The two job lists must therefore be the same length, and every branch below keeps the
// count.
void runDesk(TestDb &t, const QList<Job> &jobs, std::barrier<> &sync, DeskRun &out, ItemKind kind = ItemKind::Book)
{
    // Each thread opens its own connection so the two lends really race in the database.
    std::unique_ptr<Database> db = t.openSecondConnection();
    RecordingSink sink;
    if (!db) {
        // Keep step with the other desk, lending nothing.
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            // Two arrivals per job, matching the normal path, so the other desk is not left
            // waiting.
            sync.arrive_and_wait();
            out.lent << false;
            sync.arrive_and_wait();
        }
        out.failures << QStringLiteral("no connection");
        return;
    }
    LendingDesk desk(*db, sink, QStringLiteral("台"), kind);
    for (const Job &job : jobs) {
        bool ok = false;
        {
            // Clears the previous job's pending list so only this job's item is lent.
            desk.reset();
            // An empty pending list would leave nothing to race with, so it counts as a setup
            // failure.
            if (desk.loadReader(job.reader).ok && desk.addBookBySearch(job.book, ItemSearch::Number).ok && !desk.pending().isEmpty()) {
                sync.arrive_and_wait(); // both lists are ready: lend at once
                ok = desk.lendBooks().ok;
            } else {
                out.failures << job.reader + QLatin1Char('/') + job.book + QLatin1Char(':') + sink.lastText();
                // Still arrives, so the other desk's lend is not held back.
                sync.arrive_and_wait();
            }
        }
        out.lent << ok;
        // Any Error entry from this round lands in failures, including one logged by a lend that
        // lost the race, and makes the emptiness checks fail.
        for (const RecordingSink::Entry &e : sink.entries)
            if (e.kind == RecordingSink::Error)
                out.failures << e.text;
        // Cleared so the next round collects only its own entries.
        sink.entries.clear();
        sync.arrive_and_wait(); // round over
    }
}
} // namespace

void TestLendConcurrency::twoDesksNeverOverlend()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("单本"), 1, 30});
    f.addType({QStringLiteral("多本"), 50, 30});
    const int rounds = 25;
    QList<Job> desk1, desk2;
    // With 25 rounds each desk gets 50 jobs: even ones share a reader, odd ones share a copy.
    for (int i = 0; i < rounds; ++i) {
        // Same reader, one allowance left, different copies.
        const QString r = QStringLiteral("R%1").arg(i);
        f.addReader({r, QStringLiteral("读者"), QStringLiteral("单本")});
        f.addBook(QStringLiteral("X%1").arg(i), QStringLiteral("书"));
        f.addBook(QStringLiteral("Y%1").arg(i), QStringLiteral("书"));
        desk1 << Job{r, QStringLiteral("X%1").arg(i)};
        desk2 << Job{r, QStringLiteral("Y%1").arg(i)};
        // Same copy, different readers.
        const QString s1 = QStringLiteral("S%1a").arg(i), s2 = QStringLiteral("S%1b").arg(i);
        f.addReader({s1, QStringLiteral("甲"), QStringLiteral("多本")});
        f.addReader({s2, QStringLiteral("乙"), QStringLiteral("多本")});
        f.addBook(QStringLiteral("Z%1").arg(i), QStringLiteral("书"));
        desk1 << Job{s1, QStringLiteral("Z%1").arg(i)};
        desk2 << Job{s2, QStringLiteral("Z%1").arg(i)};
    }

    // Two parties, one per desk thread.
    std::barrier<> sync(2);
    DeskRun run1, run2;
    std::thread a([&] { runDesk(t, desk1, sync, run1); });
    std::thread b([&] { runDesk(t, desk2, sync, run2); });
    // Both threads are joined before the run results are read, so no locking is needed.
    a.join();
    b.join();

    QVERIFY2(run1.failures.isEmpty(), qPrintable(run1.failures.join(QLatin1Char('\n'))));
    QVERIFY2(run2.failures.isEmpty(), qPrintable(run2.failures.join(QLatin1Char('\n'))));
    QCOMPARE(run1.lent.size(), desk1.size());
    QCOMPARE(run2.lent.size(), desk2.size());
    // Exactly one true per index: both winning would over-lend, and neither winning would mean a
    // lend was wrongly refused.
    for (int j = 0; j < desk1.size(); ++j)
        QVERIFY2(run1.lent.at(j) != run2.lent.at(j), qPrintable(QStringLiteral("race %1: exactly one desk must win").arg(j)));

    // Counts copies that appear in more than one loan row with this status; it must be zero.
    QCOMPARE(f.count(QStringLiteral("select count(*) from (select 图书编号 from 图书借阅信息 where 状态='未还' "
                                    "group by 图书编号 having count(*)>1) t")),
             0);
    // Counts readers whose open loans exceed their type's limit.
    QCOMPARE(f.count(QStringLiteral("select count(*) from 读者资料 r, 读者类型 y where r.类型=y.类型名称 and "
                                    "(select count(*) from 图书借阅信息 l where l.读者编号=r.编号 and l.状态='未还')>y.图书可借数量")),
             0);
    // The counters agree with the loans written.
    QCOMPARE(f.count(QStringLiteral("select sum(借阅次数) from 读者资料")), f.loanRows());
    QCOMPARE(f.count(QStringLiteral("select count(*) from 图书资料 where 状态='借出'")), f.loanRows());
    // One winner per race: 25 rounds × 2 races = 50 rows.
    QCOMPARE(f.loanRows(), 2 * rounds);
}

// A prepaid reader with one loan left: a book desk and a magazine desk lend
// at the same moment. The quota is one pool: exactly one of them lends.
void TestLendConcurrency::bookAndMagazineShareTheLastQuota()
{
    QANDOR_TESTDB(t);
    DeskFixture f(t);
    f.addType({QStringLiteral("包租"), 5, 30, Money(), Money(), true, yuan("100"), 10, 6});
    const int rounds = 15;
    QList<Job> books, magazines;
    for (int i = 0; i < rounds; ++i) {
        DeskFixture::Reader p{QStringLiteral("P%1").arg(i), QStringLiteral("包租户"), QStringLiteral("包租")};
        p.prepaid = true;
        p.quotaBought = 10;
        p.quotaLeft = 1;
        f.addReader(p);
        // The arguments mirror quotaBought and quotaLeft above.
        f.addTopUp(p.number, 10, 1);
        f.addBook(QStringLiteral("B%1").arg(i), QStringLiteral("书"));
        f.addMagazine(QStringLiteral("M%1").arg(i), QStringLiteral("刊"));
        books << Job{p.number, QStringLiteral("B%1").arg(i)};
        magazines << Job{p.number, QStringLiteral("M%1").arg(i)};
    }
    std::barrier<> sync(2);
    DeskRun run1, run2;
    std::thread a([&] { runDesk(t, books, sync, run1, ItemKind::Book); });
    std::thread b([&] { runDesk(t, magazines, sync, run2, ItemKind::Magazine); });
    a.join();
    b.join();

    QVERIFY2(run1.failures.isEmpty(), qPrintable(run1.failures.join(QLatin1Char('\n'))));
    QVERIFY2(run2.failures.isEmpty(), qPrintable(run2.failures.join(QLatin1Char('\n'))));
    for (int j = 0; j < rounds; ++j)
        QVERIFY2(run1.lent.at(j) != run2.lent.at(j), qPrintable(QStringLiteral("round %1: exactly one desk must lend").arg(j)));
    // Across both kinds, 15 rounds give 15 loans in total, one per reader.
    QCOMPARE(f.loanRows(ItemKind::Book) + f.loanRows(ItemKind::Magazine), rounds);
    // Once its single allowance is used, each reader must have zero available and the status named
    // here.
    QCOMPARE(f.count(QStringLiteral("select count(*) from 读者资料 where 当前可用量<>0 or 状态<>'过期'")), 0);
    QCOMPARE(f.count(QStringLiteral("select count(*) from 包租充值 where 可用量<>0 or 已用量<>10 or 状态<>'失效'")), 0);
}

// Runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(TestLendConcurrency)
#include "tst_lendconcurrency.moc"
