// A simulated library: seeded whole operations on several desks, the
// library's invariants checked after every step.
#include "sim/simlibrary.h"

#include <QSqlQuery>
#include <QtTest>

using namespace qandor;
using namespace qandor::sim;

// Lets an Ops list travel through QTest::addColumn and QFETCH, so a data row can carry a whole
// operation sequence.
Q_DECLARE_METATYPE(qandor::sim::Ops)

namespace {

// Builders for the fixed sequences.
Op advance(int days)
{
    // Only kind and n are set; desk, reader, item, type and magazine keep Op's defaults, so an
    // Advance always plays on desk 0.
    Op o;
    o.kind = Op::Advance;
    o.n = days;
    return o;
}
// The other builders start from this one, so item, n (1), type and magazine stay at Op's defaults
// unless a builder overwrites them. Reader i is card readerNumber(i), so reader 1 is R001.
Op on(Op::Kind kind, int reader, int desk = 0)
{
    Op o;
    o.kind = kind;
    o.reader = reader;
    o.desk = desk;
    return o;
}
// Lends copies item+1, item+6, ... (n of them).
Op lend(int reader, int item, int n = 1, bool magazine = false, int desk = 0)
{
    Op o = on(Op::Lend, reader, desk);
    o.item = item;
    o.n = n;
    o.magazine = magazine;
    return o;
}
// `type` is an index into the anonymous enum below, so typed(Op::ChangeType, 1, Hostile) picks
// type 4 for R001.
Op typed(Op::Kind kind, int reader, int type)
{
    Op o = on(kind, reader);
    o.type = type;
    return o;
}
Op sweep() { return on(Op::Sweep, 0); }
// Imports titles item.. of the supplier's pool: a MARC file of n + 1 records, or a sheet of n rows.
Op imported(Op::Kind kind, int item, int n, int desk = 0)
{
    Op o = on(kind, 0, desk);
    o.item = item;
    o.n = n;
    return o;
}
// Reader `reader` reserves copy item+1 on the web.
Op webReserve(int reader, int item, bool magazine = false)
{
    Op o = on(Op::WebReserve, reader);
    o.item = item;
    o.magazine = magazine;
    return o;
}
Op deleteCopy(int item, int desk = 0)
{
    Op o = on(Op::DeleteCopy, 0, desk);
    o.item = item;
    return o;
}

// QANDOR_SIM_START must be an ISO date such as 2024-02-22; an unset or unparsable value gives an
// invalid QDate, and the fallback is used.
QDate envDateOr(const QDate &fallback)
{
    const QByteArray v = qgetenv("QANDOR_SIM_START");
    const QDate d = QDate::fromString(QString::fromLatin1(v), Qt::ISODate);
    return d.isValid() ? d : fallback;
}

// The reader numbers of the first day: R001..R010, types in turn
// 普通, 学生, 包租, 临时, O'Brien"%--.
enum { Ordinary = 0, Student = 1, Prepaid = 2, Temporary = 3, Hostile = 4 };

} // namespace

// Five slots: one long seeded run, fixed sequences that replay audited faults, proof that each
// invariant can fire, determinism of the generator, and the batched overdue list.
class TestSimulation : public QObject {
    Q_OBJECT
private slots:
    void seededRun();
    void auditSequences_data();
    void auditSequences();
    void invariantFires_data();
    void invariantFires();
    void sameSeedSameRun();
    void sortedOverdueListShowsEachLoanOnce_data();
    void sortedOverdueListShowsEachLoanOnce();
};

