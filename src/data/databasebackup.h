#pragma once

#include "data/database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qandor {

// What a backup, a check of a backup file or a restore came to.
struct BackupOutcome {
    enum Status {
        Done,
        BadFile, // the file is not a sound backup of this system; nothing was touched
        InUse,   // other desks hold the database; nothing was touched
        Failed,  // the step failed; `reason` says why
    };
    Status status = Failed;
    QString reason;   // for the operator, when not Done
    QString details;  // what the tools or the database said
    QString summary;  // what the check found (tables, rows, versions)
    QString keptCopy; // restore: the backup of the data as it was before
    qint64 size = 0;  // bytes of the backup file written or read
    bool ok() const { return status == Done; }
};

// Backup, restore and compaction of the open database, with no window of
// its own. The stand-alone file is copied with VACUUM INTO and restored
// through SQLite's online backup API into the open connection (never by
// swapping files: other processes may have the file open in WAL mode). The
// server database is dumped with pg_dump in its custom format and restored
// with psql in one transaction. A backup is checked before it is reported,
// and a restore checks its file before it touches anything.
class DatabaseBackup {
public:
    explicit DatabaseBackup(Database &db);

    // The tables every backup of this system holds.
    static const QStringList &coreTables();
    // The application name the restore's own server session uses.
    static QString restoreApplicationName() { return QStringLiteral("qandor-restore"); }
    // Finds a PostgreSQL client program: on PATH, else the newest
    // /usr/lib/postgresql/*/bin. Empty when there is none.
    static QString toolPath(const QString &name);

    // Writes a proven copy of the database to `target`: made under a
    // temporary name in the target's folder, checked, flushed to disk with
    // its folder, then renamed, readable by the owner's group. The folder
    // must exist already (a missing one is an unmounted disk, not a place
    // to create). An existing target is replaced only when `replace` is set;
    // a failed backup leaves no file under the final name. Temporary files
    // of an earlier run that was killed are removed first.
    BackupOutcome backupTo(const QString &target, bool replace);
    // Checks that `file` is a sound backup of this system without touching
    // the database.
    BackupOutcome verify(const QString &file);
    // Replaces the data with the backup in `file`, after checking it. The
    // data as it was is first backed up into `keepFolder` under a dated
    // name (outcome.keptCopy) and kept there; without that copy nothing is
    // restored. The server restores in one transaction and refuses while
    // other desks are connected.
    BackupOutcome restoreFrom(const QString &file, const QString &keepFolder);
    // The name the copy of the data before a restore at `when` gets.
    static QString keptCopyName(const QDateTime &when, bool server);
    // Gives the space of deleted rows back. Throws DbError.
    void compact();
    // Sessions on the server database other than this program's and the
    // restore's (always 0 on the file). Throws DbError.
    int otherSessions();
    // The tables of this system present in the database.
    QStringList programTables();

    // How long a restore waits for other desks' locks, in milliseconds.
    void setLockWaitMs(int ms) { m_lockWaitMs = ms; }
    // How long pg_dump, pg_restore or psql may run before it is stopped.
    void setToolTimeoutMs(int ms) { m_toolTimeoutMs = ms; }
    static constexpr int DefaultToolTimeoutMs = 60 * 60 * 1000;

private:
    BackupOutcome backupFile(const QString &temp);
    BackupOutcome backupServer(const QString &temp);
    // `forRestore` also asks for the built-in operator: without it nobody
    // could log in to the restored data.
    BackupOutcome check(const QString &file, bool forRestore);
    BackupOutcome verifyFile(const QString &file, bool forRestore);
    BackupOutcome verifyServer(const QString &file, bool forRestore);
    BackupOutcome restoreFile(const QString &file);
    BackupOutcome restoreServer(const QString &file);
    QString currentSchema();

    Database &m_db;
    int m_lockWaitMs = 10000;
    int m_toolTimeoutMs = DefaultToolTimeoutMs;
};

} // namespace qandor
