// qandor-screenbench: times what an operator waits for on the screens that
// read many rows, through the screens themselves (built, shown and filled
// as the menu command does, on the offscreen platform): the statistics,
// rankings and analyses, the record lists and the two catalogue managers
// and the reader manager (open, last page, a search, a class node, a
// column sort), the label documents and the overdue lists. Nothing is
// written. One Markdown row per operation, as qandor-bench prints.
//   qandor-screenbench --file build/bench-data/large.db --label "SQLite large"
//   qandor-screenbench --server --dbname bench_large --label "PostgreSQL large"
#include "benchharness.h"
#include "catalogue/cataloguecontext.h"
#include "catalogue/cataloguemanagerscreen.h"
#include "catalogue/labelprinting.h"
#include "circulation/overduelist.h"
#include "circulation/overduelistdialog.h"
#include "data/database.h"
#include "data/messagesink.h"
#include "data/pagequery.h"
#include "readers/readermanagerscreen.h"
#include "reports/analysisscreen.h"
#include "reports/dayfiguresscreen.h"
#include "reports/moneystatistics.h"
#include "reports/moneystatisticsscreen.h"
#include "reports/rankingscreen.h"
#include "reports/recordlists.h"
#include "reports/searchbuilder.h"
#include "widgets/datagrid.h"
#include "widgets/labelpage.h"
#include "widgets/pagedlist.h"
#include "widgets/treetablewidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

using namespace qandor;

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

// Keeps what the screens say: a refused or failed step stops the run
// instead of being timed as if done.
class BenchSink final : public MessageSink {
public:
    void show(const QString &text, MessageKind kind) override
    {
        if (kind != MessageKind::Information)
            throw std::runtime_error(text.toStdString());
    }
    bool ask(const QString &, QuestionKind) override { return true; }
    void showError(const QString &text, const QString &details) override
    {
        throw std::runtime_error(QString(text + QLatin1Char('\n') + details).toStdString());
    }
};

// One warm-up and at least three runs: some screens take seconds at a million copies.
class Harness : public bench::TimingHarness {
public:
    Harness(QTextStream &out, QString label, int maxRuns, double maxSeconds, QString only)
        : TimingHarness(out, std::move(label), Settings{maxRuns, maxSeconds, 1, 3, std::move(only)})
    {
    }
    void measure(const QString &name, const std::function<void()> &op, const std::function<void()> &prepare = {})
    {
        TimingHarness::measure(name, [&op](int) { op(); }, -1, prepare);
    }
};

// Shown and painted once, as the operator sees it.
void showAndSettle(QWidget &w)
{
    w.show();
    QCoreApplication::processEvents();
    w.close();
}

void require(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// The class with the most copies below about 100,000 at a million copies
// (the whole catalogue of a smaller library): the node the manager reads.
QString busyClass(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("select 分类号,count(*) from 图书资料 group by 分类号 order by count(*) desc"));
    QString best;
    while (q.next()) {
        best = q.value(0).toString();
        if (q.value(1).toLongLong() <= 120000)
            break;
    }
    return best;
}

QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &code)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const auto info = TreeTableWidget::nodeInfo(*it);
        if (info && info->code.trimmed() == code)
            return *it;
    }
    return nullptr;
}

// A list's own sort: the second column, then back.
void sortSecondColumn(DataGrid *grid, const QString &key)
{
    sortByColumnEx(*grid, key, 1, true);
    sortByColumnEx(*grid, key, 1, false);
}

void benchLists(Harness &h, Database &db, BenchSink &sink, int pageSize)
{
    for (RecordList list : recordLists()) {
        const RecordListDescription d = recordListDescription(list);
        const QString name = d.caption;
        h.measure(name + s("：打开（首页）"), [&] {
            RecordListScreen screen(db, sink, d, pageSize);
            showAndSettle(screen);
        });
        RecordListScreen screen(db, sink, d, pageSize);
        if (screen.pages()->state().pageCount > 1) {
            h.measure(name + s("：末页"), [&] { require(screen.pages()->last(), "末页"); }, [&] { screen.pages()->first(); });
            h.measure(name + s("：首页"), [&] { require(screen.pages()->first(), "首页"); }, [&] { screen.pages()->last(); });
        }
        h.measure(name + s("：按列排序（本页）"), [&] { sortSecondColumn(screen.grid(), d.source.keyField); });
        // A reader's own rows, as a search by reader number gives them.
        const QString reader = db.scalar(QStringLiteral("select 读者编号 from ") + d.source.table + QStringLiteral(" order by ID desc")
                                         + db.dialect().limit(1))
                                   .toString();
        if (!reader.isEmpty())
            h.measure(name + s("：按读者编号查询"), [&] {
                screen.pages()->state().condition = QStringLiteral("读者编号=") + db.dialect().quote(reader);
                require(screen.pages()->refresh(), "条件查询");
            });
    }
}

} // namespace

