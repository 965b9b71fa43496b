/*
 * Makes, checks and restores backups of the program's database in one of two ways, chosen by
 * Database::isServer. The stand-alone SQLite file is copied with VACUUM INTO and restored page by
 * page through SQLite's online backup API. The server database is dumped by pg_dump into a
 * custom-format archive and restored by a script that pg_restore builds and psql runs in one
 * transaction. backupTo writes to a hidden temporary file beside the target, proves it with
 * check(), and only then renames it, so a failed run never leaves a file under the final name.
 * restoreFrom runs check() with the operator requirement, refuses while other sessions are
 * connected, keeps a backup of the present data, and then restores. Every external program runs
 * through runTool with the deadline m_toolTimeoutMs.
 */
#include "data/databasebackup.h"
#include "data/deskfunctions.h"
#include "data/sharedfolder.h"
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
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>
#include <QVersionNumber>

#include <cstdio>
#include <sqlite3.h>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#endif

namespace qandor {

namespace {

// Numbers the connection names of verifyFile ("qandor-check-0", "-1", …). It is atomic so that two
// checks running at once on different threads get different names.
QAtomicInt g_checkCounter;

// Fills only status, reason and details; summary, size and keptCopy keep their defaults for the
// caller to set.
BackupOutcome outcome(BackupOutcome::Status status, const QString &reason, const QString &details = {})
{
    BackupOutcome o;
    o.status = status;
    o.reason = reason;
    o.details = details;
    return o;
}

// The result of one external program run. exitCode stays -1 when the program never started, ran
// past its deadline or crashed, so ok() holds only for a normal exit with code 0. text() puts
// stderr first because the PostgreSQL tools report there.
struct ToolRun {
    QString name;
    bool started = false;
    bool timedOut = false;
    int timeoutMs = 0;
    int exitCode = -1;
    QString out, err;
    bool ok() const { return started && !timedOut && exitCode == 0; }
    QString text() const { return QString(err + QLatin1Char('\n') + out).trimmed(); }
};

// Whole minutes from 60000 ms up, otherwise whole seconds with a floor of 1. For example, 90000 ms
// gives "1 分钟" (integer division), and 500 ms gives "1 秒".
QString durationText(int ms)
{
    return ms >= 60000 ? QStringLiteral("%1 分钟").arg(ms / 60000) : QStringLiteral("%1 秒").arg(qMax(1, ms / 1000));
}

// A hung tool (a lock another desk holds, a server that stopped answering)
// must not freeze the desk or the nightly job: it gets a deadline and is
// killed when it runs past it.
ToolRun runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env, int timeoutMs)
{
    ToolRun r;
    r.name = QFileInfo(program).fileName();
    r.timeoutMs = timeoutMs;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    r.started = p.waitForStarted();
    if (!r.started) {
        r.err = p.errorString();
        return r;
    }
    // With stdin closed, a tool that reads input sees end of file at once instead of waiting until
    // the deadline.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        r.timedOut = true;
        // After the kill it waits up to 10 s so the process is reaped and its stderr can still be
        // read; stdout is dropped, and exitCode stays -1.
        p.kill();
        p.waitForFinished(10000);
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // A crash counts as -1, so ok() fails even if the driver reported code 0 for the dead process.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString timedOutText(const ToolRun &r)
{
    return QStringLiteral("%1 超过 %2 仍未结束，已被终止（可能在等待其他客户端锁定的数据，或数据库服务器没有响应）")
        .arg(r.name, durationText(r.timeoutMs));
}

// The connection of the open server database, handed to the PostgreSQL
// client programs through the environment: a password on a command line
// would be readable by every user of the machine.
QProcessEnvironment serverEnvironment(const QSqlDatabase &c)
{
    // Starts from the system environment but first removes each PG variable that could point a
    // tool at another server, user or service. The tools then reach only the database this desk
    // has open, with nothing but what the connection sets. An empty host leaves the tool on the
    // local socket. PGCONNECT_TIMEOUT bounds the connect wait to 10 seconds. PGAPPNAME tags the
    // tool's session with restoreApplicationName, the name otherSessions hands to the dialect's
    // query.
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
    // The pattern is "." + file name + ".XXXXXX" + suffix, so the target /b/x.BAK gives something
    // like /b/.x.BAK.a1B2c3.part, a hidden name on Unix. removeStaleTemporaries recognises exactly
    // this form. An empty string comes back when the file cannot be created.
    const QFileInfo fi(near);
    QTemporaryFile f(fi.absoluteDir().filePath(QStringLiteral(".") + fi.fileName() + QStringLiteral(".XXXXXX") + suffix));
    f.setAutoRemove(false);
    if (!f.open())
        return {};
    const QString name = f.fileName();
    f.close();
    return name;
}

// Forces a file's data, or a folder's entries, out to the disk: a backup
// reported as made must survive a power cut that follows.
bool syncToDisk(const QString &path)
{
#if defined(Q_OS_UNIX)
    // fsync works on a read-only descriptor for both files and folders. O_CLOEXEC keeps the
    // descriptor out of the programs runTool starts.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#elif defined(Q_OS_WIN)
    if (QFileInfo(path).isDir())
        return true; // NTFS journals its folder entries
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    // FlushFileBuffers needs a handle opened with write access, hence ReadWrite; other platforms
    // report success without syncing.
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(f.handle()))) != 0;
#else
    Q_UNUSED(path);
    return true;
#endif
}

// Gives `temp` the final name; an existing file is replaced only when
// allowed, and then in one step (rename over it). The data and the folder
// entry are on the disk before and after the rename.
bool moveIntoPlace(const QString &temp, const QString &target, bool replace, QString *why)
{
    // Checked here as well as by the caller, because the target may have appeared while the backup
    // was being written.
    if (QFileInfo::exists(target) && !replace) {
        *why = QStringLiteral("目标文件已存在：") + QDir::toNativeSeparators(target);
        return false;
    }
    const QString folder = QFileInfo(target).absolutePath();
    // The temporary file's data goes to disk before any name points at it; otherwise a power cut
    // right after the rename could leave the final name on an empty or partial file.
    if (!syncToDisk(temp) || !syncToDisk(folder)) {
        *why = QStringLiteral("备份文件无法写入磁盘：") + QDir::toNativeSeparators(target);
        return false;
    }
    // One rename replaces the old backup, so at no moment is there neither the old file nor the
    // new one under the target name.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        *why = QStringLiteral("无法写入备份文件：") + QDir::toNativeSeparators(target);
        return false;
    }
    // Syncing the folder a second time makes the new entry itself survive a power cut; only after
    // this does the caller report the backup as made.
    if (!syncToDisk(folder)) {
        *why = QStringLiteral("备份文件夹无法写入磁盘：") + QDir::toNativeSeparators(folder);
        return false;
    }
    return true;
}

