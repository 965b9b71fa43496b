/*
 * Gathers one day's desk figures with a series of count and sum queries. Most of them are bounded
 * to the half-open range from the day to the next day. compute fills a local result and copies it
 * to m_result only when every query succeeds. When a database error occurs it is shown through the
 * message sink, and the earlier figures stay in place.
 */
#include "reports/dayfigures.h"

#include "data/database.h"
#include "data/messagesink.h"
#include "data/statuswords.h"

#include <QSqlQuery>

namespace qandor {

DayFigures::DayFigures(Database &db, MessageSink &messages)
    : m_db(db)
    , m_messages(messages)
{
}

bool DayFigures::compute()
{
    const Dialect &d = m_db.dialect();
    // today() is read once, so every query uses the same day even if midnight passes during
    // compute.
    const QDate day = today();
    // A whole day: a stored value with a time of day still counts on its day.
    const QVariantList dayBinds{day, day.addDays(1)};
    // Counts the rows of a table whose date column falls in [day, day+1). A value at 23:59 on the
    // day is counted, and a value at 00:00 the next day is not.
    auto count = [&](const QString &table, const QString &dateColumn) {
        return m_db.scalar(QStringLiteral("select ") + d.countOrZero(QStringLiteral("id")) + QStringLiteral(" from ") + table
                               + QStringLiteral(" where ") + dateColumn + QStringLiteral(">=? and ") + dateColumn + QStringLiteral("<?"),
                           dayBinds, "DayFigures::count")
            .toLongLong();
    };
    // This count is not limited to the day. It counts every loan still open whose due date is
    // strictly before today: a loan due yesterday is counted, and one due today is not.
    auto overdue = [&](const QString &table) {
        return m_db.scalar(QStringLiteral("select ") + d.countOrZero(QStringLiteral("id")) + QStringLiteral(" from ") + table
                               + QStringLiteral(" where 应还日期<? and 状态=?"),
                           {day, Status::Loan::Open}, "DayFigures::overdue")
            .toLongLong();
    };
    // Returns of one loan table: count, rent, fines.
    auto returned = [&](const QString &table, qint64 &n, Money &rent, Money &fines) {
        // The count is assigned, but rent and fines are added with +=, so the book and magazine
        // calls add into the same two totals.
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + d.countOrZero(QStringLiteral("id")) + QLatin1Char(',')
                                    + d.moneySumOrZero(QStringLiteral("借阅租金")) + QLatin1Char(',')
                                    + d.moneySumOrZero(QStringLiteral("超期罚金")) + QStringLiteral(" from ") + table
                                    + QStringLiteral(" where 实还日期>=? and 实还日期<?"),
                                dayBinds, "DayFigures::returned");
        // With no result row, the count is left unchanged and nothing is added.
        if (q.next()) {
            n = q.value(0).toLongLong();
            rent += Money::fromVariant(q.value(1));
            fines += Money::fromVariant(q.value(2));
        }
    };

    // Starts from zeros, so a table with no rows for the day shows 0.
    DayFiguresResult r;
    try {
        r.newBooks = count(QStringLiteral("图书资料"), QStringLiteral("入库时间"));
        r.newMagazines = count(QStringLiteral("期刊资料"), QStringLiteral("入库时间"));
        {
            // New readers and their deposits come from one query over the card-issue date.
            QSqlQuery q = m_db.exec(QStringLiteral("select ") + d.countOrZero(QStringLiteral("id")) + QLatin1Char(',')
                                        + d.moneySumOrZero(QStringLiteral("押金"))
                                        + QStringLiteral(" from 读者资料 where 办证日期>=? and 办证日期<?"),
                                    dayBinds, "DayFigures::readers");
            if (q.next()) {
                r.newReaders = q.value(0).toLongLong();
                r.deposits = Money::fromVariant(q.value(1));
            }
        }
        r.booksLent = count(QStringLiteral("图书借阅信息"), QStringLiteral("借出日期"));
        returned(QStringLiteral("图书借阅信息"), r.booksReturned, r.rent, r.fines);
        r.booksOverdue = overdue(QStringLiteral("图书借阅信息"));
        r.magazinesLent = count(QStringLiteral("期刊借阅信息"), QStringLiteral("借出日期"));
        returned(QStringLiteral("期刊借阅信息"), r.magazinesReturned, r.rent, r.fines);
        r.magazinesOverdue = overdue(QStringLiteral("期刊借阅信息"));
        // Prepaid top-ups are added into rent after both loan tables have contributed.
        r.rent += Money::fromVariant(m_db.scalar(QStringLiteral("select ") + d.moneySumOrZero(QStringLiteral("充值金额"))
                                                     + QStringLiteral(" from 包租充值 where 充值日期>=? and 充值日期<?"),
                                                 dayBinds, "DayFigures::topUps"));
    } catch (const DbError &e) {
        // Reached when any of the database calls above throws; m_result keeps its previous value.
        m_messages.showDbError(e);
        return false;
    }
    m_result = r;
    return true;
}

} // namespace qandor
