/*
 * Serves a logged-in reader's web account from the library tables, always by the reader's own
 * number: the reader row (with valid top-ups for prepaid cards), open book and magazine loans,
 * returned-loan history and recent reservations. Each open loan gets today's charges and, when it
 * cannot be renewed on the web, the reason, so the page can hide the button. `renew` calls
 * `reader` and `openLoans` again so the web's own refusals come first. Only then does it run the
 * desk's renewal code for that single loan. The desk's messages are caught by a local sink and
 * returned as the result text.
 */
#include "web/webaccount.h"

#include "circulation/itemterms.h"
#include "circulation/loancharges.h"
#include "circulation/renewdesk.h"
#include "data/readerpassword.h"
#include "data/schema.h"
#include "data/statuswords.h"

#include <QSqlQuery>
#include <algorithm>

namespace qandor::web {

namespace {

// The desk's messages, kept for the page; its one question ("renew?") was
// answered by the reader's button.
class CollectingSink final : public MessageSink {
public:
    // Keeps only the latest message; earlier ones are overwritten and the kind is ignored.
    void show(const QString &text, MessageKind) override { last = text; }
    // Every question gets yes, because the reader's renew button already answered it.
    bool ask(const QString &, QuestionKind) override { return true; }
    QString last;
};

// Appended to refusals that only the desk can settle.
const QString GoToDesk = QStringLiteral("请到馆办理");

} // namespace

bool ReaderInfo::inUse() const
{
    // A reader row with no status word counts as in use, the same as the normal status.
    return status.isEmpty() || status == Status::Card::Normal;
}

std::optional<ReaderInfo> WebAccount::reader(const QString &number)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select 编号,姓名,状态,类型,密码,包租,当前可用量 from 读者资料 where 编号=?"), {number},
                            "WebAccount::reader");
    // An unknown number yields nullopt before any field is read.
    if (!q.next())
        return std::nullopt;
    ReaderInfo r;
    r.number = q.value(0).toString().trimmed();
    r.name = q.value(1).toString().trimmed();
    r.status = q.value(2).toString().trimmed();
    r.type = q.value(3).toString().trimmed();
    r.stored = q.value(4).toString();
    r.prepaid = toBool(q.value(5));
    r.quotaLeft = q.value(6).toInt();
    // Releases the reader query before the top-up query runs on the same database.
    q.finish();
    // Only prepaid readers get top-ups: the valid ones, earliest expiry first.
    if (r.prepaid) {
        QSqlQuery t = m_db.exec(QStringLiteral("select 失效日期,可用量 from 包租充值 where 读者编号=? and 状态=? order by 失效日期"),
                                {number, Status::TopUp::Valid}, "WebAccount::topUps");
        while (t.next())
            r.topUps.append({toDate(t.value(0)), t.value(1).toInt()});
    }
    return r;
}