// Each run holds a lock beside its temporary file; one whose lock has no
// living holder was left by a run that was killed.
QString lockNameFor(const QString &temp) { return temp + QStringLiteral(".lock"); }

// Capture 1 is the temporary file's own name, and the optional suffix covers SQLite's side files.
// For example, ".x.BAK.a1B2c3.part-journal" is checked against the lock ".x.BAK.a1B2c3.part.lock".
// The lock files themselves never match, because they end in ".lock".
void removeStaleTemporaries(const QString &folder)
{
    static const QRegularExpression part(QStringLiteral(R"(^(\..+\.[A-Za-z0-9]{6}\.part)(-journal|-wal|-shm)?$)"));
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const auto m = part.match(name);
        if (!m.hasMatch())
            continue;
        QLockFile lock(lockNameFor(dir.filePath(m.captured(1))));
        lock.setStaleLockTime(0); // only a holder that is gone makes it stale
        // tryLock(0) succeeds only when no living process holds the lock; the file is removed
        // while this run holds it, so no new run can claim it meanwhile.
        if (!lock.tryLock(0))
            continue; // a backup is running now
        QFile::remove(dir.filePath(name));
        lock.unlock();
    }
}

// SQLite reads a backup as an unchanging file: no lock, no -wal or -shm
// left beside it, whatever journal mode the file was written in.
QString immutableUri(const QString &file)
{
    // The URL is fully encoded so that spaces and Chinese characters in the path survive as a URI;
    // immutable=1 also keeps SQLite from creating side files beside a read-only backup.
    return QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1");
}

// The QSQLITE driver hands its handle as a QVariant holding sqlite3*. The type name is checked, so
// another driver yields nullptr instead of a wrong cast.
sqlite3 *sqliteHandle(Database &db)
{
    const QVariant v = db.connection().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// The first number, optionally followed by ".n", decides. "16.2 (Debian …)" gives 16, and text
// without digits gives 0, which compares as older than any real version.
int majorVersion(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"((\d+)(\.\d+)?)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// lines keeps the whole listing so that restoreServer can write a filtered copy of it as
// pg_restore's --use-list.
struct ArchiveToc {
    QSet<QString> tables;          // tables with data in the archive
    QString schema;                // schema of the program's tables
    QString dumpedFrom, dumpedBy;  // server and pg_dump versions
    QStringList lines;
};

// A data entry in pg_restore --list reads like "1234; 0 16390 TABLE DATA public 用户管理 owner":
// capture 1 is the schema and capture 2 the table. The schema recorded is the one of the 用户管理
// entry, which restoreServer compares with the current schema. The two header lines give the
// versions shown in the check's summary.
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

// Matching ignores case because the server folds unquoted names to lower case. The result lists
// missing tables joined by "、", for example "读者类型、SysParameter", or is empty when all six are
// present.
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

// The columns a backup's core tables must have: a file whose tables only
// bear this system's names is not a backup of it.
QHash<QString, QStringList> requiredColumns()
{
    // 用户管理 has a fixed list. Each other core table takes the names from its Schema definition,
    // whose columns field is split on '|'; each spec keeps the text before its first '*', so "a*…"
    // becomes "a". A core table with no definition, or with no columns text, gets no entry and so
    // requires no columns.
    QHash<QString, QStringList> out;
    for (const QString &table : DatabaseBackup::coreTables()) {
        if (table == QStringLiteral("用户管理")) {
            out.insert(table, {QStringLiteral("ID"), QStringLiteral("用户名"), QStringLiteral("密码")});
            continue;
        }
        for (const Schema::TableDef &def : Schema::tables()) {
            if (QString::fromUtf8(def.name) != table || !def.columns)
                continue;
            QStringList columns;
            for (const QString &spec : QString::fromUtf8(def.columns).split(QLatin1Char('|')))
                columns << spec.section(QLatin1Char('*'), 0, 0);
            out.insert(table, columns);
        }
    }
    return out;
}

// "表.列、…" of the required columns the backup lacks; `present` maps a
// lower-case table name to its lower-case column names.
QString missingColumns(const QHash<QString, QSet<QString>> &present)
{
    // A table missing from `present` counts as having no columns, so each of its required columns
    // is reported.
    QStringList missing;
    const QHash<QString, QStringList> required = requiredColumns();
    for (const QString &table : DatabaseBackup::coreTables()) {
        const QSet<QString> have = present.value(table.toLower());
        for (const QString &c : required.value(table))
            if (!have.contains(c.toLower()))
                missing << table + QLatin1Char('.') + c;
    }
    return missing.join(QStringLiteral("、"));
}

const QString BuiltInOperator = QStringLiteral("超级用户");

// NotOurBackup covers files that cannot be opened or that lack a core table or column, Damaged
// covers integrity failures and unreadable archives, and NoOperator is the restore-only check for
// BuiltInOperator in 用户管理.
const QString NotOurBackup = QStringLiteral("所选文件不是本系统的数据库备份文件");
const QString Damaged = QStringLiteral("所选备份文件已损坏或不完整");
const QString NoOperator = QStringLiteral("备份中没有系统内置用户“超级用户”，不是完整的本系统数据");

} // namespace

// Keeps a reference only: the Database must outlive this object, and every statement runs on its
// connection.
DatabaseBackup::DatabaseBackup(Database &db) : m_db(db) {}

// These six tables, together with the columns requiredColumns names, decide whether a file counts
// as a backup of this system.
const QStringList &DatabaseBackup::coreTables()
{
    static const QStringList t{QStringLiteral("图书资料"), QStringLiteral("读者资料"), QStringLiteral("读者类型"),
                               QStringLiteral("图书借阅信息"), QStringLiteral("用户管理"), QStringLiteral("SysParameter")};
    return t;
}

// PATH is searched first, then /usr/lib/postgresql/<version>/bin, newest first. Sorting by
// QVersionNumber puts "16" before "9.6", where a text sort would not. An empty string means
// neither place has the program.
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

// Returns the tables the database has, in its own spelling, in Schema order followed by the
// RowCounts table. Names the database lacks are skipped.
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
    // On the server this is the schema pg_dump is limited to and the one restoreServer checks the
    // archive against.
    return m_db.scalar(QStringLiteral("select current_schema()"), {}, "DatabaseBackup::currentSchema").toString();
}

