/*
 * Holds the return rules for one kind of item. It loads the reader's open loans, with rent and
 * fine computed for each loan on the day of the call-up, keeps ticks on them, totals the ticked
 * charges, and closes the ticked loans in one write. The call-up day is kept in m_calledUpOn. If
 * the date has changed before returnBooks, the list is reloaded with the old ticks and nothing is
 * written, so charges are always stored for the day they were computed. The write runs as client
 * SQL, through returnAll, or as one server function, through returnOnServer; both report a refused
 * copy in the same way.
 */
#include "circulation/returndesk.h"
#include "circulation/itemterms.h"
#include "data/statuswords.h"
#include "data/deskfunctions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace qandor {

DeskOutcome ReturnDesk::loadOpenLoans(const QString &text, LoanLookup kind)
{
    const QString typed = text.trimmed();
    const QDate day = today();
    const ItemTerms &k = itemTerms(m_kind);
    QList<ReturnRow> rows;
    // Column indices used below: 4 is the rent rate, 5 the fine rate, 6 the number, 7 the title, 8
    // the issue ('' for books), 9 the class, 10 the lent date, 11 the due date and 12 the id.
    // There is no ISBN column here.
    const DeskOutcome o = callUpLoans(
        text, kind,
        QStringLiteral("select 读者编号,姓名,性别,读者类型,") + k.rentColumn + QLatin1Char(',') + k.fineColumn + QLatin1Char(',')
            + k.numberColumn + QLatin1Char(',') + k.titleColumn + QLatin1Char(',')
            + (k.hasIssue ? QStringLiteral("刊次") : QStringLiteral("''")) + QStringLiteral(",分类名,借出日期,应还日期,") + k.loanTable
            + QStringLiteral(".id as id from ") + k.loanTable + QStringLiteral(",读者类型 where ") + k.loanTable
            + QStringLiteral(".读者类型=读者类型.类型名称 and 状态=? and 读者编号=? order by ") + k.loanTable + QStringLiteral(".id"),
        "ReturnDesk::loadOpenLoans", [&](const QVariantList &q, LoanReader &r, bool first) {
            const Money rent = Money::fromVariant(q.at(4));
            const Money fine = Money::fromVariant(q.at(5));
            // The reader's displayed rates come from the first row only, but each row's charges
            // use that row's own rates.
            if (first) {
                r.rentRate = rent;
                r.fineRate = fine;
            }
            ReturnRow row;
            row.itemNum = q.at(6).toString().trimmed();
            row.title = q.at(7).toString().trimmed();
            row.issue = q.at(8).toString().trimmed();
            row.className = q.at(9).toString().trimmed();
            row.lent = toDate(q.at(10));
            row.due = toDate(q.at(11));
            row.id = q.at(12).toLongLong();
            // Each loan is charged at the rates of the type it was lent under.
            row.charges = computeLoanCharges(day, row.lent, row.due, rent, fine);
            // Only a lookup by copy number pre-ticks the typed copy.
            row.ticked = kind == LoanLookup::Book && row.itemNum == typed;
            rows.append(row);
        });
    if (o.ok) {
        m_rows = rows;
        // The call-up day is recorded so that returnBooks can tell when the date has changed since
        // the charges were computed.
        m_calledUpOn = day;
    }
    return o;
}

void ReturnDesk::setTicked(int row, bool ticked)
{
    // An index outside the list is ignored without any message.
    if (row >= 0 && row < m_rows.size())
        m_rows[row].ticked = ticked;
}

DeskOutcome ReturnDesk::tickAll()
{
    if (m_rows.isEmpty())
        return emptyList();
    for (ReturnRow &r : m_rows)
        r.ticked = true;
    return DeskOutcome::success();
}

DeskOutcome ReturnDesk::untickAll()
{
    if (m_rows.isEmpty())
        return emptyList();
    for (ReturnRow &r : m_rows)
        r.ticked = false;
    return DeskOutcome::success();
}