QList<LoanLine> WebAccount::openLoans(const ReaderInfo &r, const QDate &today, int renewLimit)
{
    QList<LoanLine> lines;
    for (ItemKind kind : {ItemKind::Book, ItemKind::Magazine}) {
        const ItemTerms &k = itemTerms(kind);
        // Table and column names come from the item kind. The first subquery counts this reader's
        // renewals of this loan, matched on the borrowing date so renewals of an earlier loan of
        // the same copy are left out. The second counts renewals of the copy dated today by
        // anyone. `today` is bound first because its placeholder comes before the where clause.
        // The left join leaves the rent and fine rates null when the reader type has no row.
        QSqlQuery q = m_db.exec(QStringLiteral("select l.id,l.") + k.numberColumn + QStringLiteral(",l.") + k.titleColumn
                                    + QStringLiteral(",l.借出日期,l.应还日期,t.") + k.rentColumn + QStringLiteral(",t.") + k.fineColumn
                                    + QStringLiteral(",(select count(*) from ") + k.renewalTable + QStringLiteral(" n where n.") + k.numberColumn
                                    + QStringLiteral("=l.") + k.numberColumn + QStringLiteral(" and n.读者编号=l.读者编号 and n.借阅日期=l.借出日期),")
                                    + QStringLiteral("(select count(*) from ") + k.renewalTable + QStringLiteral(" d where d.") + k.numberColumn
                                    + QStringLiteral("=l.") + k.numberColumn + QStringLiteral(" and d.续借日期=?) from ") + k.loanTable
                                    + QStringLiteral(" l left join 读者类型 t on t.类型名称=l.读者类型 where l.读者编号=? and l.状态=? order by l.应还日期,l.id"),
                                {today, r.number, Status::Loan::Open}, "WebAccount::openLoans");
        while (q.next()) {
            LoanLine l;
            l.kind = kind;
            l.id = q.value(0).toLongLong();
            l.number = q.value(1).toString().trimmed();
            l.title = q.value(2).toString().trimmed();
            l.lent = toDate(q.value(3));
            l.due = toDate(q.value(4));
            // The figure the return desk would ask for today.
            const LoanCharges c = computeLoanCharges(today, l.lent, l.due, Money::fromVariant(q.value(5)), Money::fromVariant(q.value(6)));
            l.overdueDays = c.overdueDays;
            l.rent = c.rent;
            l.fine = c.fine;
            l.renewals = q.value(7).toInt();
            // The first matching reason wins: card status, then overdue or a positive fine, then
            // today's renewal, then the limit. For example, an overdue loan on a card that is not
            // in use shows the card reason.
            if (!r.inUse())
                l.whyNotRenewable = QStringLiteral("借书证状态为“") + r.status + QStringLiteral("”，不能在网上续借，") + GoToDesk + QStringLiteral("。");
            else if (l.overdueDays > 0 || (!l.fine.isZero() && !l.fine.isNegative()))
                l.whyNotRenewable = QStringLiteral("已超期或有罚金未交，") + GoToDesk + QStringLiteral("。");
            else if (q.value(8).toInt() > 0) // the desk's once-a-day rule, told before the button
                l.whyNotRenewable = QStringLiteral("今天已续借过，每册每天只能续借一次。");
            else if (l.renewals >= renewLimit)
                l.whyNotRenewable = QStringLiteral("已续借%1次，网上最多续借%2次，").arg(l.renewals).arg(renewLimit) + GoToDesk + QStringLiteral("。");
            lines.append(l);
        }
    }
    return lines;
}

QList<HistoryLine> WebAccount::history(const QString &number, int page, bool &more)
{
    QList<HistoryLine> lines;
    // Both loan tables are merged, newest lent date first, with id breaking ties. One row beyond
    // the page is fetched only to learn whether another page exists. Page 2 starts at offset 40.
    QSqlQuery q = m_db.exec(QStringLiteral("select 0,图书编号,图书名称,借出日期,实还日期,id from 图书借阅信息 where 读者编号=? and 状态=? "
                                           "union all select 1,期刊编号,期刊名称,借出日期,实还日期,id from 期刊借阅信息 where 读者编号=? and 状态=? "
                                           "order by 4 desc,6 desc")
                                + m_db.dialect().limit(HistoryPageSize + 1) + QStringLiteral(" offset ?"),
                            {number, Status::Loan::Returned, number, Status::Loan::Returned, page * HistoryPageSize}, "WebAccount::history");
    while (q.next()) {
        HistoryLine h;
        h.kind = q.value(0).toInt() == 1 ? ItemKind::Magazine : ItemKind::Book;
        h.number = q.value(1).toString().trimmed();
        h.title = q.value(2).toString().trimmed();
        h.lent = toDate(q.value(3));
        h.returned = toDate(q.value(4));
        lines.append(h);
    }
    // With 21 rows back, `more` is true and the 21st row is dropped.
    more = lines.size() > HistoryPageSize;
    if (more)
        lines.removeLast();
    return lines;
}