void TestSimulation::seededRun()
{
    bool ok = false;
    // Steps fall back to 1500 when the variable is unset, not a number, or zero or below.
    int steps = qEnvironmentVariableIntValue("QANDOR_SIM_STEPS", &ok);
    if (!ok || steps <= 0)
        steps = 1500;
    // A fixed default seed makes a plain run repeat exactly; toULongLong on a non-numeric value
    // gives 0, and that becomes the seed.
    std::uint64_t seed = 20261213;
    if (qEnvironmentVariableIsSet("QANDOR_SIM_SEED"))
        seed = qgetenv("QANDOR_SIM_SEED").toULongLong();
    // Only an unset or unparsable value falls back to 1; any number that parses, zero and
    // negatives included, goes to run as it is.
    int checkEvery = qEnvironmentVariableIntValue("QANDOR_SIM_CHECK_EVERY", &ok);
    if (!ok)
        checkEvery = 1;
    // Starts a week before a leap day.
    const QDate start = envDateOr(QDate(2024, 2, 22));
    // The whole list is drawn before anything is played, so a failure can be cut to a prefix and
    // shrunk without drawing again.
    const Ops ops = generate(seed, steps);
    const RunResult r = run(ops, start, checkEvery);
    // A library that cannot be set up skips the test instead of failing it, since no invariant was
    // judged.
    if (r.setupFailed)
        QSKIP(qPrintable(r.setupError));
    if (r.failed()) {
        // r.step is zero-based and the failing operation must stay in the list: a failure at step
        // 4 keeps ops[0..4], five operations. Nothing after it can have caused the violation.
        const Ops prefix(ops.begin(), ops.begin() + r.step + 1);
        const Ops shortest = shrink(prefix, start, r.violation.invariant);
        // The step is printed one-based, and QANDOR_SIM_STEPS is set to that same number so the
        // replay line plays that many operations of the seed.
        QFAIL(qPrintable(QStringLiteral("种子 %1，第 %2 步，不变式「%3」：%4\n最短序列（%5 步）：\n%6\n重放：QANDOR_SIM_SEED=%1 QANDOR_SIM_STEPS=%7")
                             .arg(seed)
                             .arg(r.step + 1)
                             .arg(r.violation.invariant, r.violation.detail)
                             .arg(shortest.size())
                             .arg(describe(shortest))
                             .arg(r.step + 1)));
    }
    qInfo("%d steps of seed %llu held every invariant", steps, static_cast<unsigned long long>(seed));
}