// An empty query from the dialect means there is nothing to count, and this returns 0 without
// touching the database.
int DatabaseBackup::otherSessions()
{
    const QString sql = m_db.dialect().otherSessionsQuery(restoreApplicationName());
    if (sql.isEmpty())
        return 0;
    return m_db.scalar(sql, {}, "DatabaseBackup::otherSessions").toInt();
}

void DatabaseBackup::compact()
{
    // Only the server kind is given the program's tables. The statements run in order, and the
    // first failure throws DbError, so the ones after it are not run.
    const QStringList statements = m_db.dialect().compactStatements(m_db.isServer() ? programTables() : QStringList());
    for (const QString &sql : statements)
        m_db.exec(sql, {}, "DatabaseBackup::compact");
}

// ---- backup -----------------------------------------------------------------

BackupOutcome DatabaseBackup::backupTo(const QString &target, bool replace)
{
    const QFileInfo fi(target);
    // A folder that is not there is a disk that is not mounted: writing
    // beside it would put the backup on the local disk unnoticed.
    if (!fi.absoluteDir().exists())
        return outcome(BackupOutcome::Failed, QStringLiteral("备份文件夹不存在（移动硬盘或网络盘是否未连接？）：")
                                                  + QDir::toNativeSeparators(fi.absolutePath()));
    // A target that names a folder would make the final rename fail only after the whole backup
    // had been written.
    if (fi.isDir())
        return outcome(BackupOutcome::Failed, QStringLiteral("备份文件名是一个文件夹：") + QDir::toNativeSeparators(target));
    if (fi.exists() && !replace)
        return outcome(BackupOutcome::Failed, QStringLiteral("目标文件已存在：") + QDir::toNativeSeparators(target));
    // Clears leftovers of killed runs before a new temporary file is made, so they do not pile up
    // on the backup disk.
    removeStaleTemporaries(fi.absolutePath());
    const QString temp = temporaryFileBeside(target, QStringLiteral(".part"));
    if (temp.isEmpty())
        return outcome(BackupOutcome::Failed, QStringLiteral("无法在备份文件夹中写入文件（没有写入权限或磁盘已满）：")
                                                  + QDir::toNativeSeparators(fi.absolutePath()));
    // The lock lives as long as `running`, so removeStaleTemporaries in any other run skips this
    // temporary file until this function returns; the tryLock result is not consulted.
    QLockFile running(lockNameFor(temp));
    running.setStaleLockTime(0);
    running.tryLock(0);
    BackupOutcome o = m_db.isServer() ? backupServer(temp) : backupFile(temp);
    if (o.ok()) {
        // The copy is checked under its temporary name: a file that fails
        // never gets the name the operator will restore from.
        BackupOutcome proof = verify(temp);
        if (!proof.ok()) {
            proof.status = BackupOutcome::Failed;
            proof.reason = QStringLiteral("备份文件检查未通过：") + proof.reason;
            o = proof;
        } else {
            // The check's text comes first and the backup's own text, such as the pg_dump and
            // server versions, goes on a second line.
            o.summary = proof.summary + (o.summary.isEmpty() ? QString() : QString(QLatin1Char('\n') + o.summary));
            o.size = QFileInfo(temp).size();
            // Readable by the group, so the library's other accounts can
            // check and restore a backup a nightly job made; in a folder
            // the staff share (setgid) they may also replace it.
            QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
            if (isGroupSharedFolder(fi.absolutePath()))
                mode |= QFile::WriteGroup;
            QFile::setPermissions(temp, mode);
            QString why;
            // `replace` is passed again because the target may have been created while the backup
            // ran; a refusal turns the whole outcome into Failed.
            if (!moveIntoPlace(temp, target, replace, &why))
                o = outcome(BackupOutcome::Failed, why);
        }
    }
    // Each failure, including a failed check or rename, removes the temporary file and any
    // rollback journal SQLite left beside it.
    if (!o.ok()) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    }
    return o;
}

BackupOutcome DatabaseBackup::backupFile(const QString &temp)
{
    try {
        // A consistent snapshot of the live file, whatever the other desks
        // are writing (a byte copy could catch a half-written page).
        m_db.exec(QStringLiteral("VACUUM INTO ?"), {temp}, "DatabaseBackup::backupFile");
    } catch (const DbError &e) {
        // The reason is chosen from the driver text: "full" means disk space, "unable to open" or
        // "readonly" means permission, and anything else shows the driver text itself. The full
        // error stays in details for each case.
        const QString text = e.driverText().toLower();
        if (text.contains(QLatin1String("full")))
            return outcome(BackupOutcome::Failed, QStringLiteral("备份文件夹所在的磁盘空间不足"), e.details());
        if (text.contains(QLatin1String("unable to open")) || text.contains(QLatin1String("readonly")))
            return outcome(BackupOutcome::Failed, QStringLiteral("无法写入备份文件夹（没有写入权限）"), e.details());
        return outcome(BackupOutcome::Failed, QStringLiteral("数据库复制失败：") + e.driverText(), e.details());
    }
    return outcome(BackupOutcome::Done, {});
}