QList<ReservationLine> WebAccount::reservations(const QString &number, const QDate &today)
{
    QList<ReservationLine> lines;
    // Only the 50 most recent reservations are listed.
    QSqlQuery q = m_db.exec(QStringLiteral("select id,类型,书籍编号,书籍名称,预定日期,状态 from 预定记录 where 读者编号=? order by 预定日期 desc,id desc")
                                + m_db.dialect().limit(50),
                            {number}, "WebAccount::reservations");
    // A reservation dated exactly on the cutoff still counts as waiting.
    const QDate cutoff = today.addDays(-Reservations::HoldDays);
    while (q.next()) {
        ReservationLine r;
        r.id = q.value(0).toLongLong();
        r.kind = q.value(1).toString().trimmed() == QStringLiteral("期刊") ? ItemKind::Magazine : ItemKind::Book;
        r.number = q.value(2).toString().trimmed();
        r.title = q.value(3).toString().trimmed();
        r.day = toDate(q.value(4));
        r.status = q.value(5).toString().trimmed();
        r.waiting = (r.status.isEmpty() || r.status == Status::Reservation::Valid) && r.day >= cutoff;
        // Changes only the returned line; the stored row keeps its status.
        if (!r.waiting && r.status == Status::Reservation::Valid)
            r.status = Status::Reservation::Void; // lapsed; the next sweep writes it
        lines.append(r);
    }
    return lines;
}

Reservations::Result WebAccount::renew(ItemKind kind, const QString &number, qint64 loanId, const QDate &today, int limit)
{
    const std::optional<ReaderInfo> r = reader(number);
    if (!r)
        return {false, QStringLiteral("没有这个读者。")};
    // The loans are reloaded rather than trusting the page. Kind and id are matched together
    // because each kind has its own loan table.
    const QList<LoanLine> loans = openLoans(*r, today, limit);
    const auto line = std::find_if(loans.begin(), loans.end(), [&](const LoanLine &l) { return l.kind == kind && l.id == loanId; });
    if (line == loans.end())
        return {false, QStringLiteral("这笔借阅已经归还或不存在，请刷新页面。")};
    if (!line->whyNotRenewable.isEmpty())
        return {false, line->whyNotRenewable};
    CollectingSink sink;
    RenewDesk desk(m_db, sink, webOperator(), kind);
    desk.setToday(today);
    // The desk loads every open loan of this reader for this kind. If loading fails, the desk's
    // own message is returned when it left one.
    if (!desk.loadOpenLoans(number, LoanLookup::Reader).ok)
        return {false, sink.last.isEmpty() ? QStringLiteral("没有找到这笔借阅。") : sink.last};
    const QList<RenewRow> &rows = desk.rows();
    // Matching by id alone is enough here because the desk holds a single kind.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const RenewRow &x) { return x.id == loanId; });
    if (row == rows.end())
        return {false, QStringLiteral("这笔借阅已经归还或不存在，请刷新页面。")};
    // Clearing every tick first means only this one loan is renewed.
    desk.untickAll();
    if (!desk.setTicked(int(row - rows.begin()), true).ok)
        return {false, sink.last};
    const RenewOutcome o = desk.renewBooks();
    // The text is the desk's last message and may be empty.
    return {o.ok, sink.last};
}

bool WebAccount::setOwnPassword(const QString &number, const QString &oldStored, const QString &password)
{
    Transaction tx(m_db);
    // The update matches only while the password is still `oldStored`. Any other count returns
    // before the commit.
    const int n = m_db.execAffected(QStringLiteral("update 读者资料 set 密码=? where 编号=? and 密码=?"),
                                    {ReaderPassword::storedOwnPassword(password), number, oldStored}, "WebAccount::setOwnPassword");
    if (n != 1)
        return false;
    tx.commit();
    return true;
}

} // namespace qandor::web
