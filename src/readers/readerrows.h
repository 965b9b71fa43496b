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
// before `allowed` (run inside, showing its own refusal) counts what still
// uses the row. When the row is gone the operator sees `goneMessage`;
// database errors are shown. True when deleted.
bool removeOne(Database &db, MessageSink &messages, const QString &claimSql, const QString &deleteSql, const QVariantList &values,
               const char *where, const QString &goneMessage, const std::function<bool(Database &)> &allowed);

} // namespace qandor::ReaderRows
