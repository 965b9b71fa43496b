// qandor-bench: times the operations the desk waits on against a generated
// library and prints one Markdown row per operation (median and 90th
// percentile of repeated runs). Writing operations run inside a
// transaction that is rolled back, so the library stays as generated.
//   qandor-bench --file build/bench-data/small.db --label "SQLite 小"
//   qandor-bench --server --dbname bench_small --label "PostgreSQL 小"
#include "delayproxy.h"
#include "benchharness.h"
#include "data/database.h"
#include "data/statuswords.h"
#include "data/schema.h"
#include "data/lookups.h"
#include "app/hub.h"
#include "app/loginlogic.h"
#include "circulation/lendingdesk.h"
#include "circulation/renewdesk.h"
#include "circulation/returndesk.h"
#include "circulation/overduelist.h"
#include "circulation/deskcommon.h"
#include "circulation/topupdesk.h"
#include "data/pagequery.h"
#include "gen/marcgen.h"
#include "import/marcfile.h"
#include "import/marcimport.h"
#include "import/sheetimport.h"
#include "stocktake/collectorfile.h"
#include "stocktake/stocktakereport.h"

#include <xlsxwriter.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <random>

using namespace qandor;

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

struct Options {
    bool server = false;
    QString file;
    ServerParams params;
    QDate today;
    int maxRuns = 200;
    double maxSeconds = 3.0;
};

std::unique_ptr<Database> open(const Options &o)
{
    QString error;
    auto db = o.server ? Database::openServer(o.params, &error) : Database::openFile(o.file, &error);
    if (!db)
        throw std::runtime_error(QString(s("无法打开数据库：") + error).toStdString());
    return db;
}

void drain(QSqlQuery &q)
{
    while (q.next())
        (void)q.value(0);
}

// Two warm-ups, at least five timed runs (or up to 3 s), as the figures in BENCHMARKS.md were taken.
class Harness : public bench::TimingHarness {
public:
    Harness(QTextStream &out, const Options &o, QString label)
        : TimingHarness(out, std::move(label), Settings{o.maxRuns, o.maxSeconds, 2, 5, {}})
    {
    }
};

QStringList sample(Database &db, const QString &sql, int n, quint64 seed)
{
    QStringList all;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        all << q.value(0).toString();
    if (all.isEmpty())
        throw std::runtime_error(QString(s("没有可用的样本：") + sql).toStdString());
    std::mt19937_64 rng(seed);
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << all.at(int(rng() % quint64(all.size())));
    return out;
}

// Messages of the desk code: questions are answered yes, the rest is kept
// so a refused step shows in the output instead of being timed as if done.
class BenchSink final : public MessageSink {
public:
    void show(const QString &text, MessageKind) override { last = text; }
    bool ask(const QString &, QuestionKind) override { return true; }
    void showError(const QString &text, const QString &) override { last = text; }
    QString last;
};

// The start-up work before the login screen, through the login form's own
// start-up (upgrade, parameters, reader and reservation sweeps, operator
// list) on a new connection each time.
void startUp(const Options &o, const QString &iniPath)
{
    auto db = open(o);
    if (Schema::isEmpty(*db))
        throw std::runtime_error("数据库为空");
    BenchSink sink;
    Hub hub(&sink);
    hub.ini.setIniFilePath(iniPath);
    hub.useDatabase(db.get());
    LoginLogic(hub).runStartup(o.today);
}

// A desk action that must have succeeded for its time to mean anything.
void require(bool ok, const BenchSink &sink, const char *what)
{
    if (!ok)
        throw std::runtime_error(QString(s(what) + s("未完成：") + sink.last).toStdString());
}

