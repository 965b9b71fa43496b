/*
 * Tests DatabaseBackup on a delivered database. It covers a backup taken while another desk lends,
 * a restore that keeps a dated copy of the data it replaces, refusal of files that are not backups
 * of this system, cleanup of the backup folder, compaction and deadlines for outside tools. The
 * file database is copied inside the program while the server uses tools such as pg_dump, so
 * several tests skip or branch on server(). The helpers fill books, count rows, check that loans
 * and copy states agree, lend on a second connection in a thread, wait for other sessions to close
 * and write dumps without the backup's own checks.
 */
#include "data/databasebackup.h"
#include "data/deskfunctions.h"
#include "data/statuswords.h"
#include "support/testdb.h"

#include <QtTest>
#include <QLockFile>
#include <unistd.h>
#include <atomic>
#include <thread>

using namespace qandor;
using namespace qandor::test;

namespace {

// Five zero-padded digits: 7 gives B00007, so numbers stay unique and in order up to 99999.
QString bookNumber(int i) { return QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')); }

// Inserts count on-shelf copies numbered from B00000, in one transaction through one prepared
// statement.
void addBooks(Database &db, int count)
{
    Transaction tx(db);
    QSqlQuery q = db.prepare(QStringLiteral("insert into 图书资料 (图书编号,图书名称,状态) values (?,?,?)"));
    for (int i = 0; i < count; ++i)
        db.execPrepared(q, {bookNumber(i), QStringLiteral("书名%1").arg(i), Status::Copy::OnShelf});
    tx.commit();
}

int count(Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

// Copies out on loan without exactly one open loan, and open loans whose
// copy is not out: both zero in any consistent state of the lending desk.
int loanMismatches(Database &db)
{
    const int copies = db.scalar(QStringLiteral("select count(*) from 图书资料 b where b.状态=? and "
                                                "(select count(*) from 图书借阅信息 l where l.图书编号=b.图书编号 and l.状态=?)<>1"),
                                 {Status::Copy::Lent, Status::Loan::Open}).toInt();
    const int loans = db.scalar(QStringLiteral("select count(*) from 图书借阅信息 l where l.状态=? and not exists "
                                               "(select 1 from 图书资料 b where b.图书编号=l.图书编号 and b.状态=?)"),
                                {Status::Loan::Open, Status::Copy::Lent}).toInt();
    return copies + loans;
}

// Another desk lending one copy after another, each loan one transaction,
// until told to stop.
class LendingDesk {
public:
    // The thread opens its own connection. Each copy is claimed by a conditional update, and its
    // loan row is inserted only when the claim changed exactly one row, both under one commit. The
    // first DbError is kept as text and ends the thread.
    void start(TestDb &t, int books)
    {
        m_thread = std::thread([this, &t, books] {
            auto db = t.openSecondConnection();
            if (!db) {
                m_error = QStringLiteral("no second connection");
                return;
            }
            // Stops early once stop() is called; m_stop is atomic because it is set on one thread
            // and read on the other.
            for (int i = 0; i < books && !m_stop; ++i) {
                try {
                    Transaction tx(*db);
                    if (db->execAffected(QStringLiteral("update 图书资料 set 状态=? where 图书编号=? and 状态=?"),
                                         {Status::Copy::Lent, bookNumber(i), Status::Copy::OnShelf}) == 1)
                        db->exec(QStringLiteral("insert into 图书借阅信息 (状态,图书编号,借出日期) values (?,?,?)"),
                                 {Status::Loan::Open, bookNumber(i), QDate::currentDate()});
                    tx.commit();
                    // Counted only after commit, so loans() never runs ahead of what other
                    // connections can see.
                    ++m_loans;
                } catch (const DbError &e) {
                    m_error = QString::fromUtf8(e.what());
                    return;
                }
            }
        });
    }
    // Joins only while the thread is joinable, so the second call from the destructor does nothing
    // more.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    ~LendingDesk() { stop(); }
    int loans() const { return m_loans; }
    QString error() const { return m_error; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_loans{0};
    QString m_error;
};

// A closed session can linger a moment on the server.
bool waitUntilAlone(DatabaseBackup &backup)
{
    // Polls up to 50 times, 100 ms apart, so it gives up after about five seconds.
    for (int i = 0; i < 50; ++i) {
        if (backup.otherSessions() == 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Backup names end in .SQLBAK on the server and .BAK for the file database.
QString extension(const TestDb &t) { return t.server() ? QStringLiteral(".SQLBAK") : QStringLiteral(".BAK"); }

// A plain copy of `other` in the backup format of its kind, made without the
// checks of DatabaseBackup (which would refuse to write it).
bool dumpUnchecked(TestDb &other, const QString &file)
{
    // VACUUM INTO writes a compact copy of the live SQLite file to the given path.
    if (!other.server()) {
        other.db().exec(QStringLiteral("VACUUM INTO ?"), {file});
        return true;
    }
    // pg_dump takes host, port, user and database from the PG* environment variables. -Fc writes
    // the custom archive format, and -n limits the dump to the schema this connection uses.
    const ServerParams p = TestDb::serverParams();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), p.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(p.port));
    env.insert(QStringLiteral("PGUSER"), p.user);
    env.insert(QStringLiteral("PGDATABASE"), p.database);
    QProcess dump;
    dump.setProcessEnvironment(env);
    dump.start(DatabaseBackup::toolPath(QStringLiteral("pg_dump")),
               {QStringLiteral("-Fc"), QStringLiteral("-n"), other.db().scalar(QStringLiteral("select current_schema()")).toString(),
                QStringLiteral("-f"), file});
    // Fails if pg_dump has not finished within 60 seconds or exits with a nonzero code.
    return dump.waitForFinished(60000) && dump.exitCode() == 0;
}

// Files lying in `folder`, hidden ones included.
QStringList filesIn(const QString &folder)
{
    // Sorted by name, so tests can compare whole lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestDatabaseBackup : public QObject {
    Q_OBJECT
private slots:
    void backupWhileAnotherDeskLendsIsConsistent();
    void restoreBringsBackTheBackedUpRows();
    void restoreRefusesFilesThatAreNoBackup_data();
    void restoreRefusesFilesThatAreNoBackup();
    void backupNeverReplacesUnasked();
    void restoreRefusedWhileAnotherDeskIsConnected();
    void compactionKeepsRowsAndShrinksTheFile();
    void backupRefusesAFolderThatIsNotThere();
    void backupIsGroupReadableAndClearsWhatAKilledRunLeft();
    void backupOfAnotherLayoutChecksAndRestores_data();
    void backupOfAnotherLayoutChecksAndRestores();
    void hungToolIsStoppedAtItsDeadline();
};

void TestDatabaseBackup::backupWhileAnotherDeskLendsIsConsistent()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // The lending thread may lend up to all 3000 copies, one transaction each.
    addBooks(t.db(), 3000);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("copy") + extension(t));

    LendingDesk desk;
    desk.start(t, 3000);
    // Waits up to 20 s until at least 20 loans are committed, or the thread has failed, before the
    // backup starts.
    QTRY_VERIFY_WITH_TIMEOUT(desk.loans() >= 20 || !desk.error().isEmpty(), 20000);
    DatabaseBackup backup(t.db());
    const BackupOutcome made = backup.backupTo(file, false);
    // Read right after the backup returns: the backup cannot hold more loans than were committed
    // by this point.
    const int loansAfterBackup = desk.loans();
    desk.stop();
    QVERIFY2(desk.error().isEmpty(), qPrintable(desk.error()));
    QVERIFY2(made.ok(), qPrintable(made.reason + QLatin1Char('\n') + made.details));
    QVERIFY(made.size > 0);
    // The reported size matches the size of the file on disk.
    QCOMPARE(made.size, QFileInfo(file).size());
    // Only the final file is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});

    // What the backup holds, read back through a restore.
    QVERIFY(waitUntilAlone(backup));
    const BackupOutcome restored = backup.restoreFrom(file, dir.path());
    QVERIFY2(restored.ok(), qPrintable(restored.reason + QLatin1Char('\n') + restored.details));
    // Every lent copy in the restored data has exactly one open loan, and every open loan has a
    // lent copy, so no loan was caught half-written. The loan count lies between the 20 seen
    // before the backup and loansAfterBackup.
    QCOMPARE(loanMismatches(t.db()), 0);
    const int loans = count(t.db(), QStringLiteral("图书借阅信息"));
    QVERIFY(loans >= 20);
    QVERIFY(loans <= loansAfterBackup);
    QCOMPARE(count(t.db(), QStringLiteral("图书资料")), 3000);
}

void TestDatabaseBackup::restoreBringsBackTheBackedUpRows()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    addBooks(t.db(), 5);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a") + extension(t));
    DatabaseBackup backup(t.db());
    QVERIFY(backup.backupTo(file, false).ok());

    // Three changes after the backup: one book deleted, one added and one reader type added. The
    // restore must undo all three.
    t.db().exec(QStringLiteral("delete from 图书资料 where 图书编号=?"), {bookNumber(0)});
    t.db().exec(QStringLiteral("insert into 图书资料 (图书编号,状态) values (?,?)"), {QStringLiteral("NEW"), Status::Copy::OnShelf});
    t.db().exec(QStringLiteral("insert into 读者类型 (类型名称) values (?)"), {QStringLiteral("后来的类型")});

    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kept")));
    // The data being replaced is copied into kept before the restore writes anything.
    const BackupOutcome o = backup.restoreFrom(file, dir.filePath(QStringLiteral("kept")));
    QVERIFY2(o.ok(), qPrintable(o.reason + QLatin1Char('\n') + o.details));
    QCOMPARE(count(t.db(), QStringLiteral("图书资料")), 5);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 图书资料 where 图书编号=?"), {bookNumber(0)}).toInt(), 1);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 图书资料 where 图书编号=?"), {QStringLiteral("NEW")}).toInt(), 0);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 读者类型 where 类型名称=?"), {QStringLiteral("后来的类型")}).toInt(), 0);
    // The desk's server functions are still there, of this release.
    if (t.server())
        QCOMPARE(DeskFunctions::installedVersion(t.db()), DeskFunctions::Version);
    // New rows still get numbers after the restored ones.
    const qint64 id = t.db().insertReturningId(QStringLiteral("insert into 图书资料 (图书编号) values (?)"), {QStringLiteral("X")}, QStringLiteral("ID"));
    QVERIFY(id > t.db().scalar(QStringLiteral("select max(ID) from 图书资料 where 图书编号<>?"), {QStringLiteral("X")}).toLongLong());
    // No safety copy is left beside the file database once the data reads back.
    if (!t.server()) {
        const QFileInfo live(t.filePath());
        QCOMPARE(live.absoluteDir().entryList({QStringLiteral("*before-restore*"), QStringLiteral("*.part*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }
    // The data as it was before stays in the backup folder, visible, under
    // a dated name, and brings back what the restore replaced.
    QCOMPARE(QFileInfo(o.keptCopy).absolutePath(), QFileInfo(dir.filePath(QStringLiteral("kept"))).absoluteFilePath());
    QCOMPARE(filesIn(dir.filePath(QStringLiteral("kept"))), QStringList{QFileInfo(o.keptCopy).fileName()});
    QVERIFY(QFileInfo(o.keptCopy).fileName().startsWith(QDate::currentDate().toString(Qt::ISODate)));
    QVERIFY(QFileInfo(o.keptCopy).fileName().endsWith(QStringLiteral("还原前数据") + extension(t)));
    QVERIFY(waitUntilAlone(backup));
    // Restoring the kept copy undoes the first restore and brings back NEW and the added type.
    const BackupOutcome undone = backup.restoreFrom(o.keptCopy, dir.filePath(QStringLiteral("kept")));
    QVERIFY2(undone.ok(), qPrintable(undone.reason + QLatin1Char('\n') + undone.details));
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 图书资料 where 图书编号=?"), {QStringLiteral("NEW")}).toInt(), 1);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 读者类型 where 类型名称=?"), {QStringLiteral("后来的类型")}).toInt(), 1);
}

void TestDatabaseBackup::restoreRefusesFilesThatAreNoBackup_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    // Most rows expect BadFile, but an unreadable file and an archive from a newer tool give
    // Failed. An empty expected reason matches any text, so the truncated row checks only the
    // status.
    const int bad = BackupOutcome::BadFile;
    QTest::newRow("text file") << QStringLiteral("text") << bad << QStringLiteral("不是本系统的数据库备份文件");
    QTest::newRow("truncated backup") << QStringLiteral("truncated") << bad << QString();
    QTest::newRow("backup of another program") << QStringLiteral("foreign") << bad << QStringLiteral("不是本系统的数据库备份文件");
    QTest::newRow("look-alike tables without the columns") << QStringLiteral("lookalike") << bad
                                                           << QStringLiteral("不是本系统的数据库备份文件");
    QTest::newRow("no built-in operator") << QStringLiteral("nooperator") << bad << QStringLiteral("超级用户");
    QTest::newRow("missing file") << QStringLiteral("missing") << bad << QStringLiteral("找不到备份文件");
    QTest::newRow("empty file") << QStringLiteral("empty") << bad << QStringLiteral("备份文件是空的");
    QTest::newRow("unreadable file") << QStringLiteral("unreadable") << int(BackupOutcome::Failed) << QStringLiteral("没有读取权限");
    QTest::newRow("archive of a newer pg_dump") << QStringLiteral("newer") << int(BackupOutcome::Failed) << QStringLiteral("版本太旧");
}