BackupOutcome DatabaseBackup::backupServer(const QString &temp)
{
    const QString pgDump = toolPath(QStringLiteral("pg_dump"));
    if (pgDump.isEmpty())
        return outcome(BackupOutcome::Failed, QStringLiteral("找不到 PostgreSQL 客户端程序 pg_dump，请安装 PostgreSQL 客户端"));
    // The version run uses the plain system environment, because --version makes no connection.
    const ToolRun version = runTool(pgDump, {QStringLiteral("--version")}, QProcessEnvironment::systemEnvironment(), m_toolTimeoutMs);
    QString serverVersion;
    QString schema;
    try {
        serverVersion = m_db.scalar(QStringLiteral("show server_version"), {}, "DatabaseBackup::backupServer").toString();
        schema = currentSchema();
    } catch (const DbError &e) {
        return outcome(BackupOutcome::Failed, e.userMessage(), e.details());
    }
    // "pg_dump (PostgreSQL) 16.2 (Ubuntu 16.2-1)" gives " 16.2 (Ubuntu 16.2-1" after the first
    // ')', and so 16. A server reporting "15.4" gives 15, and the pair passes.
    const int toolMajor = majorVersion(version.out.section(QLatin1Char(')'), 1));
    const int serverMajor = majorVersion(serverVersion);
    // A pg_dump older than the server is refused, while a newer one is accepted. A version run
    // that failed or timed out also ends here, with its output in details.
    if (!version.ok() || toolMajor < serverMajor)
        return outcome(BackupOutcome::Failed,
                       QStringLiteral("pg_dump 版本（%1）低于数据库服务器版本（%2），请安装新版的 PostgreSQL 客户端").arg(version.out.trimmed(), serverVersion),
                       version.text());
    // The custom format is what verifyServer and restoreServer read back with pg_restore.
    // --no-password makes a wrong password fail instead of waiting at a prompt. Only the current
    // schema is dumped, quoted by the dialect.
    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                     QStringLiteral("--schema=") + m_db.dialect().identifier(schema), QStringLiteral("--file=") + temp};
    const ToolRun dump = runTool(pgDump, args, serverEnvironment(m_db.connection()), m_toolTimeoutMs);
    if (dump.timedOut)
        return outcome(BackupOutcome::Failed, timedOutText(dump), dump.text());
    // stderr is matched in lower case to pick the operator's reason (permission, connection, disk
    // space, output file); anything else keeps the generic text, and the tool's full output goes
    // to details.
    if (!dump.ok()) {
        const QString text = dump.err.toLower();
        QString reason = QStringLiteral("pg_dump 未能完成备份");
        if (text.contains(QLatin1String("permission denied")))
            reason = QStringLiteral("数据库用户“%1”没有读取全部数据的权限，请用数据库的所有者账户备份").arg(m_db.connection().userName());
        else if (text.contains(QLatin1String("could not connect")) || text.contains(QLatin1String("connection to server")))
            reason = QStringLiteral("pg_dump 无法连接数据库服务器");
        else if (text.contains(QLatin1String("no space left")))
            reason = QStringLiteral("备份文件夹所在的磁盘空间不足");
        else if (text.contains(QLatin1String("could not open output file")))
            reason = QStringLiteral("无法写入备份文件夹（没有写入权限）");
        return outcome(BackupOutcome::Failed, reason, dump.text());
    }
    BackupOutcome o = outcome(BackupOutcome::Done, {});
    o.summary = QStringLiteral("pg_dump：%1；服务器：%2").arg(version.out.trimmed(), serverVersion);
    return o;
}

// ---- check ------------------------------------------------------------------

BackupOutcome DatabaseBackup::verify(const QString &file)
{
    // The same checks as before a restore, except that the built-in operator is not required.
    return check(file, false);
}

BackupOutcome DatabaseBackup::check(const QString &file, bool forRestore)
{
    // What is wrong decides where the operator looks: another folder, the
    // file's permissions, or another file.
    const QFileInfo fi(file);
    // These cheap checks come first, and each one points the operator somewhere different: a
    // missing path, a folder, an unreadable file (Failed, not BadFile, since the file may be
    // fine), or an empty file.
    if (!fi.exists())
        return outcome(BackupOutcome::BadFile, QStringLiteral("找不到备份文件：") + QDir::toNativeSeparators(file));
    if (!fi.isFile())
        return outcome(BackupOutcome::BadFile, QStringLiteral("所选的不是文件：") + QDir::toNativeSeparators(file));
    {
        // The open only proves the file is readable; it is closed at the end of this block.
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return outcome(BackupOutcome::Failed,
                           QStringLiteral("无法读取备份文件（没有读取权限，请检查文件权限或换用有权限的账户）：")
                               + QDir::toNativeSeparators(file),
                           f.errorString());
    }
    if (fi.size() == 0)
        return outcome(BackupOutcome::BadFile, QStringLiteral("备份文件是空的：") + QDir::toNativeSeparators(file));
    BackupOutcome o = m_db.isServer() ? verifyServer(file, forRestore) : verifyFile(file, forRestore);
    // size is filled only on success, from the size read before the kind-specific check ran.
    if (o.ok())
        o.size = fi.size();
    return o;
}

