#pragma once

#include "circulation/itemterms.h"
#include "data/pagequery.h"

#include <QDate>

namespace qandor {

// The loans of one kind past their due date and not returned: 状态 "未还"
// and 应还日期 before the day the list was opened (a loan due that day is
// not overdue yet). The list can be large, so it is read in batches in ID
// order as the grid scrolls; the day is fixed when the list is made.
class OverdueList {
public:
    OverdueList(Database &db, ItemKind kind, const QDate &today = QDate::currentDate());

    ItemKind kind() const { return m_kind; }
    const QDate &today() const { return m_today; }

    // Result columns of every batch, ID first.
    QStringList fields() const;
    // How many loans are overdue.
    int count() const;
    // Up to `limit` overdue loans after the loan `afterId` (0: from the first).
    QList<QVariantList> rowsAfter(qint64 afterId, int limit) const;

    static constexpr int BatchSize = 200;

private:
    QString where() const;

    Database &m_db;
    ItemKind m_kind;
    QDate m_today;
};

} // namespace qandor
