#include "data/databasebackup.h"
#include "data/rowcounts.h"
#include "data/schema.h"
#include "data/titleindex.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QVersionNumber>

#include <cstdio>
#include <sqlite3.h>

namespace qandor {

namespace {

QAtomicInt g_checkCounter;

BackupOutcome outcome(BackupOutcome::Status status, const QString &reason, const QString &details = {})
{
    BackupOutcome o;
    o.status = status;
    o.reason = reason;
    o.details = details;
    return o;
}

struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QString out, err;
    bool ok() const { return started && exitCode == 0; }
    QString text() const { return QString(err + QLatin1Char('\n') + out).trimmed(); }
};

ToolRun runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    ToolRun r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    r.started = p.waitForStarted();
    if (!r.started) {
        r.err = p.errorString();
        return r;
    }
    p.closeWriteChannel();
    p.waitForFinished(-1);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The connection of the open server database, handed to the PostgreSQL
// client programs through the environment: a password on a command line
// would be readable by every user of the machine.
QProcessEnvironment serverEnvironment(const QSqlDatabase &c)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *k : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGUSER", "PGPASSWORD", "PGDATABASE", "PGSERVICE", "PGOPTIONS"})
        env.remove(QString::fromLatin1(k));
    if (!c.hostName().isEmpty())
        env.insert(QStringLiteral("PGHOST"), c.hostName());
    if (c.port() > 0)
        env.insert(QStringLiteral("PGPORT"), QString::number(c.port()));
    if (!c.userName().isEmpty())
        env.insert(QStringLiteral("PGUSER"), c.userName());
    if (!c.password().isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), c.password());
    env.insert(QStringLiteral("PGDATABASE"), c.databaseName());
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    env.insert(QStringLiteral("PGAPPNAME"), DatabaseBackup::restoreApplicationName());
    return env;
}

// A fresh empty file next to `near` (same folder, so the final rename
// stays on one file system), left on disk for the caller.
QString temporaryFileBeside(const QString &near, const QString &suffix)
{
    const QFileInfo fi(near);
    QTemporaryFile f(fi.absoluteDir().filePath(QStringLiteral(".") + fi.fileName() + QStringLiteral(".XXXXXX") + suffix));
    f.setAutoRemove(false);
    if (!f.open())
        return {};
    const QString name = f.fileName();
    f.close();
    return name;
}

// Gives `temp` the final name; an existing file is replaced only when
// allowed, and then in one step (rename over it).
bool moveIntoPlace(const QString &temp, const QString &target, bool replace, QString *why)
{
    if (QFileInfo::exists(target) && !replace) {
        *why = QStringLiteral("目标文件已存在：") + QDir::toNativeSeparators(target);
        return false;
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        *why = QStringLiteral("无法写入备份文件：") + QDir::toNativeSeparators(target);
        return false;
    }
    return true;
}

