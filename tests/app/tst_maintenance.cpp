/*
 * Tests the maintenance functions: DataCleanup's deletion of closed history by date,
 * DataInitialiser's reset to the built-in operator, the backup and restore of MaintenanceCommands,
 * the exit backup of backupOnExit, and "qandor backup" run as a separate process. In-process tests
 * use a TestDb, file or server as the run chooses, fill it with addHistory, and compare
 * historyCounts before and after to prove that a refused, cancelled or failing step changed
 * nothing. Command-line tests need QANDOR_EXE, build an installation with writeIni and run the
 * program with no display. Answers are queued on t.sink before a call that asks.
 */
#include "app/cleardatadialog.h"
#include "app/datamaintenance.h"
#include "app/hub.h"
#include "app/maintenancecommands.h"
#include "app/mainwindow.h"
#include "data/databasebackup.h"
#include "data/gbk.h"
#include "data/passwordhash.h"
#include "data/rights.h"
#include "data/statuswords.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QDirIterator>
#include <QScopeGuard>
#include <QtTest>
#include <unistd.h>

using namespace qandor;
using namespace qandor::test;

namespace {

// One fixed day for all dated rows, so the expected counts do not depend on when the test runs.
const QDate Day(2024, 3, 1);

// Reads one integer, such as a count, from a query with its bound values.
int count(Database &db, const QString &sql, const QVariantList &binds = {})
{
    return db.scalar(sql, binds).toInt();
}

// History on the day before, the day itself and the day after: loans
// returned and still out, renewals, card losses and cancellations.
void addHistory(Database &db)
{
    // For each of the three days, one returned and one open loan are added in each loan table, and
    // one row in each other table. The counts are 6 per loan table and 3 elsewhere.
    for (const QDate &d : {Day.addDays(-1), Day, Day.addDays(1)}) {
        for (const QString &status : {Status::Loan::Returned, Status::Loan::Open}) {
            db.exec(QStringLiteral("insert into 图书借阅信息 (状态,图书编号,借出日期) values (?,?,?)"), {status, QStringLiteral("B1"), d});
            db.exec(QStringLiteral("insert into 期刊借阅信息 (状态,期刊编号,借出日期) values (?,?,?)"), {status, QStringLiteral("M1"), d});
        }
        db.exec(QStringLiteral("insert into 图书续借记录 (续借日期,读者编号) values (?,?)"), {d, QStringLiteral("R1")});
        db.exec(QStringLiteral("insert into 期刊续借记录 (续借日期,读者编号) values (?,?)"), {d, QStringLiteral("R1")});
        db.exec(QStringLiteral("insert into 读者挂失记录 (操作日期,读者编号) values (?,?)"), {d, QStringLiteral("R1")});
        // Stored with a time of day, as an older release wrote it.
        db.exec(QStringLiteral("insert into 读者注销记录 (注销日期,读者编号) values (?,?)"), {QDateTime(d, QTime(17, 30)), QStringLiteral("R1")});
    }
}

// Row counts of every history table, in the order of the clean-up items.
QList<int> historyCounts(Database &db)
{
    // Counts are taken in the order of cleanupItems, so position i matches item i as passed to
    // run.
    QList<int> out;
    for (const CleanupItem &item : cleanupItems())
        out << count(db, QStringLiteral("select count(*) from ") + QString::fromUtf8(item.table));
    return out;
}

// Makes every delete from `table` fail, as a database fault half-way would.
void failDeletesFrom(TestDb &t, const QString &table)
{
    // On the server a PL/pgSQL trigger function raises the error. The file database uses a trigger
    // whose RAISE(ABORT) ends the delete statement.
    if (t.server()) {
        t.db().exec(QStringLiteral("create function refuse_delete() returns trigger language plpgsql as "
                                   "$$ begin raise exception 'refused'; end $$"));
        t.db().exec(QStringLiteral("create trigger refuse before delete on ") + table
                    + QStringLiteral(" for each row execute function refuse_delete()"));
    } else {
        // Either way each deleted row raises, so any step deleting from table fails, and the tests
        // check that the earlier steps were undone.
        t.db().exec(QStringLiteral("create trigger refuse before delete on ") + table
                    + QStringLiteral(" begin select raise(abort, 'refused'); end"));
    }
}

QString writeIni(const QString &folder, const QString &text)
{
    // mkpath also makes folder itself, so callers may name a folder that does not exist yet.
    QDir().mkpath(folder + QStringLiteral("/database"));
    const QString path = folder + QStringLiteral("/database/set.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // set.ini is written in GBK, like the ini of Desk in the login tests.
    f.write(toGbk(text));
    return path;
}

struct CommandRun {
    // -1 means the run timed out or did not end normally.
    int code = -1;
    QString output;
};

// "qandor ARGS" run as the nightly job would, with `home` as program folder.
CommandRun runQandor(const QString &home, const QStringList &args)
{
    // DISPLAY is removed and the platform is set to one that does not exist, so the command must
    // do its work without a GUI platform.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QANDOR_HOME"), home);
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
    // Started elsewhere than the program folder, as cron does.
    const QString cwd = home + QStringLiteral("/cwd");
    QDir().mkpath(cwd);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cwd);
    // QANDOR_EXE names the program under test.
    p.start(qEnvironmentVariable("QANDOR_EXE"), args);
    CommandRun r;
    // Waits up to two minutes. On timeout the output stays empty and the code -1.
    if (!p.waitForFinished(120000))
        return r;
    r.output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // A crash counts as -1, never as the exit code it happened to leave.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// Every backup file anywhere under `folder`.
QStringList backupFilesUnder(const QString &folder)
{
    QStringList out;
    // Hidden files are included too. The paths are made relative to folder so that they compare
    // with names built by defaultBackupFile on a relative folder.
    QDirIterator it(folder, {QStringLiteral("*.BAK"), QStringLiteral("*.SQLBAK")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    return out;
}

// A stand-alone installation in `home` with a delivered database file.
bool makeFileInstallation(const QString &home, const QString &backupPath)
{
    // ISFIRSTRUN=0 marks the set-up as made, which the backup command needs, and BACKUPPATH names
    // the backup folder.
    writeIni(home, QStringLiteral("[DF]\nDATAOBJECT=ACCESS\nISFIRSTRUN=0\n[SYSPARAMETER]\nBACKUPPATH=%1\n").arg(backupPath));
    QString error;
    auto db = Database::openFile(home + QStringLiteral("/database/db.dat"), &error);
    // Returns false if the database file cannot be opened, and the caller's QVERIFY fails.
    if (!db)
        return false;
    Schema::createDelivered(*db);
    return true;
}

} // namespace

class TestMaintenance : public QObject {
    Q_OBJECT
private slots:
    void cleanupOfOneDayDeletesOnlyClosedRowsOfThatDay();
    void cleanupChecksComeFirst_data();
    void cleanupChecksComeFirst();
    void cleanupFailingHalfWayLeavesEverything();
    void cleanupCancelledLeavesEverything();
    void cleanupScreenReadsItsControls();
    void initialisationLeavesOnlyTheBuiltInOperatorAndClasses();
    void initialisationFailingHalfWayLeavesEverything();
    void initialisationRefusedWhileAnotherDeskIsConnected();
    void backupCommandNamesAndReplaceQuestion();
    void restoreCommandAsksFirstAndRefusesBadFiles();
    void backupCommandLineWhileADeskLends();
    void exitBackupNeverReplacesTheOperatorsBackup();
    void backupCommandLineTargets_data();
    void backupCommandLineTargets();
    void backupCommandLineOnlyReadsTheDatabase();
    void exitBackupIsProvenAndToldOnFailure_data();
    void exitBackupIsProvenAndToldOnFailure();
    void initialisationRestartsWithoutTheExitQuestion();
};

void TestMaintenance::cleanupOfOneDayDeletesOnlyClosedRowsOfThatDay()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    addHistory(t.db());
    // The callback receives done, total and a text. Returning false stops the run.
    DataCleanup cleanup(t.db(), t.sink);
    int steps = 0;
    // Items 0, 1 and 4 make 6 steps in all. Any other total makes the callback return false, so
    // the run would stop before Done.
    const auto r = cleanup.run({0, 1, 4}, Day, Day, [&](int done, int total, const QString &) {
        steps = done;
        return total != 6; // keep going; a wrong total stops it
    });
    QCOMPARE(int(r), int(DataCleanup::Result::Done));
    QCOMPARE(steps, 6);
    QCOMPARE(t.sink.lastText(), QStringLiteral("数据清理完毕！"));
    // Book loans: only the returned one of that day went; every open one stays.
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 图书借阅信息")), 5);
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 图书借阅信息 where 借出日期=?"), {Day}), 1);
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 图书借阅信息 where 状态=?"), {Status::Loan::Open}), 3);
    // From 6,3,6,3,3,3: item 0 drops the returned book loan of Day (6 to 5), and items 1 and 4
    // drop their row of Day (3 to 2).
    QCOMPARE(historyCounts(t.db()), (QList<int>{5, 2, 6, 3, 2, 3}));

    // A row with a time of day on the last day of the range is inside it.
    t.sink.clear();
    // No callback this time. Item 5 on Day alone removes the cancellation written at 17:30 on Day
    // (3 to 2).
    QCOMPARE(int(cleanup.run({5}, Day, Day)), int(DataCleanup::Result::Done));
    QCOMPARE(historyCounts(t.db()), (QList<int>{5, 2, 6, 3, 2, 2}));
}

void TestMaintenance::cleanupChecksComeFirst_data()
{
    QTest::addColumn<QList<int>>("items");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("result");
    // Each row stops the run before any deletion, with exactly one message. The queued answer
    // matters only for the last row, whose message is the confirmation question itself.
    QTest::newRow("nothing ticked") << QList<int>{} << Day << Day << true << QStringLiteral("请选择要清理的数据项目！")
                                    << int(DataCleanup::Result::NothingChosen);
    QTest::newRow("empty begin") << QList<int>{0} << QDate() << Day << true << QStringLiteral("请选输入正确的日期值！")
                                 << int(DataCleanup::Result::BadDates);
    QTest::newRow("empty end") << QList<int>{0} << Day << QDate() << true << QStringLiteral("请选输入正确的日期值！")
                               << int(DataCleanup::Result::BadDates);
    QTest::newRow("end before begin") << QList<int>{0} << Day << Day.addDays(-1) << true
                                      << QStringLiteral("数据清理的起始日期不能大于结束日期！") << int(DataCleanup::Result::BadDates);
    QTest::newRow("question answered cancel") << QList<int>{0, 1, 2, 3, 4, 5} << Day.addDays(-1) << Day.addDays(1) << false
                                              << QStringLiteral("是否确定开始清理数据？") << int(DataCleanup::Result::NotConfirmed);
}

void TestMaintenance::cleanupChecksComeFirst()
{
    QFETCH(QList<int>, items);
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(bool, answer);
    QFETCH(QString, message);
    QFETCH(int, result);
    QANDOR_TESTDB(t);
    t.createDelivered();
    addHistory(t.db());
    const QList<int> before = historyCounts(t.db());
    t.sink.answers.enqueue(answer);
    // The cleanup runs without a callback. Its result and single message come before any deletion.
    QCOMPARE(int(DataCleanup(t.db(), t.sink).run(items, begin, end)), result);
    QCOMPARE(t.sink.texts(), QStringList{message});
    QCOMPARE(historyCounts(t.db()), before);
}

void TestMaintenance::cleanupFailingHalfWayLeavesEverything()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    addHistory(t.db());
    // Only item 5's table refuses deletes. Equal counts afterwards show that the deletions of
    // items 0 and 1 were undone as well.
    failDeletesFrom(t, QStringLiteral("读者注销记录"));
    const QList<int> before = historyCounts(t.db());
    QCOMPARE(int(DataCleanup(t.db(), t.sink).run({0, 1, 5}, Day.addDays(-1), Day.addDays(1))), int(DataCleanup::Result::Failed));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
    // The completion message must not appear after a failure.
    QVERIFY(!t.sink.texts().contains(QStringLiteral("数据清理完毕！")));
    QCOMPARE(historyCounts(t.db()), before);
}

void TestMaintenance::cleanupCancelledLeavesEverything()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    addHistory(t.db());
    const QList<int> before = historyCounts(t.db());
    const auto r = DataCleanup(t.db(), t.sink).run({0, 1, 2}, Day.addDays(-1), Day.addDays(1),
                                                   [](int done, int, const QString &) { return done == 4; });
    QCOMPARE(int(r), int(DataCleanup::Result::Cancelled));
    // Only the confirmation was shown: neither a completion nor an error.
    QCOMPARE(t.sink.texts(), QStringList{QStringLiteral("是否确定开始清理数据？")});
    QCOMPARE(historyCounts(t.db()), before);
}