void TestDatabaseBackup::restoreRefusesFilesThatAreNoBackup()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QANDOR_TESTDB(t);
    // Root reads files whatever their permissions, and only server archives record the tool
    // version, so these rows are skipped there.
    if (kind == QLatin1String("unreadable") && ::geteuid() == 0)
        QSKIP("running as root: file permissions do not stop root from reading");
    if (kind == QLatin1String("newer") && !t.server())
        QSKIP("only the server's archives carry the version of the tool that wrote them");
    // The live data that every refused restore must leave as it is.
    t.createDelivered();
    addBooks(t.db(), 400);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad") + extension(t));
    DatabaseBackup backup(t.db());

    if (kind == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A plain text file of 500 repeated lines.
        f.write(QByteArray("这不是数据库\n").repeated(500));
    } else if (kind == QLatin1String("truncated")) {
        QVERIFY(backup.backupTo(file, false).ok());
        // Keeps only the first 60% of a real backup.
        QVERIFY(QFile::resize(file, QFileInfo(file).size() * 6 / 10));
    } else if (kind == QLatin1String("foreign")) {
        // A sound database of some other program: none of this system's tables.
        QANDOR_TESTDB(other);
        other.db().exec(QStringLiteral("create table 其他数据 (编号 integer, 内容 varchar(20))"));
        other.db().exec(QStringLiteral("insert into 其他数据 values (1, 'x')"));
        if (!other.server()) {
            // On the file back end the backup itself refuses such a database and leaves no file,
            // so dumpUnchecked has to write it.
            QVERIFY(DatabaseBackup(other.db()).backupTo(file, false).status == BackupOutcome::Failed);
            QVERIFY(!QFileInfo::exists(file));
        }
        QVERIFY(dumpUnchecked(other, file));
    } else if (kind == QLatin1String("lookalike")) {
        // The core tables by name, with the built-in operator, but none of
        // the columns a library keeps.
        QANDOR_TESTDB(other);
        // Every core table exists by name with only an ID column. 用户管理 also gets user name and
        // password, so the built-in operator row can be inserted.
        for (const QString &table : DatabaseBackup::coreTables())
            other.db().exec(QStringLiteral("create table ") + other.db().dialect().identifier(table)
                            + (table == QStringLiteral("用户管理") ? QStringLiteral(" (ID integer, 用户名 varchar(50), 密码 varchar(50))")
                                                                 : QStringLiteral(" (ID integer)")));
        other.db().exec(QStringLiteral("insert into 用户管理 (ID,用户名,密码) values (1,?,?)"), {QStringLiteral("超级用户"), QStringLiteral("x")});
        QVERIFY(dumpUnchecked(other, file));
    } else if (kind == QLatin1String("nooperator")) {
        QANDOR_TESTDB(other);
        other.createDelivered();
        // Renames the built-in operator, so no 超级用户 row remains.
        other.db().exec(QStringLiteral("update 用户管理 set 用户名=? where 用户名=?"), {QStringLiteral("小王"), QStringLiteral("超级用户")});
        QVERIFY(dumpUnchecked(other, file));
        // A sound backup all the same: only a restore needs the operator.
        QVERIFY(DatabaseBackup(other.db()).verify(file).ok());
    } else if (kind == QLatin1String("empty")) {
        QFile f(file);
        // Opened for writing and closed again, leaving a zero-byte file.
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("unreadable")) {
        QVERIFY(backup.backupTo(file, false).ok());
        // The owner may write but not read.
        QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
    } else if (kind == QLatin1String("newer")) {
        // The archive header names the format version after "PGDMP"; a
        // minor version no pg_restore knows is what a newer pg_dump writes.
        QVERIFY(backup.backupTo(file, false).ok());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.read(5), QByteArray("PGDMP"));
        QVERIFY(f.seek(6));
        QCOMPARE(f.write(QByteArray(1, char(0x7f))), qint64(1));
    }
    // A row added after the backup. Every refused restore must keep it, which gives 401 books.
    t.db().exec(QStringLiteral("insert into 图书资料 (图书编号,状态) values (?,?)"), {QStringLiteral("AFTER"), Status::Copy::OnShelf});

    const BackupOutcome o = backup.restoreFrom(file, dir.filePath(QStringLiteral("kept")));
    QCOMPARE(int(o.status), status);
    QVERIFY(!o.reason.isEmpty());
    QVERIFY2(o.reason.contains(reason), qPrintable(o.reason + QLatin1Char('\n') + o.details));
    QCOMPARE(count(t.db(), QStringLiteral("图书资料")), 401);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 图书资料 where 图书编号=?"), {QStringLiteral("AFTER")}).toInt(), 1);
    // The operator table still has its single row.
    QCOMPARE(count(t.db(), QStringLiteral("用户管理")), 1);
    // Refused before anything was written, the copy of the present data included.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("kept"))));
}

