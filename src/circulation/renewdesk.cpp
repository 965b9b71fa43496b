/*
 * Holds the renewal rules for one kind of item. It keeps the reader's open loans as RenewRow
 * entries in m_rows, with ticks that refuse any copy already renewed today, and renews the ticked
 * loans in one write. loadOpenLoans must fill m_rows before ticking or renewing has anything to
 * work on. renewBooks either runs the SQL itself, through renewAll, or hands the same list to a
 * server function, through renewOnServer, depending on viaFunctions(). Both paths turn a refused
 * copy into the same message and set refusedItem.
 */
#include "circulation/renewdesk.h"
#include "circulation/itemterms.h"
#include "data/statuswords.h"
#include "data/deskfunctions.h"
#include "circulation/loancharges.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QSqlQuery>
#include <algorithm>

namespace qandor {

namespace {

QString onceADay(const ItemTerms &k, const QString &itemNum)
{
    // The kind's wording goes around the copy number; callers may add to the end of the result.
    return k.onceADayBefore + itemNum + k.onceADayAfter;
}

QString returnedMeanwhile(const ItemTerms &k, const QString &itemNum)
{
    return QStringLiteral("编号为[") + itemNum + QStringLiteral("]的") + k.noun + QStringLiteral("已经归还，本次续借操作没有执行，请重新调出读者的借阅信息！");
}
} // namespace

// A copy counts as renewed today when the renewal table has any row for its number dated today.
bool RenewDesk::renewedToday(const QString &itemNum) const
{
    const ItemTerms &k = itemTerms(m_kind);
    return db().scalar(QStringLiteral("select id from ") + k.renewalTable + QStringLiteral(" where ") + k.numberColumn
                           + QStringLiteral("=? and 续借日期=?"),
                       {itemNum, today()}, "RenewDesk::renewedToday")
        .isValid();
}

DeskOutcome RenewDesk::loadOpenLoans(const QString &text, LoanLookup kind)
{
    const QString typed = text.trimmed();
    const ItemTerms &k = itemTerms(m_kind);
    QList<RenewRow> rows;
    // Column indices used below: 4 is the limit, 5 the loan days, 6 the number, 7 the title, 8 the
    // ISBN, 9 the issue, 10 the class, 11 the lent date, 12 the due date and 13 the id. For books
    // the issue column is the literal '', which keeps the later indices the same.
    const DeskOutcome o = callUpLoans(
        text, kind,
        QStringLiteral("select 读者编号,姓名,性别,读者类型,") + k.limitColumn + QLatin1Char(',') + k.daysColumn + QLatin1Char(',')
            + k.numberColumn + QLatin1Char(',') + k.titleColumn + QStringLiteral(",标准ISBN,")
            + (k.hasIssue ? QStringLiteral("刊次") : QStringLiteral("''")) + QStringLiteral(",分类名,借出日期,应还日期,") + k.loanTable
            + QStringLiteral(".id as id from ") + k.loanTable + QStringLiteral(",读者类型 where ") + k.loanTable
            + QStringLiteral(".读者类型=读者类型.类型名称 and 状态=? and 读者编号=? order by ") + k.loanTable + QStringLiteral(".id"),
        "RenewDesk::loadOpenLoans",
        [&](const QVariantList &q, LoanReader &r, bool first) {
            // The reader's limit and loan days are taken from the first row only, but each row
            // keeps its own loan days for the new due date.
            if (first) {
                r.itemLimit = q.at(4).toInt();
                r.loanDays = q.at(5).toInt();
            }
            RenewRow row;
            row.loanDays = q.at(5).toInt();
            row.itemNum = q.at(6).toString().trimmed();
            row.title = q.at(7).toString().trimmed();
            row.isbn = q.at(8).toString().trimmed();
            row.issue = q.at(9).toString().trimmed();
            row.className = q.at(10).toString().trimmed();
            row.lent = toDate(q.at(11));
            row.due = toDate(q.at(12));
            row.id = q.at(13).toLongLong();
            rows.append(row);
        },
        [&](LoanReader &r) {
            for (RenewRow &row : rows) {
                row.renewedToday = renewedToday(row.itemNum);
                // Only a lookup by copy number pre-ticks that copy, and never one renewed today.
                row.ticked = kind == LoanLookup::Book && row.itemNum == typed && !row.renewedToday;
            }
            // Allowance is the limit less the loans held now. For example, a limit of 5 with 3
            // open loans gives 2.
            r.allowance = r.itemLimit - DeskSql::loanCount(db(), m_kind, r.number);
        });
    if (o.ok) {
        // m_rows is replaced only on a successful call-up, so a failed lookup leaves the previous
        // list in place.
        m_rows = rows;
        // Called up by the number of a copy renewed today: its tick stays
        // off, and the operator is told why rather than left guessing.
        if (kind == LoanLookup::Book)
            for (const RenewRow &row : std::as_const(m_rows))
                if (row.itemNum == typed && row.renewedToday) {
                    DeskOutcome told = say(onceADay(k, row.itemNum) + QStringLiteral("每册每天只能续借一次，明天再续借。"),
                                           MessageKind::Information);
                    told.ok = true; // the loans are shown all the same
                    return told;
                }
    }
    return o;
}

DeskOutcome RenewDesk::setTicked(int row, bool ticked)
{
    // An index outside the list changes nothing and returns a default outcome.
    if (row < 0 || row >= m_rows.size())
        return {};
    RenewRow &r = m_rows[row];
    // A tick on a copy renewed today is refused and cleared, even if the row was ticked before.
    if (ticked && r.renewedToday) {
        r.ticked = false;
        return say(onceADay(itemTerms(m_kind), r.itemNum), MessageKind::Warning);
    }
    r.ticked = ticked;
    return DeskOutcome::success();
}

DeskOutcome RenewDesk::tickAll()
{
    if (m_rows.isEmpty())
        return emptyList();
    QStringList skipped;
    for (RenewRow &r : m_rows) {
        // Every row is ticked except those renewed today, whose numbers are collected to report.
        r.ticked = !r.renewedToday;
        if (r.renewedToday)
            skipped << r.itemNum;
    }
    if (!skipped.isEmpty()) {
        const ItemTerms &k = itemTerms(m_kind);
        // For skipped copies A1 and B2 the message reads 编号为[A1]、[B2]的 followed by the noun and
        // the reason.
        DeskOutcome o = say(QStringLiteral("编号为[") + skipped.join(QStringLiteral("]、[")) + QStringLiteral("]的") + k.noun
                                + QStringLiteral("今日已经续借过，每册每天只能续借一次，没有选中。"),
                            MessageKind::Information);
        // The skip is only information: the other rows stay ticked and the outcome counts as
        // success.
        o.ok = true;
        return o;
    }
    return DeskOutcome::success();
}

DeskOutcome RenewDesk::untickAll()
{
    if (m_rows.isEmpty())
        return emptyList();
    for (RenewRow &r : m_rows)
        r.ticked = false;
    return DeskOutcome::success();
}

int RenewDesk::tickedCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const RenewRow &r) { return r.ticked; }));
}