void TestMaintenance::cleanupScreenReadsItsControls()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    addHistory(t.db());
    // The dialog finds its date fields and check boxes by object name. The box names come from
    // cleanupItems.
    ClearDataDialog screen(t.db(), t.sink);
    QCOMPARE(screen.windowTitle(), QStringLiteral("数据清理"));
    auto *begin = screen.findChild<QLineEdit *>(QStringLiteral("BeginDate"));
    auto *end = screen.findChild<QLineEdit *>(QStringLiteral("EndDate"));
    QVERIFY(begin && end);
    for (const CleanupItem &item : cleanupItems()) {
        auto *box = screen.findChild<QCheckBox *>(QString::fromUtf8(item.objectName));
        QVERIFY(box);
        // Every item starts unticked.
        QVERIFY(!box->isChecked());
    }
    screen.findChild<QCheckBox *>(QStringLiteral("MagazineRentCheck"))->setChecked(true);
    // The dates start empty.
    QCOMPARE(int(screen.startCleanup()), int(DataCleanup::Result::BadDates));
    QCOMPARE(t.sink.lastText(), QStringLiteral("请选输入正确的日期值！"));
    // Dates typed as ISO text are accepted.
    begin->setText(Day.toString(Qt::ISODate));
    end->setText(Day.toString(Qt::ISODate));
    QCOMPARE(int(screen.startCleanup()), int(DataCleanup::Result::Done));
    // Only the returned magazine loan of Day went: item 2 from 6 to 5.
    QCOMPARE(historyCounts(t.db()), (QList<int>{6, 3, 5, 3, 3, 3}));
}

