/*
 * Repairs copy and loan records for copies found on the shelf, each repair as one transaction on
 * the given Database. foundAgain moves a copy from lost to on the shelf. returnFoundOnShelf closes
 * the copy's open loan with the lowest ID, with the charges waived or counted up to a named day,
 * and puts the copy back on the shelf. Each update changes a row only while its status still
 * matches, and the affected count is checked. Otherwise the function returns ok false with a
 * message and without committing. Only a successful change writes a log row and commits.
 */
#include "circulation/shelffinds.h"
#include "circulation/itemterms.h"
#include "circulation/loancharges.h"
#include "data/money.h"
#include "data/statuswords.h"

#include <QDateTime>
#include <QSqlQuery>

namespace qandor::ShelfFinds {

namespace {
// Any kind other than Book is logged under the second word.
QString kindWord(DeskSql::ItemKind kind) { return kind == DeskSql::ItemKind::Book ? QStringLiteral("图书") : QStringLiteral("期刊"); }

// The stocktake id is fixed at 0 and the count at 1, and the note is cut to 255 characters. The
// statement runs on db, so it belongs to the caller's open transaction and is kept only if that
// commits.
void log(Database &db, const QString &action, DeskSql::ItemKind kind, const QString &number, const QString &note, const QString &op)
{
    db.exec(QStringLiteral("insert into 盘点日志 (盘点ID,动作,种类,编号,数量,备注,操作员,时间) values (0,?,?,?,1,?,?,?)"),
            {action, kindWord(kind), number, note.left(255), op, QDateTime::currentDateTime()}, "ShelfFinds::log");
}
} // namespace

ShelfFindOutcome foundAgain(Database &db, DeskSql::ItemKind kind, const QString &number, const QString &note,
                            const QString &operatorName)
{
    const ItemTerms &k = itemTerms(kind);
    const QString n = number.trimmed();
    ShelfFindOutcome out;
    Transaction tx(db);
    // The status is compared trimmed, so padded values still match. Exactly one changed row means
    // the copy was lost and is now on the shelf.
    const int back = db.execAffected(QStringLiteral("update ") + k.itemTable + QStringLiteral(" set 状态=? where ") + k.numberColumn
                                         + QStringLiteral("=? and trim(状态)=?"),
                                     {Status::Copy::OnShelf, n, Status::Copy::Lost}, "ShelfFinds::foundAgain");
    if (back != 1) {
        // Runs only when nothing changed. It tells an unknown number (no row, so an invalid
        // QVariant) apart from a copy whose status is something other than lost.
        const QVariant now = db.scalar(QStringLiteral("select 状态 from ") + k.itemTable + QStringLiteral(" where ") + k.numberColumn
                                           + QStringLiteral("=?"),
                                       {n}, "ShelfFinds::foundAgain");
        out.message = !now.isValid() ? QString(QStringLiteral("未找到编号为[") + n + QStringLiteral("]的") + k.noun + QStringLiteral("！"))
                                     : QString(QStringLiteral("编号为[") + n + QStringLiteral("]的") + k.noun + QStringLiteral("当前状态为“")
                                               + now.toString().trimmed() + QStringLiteral("”，不是遗失，无需找回！"));
        // Returns without committing.
        return out;
    }
    // A blank or whitespace-only note is replaced by a fixed text.
    log(db, QStringLiteral("找回"), kind, n, note.trimmed().isEmpty() ? QStringLiteral("遗失的资料已找回") : note.trimmed(), operatorName);
    tx.commit();
    out.ok = true;
    out.message = QStringLiteral("编号为[") + n + QStringLiteral("]的") + k.noun + QStringLiteral("已找回，状态改为在馆。");
    return out;
}

ShelfFindOutcome returnFoundOnShelf(Database &db, DeskSql::ItemKind kind, const QString &number, std::optional<QDate> returnedOn,
                                    const QString &note, const QString &operatorName, const QDate &today)
{
    const ItemTerms &k = itemTerms(kind);
    const QString n = number.trimmed();
    ShelfFindOutcome out;
    // Checked before the transaction opens: an invalid day or one after today is refused. An empty
    // returnedOn skips the check.
    if (returnedOn && (!returnedOn->isValid() || *returnedOn > today)) {
        out.message = QStringLiteral("归还日期不能晚于今天！");
        return out;
    }
    Transaction tx(db);
    // The left join keeps the loan even when its reader type row is missing. Rows are ordered by
    // ID, and only the first is used.
    QSqlQuery q = db.exec(QStringLiteral("select L.ID,L.读者编号,L.姓名,L.借出日期,L.应还日期,T.") + k.rentColumn + QStringLiteral(",T.") + k.fineColumn
                              + QStringLiteral(" from ") + k.loanTable + QStringLiteral(" L left join 读者类型 T on T.类型名称=L.读者类型 where L.")
                              + k.numberColumn + QStringLiteral("=? and L.状态=? order by L.ID"),
                          {n, Status::Loan::Open}, "ShelfFinds::returnFoundOnShelf");
    QString what;
    if (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const QString reader = q.value(1).toString().trimmed() + QLatin1Char(' ') + q.value(2).toString().trimmed();
        const QDate lent = toDate(q.value(3));
        const QDate due = toDate(q.value(4));
        const Money rent = Money::fromVariant(q.value(5));
        const Money fine = Money::fromVariant(q.value(6));
        // Releases the select before the updates that follow.
        q.finish();
        // A named day before the lending day is refused. The check is skipped when the lending
        // date is invalid.
        if (returnedOn && lent.isValid() && *returnedOn < lent) {
            out.message = QStringLiteral("归还日期不能早于借出日期") + lent.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("！");
            return out;
        }
        const QDate day = returnedOn.value_or(today);
        // With no day named, the charges are computed as of today, and then rent and fine are
        // zeroed. The days counted to today are still stored, but no money is.
        LoanCharges c = computeLoanCharges(day, lent, due, rent, fine);
        if (!returnedOn) {
            c.rent = Money();
            c.fine = Money();
        }
        // The status guard makes a loan that another desk closed after the select give 0 rows,
        // which is refused without committing.
        const int closed = db.execAffected(QStringLiteral("update ") + k.loanTable
                                               + QStringLiteral(" set 状态=?,实还日期=?,借阅天数=?,借阅租金=?,超期天数=?,超期罚金=?,操作员=? where ID=? and 状态=?"),
                                           {Status::Loan::Returned, day, c.shownDays, QVariant::fromValue(c.rent), c.overdueDays,
                                            QVariant::fromValue(c.fine), operatorName, id, Status::Loan::Open},
                                           "ShelfFinds::returnFoundOnShelf");
        if (closed != 1) {
            out.message = QStringLiteral("编号为[") + n + QStringLiteral("]的") + k.noun + QStringLiteral("已在其他操作台归还，本次操作没有执行！");
            return out;
        }
        // This text becomes both the log note and the message. Its no-loan wording is also what
        // the check below looks for.
        what = (returnedOn ? QString(QStringLiteral("在架发现，按") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("归还计费"))
                           : QStringLiteral("在架发现，免收租金和罚金"))
            + QStringLiteral("；读者 ") + reader;
    } else {
        q.finish();
        what = QStringLiteral("在架发现，无未还的借阅信息");
    }
    // The copy returns to the shelf only from lent. If a loan was just closed, a copy in any other
    // status does not stop the return. If there was no open loan, a copy that is not lent has
    // nothing to return.
    const int shelved = db.execAffected(QStringLiteral("update ") + k.itemTable + QStringLiteral(" set 状态=? where ") + k.numberColumn
                                            + QStringLiteral("=? and trim(状态)=?"),
                                        {Status::Copy::OnShelf, n, Status::Copy::Lent}, "ShelfFinds::returnFoundOnShelf");
    if (shelved != 1 && what.contains(QStringLiteral("无未还"))) {
        out.message = QStringLiteral("编号为[") + n + QStringLiteral("]的") + k.noun + QStringLiteral("不是借出状态，无需归还！");
        return out;
    }
    // The log action depends on whether a day was named, and the operator's trimmed note is
    // appended after the description.
    log(db, returnedOn ? QStringLiteral("在架归还") : QStringLiteral("免费归还"), kind, n,
        what + (note.trimmed().isEmpty() ? QString() : QString(QStringLiteral("；") + note.trimmed())), operatorName);
    tx.commit();
    out.ok = true;
    out.message = QStringLiteral("编号为[") + n + QStringLiteral("]的") + k.noun + QStringLiteral("已归还（") + what + QStringLiteral("）。");
    return out;
}

} // namespace qandor::ShelfFinds
