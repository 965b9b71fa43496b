// The time of one desk lend, for the web catalogue's load test: run once on
// an idle library and once while `wrk` loads `qandor web` on the same
// database, and compare the medians. Each lend runs through LendingDesk
// inside an outer transaction that is rolled back (the library stays as
// generated), one every `--pause` milliseconds.
//   qandor-lendprobe --file LIB.db [--runs 40] [--pause 200]
//   qandor-lendprobe --server --dbname NAME      (QANDOR_TEST_PG* for the rest)
#include "benchharness.h"
#include "circulation/lendingdesk.h"
#include "data/database.h"
#include "data/messagesink.h"
#include "data/statuswords.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

using namespace qandor;

namespace {

// Turns a UTF-8 literal into a QString; the literals here are Chinese.
QString s(const char *t) { return QString::fromUtf8(t); }

// Keeps the last message so a failed step can be thrown with its text, and answers yes to every
// question so the desk never stops to ask.
class ProbeSink final : public MessageSink {
public:
    void show(const QString &text, MessageKind) override { last = text; }
    bool ask(const QString &, QuestionKind) override { return true; }
    void showError(const QString &text, const QString &) override { last = text; }
    QString last;
};

// Reads the first column of every row, then draws n values with replacement from a mt19937_64
// seeded with `seed`. The same data and seed always give the same list, and a value may repeat.
// Throws when the query returns no rows.
QStringList sample(Database &db, const QString &sql, int n, quint64 seed)
{
    QStringList all;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        all << q.value(0).toString();
    if (all.isEmpty())
        throw std::runtime_error("没有可用的样本");
    std::mt19937_64 rng(seed);
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << all.at(int(rng() % quint64(all.size())));
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(s("计时借书台借出一本图书（回滚），用于网上目录负载下的对比。"));
    p.addHelpOption();
    const QCommandLineOption fileOpt(s("file"), s("SQLite 数据库文件"), s("path"));
    const QCommandLineOption serverOpt(s("server"), s("PostgreSQL（连接参数取 QANDOR_TEST_PG* 环境变量）"));
    const QCommandLineOption dbOpt(s("dbname"), s("数据库名"), s("name"), s("dbdat"));
    const QCommandLineOption runsOpt(s("runs"), s("借出次数"), s("n"), s("40"));
    const QCommandLineOption pauseOpt(s("pause"), s("两次借出之间的毫秒数"), s("ms"), s("200"));
    const QCommandLineOption todayOpt(s("today"), s("生成数据时的“今天”"), s("date"), s("2024-06-28"));
    p.addOptions({fileOpt, serverOpt, dbOpt, runsOpt, pauseOpt, todayOpt});
    p.process(app);
    QTextStream out(stdout);
    try {
        QString error;
        std::unique_ptr<Database> db;
        if (p.isSet(serverOpt)) {
            db = Database::openServer(bench::testClusterParams(p.value(dbOpt)), &error);
        } else {
            db = Database::openFile(p.value(fileOpt), &error);
        }
        if (!db)
            throw std::runtime_error(error.toStdString());
        Database &d = *db;
        const QDate today = QDate::fromString(p.value(todayOpt), Qt::ISODate);
        // At least 5 lends are timed; the lists are drawn runs + 2 long to cover the two warm-up
        // lends.
        const int runs = std::max(5, p.value(runsOpt).toInt());
        // Takes readers in the normal card state that match the allowance condition and have no
        // open book or magazine loan, so that each lend can succeed; the seeds 8 and 3 are fixed.
        const QStringList lenders = sample(
            d,
            s("select 编号 from 读者资料 where 状态=") + Status::literal(Status::Card::Normal) + s(" and (当前可用量>0 or 包租=")
                + d.dialect().falseValue() + s(") and 编号 not in (select 读者编号 from 图书借阅信息 where 状态=")
                + Status::literal(Status::Loan::Open) + s(") and 编号 not in (select 读者编号 from 期刊借阅信息 where 状态=")
                + Status::literal(Status::Loan::Open) + s(")"),
            runs + 2, 8);
        const QStringList shelf = sample(d, s("select 图书编号 from 图书资料 where 状态=") + Status::literal(Status::Copy::OnShelf), runs + 2, 3);
        ProbeSink sink;
        std::vector<double> ms;
        for (int i = 0; i < runs + 2; ++i) {
            QElapsedTimer t;
            t.start();
            {
                // The outer transaction ends uncommitted with this block, which rolls the lend
                // back; the timer still runs, so the rollback is counted in each time.
                Transaction outer(d);
                LendingDesk desk(d, sink, s("超级用户"));
                desk.setToday(today);
                if (!desk.loadReader(lenders.at(i)).ok)
                    throw std::runtime_error(sink.last.toStdString());
                desk.clearPending();
                // A run counts only when exactly one book was lent; anything else throws with the
                // desk's last message.
                if (!desk.addBookBySearch(shelf.at(i), ItemSearch::Number).ok || desk.lendBooks().lent != 1)
                    throw std::runtime_error(sink.last.toStdString());
            }
            // The first two iterations warm the caches and are not kept.
            if (i >= 2) // two warm-up runs
                ms.push_back(double(t.nsecsElapsed()) / 1e6);
            // The pause comes after the time is taken, so it never enters the result.
            QThread::msleep(p.value(pauseOpt).toUInt());
        }
        std::sort(ms.begin(), ms.end());
        // The 90th percentile index is size × 0.9 rounded down: with 40 runs it is index 36 of
        // 0–39. With the minimum of 5 runs it is 4, always within range.
        out << s("借出一本图书（回滚）：中位数 %1 ms，第90百分位 %2 ms，最大 %3 ms，%4 次")
                   .arg(ms[ms.size() / 2], 0, 'f', 2)
                   .arg(ms[size_t(double(ms.size()) * 0.9)], 0, 'f', 2)
                   .arg(ms.back(), 0, 'f', 2)
                   .arg(ms.size())
            << Qt::endl;
    } catch (const DbError &e) {
        // DbError is caught before std::exception so its fuller details are printed.
        QTextStream(stderr) << e.details() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        QTextStream(stderr) << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
    return 0;
}
