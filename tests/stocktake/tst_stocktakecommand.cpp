/*
 * Runs the stocktake command on a temporary data folder built by CommandHome, checking both its
 * exit status and what it left in the database. Each init builds a fresh folder with three books
 * on one floor, a stocktake scoped to that floor, a second stocktake marked 结束, and a GBK scan
 * file with CRLF line ends. cleanup deletes the folder. loadsAndNamesBadLines checks a load that
 * rejects some lines; exitStatus runs a table of refused runs, each of which must store no scan.
 */
#include "app/commandline.h"
#include "data/gbk.h"
#include "data/passwordhash.h"
#include "data/schema.h"
#include "stocktake/stocktake.h"

#include "support/commandhome.h"

#include <QtTest>

using namespace qandor;

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
} // namespace

// "qandor stocktake load NAME FILE" on the stand-alone file set.ini names.
class TestStocktakeCommand : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Resetting the temporary directory deletes the folder, so the next init starts from nothing.
    void cleanup() { m_home.dir.reset(); }
    void loadsAndNamesBadLines();
    void exitStatus_data();
    void exitStatus();

private:
    int run(const QStringList &args);
    test::CommandHome m_home;
    QString m_file, m_out, m_err;
};

void TestStocktakeCommand::init()
{
    // An operator without the right the command asks for.
    QString error;
    // Passing 图书盘点 as the denied right leaves operator 前台 without it, which the "operator without
    // the right" row relies on.
    auto db = m_home.create(s("图书盘点"), &error);
    QVERIFY2(db, qPrintable(error));
    for (const char *n : {"K1", "K2", "K3"})
        db->exec(s("insert into 图书资料 (图书编号,图书名称,存放位置,状态) values (?,?,?,?)"), {s(n), s("书"), s("一楼"), s("在馆")});
    StocktakeScope scope;
    scope.locations = {s("一楼")};
    QString refusal;
    QVERIFY(Stocktakes::create(*db, s("一楼盘点"), scope, s("超级用户"), &refusal));
    StocktakeScope other;
    QVERIFY(Stocktakes::create(*db, s("已结束"), other, s("超级用户"), &refusal));
    // Only the status column is changed, so the "closed stocktake" row finds a stocktake that
    // exists but has ended.
    db->exec(s("update 图书盘点 set 状态='结束' where 名称='已结束'"));
    m_file = m_home.filePath(s("scans.txt"));
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toGbk(s("K1\r\nK2,2024-06-01 09:00:00\r\nK2\r\nK9,不是时间\r\n")));
}

int TestStocktakeCommand::run(const QStringList &args)
{
    // m_home.run clears and refills its out and err on every call, so they are copied here per
    // run.
    const int code = m_home.run(&stocktakeCommand, args);
    m_out = m_home.out;
    m_err = m_home.err;
    return code;
}

void TestStocktakeCommand::loadsAndNamesBadLines()
{
    QCOMPARE(run({s("load"), s("一楼盘点"), m_file}), 3);
    QVERIFY2(m_out.contains(s("已盘2")) && m_out.contains(s("重复1")), qPrintable(m_out));
    QVERIFY2(m_out.contains(s("第4行")), qPrintable(m_out));
    QString error;
    auto db = Database::openFile(m_home.filePath(s("database/db.dat")), &error);
    QVERIFY(db);
    QCOMPARE(db->scalar(s("select count(*) from 盘点扫描")).toInt(), 2);
    // No --operator is given, so the scans are recorded under 采集器.
    QCOMPARE(db->scalar(s("select 操作员 from 盘点扫描 where 编号='K1'")).toString(), s("采集器"));
}

void TestStocktakeCommand::exitStatus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");
    // A run with no arguments exits with 2 and prints usage; every other refusal here exits with
    // 1.
    QTest::newRow("no arguments") << QStringList{} << 2 << s("用法");
    QTest::newRow("unknown stocktake") << QStringList{s("load"), s("没有"), s("FILE")} << 1 << s("没有名为“没有”的盘点");
    QTest::newRow("closed stocktake") << QStringList{s("load"), s("已结束"), s("FILE")} << 1 << s("已经结束");
    QTest::newRow("missing file") << QStringList{s("load"), s("一楼盘点"), s("/nonexistent/x.txt")} << 1 << s("无法读取文件");
    QTest::newRow("operator without the right")
        << QStringList{s("load"), s("一楼盘点"), s("FILE"), s("--operator"), s("前台"), s("--password"), s("1234")} << 1
        << s("没有“图书盘点”权限");
    QTest::newRow("wrong password")
        << QStringList{s("load"), s("一楼盘点"), s("FILE"), s("--operator"), s("超级用户"), s("--password"), s("x")} << 1
        << s("用户名或密码不正确");
}

void TestStocktakeCommand::exitStatus()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, says);
    // FILE is replaced here because each init makes a new temporary folder, so the scan file's
    // path differs on every run.
    for (QString &a : args)
        if (a == s("FILE"))
            a = m_file;
    QCOMPARE(run(args), code);
    QVERIFY2(QString(m_out + m_err).contains(says), qPrintable(QString(m_out + m_err)));
    QString error;
    auto db = Database::openFile(m_home.filePath(s("database/db.dat")), &error);
    // The file is reopened to confirm that no refused run committed any scan.
    QCOMPARE(db->scalar(s("select count(*) from 盘点扫描")).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestStocktakeCommand)
#include "tst_stocktakecommand.moc"
