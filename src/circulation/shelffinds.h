#pragma once

#include "circulation/deskcommon.h"
#include "data/database.h"

#include <QDate>
#include <optional>

namespace qandor {

struct ShelfFindOutcome {
    bool ok = false;
    QString message; // what was done, or why nothing was
};

// Copies found on the shelf that the catalogue says are elsewhere: a lost
// copy (遗失) found again, and a copy still shown as lent (借出) though it
// is on the shelf — its reader may have returned it long ago, so the loan
// is closed with the charges waived or counted up to a day the operator
// names, never as of today. Each is one transaction with a row in 盘点日志
// (who, when, why). Throw DbError after the rollback.
namespace ShelfFinds {

// "找回": 遗失 back to 在馆.
ShelfFindOutcome foundAgain(Database &db, DeskSql::ItemKind kind, const QString &number, const QString &note,
                            const QString &operatorName);

// Closes the open loan of a copy found on the shelf. `returnedOn` empty:
// rent and fine waived, the loan closed today; a day: charged as if
// returned that day (not before the loan, not after today).
ShelfFindOutcome returnFoundOnShelf(Database &db, DeskSql::ItemKind kind, const QString &number, std::optional<QDate> returnedOn,
                                    const QString &note, const QString &operatorName, const QDate &today = QDate::currentDate());

} // namespace ShelfFinds
} // namespace qandor