int run(const Options &o, const QString &label)
{
    QTextStream out(stdout);
    Harness h(out, o, label);

    // Start-up opens its own connection each time. The ISBN conversion is
    // marked done in set.ini, as after the first start of a real desk.
    QTemporaryDir iniDir;
    const QString iniPath = iniDir.filePath(s("set.ini"));
    {
        QFile f(iniPath);
        if (!f.open(QIODevice::WriteOnly) || f.write("[UPDATE]\r\nISBN=1\r\n") < 0)
            throw std::runtime_error("无法写入临时 set.ini");
    }
    h.measure(s("启动到登录界面（升级检查、参数、读者与预定到期清理）"), [&](int) { startUp(o, iniPath); }, 30);

    auto db = open(o);
    Database &d = *db;
    const Dialect &dl = d.dialect();
    const QStringList readers = sample(d, s("select 编号 from 读者资料 where 状态=") + Status::literal(Status::Card::Normal), 500, 1);
    // Readers who may borrow now: card in order, nothing out, quota left.
    const QStringList lenders = sample(d, s("select 编号 from 读者资料 where 状态=") + Status::literal(Status::Card::Normal) + QStringLiteral(" and (当前可用量>0 or 包租=") + dl.falseValue()
                                              + s(") and 编号 not in (select 读者编号 from 图书借阅信息 where 状态=") + Status::literal(Status::Loan::Open) + QStringLiteral(") "
                                                  "and 编号 not in (select 读者编号 from 期刊借阅信息 where 状态=") + Status::literal(Status::Loan::Open) + QStringLiteral(")"),
                                       500, 8);
    const QStringList shelf = sample(d, s("select 图书编号 from 图书资料 where 状态=") + Status::literal(Status::Copy::OnShelf), 500, 3);
    const QStringList isbns = sample(d, s("select 标准ISBN from 图书资料"), 500, 4);
    const QStringList titles = sample(d, s("select 图书名称 from 图书资料"), 500, 6);
    const QStringList holders = sample(d, s("select 读者编号 from 图书借阅信息 where 状态=") + Status::literal(Status::Loan::Open) + QStringLiteral(" and 读者编号 in "
                                              "(select 编号 from 读者资料 where 状态=") + Status::literal(Status::Card::Normal) + QStringLiteral(")"),
                                       500, 7);
    const qint64 minId = d.scalar(s("select min(ID) from 图书借阅信息")).toLongLong();
    const qint64 maxId = d.scalar(s("select max(ID) from 图书借阅信息")).toLongLong();

    BenchSink sink;
    // One bound point query through the data layer: the floor under every
    // desk statement (compare a client's own round trip on the same socket).
    h.measure(s("单条按编号查询（Database::scalar，绑定值）"), [&](int i) {
        d.scalar(s("select 姓名 from 读者资料 where 编号=?"), {readers.at(i % readers.size())});
    }, 2000);
    h.measure(s("调出读者（借书台：读者与类型、未还数、预定）"), [&](int i) {
        LendingDesk desk(d, sink, s("超级用户"));
        desk.setToday(o.today);
        require(desk.loadReader(readers.at(i % readers.size())).ok, sink, "调出读者");
    });
    // Adding a book to the lending list: the copy search of the desk.
    LendingDesk adder(d, sink, s("超级用户"));
    adder.setToday(o.today);
    require(adder.loadReader(lenders.at(0)).ok, sink, "调出读者");
    const auto add = [&](const QString &text, ItemSearch kind) {
        adder.clearPending();
        adder.addBookBySearch(text, kind);
    };
    h.measure(s("按图书编号添加图书"), [&](int i) { add(shelf.at(i % shelf.size()), ItemSearch::Number); });
    h.measure(s("按标准ISBN添加图书"), [&](int i) { add(isbns.at(i % isbns.size()), ItemSearch::Isbn); });
    h.measure(s("按图书名称添加图书（包含匹配）"), [&](int i) { add(titles.at(i % titles.size()).mid(1, 3), ItemSearch::Title); }, 50);
    h.measure(s("按图书名称添加图书（包含匹配，两个字）"), [&](int i) { add(titles.at(i % titles.size()).mid(1, 2), ItemSearch::Title); }, 50);
    // The desk actions run through the desk classes of the program inside
    // an outer transaction that is rolled back: the desk's own commit is
    // then an inner one, and the library stays as generated.
    h.measure(s("借出一本图书（调出读者、按编号添加、借出；回滚）"), [&](int i) {
        Transaction outer(d);
        LendingDesk desk(d, sink, s("超级用户"));
        desk.setToday(o.today);
        require(desk.loadReader(lenders.at(i % lenders.size())).ok, sink, "调出读者");
        desk.clearPending(); // reservations of the reader are not part of this action
        require(desk.addBookBySearch(shelf.at(i % shelf.size()), ItemSearch::Number).ok, sink, "添加图书");
        require(desk.lendBooks().lent == 1, sink, "借出");
    });
    h.measure(s("归还一本图书（调出未还与费用、归还；回滚）"), [&](int i) {
        Transaction outer(d);
        ReturnDesk desk(d, sink, s("超级用户"));
        desk.setToday(o.today);
        require(desk.loadOpenLoans(holders.at(i % holders.size()), LoanLookup::Reader).ok, sink, "调出未还");
        desk.setTicked(0, true);
        require(desk.returnBooks().returned >= 1, sink, "归还");
    });
    h.measure(s("续借一本图书（调出未还、续借；回滚）"), [&](int i) {
        Transaction outer(d);
        RenewDesk desk(d, sink, s("超级用户"));
        desk.setToday(o.today);
        require(desk.loadOpenLoans(holders.at(i % holders.size()), LoanLookup::Reader).ok, sink, "调出未还");
        desk.untickAll();
        desk.setTicked(0, true);
        desk.renewBooks(); // a book already renewed today is refused: that check is part of the cost
    });
    // The magazine desk: the same desk classes on the magazine tables.
    const QStringList rack = sample(d, s("select 期刊编号 from 期刊资料 where 状态=") + Status::literal(Status::Copy::OnShelf), 500, 9);
    const QStringList magHolders = sample(d, s("select 读者编号 from 期刊借阅信息 where 状态=") + Status::literal(Status::Loan::Open)
                                                 + QStringLiteral(" and 读者编号 in (select 编号 from 读者资料 where 状态=")
                                                 + Status::literal(Status::Card::Normal) + QStringLiteral(")"),
                                          500, 10);
    if (!rack.isEmpty())
        h.measure(s("借出一本期刊（调出读者、按编号添加、借出；回滚）"), [&](int i) {
            Transaction outer(d);
            LendingDesk desk(d, sink, s("超级用户"), ItemKind::Magazine);
            desk.setToday(o.today);
            require(desk.loadReader(lenders.at(i % lenders.size())).ok, sink, "调出读者");
            desk.clearPending();
            require(desk.addBookBySearch(rack.at(i % rack.size()), ItemSearch::Number).ok, sink, "添加期刊");
            require(desk.lendBooks().lent == 1, sink, "借出期刊");
        });
    if (!magHolders.isEmpty()) {
        h.measure(s("归还一本期刊（调出未还与费用、归还；回滚）"), [&](int i) {
            Transaction outer(d);
            ReturnDesk desk(d, sink, s("超级用户"), ItemKind::Magazine);
            desk.setToday(o.today);
            require(desk.loadOpenLoans(magHolders.at(i % magHolders.size()), LoanLookup::Reader).ok, sink, "调出未还期刊");
            desk.setTicked(0, true);
            require(desk.returnBooks().returned >= 1, sink, "归还期刊");
        });
        h.measure(s("续借一本期刊（调出未还、续借；回滚）"), [&](int i) {
            Transaction outer(d);
            RenewDesk desk(d, sink, s("超级用户"), ItemKind::Magazine);
            desk.setToday(o.today);
            require(desk.loadOpenLoans(magHolders.at(i % magHolders.size()), LoanLookup::Reader).ok, sink, "调出未还期刊");
            desk.untickAll();
            desk.setTicked(0, true);
            desk.renewBooks();
        });
    }
    // The overdue windows open on the count and the first batch.
    for (const ItemKind kind : {ItemKind::Book, ItemKind::Magazine})
        h.measure(kind == ItemKind::Book ? s("打开图书到期未还列表（总数与首批行）") : s("打开期刊到期未还列表（总数与首批行）"), [&](int) {
            OverdueList list(d, kind, o.today);
            list.count();
            list.rowsAfter(0, OverdueList::BatchSize);
        }, 30);
    const QString page = s("select ID,状态,读者编号,姓名,图书编号,图书名称,借出日期,应还日期,实还日期,借阅租金,超期罚金 from 图书借阅信息 ");
    h.measure(s("借阅列表第一页（100 行）"), [&](int) {
        QSqlQuery q = d.exec(page + s("where ID<=? order by ID desc") + dl.limit(100), {maxId});
        drain(q);
    });
    h.measure(s("借阅列表最后一页（100 行）"), [&](int) {
        QSqlQuery q = d.exec(page + s("where ID<? order by ID desc") + dl.limit(100), {minId + 100});
        drain(q);
    });
    h.measure(s("借阅列表总行数（页数）"), [&](int) { d.scalar(s("select count(*) from 图书借阅信息")); }, 30);
    // What the list screen does when it opens: the page count (kept by the
    // database) and the first page, through the paging code itself.
    h.measure(s("打开借阅列表（页数与第一页，读保持的行数）"), [&](int) {
        PageState st;
        PageRows rows;
        require(openPage(d, sink, true, PageAction::First, PageSource{s("图书借阅信息"), s("*"), s("ID")}, st, 100, rows).shown, sink,
                "打开借阅列表");
    }, 50);
    h.measure(s("今日未还超期列表"), [&](int) {
        QSqlQuery q = d.exec(s("select ID,读者编号,姓名,图书编号,图书名称,借出日期,应还日期 from 图书借阅信息 where 状态=? and 应还日期<?"),
                             {Status::Loan::Open, o.today});
        drain(q);
    }, 30);
    return 0;
}