void TestDatabaseBackup::backupNeverReplacesUnasked()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("operator") + extension(t));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 23 bytes of the operator's own content.
        f.write("the operator's own file");
    }
    DatabaseBackup backup(t.db());
    // Without the replace flag the backup fails, the file keeps its 23 bytes and no temporary file
    // is left beside it.
    QCOMPARE(int(backup.backupTo(file, false).status), int(BackupOutcome::Failed));
    QCOMPARE(QFileInfo(file).size(), qint64(23));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // With replace set the file is overwritten, and the new backup passes verify().
    const BackupOutcome replaced = backup.backupTo(file, true);
    QVERIFY2(replaced.ok(), qPrintable(replaced.reason + QLatin1Char('\n') + replaced.details));
    QVERIFY(backup.verify(file).ok());
}

void TestDatabaseBackup::restoreRefusedWhileAnotherDeskIsConnected()
{
    QANDOR_TESTDB(t);
    if (!t.server())
        QSKIP("the file takes the restore in one write transaction beside other readers");
    t.createDelivered();
    addBooks(t.db(), 3);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.SQLBAK"));
    DatabaseBackup backup(t.db());
    QVERIFY(backup.backupTo(file, false).ok());
    t.db().exec(QStringLiteral("delete from 图书资料"));
    {
        // An open second connection counts as another desk, so the restore is refused as InUse.
        auto desk = t.openSecondConnection();
        QVERIFY(desk);
        const BackupOutcome o = backup.restoreFrom(file, dir.path());
        QCOMPARE(int(o.status), int(BackupOutcome::InUse));
        QCOMPARE(count(t.db(), QStringLiteral("图书资料")), 0);
        // Refused before the present data was copied for nothing.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("a.SQLBAK")});
    }
    // The second connection closed at the end of the block. Once the server has dropped its
    // session, the restore goes through and brings back the 3 books.
    QVERIFY(waitUntilAlone(backup));
    QVERIFY(backup.restoreFrom(file, dir.path()).ok());
    QCOMPARE(count(t.db(), QStringLiteral("图书资料")), 3);
}

