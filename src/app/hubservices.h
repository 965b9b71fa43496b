#pragma once

#include "app/sysparams.h"
#include "catalogue/catalogueservices.h"
#include "data/database.h"
#include "widgets/gridstyle.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class QLabel;
class QTableView;
class QTreeWidget;
class QWidget;

namespace qandor {

// Small services every screen reaches through the hub. They take what they
// need (the database, a widget) so tests call them without a hub or a screen.
// Database errors propagate to the caller.

// The SysParameter row, or the defaults when the table has none. The
// library's name goes to the heads of printouts as well.
void loadSysParameter(Database &db, SysParams &params);
// The main window's caption: the library's name before the program's.
QString mainWindowTitle(const SysParams &params);

// Open-loan counts and holders are the desk's (DeskSql::loanCount, DeskSql::holder).

// The stored photo (JPEG bytes) of a reader; nothing when the reader does
// not exist. Showing it is the caller's business.
std::optional<QByteArray> loadReaderPhoto(Database &db, const QString &readerNum);

// The 包租 flag of a reader type; false when there is no such type.
bool isRentalType(Database &db, const QString &typeName);

// The date moved forward by that many calendar months, plus one day.
QDate monthsLater(int months, const QDate &date);

// "'" replaced by the full-width "’" (texts taken from web pages).
QString escapeQuotes(const QString &text);

// "yyyy年MM月dd日 hh时mm分".
QString nowText(const QDateTime &now);
void showNow(QLabel *label);

// Label at the left, controls from the right edge leftwards, 10 pixels apart.
void arrangeToolPanel(QWidget *panel, QWidget *label, const QList<QWidget *> &controls);

// "第 n 条记录(共 m 条)": current n and total m; a missing or unreadable
// number counts as 1.
void parseRecordPosition(const QString &text, int &total, int &current);

// The card reader: there is no device; always the fixed number.
bool readCard(QString &cardNumber);

// The server's date and time, or the local date when the database has no
// clock of its own or asking fails.
QDateTime serverDate(Database &db);

} // namespace qandor