// --- the desk at a distance ---------------------------------------------------
// Round trips and times of each desk step on the server, directly (0 ms)
// and through DelayProxy (`delayMs` each way), on both write paths. Every
// run is a real visit (call up, add two books by number, lend; renew one;
// return both) of a reader with nothing out, committed: run it on a copy
// of a generated library (bench/run.sh makes one).
struct StepFigures {
    std::vector<double> ms;
    std::vector<qint64> trips;
};

QString figuresRow(const QString &label, const QString &where, const QString &step, StepFigures &f)
{
    std::sort(f.ms.begin(), f.ms.end());
    std::sort(f.trips.begin(), f.trips.end());
    const double median = f.ms[f.ms.size() / 2];
    const double p90 = f.ms[std::min(f.ms.size() - 1, size_t(double(f.ms.size()) * 0.9))];
    const QString trips = f.trips.front() == f.trips.back() ? QString::number(f.trips.front())
                                                            : QStringLiteral("%1–%2").arg(f.trips.front()).arg(f.trips.back());
    return QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |")
        .arg(label, where, step, trips)
        .arg(median, 0, 'f', 1)
        .arg(p90, 0, 'f', 1)
        .arg(f.ms.size());
}

int deskDistanceBench(const Options &o, const QString &label, int delayMs, int runs)
{
    QTextStream out(stdout);
    auto probe = open(o);
    Database &pd = *probe;
    const QString open_ = Status::literal(Status::Loan::Open);
    // Readers of a type that is not prepaid, with nothing out, and copies on
    // the shelf that nobody waits for: each used once.
    QStringList readers, copies, prepaid;
    {
        QSqlQuery q = pd.exec(s("select 编号 from 读者资料 r join 读者类型 t on t.类型名称=r.类型 where r.状态=") + Status::literal(Status::Card::Normal)
                              + s(" and t.包租=") + pd.dialect().falseValue() + s(" and t.图书可借数量>=2 and 编号 not in (select 读者编号 from 图书借阅信息 where 状态=")
                              + open_ + s(") and 编号 not in (select 读者编号 from 预定记录 where 状态=")
                              + Status::literal(Status::Reservation::Valid) + s(") order by 编号"));
        while (q.next())
            readers << q.value(0).toString();
        QSqlQuery c = pd.exec(s("select 图书编号 from 图书资料 where 状态=") + Status::literal(Status::Copy::OnShelf)
                              + s(" and 图书编号 not in (select 书籍编号 from 预定记录 where 状态=") + Status::literal(Status::Reservation::Valid)
                              + s(") and 图书编号 not in (select 图书编号 from 图书借阅信息 where 状态=") + open_ + s(") order by 图书编号"));
        while (c.next())
            copies << c.value(0).toString();
        // Prepaid readers whose card waits for a top-up.
        QSqlQuery p = pd.exec(s("select 编号 from 读者资料 r join 读者类型 t on t.类型名称=r.类型 where t.包租=") + pd.dialect().trueValue()
                              + s(" and r.状态 in (") + Status::literal(Status::Card::Expired) + s(",") + Status::literal(Status::Card::Waiting)
                              + s(") order by 编号"));
        while (p.next())
            prepaid << p.value(0).toString();
    }
    int next = 0; // readers[next], copies[2*next], copies[2*next+1]
    int nextPrepaid = 0;
    out << s("| 数据库 | 路径与延迟 | 步骤 | 往返次数 | 中位数 ms | P90 ms | 次数 |") << Qt::endl;
    out << s("|---|---|---|---|---|---|---|") << Qt::endl;
    for (const DeskPath path : {DeskPath::Statements, DeskPath::Functions}) {
        for (const int delay : {0, delayMs}) {
            setDeskPath(path);
            std::unique_ptr<DelayProxy> proxy;
            Options via = o;
            if (delay > 0) {
                proxy = std::make_unique<DelayProxy>(o.params.host, o.params.port, delay / 2);
                if (!proxy->port())
                    throw std::runtime_error("延迟代理无法监听");
                via.params.host = s("127.0.0.1");
                via.params.port = proxy->port();
            }
            auto db = open(via);
            Database &d = *db;
            BenchSink sink;
            QList<std::pair<QString, StepFigures>> steps;
            auto fig = [&steps](const QString &name) -> StepFigures & {
                for (auto &[n, f] : steps)
                    if (n == name)
                        return f;
                steps.append({name, {}});
                return steps.last().second;
            };
            // Times and counts one step; the first visit (statements still to
            // prepare on this connection) is not counted.
            auto step = [&](bool keep, const QString &name, const std::function<void()> &op) {
                const qint64 before = d.roundTrips();
                QElapsedTimer t;
                t.start();
                op();
                const double ms = double(t.nsecsElapsed()) / 1e6;
                if (keep) {
                    fig(name).ms.push_back(ms);
                    fig(name).trips.push_back(d.roundTrips() - before);
                }
            };
            for (int run = 0; run <= runs; ++run) {
                if (next >= readers.size() || 2 * next + 1 >= copies.size())
                    throw std::runtime_error("可用的读者或在馆图书不够");
                const QString reader = readers.at(next);
                const QString c1 = copies.at(2 * next), c2 = copies.at(2 * next + 1);
                ++next;
                const bool keep = run > 0;
                const qint64 visitStart = d.roundTrips();
                QElapsedTimer visit;
                visit.start();
                LendingDesk lend(d, sink, s("超级用户"));
                lend.setToday(o.today);
                step(keep, s("借书台调出读者"), [&] { require(lend.loadReader(reader).ok, sink, "调出读者"); });
                step(keep, s("按编号添加图书（第一本）"), [&] { require(lend.addBookBySearch(c1, ItemSearch::Number).ok, sink, "添加图书"); });
                step(keep, s("按编号添加图书（第二本）"), [&] { require(lend.addBookBySearch(c2, ItemSearch::Number).ok, sink, "添加图书"); });
                step(keep, s("借出按钮（两本）"), [&] { require(lend.lendBooks().lent == 2, sink, "借出"); });
                if (keep) {
                    fig(s("一次借书（调出、添加两本、借出）")).ms.push_back(double(visit.nsecsElapsed()) / 1e6);
                    fig(s("一次借书（调出、添加两本、借出）")).trips.push_back(d.roundTrips() - visitStart);
                }
                RenewDesk renew(d, sink, s("超级用户"));
                renew.setToday(o.today);
                step(keep, s("续借台调出未还"), [&] { require(renew.loadOpenLoans(reader, LoanLookup::Reader).ok, sink, "调出未还"); });
                renew.untickAll();
                renew.setTicked(0, true);
                step(keep, s("续借按钮（一本）"), [&] { require(renew.renewBooks().renewed == 1, sink, "续借"); });
                ReturnDesk ret(d, sink, s("超级用户"));
                ret.setToday(o.today);
                step(keep, s("还书台调出未还与费用"), [&] { require(ret.loadOpenLoans(reader, LoanLookup::Reader).ok, sink, "调出未还"); });
                ret.tickAll();
                step(keep, s("还书按钮（两本）"), [&] { require(ret.returnBooks().returned == 2, sink, "归还"); });
                if (nextPrepaid < prepaid.size()) {
                    TopUpDesk top(d, sink, s("超级用户"));
                    top.setToday(o.today);
                    const QString who = prepaid.at(nextPrepaid++);
                    step(keep, s("充值台调出读者"), [&] { require(top.loadPrepaidReader(who).ok, sink, "调出包租读者"); });
                    step(keep, s("充值按钮"), [&] { require(top.topUp().ok, sink, "充值"); });
                }
            }
            // For checking the counter against the server's own statement log
            // (log_statement=all, %p in log_line_prefix): this connection's
            // lines after the driver's own at connecting, this pid query included.
            d.clearStatementCache();
            const qint64 pid = d.scalar(s("select pg_backend_pid()")).toLongLong();
            QTextStream(stderr) << s("连接 pid=%1：计数的往返共 %2 次").arg(pid).arg(d.roundTrips()) << Qt::endl;
            const QString where = (path == DeskPath::Functions ? s("服务器函数") : s("逐条语句")) + s("，") + QString::number(delay) + s(" ms");
            for (auto &[name, f] : steps)
                out << figuresRow(label, where, name, f) << Qt::endl;
        }
    }
    setDeskPath(DeskPath::Functions);
    return 0;
}

} // namespace

