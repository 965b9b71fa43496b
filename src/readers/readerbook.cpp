#include "readers/readerbook.h"
#include "data/readerpassword.h"
#include "data/statuswords.h"
#include "readers/readerrows.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qandor {

namespace {
QVariant dateOrNull(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>()); }
QVariant textOrNull(const QString &s) { return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s); }
} // namespace

QDate readerValidityEnd(const QDate &base, int months)
{
    // QDate::addMonths clamps to the last day of a shorter month.
    return base.addMonths(months).addDays(1);
}

void applyTypeTerms(Reader &r, const std::optional<ReaderType> &type, const QDate &base)
{
    if (!type) {
        r.deposit = Money();
        r.limitFlag = Status::Validity::Unlimited;
        r.endDay = QDate();
        return;
    }
    r.deposit = type->deposit;
    r.limitFlag = type->limitFlag;
    if (type->limitFlag == Status::Validity::Limited && type->months >= 1)
        r.endDay = readerValidityEnd(base, type->months);
    else
        r.endDay = QDate();
}

QString statusOnSave(const QString &current, const QString &limitFlag, const QDate &endDay, const QDate &today,
                     bool readerPrepaid, bool typePrepaid)
{
    // Only the loss, recovery and cancellation screens change a lost or
    // cancelled card, and they log it: an editor save (a phone number
    // corrected) must not make a lost card lend again.
    if (current == Status::Card::Lost || current == Status::Card::Cancelled)
        return current;
    QString status = current;
    const bool unlimited = limitFlag.trimmed() == Status::Validity::Unlimited;
    if (current != Status::Card::Expired) {
        if (unlimited)
            status = Status::Card::Normal;
    } else if (endDay.isValid() && today <= endDay && !readerPrepaid) {
        status = Status::Card::Normal;
    } else if (unlimited) {
        status = Status::Card::Normal;
    }
    // A prepaid type's reader without a quota waits for the first top-up.
    if (!readerPrepaid && typePrepaid)
        status = Status::Card::Waiting;
    // Moved to an ordinary type, a waiting card needs no top-up any more.
    else if (status == Status::Card::Waiting && !typePrepaid)
        status = !unlimited && endDay.isValid() && today > endDay ? Status::Card::Expired : Status::Card::Normal;
    return status;
}

QStringList ReaderBook::typeNames()
{
    return stringsBySql(m_db, QStringLiteral("select 类型名称 from 读者类型 order by 类型名称"));
}

QStringList ReaderBook::departments()
{
    return editableList(m_db, QStringLiteral("单位部门"), QStringLiteral("名称"));
}

std::optional<QString> ReaderBook::proposeNumber()
{
    return proposeItemNumber(m_db, m_messages, NumberKind::Reader, m_numbering);
}

Reader ReaderBook::newReader()
{
    Reader r;
    if (const auto n = proposeNumber())
        r.number = *n;
    r.status = Status::Card::Normal;
    r.createDay = today();
    return r;
}

void ReaderBook::applyType(Reader &r)
{
    const QString type = r.type.trimmed();
    if (type.isEmpty())
        return;
    std::optional<ReaderType> t;
    try {
        t = ReaderTypeBook(m_db, m_messages).find(type);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return;
    }
    applyTypeTerms(r, t, r.createDay.isValid() ? r.createDay : today());
}

std::optional<ReaderCheckFailure> ReaderBook::check(const Reader &r, bool adding, const QString &startNumber,
                                                    const QStringList &typeItems)
{
    const QString number = r.number.trimmed();
    if (number.isEmpty())
        return ReaderCheckFailure{QStringLiteral("读者编号不能为空值!"), QStringLiteral("R_NO")};
    if (r.name.trimmed().isEmpty())
        return ReaderCheckFailure{QStringLiteral("读者姓名不能为空值!"), QStringLiteral("R_Name")};
    if (r.type.trimmed().isEmpty())
        return ReaderCheckFailure{QStringLiteral("读者类型不能为空值!"), QStringLiteral("R_Type")};
    if (!typeItems.contains(r.type.trimmed()))
        return ReaderCheckFailure{QStringLiteral("当前选择的读者类型不存在，请从下拉表中选择正确的读者类型!"),
                                  QStringLiteral("R_Type")};
    if (adding || number != startNumber.trimmed()) {
        if (valueExists(m_db, QStringLiteral("读者资料"), QStringLiteral("编号"), number))
            return ReaderCheckFailure{QStringLiteral("当前输入的读者编号[") + number
                                          + QStringLiteral("]已被其他读者使用,请输入其他编号!"),
                                      QStringLiteral("R_NO")};
    }
    return std::nullopt;
}

namespace {

// A refused save with what it returns, carried out of the transaction's scope.
struct SaveRefusal : Refusal {
    ReaderBook::SaveResult result;
};

} // namespace