// The faults the last audit found, each played as the operations that showed
// it. Each sequence must keep every invariant; where the fault showed as a
// dead end rather than a broken invariant, the final state says whether the
// library got past it.
void TestSimulation::auditSequences_data()
{
    // Reader i has type (i−1) mod 5 in the enum's order: R003 tops up as prepaid, R004 is
    // temporary, and R008 is prepaid again.
    QTest::addColumn<QDate>("start");
    QTest::addColumn<Ops>("ops");
    QTest::addColumn<QString>("probe");      // the test's own statement on the final rows
    QTest::addColumn<QString>("expected");   // its value, empty: no probe
    QTest::addColumn<QString>("told");       // a text one of the desks must have shown

    QTest::newRow("an editor save keeps a lost card lost") << QDate(2024, 6, 1)
                                                           << Ops{on(Op::Loss, 1), on(Op::EditReader, 1), lend(1, 0)}
                                                           << QStringLiteral("select count(*) from 图书借阅信息 where 读者编号='R001'")
                                                           << QStringLiteral("0") << QString();
    QTest::newRow("re-picking the type keeps a cancelled card and its deposit")
        << QDate(2024, 6, 1) << Ops{on(Op::Cancel, 1), typed(Op::ChangeType, 1, Hostile), typed(Op::ChangeType, 1, Student), lend(1, 0)}
        << QStringLiteral("select 状态 from 读者资料 where 编号='R001'") << QStringLiteral("注销") << QString();
    // Lent on 03-01, the return is called up 30 days later and confirmed a day after that, on
    // 04-01. The first confirm is only told that the charges were recalculated for the new day;
    // the second confirm writes the loan, and its overdue days follow the day of writing.
    QTest::newRow("a return confirmed after midnight is charged for the day it is written")
        << QDate(2024, 3, 1)
        << Ops{lend(1, 0), advance(30), on(Op::CallUpReturn, 1), advance(1), on(Op::ConfirmReturn, 1), on(Op::ConfirmReturn, 1)}
        << QStringLiteral("select 超期天数 from 图书借阅信息 where 读者编号='R001' and 状态='已还'") << QStringLiteral("1")
        << QStringLiteral("日期已变为2024-04-01，租金和罚金已按今天重新计算，请核对后再次归还！");
    QTest::newRow("a used-up prepaid reader moved to an ordinary type borrows again")
        << QDate(2024, 5, 6)
        << Ops{on(Op::TopUp, 3), lend(3, 0, 2), on(Op::CallUpReturn, 3), on(Op::ConfirmReturn, 3), lend(3, 10, 2),
               typed(Op::ChangeType, 3, Ordinary), sweep(), lend(3, 1)}
        << QStringLiteral("select count(*) from 图书借阅信息 where 读者编号='R003' and 图书编号='B0002'") << QStringLiteral("1") << QString();
    QTest::newRow("a reader whose type became prepaid is sent to the top-up and topped up")
        << QDate(2024, 5, 6) << Ops{typed(Op::ToggleTypePrepaid, 0, Temporary), lend(4, 0), on(Op::TopUp, 4), lend(4, 0)}
        << QStringLiteral("select count(*) from 图书借阅信息 where 读者编号='R004' and 图书编号='B0001'") << QStringLiteral("1")
        << QStringLiteral("当前读者为包租模式，尚未充值或包租量已用完，请先在“包租充值”中充值后再借书！");
    QTest::newRow("a card expired by date keeps its paid quota at the next top-up")
        << QDate(2024, 1, 10) << Ops{on(Op::TopUp, 3), lend(3, 0), advance(95), sweep(), on(Op::TopUp, 3), lend(3, 1)}
        << QStringLiteral("select 当前可用量 from 读者资料 where 编号='R003'") << QStringLiteral("6") << QString();
    // The new card is the first number after R010, so it is R011; 15 days after 03-20 is 04-04, so
    // March has closed before the deposit is refunded.
    QTest::newRow("a cancellation leaves the closed month's deposits alone")
        << QDate(2024, 3, 20) << Ops{typed(Op::NewReader, 0, Ordinary), advance(15), on(Op::Cancel, 11)}
        << QStringLiteral("select count(*) from 读者注销记录 where 读者编号='R011'") << QStringLiteral("1") << QString();
    // Records: 3+1 and 3+1 from the two MARC files, 2 sheet rows, then 1+1, so 4+4+2+2 = 12 new
    // books. The title ranges overlap (from 0, 2, 5 and 4), so the same titles come back through
    // both formats and both desks.
    QTest::newRow("imports number on after copies numbered in another form, one call number a title")
        << QDate(2024, 5, 6)
        << Ops{imported(Op::ImportMarc, 0, 3), imported(Op::ImportMarc, 2, 3, 1), imported(Op::ImportSheet, 5, 2), imported(Op::ImportMarc, 4, 1)}
        << QStringLiteral("select count(*) from 图书资料 where 图书名称 like '新书%'") << QStringLiteral("12") << QString();
    // Copy index 0 is B0001, the lent one, and 1 is B0002, which is free; a count of 1 means only
    // the free copy went, while the lent one survived deletion from both desks.
    QTest::newRow("a lent copy cannot be deleted from under its loan")
        << QDate(2024, 5, 6) << Ops{lend(1, 0), deleteCopy(0, 1), deleteCopy(1), on(Op::CallUpReturn, 1), on(Op::ConfirmReturn, 1)}
        << QStringLiteral("select count(*) from 图书资料 where 图书编号 in ('B0001','B0002')") << QStringLiteral("1") << QString();
    QTest::newRow("a backup restored at once leaves the library as it was")
        << QDate(2024, 5, 6)
        << Ops{lend(1, 0), on(Op::TopUp, 3), on(Op::BackupRestore, 0), advance(40), on(Op::CallUpReturn, 1), on(Op::ConfirmReturn, 1)}
        << QStringLiteral("select count(*) from 图书借阅信息 where 读者编号='R001' and 状态='已还'") << QStringLiteral("1") << QString();
    // Each reservation is passed over by a desk lend to R001 (the magazine one on desk 1), so both
    // reservations must end as 失效.
    QTest::newRow("a desk lend to another reader ends the web reservation it passes over")
        << QDate(2024, 5, 6) << Ops{webReserve(2, 0), lend(1, 0), webReserve(2, 1, true), lend(1, 1, 1, true, 1)}
        << QStringLiteral("select count(*) from 预定记录 where 状态='失效'") << QStringLiteral("2")
        << QString();
    QTest::newRow("the reserving reader gets the reserved copy")
        << QDate(2024, 5, 6) << Ops{webReserve(2, 0), lend(2, 3), advance(4), sweep()}
        << QStringLiteral("select 状态 from 预定记录 where 书籍编号='B0001'") << QStringLiteral("生效") << QString();
    QTest::newRow("a prepaid type switched off clears its readers' quota")
        << QDate(2024, 5, 6) << Ops{typed(Op::ToggleTypePrepaid, 0, Prepaid), sweep(), lend(3, 0), on(Op::TopUp, 8)}
        << QStringLiteral("select count(*) from 图书借阅信息 where 读者编号='R003'") << QStringLiteral("1") << QString();
}

