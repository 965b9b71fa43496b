#pragma once

#include "data/lookups.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace qandor::ReaderRows {

// Loans not yet returned (books and magazines) whose `column` equals value.
int openLoans(Database &db, const QString &column, const QVariant &value, const char *where);

// Deletes exactly one row in one transaction. The row is claimed first
// (`claimSql`, an update of the row onto itself, with the same values), so
// a desk lending to that reader or saving a reader of that type finishes
// before `refusal` (run inside) counts what still uses the row and returns
// why the row must stay, or nothing. Every message (the refusal, the row
// gone as `goneMessage`, a database error) is shown after the rollback.
// True when deleted.
bool removeOne(Database &db, MessageSink &messages, const QString &claimSql, const QString &deleteSql, const QVariantList &values,
               const char *where, const QString &goneMessage, const std::function<QString(Database &)> &refusal);

} // namespace qandor::ReaderRows
