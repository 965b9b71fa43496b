#include "circulation/lendingdesk.h"
#include "circulation/renewdesk.h"
#include "circulation/returndesk.h"
#include "deskfixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <optional>
#include <thread>

using namespace qandor;
using namespace qandor::test;

// Two desks on the server claiming the same rows: every desk action takes
// the reader row first and then copies by number, so a desk that holds one
// row and then wants another never waits on a desk that waits on it.
// Each case lets another desk hold a row, waits until this desk is blocked
// behind it, then has the other desk take a second row. Claimed in opposite
// orders, the server would break a deadlock here.
class TestDeskDeadlock : public QObject {
    Q_OBJECT
private slots:
    void oneClaimOrder_data();
    void oneClaimOrder();
    void deadlockReadsAsAnotherDeskBusy();
};

namespace {
const QString Op = QStringLiteral("一号台");

struct Step {
    QString sql;
    QVariantList binds;
};

struct OtherDeskRun {
    std::atomic<bool> holding{false};
    bool sawWaiting = false;
    QString error;
};

// The other desk: holds `first`, waits until the desk of backend `pid` waits
// for a lock, takes `second`, commits.
void otherDesk(TestDb &t, qint64 pid, const Step &first, const Step &second, OtherDeskRun &run)
{
    std::unique_ptr<Database> db = t.openSecondConnection();
    if (!db) {
        run.error = QStringLiteral("no connection");
        run.holding = true;
        return;
    }
    try {
        Transaction tx(*db);
        db->exec(first.sql, first.binds);
        run.holding = true;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            const QString wait = db->scalar(QStringLiteral("select wait_event_type from pg_stat_activity where pid=?"), {pid}).toString();
            if (wait == QLatin1String("Lock")) {
                run.sawWaiting = true;
                break;
            }
            QThread::msleep(20);
        }
        db->exec(second.sql, second.binds);
        tx.commit();
    } catch (const DbError &e) {
        run.error = e.driverText();
        run.holding = true;
    }
}
} // namespace

void TestDeskDeadlock::oneClaimOrder_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<ItemKind>("kind");
    for (const auto &[kind, name] : bothKinds()) {
        // Lending lists Y before X; the other desk claims X, then Y.
        QTest::newRow(caseName(name, "lend")) << QStringLiteral("lend") << kind;
        // The other desk holds the reader (as any desk action does first), then the loan.
        QTest::newRow(caseName(name, "renew")) << QStringLiteral("renew") << kind;
        QTest::newRow(caseName(name, "return")) << QStringLiteral("return") << kind;
    }
}

void TestDeskDeadlock::oneClaimOrder()
{
    QFETCH(QString, action);
    QFETCH(ItemKind, kind);
    QANDOR_TESTDB(t);
    if (!t.server())
        QSKIP("the file database lets one desk write at a time");
    DeskFixture f(t);
    const ItemTerms &k = itemTerms(kind);
    f.addType({QStringLiteral("普通"), 5, 30, yuan("0.10"), yuan("0.10")});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("普通")});
    f.addItem(kind, QStringLiteral("X"), QStringLiteral("一"));
    f.addItem(kind, QStringLiteral("Y"), QStringLiteral("二"));
    if (action != QLatin1String("lend"))
        f.addOpenLoan(kind, QStringLiteral("R1"), QStringLiteral("普通"), QStringLiteral("X"), day("2024-03-01"), day("2024-03-31"));
    const qint64 pid = t.db().scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();

    const Step claimX{QStringLiteral("update ") + k.itemTable + QStringLiteral(" set 借出次数=借出次数 where ") + k.numberColumn
                          + QStringLiteral("=?"),
                      {QStringLiteral("X")}};
    const Step claimY{QStringLiteral("update ") + k.itemTable + QStringLiteral(" set 借出次数=借出次数 where ") + k.numberColumn
                          + QStringLiteral("=?"),
                      {QStringLiteral("Y")}};
    const Step claimReader{QStringLiteral("update 读者资料 set 借阅次数=借阅次数 where 编号=?"), {QStringLiteral("R1")}};
    const Step claimLoan{QStringLiteral("update ") + k.loanTable + QStringLiteral(" set 操作员=操作员 where ") + k.numberColumn
                             + QStringLiteral("=?"),
                         {QStringLiteral("X")}};

    LendingDesk lend(t.db(), t.sink, Op, kind);
    RenewDesk renew(t.db(), t.sink, Op, kind);
    ReturnDesk back(t.db(), t.sink, Op, kind);
    DeskBase *desk = nullptr;
    const QDate today = day("2024-03-20");
    if (action == QLatin1String("lend")) {
        lend.setToday(today);
        QVERIFY(lend.loadReader(QStringLiteral("R1")).ok);
        QVERIFY(lend.addBookBySearch(QStringLiteral("Y"), ItemSearch::Number).ok);
        QVERIFY(lend.addBookBySearch(QStringLiteral("X"), ItemSearch::Number).ok);
        desk = &lend;
    } else if (action == QLatin1String("renew")) {
        renew.setToday(today);
        QVERIFY(renew.loadOpenLoans(QStringLiteral("X"), LoanLookup::Book).ok);
        desk = &renew;
    } else {
        back.setToday(today);
        QVERIFY(back.loadOpenLoans(QStringLiteral("X"), LoanLookup::Book).ok);
        desk = &back;
    }
    const bool lending = action == QLatin1String("lend");

    OtherDeskRun run;
    std::thread other([&] { otherDesk(t, pid, lending ? claimX : claimReader, lending ? claimY : claimLoan, run); });
    while (!run.holding)
        QThread::msleep(5);
    bool ok = false;
    if (lending)
        ok = lend.lendBooks().ok;
    else if (action == QLatin1String("renew"))
        ok = renew.renewBooks().ok;
    else
        ok = back.returnBooks().ok;
    other.join();

    QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
    QVERIFY2(ok, qPrintable(t.sink.texts().join(QLatin1Char('|'))));
    // This desk waited behind the other one's first row, and never had to
    // start again.
    QVERIFY(run.sawWaiting);
    QCOMPARE(desk->busyRetries(), 0);
}