int run(Database &db, const QString &label, const QDate &today, int maxRuns, const QString &only)
{
    QTextStream out(stdout);
    Harness h(out, label, maxRuns, 3.0, only);
    BenchSink sink;
    const int pageSize = 100;

    // Statistics, rankings, analyses: the screen as the menu opens it.
    h.measure(s("今日数据统计：打开"), [&] {
        DayFiguresScreen screen(db, sink);
        screen.figures().setToday(today);
        showAndSettle(screen);
    });
    h.measure(s("资金数据统计：打开（默认期间）"), [&] {
        MoneyStatisticsScreen screen(db, sink);
        screen.statistics().setToday(today);
        showAndSettle(screen);
    });
    h.measure(s("资金数据统计：全部年份"), [&] {
        MoneyStatistics m(db, sink);
        m.setToday(today);
        require(m.compute(QDate(1900, 1, 1), today), "资金统计");
    });
    for (auto [kind, name] : {std::pair{BorrowingRanking::Books, "图书借阅排名"}, std::pair{BorrowingRanking::Magazines, "期刊借阅排名"},
                              std::pair{BorrowingRanking::Readers, "读者借阅排名"}})
        h.measure(s(name) + s("：打开"), [&, kind] {
            RankingScreen screen(db, sink, kind);
            showAndSettle(screen);
        });
    for (auto [mode, name] : {std::pair{AnalysisScreen::Mode::Books, "图书数据分析"}, std::pair{AnalysisScreen::Mode::Magazines, "期刊数据分析"},
                              std::pair{AnalysisScreen::Mode::Readers, "读者数据分析"}, std::pair{AnalysisScreen::Mode::Classes, "图书分类分析"},
                              std::pair{AnalysisScreen::Mode::Batches, "图书录入批次分析"}}) {
        h.measure(s(name) + s("：打开"), [&, mode] {
            AnalysisScreen screen(db, sink, mode);
            showAndSettle(screen);
        });
        AnalysisScreen screen(db, sink, mode);
        const QList<QRadioButton *> choices = screen.choiceButtons();
        for (int i = 1; i < choices.size(); ++i)
            h.measure(s(name) + s("：") + choices.at(i)->text().remove(QLatin1Char('&')), [&, i] { choices.at(i)->click(); });
    }

    // The overdue lists: the count, then the dialog with its first rows.
    for (auto [kind, name] : {std::pair{ItemKind::Book, "图书到期未还列表"}, std::pair{ItemKind::Magazine, "期刊到期未还列表"}})
        h.measure(s(name) + s("：打开"), [&, kind] {
            const int total = OverdueList(db, kind, today).count();
            if (total > 0) {
                OverdueListDialog dialog(db, sink, kind, today, total);
                showAndSettle(dialog);
            }
        });

    benchLists(h, db, sink, pageSize);

    // The managers: open, last page, a class node, a search, a sort.
    CatalogueContext ctx;
    ctx.database = &db;
    ctx.sink = &sink;
    QTemporaryDir treeDir;
    ctx.treeFile = treeDir.filePath(s("tree.dat"));
    for (const auto *kind : {&CatalogueManager::Kind::books(), &CatalogueManager::Kind::magazines()}) {
        const QString name = kind->noun + s("资料管理");
        const bool books = kind == &CatalogueManager::Kind::books();
        h.measure(name + s("：打开（分类树与首页）"), [&] {
            CatalogueManagerScreen screen(ctx, *kind, pageSize);
            showAndSettle(screen);
        });
        CatalogueManagerScreen screen(ctx, *kind, pageSize);
        PagedList *pages = screen.pages();
        h.measure(name + s("：末页"), [&] { require(pages->last(), "末页"); }, [&] { pages->first(); });
        // "高级查询" with one condition: the title "近似" a common pair.
        const QString word = books ? s("中国") : s("学报");
        const RecordListDescription &desc = screen.description();
        SearchBuilder builder(db.dialect(), desc.source.table, desc.searchColumns, desc.searchMode);
        builder.loadCatalogue(db);
        builder.addItem(builder.indexOfDisplay(kind->titleCol));
        builder.setOperator(0, SearchOperator::Like);
        builder.setValue(0, word);
        const auto search = builder.build();
        require(search.ok, "高级查询");
        h.measure(name + s("：高级查询 名称近似“") + word + s("”"), [&] {
            pages->state().clearFilter();
            require(pages->applySearchSql(search.sql), "高级查询");
        });
        if (books) {
            const QString code = busyClass(db);
            const qint64 copies = db.scalar(QStringLiteral("select count(*) from 图书资料 where 分类号=?"), {code}).toLongLong();
            QTreeWidgetItem *node = findNode(screen.tree(), code);
            if (node)
                h.measure(name + s("：选类别 ") + code + QStringLiteral("（%1 册）").arg(copies), [&] { screen.treeNodeChosen(node); });
        }
        h.measure(name + s("：按列排序（本页）"), [&] { sortSecondColumn(screen.grid(), s("ID")); });
    }
    h.measure(s("读者信息管理：打开（类型树与首页）"), [&] {
        ReaderManagerScreen screen(db, sink, NumberRule{true, 6}, pageSize);
        showAndSettle(screen);
    });
    {
        ReaderManagerScreen screen(db, sink, NumberRule{true, 6}, pageSize);
        h.measure(s("读者信息管理：末页"), [&] { require(screen.pages()->last(), "末页"); }, [&] { screen.pages()->first(); });
        h.measure(s("读者信息管理：按列排序（本页）"), [&] { sortSecondColumn(screen.grid(), s("ID")); });
    }

    // Labels: 1,000 copies' barcodes and spine labels, painted into a PDF.
    {
        QList<ItemLabel> items;
        QSqlQuery q = db.exec(QStringLiteral("select 图书编号,图书名称,分类号,种次号 from 图书资料 order by ID") + db.dialect().limit(1000));
        while (q.next())
            items.append(ItemLabel{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
        QTemporaryDir pdfDir;
        h.measure(s("条形码标签 1000 个（生成 PDF）"), [&] {
            require(itemBarcodeDocument(items, PrintOffset{}).writePdf(pdfDir.filePath(s("b.pdf")), 300), "条形码");
        });
        h.measure(s("书标 1000 个（生成 PDF）"), [&] {
            require(spineLabelDocument(items, PrintOffset{}).writePdf(pdfDir.filePath(s("s.pdf")), 300), "书标");
        });
    }
    return 0;
}

int main(int argc, char **argv)
{
    // The offscreen platform's note on every window shown is not a result.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (!text.contains(QLatin1String("propagateSizeHints")) && !text.startsWith(QLatin1String("QStandardPaths")))
            QTextStream(stderr) << (type == QtDebugMsg ? "" : "警告：") << text << Qt::endl;
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(s("对生成的图书馆数据库计时：统计、排名、分析、记录列表、资料管理、标签与到期未还列表。"));
    p.addHelpOption();
    const QCommandLineOption fileOpt(s("file"), s("SQLite 数据库文件"), s("path"));
    const QCommandLineOption serverOpt(s("server"), s("PostgreSQL（连接参数取 QANDOR_TEST_PG* 环境变量）"));
    const QCommandLineOption dbOpt(s("dbname"), s("数据库名"), s("name"));
    const QCommandLineOption labelOpt(s("label"), s("结果行的标签"), s("text"), s("-"));
    const QCommandLineOption todayOpt(s("today"), s("生成数据时的“今天”"), s("date"), s("2024-06-28"));
    const QCommandLineOption runsOpt(s("runs"), s("每项最多运行次数"), s("n"), s("20"));
    const QCommandLineOption onlyOpt(s("only"), s("只测名称含此文字的项目"), s("text"));
    p.addOptions({fileOpt, serverOpt, dbOpt, labelOpt, todayOpt, runsOpt, onlyOpt});
    p.process(app);
    const bool server = p.isSet(serverOpt);
    const QDate today = QDate::fromString(p.value(todayOpt), Qt::ISODate);
    if (server == p.isSet(fileOpt) || !today.isValid()) {
        QTextStream(stderr) << s("请给出 --file PATH 或 --server，以及有效的 --today") << Qt::endl;
        return 2;
    }
    const ServerParams params = bench::testClusterParams(p.isSet(dbOpt) ? p.value(dbOpt) : s("dbdat"));
    QString error;
    auto db = server ? Database::openServer(params, &error) : Database::openFile(p.value(fileOpt), &error);
    if (!db) {
        QTextStream(stderr) << s("无法打开数据库：") << error << Qt::endl;
        return 1;
    }
    try {
        return run(*db, p.value(labelOpt), today, std::max(3, p.value(runsOpt).toInt()), p.value(onlyOpt));
    } catch (const DbError &e) {
        QTextStream(stderr) << e.details() << Qt::endl;
    } catch (const std::exception &e) {
        QTextStream(stderr) << QString::fromUtf8(e.what()) << Qt::endl;
    }
    return 1;
}