void TestMaintenance::initialisationLeavesOnlyTheBuiltInOperatorAndClasses()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    addHistory(t.db());
    // A book, a reader and a second operator are added, and the built-in operator gets another
    // password with its 数据备份 right off, to show that all of it is reset.
    t.db().exec(QStringLiteral("insert into 图书资料 (图书编号) values (?)"), {QStringLiteral("B1")});
    t.db().exec(QStringLiteral("insert into 读者资料 (编号) values (?)"), {QStringLiteral("R1")});
    t.db().exec(QStringLiteral("insert into 用户管理 (用户名,密码) values (?,?)"), {QStringLiteral("小王"), QStringLiteral("1")});
    t.db().exec(QStringLiteral("update 用户管理 set 密码=?, 数据备份=? where 用户名=?"), {QStringLiteral("changed"), false, QStringLiteral("超级用户")});
    // The classes are counted first: initialisation must keep every 书籍类别 row.
    const int classes = count(t.db(), QStringLiteral("select count(*) from 书籍类别"));
    QVERIFY(classes > 0);

    QVERIFY(DataInitialiser(t.db(), t.sink).run());
    // The initialisation question comes first, then the message that the system will restart.
    QCOMPARE(t.sink.texts(), (QStringList{DataInitialiser::question(), QStringLiteral("数据初始化完毕,系统将重新启动!")}));
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 书籍类别")), classes);
    for (const QString &table : {QStringLiteral("图书资料"), QStringLiteral("读者资料"), QStringLiteral("图书借阅信息"),
                                 QStringLiteral("读者注销记录"), QStringLiteral("SysParameter")})
        QCOMPARE(count(t.db(), QStringLiteral("select count(*) from ") + table), 0);
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 用户管理")), 1);
    QSqlQuery q = t.db().exec(QStringLiteral("select * from 用户管理"));
    QVERIFY(q.next());
    QCOMPARE(q.value(QStringLiteral("用户名")).toString(), QStringLiteral("超级用户"));
    // The built-in operator gets the default password back, as a verifiable digest, and every
    // right is on again.
    QVERIFY(PasswordHash::verify(QStringLiteral("52617"), q.value(QStringLiteral("密码")).toString()));
    for (const QString &right : allRightColumns())
        QVERIFY2(toBool(q.value(right)), qPrintable(right));
}