// Two desks that do take rows in opposite orders: the server ends one of
// them, and the operator reads the busy message, not the server's text.
void TestDeskDeadlock::deadlockReadsAsAnotherDeskBusy()
{
    QANDOR_TESTDB(t);
    if (!t.server())
        QSKIP("the file database lets one desk write at a time");
    DeskFixture f(t);
    f.addType({QStringLiteral("普通")});
    f.addReader({QStringLiteral("R1"), QStringLiteral("甲"), QStringLiteral("普通")});
    f.addReader({QStringLiteral("R2"), QStringLiteral("乙"), QStringLiteral("普通")});
    const QString touch = QStringLiteral("update 读者资料 set 借阅次数=借阅次数 where 编号=?");
    const qint64 pidA = t.db().scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
    std::atomic<qint64> pidB{0};
    std::atomic<bool> holding{false};
    std::optional<DbError> errorA, errorB;
    std::thread other([&] {
        std::unique_ptr<Database> db = t.openSecondConnection();
        if (!db) {
            holding = true;
            return;
        }
        pidB = db->scalar(QStringLiteral("select pg_backend_pid()")).toLongLong();
        try {
            Transaction tx(*db);
            db->exec(touch, {QStringLiteral("R2")});
            holding = true;
            // Wait until desk A is blocked on R2, then take R1, which A holds.
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 5000
                   && db->scalar(QStringLiteral("select wait_event_type from pg_stat_activity where pid=?"), {pidA}).toString()
                       != QLatin1String("Lock"))
                QThread::msleep(20);
            db->exec(touch, {QStringLiteral("R1")});
            tx.commit();
        } catch (const DbError &e) {
            errorB = e;
        }
    });
    try {
        Transaction tx(t.db());
        t.db().exec(touch, {QStringLiteral("R1")});
        while (!holding)
            QThread::msleep(5);
        t.db().exec(touch, {QStringLiteral("R2")});
        tx.commit();
    } catch (const DbError &e) {
        errorA = e;
    }
    other.join();
    QVERIFY(pidB != 0);
    QVERIFY2(errorA.has_value() != errorB.has_value(), "exactly one desk is ended by the server");
    const DbError &e = errorA ? *errorA : *errorB;
    QVERIFY2(e.isBusy(), qPrintable(e.driverText()));
    QCOMPARE(e.userMessage(), QStringLiteral("其他操作台正在处理相同的数据，本次操作没有写入任何内容，请稍后再试！"));
}

QTEST_GUILESS_MAIN(TestDeskDeadlock)
#include "tst_deskdeadlock.moc"
