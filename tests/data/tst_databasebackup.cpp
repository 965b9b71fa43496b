#include "data/databasebackup.h"
#include "data/statuswords.h"
#include "support/testdb.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace qandor;
using namespace qandor::test;

namespace {

QString bookNumber(int i) { return QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')); }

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
    void start(TestDb &t, int books)
    {
        m_thread = std::thread([this, &t, books] {
            auto db = t.openSecondConnection();
            if (!db) {
                m_error = QStringLiteral("no second connection");
                return;
            }
            for (int i = 0; i < books && !m_stop; ++i) {
                try {
                    Transaction tx(*db);
                    if (db->execAffected(QStringLiteral("update 图书资料 set 状态=? where 图书编号=? and 状态=?"),
                                         {Status::Copy::Lent, bookNumber(i), Status::Copy::OnShelf}) == 1)
                        db->exec(QStringLiteral("insert into 图书借阅信息 (状态,图书编号,借出日期) values (?,?,?)"),
                                 {Status::Loan::Open, bookNumber(i), QDate::currentDate()});
                    tx.commit();
                    ++m_loans;
                } catch (const DbError &e) {
                    m_error = QString::fromUtf8(e.what());
                    return;
                }
            }
        });
    }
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
    for (int i = 0; i < 50; ++i) {
        if (backup.otherSessions() == 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}

QString extension(const TestDb &t) { return t.server() ? QStringLiteral(".SQLBAK") : QStringLiteral(".BAK"); }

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
};

void TestDatabaseBackup::backupWhileAnotherDeskLendsIsConsistent()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    addBooks(t.db(), 3000);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("copy") + extension(t));

    LendingDesk desk;
    desk.start(t, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(desk.loans() >= 20 || !desk.error().isEmpty(), 20000);
    DatabaseBackup backup(t.db());
    const BackupOutcome made = backup.backupTo(file, false);
    const int loansAfterBackup = desk.loans();
    desk.stop();
    QVERIFY2(desk.error().isEmpty(), qPrintable(desk.error()));
    QVERIFY2(made.ok(), qPrintable(made.reason + QLatin1Char('\n') + made.details));
    QVERIFY(made.size > 0);
    QCOMPARE(made.size, QFileInfo(file).size());
    // Only the final file is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});

    // What the backup holds, read back through a restore.
    QVERIFY(waitUntilAlone(backup));
    const BackupOutcome restored = backup.restoreFrom(file);
    QVERIFY2(restored.ok(), qPrintable(restored.reason + QLatin1Char('\n') + restored.details));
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

    t.db().exec(QStringLiteral("delete from 图书资料 where 图书编号=?"), {bookNumber(0)});
    t.db().exec(QStringLiteral("insert into 图书资料 (图书编号,状态) values (?,?)"), {QStringLiteral("NEW"), Status::Copy::OnShelf});
    t.db().exec(QStringLiteral("insert into 读者类型 (类型名称) values (?)"), {QStringLiteral("后来的类型")});

    const BackupOutcome o = backup.restoreFrom(file);
    QVERIFY2(o.ok(), qPrintable(o.reason + QLatin1Char('\n') + o.details));
    QCOMPARE(count(t.db(), QStringLiteral("图书资料")), 5);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 图书资料 where 图书编号=?"), {bookNumber(0)}).toInt(), 1);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 图书资料 where 图书编号=?"), {QStringLiteral("NEW")}).toInt(), 0);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 读者类型 where 类型名称=?"), {QStringLiteral("后来的类型")}).toInt(), 0);
    // New rows still get numbers after the restored ones.
    const qint64 id = t.db().insertReturningId(QStringLiteral("insert into 图书资料 (图书编号) values (?)"), {QStringLiteral("X")}, QStringLiteral("ID"));
    QVERIFY(id > t.db().scalar(QStringLiteral("select max(ID) from 图书资料 where 图书编号<>?"), {QStringLiteral("X")}).toLongLong());
    // No safety copy is left beside the file database once the data reads back.
    if (!t.server()) {
        const QFileInfo live(t.filePath());
        QCOMPARE(live.absoluteDir().entryList({QStringLiteral("*before-restore*")}, QDir::Files | QDir::Hidden), QStringList());
    }
}