ReaderBook::SaveResult ReaderBook::save(Reader &r, bool adding, const QString &startNumber, const QStringList &typeItems)
{
    Database &db = m_db;
    try {
        if (const auto failure = check(r, adding, startNumber, typeItems)) {
            m_messages.show(failure->message, MessageKind::Warning);
            return SaveResult::Refused;
        }
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return SaveResult::Failed;
    }
    Reader w = r;
    w.number = r.number.trimmed();
    w.type = r.type.trimmed();
    if (w.department.trimmed() == EditListEntry)
        w.department.clear();
    if (!w.createDay.isValid())
        w.createDay = today();
    try {
        Transaction tx(db);
        QString currentStatus = w.status;
        bool currentPrepaid = w.prepaid;
        QString currentNumber;
        if (!adding) {
            // Claim the row first: the card status and the prepaid flag may
            // have changed at another desk since the editor opened (a loss
            // reported, a top-up), and the status rule applies to the row as
            // it is now.
            if (db.execAffected(QStringLiteral("update 读者资料 set 编号=编号 where ID=?"), {w.id}, "ReaderBook::claim") != 1)
                throw SaveRefusal{{QStringLiteral("当前读者信息已被其他操作员删除，无法保存!")}, SaveResult::Failed};
            QSqlQuery cur = db.exec(QStringLiteral("select 编号,状态,包租,押金 from 读者资料 where ID=?"), {w.id}, "ReaderBook::current");
            if (cur.next()) {
                currentNumber = cur.value(0).toString().trimmed();
                currentStatus = cur.value(1).toString().trimmed();
                currentPrepaid = toBool(cur.value(2));
                // The deposit was taken when the card was issued and counts in
                // that day's statistics; an edit (a type picked again) takes
                // no money, and a cancelled card's was refunded from it.
                w.deposit = Money::fromVariant(cur.value(3));
            }
        }
        // The type as it is now, held until the save commits: a type deleted
        // or renamed meanwhile is refused rather than counted as not prepaid.
        if (db.execAffected(QStringLiteral("update 读者类型 set 类型名称=类型名称 where 类型名称=?"), {w.type}, "ReaderBook::claimType") != 1)
            throw SaveRefusal{{QStringLiteral("当前选择的读者类型[") + w.type
                                   + QStringLiteral("]已被其他操作员修改或删除，请从下拉表中重新选择读者类型!")},
                              SaveResult::Refused};
        const bool typePrepaid = toBool(db.scalar(QStringLiteral("select 包租 from 读者类型 where 类型名称=?"), {w.type}, "ReaderBook::type"));
        // Leaving a prepaid type ends the prepaid mode: the counters are
        // cleared and the top-ups still open lapse with what they hold, so
        // no leftover flag or quota judges the card under its new type.
        if (!adding && !typePrepaid) {
            clearPrepaidQuota(db, QStringLiteral("编号"), currentNumber);
            currentPrepaid = false;
        }
        w.status = statusOnSave(currentStatus, w.limitFlag, w.endDay, today(), currentPrepaid, typePrepaid);
        w.prepaid = currentPrepaid;
        const QVariant photo = w.photo.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(w.photo);
        const QVariantList values{w.status,          w.number,           w.name,           textOrNull(w.sex),
                                  w.type,            QVariant::fromValue(w.deposit), w.limitFlag, dateOrNull(w.endDay),
                                  textOrNull(w.department), dateOrNull(w.birthDay), dateOrNull(w.createDay),
                                  textOrNull(w.tel), textOrNull(w.email), textOrNull(w.address), textOrNull(w.memo),
                                  photo,             defaultReaderPassword()};
        if (adding) {
            w.id = db.insertReturningId(
                QStringLiteral("insert into 读者资料 (状态,编号,姓名,性别,类型,押金,有效期限制,截止日期,单位部门,出生日期,"
                               "办证日期,联系电话,电子邮箱,联系地址,备注信息,照片,密码) "
                               "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                values, QStringLiteral("ID"));
        } else {
            // The stored password stays: the reader's own web password or
            // the one-time code handed out at the desk is not the editor's.
            QVariantList binds = values;
            binds.removeLast();
            binds << w.id;
            db.exec(QStringLiteral("update 读者资料 set 状态=?,编号=?,姓名=?,性别=?,类型=?,押金=?,有效期限制=?,截止日期=?,"
                                   "单位部门=?,出生日期=?,办证日期=?,联系电话=?,电子邮箱=?,联系地址=?,备注信息=?,照片=? "
                                   "where ID=?"),
                    binds, "ReaderBook::save");
            // A new number: the reader's loans, renewals, card events, top-ups
            // and reservations follow it, or the desk would find none of them.
            if (!currentNumber.isEmpty() && currentNumber != w.number) {
                for (const char *table : {"图书借阅信息", "期刊借阅信息", "图书续借记录", "期刊续借记录", "读者挂失记录",
                                          "读者注销记录", "包租充值", "预定记录"})
                    db.exec(QStringLiteral("update ") + QString::fromUtf8(table) + QStringLiteral(" set 读者编号=? where 读者编号=?"),
                            {w.number, currentNumber}, "ReaderBook::renumber");
            }
        }
        tx.commit();
        r = w;
        return SaveResult::Saved;
    } catch (const SaveRefusal &refused) {
        m_messages.show(refused.text, refused.kind);
        return refused.result;
    } catch (const DbError &e) {
        // Another desk may have saved the same number since the check.
        if (adding) {
            if (const auto offer = offerForTakenNumber(m_db, m_messages, e, NumberKind::Reader, w.number, m_numbering.length)) {
                m_messages.show(collisionMessage(w.number, *offer), MessageKind::Warning);
                r.number = *offer;
                return SaveResult::Collision;
            }
        } else if (e.isUniqueViolation() && w.number != startNumber.trimmed()) {
            m_messages.show(QStringLiteral("当前输入的读者编号[") + w.number + QStringLiteral("]已被其他读者使用,请输入其他编号!"),
                            MessageKind::Warning);
            return SaveResult::Refused;
        }
        m_messages.showDbError(e);
        return SaveResult::Failed;
    }
}

QString ReaderBook::resetPassword(const Reader &r)
{
    if (r.id == 0 || r.number.trimmed().isEmpty()) {
        m_messages.show(QStringLiteral("请先保存读者信息，再重置密码！"), MessageKind::Warning);
        return {};
    }
    const QString who = r.number.trimmed() + (r.name.trimmed().isEmpty() ? QString() : QLatin1Char(' ') + r.name.trimmed());
    if (!m_messages.ask(QStringLiteral("重置后，读者[") + who
                            + QStringLiteral("]原来的网上图书馆密码将立即失效，系统将生成一个一次性密码交给读者。\r确定要重置该读者的密码吗？"),
                        QuestionKind::OkCancel))
        return {};
    try {
        const QString code = ReaderPassword::resetToOneTimeCode(m_db, r.number.trimmed());
        if (code.isEmpty())
            m_messages.show(QStringLiteral("当前读者信息已被其他操作员删除或修改了编号，密码没有重置！"), MessageKind::Warning);
        return code;
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return {};
    }
}

std::optional<Reader> ReaderBook::load(qint64 id)
{
    try {
        QSqlQuery q = m_db.exec(QStringLiteral("select * from 读者资料 where ID=?"), {id}, "ReaderBook::load");
        if (!q.next())
            return std::nullopt;
        const QSqlRecord rec = q.record();
        auto v = [&](const char *n) { return rec.value(QString::fromUtf8(n)); };
        Reader r;
        r.id = v("ID").toLongLong();
        r.status = v("状态").toString().trimmed();
        r.number = v("编号").toString().trimmed();
        r.name = v("姓名").toString();
        r.sex = v("性别").toString();
        r.type = v("类型").toString().trimmed();
        r.deposit = Money::fromVariant(v("押金"));
        r.limitFlag = v("有效期限制").toString().trimmed();
        r.endDay = toDate(v("截止日期"));
        r.department = v("单位部门").toString();
        r.birthDay = toDate(v("出生日期"));
        r.createDay = toDate(v("办证日期"));
        r.tel = v("联系电话").toString();
        r.email = v("电子邮箱").toString();
        r.address = v("联系地址").toString();
        r.memo = v("备注信息").toString();
        r.photo = v("照片").toByteArray();
        r.prepaid = toBool(v("包租"));
        r.loans = v("借阅次数").toInt();
        r.quotaBought = v("当前包租量").toInt();
        r.quotaLeft = v("当前可用量").toInt();
        r.quotaUsed = v("当前已用量").toInt();
        return r;
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return std::nullopt;
    }
}

bool ReaderBook::remove(const Reader *r)
{
    if (!r) {
        m_messages.show(QStringLiteral("当前读者信息数据为空,没有可以删除的对象!"), MessageKind::Warning);
        return false;
    }
    if (!m_messages.ask(QStringLiteral("是否确定要删除当前选中的读者编号为:[") + r->number + QStringLiteral("]的读者信息?"),QuestionKind::YesNo))
        return false;
    return ReaderRows::removeOne(m_db, m_messages, QStringLiteral("update 读者资料 set 编号=编号 where ID=?"),
                                 QStringLiteral("delete from 读者资料 where ID=?"), {r->id}, "ReaderBook::remove",
                                 QStringLiteral("当前读者信息已被其他操作员删除!"), [&](Database &db) -> QString {
                                     const int open = ReaderRows::openLoans(db, QStringLiteral("读者编号"), r->number,
                                                                            "ReaderBook::remove");
                                     if (open > 0)
                                         return QStringLiteral("读者[") + r->number + QStringLiteral("]还有") + QString::number(open)
                                             + QStringLiteral("册图书期刊未归还，不能删除！");
                                     return QString();
                                 });
}

} // namespace qandor
