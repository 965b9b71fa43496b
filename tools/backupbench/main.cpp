// qandor-backup-bench: times the program's own backup and restore of a
// library database against a plain file copy, and prints Markdown rows.
//   qandor-backup-bench --file lib.db --out /tmp/backups [--label large]
//   qandor-backup-bench --server --dbname bench --out /tmp/backups   # QANDOR_TEST_PG* for the server
#include "data/database.h"
#include "data/databasebackup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using namespace qandor;

namespace {
// Bytes to mebibytes with one decimal: 1572864 gives 1.5.
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1); }
} // namespace

// Returns 2 when options are missing, 1 when opening, copying, backing up, checking or restoring
// fails, and 0 after every row has been printed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({QStringLiteral("file"), QStringLiteral("SQLite 数据库文件"), QStringLiteral("path")});
    p.addOption({QStringLiteral("server"), QStringLiteral("PostgreSQL（QANDOR_TEST_PG* 环境变量）")});
    // --dbname defaults to dbdat and --label to -, so both can be left out.
    p.addOption({QStringLiteral("dbname"), QStringLiteral("服务器上的数据库"), QStringLiteral("name"), QStringLiteral("dbdat")});
    p.addOption({QStringLiteral("out"), QStringLiteral("备份文件夹"), QStringLiteral("folder")});
    p.addOption({QStringLiteral("label"), QStringLiteral("表中的规模名称"), QStringLiteral("text"), QStringLiteral("-")});
    p.process(app);
    QTextStream out(stdout), err(stderr);
    const bool server = p.isSet(QStringLiteral("server"));
    // --out is always required, --file only without --server.
    if ((!server && !p.isSet(QStringLiteral("file"))) || !p.isSet(QStringLiteral("out"))) {
        err << p.helpText();
        return 2;
    }
    QString why;
    std::unique_ptr<Database> db;
    if (server) {
        ServerParams sp;
        sp.host = qEnvironmentVariable("QANDOR_TEST_PGHOST");
        // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number.
        sp.port = qEnvironmentVariableIntValue("QANDOR_TEST_PGPORT");
        sp.user = qEnvironmentVariable("QANDOR_TEST_PGUSER");
        sp.database = p.value(QStringLiteral("dbname"));
        db = Database::openServer(sp, &why);
    } else {
        db = Database::openFile(p.value(QStringLiteral("file")), &why);
    }
    if (!db) {
        err << why << '\n';
        return 1;
    }
    const QString folder = p.value(QStringLiteral("out"));
    // Creates the output folder and any missing parents.
    QDir().mkpath(folder);
    const QString backend = server ? QStringLiteral("postgres") : QStringLiteral("sqlite");
    const QString label = p.value(QStringLiteral("label"));
    // Prints one Markdown row of label, backend, step, seconds with one decimal and size in MiB,
    // or - for a size of 0; e.g. ms 2400 and 1572864 bytes print 2.4 and 1.5. Each row is flushed
    // at once, so it appears while later steps still run.
    auto row = [&](const QString &what, qint64 ms, qint64 bytes) {
        out << "| " << label << " | " << backend << " | " << what << " | " << QString::number(double(ms) / 1000.0, 'f', 1)
            << " | " << (bytes > 0 ? megabytes(bytes) : QStringLiteral("-")) << " |\n";
        out.flush();
    };
    QElapsedTimer t;

    if (!server) {
        // The plain copy a byte-for-byte backup would make (after folding the
        // write-ahead log in, so the file alone holds everything).
        db->exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        const QString copy = QDir(folder).filePath(QStringLiteral("plain-copy.db"));
        // QFile::copy does not overwrite an existing file, so any leftover from an earlier run is
        // removed first.
        QFile::remove(copy);
        t.start();
        if (!QFile::copy(p.value(QStringLiteral("file")), copy)) {
            err << "copy failed\n";
            return 1;
        }
        // The copy's size is the reference the backup's size is compared with.
        row(QStringLiteral("文件复制（cp）"), t.elapsed(), QFileInfo(copy).size());
        QFile::remove(copy);
    }

    DatabaseBackup backup(*db);
    // The backup file name follows the backend: .SQLBAK for the server, .BAK for a file.
    const QString file = QDir(folder).filePath(server ? QStringLiteral("bench.SQLBAK") : QStringLiteral("bench.BAK"));
    QFile::remove(file);
    t.start();
    // The clock is read before the result is checked, so a failing backup is timed too, but it
    // exits without a row.
    const BackupOutcome made = backup.backupTo(file, false);
    const qint64 backupMs = t.elapsed();
    if (!made.ok()) {
        err << made.reason << '\n' << made.details << '\n';
        return 1;
    }
    row(QStringLiteral("数据备份（含检查）"), backupMs, made.size);

    t.start();
    // The check is timed on its own and its row is printed before the result is looked at; a
    // failed check exits with 1 and no message.
    const BackupOutcome checked = backup.verify(file);
    row(QStringLiteral("其中：备份文件检查"), t.elapsed(), 0);
    if (!checked.ok())
        return 1;

    t.start();
    // The restore first backs up the data it replaces (kept beside the file).
    const BackupOutcome restored = backup.restoreFrom(file, folder);
    const qint64 restoreMs = t.elapsed();
    if (!restored.ok()) {
        err << restored.reason << '\n' << restored.details << '\n';
        return 1;
    }
    // The row has no size, because a restore makes no new backup file to measure.
    row(QStringLiteral("数据还原（含检查与还原前备份）"), restoreMs, 0);
    // Removes the backup and the pre-restore copy the restore reported, so only the output folder
    // itself remains from the run.
    QFile::remove(file);
    QFile::remove(restored.keptCopy);
    return 0;
}
