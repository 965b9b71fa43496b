#pragma once

#include <QStringList>
#include <QTextStream>
#include <memory>

namespace qandor {

// The program's commands without a window ("qandor <command> ..."). True
// when `firstArgument` names one (or asks for help): the program then runs
// runCommandLine instead of opening its windows.
bool isCommandLine(const char *firstArgument);
// Runs the command in `args` (without the program name); the exit code.
int runCommandLine(const QStringList &args, QTextStream &out, QTextStream &err);

// "qandor backup [FILE|FOLDER]": a proven backup of the database set.ini
// names, for a nightly job. Without a file the screen's default name goes
// into the folder given or the backup folder, time-stamped when that name
// is taken; an existing file is never replaced, and a folder that is not
// there is refused (only the configured backup folder is created). The
// database file is opened read-only. Exit code 0 only when the backup was
// written, checked and flushed to disk.
int backupCommand(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err);

// "qandor import marc-books|marc-magazines FILE [options]": the MARC import
// of the screens, for files that arrive every night. Exit code 0 only when
// records were imported and the database took every slice.
int importCommand(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err);

// "qandor init": lays the data folder (database/, backup/), set.ini from
// the template and the database set.ini names (the schema into an empty
// one) and exits; what exists is left as it is. For an installation, and
// for scripts that need a library without opening the window.
int initCommand(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err);
// "qandor stocktake load NAME FILE": a handheld collector's file of copy
// numbers applied as scans of the open stocktake NAME, as the scan screen
// does. Exit code 0 when every line was applied, 3 when some lines could
// not be read (each named by its number, the rest applied), 1 on errors.
int stocktakeCommand(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err);

class Database;
// The database set.ini names, only when it exists; nullptr with the reason
// written to `err` otherwise. `readOnly` opens the stand-alone file for
// reading only (no journal-mode change, no write).
std::unique_ptr<Database> openConfiguredDatabase(const QString &appPath, QTextStream &err, bool readOnly = false);

} // namespace qandor