sqlite3 *sqliteHandle(Database &db)
{
    const QVariant v = db.connection().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

int majorVersion(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"((\d+)(\.\d+)?)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

struct ArchiveToc {
    QSet<QString> tables;          // tables with data in the archive
    QString schema;                // schema of the program's tables
    QString dumpedFrom, dumpedBy;  // server and pg_dump versions
    QStringList lines;
};

ArchiveToc parseToc(const QString &listing)
{
    static const QRegularExpression data(QStringLiteral(R"(^\d+;\s+\d+\s+\d+\s+TABLE DATA\s+(\S+)\s+(\S+)\s)"));
    static const QRegularExpression from(QStringLiteral(R"(Dumped from database version:\s*(.+)$)"));
    static const QRegularExpression by(QStringLiteral(R"(Dumped by pg_dump version:\s*(.+)$)"));
    ArchiveToc toc;
    toc.lines = listing.split(QLatin1Char('\n'));
    for (const QString &line : std::as_const(toc.lines)) {
        if (const auto m = data.match(line); m.hasMatch()) {
            toc.tables.insert(m.captured(2));
            if (m.captured(2) == QStringLiteral("用户管理"))
                toc.schema = m.captured(1);
        } else if (const auto f = from.match(line); f.hasMatch()) {
            toc.dumpedFrom = f.captured(1).trimmed();
        } else if (const auto b = by.match(line); b.hasMatch()) {
            toc.dumpedBy = b.captured(1).trimmed();
        }
    }
    return toc;
}

QString missingCoreTables(const QSet<QString> &present)
{
    QSet<QString> lower;
    for (const QString &t : present)
        lower.insert(t.toLower());
    QStringList missing;
    for (const QString &t : DatabaseBackup::coreTables())
        if (!lower.contains(t.toLower()))
            missing << t;
    return missing.join(QStringLiteral("、"));
}

const QString NotOurBackup = QStringLiteral("所选文件不是本系统的数据库备份文件");
const QString Damaged = QStringLiteral("所选备份文件已损坏或不完整");

} // namespace

DatabaseBackup::DatabaseBackup(Database &db) : m_db(db) {}

const QStringList &DatabaseBackup::coreTables()
{
    static const QStringList t{QStringLiteral("图书资料"), QStringLiteral("读者资料"), QStringLiteral("读者类型"),
                               QStringLiteral("图书借阅信息"), QStringLiteral("用户管理"), QStringLiteral("SysParameter")};
    return t;
}

QString DatabaseBackup::toolPath(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return QVersionNumber::fromString(a) > QVersionNumber::fromString(b); });
    for (const QString &v : versions) {
        const QString p = lib.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(p).isExecutable())
            return p;
    }
    return {};
}

QStringList DatabaseBackup::programTables()
{
    // The names as the database keeps them (the server folds unquoted
    // names to lower case).
    QHash<QString, QString> present;
    for (const QString &t : m_db.tables())
        present.insert(t.toLower(), t);
    QStringList out;
    QStringList names;
    for (const Schema::TableDef &t : Schema::tables())
        names << QString::fromUtf8(t.name);
    names << RowCounts::tableName();
    for (const QString &name : std::as_const(names)) {
        const auto it = present.constFind(name.toLower());
        if (it != present.constEnd())
            out << it.value();
    }
    return out;
}

QString DatabaseBackup::currentSchema()
{
    return m_db.scalar(QStringLiteral("select current_schema()"), {}, "DatabaseBackup::currentSchema").toString();
}

int DatabaseBackup::otherSessions()
{
    const QString sql = m_db.dialect().otherSessionsQuery(restoreApplicationName());
    if (sql.isEmpty())
        return 0;
    return m_db.scalar(sql, {}, "DatabaseBackup::otherSessions").toInt();
}

void DatabaseBackup::compact()
{
    const QStringList statements = m_db.dialect().compactStatements(m_db.isServer() ? programTables() : QStringList());
    for (const QString &sql : statements)
        m_db.exec(sql, {}, "DatabaseBackup::compact");
}

// ---- backup -----------------------------------------------------------------

BackupOutcome DatabaseBackup::backupTo(const QString &target, bool replace)
{
    const QFileInfo fi(target);
    if (!QDir().mkpath(fi.absolutePath()))
        return outcome(BackupOutcome::Failed, QStringLiteral("无法建立备份文件夹：") + QDir::toNativeSeparators(fi.absolutePath()));
    if (fi.exists() && !replace)
        return outcome(BackupOutcome::Failed, QStringLiteral("目标文件已存在：") + QDir::toNativeSeparators(target));
    const QString temp = temporaryFileBeside(target, QStringLiteral(".part"));
    if (temp.isEmpty())
        return outcome(BackupOutcome::Failed, QStringLiteral("无法在备份文件夹中写入文件：") + QDir::toNativeSeparators(fi.absolutePath()));
    BackupOutcome o = m_db.isServer() ? backupServer(temp) : backupFile(temp);
    if (o.ok()) {
        // The copy is checked under its temporary name: a file that fails
        // never gets the name the operator will restore from.
        BackupOutcome check = verify(temp);
        if (!check.ok()) {
            check.status = BackupOutcome::Failed;
            check.reason = QStringLiteral("备份文件检查未通过：") + check.reason;
            o = check;
        } else {
            o.summary = check.summary + (o.summary.isEmpty() ? QString() : QString(QLatin1Char('\n') + o.summary));
            o.size = QFileInfo(temp).size();
            QString why;
            if (!moveIntoPlace(temp, target, replace, &why))
                o = outcome(BackupOutcome::Failed, why);
        }
    }
    if (!o.ok())
        QFile::remove(temp);
    return o;
}