int ReturnDesk::tickedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const ReturnRow &r) { return r.ticked; }));
}

ReturnTotals ReturnDesk::totals() const
{
    ReturnTotals t;
    // Only ticked rows count. For example, ticked rents of 1.00 and 0.50 total 1.50.
    for (const ReturnRow &r : m_rows) {
        if (r.ticked) {
            t.rent += r.charges.rent;
            t.fine += r.charges.fine;
        }
    }
    return t;
}

ReturnOutcome ReturnDesk::returnBooks()
{
    ReturnOutcome out;
    const ItemTerms &k = itemTerms(m_kind);
    // Reached only with a reader and rows loaded on a day other than today. This branch reloads
    // the list and writes nothing.
    if (m_reader && !m_rows.isEmpty() && m_calledUpOn.isValid() && m_calledUpOn != today()) {
        // Charges shown for yesterday must not be stored with today's date.
        QSet<qint64> tickedIds;
        for (const ReturnRow &r : std::as_const(m_rows))
            if (r.ticked)
                tickedIds.insert(r.id);
        const QString readerNum = m_reader->number;
        // A successful reload replaces m_rows and m_calledUpOn, so the next returnBooks call goes
        // on to the write.
        const DeskOutcome again = loadOpenLoans(readerNum, LoanLookup::Reader);
        if (!again.ok) {
            static_cast<DeskOutcome &>(out) = again;
            return out;
        }
        // A loan closed elsewhere meanwhile drops out of the list, and a newly found loan comes in
        // unticked.
        for (ReturnRow &r : m_rows)
            r.ticked = tickedIds.contains(r.id);
        static_cast<DeskOutcome &>(out) = say(QStringLiteral("日期已变为") + today().toString(QStringLiteral("yyyy-MM-dd"))
                                                  + QStringLiteral("，租金和罚金已按今天重新计算，请核对后再次归还！"),
                                              MessageKind::Warning);
        return out;
    }
    const int n = tickedCount();
    // If readyToWrite turns the write down, out is returned as it left it.
    if (!readyToWrite(n, k.returnNoReader, k.returnNoTick, k.askReturnBefore + QString::number(n) + k.askAfter, out))
        return out;

    const QDate day = today();
    const QString readerNum = m_reader->number;
    QList<ReturnRow> ticked;
    for (const ReturnRow &r : std::as_const(m_rows))
        if (r.ticked)
            ticked << r;
    // The ticked loans are sorted by copy number, the same order RenewDesk::renewBooks uses.
    std::sort(ticked.begin(), ticked.end(), [](const ReturnRow &a, const ReturnRow &b) { return a.itemNum < b.itemNum; });
    // Why a loan could not be closed, from its status now.
    auto loanRefused = [&k](const QString &itemNum, const QString &status) -> QString {
        // A loan still open but not closed must have had its dates changed; any other status,
        // including none, means it was already returned.
        return status == Status::Loan::Open
            ? QString(QStringLiteral("编号为[") + itemNum + QStringLiteral("]的") + k.noun
                      + QStringLiteral("的借阅信息已在其他操作台被修改（如续借），本次归还操作没有执行，请重新调出读者的借阅信息！"))
            : QString(QStringLiteral("编号为[") + itemNum + QStringLiteral("]的") + k.noun
                      + QStringLiteral("已经归还，本次归还操作没有执行，请重新调出读者的借阅信息！"));
    };
    // A refusal is shown after the rollback: no box waits on locked rows.
    auto returnAll = [&]() -> QString {
        out.refusedItem.clear();
        // The reader row is claimed before any loan row.
        claimReaderRow(readerNum);
        for (const ReturnRow &r : std::as_const(ticked)) {
            // Only a loan still open, with the dates its charges were
            // computed from, is closed: a return made meanwhile at another
            // desk must not be charged twice, and a renewal made meanwhile
            // moved the due date the fine came from.
            QString sql = QStringLiteral("update ") + k.loanTable
                + QStringLiteral(" set 状态=?,实还日期=?,借阅天数=?,借阅租金=?,超期天数=?,超期罚金=?,操作员=? where id=? and 状态=?");
            QVariantList binds{Status::Loan::Returned, day, r.charges.shownDays, QVariant::fromValue(r.charges.rent),
                               r.charges.overdueDays, QVariant::fromValue(r.charges.fine), operatorName(), r.id, Status::Loan::Open};
            // A missing date is matched with is null, because a comparison with a bound null never
            // matches in SQL.
            for (const auto &[column, date] : {std::pair{QStringLiteral("借出日期"), r.lent}, std::pair{QStringLiteral("应还日期"), r.due}}) {
                if (date.isValid()) {
                    sql += QStringLiteral(" and ") + column + QStringLiteral("=?");
                    binds << date;
                } else {
                    sql += QStringLiteral(" and ") + column + QStringLiteral(" is null");
                }
            }
            const int closed = db().execAffected(sql, binds, "ReturnDesk::closeLoan");
            if (closed != 1) {
                // A loan that is gone gives an empty status here, so it is reported as already
                // returned.
                const QString status = db().scalar(QStringLiteral("select 状态 from ") + k.loanTable + QStringLiteral(" where id=?"), {r.id})
                                           .toString()
                                           .trimmed();
                out.refusedItem = r.itemNum;
                return loanRefused(r.itemNum, status);
            }
            // The copy is put back on the shelf only after its loan was closed.
            db().execAffected(QStringLiteral("update ") + k.itemTable + QStringLiteral(" set 状态=? where ") + k.numberColumn + QStringLiteral("=?"),
                      {Status::Copy::OnShelf, r.itemNum}, "ReturnDesk::shelveItem");
        }
        return {};
    };
    // The same steps as returnAll, as one call of the server's function.
    auto returnOnServer = [&]() -> QString {
        out.refusedItem.clear();
        QJsonArray loans;
        for (const ReturnRow &r : std::as_const(ticked))
            loans.append(QJsonObject{{QStringLiteral("id"), QString::number(r.id)},
                                     {QStringLiteral("n"), r.itemNum},
                                     {QStringLiteral("sd"), r.charges.shownDays},
                                     {QStringLiteral("r"), r.charges.rent.toDbValue(true).toString()},
                                     {QStringLiteral("od"), r.charges.overdueDays},
                                     {QStringLiteral("f"), r.charges.fine.toDbValue(true).toString()},
                                     {QStringLiteral("l"), r.lent.isValid() ? QJsonValue(r.lent.toString(Qt::ISODate)) : QJsonValue()},
                                     {QStringLiteral("d"), r.due.isValid() ? QJsonValue(r.due.toString(Qt::ISODate)) : QJsonValue()}});
        try {
            db().scalar(QStringLiteral("select ") + DeskFunctions::name("return", m_kind == ItemKind::Magazine) + QStringLiteral("(?,?,?,?)"),
                        {readerNum, QString::fromUtf8(QJsonDocument(loans).toJson(QJsonDocument::Compact)), day, operatorName()},
                        "ReturnDesk::returnOnServer");
        } catch (const DbError &e) {
            const QJsonArray r = serverRefusal(e);
            if (r.isEmpty())
                throw;
            out.refusedItem = r.at(1).toString();
            // The server's refusal gives the copy number at index 1 and the loan's current status
            // at index 2, which picks the message as in returnAll.
            return loanRefused(out.refusedItem, r.at(2).toString());
        }
        return {};
    };
    QString refusal;
    try {
        refusal = viaFunctions() ? writeRetrying(returnOnServer, true) : writeRetrying(returnAll);
    } catch (const DbError &e) {
        // A database failure from either path becomes the outcome dbFailed gives, and nothing is
        // counted as returned.
        static_cast<DeskOutcome &>(out) = dbFailed(e);
        return out;
    }
    static_cast<DeskOutcome &>(out) = finishWrite(refusal, k.returned);
    if (out.ok)
        out.returned = n;
    return out;
}

} // namespace qandor