void TestMaintenance::initialisationFailingHalfWayLeavesEverything()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    addHistory(t.db());
    t.db().exec(QStringLiteral("insert into 图书资料 (图书编号) values (?)"), {QStringLiteral("B1")});
    t.db().exec(QStringLiteral("insert into 读者资料 (编号) values (?)"), {QStringLiteral("R1")});
    // Deletes from 读者资料 are refused, so initialisation fails part way.
    failDeletesFrom(t, QStringLiteral("读者资料"));
    const QList<int> history = historyCounts(t.db());
    QVERIFY(!DataInitialiser(t.db(), t.sink).run());
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
    QCOMPARE(historyCounts(t.db()), history);
    // Books, readers, history, SysParameter and the operators are all as before, so nothing of the
    // failed run stays.
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 图书资料")), 1);
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 读者资料")), 1);
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from SysParameter")), 1);
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 用户管理")), 1);
}

void TestMaintenance::initialisationRefusedWhileAnotherDeskIsConnected()
{
    QANDOR_TESTDB(t);
    if (!t.server())
        QSKIP("the file has no list of connected desks; the transaction waits for them");
    t.createDelivered();
    t.db().exec(QStringLiteral("insert into 图书资料 (图书编号) values (?)"), {QStringLiteral("B1")});
    // The second connection acts as another desk. The initialiser refuses with a request to close
    // the other clients, and no data is touched.
    auto desk = t.openSecondConnection();
    QVERIFY(desk);
    QVERIFY(!DataInitialiser(t.db(), t.sink).run());
    QCOMPARE(t.sink.lastText(), QStringLiteral("数据正在使用，请先把各个客户端的应用程序先关闭了才能进行数据初始化！"));
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 图书资料")), 1);
}

void TestMaintenance::backupCommandNamesAndReplaceQuestion()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    Hub hub(&t.sink);
    hub.useDatabase(&t.db());
    hub.g.backupPath = dir.path();
    MaintenanceCommands commands(hub);
    // The server's backups end in SQLBAK and the file database's in BAK.
    const QString ext = t.server() ? QStringLiteral("SQLBAK") : QStringLiteral("BAK");
    QString suggested, typed, title, asked;
    // The save dialog is replaced. The replacement records the title, the suggested name and the
    // extension, and returns typed, or the suggestion when typed is empty.
    commands.chooseSaveFile = [&](const QString &t, const QString &s, const QString &e) {
        title = t;
        asked = e;
        suggested = s;
        return typed.isEmpty() ? s : typed;
    };

    QVERIFY(commands.backup(Day));
    QCOMPARE(title, QStringLiteral("数据备份："));
    QCOMPARE(asked, ext);
    // For Day, 2024-03-01, the suggestion is "2024-03-01数据库备份文件." plus the extension, inside the
    // backup folder.
    QCOMPARE(suggested, QDir(dir.path()).filePath(QStringLiteral("2024-03-01数据库备份文件.") + ext));
    // The message names the file written.
    QCOMPARE(t.sink.texts(), QStringList{QStringLiteral("备份成功！\n\n") + QDir::toNativeSeparators(suggested)});
    // The file's time is kept to prove below that No leaves the file untouched.
    const QDateTime first = QFileInfo(suggested).lastModified();

    // The same name again: the replace question, and No keeps the first file.
    t.sink.clear();
    // No to the replace question: backup returns false, and the file keeps its time.
    t.sink.answers.enqueue(false);
    QVERIFY(!commands.backup(Day));
    QCOMPARE(t.sink.entries.size(), 1);
    QCOMPARE(t.sink.entries.first().kind, RecordingSink::YesNo);
    QVERIFY(t.sink.entries.first().text.endsWith(QStringLiteral("是否替换原有备份文件？")));
    QCOMPARE(QFileInfo(suggested).lastModified(), first);

    // A name typed without the extension gets it.
    t.sink.clear();
    // A typed name without an extension gets the extension, and verify proves that the result is a
    // readable backup.
    typed = dir.filePath(QStringLiteral("weekly"));
    QVERIFY(commands.backup(Day));
    QVERIFY(QFileInfo::exists(typed + QLatin1Char('.') + ext));
    QVERIFY(DatabaseBackup(t.db()).verify(typed + QLatin1Char('.') + ext).ok());
}