void TestSimulation::auditSequences()
{
    QFETCH(QDate, start);
    QFETCH(Ops, ops);
    QFETCH(QString, probe);
    QFETCH(QString, expected);
    QFETCH(QString, told);

    QANDOR_TESTDB(t);
    Library lib(t, start);
    QVERIFY2(lib.ok(), qPrintable(lib.error()));
    // Checking after every operation, not only at the end, names the first step that broke an
    // invariant together with its description.
    for (size_t i = 0; i < ops.size(); ++i) {
        lib.play(ops[i]);
        const auto v = lib.check();
        QVERIFY2(!v, qPrintable(QStringLiteral("第 %1 步（%2）后：%3：%4").arg(i + 1).arg(ops[i].describe(), v ? v->invariant : QString(),
                                                                                  v ? v->detail : QString())));
    }
    // The probe's text is trimmed before comparing, so padding in the stored column does not
    // decide the result.
    if (!expected.isEmpty())
        QCOMPARE(lib.db().scalar(probe).toString().trimmed(), expected);
    if (!told.isEmpty())
        QVERIFY2(lib.shown().contains(told), qPrintable(lib.shown().join(QLatin1Char('\n'))));
}

// Each invariant, shown once to fire: a small day is played, then one stored
// row is broken the way a faulty build would break it.
void TestSimulation::invariantFires_data()
{
    QTest::addColumn<QString>("corruption");
    QTest::addColumn<QVariantList>("binds");
    QTest::addColumn<QString>("invariant");

    // Each row runs on the state the day in invariantFires leaves: R002 lost, R005 cancelled, R003
    // topped up, B0001 lent to R001, R006's loan returned with a fine, and May closed.
    QTest::newRow("lost card set back to 正常 without a recovery")
        << QStringLiteral("update 读者资料 set 状态='正常' where 编号='R002'") << QVariantList{} << QStringLiteral("挂失的借书证只由解除挂失恢复");
    QTest::newRow("cancelled card set back to 正常")
        << QStringLiteral("update 读者资料 set 状态='正常' where 编号='R005'") << QVariantList{} << QStringLiteral("注销的借书证保持注销");
    // The two placeholders take the dates in binds; both fall inside June, after the day's clock
    // has passed the end of May.
    QTest::newRow("a loan written for a lost card")
        << QStringLiteral("insert into 图书借阅信息 (状态,读者类型,读者编号,图书编号,借出日期,应还日期) values ('未还','学生','R002','B0020',?,?)")
        << QVariantList{QDate(2024, 6, 9), QDate(2024, 6, 23)} << QStringLiteral("挂失或注销的借书证不能借书");
    QTest::newRow("lent copy put back on the shelf")
        << QStringLiteral("update 图书资料 set 状态='在馆' where 图书编号='B0001'") << QVariantList{} << QStringLiteral("借出的册恰有一条未还记录");
    QTest::newRow("a waiting reservation on a lent copy")
        << QStringLiteral("insert into 预定记录 (读者编号,书籍编号,类型,预定日期,状态) values ('R004','B0001','图书',?,'有效')")
        << QVariantList{QDate(2024, 6, 9)} << QStringLiteral("等待中的预定占着一册预定状态的书");
    QTest::newRow("copy in no known state")
        << QStringLiteral("update 图书资料 set 状态='丢失' where 图书编号='B0010'") << QVariantList{} << QStringLiteral("每册只处于一种状态");
    QTest::newRow("stored rent one yuan off")
        << QStringLiteral("update 图书借阅信息 set 借阅租金=借阅租金+1 where 状态='已还'") << QVariantList{} << QStringLiteral("存储的租金罚金与日期相符");
    QTest::newRow("stored fine dropped")
        << QStringLiteral("update 图书借阅信息 set 超期罚金=0,超期天数=0 where 状态='已还'") << QVariantList{} << QStringLiteral("存储的租金罚金与日期相符");
    QTest::newRow("counter and top-up records disagree")
        << QStringLiteral("update 读者资料 set 当前可用量=当前可用量+1 where 编号='R003'") << QVariantList{} << QStringLiteral("包租量守恒");
    QTest::newRow("record debited without counting the use")
        << QStringLiteral("update 包租充值 set 可用量=可用量-1 where 读者编号='R003'") << QVariantList{} << QStringLiteral("包租量守恒");
    // The bind is a bool for the flag column, so only R001, an ordinary reader, gains the prepaid
    // flag.
    QTest::newRow("ordinary reader still flagged prepaid")
        << QStringLiteral("update 读者资料 set 包租=? where 编号='R001'") << QVariantList{true} << QStringLiteral("普通类型的读者没有包租量");
    QTest::newRow("card expired without a reason")
        << QStringLiteral("update 读者资料 set 状态='过期' where 编号='R001'") << QVariantList{} << QStringLiteral("过期的借书证有过期的原因");
    QTest::newRow("deposit refunded twice")
        << QStringLiteral("insert into 读者注销记录 (注销日期,读者编号,退还押金) values (?,'R005',15)") << QVariantList{QDate(2024, 6, 9)}
        << QStringLiteral("押金至多退还一次");
    QTest::newRow("refund of money never taken")
        << QStringLiteral("update 读者资料 set 押金=0 where 编号='R005'") << QVariantList{} << QStringLiteral("押金至多退还一次");
    // Every top-up row is changed, including the one made in May, which the month snapshot still
    // holds with its old amount.
    QTest::newRow("closed month's top-up changed")
        << QStringLiteral("update 包租充值 set 充值金额=充值金额+1") << QVariantList{} << QStringLiteral("已结束时段的统计不变");
    // B0003 and B0004 are two different titles of the fixture, so one shared call number must be
    // caught.
    QTest::newRow("two titles under one call number")
        << QStringLiteral("update 图书资料 set 索书号='I247.5/1' where 图书编号 in ('B0003','B0004')") << QVariantList{}
        << QStringLiteral("两种书不共用一个索书号");
    QTest::newRow("closed month's deposit changed")
        << QStringLiteral("update 读者资料 set 押金=押金+1 where 编号='R006'") << QVariantList{} << QStringLiteral("已结束时段的统计不变");
}

