/*
 * Applies the operator account rules to the 用户管理 table through the hub's database and message
 * sink. userNames and load read rows, and newRecord builds the defaults. save checks a record in a
 * fixed order and then inserts or updates it. remove refuses protected accounts before deleting.
 * Each refusal shows its message before returning false or an outcome. save and remove turn
 * database errors into shown errors, while userNames and load let DbError reach the caller.
 */
#include "app/operatoraccountslogic.h"
#include "app/hub.h"
#include "data/passwordhash.h"
#include "data/rights.h"
#include "data/schema.h"

namespace qandor {

namespace {
// Shown with the database error's details whenever a check or statement inside save fails.
const QString SaveFailedText =
    QStringLiteral("数据保存失败！可能由于数据库文件是否被第三方软件独占打开或者数据库文件已经损坏！");
} // namespace

QStringList OperatorAccountsLogic::userNames() const
{
    QStringList out;
    QSqlQuery q = m_hub.db()->exec(QStringLiteral("select 用户名 from 用户管理 order by ID"), {}, "OperatorAccountsLogic::userNames");
    while (q.next())
        out << q.value(0).toString();
    return out;
}

UserRecord OperatorAccountsLogic::load(const QString &name) const
{
    // Each right is read as its own column, in allRightColumns() order, so row value i+1 belongs
    // to columns[i] because the name takes index 0.
    const QStringList columns = allRightColumns();
    QSqlQuery q = m_hub.db()->exec(QStringLiteral("select 用户名,") + columns.join(QLatin1Char(',')) +
                                       QStringLiteral(" from 用户管理 where 用户名=?"),
                                   {name}, "OperatorAccountsLogic::load");
    UserRecord r;
    // No row: the empty name tells the caller the operator is gone. The password is never read
    // back.
    if (!q.next())
        return r;
    r.name = q.value(0).toString();
    for (int i = 0; i < columns.size(); ++i)
        r.rights.insert(columns.at(i), toBool(q.value(i + 1)));
    return r;
}

UserRecord OperatorAccountsLogic::newRecord()
{
    UserRecord r;
    for (const RightInfo &c : allRights())
        r.rights.insert(QString::fromUtf8(c.column), c.grantedToNew);
    return r;
}

OperatorAccountsLogic::Outcome OperatorAccountsLogic::save(const UserRecord &record, const QString &confirm, const QString &originalName)
{
    Database &db = *m_hub.db();
    MessageSink &messages = m_hub.messages();
    // An empty originalName means a new operator; only then are the password, its confirmation and
    // the name's uniqueness checked.
    const bool isNew = originalName.isEmpty();
    if (record.name.trimmed().isEmpty()) {
        messages.show(QStringLiteral("用户名不能为空！"), MessageKind::Warning);
        return Outcome::NameEmpty;
    }
    if (isNew) {
        if (record.password.trimmed().isEmpty()) {
            messages.show(QStringLiteral("密码不能为空！"), MessageKind::Warning);
            return Outcome::PasswordEmpty;
        }
        if (confirm.trimmed().isEmpty()) {
            messages.show(QStringLiteral("请输入确认密码！"), MessageKind::Warning);
            return Outcome::ConfirmEmpty;
        }
        // Compared after trimming, the same way the emptiness checks treat the fields; the stored
        // hash is still made from the untrimmed password.
        if (confirm.trimmed() != record.password.trimmed()) {
            messages.show(QStringLiteral("密码与密码确认值不一致，请检查输入的密码！"), MessageKind::Warning);
            return Outcome::Mismatch;
        }
        try {
            if (valueExists(db, QStringLiteral("用户管理"), QStringLiteral("用户名"), record.name)) {
                messages.show(QStringLiteral("当前输入的用户名已存在，请为用户设置其他用户名！"), MessageKind::Warning);
                return Outcome::NameTaken;
            }
        } catch (const DbError &e) {
            messages.showError(SaveFailedText, e.details());
            return Outcome::Failed;
        }
    }

    const QStringList columns = allRightColumns();
    QVariantList values;
    try {
        Database &db = *m_hub.db();
        if (isNew) {
            QString cols = QStringLiteral("用户名,密码");
            QString marks = QStringLiteral("?,?");
            // Only a hash of the password is stored. Values are bound as name, hash, then each
            // right in column order, matching the column list built here; a right missing from the
            // record is stored as not granted.
            values << record.name << PasswordHash::make(record.password);
            for (const QString &c : columns) {
                cols += QLatin1Char(',') + c;
                marks += QStringLiteral(",?");
                values << record.rights.value(c, false);
            }
            db.exec(QStringLiteral("insert into 用户管理 (") + cols + QStringLiteral(") values (") + marks + QLatin1Char(')'),
                    values, "OperatorAccountsLogic::save");
        } else {
            QString sets = QStringLiteral("用户名=?");
            values << record.name;
            for (const QString &c : columns) {
                sets += QLatin1Char(',') + c + QStringLiteral("=?");
                values << record.rights.value(c, false);
            }
            // The old name is bound last, for the where clause, after the new name and every
            // right.
            values << originalName;
            // The unique index on 用户名 refuses a rename onto another operator.
            const int n = db.execAffected(QStringLiteral("update 用户管理 set ") + sets + QStringLiteral(" where 用户名=?"),
                                          values, "OperatorAccountsLogic::save");
            // Zero rows changed means the row with the old name was deleted meanwhile.
            if (n != 1) {
                messages.show(QStringLiteral("该用户已被删除，数据未保存！"), MessageKind::Error);
                return Outcome::Failed;
            }
            // The operator renamed themselves: later screens must find their row.
            if (originalName == m_hub.g.currentUser)
                m_hub.g.currentUser = record.name;
        }
    } catch (const DbError &e) {
        messages.showError(SaveFailedText, e.details());
        return Outcome::Failed;
    }
    return Outcome::Saved;
}

// Only shows the message; the caller decides what counts as empty.
bool OperatorAccountsLogic::checkNotEmptyForEdit(bool listEmpty) const
{
    if (listEmpty) {
        m_hub.messages().show(QStringLiteral("当前数据为空，没有可以修改的对象！"), MessageKind::Information);
        return false;
    }
    return true;
}

bool OperatorAccountsLogic::remove(const QString &name, bool listEmpty)
{
    MessageSink &messages = m_hub.messages();
    // Checked in order: nothing selected, the built-in user, the logged-in operator, then the
    // Yes/No question. Each refusal returns false without touching the table.
    if (listEmpty || name.isEmpty()) {
        messages.show(QStringLiteral("当前数据为空，没有可以删除的对象！"), MessageKind::Information);
        return false;
    }
    // Without these two nobody could log in to repair the accounts.
    if (name == Schema::BuiltInUser) {
        messages.show(QStringLiteral("系统内置用户“超级用户”不能删除！"), MessageKind::Warning);
        return false;
    }
    if (name == m_hub.g.currentUser) {
        messages.show(QStringLiteral("不能删除当前登录的用户！"), MessageKind::Warning);
        return false;
    }
    if (!messages.ask(QStringLiteral("是否确定要删除当前选中的用户信息？"), QuestionKind::YesNo))
        return false;
    try {
        m_hub.db()->execAffected(QStringLiteral("delete from 用户管理 where 用户名=?"), {name}, "OperatorAccountsLogic::remove");
    } catch (const DbError &e) {
        messages.showDbError(e);
        return false;
    }
    return true;
}

} // namespace qandor
