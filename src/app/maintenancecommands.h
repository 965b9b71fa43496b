#pragma once

#include "app/housekeeping.h"

#include <QDate>
#include <QString>
#include <functional>

namespace qandor {

class Hub;

// The maintenance commands of the main window without their windows:
// backup, restore, compaction and initialisation, with the file choice,
// questions and messages of each. File dialogs come through the two
// choosers (the program's give file dialogs; tests give names).
class MaintenanceCommands {
public:
    explicit MaintenanceCommands(Hub &hub) : m_hub(hub) {}

    // A file to write or read, or empty when the operator cancelled.
    // `title`, the folder or suggested file, and the extension (BAK or SQLBAK).
    using Chooser = std::function<QString(const QString &title, const QString &suggested, const QString &extension)>;
    Chooser chooseSaveFile;
    Chooser chooseOpenFile;
    // Lets the window repaint before a long step.
    std::function<void()> processEvents;

    // "数据备份": true when a proven backup was written.
    bool backup(const QDate &today = QDate::currentDate());
    // "数据还原": true when the data was replaced and the program must restart.
    // The data as it was is kept in the backup folder, named in the message.
    bool restore();
    // "数据压缩": true when done.
    bool compact();
    // "数据初始化": true when the data was emptied and the program must restart.
    bool initialise(const ProgressFn &progress = {});

    // BAK for the stand-alone file, SQLBAK for the server.
    QString extension() const;
    // The default backup file: the ISO date and "数据库备份文件" in the backup folder.
    static QString defaultBackupFile(const QString &backupPath, const QDate &day, const QString &extension);
    // `name` with ".<extension>" appended unless it already ends in the extension.
    static QString withExtension(const QString &name, const QString &extension);
    // Why `folder` cannot hold backups on this machine (a drive-letter path
    // carried over from an old installation), or empty.
    static QString backupFolderProblem(const QString &folder);
    // The configured backup folder made ready: checked, and created when
    // missing (only this folder is ever created). False with the reason.
    static bool prepareBackupFolder(const QString &folder, QString *why);

private:
    Hub &m_hub;
};

} // namespace qandor
