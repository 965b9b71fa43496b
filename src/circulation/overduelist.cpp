/*
 * Reads the overdue loans of one kind from the kind's loan table, either counting them or fetching
 * one batch at a time ordered by ID. count and rowsAfter share the clause from where() and bind
 * the same open status and fixed day. Because of this, the count agrees with the rows that paging
 * returns.
 */
#include "circulation/overduelist.h"
#include "data/statuswords.h"

#include <QSqlQuery>

namespace qandor {

OverdueList::OverdueList(Database &db, ItemKind kind, const QDate &today) : m_db(db), m_kind(kind), m_today(today) {}

QStringList OverdueList::fields() const
{
    const ItemTerms &k = itemTerms(m_kind);
    // ID comes first, and the two dates sit at indexes 9 and 10, which rowsAfter converts by
    // position.
    return {QStringLiteral("ID"),       QStringLiteral("状态"),     QStringLiteral("读者编号"), QStringLiteral("姓名"),
            QStringLiteral("性别"),     QStringLiteral("读者类型"), k.numberColumn,             k.titleColumn,
            QStringLiteral("标准ISBN"), QStringLiteral("借出日期"), QStringLiteral("应还日期")};
}

QString OverdueList::where() const
{
    return QStringLiteral(" from ") + itemTerms(m_kind).loanTable + QStringLiteral(" where 状态=? and 应还日期<?");
}

int OverdueList::count() const
{
    return m_db.scalar(QStringLiteral("select count(*)") + where(), {Status::Loan::Open, m_today}, "OverdueList::count").toInt();
}

QList<QVariantList> OverdueList::rowsAfter(qint64 afterId, int limit) const
{
    const QStringList f = fields();
    // Keyset paging: each batch continues after the last ID already read, so an afterId of 0
    // starts from the beginning.
    QSqlQuery q = m_db.exec(QStringLiteral("select ") + f.join(QLatin1Char(',')) + where() + QStringLiteral(" and ID>? order by ID")
                                + m_db.dialect().limit(limit),
                            {Status::Loan::Open, m_today, afterId}, "OverdueList::rows");
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < f.size(); ++i) {
            const QVariant v = q.value(i);
            // Dates as dates on both kinds (the file stores ISO text).
            row << (i >= 9 ? QVariant(toDate(v)) : v);
        }
        out << row;
    }
    return out;
}

} // namespace qandor
