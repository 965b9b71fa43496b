#pragma once

#include "circulation/deskcommon.h"

#include <QDate>
#include <QString>

namespace qandor {

// Reservations of copies on the shelf (预定记录): a reader reserves a copy
// "在馆", it becomes "预定" until the reader fetches it at the desk, cancels,
// or the reservation lapses after three days.
namespace Reservations {

// Days a waiting reservation holds its copy: reserved on day d, it lapses
// when the sweep runs on day d + 4 (预定日期 more than three days ago).
inline constexpr int HoldDays = 3;
inline constexpr int DefaultReaderLimit = 3; // waiting reservations a reader may hold

// The last day a reservation made on `day` may be fetched.
inline QDate pickUpDeadline(const QDate &day) { return day.addDays(HoldDays); }

// A copy on the shelf: "在馆" or no status at all.
inline constexpr const char *OnShelfCondition = "(状态 is null or trim(状态)='' or 状态='在馆')";
// A copy readers may see and reserve: no security level, or "公开".
inline constexpr const char *PublicCondition = "(密级 is null or trim(密级)='' or 密级='公开')";

struct Result {
    bool ok = false;
    QString message; // the reader's words, success or refusal
};

// Reserves one copy for a reader in one transaction: the reader row is
// claimed first (the desks' lock order), the card must be "正常", the
// reader may hold at most `limit` waiting reservations, and the copy is
// claimed with a conditional update from on the shelf to "预定": of two
// readers (or a desk lend) racing for the same copy exactly one wins.
// Throws DbError; a refusal is returned with nothing written.
Result reserve(Database &db, ItemKind kind, const QString &readerNum, const QString &itemNum, const QDate &today, int limit);

// Cancels one waiting reservation of that reader: the row becomes "失效" and
// the copy goes back to "在馆" only while it is still "预定" and no other
// waiting reservation holds it. Throws DbError.
Result cancel(Database &db, const QString &readerNum, qint64 reservationId, const QDate &today);

} // namespace Reservations

// Reservations made before serverDate - 3 days become "失效"; a still
// reserved copy goes back on the shelf. Returns the number of reservations.
int expireReservations(Database &db, const QDate &serverDate);

} // namespace qandor