BackupOutcome DatabaseBackup::backupFile(const QString &temp)
{
    try {
        // A consistent snapshot of the live file, whatever the other desks
        // are writing (a byte copy could catch a half-written page).
        m_db.exec(QStringLiteral("VACUUM INTO ?"), {temp}, "DatabaseBackup::backupFile");
    } catch (const DbError &e) {
        return outcome(BackupOutcome::Failed, QStringLiteral("数据库复制失败"), e.details());
    }
    return outcome(BackupOutcome::Done, {});
}

BackupOutcome DatabaseBackup::backupServer(const QString &temp)
{
    const QString pgDump = toolPath(QStringLiteral("pg_dump"));
    if (pgDump.isEmpty())
        return outcome(BackupOutcome::Failed, QStringLiteral("找不到 PostgreSQL 客户端程序 pg_dump"));
    const ToolRun version = runTool(pgDump, {QStringLiteral("--version")}, QProcessEnvironment::systemEnvironment());
    QString serverVersion;
    QString schema;
    try {
        serverVersion = m_db.scalar(QStringLiteral("show server_version"), {}, "DatabaseBackup::backupServer").toString();
        schema = currentSchema();
    } catch (const DbError &e) {
        return outcome(BackupOutcome::Failed, e.userMessage(), e.details());
    }
    const int toolMajor = majorVersion(version.out.section(QLatin1Char(')'), 1));
    const int serverMajor = majorVersion(serverVersion);
    if (!version.ok() || toolMajor < serverMajor)
        return outcome(BackupOutcome::Failed,
                       QStringLiteral("pg_dump 版本（%1）低于数据库服务器版本（%2）").arg(version.out.trimmed(), serverVersion),
                       version.text());
    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                     QStringLiteral("--schema=") + m_db.dialect().identifier(schema), QStringLiteral("--file=") + temp};
    const ToolRun dump = runTool(pgDump, args, serverEnvironment(m_db.connection()));
    if (!dump.ok())
        return outcome(BackupOutcome::Failed, QStringLiteral("pg_dump 未能完成备份"), dump.text());
    BackupOutcome o = outcome(BackupOutcome::Done, {});
    o.summary = QStringLiteral("pg_dump：%1；服务器：%2").arg(version.out.trimmed(), serverVersion);
    return o;
}

// ---- check ------------------------------------------------------------------

BackupOutcome DatabaseBackup::verify(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return outcome(BackupOutcome::BadFile, QStringLiteral("找不到备份文件：") + QDir::toNativeSeparators(file));
    BackupOutcome o = m_db.isServer() ? verifyServer(file) : verifyFile(file);
    if (o.ok())
        o.size = QFileInfo(file).size();
    return o;
}

