/*
 * Runs the main window's maintenance commands through the hub's database, settings and message
 * sink, with the file choice left to the Chooser callbacks. Backup and restore first make the
 * configured backup folder ready, then hand the work to DatabaseBackup and turn its BackupOutcome
 * into a message. Compaction and initialisation delegate to DatabaseBackup and DataInitialiser.
 * processEvents, when set, is called just before each long step. A command returns false on cancel
 * or failure after telling the operator why, except for a cancelled file choice, which shows
 * nothing.
 */
#include "app/maintenancecommands.h"
#include "app/datamaintenance.h"
#include "app/hub.h"
#include "data/databasebackup.h"

#include <QDir>
#include <QFileInfo>

namespace qandor {

QString MaintenanceCommands::extension() const
{
    // The extension follows the database kind, and both the choosers and withExtension receive it.
    return m_hub.db()->isServer() ? QStringLiteral("SQLBAK") : QStringLiteral("BAK");
}

QString MaintenanceCommands::defaultBackupFile(const QString &backupPath, const QDate &day, const QString &extension)
{
    // The ISO date whatever the locale: a short date with "/" is no file name.
    return QDir(backupPath).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("数据库备份文件.") + extension);
}

QString MaintenanceCommands::withExtension(const QString &name, const QString &extension)
{
    // The comparison ignores case, so "x.bak" with BAK is kept as it is, while "x" becomes
    // "x.BAK".
    if (name.right(extension.size()).toUpper() == extension.toUpper())
        return name;
    return name + QLatin1Char('.') + extension;
}

QString MaintenanceCommands::backupFolderProblem(const QString &folder)
{
#ifndef Q_OS_WIN
    const QString t = folder.trimmed();
    // A path whose second character is a colon after a letter, as in a Windows drive path, is
    // reported here before mkpath could create a folder named after it.
    if (t.size() >= 2 && t.at(1) == QLatin1Char(':') && t.at(0).isLetter())
        return QStringLiteral("数据备份路径“%1”是Windows盘符路径（可能来自旧的安装），在本机无效，"
                              "请在“系统参数设置”中重新选择数据备份路径")
            .arg(t);
#else
    // On Windows such paths are valid, so nothing is reported.
    Q_UNUSED(folder);
#endif
    return {};
}

bool MaintenanceCommands::prepareBackupFolder(const QString &folder, QString *why)
{
    // why is written without a null check, so callers must pass a string to fill.
    if (const QString problem = backupFolderProblem(folder); !problem.isEmpty()) {
        *why = problem;
        return false;
    }
    // mkpath also succeeds when the folder already exists, so this only fails when the folder
    // cannot be created.
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("无法建立数据备份文件夹：") + QDir::toNativeSeparators(folder);
        return false;
    }
    return true;
}

bool MaintenanceCommands::backup(const QDate &today)
{
    const QString ext = extension();
    // The dialog opens in the configured folder; a folder typed elsewhere
    // must exist already.
    QString why;
    // The folder is made ready before the chooser opens, so the suggested file lies in an existing
    // folder.
    if (!prepareBackupFolder(m_hub.g.backupPath, &why)) {
        m_hub.messages().showError(QStringLiteral("备份失败：") + why, QString());
        return false;
    }
    // Without a save chooser the file stays empty and the command ends as if cancelled.
    QString file = chooseSaveFile ? chooseSaveFile(QStringLiteral("数据备份："), defaultBackupFile(m_hub.g.backupPath, today, ext), ext)
                                  : QString();
    if (file.isEmpty())
        return false;
    file = withExtension(file, ext);
    // Whether the file existed is both asked about and passed on to backupTo.
    const bool exists = QFileInfo::exists(file);
    if (exists
        && !m_hub.messages().ask(QStringLiteral("已有同名备份文件：\n\n") + QDir::toNativeSeparators(file)
                                     + QStringLiteral("\n\n是否替换原有备份文件？"),
                                 QuestionKind::YesNo))
        return false;
    if (processEvents)
        processEvents();
    // processEvents runs after the question has closed and before this step.
    const BackupOutcome o = DatabaseBackup(*m_hub.db()).backupTo(file, exists);
    if (!o.ok()) {
        // What went wrong, so the operator knows where to look.
        m_hub.messages().showError(QStringLiteral("备份失败：") + o.reason, o.details);
        return false;
    }
    // The file is the operator's now: no exit backup may replace it.
    try {
        // If set.ini names this same file as the last exit backup, that entry is cleared. A
        // missing set.ini or an IniError leaves the entry as it is, and the backup still counts as
        // done.
        if (m_hub.ini.iniFileExists() && m_hub.ini.readString(QStringLiteral("SYSPARAMETER"), LastExitBackupKey) == file)
            m_hub.ini.writeString(QStringLiteral("SYSPARAMETER"), LastExitBackupKey, QString());
    } catch (const IniError &) {
    }
    m_hub.messages().inform(QStringLiteral("备份成功！\n\n") + QDir::toNativeSeparators(file));
    return true;
}

