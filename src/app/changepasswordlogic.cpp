/*
 * Checks the three entries in a fixed order: old password present, old password correct, new
 * password present, confirmation present, both new entries equal. It stops at the first problem,
 * with one message through the hub's sink. After that it writes the hashed new password to the
 * logged-in user's row in one bound update. The password kept in memory changes only when exactly
 * one row was written, so later checks match what the database holds.
 */
#include "app/changepasswordlogic.h"
#include "app/hub.h"
#include "data/passwordhash.h"

namespace qandor {

ChangePasswordLogic::Outcome ChangePasswordLogic::change(const QString &oldPassword, const QString &newPassword, const QString &confirm)
{
    MessageSink &messages = m_hub.messages();
    if (oldPassword.trimmed().isEmpty()) {
        messages.show(QStringLiteral("请输入原有密码！"), MessageKind::Warning);
        return Outcome::OldEmpty;
    }
    // Compared with the password kept in memory for the session, not with the stored hash.
    // Surrounding spaces count here, although they did not count in the emptiness test.
    if (oldPassword != m_hub.g.currentPassword) {
        messages.show(QStringLiteral("原有密码输入不正确，请检查密码输入是否有误！"), MessageKind::Error);
        return Outcome::OldWrong;
    }
    if (newPassword.trimmed().isEmpty()) {
        messages.show(QStringLiteral("请输入新密码！"), MessageKind::Warning);
        return Outcome::NewEmpty;
    }
    if (confirm.trimmed().isEmpty()) {
        messages.show(QStringLiteral("请输入确认密码！"), MessageKind::Warning);
        return Outcome::ConfirmEmpty;
    }
    if (newPassword != confirm) {
        messages.show(QStringLiteral("当前输入新密码与确认密码不一致，请检查输入是否有误！"), MessageKind::Warning);
        return Outcome::Mismatch;
    }
    const QString failed = QStringLiteral("密码修改失败了！");
    try {
        // The stored value is PasswordHash::make of the new text. The row is chosen by the current
        // user name.
        const int n = m_hub.db()->execAffected(QStringLiteral("update 用户管理 set 密码=? where 用户名=?"),
                                               {PasswordHash::make(newPassword), m_hub.g.currentUser},
                                               "ChangePasswordLogic::change");
        // The operator's row may have been deleted at another desk: nothing was written.
        if (n != 1) {
            messages.show(failed, MessageKind::Error);
            return Outcome::Failed;
        }
    } catch (const DbError &e) {
        messages.showError(failed, e.details());
        return Outcome::Failed;
    }
    // Set only after a write of exactly one row. After a failure the old password still works for
    // the next attempt.
    m_hub.g.currentPassword = newPassword;
    messages.show(QStringLiteral("密码修改成功！请牢记您的新密码！"), MessageKind::Information);
    return Outcome::Changed;
}

} // namespace qandor