void TestMaintenance::restoreCommandAsksFirstAndRefusesBadFiles()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    Hub hub(&t.sink);
    hub.useDatabase(&t.db());
    hub.g.backupPath = dir.path();
    const QString ext = t.server() ? QStringLiteral(".SQLBAK") : QStringLiteral(".BAK");
    const QString good = dir.filePath(QStringLiteral("good") + ext);
    // The good backup is taken before LATER is inserted, so restoring it must bring the count from
    // 1 back to 0.
    QVERIFY(DatabaseBackup(t.db()).backupTo(good, false).ok());
    t.db().exec(QStringLiteral("insert into 图书资料 (图书编号) values (?)"), {QStringLiteral("LATER")});

    MaintenanceCommands commands(hub);
    QString chosen = good, title, folder;
    // The open dialog is replaced. The replacement records the title and starting folder and
    // returns chosen.
    commands.chooseOpenFile = [&](const QString &t, const QString &f, const QString &) {
        title = t;
        folder = f;
        return chosen;
    };
    // No to the question: nothing happens.
    t.sink.answers.enqueue(false);
    QVERIFY(!commands.restore());
    QCOMPARE(title, QStringLiteral("数据还原："));
    QCOMPARE(folder, dir.path());
    QCOMPARE(t.sink.texts().size(), 1);
    // A single question, ending with the request to restore from the chosen file.
    QVERIFY(t.sink.lastText().endsWith(QStringLiteral("为数据源还原数据？")));
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 图书资料")), 1);

    // A file that is no backup: refused, data unchanged.
    chosen = dir.filePath(QStringLiteral("notes") + ext);
    {
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a backup");
    }
    t.sink.clear();
    QVERIFY(!commands.restore());
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
    // The message says that the current data was not changed.
    QVERIFY(t.sink.lastText().contains(QStringLiteral("当前数据未作任何改动")));
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 图书资料")), 1);

    // The good file: restored, and the program must restart. The data as it
    // was is kept in the backup folder under the name the message gives.
    chosen = good;
    t.sink.clear();
    QVERIFY(commands.restore());
    QVERIFY(t.sink.lastText().startsWith(QStringLiteral("数据还原完成,软件将重新启动！")));
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 图书资料")), 0);
    // The data as it was before the restore is kept under a name ending in 还原前数据 plus the
    // extension. There is exactly one such file, it verifies, and the message names its path.
    const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("*还原前数据") + ext}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(t.sink.lastText().contains(QDir::toNativeSeparators(dir.filePath(kept.first()))), qPrintable(t.sink.lastText()));
    QVERIFY(DatabaseBackup(t.db()).verify(dir.filePath(kept.first())).ok());
}