// MARC import: a generated GBK file of `records` book records read and
// decoded to rows, then imported (numbers and call numbers included) inside
// a transaction that is rolled back. Prints records per second.
int marcBench(const Options &o, const QString &label, int records)
{
    QTextStream out(stdout);
    const QByteArray bytes = gen::generateMarcFile(records, 7);
    QList<MarcRow> rows;
    QList<MarcProblem> problems;
    QElapsedTimer t;
    t.start();
    MarcFile file(bookMarcProfile());
    file.setBytes(bytes, MarcEncoding::Auto);
    file.readAll(rows, problems);
    const double readSeconds = double(t.nsecsElapsed()) / 1e9;
    if (rows.size() != records || !problems.isEmpty() || file.encoding() != MarcEncoding::Gbk)
        throw std::runtime_error("MARC 文件读取结果不符");
    out << QStringLiteral("| %1 | 读取Marc（GBK，%2条，%3 MB） | %4 s | %5 条/秒 |")
               .arg(label)
               .arg(records)
               .arg(double(bytes.size()) / 1e6, 0, 'f', 1)
               .arg(readSeconds, 0, 'f', 2)
               .arg(qint64(records / readSeconds))
        << Qt::endl;

    auto db = open(o);
    if (Schema::isEmpty(*db))
        Schema::createDelivered(*db);
    QList<QStringList> values;
    values.reserve(rows.size());
    for (const MarcRow &r : rows)
        values << r.values;
    BenchSink sink;
    db->begin();
    t.restart();
    MarcImport import(*db, sink, bookMarcProfile());
    if (!import.prepare(values, DuplicateChoice::Copy))
        throw std::runtime_error(QString(s("导入准备失败：") + sink.last).toStdString());
    QList<MarcImportOutcome> outcomes;
    for (qsizetype i = 0; i < values.size(); i += 1000)
        if (!import.importSlice(i, 1000, outcomes))
            throw std::runtime_error(QString(s("导入失败：") + sink.last).toStdString());
    const double importSeconds = double(t.nsecsElapsed()) / 1e9;
    db->rollback();
    const auto imported = std::count_if(outcomes.begin(), outcomes.end(),
                                        [](const MarcImportOutcome &x) { return x.status == MarcImportOutcome::Imported; });
    if (imported != records)
        throw std::runtime_error("MARC 导入条数不符");
    out << QStringLiteral("| %1 | 导入Marc（%2条，编号与索书号） | %3 s | %4 条/秒 |")
               .arg(label)
               .arg(records)
               .arg(importSeconds, 0, 'f', 2)
               .arg(qint64(records / importSeconds))
        << Qt::endl;
    return 0;
}

