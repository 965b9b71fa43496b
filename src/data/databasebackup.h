#pragma once

#include "data/database.h"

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
    // temporary name in the target's folder, checked, then renamed. An
    // existing target is replaced only when `replace` is set; a failed
    // backup leaves no file under the final name.
    BackupOutcome backupTo(const QString &target, bool replace);
    // Checks that `file` is a sound backup of this system without touching
    // the database.
    BackupOutcome verify(const QString &file);
    // Replaces the data with the backup in `file`, after checking it. The
    // file kind keeps a safety copy of the replaced data (in the database
    // folder) until the restored data reads back; the server restores in one
    // transaction and refuses while other desks are connected.
    BackupOutcome restoreFrom(const QString &file);
    // Gives the space of deleted rows back. Throws DbError.
    void compact();
    // Sessions on the server database other than this program's and the
    // restore's (always 0 on the file). Throws DbError.
    int otherSessions();
    // The tables of this system present in the database.
    QStringList programTables();

    // How long a restore waits for other desks' locks, in milliseconds.
    void setLockWaitMs(int ms) { m_lockWaitMs = ms; }

private:
    BackupOutcome backupFile(const QString &temp);
    BackupOutcome backupServer(const QString &temp);
    BackupOutcome verifyFile(const QString &file);
    BackupOutcome verifyServer(const QString &file);
    BackupOutcome restoreFile(const QString &file);
    BackupOutcome restoreServer(const QString &file);
    QString currentSchema();

    Database &m_db;
    int m_lockWaitMs = 10000;
};

} // namespace qandor
