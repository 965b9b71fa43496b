#pragma once

#include "circulation/reservations.h" // expireReservations, run at start-up
#include "data/lookups.h"
#include "data/inifile.h"

#include <QDate>
#include <functional>

namespace qandor {

class Hub;

// Progress of a long step: done of total rows; the return value asks to
// stop (false = keep going). Steps that must finish ignore the request.
using ProgressFn = std::function<bool(int done, int total, const QString &caption)>;

inline const QString UpgradeCaption = QStringLiteral("正在升级数据库，请稍后......");

// Brings an older database up to the current schema and converts the ISBN
// and ISSN columns; safe to run on every start. The schema steps are one
// transaction. The one-time rewrite of every ISBN runs after it in batches
// of its own (other desks are never held up by it for long; rows that
// would not change are not written) and is remembered in set.ini
// (UPDATE/ISBN) once complete. On the file kind, dates written as text in
// another form ("2024-3-1", by outside programs) are rewritten as
// yyyy-MM-dd. Returns what the operator should be told: repeated numbers
// that keep a unique index from being built, dates rewritten or not
// readable. Throws DbError.
QStringList upgradeDatabase(Database &db, IniFile &ini, const ProgressFn &progress = {});

// The file kind: every date column whose text is not yyyy-MM-dd[...] but can
// be read as a date ("2024-3-1", "2024/03/01 8:30") rewritten as ISO text.
// Returns the lines to report (rewritten counts, unreadable values).
// The whole database is read once per desk; after that a start looks only
// at the reservations still waiting, the rows outside programs keep
// writing, so a start stays short in a library of millions of loans.
enum class TextDateScope { EveryTable, WaitingReservations };
QStringList normaliseTextDates(Database &db, TextDateScope scope = TextDateScope::EveryTable);

// Expires reader cards whose term ended on or before `today` and prepaid
// readers with nothing left, then the open top-ups of expired prepaid
// readers. Returns the number of readers set to "过期".
int expireReaders(Database &db, const QDate &today);

// The overdue lists open after login when the parameters ask for them.
void armOverdueWarnings(Hub &hub);

// set.ini SYSPARAMETER key naming the file the last exit backup wrote: the
// only file an automatic backup may replace.
inline const QString LastExitBackupKey = QStringLiteral("LASTEXITBACKUP");

// The file a backup made on `day` goes to.
QString exitBackupFile(const QString &backupPath, const QDate &day, bool server);

enum class BackupResult { Skipped, Done, Failed };

// The backup when the program ends (SYSPARAMETER/BACKUPONEXIT = 1): the
// proven backup of the menu, of the stand-alone file or, when this machine
// is the server, of the server database. A failure is reported to the
// operator.
BackupResult backupOnExit(Hub &hub, const QDate &today = QDate::currentDate());

} // namespace qandor