void TestDatabaseBackup::compactionKeepsRowsAndShrinksTheFile()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    {
        Transaction tx(t.db());
        QSqlQuery q = t.db().prepare(QStringLiteral("insert into 图书资料 (图书编号,备注信息) values (?,?)"));
        // 3000 rows with a 400-character memo each. All but the first 100 IDs are then deleted,
        // leaving free space for compaction to take back.
        for (int i = 0; i < 3000; ++i)
            t.db().execPrepared(q, {bookNumber(i), QString(400, QLatin1Char('x'))});
        tx.commit();
    }
    t.db().exec(QStringLiteral("delete from 图书资料 where ID>?"), {100});
    if (!t.server())
        t.db().exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
    const qint64 before = t.server() ? 0 : QFileInfo(t.filePath()).size();

    DatabaseBackup backup(t.db());
    backup.compact();

    QCOMPARE(count(t.db(), QStringLiteral("图书资料")), 100);
    QCOMPARE(count(t.db(), QStringLiteral("用户管理")), 1);
    if (!t.server()) {
        const qint64 after = QFileInfo(t.filePath()).size();
        // The file must shrink to less than half its earlier size and leave an empty WAL, with the
        // rows and the operator kept.
        QVERIFY2(after < before / 2, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        QCOMPARE(QFileInfo(t.filePath() + QStringLiteral("-wal")).size(), qint64(0));
    }
}

