/*
 * Maps rows of 读者类型 to ReaderType and implements the type rules: loading, lookup by name, ordered
 * checks, a transactional save and a guarded delete. save reruns check, then either inserts or
 * updates by id and old name. When a type leaves prepaid mode, its readers' quotas lapse and their
 * cards reopen; a rename is carried to readers and open loans in the same transaction. remove asks
 * first, then lets ReaderRows::removeOne claim the row before counting what still uses it.
 */
#include "readers/readertypes.h"
#include "data/statuswords.h"
#include "readers/readerrows.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qandor {

namespace {

QVariant money(Money m) { return QVariant::fromValue(m); }
} // namespace

ReaderType ReaderTypeBook::fromQuery(const QSqlQuery &q) const
{
    const QSqlRecord r = q.record();
    // Columns are read by name, so the select's column order does not matter.
    auto v = [&](const char *name) { return r.value(QString::fromUtf8(name)); };
    ReaderType t;
    t.id = v("ID").toLongLong();
    // Names and flags are trimmed on read, so padded stored values compare equal to trimmed names
    // and to limitItems.
    t.name = v("类型名称").toString().trimmed();
    t.deposit = Money::fromVariant(v("办证押金"));
    t.bookCount = v("图书可借数量").toInt();
    t.bookDays = v("图书可借天数").toInt();
    t.bookRent = Money::fromVariant(v("图书每日租金"));
    t.bookFine = Money::fromVariant(v("图书超期罚金"));
    t.magazineCount = v("期刊可借数量").toInt();
    t.magazineDays = v("期刊可借天数").toInt();
    t.magazineRent = Money::fromVariant(v("期刊每日租金"));
    t.magazineFine = Money::fromVariant(v("期刊超期罚金"));
    t.limitFlag = v("期限限制").toString().trimmed();
    t.months = v("有效期限").toInt();
    t.prepaid = toBool(v("包租"));
    t.prepaidPrice = Money::fromVariant(v("包租金"));
    t.prepaidQuota = v("包租量").toInt();
    return t;
}

QList<ReaderType> ReaderTypeBook::loadAll()
{
    QList<ReaderType> out;
    try {
        QSqlQuery q = m_db.exec(listSql(), {}, "ReaderTypeBook::loadAll");
        while (q.next())
            out << fromQuery(q);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        // Rows read before an error are dropped, so callers get every type or none.
        out.clear();
    }
    return out;
}

std::optional<ReaderType> ReaderTypeBook::find(const QString &name)
{
    // No catch here: a DbError reaches the caller.
    QSqlQuery q = m_db.exec(QStringLiteral("select * from 读者类型 where 类型名称=?"), {name.trimmed()},
                                          "ReaderTypeBook::find");
    if (!q.next())
        return std::nullopt;
    return fromQuery(q);
}

std::optional<TypeCheckFailure> ReaderTypeBook::check(const ReaderType &t, bool adding, const QString &originalName)
{
    const QString name = t.name.trimmed();
    if (name.isEmpty())
        return TypeCheckFailure{QStringLiteral("类型名称不能为空值!"), QStringLiteral("TypeName")};
    // A rename is tested too: the name is the key readers and loans use.
    if (adding || name != originalName.trimmed()) {
        // The name test runs only when adding or renaming, so an unchanged name does not collide
        // with its own row.
        if (valueExists(m_db, QStringLiteral("读者类型"), QStringLiteral("类型名称"), name))
            return TypeCheckFailure{QStringLiteral("当前输入的类型名称已存在，请输入其他名称!"), QStringLiteral("TypeName")};
    }
    // Checks stop at the first failure; a blank name with a zero book count reports only the name.
    if (t.bookCount <= 0)
        return TypeCheckFailure{QStringLiteral("图书可借数量不能小于1!"), QStringLiteral("BRN_limit")};
    if (t.bookDays <= 0)
        return TypeCheckFailure{QStringLiteral("图书可借天数不能小于1!"), QStringLiteral("BRD_limit")};
    if (t.magazineCount <= 0)
        return TypeCheckFailure{QStringLiteral("期刊可借数量不能小于1!"), QStringLiteral("MRN_limit")};
    if (t.magazineDays <= 0)
        return TypeCheckFailure{QStringLiteral("期刊可借天数不能小于1!"), QStringLiteral("MRD_limit")};
    // The flag must equal a list item exactly, without trimming.
    if (!limitItems().contains(t.limitFlag))
        return TypeCheckFailure{QStringLiteral("有效期限限制数据输入不合法,您可以直接从下拉框中选择相应数据!"),
                                QStringLiteral("LimitFlag")};
    if (t.limitFlag == Status::Validity::Limited && t.months <= 0)
        return TypeCheckFailure{QStringLiteral("当前有效期不能为零或者小于零的值，请检查有效期值是否合法!"),
                                QStringLiteral("TimeLimit")};
    if (t.prepaid && t.prepaidPrice <= Money())
        return TypeCheckFailure{QStringLiteral("当前包租金不能为零或者小于零的值，请检查包租金是否合法!"),
                                QStringLiteral("FixedRent")};
    if (t.prepaid && t.prepaidQuota <= 0)
        return TypeCheckFailure{QStringLiteral("当前包租量不能为零或者小于零的值，请检查包租量是否合法!"),
                                QStringLiteral("FixedNum")};
    return std::nullopt;
}

