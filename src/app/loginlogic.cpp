#include "app/loginlogic.h"
#include "app/hub.h"
#include "app/hubservices.h"
#include "data/passwordhash.h"
#include "data/schema.h"

namespace qandor {

bool LoginLogic::defaultPasswordActive()
{
    QSqlQuery q = m_hub.db()->exec(QStringLiteral("select 密码 from 用户管理 where 用户名=?"), {Schema::BuiltInUser},
                                   "LoginLogic::defaultPasswordActive");
    return q.next() && PasswordHash::verify(Schema::DefaultPassword, q.value(0).toString());
}

LoginLogic::Startup LoginLogic::runStartup(const QDate &today, const ProgressFn &progress)
{
    Database &db = *m_hub.db();
    Startup s;
    s.warnings = upgradeDatabase(*m_hub.db(), m_hub.ini, progress);
    Schema::addLaterRights(db);
    loadSysParameter(db, m_hub.sysParams);
    s.defaultPassword = defaultPasswordActive();
    expireReaders(db, today);
    fillDistinctList(*m_hub.db(), s.userNames, QStringLiteral("用户管理"), QStringLiteral("用户名"));
    // Every sweep works on the desk's date, whatever the server's time zone.
    expireReservations(db, today);
    armOverdueWarnings(m_hub);
    return s;
}

LoginLogic::Outcome LoginLogic::login(const QString &userName, const QString &password)
{
    Database &db = *m_hub.db();
    MessageSink &messages = m_hub.messages();
    if (userName.trimmed().isEmpty()) {
        messages.show(QStringLiteral("请输入或者从列表中选择用户名！"), MessageKind::Warning);
        return Outcome::NoUserName;
    }
    if (password.trimmed().isEmpty()) {
        messages.show(QStringLiteral("请输入密码！"), MessageKind::Warning);
        return Outcome::NoPassword;
    }
    QSqlQuery q = db.exec(QStringLiteral("select 用户名,密码 from 用户管理 where 用户名=?"), {userName}, "LoginLogic::login");
    if (!q.next()) {
        messages.show(QStringLiteral("当前输入的用户名不存在，请检查输入是否正确！"), MessageKind::Error);
        return Outcome::UnknownUser;
    }
    const QString name = q.value(0).toString();
    const QString stored = q.value(1).toString();
    q.finish();
    if (!PasswordHash::verify(password, stored)) {
        messages.show(QStringLiteral("当前输入的密码有误，请检查输入是否正确！"), MessageKind::Error);
        return Outcome::WrongPassword;
    }
    if (!PasswordHash::isHash(stored)) {
        // A password still kept as plain text (older or hand-edited database):
        // replace it by its digest, unless another desk changed it meanwhile.
        db.execAffected(QStringLiteral("update 用户管理 set 密码=? where 用户名=? and 密码=?"),
                        {PasswordHash::make(password), name, stored}, "LoginLogic::login");
    }
    m_hub.g.currentUser = name;
    // The digest is in the row; what the operator typed is what the password
    // change screen compares with.
    m_hub.g.currentPassword = password;
    return Outcome::LoggedIn;
}

bool LoginLogic::confirmExit()
{
    const bool ok = m_hub.messages().ask(QStringLiteral("确定要退出系统么?"), QuestionKind::OkCancel);
    if (ok) {
        try {
            m_hub.runExitBackup();
        } catch (const std::exception &) {
            // The program ends anyway; the backup reports its own failures.
        }
    }
    return ok;
}

} // namespace qandor