bool MaintenanceCommands::restore()
{
    const QString ext = extension();
    // The open chooser is given the backup folder rather than a suggested file name.
    const QString file = chooseOpenFile ? chooseOpenFile(QStringLiteral("数据还原："), m_hub.g.backupPath, ext) : QString();
    if (file.isEmpty())
        return false;
    if (!m_hub.messages().ask(QStringLiteral("是否确定要以：\n\n") + QDir::toNativeSeparators(file) + QStringLiteral("\n\n为数据源还原数据？"),
                              QuestionKind::YesNo))
        return false;
    if (processEvents)
        processEvents();
    QString why;
    // The folder check comes after the question because restoreFrom keeps a copy of the current
    // data in that folder. A failure here stops before any data changes.
    if (!prepareBackupFolder(m_hub.g.backupPath, &why)) {
        m_hub.messages().showError(QStringLiteral("数据还原失败：") + why + QStringLiteral("（还原前须先备份当前数据），当前数据未作任何改动！"),
                                   QString());
        return false;
    }
    const BackupOutcome o = DatabaseBackup(*m_hub.db()).restoreFrom(file, m_hub.g.backupPath);
    // Done, InUse and BadFile each return with their own message. Failed falls through to the
    // generic failure message after the switch.
    switch (o.status) {
    case BackupOutcome::Done:
        m_hub.messages().inform(QStringLiteral("数据还原完成,软件将重新启动！\n\n还原前的数据已备份为：\n")
                                + QDir::toNativeSeparators(o.keptCopy));
        return true;
    case BackupOutcome::InUse:
        m_hub.messages().warn(QStringLiteral("数据正在使用，请先把各个客户端的应用程序先关闭了才能进行数据还原！"));
        return false;
    case BackupOutcome::BadFile:
        m_hub.messages().showError(o.reason + QStringLiteral("，数据没有还原，当前数据未作任何改动！"), o.details);
        return false;
    case BackupOutcome::Failed:
        break;
    }
    m_hub.messages().showError(QStringLiteral("数据还原失败：") + o.reason, o.details);
    return false;
}

bool MaintenanceCommands::compact()
{
    if (processEvents)
        processEvents();
    // Only DbError is caught, and its details go into the error message for the operator.
    try {
        DatabaseBackup(*m_hub.db()).compact();
    } catch (const DbError &e) {
        m_hub.messages().showError(QStringLiteral("数据压缩失败，原因可能是因为当前数据库文件以其他方式被打开！"), e.details());
        return false;
    }
    m_hub.messages().inform(QStringLiteral("数据数据库文件压缩成功！"));
    return true;
}

bool MaintenanceCommands::initialise(const ProgressFn &progress)
{
    // The initialiser gets the hub's message sink and reports through it itself; its result is
    // passed on unchanged.
    return DataInitialiser(*m_hub.db(), m_hub.messages()).run(progress);
}

} // namespace qandor