void clearPrepaidQuota(Database &db, const QString &column, const QString &value)
{
    // The column is spliced into the SQL text, so only these two names are allowed, asserted in
    // debug builds.
    Q_ASSERT(column == QStringLiteral("编号") || column == QStringLiteral("类型"));
    db.exec(QStringLiteral("update 包租充值 set 状态=? where 状态=? and 读者编号 in (select 编号 from 读者资料 where ") + column
                + QStringLiteral("=?)"),
            {Status::TopUp::Void, Status::TopUp::Valid, value}, "clearPrepaidQuota");
    db.exec(QStringLiteral("update 读者资料 set 包租=?,当前包租量=0,当前可用量=0,当前已用量=0 where ") + column + QStringLiteral("=?"),
            {false, value}, "clearPrepaidQuota");
}

bool ReaderTypeBook::save(ReaderType &t, bool adding, const QString &originalName)
{
    Database &db = m_db;
    try {
        if (const auto failure = check(t, adding, originalName)) {
            m_messages.show(failure->message, MessageKind::Warning);
            return false;
        }
        t.name = t.name.trimmed();
        // An unlimited type is stored with 0 months, whatever the month editor held.
        if (t.limitFlag == Status::Validity::Unlimited)
            t.months = 0;
        // The values follow the column list one to one; the update appends the id and old name for
        // its where clause.
        const QVariantList values{t.name,          money(t.deposit),      t.bookCount,          t.bookDays,
                                  money(t.bookRent), money(t.bookFine),   t.magazineCount,      t.magazineDays,
                                  money(t.magazineRent), money(t.magazineFine), t.limitFlag,    t.months,
                                  t.prepaid,       money(t.prepaidPrice), t.prepaidQuota};
        const QString columns = QStringLiteral("类型名称,办证押金,图书可借数量,图书可借天数,图书每日租金,图书超期罚金,"
                                               "期刊可借数量,期刊可借天数,期刊每日租金,期刊超期罚金,期限限制,有效期限,"
                                               "包租,包租金,包租量");
        Transaction tx(db);
        if (adding) {
            t.id = db.insertReturningId(QStringLiteral("insert into 读者类型 (") + columns
                                            + QStringLiteral(") values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                                        values, QStringLiteral("ID"));
        } else {
            // The old flag is read before the update overwrites it, and decides whether the
            // readers must leave prepaid mode.
            const bool wasPrepaid = toBool(db.scalar(QStringLiteral("select 包租 from 读者类型 where ID=?"), {t.id}, "ReaderTypeBook::wasPrepaid"));
            QVariantList binds = values;
            binds << t.id << originalName.trimmed();
            // By id and the name the editor started from: a type another
            // desk renamed or deleted meanwhile is not overwritten blindly.
            const int n = db.execAffected(
                QStringLiteral("update 读者类型 set 类型名称=?,办证押金=?,图书可借数量=?,图书可借天数=?,图书每日租金=?,"
                               "图书超期罚金=?,期刊可借数量=?,期刊可借天数=?,期刊每日租金=?,期刊超期罚金=?,"
                               "期限限制=?,有效期限=?,包租=?,包租金=?,包租量=? where ID=? and 类型名称=?"),
                binds, "ReaderTypeBook::save");
            if (n != 1)
                throw Refusal{QStringLiteral("当前读者类型已被其他操作员修改或删除，请刷新列表后重试!")};
            if (wasPrepaid && !t.prepaid) {
                // The type left prepaid mode: its readers keep no quota, and a
                // card that was only waiting for a top-up or had used its
                // quota up is in use again unless its date has passed.
                clearPrepaidQuota(db, QStringLiteral("类型"), originalName.trimmed());
                // A waiting card becomes normal. An expired card becomes normal if its validity is
                // not limited, or it has no end date, or its end date is after today(); an expired
                // limited card whose end date has passed stays expired.
                db.exec(QStringLiteral("update 读者资料 set 状态=? where 类型=? and (状态=? or (状态=? and (有效期限制 is null or 有效期限制<>? "
                                       "or 截止日期 is null or 截止日期>?)))"),
                        {Status::Card::Normal, originalName.trimmed(), Status::Card::Waiting, Status::Card::Expired, Status::Validity::Limited,
                         today()},
                        "ReaderTypeBook::leavePrepaid");
            }
            // This runs after the steps that match readers by the old name; returned loans keep
            // the old name.
            if (t.name != originalName.trimmed()) {
                const QVariantList rename{t.name, originalName.trimmed()};
                db.exec(QStringLiteral("update 读者资料 set 类型=? where 类型=?"), rename, "ReaderTypeBook::rename");
                db.exec(QStringLiteral("update 图书借阅信息 set 读者类型=? where 读者类型=? and 状态=") + Status::literal(Status::Loan::Open), rename,
                        "ReaderTypeBook::rename");
                db.exec(QStringLiteral("update 期刊借阅信息 set 读者类型=? where 读者类型=? and 状态=") + Status::literal(Status::Loan::Open), rename,
                        "ReaderTypeBook::rename");
            }
        }
        tx.commit();
        return true;
    } catch (const Refusal &r) {
        m_messages.show(r.text, r.kind);
        return false;
    } catch (const DbError &e) {
        // A unique violation counts as a duplicate name only when a name was being set; otherwise
        // the database's message is shown.
        if (e.isUniqueViolation() && (adding || t.name != originalName.trimmed())) {
            // Another desk saved the same name in between: say so plainly
            // rather than with the database's text.
            m_messages.show(QStringLiteral("当前输入的类型名称已存在，请输入其他名称!"), MessageKind::Warning);
            return false;
        }
        m_messages.showDbError(e);
        return false;
    }
}

bool ReaderTypeBook::remove(const ReaderType *t)
{
    if (!t) {
        m_messages.show(QStringLiteral("当前读者类型数据为空,没有可以删除的对象!"), MessageKind::Warning);
        return false;
    }
    if (!m_messages.ask(QStringLiteral("是否确定要删除当前选中的类型名称为:[") + t->name + QStringLiteral("]的读者类型数据?"),QuestionKind::YesNo))
        return false;
    // The claim rewrites the name onto itself by id and name, so a type renamed or deleted since
    // listing claims 0 rows and gets the gone message; the delete matches the same pair.
    return ReaderRows::removeOne(
        m_db, m_messages, QStringLiteral("update 读者类型 set 类型名称=类型名称 where ID=? and 类型名称=?"),
        QStringLiteral("delete from 读者类型 where ID=? and 类型名称=?"), {t->id, t->name}, "ReaderTypeBook::remove",
        QStringLiteral("当前读者类型已被其他操作员修改或删除，请刷新列表后重试!"), [&](Database &db) -> QString {
            // Readers are counted by type name, the key they carry; for example, 3 readers and 0
            // open loans refuse the delete with both counts shown.
            const int readers = db.scalar(QStringLiteral("select count(*) from 读者资料 where 类型=?"), {t->name},
                                          "ReaderTypeBook::remove").toInt();
            const int loans = ReaderRows::openLoans(db, QStringLiteral("读者类型"), t->name, "ReaderTypeBook::remove");
            if (readers > 0 || loans > 0)
                return QStringLiteral("当前读者类型[") + t->name + QStringLiteral("]仍有") + QString::number(readers)
                    + QStringLiteral("位读者、") + QString::number(loans)
                    + QStringLiteral("笔未还借阅在使用，不能删除！请先将这些读者改为其他类型。");
            return QString();
        });
}

} // namespace qandor