BackupOutcome DatabaseBackup::verifyFile(const QString &file)
{
    const QString name = QStringLiteral("qandor-check-%1").arg(g_checkCounter.fetchAndAddRelaxed(1));
    BackupOutcome o;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(file);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        auto check = [&]() -> BackupOutcome {
            if (!c.open())
                return outcome(BackupOutcome::BadFile, NotOurBackup, c.lastError().text());
            QSqlQuery q(c);
            if (!q.exec(QStringLiteral("pragma integrity_check")))
                return outcome(BackupOutcome::BadFile, NotOurBackup, q.lastError().text());
            QStringList problems;
            while (q.next())
                problems << q.value(0).toString();
            if (problems != QStringList{QStringLiteral("ok")})
                return outcome(BackupOutcome::BadFile, Damaged, problems.join(QLatin1Char('\n')));
            QSet<QString> present;
            if (!q.exec(QStringLiteral("select name from sqlite_master where type='table'")))
                return outcome(BackupOutcome::BadFile, NotOurBackup, q.lastError().text());
            while (q.next())
                present.insert(q.value(0).toString());
            const QString missing = missingCoreTables(present);
            if (!missing.isEmpty())
                return outcome(BackupOutcome::BadFile, NotOurBackup, QStringLiteral("缺少数据表：") + missing);
            BackupOutcome ok = outcome(BackupOutcome::Done, {});
            QStringList counts;
            for (const char *t : {"图书资料", "读者资料", "图书借阅信息"}) {
                if (q.exec(QStringLiteral("select count(*) from ") + QString::fromUtf8(t)) && q.next())
                    counts << QString::fromUtf8(t) + QLatin1Char(' ') + q.value(0).toString();
            }
            ok.summary = QStringLiteral("完整性检查通过（%1 个数据表；%2）").arg(present.size()).arg(counts.join(QStringLiteral("，")));
            return ok;
        };
        o = check();
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return o;
}

BackupOutcome DatabaseBackup::verifyServer(const QString &file)
{
    const QString pgRestore = toolPath(QStringLiteral("pg_restore"));
    if (pgRestore.isEmpty())
        return outcome(BackupOutcome::Failed, QStringLiteral("找不到 PostgreSQL 客户端程序 pg_restore"));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const ToolRun list = runTool(pgRestore, {QStringLiteral("--list"), file}, env);
    if (!list.ok())
        return outcome(BackupOutcome::BadFile, NotOurBackup, list.text());
    const ArchiveToc toc = parseToc(list.out);
    const QString missing = missingCoreTables(toc.tables);
    if (!missing.isEmpty())
        return outcome(BackupOutcome::BadFile, NotOurBackup, QStringLiteral("缺少数据表：") + missing);
    // The table of contents sits at the head of the archive; only reading
    // every table's data finds a file cut short.
    const ToolRun whole = runTool(pgRestore, {QStringLiteral("--file=") + QProcess::nullDevice(), file}, env);
    if (!whole.ok())
        return outcome(BackupOutcome::BadFile, Damaged, whole.text());
    BackupOutcome o = outcome(BackupOutcome::Done, {});
    o.summary = QStringLiteral("完整读取检查通过（%1 个数据表；服务器版本 %2；pg_dump 版本 %3）")
                    .arg(toc.tables.size())
                    .arg(toc.dumpedFrom, toc.dumpedBy);
    return o;
}

// ---- restore ----------------------------------------------------------------

BackupOutcome DatabaseBackup::restoreFrom(const QString &file)
{
    const BackupOutcome check = verify(file);
    if (!check.ok())
        return check;
    BackupOutcome o = m_db.isServer() ? restoreServer(file) : restoreFile(file);
    if (o.ok() && o.summary.isEmpty())
        o.summary = check.summary;
    return o;
}