void TestSimulation::invariantFires()
{
    QFETCH(QString, corruption);
    QFETCH(QVariantList, binds);
    QFETCH(QString, invariant);

    QANDOR_TESTDB(t);
    // Starting on 05-10 and advancing 33 days ends the day on 06-12, so May is a closed month
    // whose figures the checks can compare.
    Library lib(t, QDate(2024, 5, 10));
    QVERIFY2(lib.ok(), qPrintable(lib.error()));
    // A top-up, two loans, a return with rent and fine, a loss, a
    // cancellation, and the month closed.
    const Ops day{on(Op::TopUp, 3), lend(1, 0), lend(6, 1), advance(33), on(Op::CallUpReturn, 6), on(Op::ConfirmReturn, 6),
                  on(Op::Loss, 2), on(Op::Cancel, 5)};
    for (const Op &op : day) {
        lib.play(op);
        const auto v = lib.check();
        QVERIFY2(!v, qPrintable(op.describe() + QStringLiteral("：") + (v ? v->invariant + v->detail : QString())));
    }
    // Exactly one returned loan carries a fine, R006's; without it the rows that raise the rent or
    // drop the fine would change nothing and could not fire.
    QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 图书借阅信息 where 状态='已还' and 超期罚金>0")).toInt(), 1);
    // The binds fill the statement's ? placeholders in order; an empty list runs it as it stands.
    lib.db().exec(corruption, binds);
    const auto v = lib.check();
    QVERIFY2(v, "the broken row went unnoticed");
    // The first violation found must be the named one: a corruption that trips an earlier check
    // fails here even though something fired.
    QCOMPARE(v->invariant, invariant);
}