BackupOutcome DatabaseBackup::verifyFile(const QString &file, bool forRestore)
{
    const QString name = QStringLiteral("qandor-check-%1").arg(g_checkCounter.fetchAndAddRelaxed(1));
    BackupOutcome o;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(immutableUri(file));
        // The backup opens read-only through the immutable URI, so checking it neither locks it
        // nor writes anything beside it.
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        // The checks run inside a lambda so that each early return still reaches c.close() and
        // removeDatabase.
        auto run = [&]() -> BackupOutcome {
            if (!c.open())
                return outcome(BackupOutcome::BadFile, NotOurBackup, c.lastError().text());
            QSqlQuery q(c);
            if (!q.exec(QStringLiteral("pragma integrity_check")))
                return outcome(BackupOutcome::BadFile, NotOurBackup, q.lastError().text());
            QStringList problems;
            while (q.next())
                problems << q.value(0).toString();
            // integrity_check yields the single row "ok" for a sound file and one row for each
            // problem otherwise; the problems become the details.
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
            QHash<QString, QSet<QString>> columns;
            for (const QString &table : coreTables()) {
                if (!q.exec(QStringLiteral("select name from pragma_table_info(") + m_db.dialect().quote(table) + QLatin1Char(')')))
                    return outcome(BackupOutcome::BadFile, NotOurBackup, q.lastError().text());
                while (q.next())
                    columns[table.toLower()].insert(q.value(0).toString().toLower());
            }
            if (const QString lacking = missingColumns(columns); !lacking.isEmpty())
                return outcome(BackupOutcome::BadFile, NotOurBackup, QStringLiteral("缺少数据列：") + lacking);
            // Only a restore requires the built-in operator, looked up with a bound value; a
            // failed query and a count of 0 give the same outcome.
            if (forRestore) {
                q.prepare(QStringLiteral("select count(*) from 用户管理 where 用户名=?"));
                q.addBindValue(BuiltInOperator);
                if (!q.exec() || !q.next() || q.value(0).toInt() == 0)
                    return outcome(BackupOutcome::BadFile, NoOperator, q.lastError().text());
            }
            BackupOutcome ok = outcome(BackupOutcome::Done, {});
            QStringList counts;
            // A count that fails is left out of the summary instead of failing the check.
            for (const char *t : {"图书资料", "读者资料", "图书借阅信息"}) {
                if (q.exec(QStringLiteral("select count(*) from ") + QString::fromUtf8(t)) && q.next())
                    counts << QString::fromUtf8(t) + QLatin1Char(' ') + q.value(0).toString();
            }
            ok.summary = QStringLiteral("完整性检查通过（%1 个数据表；%2）").arg(present.size()).arg(counts.join(QStringLiteral("，")));
            return ok;
        };
        o = run();
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return o;
}