void TestDatabaseBackup::backupRefusesAFolderThatIsNotThere()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    // The folder of an unplugged disk: nothing is made in its place.
    const QString absent = dir.filePath(QStringLiteral("U盘/备份"));
    const BackupOutcome o = DatabaseBackup(t.db()).backupTo(absent + QStringLiteral("/x") + extension(t), false);
    QCOMPARE(int(o.status), int(BackupOutcome::Failed));
    QVERIFY2(o.reason.contains(QStringLiteral("备份文件夹不存在")), qPrintable(o.reason));
    // Neither level of the missing folder is created.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("U盘"))));
}

void TestDatabaseBackup::backupIsGroupReadableAndClearsWhatAKilledRunLeft()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    // Writes a small non-empty file with the given name into the folder.
    auto lay = [&](const QString &name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write("half a backup") > 0;
    };
    // A run that was killed: its temporary file and SQLite's journal.
    QVERIFY(lay(QStringLiteral(".night.BAK.Ab12Cd.part")));
    QVERIFY(lay(QStringLiteral(".night.BAK.Ab12Cd.part-journal")));
    // A run still going (it holds its lock): left alone.
    QVERIFY(lay(QStringLiteral(".other.BAK.Xy34Zw.part")));
    QLockFile running(dir.filePath(QStringLiteral(".other.BAK.Xy34Zw.part.lock")));
    // Holding the lock file marks that run as still going; tryLock(0) takes the lock without
    // waiting.
    QVERIFY(running.tryLock(0));
    // Files of the operator's that only look alike.
    QVERIFY(lay(QStringLiteral("notes.part")));

    const QString file = dir.filePath(QStringLiteral("today") + extension(t));
    const BackupOutcome o = DatabaseBackup(t.db()).backupTo(file, false);
    QVERIFY2(o.ok(), qPrintable(o.reason + QLatin1Char('\n') + o.details));
    // Only the killed run's two files are gone. The live run's file and lock, the look-alike and
    // the new backup remain, listed in name order.
    QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral(".other.BAK.Xy34Zw.part"), QStringLiteral(".other.BAK.Xy34Zw.part.lock"),
                                               QStringLiteral("notes.part"), QFileInfo(file).fileName()}));
    // Readable by the group (a nightly job's file for the library's other accounts), not by everyone.
    const QFile::Permissions mode = QFileInfo(file).permissions();
    QVERIFY(mode.testFlag(QFile::ReadGroup));
    QVERIFY(!mode.testFlag(QFile::ReadOther));
}