// The same seed plays the same operations: the list is data, drawn once.
void TestSimulation::sameSeedSameRun()
{
    // Seed 8 must give a different list, or equal descriptions would prove nothing about the seed
    // being used.
    const Ops a = generate(7, 300), b = generate(7, 300), c = generate(8, 300);
    QCOMPARE(describe(a), describe(b));
    QVERIFY(describe(a) != describe(c));
    // A run is replayable: playing the list twice leaves the same rows.
    auto fingerprint = [](const Ops &ops) {
        // Each call builds a fresh test database, so the two fingerprints share no rows; an empty
        // string marks a setup failure, which the QVERIFY below rejects.
        test::TestDb t;
        if (!t.ok())
            return QString();
        Library lib(t, QDate(2024, 2, 22));
        if (!lib.ok())
            return QString();
        for (const Op &op : ops)
            lib.play(op);
        QStringList rows;
        // Rows are ordered by id, so loans written in a different order give a different
        // fingerprint.
        QSqlQuery q = lib.db().exec(QStringLiteral("select 图书编号,读者编号,状态,实还日期,借阅租金,超期罚金 from 图书借阅信息 order by id"));
        while (q.next())
            for (int i = 0; i < 6; ++i)
                rows << q.value(i).toString();
        // Top-ups leave no loan row, so their count is added to cover the prepaid operations too.
        rows << lib.db().scalar(QStringLiteral("select count(*) from 包租充值")).toString();
        return rows.join(QLatin1Char('|'));
    };
    const QString once = fingerprint(a);
    QVERIFY(!once.isEmpty());
    QCOMPARE(fingerprint(a), once);
}

// The overdue list read in batches and sorted by a column title after the
// first batch: each overdue loan must be shown exactly once.
void TestSimulation::sortedOverdueListShowsEachLoanOnce_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    // `order` 2 plays the list descending, as the Op comment for OpenOverdueList states; 1 plays
    // it ascending.
    QTest::newRow("by ID, descending") << 0 << 2;
    QTest::newRow("by copy number, descending") << 6 << 2;
    QTest::newRow("by title, descending") << 7 << 2;
    QTest::newRow("by due date") << 10 << 1;
}

void TestSimulation::sortedOverdueListShowsEachLoanOnce()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QANDOR_TESTDB(t);
    Library lib(t, QDate(2024, 6, 1));
    QVERIFY2(lib.ok(), qPrintable(lib.error()));
    // More than two batches.
    lib.addOverdueLoans(450);
    // The fixture is checked before the list is opened, so a violation afterwards comes from the
    // list itself.
    QVERIFY(!lib.check());
    Op open;
    open.kind = Op::OpenOverdueList;
    open.type = column;
    open.n = order;
    // Playing the operation opens the list, sorts it by the chosen column and reads it to the end;
    // check then judges the loan ids it showed.
    lib.play(open);
    const auto v = lib.check();
    QVERIFY2(!v, qPrintable(v ? v->detail : QString()));
}

QTEST_GUILESS_MAIN(TestSimulation)
#include "tst_simulation.moc"