// The rows of the spreadsheet benchmarks: number, title, ISBN, class,
// subject, serial, call number, author, price, publisher.
void writeBooksXlsx(const QString &path, int rows)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    const char *titles[] = {"图书编号", "图书名称", "标准ISBN", "分类号", "分类名", "种次号", "索书号", "作者信息", "定价", "出版社"};
    for (int c = 0; c < 10; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), titles[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        const QByteArray number = QByteArray::number(r).rightJustified(7, '0');
        const QByteArray title = QString(s("书名") + QString::number(r % 5000)).toUtf8();
        worksheet_write_string(ws, lxw_row_t(r), 0, number.constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, title.constData(), nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 2, 9787000000000.0 + r, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 3, "I247.5", nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 4, "长篇小说", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 5, r % 5000, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 6, "I247.5/1", nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 7, "王某著", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 8, 25.5, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 9, "人民文学出版社", nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error("无法生成xlsx文件");
}

// The same rows as a GBK .csv, as older spreadsheet programs save it.
void writeBooksCsv(const QString &path, int rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("无法生成csv文件");
    QString text = s("图书编号,图书名称,标准ISBN,分类号,分类名,种次号,索书号,作者信息,定价,出版社\r\n");
    for (int r = 1; r <= rows; ++r) {
        text += QString::number(r).rightJustified(7, QLatin1Char('0')) + s(",书名") + QString::number(r % 5000) + QLatin1Char(',')
            + QString::number(9787000000000LL + r) + s(",I247.5,长篇小说,") + QString::number(r % 5000)
            + s(",I247.5/1,王某著,25.5,人民文学出版社\r\n");
        if (text.size() > (1 << 20) || r == rows) {
            f.write(toGbk(text));
            text.clear();
        }
    }
}

// The files the import command is timed on, and an empty library for it.
int writeImportFiles(const QString &dir, int records, int rows)
{
    QFile marc(dir + s("/books.iso"));
    if (!marc.open(QIODevice::WriteOnly) || marc.write(gen::generateMarcFile(records, 7)) < 0)
        throw std::runtime_error("无法生成Marc文件");
    marc.close();
    writeBooksXlsx(dir + s("/books.xlsx"), rows);
    writeBooksCsv(dir + s("/books.csv"), rows);
    return 0;
}

int createLibrary(const Options &o)
{
    auto db = open(o);
    if (Schema::isEmpty(*db))
        Schema::createDelivered(*db);
    return 0;
}

// Spreadsheet import: a generated .xlsx of `rows` book rows (number, title,
// ISBN, class, subject, serial, call number, author, price, publisher)
// read and imported inside a transaction that is rolled back.
int sheetBench(const Options &o, const QString &label, int rows)
{
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(s("books.xlsx"));
    writeBooksXlsx(path, rows);
    auto db = open(o);
    if (Schema::isEmpty(*db))
        Schema::createDelivered(*db);
    BenchSink sink;
    QElapsedTimer t;
    t.start();
    SheetData sheet;
    QString error;
    if (!readSpreadsheet(path, sheet, &error))
        throw std::runtime_error(error.toStdString());
    const double readSeconds = double(t.nsecsElapsed()) / 1e9;
    db->begin();
    t.restart();
    SheetImport import(*db, sink, sheetTarget(SheetTarget::Books));
    if (!import.setSheet(sheet, 1, 2))
        throw std::runtime_error(QString(s("表格不符：") + sink.last).toStdString());
    QList<SheetRowOutcome> outcomes;
    for (int i = 0; i < import.rowCount(); i += 1000)
        if (!import.importSlice(i, 1000, outcomes))
            throw std::runtime_error(QString(s("导入失败：") + sink.last).toStdString());
    const double importSeconds = double(t.nsecsElapsed()) / 1e9;
    db->rollback();
    const auto imported = std::count_if(outcomes.begin(), outcomes.end(), [](const SheetRowOutcome &x) { return x.imported; });
    if (imported != rows)
        throw std::runtime_error("xlsx 导入行数不符");
    out << QStringLiteral("| %1 | 读取xlsx（%2行） | %3 s | %4 行/秒 |").arg(label).arg(rows).arg(readSeconds, 0, 'f', 2).arg(qint64(rows / readSeconds))
        << Qt::endl;
    out << QStringLiteral("| %1 | 导入xlsx（%2行） | %3 s | %4 行/秒 |").arg(label).arg(rows).arg(importSeconds, 0, 'f', 2).arg(qint64(rows / importSeconds))
        << Qt::endl;
    return 0;
}

// A whole-library stocktake of the books: single scans as the screen makes
// them (each committed through to the disk), a collector file of 100,000
// numbers, the report. Its rows are removed afterwards.
int stocktakeBench(const Options &o, const QString &label)
{
    QTextStream out(stdout);
    Harness h(out, o, label);
    auto db = open(o);
    Database &d = *db;
    Schema::createMissingIndexes(d); // a library generated before the stocktake tables
    StocktakeScope all;
    QString refusal;
    const qint64 id = Stocktakes::create(d, s("计时盘点") + QString::number(QDateTime::currentMSecsSinceEpoch()), all, s("超级用户"), &refusal);
    if (!id)
        throw std::runtime_error(refusal.toStdString());
    const StocktakeInfo info = *Stocktakes::byId(d, id);
    const auto cleanUp = [&] {
        d.exec(s("delete from 盘点扫描 where 盘点ID=?"), {id});
        d.exec(s("delete from 图书盘点 where ID=?"), {id});
    };
    try {
        QStringList numbers;
        {
            QSqlQuery q = d.exec(s("select 图书编号 from 图书资料"));
            while (q.next())
                numbers << q.value(0).toString();
        }
        std::mt19937_64 rng(12);
        std::shuffle(numbers.begin(), numbers.end(), rng);
        const int singles = 300;
        if (numbers.size() < singles + 100000)
            throw std::runtime_error("图书太少，无法计时盘点");
        {
            StocktakeScanner scanner(d, info, s("超级用户"));
            h.measure(s("盘点：扫描一册（查找、判断、写入并落盘）"), [&](int i) { scanner.scan(numbers.at(i)); }, singles - 2);
            QByteArray file;
            for (int i = singles; i < singles + 100000; ++i)
                file += numbers.at(i).toUtf8() + ",2024-06-28 10:00:00\n";
            QElapsedTimer t;
            t.start();
            const CollectorLoad load = applyCollectorFile(scanner, parseCollectorFile(file));
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (!load.failure.isEmpty() || load.applied != 100000)
                throw std::runtime_error(load.summary().toStdString());
            out << QStringLiteral("| %1 | 盘点：载入采集器文件 100000 行（每秒 %2 条） | %3 | - | 1 |")
                       .arg(label)
                       .arg(100000.0 / ms * 1000.0, 0, 'f', 0)
                       .arg(ms, 0, 'f', 1)
                << Qt::endl;
        }
        int rows = 0;
        h.measure(s("盘点：全馆盘点报告（缺失、错架等全部行）"), [&](int) { rows = int(StocktakeReport::make(d, info).rows.size()); }, 1);
        out << QStringLiteral("| %1 | （报告行数 %2） | - | - | - |").arg(label).arg(rows) << Qt::endl;
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(s("对生成的图书馆数据库计时：启动、调出读者、添加图书、借还续、借阅列表翻页。"));
    p.addHelpOption();
    const QCommandLineOption fileOpt(s("file"), s("SQLite 数据库文件"), s("path"));
    const QCommandLineOption serverOpt(s("server"), s("PostgreSQL（连接参数取 QANDOR_TEST_PG* 环境变量）"));
    const QCommandLineOption dbOpt(s("dbname"), s("数据库名"), s("name"));
    const QCommandLineOption labelOpt(s("label"), s("结果行的标签"), s("text"), s("-"));
    const QCommandLineOption todayOpt(s("today"), s("生成数据时的“今天”"), s("date"), s("2024-06-28"));
    const QCommandLineOption runsOpt(s("runs"), s("每项最多运行次数"), s("n"), s("200"));
    const QCommandLineOption marcOpt(s("marc"), s("只测Marc读取与导入：生成n条记录的GBK文件"), s("n"));
    const QCommandLineOption xlsxOpt(s("xlsx"), s("只测Excel读取与导入：生成n行图书的xlsx文件"), s("n"));
    const QCommandLineOption filesOpt(s("write-import-files"),
                                      s("在目录中生成 books.iso（--marc 条）、books.xlsx 与 books.csv（--xlsx 行），供计时导入命令"), s("dir"));
    const QCommandLineOption createOpt(s("create-library"), s("只建立空的图书馆数据库（--file 或 --server）"));
    const QCommandLineOption stocktakeOpt(s("stocktake"), s("只测图书盘点：扫描、载入采集器文件、全馆报告"));
    const QCommandLineOption distanceOpt(s("desk-distance"),
                                         s("只测借还续在服务器上的往返次数与时间：直连与经延迟代理（往返 n 毫秒），逐条语句与服务器函数（会写入数据库）"),
                                         s("ms"));
    p.addOptions({fileOpt, serverOpt, dbOpt, labelOpt, todayOpt, runsOpt, marcOpt, xlsxOpt, filesOpt, createOpt, stocktakeOpt, distanceOpt});
    p.process(app);
    if (p.isSet(filesOpt)) {
        try {
            return writeImportFiles(p.value(filesOpt), std::max(1, p.value(marcOpt).toInt()), std::max(1, p.value(xlsxOpt).toInt()));
        } catch (const std::exception &e) {
            QTextStream(stderr) << QString::fromUtf8(e.what()) << Qt::endl;
            return 1;
        }
    }

    Options o;
    o.server = p.isSet(serverOpt);
    o.file = p.value(fileOpt);
    o.today = QDate::fromString(p.value(todayOpt), Qt::ISODate);
    o.maxRuns = std::max(5, p.value(runsOpt).toInt());
    if (o.server == !o.file.isEmpty() || !o.today.isValid()) {
        QTextStream(stderr) << s("请给出 --file PATH 或 --server，以及有效的 --today") << Qt::endl;
        return 2;
    }
    o.params = bench::testClusterParams(p.isSet(dbOpt) ? p.value(dbOpt) : s("dbdat"));
    try {
        if (p.isSet(createOpt))
            return createLibrary(o);
        if (p.isSet(stocktakeOpt))
            return stocktakeBench(o, p.value(labelOpt));
        if (p.isSet(distanceOpt)) {
            if (!o.server)
                throw std::runtime_error("--desk-distance 只用于 --server");
            return deskDistanceBench(o, p.value(labelOpt), std::max(0, p.value(distanceOpt).toInt()), std::min(o.maxRuns, 30));
        }
        if (p.isSet(xlsxOpt))
            return sheetBench(o, p.value(labelOpt), std::max(1, p.value(xlsxOpt).toInt()));
        if (p.isSet(marcOpt))
            return marcBench(o, p.value(labelOpt), std::max(1, p.value(marcOpt).toInt()));
        return run(o, p.value(labelOpt));
    } catch (const DbError &e) {
        QTextStream(stderr) << e.details() << Qt::endl;
    } catch (const std::exception &e) {
        QTextStream(stderr) << QString::fromUtf8(e.what()) << Qt::endl;
    }
    return 1;
}