void TestDatabaseBackup::restoreRefusesFilesThatAreNoBackup_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << QStringLiteral("text");
    QTest::newRow("truncated backup") << QStringLiteral("truncated");
    QTest::newRow("backup of another program") << QStringLiteral("foreign");
    QTest::newRow("missing file") << QStringLiteral("missing");
}

void TestDatabaseBackup::restoreRefusesFilesThatAreNoBackup()
{
    QFETCH(QString, kind);
    QANDOR_TESTDB(t);
    t.createDelivered();
    addBooks(t.db(), 400);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad") + extension(t));
    DatabaseBackup backup(t.db());

    if (kind == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("这不是数据库\n").repeated(500));
    } else if (kind == QLatin1String("truncated")) {
        QVERIFY(backup.backupTo(file, false).ok());
        QVERIFY(QFile::resize(file, QFileInfo(file).size() * 6 / 10));
    } else if (kind == QLatin1String("foreign")) {
        // A sound database of some other program: none of this system's tables.
        QANDOR_TESTDB(other);
        other.db().exec(QStringLiteral("create table 其他数据 (编号 integer, 内容 varchar(20))"));
        other.db().exec(QStringLiteral("insert into 其他数据 values (1, 'x')"));
        if (other.server()) {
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
            QVERIFY(dump.waitForFinished(60000));
            QCOMPARE(dump.exitCode(), 0);
        } else {
            QVERIFY(DatabaseBackup(other.db()).backupTo(file, false).status == BackupOutcome::Failed);
            QVERIFY(!QFileInfo::exists(file));
            other.db().exec(QStringLiteral("VACUUM INTO ?"), {file});
        }
    }
    t.db().exec(QStringLiteral("insert into 图书资料 (图书编号,状态) values (?,?)"), {QStringLiteral("AFTER"), Status::Copy::OnShelf});

    const BackupOutcome o = backup.restoreFrom(file);
    QCOMPARE(int(o.status), int(BackupOutcome::BadFile));
    QVERIFY(!o.reason.isEmpty());
    QCOMPARE(count(t.db(), QStringLiteral("图书资料")), 401);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 图书资料 where 图书编号=?"), {QStringLiteral("AFTER")}).toInt(), 1);
    QCOMPARE(count(t.db(), QStringLiteral("用户管理")), 1);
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
        f.write("the operator's own file");
    }
    DatabaseBackup backup(t.db());
    QCOMPARE(int(backup.backupTo(file, false).status), int(BackupOutcome::Failed));
    QCOMPARE(QFileInfo(file).size(), qint64(23));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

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
        auto desk = t.openSecondConnection();
        QVERIFY(desk);
        const BackupOutcome o = backup.restoreFrom(file);
        QCOMPARE(int(o.status), int(BackupOutcome::InUse));
        QCOMPARE(count(t.db(), QStringLiteral("图书资料")), 0);
    }
    QVERIFY(waitUntilAlone(backup));
    QVERIFY(backup.restoreFrom(file).ok());
    QCOMPARE(count(t.db(), QStringLiteral("图书资料")), 3);
}

void TestDatabaseBackup::compactionKeepsRowsAndShrinksTheFile()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    {
        Transaction tx(t.db());
        QSqlQuery q = t.db().prepare(QStringLiteral("insert into 图书资料 (图书编号,备注信息) values (?,?)"));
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
        QVERIFY2(after < before / 2, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        QCOMPARE(QFileInfo(t.filePath() + QStringLiteral("-wal")).size(), qint64(0));
    }
}

QTEST_GUILESS_MAIN(TestDatabaseBackup)
#include "tst_databasebackup.moc"