RenewOutcome RenewDesk::renewBooks()
{
    RenewOutcome out;
    const ItemTerms &k = itemTerms(m_kind);
    const int n = tickedCount();
    // If readyToWrite turns the write down, out is returned as it left it.
    if (!readyToWrite(n, k.renewNoReader, k.renewNoTick, k.askRenewBefore + QString::number(n) + k.askAfter, out))
        return out;

    const QDate day = today();
    // A copy of the reader is taken, so the write works from fixed values.
    const LoanReader reader = *m_reader;
    QList<RenewRow> ticked;
    for (const RenewRow &r : std::as_const(m_rows))
        if (r.ticked)
            ticked << r;
    // The ticked loans are sorted by copy number, the same order ReturnDesk::returnBooks uses.
    std::sort(ticked.begin(), ticked.end(), [](const RenewRow &a, const RenewRow &b) { return a.itemNum < b.itemNum; });
    // The due date moves only while the loan is still open.
    const QString moveSql = QStringLiteral("update ") + k.loanTable + QStringLiteral(" set 应还日期=? where id=? and 状态=?");
    // There are 13 placeholders, or 14 when the kind has an issue column, matching the values
    // collected in v below.
    const QString recordSql = QStringLiteral("insert into ") + k.renewalTable
        + QStringLiteral(" (续借日期,读者编号,读者类型,读者姓名,读者性别,") + k.numberColumn + QLatin1Char(',') + k.titleColumn
        + QStringLiteral(",标准ISBN,") + (k.hasIssue ? QStringLiteral("刊次,") : QString())
        + QStringLiteral("分类名,借阅日期,续借前应还日期,续借后应还日期,操作员) values (?,?,?,?,?,?,?,?,")
        + (k.hasIssue ? QStringLiteral("?,") : QString()) + QStringLiteral("?,?,?,?,?)");
    // A refusal is shown after the rollback: no box waits on locked rows.
    auto renewAll = [&]() -> QString {
        // Cleared on every run, so a refused copy from an earlier run of this lambda does not
        // linger.
        out.refusedItem.clear();
        // The reader row first, as every desk claims it, then the loans.
        // Each renewal counts as a loan of the reader.
        db().execAffected(QStringLiteral("update 读者资料 set 借阅次数=coalesce(借阅次数,0)+? where 编号=?"), {n, reader.number},
                  "RenewDesk::countLoans");
        for (const RenewRow &r : std::as_const(ticked)) {
            // The new due date counts from the renewal day by the row's own loan days, not from
            // the old due date.
            const QDate newDue = loanDueDate(day, r.loanDays);
            // A second desk renewing the same copy waits on the reader row
            // and then finds today's renewal record.
            QString refusal;
            const int moved = db().execAffected(moveSql, {newDue, r.id, Status::Loan::Open}, "RenewDesk::moveDue");
            // No row moved means the loan is no longer open: it was returned, or the row is gone.
            if (moved != 1)
                refusal = returnedMeanwhile(k, r.itemNum);
            else if (renewedToday(r.itemNum))
                refusal = onceADay(k, r.itemNum);
            if (!refusal.isEmpty()) {
                out.refusedItem = r.itemNum;
                return refusal;
            }
            QVariantList v{day, reader.number, reader.type, reader.name, reader.sex, r.itemNum, r.title, r.isbn};
            if (k.hasIssue)
                v << r.issue;
            v << r.className << r.lent << r.due << newDue << operatorName();
            db().execAffected(recordSql, v, "RenewDesk::record");
        }
        return {};
    };
    // The same steps as renewAll, as one call of the server's function.
    auto renewOnServer = [&]() -> QString {
        out.refusedItem.clear();
        QJsonArray loans;
        // An invalid date goes to the server as JSON null instead of as an empty string.
        auto day_ = [](const QDate &d) { return d.isValid() ? QJsonValue(d.toString(Qt::ISODate)) : QJsonValue(); };
        for (const RenewRow &r : std::as_const(ticked))
            loans.append(QJsonObject{{QStringLiteral("id"), QString::number(r.id)}, {QStringLiteral("n"), r.itemNum},
                                     {QStringLiteral("t"), r.title},                 {QStringLiteral("i"), r.isbn},
                                     {QStringLiteral("s"), r.issue},                 {QStringLiteral("c"), r.className},
                                     {QStringLiteral("l"), day_(r.lent)},            {QStringLiteral("d"), day_(r.due)},
                                     {QStringLiteral("nd"), day_(loanDueDate(day, r.loanDays))}});
        try {
            // The server function is chosen by the item kind and takes 7 arguments: the reader's
            // four fields, the loans as compact JSON, the day and the operator.
            db().scalar(QStringLiteral("select ") + DeskFunctions::name("renew", m_kind == ItemKind::Magazine) + QStringLiteral("(?,?,?,?,?,?,?)"),
                        {reader.number, reader.type, reader.name, reader.sex, QString::fromUtf8(QJsonDocument(loans).toJson(QJsonDocument::Compact)),
                         day, operatorName()},
                        "RenewDesk::renewOnServer");
        } catch (const DbError &e) {
            const QJsonArray r = serverRefusal(e);
            // An error that is not a refusal is rethrown and reaches the outer catch.
            if (r.isEmpty())
                throw;
            // The refusal array holds a reason code at 0 and the copy number at 1. Any code other
            // than once-a-day gets the returned-meanwhile message.
            out.refusedItem = r.at(1).toString();
            return r.at(0).toString() == QLatin1String("once-a-day") ? onceADay(k, out.refusedItem) : returnedMeanwhile(k, out.refusedItem);
        }
        return {};
    };
    QString refusal;
    try {
        refusal = viaFunctions() ? writeRetrying(renewOnServer, true) : writeRetrying(renewAll);
    } catch (const DbError &e) {
        // A database failure from either path becomes the outcome dbFailed gives, and nothing is
        // counted as renewed.
        static_cast<DeskOutcome &>(out) = dbFailed(e);
        return out;
    }
    static_cast<DeskOutcome &>(out) = finishWrite(refusal, k.renewed);
    if (out.ok)
        out.renewed = n;
    return out;
}

} // namespace qandor