namespace {

QString unquoted(QString name)
{
    // Surrounding double quotes are removed and doubled inner quotes are halved: "\"a\"\"b\""
    // becomes a"b. An unquoted name stays as written, only trimmed.
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name;
}

// The tables' columns in the archive's schema script (lower-case names).
QHash<QString, QSet<QString>> archiveColumns(const QString &script)
{
    // Reads pg_restore's pre-data SQL. A "CREATE TABLE [schema.]name (" line opens a table, a line
    // starting with ')' closes it, and each line in between gives its first token as a column,
    // unless it is a CONSTRAINT line. For example, "    \"用户名\" text NOT NULL," yields 用户名.
    static const QRegularExpression create(QStringLiteral(R"(^CREATE TABLE (?:\S+\.)?(\S+) \($)"));
    static const QRegularExpression column(QStringLiteral(R"(^\s+("(?:[^"]|"")+"|\S+)\s)"));
    QHash<QString, QSet<QString>> out;
    QString table;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        if (const auto m = create.match(line); m.hasMatch()) {
            table = unquoted(m.captured(1)).toLower();
            // A table with no column lines still gets an entry, with an empty set.
            out[table];
        } else if (!table.isEmpty() && line.startsWith(QLatin1Char(')'))) {
            table.clear();
        } else if (!table.isEmpty()) {
            if (const auto c = column.match(line); c.hasMatch() && !line.trimmed().startsWith(QLatin1String("CONSTRAINT")))
                out[table].insert(unquoted(c.captured(1)).toLower());
        }
    }
    return out;
}

// True when the data of 用户管理 in the archive (COPY text) has the
// built-in operator.
bool archiveHasOperator(const QString &data)
{
    // Finds the COPY header of 用户管理 and the position of 用户名 in its column list; names split on ','
    // keep leading spaces, which unquoted trims. Rows are tab-separated up to the "\." end marker.
    // Without a header, or without that column, the result is false.
    static const QRegularExpression copy(QStringLiteral(R"(^COPY \S+ \((.*)\) FROM stdin;$)"));
    int column = -1;
    for (const QString &line : data.split(QLatin1Char('\n'))) {
        if (column < 0) {
            if (const auto m = copy.match(line); m.hasMatch()) {
                const QStringList names = m.captured(1).split(QLatin1Char(','));
                for (int i = 0; i < names.size(); ++i)
                    if (unquoted(names.at(i)) == QStringLiteral("用户名"))
                        column = i;
                if (column < 0)
                    return false;
            }
            continue;
        }
        if (line == QLatin1String("\\."))
            break;
        if (line.split(QLatin1Char('\t')).value(column) == BuiltInOperator)
            return true;
    }
    return false;
}

QString pgRestoreVersion(const QString &pgRestore, int timeoutMs)
{
    // Used only to name the installed version in the message about an archive that is too new.
    return runTool(pgRestore, {QStringLiteral("--version")}, QProcessEnvironment::systemEnvironment(), timeoutMs).out.trimmed();
}

} // namespace

BackupOutcome DatabaseBackup::verifyServer(const QString &file, bool forRestore)
{
    const QString pgRestore = toolPath(QStringLiteral("pg_restore"));
    if (pgRestore.isEmpty())
        return outcome(BackupOutcome::Failed, QStringLiteral("找不到 PostgreSQL 客户端程序 pg_restore，请安装 PostgreSQL 客户端"));
    // The system environment is used for these runs, because listing and reading an archive file
    // makes no connection to the server.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const ToolRun list = runTool(pgRestore, {QStringLiteral("--list"), file}, env, m_toolTimeoutMs);
    if (list.timedOut)
        return outcome(BackupOutcome::Failed, timedOutText(list), list.text());
    if (!list.ok()) {
        // "unsupported version" in stderr means the archive was written by a newer pg_dump than
        // this pg_restore; that and a permission error are Failed, while any other failure marks
        // the file BadFile.
        if (list.err.contains(QLatin1String("unsupported version")))
            return outcome(BackupOutcome::Failed,
                           QStringLiteral("本机的 pg_restore（%1）版本太旧，读不了这个由更新版本的 pg_dump 制作的备份文件，"
                                          "请安装与数据库服务器相同或更新版本的 PostgreSQL 客户端")
                               .arg(pgRestoreVersion(pgRestore, m_toolTimeoutMs)),
                           list.text());
        if (list.err.contains(QLatin1String("Permission denied"), Qt::CaseInsensitive))
            return outcome(BackupOutcome::Failed,
                           QStringLiteral("无法读取备份文件（没有读取权限，请检查文件权限或换用有权限的账户）：") + QDir::toNativeSeparators(file),
                           list.text());
        return outcome(BackupOutcome::BadFile, NotOurBackup, list.text());
    }
    const ArchiveToc toc = parseToc(list.out);
    const QString missing = missingCoreTables(toc.tables);
    if (!missing.isEmpty())
        return outcome(BackupOutcome::BadFile, NotOurBackup, QStringLiteral("缺少数据表：") + missing);
    // --schema-only with --section=pre-data and --file=- writes the CREATE TABLE statements to
    // stdout without touching a database; archiveColumns then reads the columns from them.
    const ToolRun schema = runTool(pgRestore, {QStringLiteral("--schema-only"), QStringLiteral("--section=pre-data"), QStringLiteral("--file=-"), file},
                                   env, m_toolTimeoutMs);
    if (!schema.ok())
        return outcome(BackupOutcome::BadFile, schema.timedOut ? timedOutText(schema) : Damaged, schema.text());
    if (const QString lacking = missingColumns(archiveColumns(schema.out)); !lacking.isEmpty())
        return outcome(BackupOutcome::BadFile, NotOurBackup, QStringLiteral("缺少数据列：") + lacking);
    if (forRestore) {
        // Only 用户管理's data, written as COPY text to stdout, is extracted to look for the built-in
        // operator.
        const ToolRun users = runTool(pgRestore, {QStringLiteral("--data-only"), QStringLiteral("--table=用户管理"), QStringLiteral("--file=-"), file},
                                      env, m_toolTimeoutMs);
        if (!users.ok())
            return outcome(BackupOutcome::BadFile, users.timedOut ? timedOutText(users) : Damaged, users.text());
        if (!archiveHasOperator(users.out))
            return outcome(BackupOutcome::BadFile, NoOperator);
    }
    // The table of contents sits at the head of the archive; only reading
    // every table's data finds a file cut short.
    const ToolRun whole = runTool(pgRestore, {QStringLiteral("--file=") + QProcess::nullDevice(), file}, env, m_toolTimeoutMs);
    if (whole.timedOut)
        return outcome(BackupOutcome::Failed, timedOutText(whole), whole.text());
    if (!whole.ok())
        return outcome(BackupOutcome::BadFile, Damaged, whole.text());
    BackupOutcome o = outcome(BackupOutcome::Done, {});
    // The summary reports the number of tables with data and the two versions recorded in the
    // archive's header.
    o.summary = QStringLiteral("完整读取检查通过（%1 个数据表；服务器版本 %2；pg_dump 版本 %3）")
                    .arg(toc.tables.size())
                    .arg(toc.dumpedFrom, toc.dumpedBy);
    return o;
}

// ---- restore ----------------------------------------------------------------

QString DatabaseBackup::keptCopyName(const QDateTime &when, bool server)
{
    // Example: a restore at hhmmss 101530 on a server gives "yyyy-MM-dd-101530还原前数据.SQLBAK", with
    // the date in place; the file kind ends in ".BAK".
    return when.toString(QStringLiteral("yyyy-MM-dd-hhmmss")) + QStringLiteral("还原前数据.")
        + (server ? QStringLiteral("SQLBAK") : QStringLiteral("BAK"));
}

BackupOutcome DatabaseBackup::restoreFrom(const QString &file, const QString &keepFolder)
{
    // A file that fails the check returns here, before any session check or copy of the present
    // data.
    const BackupOutcome checked = check(file, true);
    if (!checked.ok())
        return checked;
    try {
        // Refused before the copy of the present data is made for nothing.
        if (m_db.isServer() && otherSessions() > 0)
            return outcome(BackupOutcome::InUse, QStringLiteral("数据正在使用"));
    } catch (const DbError &e) {
        return outcome(BackupOutcome::Failed, e.userMessage(), e.details());
    }
    // The data being replaced is backed up like any backup and stays in the
    // backup folder: a wrong restore can be undone by restoring it.
    const QDateTime now = QDateTime::currentDateTime();
    QString kept = QDir(keepFolder).filePath(keptCopyName(now, m_db.isServer()));
    // A name already taken, such as from two restores in the same second, gets -2, -3, … before
    // 还原前数据 until a free name is found; backupTo below is then called with replace false.
    for (int i = 2; QFileInfo::exists(kept); ++i)
        kept = QDir(keepFolder).filePath(keptCopyName(now, m_db.isServer()).replace(QStringLiteral("还原前数据"),
                                                                                     QStringLiteral("-%1还原前数据").arg(i)));
    // A failed copy of the present data stops the restore before anything is changed.
    const BackupOutcome keep = backupTo(kept, false);
    if (!keep.ok()) {
        BackupOutcome o = outcome(BackupOutcome::Failed, QStringLiteral("无法先备份当前数据，未还原：") + keep.reason, keep.details);
        return o;
    }
    BackupOutcome o = m_db.isServer() ? restoreServer(file) : restoreFile(file);
    o.keptCopy = kept;
    // Only a Failed outcome gets the kept copy's path added to its reason; BadFile and InUse keep
    // their text, while keptCopy is set in each case.
    if (!o.ok() && o.status == BackupOutcome::Failed)
        o.reason += QStringLiteral("。还原前的数据保存在：") + QDir::toNativeSeparators(kept);
    // A restore that adds no summary of its own shows the check's summary of the restored file.
    if (o.ok() && o.summary.isEmpty())
        o.summary = checked.summary;
    return o;
}

namespace {

int pageSize(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    int size = 0;
    if (sqlite3_prepare_v2(db, "pragma page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        size = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return size;
}

// A copy of `file` laid out in pages of `size` bytes, next to `near`: the
// online backup cannot copy between page sizes into a database in WAL mode.
QString withPageSize(const QString &file, int size, const QString &near, QString *why)
{
    // temporaryFileBeside leaves an empty file; it is removed so that QFile::copy, which does not
    // overwrite, can write the copy under that name.
    const QString temp = temporaryFileBeside(near, QStringLiteral(".part"));
    if (temp.isEmpty() || !QFile::remove(temp) || !QFile::copy(file, temp)) {
        QFile::remove(temp);
        *why = QStringLiteral("无法建立临时文件");
        return {};
    }
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3 *db = nullptr;
    // The journal mode is set to delete first because SQLite cannot change the page size of a
    // database in WAL mode; vacuum then rebuilds each page at the new size.
    const QByteArray sql = QByteArrayLiteral("pragma journal_mode=delete; pragma page_size=") + QByteArray::number(size)
        + QByteArrayLiteral("; vacuum;");
    int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    // The error text is read before the handle is closed; the copy is removed on failure, and the
    // caller gets an empty name.
    if (rc != SQLITE_OK)
        *why = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(temp);
        return {};
    }
    return temp;
}

} // namespace

BackupOutcome DatabaseBackup::restoreFile(const QString &file)
{
    // The online backup needs the driver's own sqlite3 handle of the live connection; another
    // driver yields nullptr.
    sqlite3 *dest = sqliteHandle(m_db);
    if (!dest)
        return outcome(BackupOutcome::Failed, QStringLiteral("数据库驱动未提供连接句柄"));
    // Refused while this connection has a transaction open, because the pages are written through
    // this same connection.
    if (m_db.inTransaction())
        return outcome(BackupOutcome::Failed, QStringLiteral("数据库正在进行其他操作"));

    sqlite3 *src = nullptr;
    // Opens a path read-only through the immutable URI. On failure the message is taken from the
    // half-opened handle when there is one, and src is closed and left null.
    auto openSource = [&](const QString &path) {
        const QByteArray uri = immutableUri(path).toUtf8();
        if (sqlite3_open_v2(uri.constData(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK)
            return QString();
        const QString why = src ? QString::fromUtf8(sqlite3_errmsg(src)) : QStringLiteral("无法打开");
        sqlite3_close(src);
        src = nullptr;
        return why;
    };
    if (const QString why = openSource(file); !why.isEmpty())
        return outcome(BackupOutcome::BadFile, NotOurBackup, why);
    QString converted;
    // On every return after this point the source is closed and any converted copy is removed.
    auto closeSource = qScopeGuard([&] {
        sqlite3_close(src);
        if (!converted.isEmpty())
            QFile::remove(converted);
    });
    const int wanted = pageSize(dest);
    // For example, with a live database of 4096-byte pages and a backup of 1024-byte pages, the
    // backup is first copied and rebuilt at 4096 beside the live file, and the copy becomes the
    // source.
    if (wanted > 0 && pageSize(src) != wanted) {
        sqlite3_close(src);
        src = nullptr;
        QString why;
        converted = withPageSize(file, wanted, m_db.connection().databaseName(), &why);
        if (converted.isEmpty())
            return outcome(BackupOutcome::Failed, QStringLiteral("无法转换备份文件的页面大小"), why);
        if (const QString w = openSource(converted); !w.isEmpty())
            return outcome(BackupOutcome::Failed, QStringLiteral("无法转换备份文件的页面大小"), w);
    }

    // Copies every page of the backup into the open connection in one write
    // transaction: other desks see the old data or the new, never a mixture,
    // and the file keeps its name, mode and open handles.
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", src, "main");
    if (!b)
        return outcome(BackupOutcome::Failed, QStringLiteral("数据还原失败"), QString::fromUtf8(sqlite3_errmsg(dest)));
    QElapsedTimer waited;
    waited.start();
    int rc;
    for (;;) {
        // -1 copies every remaining page in one step. BUSY or LOCKED is retried every 100 ms until
        // m_lockWaitMs has passed: at 5000 ms, about 50 tries.
        rc = sqlite3_backup_step(b, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited.elapsed() < m_lockWaitMs) {
            QThread::msleep(100);
            continue;
        }
        break;
    }
    // finish is called in each case; rc is the last step's result, so a wait that ran out reports
    // InUse and not a failure.
    sqlite3_backup_finish(b);
    const QString why = QString::fromUtf8(sqlite3_errstr(rc));
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return outcome(BackupOutcome::InUse, QStringLiteral("数据正在使用"), why);
    if (rc != SQLITE_DONE)
        return outcome(BackupOutcome::Failed, QStringLiteral("数据还原失败"), why);
    // After the copy, the program's tables are listed again and 用户管理 is read, to prove the
    // restored data can be used; a missing table is thrown as DbError so that it ends in the same
    // catch.
    try {
        const QStringList present = programTables();
        const QString missing = missingCoreTables(QSet<QString>(present.begin(), present.end()));
        if (!missing.isEmpty())
            throw DbError(QStringLiteral("DatabaseBackup::restoreFile"), QString(), QStringLiteral("缺少数据表：") + missing);
        m_db.scalar(QStringLiteral("select count(*) from 用户管理"), {}, "DatabaseBackup::restoreFile");
        // A backup made before the title index existed gets it now, not at the next start.
        TitleIndex::create(m_db);
        // The title index and the desk's functions are laid on the restored data now, before the
        // desk uses it.
        DeskFunctions::install(m_db);
    } catch (const DbError &e) {
        return outcome(BackupOutcome::Failed, QStringLiteral("还原后的数据无法读取"), e.details());
    }
    return outcome(BackupOutcome::Done, {});
}

BackupOutcome DatabaseBackup::restoreServer(const QString &file)
{
    const QString pgRestore = toolPath(QStringLiteral("pg_restore"));
    const QString psql = toolPath(QStringLiteral("psql"));
    // Both programs are found before anything else; psql runs the restore script.
    if (pgRestore.isEmpty() || psql.isEmpty())
        return outcome(BackupOutcome::Failed, QStringLiteral("找不到 PostgreSQL 客户端程序 pg_restore 或 psql"));
    // Unlike verifyServer, this uses the connection's environment, which psql needs to reach the
    // open database.
    const QProcessEnvironment env = serverEnvironment(m_db.connection());
    const ToolRun list = runTool(pgRestore, {QStringLiteral("--list"), file}, env, m_toolTimeoutMs);
    if (!list.ok())
        return outcome(BackupOutcome::BadFile, NotOurBackup, list.text());
    const ArchiveToc toc = parseToc(list.out);

    QString schema;
    QStringList present;
    // The schema and present tables are read, and other sessions are refused, before any temporary
    // file or script is made.
    try {
        schema = currentSchema();
        present = programTables();
        if (otherSessions() > 0)
            return outcome(BackupOutcome::InUse, QStringLiteral("数据正在使用"));
    } catch (const DbError &e) {
        return outcome(BackupOutcome::Failed, e.userMessage(), e.details());
    }
    // The archive's schema, taken from its 用户管理 entry, must equal the current one, because the
    // drops generated below name the current schema.
    if (toc.schema != schema)
        return outcome(BackupOutcome::BadFile, NotOurBackup,
                       QStringLiteral("备份的数据结构 %1 与当前数据库的 %2 不同").arg(toc.schema, schema));

    // The archive's own schema entry is left out: the schema exists already.
    QTemporaryFile listFile, preFile, scriptFile;
    // The three temporary files are removed automatically on every return.
    if (!listFile.open() || !preFile.open() || !scriptFile.open())
        return outcome(BackupOutcome::Failed, QStringLiteral("无法建立临时文件"));
    // So are the title index and what it is made of (the pg_trgm extension,
    // the pair function) and the desk's functions: they belong to the
    // program, not to the data, and are laid again after the restore where
    // this server allows (the live database keeps its own meanwhile).
    static const QRegularExpression schemaEntry(
        QStringLiteral(R"(^\d+;\s+\d+\s+\d+\s+(SCHEMA|COMMENT\s+-\s+SCHEMA|EXTENSION|COMMENT\s+-\s+EXTENSION)\s)"));
    // Matches function and index entries and captures the name up to '(': "1234; 1255 16400
    // FUNCTION public f(text) owner" gives f. The pair function, the desk's functions and the
    // server title indexes are left out of the list.
    static const QRegularExpression objectEntry(QStringLiteral(R"(^\d+;\s+\d+\s+\d+\s+(FUNCTION|INDEX)\s+\S+\s+([^\s(]+))"));
    // Each line not filtered out, including the listing's comment lines, goes into the list file
    // that --use-list reads.
    for (const QString &line : toc.lines) {
        if (schemaEntry.match(line).hasMatch())
            continue;
        if (const auto m = objectEntry.match(line); m.hasMatch()
            && (m.captured(1) == QStringLiteral("FUNCTION")
                    ? m.captured(2) == TitleIndex::pairFunction() || DeskFunctions::isDeskFunction(m.captured(2))
                    : TitleIndex::isServerIndex(m.captured(2))))
            continue;
        listFile.write(line.toUtf8() + '\n');
    }
    listFile.flush();

    // --use-list restricts the script to the kept entries. --no-owner and --no-privileges leave
    // ownership and grants to the connecting user. --file writes SQL instead of connecting, so
    // nothing has changed yet.
    const ToolRun script = runTool(pgRestore, {QStringLiteral("--use-list=") + listFile.fileName(), QStringLiteral("--no-owner"),
                                               QStringLiteral("--no-privileges"), QStringLiteral("--file=") + scriptFile.fileName(), file},
                                   env, m_toolTimeoutMs);
    if (script.timedOut)
        return outcome(BackupOutcome::Failed, timedOutText(script), script.text());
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
    // PostgreSQL reads a bare lock_timeout number as milliseconds, so m_lockWaitMs carries over as
    // it is; a desk holding a lock then raises SQLSTATE 55P03 instead of hanging.
    QString pre = QStringLiteral("set lock_timeout = %1;\n").arg(m_lockWaitMs);
    for (const QString &t : std::as_const(toDrop))
        pre += QStringLiteral("drop table if exists ") + d.identifier(schema) + QLatin1Char('.') + d.identifier(t) + QStringLiteral(" cascade;\n");
    // The trigger functions come back with the backup's tables (or not at
    // all, from a backup made before they existed).
    for (const QString &f : RowCounts::serverFunctions())
        pre += QStringLiteral("drop function if exists ") + d.identifier(schema) + QLatin1Char('.') + d.identifier(f) + QStringLiteral("() cascade;\n");
    preFile.write(pre.toUtf8());
    preFile.flush();

    // Both files run in order in one transaction. ON_ERROR_STOP makes the first error roll back
    // everything, drops included, and --no-psqlrc ignores the user's psql startup file.
    const ToolRun run = runTool(psql, {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--single-transaction"),
                                       QStringLiteral("--set=ON_ERROR_STOP=1"), QStringLiteral("--set=VERBOSITY=verbose"),
                                       QStringLiteral("--file=") + preFile.fileName(), QStringLiteral("--file=") + scriptFile.fileName()},
                                env, m_toolTimeoutMs);
    if (run.timedOut)
        return outcome(BackupOutcome::Failed, timedOutText(run) + QStringLiteral("，数据库保持原样"), run.text());
    if (!run.ok()) {
        // 55P03 is PostgreSQL's code for a lock that could not be had, reported as InUse; other
        // errors are Failed, and the transaction has left the database as it was.
        if (run.err.contains(QLatin1String("55P03")) || run.err.contains(QLatin1String("lock timeout")))
            return outcome(BackupOutcome::InUse, QStringLiteral("数据正在使用"), run.text());
        return outcome(BackupOutcome::Failed, QStringLiteral("数据还原失败，数据库保持原样"), run.text());
    }
    // Statements kept prepared on this connection name the tables just
    // dropped and made again.
    m_db.clearStatementCache();
    try {
        // As for the file, 用户管理 must be readable, and the title index and desk functions are laid
        // again on the new tables; any DbError reports the restored data as unreadable.
        m_db.scalar(QStringLiteral("select count(*) from 用户管理"), {}, "DatabaseBackup::restoreServer");
        TitleIndex::create(m_db);
        DeskFunctions::install(m_db);
    } catch (const DbError &e) {
        return outcome(BackupOutcome::Failed, QStringLiteral("还原后的数据无法读取"), e.details());
    }
    return outcome(BackupOutcome::Done, {});
}

} // namespace qandor