void TestDatabaseBackup::backupOfAnotherLayoutChecksAndRestores_data()
{
    QTest::addColumn<QString>("pragmas");
    // A backup copied from a database in WAL mode, and one of a database
    // with pages of another size.
    QTest::newRow("wal journal") << QStringLiteral("pragma journal_mode=wal");
    // %1 becomes a page size other than the live one. vacuum rewrites the file with that size,
    // which SQLite does only outside WAL mode.
    QTest::newRow("other page size") << QStringLiteral("pragma journal_mode=delete;pragma page_size=%1;vacuum");
}

void TestDatabaseBackup::backupOfAnotherLayoutChecksAndRestores()
{
    QFETCH(QString, pragmas);
    QANDOR_TESTDB(t);
    if (t.server())
        QSKIP("journal modes and page sizes belong to the file");
    t.createDelivered();
    addBooks(t.db(), 50);
    QTemporaryDir dir;
    const QString backups = dir.filePath(QStringLiteral("backups"));
    const QString kept = dir.filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkpath(backups) && QDir().mkpath(kept));
    const QString file = backups + QStringLiteral("/other.BAK");
    DatabaseBackup backup(t.db());
    QVERIFY(backup.backupTo(file, false).ok());
    const int livePageSize = t.db().scalar(QStringLiteral("pragma page_size")).toInt();
    {
        // A separate named Qt connection opens the backup file itself and rewrites its layout,
        // using 16384 when the live page size is 8192 and 8192 otherwise.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("relayout"));
        c.setDatabaseName(file);
        QVERIFY(c.open());
        QSqlQuery q(c);
        for (const QString &sql : pragmas.arg(livePageSize == 8192 ? 16384 : 8192).split(QLatin1Char(';')))
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        c.close();
    }
    // removeDatabase comes after the block, once the connection and query objects are gone.
    QSqlDatabase::removeDatabase(QStringLiteral("relayout"));
    // Only the backup itself is in the folder after its layout was changed.
    QCOMPARE(filesIn(backups), QStringList{QStringLiteral("other.BAK")});

    QVERIFY(backup.verify(file).ok());
    // The check leaves nothing beside the backup.
    QCOMPARE(filesIn(backups), QStringList{QStringLiteral("other.BAK")});

    t.db().exec(QStringLiteral("delete from 图书资料"));
    const BackupOutcome o = backup.restoreFrom(file, kept);
    QVERIFY2(o.ok(), qPrintable(o.reason + QLatin1Char('\n') + o.details));
    QCOMPARE(count(t.db(), QStringLiteral("图书资料")), 50);
    QCOMPARE(filesIn(backups), QStringList{QStringLiteral("other.BAK")});
    // The restored live database keeps its own page size, whatever the backup's page size was.
    QCOMPARE(t.db().scalar(QStringLiteral("pragma page_size")).toInt(), livePageSize);
}