void TestMaintenance::backupCommandLineWhileADeskLends()
{
    if (qEnvironmentVariable("QANDOR_EXE").isEmpty())
        QSKIP("QANDOR_EXE names the program");
    QTemporaryDir home;
    const QString backups = home.filePath(QStringLiteral("备份"));
    std::unique_ptr<Database> db;
    QString error;
    // The test uses the server or the file database as the run chooses.
    const bool server = TestDb::wantsServer();
    if (server) {
        if (!TestDb::serverConfigured())
            QSKIP("no test server");
        // The command reaches the server database dbdat as set.ini names it.
        ServerParams p = TestDb::serverParams();
        // The command reaches the server database dbdat by the name set.ini gives it.
        p.database = QStringLiteral("dbdat");
        db = Database::openServer(p, &error);
        QVERIFY2(db, qPrintable(error));
        // dbdat is shared with other work on the test server, so the test refuses to touch it
        // unless it is empty.
        if (!Schema::isEmpty(*db))
            QSKIP("dbdat of the test server is in use");
        writeIni(home.path(), QStringLiteral("[DF]\nDATAOBJECT=MSSQL\nSERVER=%1,%2\nUID=%3\nPWD=\nISNT=0\nISFIRSTRUN=0\n"
                                             "[SYSPARAMETER]\nBACKUPPATH=%4\n")
                                  .arg(p.host).arg(p.port).arg(p.user, backups));
    } else {
        writeIni(home.path(), QStringLiteral("[DF]\nDATAOBJECT=ACCESS\nISFIRSTRUN=0\n[SYSPARAMETER]\nBACKUPPATH=%1\n").arg(backups));
        db = Database::openFile(home.filePath(QStringLiteral("database/db.dat")), &error);
        QVERIFY2(db, qPrintable(error));
    }
    // On the server, the program tables are dropped afterwards, with their dependents through
    // cascade. The file database goes away with the temporary folder.
    auto cleanUp = qScopeGuard([&] {
        if (server && db)
            for (const QString &table : DatabaseBackup(*db).programTables())
                db->exec(QStringLiteral("drop table if exists ") + db->dialect().identifier(table) + QStringLiteral(" cascade"));
    });
    Schema::createDelivered(*db);
    {
        // 2000 copies on the shelf, inserted in one transaction.
        Transaction tx(*db);
        for (int i = 0; i < 2000; ++i)
            db->exec(QStringLiteral("insert into 图书资料 (图书编号,状态) values (?,?)"), {QStringLiteral("B%1").arg(i), Status::Copy::OnShelf});
        tx.commit();
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QANDOR_HOME"), home.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
    // Runs one more backup with extra arguments and returns its exit code, or -1 on timeout or
    // crash.
    auto runBackup = [&](const QStringList &args, QString *out) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("QANDOR_EXE"), QStringList{QStringLiteral("backup")} + args);
        if (!p.waitForFinished(120000))
            return -1;
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };

    // Lending goes on at the desk while the nightly job runs.
    QString out;
    int code = -1;
    int lent = 0;
    {
        QProcess job;
        job.setProcessEnvironment(env);
        job.start(qEnvironmentVariable("QANDOR_EXE"), {QStringLiteral("backup")});
        QVERIFY(job.waitForStarted());
        // While the job runs, each pass lends the next copy in its own transaction. The update
        // must change exactly one row, then an open loan is added. At most 2000 copies can be
        // lent.
        while (job.state() != QProcess::NotRunning && lent < 2000) {
            Transaction tx(*db);
            QCOMPARE(db->execAffected(QStringLiteral("update 图书资料 set 状态=? where 图书编号=? and 状态=?"),
                                      {Status::Copy::Lent, QStringLiteral("B%1").arg(lent), Status::Copy::OnShelf}),
                     1);
            db->exec(QStringLiteral("insert into 图书借阅信息 (状态,图书编号,借出日期) values (?,?,?)"),
                     {Status::Loan::Open, QStringLiteral("B%1").arg(lent), QDate::currentDate()});
            tx.commit();
            ++lent;
        }
        QVERIFY(job.waitForFinished(120000));
        out = QString::fromUtf8(job.readAllStandardOutput() + job.readAllStandardError());
        code = job.exitCode();
    }
    QVERIFY2(code == 0, qPrintable(out));
    const QString ext = server ? QStringLiteral("SQLBAK") : QStringLiteral("BAK");
    // The day's default file: the output names its path and size, and it is the only file in the
    // folder.
    const QString file = MaintenanceCommands::defaultBackupFile(backups, QDate::currentDate(), ext);
    QVERIFY2(out.contains(QDir::toNativeSeparators(file)), qPrintable(out));
    QVERIFY(out.contains(QString::number(QFileInfo(file).size())));
    QCOMPARE(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});

    // A second run never replaces the first file.
    QCOMPARE(runBackup({}, &out), 0);
    QCOMPARE(QDir(backups).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // An explicit existing file is refused.
    QVERIFY(runBackup({file}, &out) != 0);

    // What the job wrote: loans and copies agree.
    const BackupOutcome restored = DatabaseBackup(*db).restoreFrom(file, backups);
    QVERIFY2(restored.ok(), qPrintable(restored.reason + QLatin1Char('\n') + restored.details));
    QCOMPARE(count(*db, QStringLiteral("select count(*) from 图书资料 where 状态=?"), {Status::Copy::Lent}),
             count(*db, QStringLiteral("select count(*) from 图书借阅信息 where 状态=?"), {Status::Loan::Open}));
    QCOMPARE(count(*db, QStringLiteral("select count(*) from 图书资料 b where b.状态=? and not exists (select 1 from 图书借阅信息 l "
                                       "where l.图书编号=b.图书编号 and l.状态=?)"),
                   {Status::Copy::Lent, Status::Loan::Open}),
             0);

    // Refused while the set-up has not been made.
    writeIni(home.path(), QStringLiteral("[DF]\nDATAOBJECT=ACCESS\nISFIRSTRUN=1\n"));
    QVERIFY(runBackup({}, &out) != 0);
    QVERIFY(out.contains(QStringLiteral("ISFIRSTRUN")));
}

