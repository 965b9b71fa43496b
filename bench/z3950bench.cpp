// qandor-z3950-bench: a box of 200 new books catalogued end to end from a
// local Zebra Z39.50 server (tools/zebra-test-server.sh): each ISBN fetched
// through BoxImport (the screen's and the command's rule class), then the
// records imported as copies by the MARC import's rules.
//   qandor-z3950-bench [--count N] [--server]   (--server: PostgreSQL from QANDOR_TEST_PG*)
#include "benchharness.h"
#include "data/schema.h"
#include "import/boximport.h"
#include "z3950/zebrafixture.h" // tests/z3950

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

using namespace qandor;

namespace {
// Builds a 13-digit ISBN: "978730", then n padded to six digits, then a check digit from the
// weights 1 and 3 in turn. For n = 0 the weighted sum of "978730000000" is 62, so the check digit
// is (10 − 2) % 10 = 8, giving "9787300000008".
QString isbn13(int n)
{
    const QString twelve = QStringLiteral("978730%1").arg(n, 6, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
    return twelve + QString::number((10 - sum % 10) % 10);
}

// Prints whatever is shown to stderr and answers no to every question, so the import never waits
// on input.
class NoMessages : public MessageSink {
public:
    void show(const QString &text, MessageKind) override { QTextStream(stderr) << text << '\n'; }
    bool ask(const QString &, QuestionKind) override { return false; }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int count = 200;
    // --count is read only when a value follows it.
    if (const qsizetype i = args.indexOf(QStringLiteral("--count")); i > 0 && i + 1 < args.size())
        count = args.at(i + 1).toInt();
    const bool server = args.contains(QStringLiteral("--server"));
    QTextStream out(stdout);

    QByteArray records;
    QStringList isbns;
    for (int n = 0; n < count; ++n) {
        const QString isbn = isbn13(n);
        isbns << isbn;
        using SF = QList<std::pair<char, QString>>;
        // Each record carries the same ISBN as `isbns`, a price from 20 to 69, a numbered title
        // and author, a fixed place, publisher and year, and a class code from TP30 to TP39, so
        // every fetch has one record to match.
        records += test::testRecord({{"010", "  ", SF{{'a', isbn}, {'d', QStringLiteral("CNY%1.00").arg(20 + n % 50)}}},
                                     {"200", "1 ", SF{{'a', QStringLiteral("新书第%1种").arg(n)}, {'f', QStringLiteral("作者%1").arg(n)}}},
                                     {"210", "  ", SF{{'a', QStringLiteral("北京")}, {'c', QStringLiteral("测试出版社")}, {'d', QStringLiteral("2024")}}},
                                     {"690", "  ", SF{{'a', QStringLiteral("TP3%1").arg(n % 10)}}}},
                                    true);
    }
    test::ZebraFixture zebra;
    QElapsedTimer t;
    t.start();
    // The timer covers the start of Zebra, including the indexing of every record.
    if (!zebra.start({{QStringLiteral("cnmarc"), QStringLiteral("gbk"), records}})) {
        QTextStream(stderr) << zebra.error() << '\n';
        return 1;
    }
    const qint64 indexMs = t.elapsed();

    QTemporaryDir dir;
    QString error;
    std::unique_ptr<Database> db;
    if (server) {
        // The server database name comes from QANDOR_Z3950_BENCH_PGDATABASE and defaults to
        // z3950_bench.
        db = Database::openServer(
            bench::testClusterParams(qEnvironmentVariable("QANDOR_Z3950_BENCH_PGDATABASE", QStringLiteral("z3950_bench"))), &error);
    } else {
        db = Database::openFile(dir.filePath(QStringLiteral("bench.db")), &error);
    }
    if (!db) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    NoMessages sink;
    try {
        // Never over a library's data: the server database must be new.
        if (!Schema::isEmpty(*db)) {
            QTextStream(stderr) << "the database is not empty\n";
            return 1;
        }
        // Only an empty database reaches this line, and it is given the delivered schema before
        // the import.
        Schema::createDelivered(*db);
    } catch (const DbError &e) {
        QTextStream(stderr) << e.userMessage() << '\n';
        return 1;
    }

    Z3950Target target;
    target.name = QStringLiteral("本机Zebra");
    target.host = QStringLiteral("127.0.0.1");
    target.port = zebra.port();
    target.database = QStringLiteral("cnmarc");
    target.charset = Z3950Target::Charset::Gbk;

    QList<BoxLine> lines;
    for (const QString &i : std::as_const(isbns))
        lines.append(BoxLine{i});
    t.restart();
    // fetchAll updates the lines in place, setting each line's state; only the fetch is timed
    // here.
    BoxImport::fetchAll({target}, lines, nullptr, {});
    const qint64 fetchMs = t.elapsed();
    int found = 0;
    for (const BoxLine &l : std::as_const(lines))
        found += l.state == BoxLine::State::Found;
    t.restart();
    // Duplicates are skipped rather than asked about, and the import is timed apart from the
    // fetch.
    const BoxImport::Summary s = BoxImport::importLines(*db, sink, lines, DuplicateChoice::Skip);
    const qint64 importMs = t.elapsed();
    out << QStringLiteral("| %1 | %2 ISBN | 找到 %3 | 检索 %4 ms | 导入 %5 册 %6 ms | 合计 %7 ms | (Zebra 建索引 %8 ms) |\n")
               .arg(server ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"))
               .arg(count)
               .arg(found)
               .arg(fetchMs)
               .arg(s.imported)
               .arg(importMs)
               .arg(fetchMs + importMs)
               .arg(indexMs);
    // The exit status is 0 only when every ISBN was found and every one was imported.
    return found == count && s.imported == count ? 0 : 1;
}
