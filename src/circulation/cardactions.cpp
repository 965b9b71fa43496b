/*
 * Runs the reader-card desks. CardDeskBase finds a reader by number or name and holds the reader
 * shown, the name candidates and the operation date. CardLossDesk and CardCancelDesk decide which
 * card change they allow and describe it as a CardChange. changeCard asks for confirmation, then
 * runs a guarded status update, an optional check and a log insert in one transaction, and commits
 * only when no refusal came up. Each lookup begins with reset(), and a finished or refused change
 * resets again, so no later click acts on a reader shown before.
 */
#include "circulation/cardactions.h"
#include "data/statuswords.h"

#include <QSqlQuery>

namespace qandor {

// This clears everything an action could act on: the reader shown, the name candidates and the
// operation date.
void CardDeskBase::reset()
{
    m_reader.reset();
    m_candidates.clear();
    m_opDate = QDate();
}

DeskOutcome CardDeskBase::noReader() const
{
    return say(QStringLiteral("请先输入读者编号或者读者姓名，调出读者信息！"), MessageKind::Warning, DeskFocus::ReaderNum);
}

DeskOutcome CardDeskBase::findReader(const QString &text, CardLookup kind)
{
    // Any message about the lookup sends focus back to the box that was used.
    const DeskFocus box = kind == CardLookup::Number ? DeskFocus::ReaderNum : DeskFocus::ReaderName;
    const QString value = text.trimmed();
    reset(); // whatever happens, the reader shown before is not acted on
    // A blank entry is refused before any query, with wording that fits the box.
    if (value.isEmpty())
        return say(kind == CardLookup::Number ? QStringLiteral("请输入读者编号编号！") : QStringLiteral("请输入读者姓名！"), MessageKind::Warning, box);
    QList<CardReader> found;
    try {
        const QString head = QStringLiteral("select 状态,编号,姓名,性别,类型,照片,押金 from 读者资料 where ");
        // A number must match exactly. A name goes through the dialect's LIKE pattern and may
        // match several readers, listed by id.
        QSqlQuery q = kind == CardLookup::Number
            ? db().exec(head + QStringLiteral("编号=?"), {value}, "CardDesk::findReader")
            : db().exec(head + QStringLiteral("姓名") + dialect().likeBound() + QStringLiteral(" order by id"), {dialect().likePattern(value)},
                        "CardDesk::findReader");
        while (q.next()) {
            CardReader r;
            // Trimming lets a value stored with trailing blanks compare equal to the status words
            // used by refusalFor.
            r.status = q.value(0).toString().trimmed();
            r.number = q.value(1).toString().trimmed();
            r.name = q.value(2).toString().trimmed();
            r.sex = q.value(3).toString().trimmed();
            r.type = q.value(4).toString().trimmed();
            r.photo = q.value(5).toByteArray();
            r.deposit = Money::fromVariant(q.value(6));
            found.append(r);
        }
    } catch (const DbError &e) {
        return dbFailed(e);
    }
    if (found.isEmpty()) {
        reset();
        return say(kind == CardLookup::Number ? QStringLiteral("未检索到拥有此编号的读者信息，请检查读者编号输入是否正确！")
                                              : QStringLiteral("未检索到拥有此姓名的读者信息，请检查读者姓名输入是否正确！"),
                   MessageKind::Warning, box, true);
    }
    // With several matches, m_reader stays empty and only m_candidates is filled, so no action can
    // run until one reader is picked.
    if (found.size() > 1) {
        // Several readers of that name: the operator chooses one.
        m_candidates = found;
        return DeskOutcome::quiet(box);
    }
    // Each desk supplies its own refusal. A refused reader is reset and never shown as the current
    // reader.
    const QString refusal = refusalFor(found.first());
    if (!refusal.isEmpty()) {
        reset();
        return say(refusal, MessageKind::Warning, DeskFocus::ReaderNum, true);
    }
    m_reader = found.first();
    // readerShown runs only for an accepted single reader, after m_reader is set.
    readerShown();
    return DeskOutcome::success(box);
}

DeskOutcome CardDeskBase::changeCard(const CardChange &c)
{
    // Cancelling the question returns an empty outcome and nothing is written.
    if (!m_messages.ask(c.ask, QuestionKind::OkCancel))
        return {};
    QString refusal; // shown after the rollback: no box waits on a locked row
    try {
        Transaction tx(db());
        QVariantList logBinds = c.logBinds;
        // The update's where clause names the expected status, so one affected row is the claim on
        // the card. Zero rows means another desk changed it or the row is gone, and c.refusal()
        // explains which.
        if (db().execAffected(c.update, c.updateBinds, c.updateWhere) != 1)
            refusal = c.refusal();
        else if (c.afterClaim)
            refusal = c.afterClaim(logBinds);
        // When there is a refusal, neither the log insert nor the commit happens.
        if (refusal.isEmpty()) {
            db().execAffected(c.log, logBinds, c.logWhere);
            tx.commit();
        }
    } catch (const DbError &e) {
        return dbFailed(e);
    }
    if (!refusal.isEmpty()) {
        reset();
        return say(refusal, MessageKind::Warning, DeskFocus::ReaderNum);
    }
    // On success, focus goes back to the reader number for the next card, and the reader is
    // cleared.
    DeskOutcome o = done(c.doneText);
    o.focus = DeskFocus::ReaderNum;
    reset();
    return o;
}

// --- loss and recovery ---

void CardLossDesk::reset()
{
    CardDeskBase::reset();
    m_op = Operation::None;
}

QString CardLossDesk::refusalFor(const CardReader &r) const
{
    // Only normal or lost cards can come to this desk; every other status is refused at lookup.
    if (r.status == Status::Card::Normal || r.status == Status::Card::Lost)
        return {};
    return QStringLiteral("当前编号为[") + r.number + QStringLiteral("]的读者的借书证处于[") + r.status
        + QStringLiteral("]状态，不能进行挂失或者解除挂失的操作！");
}

DeskOutcome CardLossDesk::applyStatusRule(Operation clicked)
{
    DeskOutcome o = DeskOutcome::success();
    const QString status = m_reader ? m_reader->status : QString();
    // The card's status decides the operation, whatever was clicked. For example, a normal card
    // with "recovery" clicked warns but still sets m_op to Loss.
    if (status == Status::Card::Normal) {
        if (clicked == Operation::Recovery)
            o = say(QStringLiteral("当前读者借书证处于[正常]状态，只能进行挂失操作！"), MessageKind::Warning);
        m_op = Operation::Loss;
    } else if (status == Status::Card::Lost) {
        if (clicked == Operation::Loss)
            o = say(QStringLiteral("当前读者借书证处于[挂失]状态，只能进行解除挂失操作！"), MessageKind::Warning);
        m_op = Operation::Recovery;
    } else {
        // For any other status, or no reader, m_op is None and apply() does nothing.
        m_op = Operation::None;
    }
    return o;
}

DeskOutcome CardLossDesk::chooseOperation(Operation clicked)
{
    return applyStatusRule(clicked);
}

DeskOutcome CardLossDesk::apply()
{
    if (!m_reader)
        return noReader();
    // With m_op None, an empty outcome is returned and no question is asked.
    if (m_op == Operation::None)
        return DeskOutcome{};
    const bool loss = m_op == Operation::Loss;
    // For a loss, the operation word is the lost status word itself. It is used in the question,
    // the log row and the closing message.
    const QString operation = loss ? Status::Card::Lost : QStringLiteral("解除挂失");
    const QString from = loss ? Status::Card::Normal : Status::Card::Lost;
    const QString to = loss ? Status::Card::Lost : Status::Card::Normal;
    const CardReader r = *m_reader;
    return changeCard({QStringLiteral("是否确定对编号为[") + r.number + QStringLiteral("]的读者进行借书证") + operation
                           + QStringLiteral("操作？"),
                       // From the status shown only: another desk may have changed the card meanwhile.
                       QStringLiteral("update 读者资料 set 状态=? where 编号=? and 状态=?"),
                       {to, r.number, from},
                       "CardLossDesk::status",
                       [&] {
                           // After a failed claim the status is read again, so the message names
                           // the state the card is really in now.
                           const QString now = db().scalar(QStringLiteral("select 状态 from 读者资料 where 编号=?"), {r.number})
                                                   .toString()
                                                   .trimmed();
                           return QString(QStringLiteral("当前编号为[") + r.number + QStringLiteral("]的读者的借书证处于[") + now
                                          + QStringLiteral("]状态，不能进行") + operation + QStringLiteral("的操作！"));
                       },
                       {},
                       QStringLiteral("insert into 读者挂失记录 (操作日期,操作方式,读者编号,读者姓名,读者性别,读者类型,操作员) values (?,?,?,?,?,?,?)"),
                       {operationDate(), operation, r.number, r.name, r.sex, r.type, operatorName()},
                       "CardLossDesk::log",
                       QStringLiteral("借书证") + operation + QStringLiteral("操作成功！")});
}

// --- cancellation ---

void CardCancelDesk::reset()
{
    CardDeskBase::reset();
    m_refund = Money();
    m_note.clear();
}

QString CardCancelDesk::refusalFor(const CardReader &r) const
{
    // Every status except cancelled may be cancelled, including lost cards and a null status.
    if (r.status != Status::Card::Cancelled)
        return {};
    return QStringLiteral("当前编号为[") + r.number + QStringLiteral("]的读者的借书证处于[") + r.status
        + QStringLiteral("]状态，不能再次进行注销的操作！");
}

DeskOutcome CardCancelDesk::apply()
{
    if (!m_reader)
        return noReader();
    // The limit counts the trimmed note, which is also what the log stores.
    if (m_note.trimmed().size() > MaxNoteLength)
        return say(QStringLiteral("注销备注最多") + QString::number(MaxNoteLength) + QStringLiteral("个字，当前有")
                       + QString::number(m_note.trimmed().size()) + QStringLiteral("个字，请删减后再注销！"),
                   MessageKind::Warning, DeskFocus::Memo);
    const CardReader r = *m_reader;
    return changeCard({QStringLiteral("是否确定对编号为[") + r.number + QStringLiteral("]的读者进行借书证注销操作？"),
                       // A card is cancelled (and its deposit refunded) once only.
                       QStringLiteral("update 读者资料 set 状态=? where 编号=? and (状态 is null or 状态<>?)"),
                       {Status::Card::Cancelled, r.number, Status::Card::Cancelled},
                       "CardCancelDesk::status",
                       [&] {
                           return QString(QStringLiteral("当前编号为[") + r.number
                                          + QStringLiteral("]的读者的借书证处于[注销]状态，不能再次进行注销的操作！"));
                       },
                       // Behind the claim: no card is cancelled while books or
                       // magazines are still out, and the deposit held now is
                       // what is refunded, once: the status claim lets only one
                       // cancellation through, and a later one pays back only
                       // what is still held. The row keeps the deposit it
                       // was issued with, so the statistics of the issue day
                       // never change; the refund is the log's.
                       [&](QVariantList &logBinds) {
                           // Book and magazine loans together count as open items; any open one
                           // refuses the cancellation.
                           const int open = DeskSql::loanCount(db(), DeskSql::ItemKind::Book, r.number)
                               + DeskSql::loanCount(db(), DeskSql::ItemKind::Magazine, r.number);
                           if (open > 0)
                               return QString(QStringLiteral("当前编号为[") + r.number + QStringLiteral("]的读者还有")
                                              + QString::number(open)
                                              + QStringLiteral("本图书或期刊未归还，不能注销借书证！请先归还后再进行注销操作。"));
                           // What was taken less what earlier cancellations
                           // paid back (a card made usable again by hand).
                           const Money taken = Money::fromVariant(
                               db().scalar(QStringLiteral("select 押金 from 读者资料 where 编号=?"), {r.number}, "CardCancelDesk::deposit"));
                           const Money paidBack = Money::fromVariant(
                               db().scalar(QStringLiteral("select ") + dialect().moneySumOrZero(QStringLiteral("退还押金"))
                                               + QStringLiteral(" from 读者注销记录 where 读者编号=?"),
                                           {r.number}, "CardCancelDesk::refunded"));
                           // The refund never goes below zero. For example, taken 100 and paid
                           // back 30 gives 70; paid back 100 gives 0.
                           const Money held = taken > paidBack ? taken - paidBack : Money();
                           // m_refund keeps the amount after the change for the desk to show.
                           m_refund = held;
                           // Index 5 is 退还押金 in the log's column order. It has to be set here
                           // because the bind list was built before this check, when m_refund
                           // still held its old value.
                           logBinds[5] = QVariant::fromValue(held);
                           return QString();
                       },
                       QStringLiteral("insert into 读者注销记录 (注销日期,读者编号,读者姓名,读者性别,读者类型,退还押金,备注,操作员) "
                                      "values (?,?,?,?,?,?,?,?)"),
                       {operationDate(), r.number, r.name, r.sex, r.type, QVariant::fromValue(m_refund), m_note.trimmed(),
                        operatorName()},
                       "CardCancelDesk::log",
                       QStringLiteral("借书证注销操作成功！")});
}

} // namespace qandor