BackupOutcome DatabaseBackup::restoreFile(const QString &file)
{
    sqlite3 *dest = sqliteHandle(m_db);
    if (!dest)
        return outcome(BackupOutcome::Failed, QStringLiteral("数据库驱动未提供连接句柄"));
    if (m_db.inTransaction())
        return outcome(BackupOutcome::Failed, QStringLiteral("数据库正在进行其他操作"));

    // The data being replaced is kept beside the database until the restored
    // data has been read back.
    const QString live = m_db.connection().databaseName();
    const QString safety = temporaryFileBeside(live, QStringLiteral(".before-restore"));
    if (safety.isEmpty())
        return outcome(BackupOutcome::Failed, QStringLiteral("无法在数据库文件夹中保存当前数据的安全副本"));
    try {
        m_db.exec(QStringLiteral("VACUUM INTO ?"), {safety}, "DatabaseBackup::restoreFile");
    } catch (const DbError &e) {
        QFile::remove(safety);
        return outcome(BackupOutcome::Failed, QStringLiteral("无法保存当前数据的安全副本"), e.details());
    }

    sqlite3 *src = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const QString why = src ? QString::fromUtf8(sqlite3_errmsg(src)) : QString();
        sqlite3_close(src);
        QFile::remove(safety);
        return outcome(BackupOutcome::BadFile, NotOurBackup, why);
    }
    // Copies every page of the backup into the open connection in one write
    // transaction: other desks see the old data or the new, never a mixture,
    // and the file keeps its name, mode and open handles.
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", src, "main");
    if (!b) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(dest));
        sqlite3_close(src);
        QFile::remove(safety);
        return outcome(BackupOutcome::Failed, QStringLiteral("数据还原失败"), why);
    }
    QElapsedTimer waited;
    waited.start();
    int rc;
    for (;;) {
        rc = sqlite3_backup_step(b, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited.elapsed() < m_lockWaitMs) {
            QThread::msleep(100);
            continue;
        }
        break;
    }
    sqlite3_backup_finish(b);
    const QString why = QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(src);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        QFile::remove(safety);
        return outcome(BackupOutcome::InUse, QStringLiteral("数据正在使用"), why);
    }
    if (rc != SQLITE_DONE) {
        BackupOutcome o = outcome(BackupOutcome::Failed, QStringLiteral("数据还原失败，当前数据的安全副本保存在：")
                                                              + QDir::toNativeSeparators(safety), why);
        return o;
    }
    try {
        const QStringList present = programTables();
        const QString missing = missingCoreTables(QSet<QString>(present.begin(), present.end()));
        if (!missing.isEmpty())
            throw DbError(QStringLiteral("DatabaseBackup::restoreFile"), QString(), QStringLiteral("缺少数据表：") + missing);
        m_db.scalar(QStringLiteral("select count(*) from 用户管理"), {}, "DatabaseBackup::restoreFile");
        // A backup made before the title index existed gets it now, not at the next start.
        TitleIndex::create(m_db);
    } catch (const DbError &e) {
        return outcome(BackupOutcome::Failed, QStringLiteral("还原后的数据无法读取，原数据的安全副本保存在：")
                                                  + QDir::toNativeSeparators(safety), e.details());
    }
    QFile::remove(safety);
    return outcome(BackupOutcome::Done, {});
}