void TestDatabaseBackup::hungToolIsStoppedAtItsDeadline()
{
    QANDOR_TESTDB(t);
    if (!t.server())
        QSKIP("the file is copied inside the program, without outside tools");
    t.createDelivered();
    QTemporaryDir dir;
    // Another session holds a table: pg_dump waits for it without end.
    auto desk = t.openSecondConnection();
    QVERIFY(desk);
    // The open transaction holds the exclusive lock until the rollback below.
    desk->connection().transaction();
    desk->exec(QStringLiteral("lock table 图书资料 in access exclusive mode"));
    DatabaseBackup backup(t.db());
    // pg_dump gets 2 s. The 30 s bound checks that it was stopped near that deadline rather than
    // waited for.
    backup.setToolTimeoutMs(2000);
    QElapsedTimer clock;
    clock.start();
    const BackupOutcome o = backup.backupTo(dir.filePath(QStringLiteral("hung.SQLBAK")), false);
    QVERIFY(clock.elapsed() < 30000);
    desk->connection().rollback();
    QCOMPARE(int(o.status), int(BackupOutcome::Failed));
    QVERIFY2(o.reason.contains(QStringLiteral("pg_dump")) && o.reason.contains(QStringLiteral("已被终止")), qPrintable(o.reason));
    // A stopped dump leaves no file behind, not even a partial one.
    QCOMPARE(filesIn(dir.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestDatabaseBackup)
#include "tst_databasebackup.moc"
