#include "circulation/topupdesk.h"
#include "data/statuswords.h"

#include <QJsonArray>

#include <QSqlQuery>

namespace qandor {

namespace {
// A card reported lost or cancelled is not sold a quota: whoever found a
// lost card could borrow again with it.
QString blockedCardRefusal(const QString &number, const QString &status)
{
    if (status == Status::Card::Lost)
        return QStringLiteral("当前编号为[") + number + QStringLiteral("]的读者的借书证处于[") + status
            + QStringLiteral("]状态，请先在“挂失解挂”中解除挂失后再充值！");
    return QStringLiteral("当前编号为[") + number + QStringLiteral("]的读者的借书证处于[") + status
        + QStringLiteral("]状态，已注销的借书证不能充值！");
}
} // namespace

void TopUpDesk::reset()
{
    m_reader.reset();
    m_active = QDate();
    m_lose = QDate();
    m_amount.reset();
    m_memo.clear();
}

void TopUpDesk::setActiveDate(const QDate &day)
{
    m_active = day;
    if (m_reader && day.isValid())
        m_lose = validUntil(day, m_reader->months);
}

DeskOutcome TopUpDesk::loadPrepaidReader(const QString &text)
{
    const QString number = text.trimmed();
    if (number.isEmpty()) {
        if (m_reader)
            return DeskOutcome::quiet(DeskFocus::ReaderNum);
        return say(QStringLiteral("请输入读者编号！"), MessageKind::Warning, DeskFocus::ReaderNum);
    }
    try {
        const QList<QVariantList> found = lookUp(QStringLiteral("select 状态,编号,姓名,性别,类型,有效期限,照片,读者类型.包租 as 包租,包租金,包租量,当前可用量 "
                                                                "from 读者资料,读者类型 where 读者资料.类型=读者类型.类型名称 and 编号=?"),
                                                 {number}, "TopUpDesk::loadPrepaidReader");
        if (found.isEmpty()) {
            reset();
            return say(QStringLiteral("未检索到拥有此编号的读者信息，请检查读者编号输入是否正确！"), MessageKind::Warning, DeskFocus::ReaderNum, true);
        }
        const QVariantList &q = found.first();
        if (!toBool(q.at(7))) {
            reset();
            return say(QStringLiteral("当前编号为[") + number + QStringLiteral("]的读者不属于包租模式类型，无法充值！"), MessageKind::Warning,
                       DeskFocus::ReaderNum, true);
        }
        const QString status = q.at(0).toString().trimmed();
        // A card in use with quota left needs none; one whose type became
        // prepaid after it was issued is in use with nothing to lend on.
        if (status == Status::Card::Normal && q.at(10).toInt() > 0) {
            reset();
            return say(QStringLiteral("当前编号为[") + number + QStringLiteral("]的读者的借书证处于[") + status
                           + QStringLiteral("]状态，无需充值！"),
                       MessageKind::Warning, DeskFocus::ReaderNum, true);
        }
        if (status == Status::Card::Lost || status == Status::Card::Cancelled) {
            reset();
            return say(blockedCardRefusal(number, status), MessageKind::Warning, DeskFocus::ReaderNum, true);
        }
        PrepaidReader r;
        r.number = number;
        r.status = status;
        r.name = q.at(2).toString().trimmed();
        r.sex = q.at(3).toString().trimmed();
        r.type = q.at(4).toString().trimmed();
        r.months = q.at(5).toInt();
        r.photo = q.at(6).toByteArray();
        r.price = Money::fromVariant(q.at(8));
        r.quota = q.at(9).toInt();
        m_reader = r;
        m_memo.clear();
        setActiveDate(today());
        m_amount = r.price;
    } catch (const DbError &e) {
        return dbFailed(e);
    }
    return DeskOutcome::success(DeskFocus::Amount);
}

TopUpOutcome TopUpDesk::topUp()
{
    TopUpOutcome out;
    auto stop = [&out](const DeskOutcome &o) {
        static_cast<DeskOutcome &>(out) = o;
        return out;
    };
    // Without a reader there is nothing to top up: no empty record is written.
    if (!m_reader)
        return stop(say(QStringLiteral("请先输入读者编号，调出读者信息！"), MessageKind::Warning, DeskFocus::ReaderNum));
    if (!m_active.isValid() || !m_lose.isValid())
        return stop(say(QStringLiteral("请输入正确的生效日期和失效日期！"), MessageKind::Warning));
    if (!m_amount)
        return stop(say(QStringLiteral("请输入实收金额！"), MessageKind::Warning, DeskFocus::Amount));
    if (m_memo.size() > MaxNoteLength)
        return stop(say(QStringLiteral("备注信息最多") + QString::number(MaxNoteLength) + QStringLiteral("个字，当前有")
                            + QString::number(m_memo.size()) + QStringLiteral("个字，请删减后再充值！"),
                        MessageKind::Warning, DeskFocus::Memo));

    const PrepaidReader r = *m_reader;
    QString refusal; // shown after the rollback: no box waits on a locked row
    auto cardRefusal = [&r](const QVariant &status) -> QString {
        const QString now = status.toString().trimmed();
        return !status.isValid() ? QStringLiteral("未检索到拥有此编号的读者信息，请检查读者编号输入是否正确！")
            : now == Status::Card::Lost || now == Status::Card::Cancelled
            ? blockedCardRefusal(r.number, now)
            : QString(QStringLiteral("当前编号为[") + r.number + QStringLiteral("]的读者的借书证处于[") + now + QStringLiteral("]状态，无需充值！"));
    };
    try {
        if (viaFunctions() && !db().inTransaction()) {
            // The same steps as below, as one call of the server's function:
            // a transaction of its own.
            try {
                out.recordId = db().scalar(QStringLiteral("select qandor_topup(?,?,?,?,?,?,?,?,?,?,?)"),
                                           {r.number, r.name, r.sex, r.type, today(), QVariant::fromValue(*m_amount), r.quota, m_active,
                                            m_lose, m_memo, operatorName()},
                                           "TopUpDesk::topUpOnServer")
                                   .toLongLong();
            } catch (const DbError &e) {
                const QJsonArray refused = serverRefusal(e);
                if (refused.isEmpty())
                    throw;
                refusal = cardRefusal(refused.at(0).toString() == QLatin1String("card") ? QVariant(refused.at(1).toString()) : QVariant());
            }
        } else {
            Transaction tx(db());
            // Only a card that still needs a top-up gets one: two desks selling
            // the same reader a quota at once must not both take the money.
            const int claimed = db().execAffected(
                QStringLiteral("update 读者资料 set 截止日期=?,包租=") + dialect().trueValue()
                    + QStringLiteral(",状态=? where 编号=? and (状态<>? or 当前可用量<=0) and 状态<>? and 状态<>?"),
                {m_lose, Status::Card::Normal, r.number, Status::Card::Normal, Status::Card::Lost, Status::Card::Cancelled},
                "TopUpDesk::reader");
            if (claimed != 1) {
                refusal = cardRefusal(db().scalar(QStringLiteral("select 状态 from 读者资料 where 编号=?"), {r.number}));
            } else {
                out.recordId = db().insertReturningId(
                QStringLiteral("insert into 包租充值 (状态,读者编号,姓名,性别,读者类型,充值日期,充值金额,包租量,可用量,已用量,生效日期,失效日期,"
                               "备注,操作员) values (?,?,?,?,?,?,?,?,?,0,?,?,?,?)"),
                {Status::TopUp::Valid, r.number, r.name, r.sex, r.type, today(), QVariant::fromValue(*m_amount), r.quota, r.quota,
                 m_active, m_lose, m_memo, operatorName()});
                // What is still left on earlier records (a card that lapsed by
                // date) was paid for: it stays on them and counts on, so the
                // counters are the sums of the records still valid.
                db().execAffected(QStringLiteral("update 读者资料 set 当前包租量=(select coalesce(sum(包租量),0) from 包租充值 where 读者编号=? and 状态=?),"
                                                 "当前可用量=(select coalesce(sum(可用量),0) from 包租充值 where 读者编号=? and 状态=?),"
                                                 "当前已用量=(select coalesce(sum(已用量),0) from 包租充值 where 读者编号=? and 状态=?) where 编号=?"),
                                  {r.number, Status::TopUp::Valid, r.number, Status::TopUp::Valid, r.number, Status::TopUp::Valid, r.number},
                                  "TopUpDesk::counters");
                tx.commit();
            }
        }
    } catch (const DbError &e) {
        m_messages.showError(QStringLiteral("充值操作失败！"), e.details());
        out.message = QStringLiteral("充值操作失败！");
        return out;
    }
    if (!refusal.isEmpty())
        return stop(say(refusal, MessageKind::Warning, DeskFocus::ReaderNum));
    out.ok = true;
    out.message = QStringLiteral("充值成功！是否继续进行充值操作？");
    out.continueTopUp = m_messages.ask(out.message, QuestionKind::YesNo);
    out.focus = DeskFocus::ReaderNum;
    reset();
    return out;
}

} // namespace qandor