void TestMaintenance::exitBackupNeverReplacesTheOperatorsBackup()
{
    QANDOR_TESTDB(t);
    // The server skips this case.
    if (t.server())
        QSKIP("the exit backup of the server is made by the server machine's desk");
    t.createDelivered();
    QTemporaryDir dir;
    Hub hub(&t.sink);
    hub.useDatabase(&t.db());
    // The hub is set up as the file kind, with BACKUPONEXIT=1 in its own ini.
    hub.g.dbKind = QStringLiteral("ACCESS");
    hub.g.backupPath = dir.filePath(QStringLiteral("backup"));
    hub.ini.setIniFilePath(writeIni(dir.path(), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=1\r\n")));
    // The operator's backup of Day lands under this default name.
    const QString dayFile = MaintenanceCommands::defaultBackupFile(hub.g.backupPath, Day, QStringLiteral("BAK"));

    // The exit backup may replace the file it wrote itself.
    QCOMPARE(backupOnExit(hub, Day), BackupResult::Done);
    QCOMPARE(backupOnExit(hub, Day), BackupResult::Done);
    QCOMPARE(QDir(hub.g.backupPath).entryList(QDir::Files).size(), 1);

    // The operator backs up under the same default name.
    MaintenanceCommands commands(hub);
    // The operator accepts the suggested name, and a Yes is queued for the replace question.
    commands.chooseSaveFile = [](const QString &, const QString &suggested, const QString &) { return suggested; };
    t.sink.answers.enqueue(true);
    // The extra row marks the data the operator backed up.
    t.db().exec(QStringLiteral("insert into 图书资料 (图书编号) values (?)"), {QStringLiteral("OPERATOR")});
    QVERIFY(commands.backup(Day));
    QFile f(dayFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray operatorsBackup = f.readAll();
    f.close();

    // The data is changed before the next exit backup, yet the operator's file must keep its
    // bytes, and a second file appears instead.
    t.db().exec(QStringLiteral("delete from 图书资料"));
    QCOMPARE(backupOnExit(hub, Day), BackupResult::Done);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), operatorsBackup);
    QCOMPARE(QDir(hub.g.backupPath).entryList(QDir::Files).size(), 2);
}

void TestMaintenance::backupCommandLineTargets_data()
{
    QTest::addColumn<QString>("backupPath"); // BACKUPPATH of set.ini
    QTest::addColumn<QString>("argument");   // HOME stands for the program folder; empty: none
    QTest::addColumn<QString>("folder");     // where the day's file lands, in HOME; empty: nowhere
    QTest::addColumn<QString>("message");
    const QString backups = QStringLiteral("备份");
    // The folder argument takes the day's file into U盘, with or without a trailing separator.
    QTest::newRow("folder argument") << backups << QStringLiteral("HOME/U盘") << QStringLiteral("U盘") << QStringLiteral("备份成功");
    QTest::newRow("folder argument with a separator") << backups << QStringLiteral("HOME/U盘/") << QStringLiteral("U盘")
                                                     << QStringLiteral("备份成功");
    // A target under a folder that does not exist is refused with 备份文件夹不存在 (backup folder does not
    // exist), and nothing is made.
    QTest::newRow("file in a folder that is not there") << backups << QStringLiteral("HOME/未插入/周备份.BAK") << QString()
                                                       << QStringLiteral("备份文件夹不存在");
    QTest::newRow("folder that is not there") << backups << QStringLiteral("HOME/未插入/") << QString()
                                             << QStringLiteral("备份文件夹不存在");
    // Blanks around the configured path are trimmed. The relative path lies under the program
    // folder and is made when missing.
    QTest::newRow("configured folder with blanks, relative, not yet made")
        << QStringLiteral("  夜间备份 ") << QString() << QStringLiteral("夜间备份") << QStringLiteral("备份成功");
    // A drive-letter path from an old installation is refused, and the message mentions 盘符 (drive
    // letter).
    QTest::newRow("configured drive-letter folder of an old installation")
        << QStringLiteral("D:\\图书备份") << QString() << QString() << QStringLiteral("盘符");
}

void TestMaintenance::backupCommandLineTargets()
{
    QFETCH(QString, backupPath);
    QFETCH(QString, argument);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    if (qEnvironmentVariable("QANDOR_EXE").isEmpty())
        QSKIP("QANDOR_EXE names the program");
    if (TestDb::wantsServer())
        QSKIP("the target is chosen the same way for both kinds; the server's job runs in backupCommandLineWhileADeskLends");
    QTemporaryDir home;
    // The installation lives in the temporary folder, with BACKUPPATH as the row gives it.
    QVERIFY(makeFileInstallation(home.path(), backupPath));
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("U盘")));
    QStringList args{QStringLiteral("backup")};
    // HOME in the argument becomes the temporary program folder.
    if (!argument.isEmpty())
        args << QString(argument).replace(QStringLiteral("HOME"), home.path());

    const CommandRun r = runQandor(home.path(), args);
    QVERIFY2(r.output.contains(message), qPrintable(r.output));
    // The day's file name, relative to the program folder. It is used only when folder is not
    // empty.
    const QString day = MaintenanceCommands::defaultBackupFile(folder, QDate::currentDate(), QStringLiteral("BAK"));
    if (folder.isEmpty()) {
        // A refusal exits with a positive code and leaves no backup file anywhere.
        QVERIFY2(r.code > 0, qPrintable(r.output));
        QCOMPARE(backupFilesUnder(home.path()), QStringList());
    } else {
        QVERIFY2(r.code == 0, qPrintable(r.output));
        QCOMPARE(backupFilesUnder(home.path()), QStringList{day});
        // Success names the full path of the file it wrote.
        QVERIFY(r.output.contains(QDir::toNativeSeparators(home.filePath(day))));
    }
    // Nothing made in place of a folder that was not there, nor where the job was started.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("未插入"))));
    QCOMPARE(QDir(home.filePath(QStringLiteral("cwd"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestMaintenance::backupCommandLineOnlyReadsTheDatabase()
{
    if (qEnvironmentVariable("QANDOR_EXE").isEmpty())
        QSKIP("QANDOR_EXE names the program");
    if (TestDb::wantsServer())
        QSKIP("the database file belongs to the stand-alone kind");
    QTemporaryDir home;
    QVERIFY(makeFileInstallation(home.path(), home.filePath(QStringLiteral("备份"))));
    const QString file = home.filePath(QStringLiteral("database/db.dat"));
    {
        // A database file in the rollback journal, as another tool may leave it.
        QString error;
        auto db = Database::openFile(file, &error);
        QVERIFY2(db, qPrintable(error));
        QCOMPARE(db->scalar(QStringLiteral("pragma journal_mode=delete")).toString(), QStringLiteral("delete"));
    }
    // Byte 18 of a SQLite file header is the write version: 1 for rollback journal, 2 for WAL. -1
    // means the byte could not be read.
    auto journalByte = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.seek(18) ? int(f.read(1).at(0)) : -1;
    };
    QCOMPARE(journalByte(), 1);
    // The file's time is noted, to show below that the backup did not write to the file.
    const QDateTime changed = QFileInfo(file).lastModified();

    CommandRun r = runQandor(home.path(), {QStringLiteral("backup")});
    QVERIFY2(r.code == 0, qPrintable(r.output));
    // Opened for reading only: the journal mode is as it was, nothing beside the file.
    QCOMPARE(journalByte(), 1);
    QCOMPARE(QFileInfo(file).lastModified(), changed);
    // Only db.dat and set.ini remain, with no journal, -wal or -shm file beside the database.
    QCOMPARE(QDir(home.filePath(QStringLiteral("database"))).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("db.dat"), QStringLiteral("set.ini")}));

    // Root ignores the folder's permissions, so this part would prove nothing.
    if (::geteuid() == 0) {
        qInfo("running as root: a read-only database folder does not stop root, the account case is left out");
        return;
    }
    // An account that may only read the database folder.
    QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("database")), QFile::ReadOwner | QFile::ExeOwner));
    // Write rights are given back so the temporary folder can be removed.
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(home.filePath(QStringLiteral("database")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    r = runQandor(home.path(), {QStringLiteral("backup")});
    QVERIFY2(r.code == 0, qPrintable(r.output));
}

void TestMaintenance::exitBackupIsProvenAndToldOnFailure_data()
{
    QTest::addColumn<QString>("folder"); // DIR stands for a fresh folder
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("details");
    QTest::newRow("configured folder not yet made") << QStringLiteral("DIR/备份") << true << QString();
    // A regular file named "file" is made in the test, so a folder below it cannot be created.
    QTest::newRow("folder that is a file") << QStringLiteral("DIR/file/备份") << false << QStringLiteral("无法建立数据备份文件夹");
    // A drive-letter path, refused with a message that mentions 盘符 (drive letter).
    QTest::newRow("drive-letter folder") << QStringLiteral("E:\\备份") << false << QStringLiteral("盘符");
}

void TestMaintenance::exitBackupIsProvenAndToldOnFailure()
{
    QFETCH(QString, folder);
    QFETCH(bool, done);
    QFETCH(QString, details);
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("file")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Hub hub(&t.sink);
    hub.useDatabase(&t.db());
    // The kind follows the test database. netRole is set to SVER, and BACKUPONEXIT=1 comes from an
    // ini in a subfolder.
    hub.g.dbKind = t.server() ? QStringLiteral("MSSQL") : QStringLiteral("ACCESS");
    hub.g.netRole = QStringLiteral("SVER");
    hub.g.backupPath = QString(folder).replace(QStringLiteral("DIR"), dir.path());
    hub.ini.setIniFilePath(writeIni(dir.filePath(QStringLiteral("home")), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=1\r\n")));

    QCOMPARE(backupOnExit(hub, Day), done ? BackupResult::Done : BackupResult::Failed);
    if (done) {
        QVERIFY(t.sink.entries.isEmpty());
        // exitBackupFile gives the file written for Day, and verify proves it is a readable
        // backup.
        const QString file = exitBackupFile(hub.g.backupPath, Day, t.server());
        const BackupOutcome check = DatabaseBackup(t.db()).verify(file);
        QVERIFY2(check.ok(), qPrintable(check.reason));
    } else {
        // The operator hears of it, with what went wrong.
        QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
        QVERIFY2(t.sink.lastDetails.contains(details), qPrintable(t.sink.lastDetails));
        // A failed exit backup leaves no backup file anywhere under the folder.
        QCOMPARE(backupFilesUnder(dir.path()), QStringList());
    }
}

void TestMaintenance::initialisationRestartsWithoutTheExitQuestion()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    Hub hub(&t.sink);
    hub.useDatabase(&t.db());
    // appPath ends with a separator.
    hub.g.appPath = dir.path() + QLatin1Char('/');
    hub.ini.setIniFilePath(writeIni(dir.path(), QStringLiteral("[DF]\r\nDATAOBJECT=ACCESS\r\n[SYSPARAMETER]\r\nBACKUPONEXIT=1\r\n")));
    int backups = 0;
    // Counts exit backups, although BACKUPONEXIT=1, to show that none runs on the restart.
    hub.exitBackup = [&backups] { ++backups; };
    t.db().exec(QStringLiteral("insert into 图书资料 (图书编号) values (?)"), {QStringLiteral("B1")});
    MainWindow w(hub);
    int restarts = 0;
    // The restart is replaced, so the test process keeps running. It counts calls and reports
    // success.
    w.restartProgram = [&restarts] { ++restarts; return true; };
    w.show();
    QVERIFY(w.hasOpener(QStringLiteral("N_IniData")));

    // No to the initialisation question: no restart, and the data stays.
    t.sink.answers.enqueue(false);
    w.runFromTrigger(QStringLiteral("N_IniData"));
    QCOMPARE(restarts, 0);
    QVERIFY(w.isVisible());
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 图书资料")), 1);

    t.sink.clear();
    // With no answer queued this time, initialisation goes ahead. The window closes for one
    // restart, without the exit question or an exit backup, and the book is gone.
    w.runFromTrigger(QStringLiteral("N_IniData"));
    QCOMPARE(restarts, 1);
    QVERIFY(!w.isVisible());
    QCOMPARE(backups, 0);
    QVERIFY(!t.sink.texts().contains(QStringLiteral("确定要退出系统么?")));
    QCOMPARE(count(t.db(), QStringLiteral("select count(*) from 图书资料")), 0);
}

QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