BackupOutcome DatabaseBackup::restoreServer(const QString &file)
{
    const QString pgRestore = toolPath(QStringLiteral("pg_restore"));
    const QString psql = toolPath(QStringLiteral("psql"));
    if (pgRestore.isEmpty() || psql.isEmpty())
        return outcome(BackupOutcome::Failed, QStringLiteral("找不到 PostgreSQL 客户端程序 pg_restore 或 psql"));
    const QProcessEnvironment env = serverEnvironment(m_db.connection());
    const ToolRun list = runTool(pgRestore, {QStringLiteral("--list"), file}, env);
    if (!list.ok())
        return outcome(BackupOutcome::BadFile, NotOurBackup, list.text());
    const ArchiveToc toc = parseToc(list.out);

    QString schema;
    QStringList present;
    try {
        schema = currentSchema();
        present = programTables();
        if (otherSessions() > 0)
            return outcome(BackupOutcome::InUse, QStringLiteral("数据正在使用"));
    } catch (const DbError &e) {
        return outcome(BackupOutcome::Failed, e.userMessage(), e.details());
    }
    if (toc.schema != schema)
        return outcome(BackupOutcome::BadFile, NotOurBackup,
                       QStringLiteral("备份的数据结构 %1 与当前数据库的 %2 不同").arg(toc.schema, schema));

    // The archive's own schema entry is left out: the schema exists already.
    QTemporaryFile listFile, preFile, scriptFile;
    if (!listFile.open() || !preFile.open() || !scriptFile.open())
        return outcome(BackupOutcome::Failed, QStringLiteral("无法建立临时文件"));
    // So are the title index and what it is made of (the pg_trgm extension,
    // the pair function): they belong to the database, not to the data, and
    // are laid again after the restore where this server allows.
    static const QRegularExpression schemaEntry(
        QStringLiteral(R"(^\d+;\s+\d+\s+\d+\s+(SCHEMA|COMMENT\s+-\s+SCHEMA|EXTENSION|COMMENT\s+-\s+EXTENSION)\s)"));
    static const QRegularExpression objectEntry(QStringLiteral(R"(^\d+;\s+\d+\s+\d+\s+(FUNCTION|INDEX)\s+\S+\s+([^\s(]+))"));
    for (const QString &line : toc.lines) {
        if (schemaEntry.match(line).hasMatch())
            continue;
        if (const auto m = objectEntry.match(line); m.hasMatch()
            && (m.captured(1) == QStringLiteral("FUNCTION") ? m.captured(2) == TitleIndex::pairFunction()
                                                            : TitleIndex::isServerIndex(m.captured(2))))
            continue;
        listFile.write(line.toUtf8() + '\n');
    }
    listFile.flush();

    const ToolRun script = runTool(pgRestore, {QStringLiteral("--use-list=") + listFile.fileName(), QStringLiteral("--no-owner"),
                                               QStringLiteral("--no-privileges"), QStringLiteral("--file=") + scriptFile.fileName(), file},
                                   env);
    if (!script.ok())
        return outcome(BackupOutcome::BadFile, Damaged, script.text());

    // Every table of the program goes in the same transaction as the new
    // data, so no table is left holding old rows; a desk holding a lock
    // makes the wait run out instead of hanging.
    QSet<QString> toDrop(present.begin(), present.end());
    for (const QString &t : toc.tables)
        for (const Schema::TableDef &def : Schema::tables())
            if (t.compare(QString::fromUtf8(def.name), Qt::CaseInsensitive) == 0)
                toDrop.insert(t);
    const Dialect &d = m_db.dialect();
    QString pre = QStringLiteral("set lock_timeout = %1;\n").arg(m_lockWaitMs);
    for (const QString &t : std::as_const(toDrop))
        pre += QStringLiteral("drop table if exists ") + d.identifier(schema) + QLatin1Char('.') + d.identifier(t) + QStringLiteral(" cascade;\n");
    // The trigger functions come back with the backup's tables (or not at
    // all, from a backup made before they existed).
    for (const QString &f : RowCounts::serverFunctions())
        pre += QStringLiteral("drop function if exists ") + d.identifier(schema) + QLatin1Char('.') + d.identifier(f) + QStringLiteral("() cascade;\n");
    preFile.write(pre.toUtf8());
    preFile.flush();

    const ToolRun run = runTool(psql, {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--single-transaction"),
                                       QStringLiteral("--set=ON_ERROR_STOP=1"), QStringLiteral("--set=VERBOSITY=verbose"),
                                       QStringLiteral("--file=") + preFile.fileName(), QStringLiteral("--file=") + scriptFile.fileName()},
                                env);
    if (!run.ok()) {
        if (run.err.contains(QLatin1String("55P03")) || run.err.contains(QLatin1String("lock timeout")))
            return outcome(BackupOutcome::InUse, QStringLiteral("数据正在使用"), run.text());
        return outcome(BackupOutcome::Failed, QStringLiteral("数据还原失败，数据库保持原样"), run.text());
    }
    // Statements kept prepared on this connection name the tables just
    // dropped and made again.
    m_db.clearStatementCache();
    try {
        m_db.scalar(QStringLiteral("select count(*) from 用户管理"), {}, "DatabaseBackup::restoreServer");
        TitleIndex::create(m_db);
    } catch (const DbError &e) {
        return outcome(BackupOutcome::Failed, QStringLiteral("还原后的数据无法读取"), e.details());
    }
    return outcome(BackupOutcome::Done, {});
}

} // namespace qandor
