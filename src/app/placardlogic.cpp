/*
 * Lists, saves and deletes announcements in the placard table, showing every refusal and database
 * error through the message sink instead of throwing.
 */
#include "app/placardlogic.h"
#include "data/database.h"
#include "data/messagesink.h"

#include <QSqlQuery>

namespace qandor {

QList<Placard> PlacardLogic::list(bool *ok)
{
    QList<Placard> out;
    try {
        // Newest day first; within the same day, the higher id comes first.
        QSqlQuery q = m_db.exec(QStringLiteral("select id,公告内容,公告时间 from placard order by 公告时间 desc,id desc"), {},
                                "PlacardLogic::list");
        while (q.next())
            out.append({q.value(0).toLongLong(), q.value(1).toString(), toDate(q.value(2))});
        if (ok)
            *ok = true;
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        // A partly read list is discarded, so a caller gets either every row or none.
        out.clear();
        if (ok)
            *ok = false;
    }
    return out;
}

bool PlacardLogic::save(Placard &p)
{
    // The trimmed text is checked and stored. The length limit counts QString units, so 1001 after
    // trimming is refused.
    const QString text = p.text.trimmed();
    if (text.isEmpty()) {
        m_messages.show(QStringLiteral("公告内容不能为空，请输入公告内容！"), MessageKind::Warning);
        return false;
    }
    if (text.size() > MaxLength) {
        m_messages.show(QStringLiteral("公告内容不能超过") + QString::number(MaxLength) + QStringLiteral("个字，当前为")
                            + QString::number(text.size()) + QStringLiteral("个字！"),
                        MessageKind::Warning);
        return false;
    }
    if (!p.day.isValid()) {
        m_messages.show(QStringLiteral("请输入公告日期！"), MessageKind::Warning);
        return false;
    }
    try {
        // Id 0 inserts and takes the new id; any other id updates, and no changed row means the
        // row was deleted meanwhile.
        if (p.id == 0) {
            p.id = m_db.insertReturningId(QStringLiteral("insert into placard (公告内容,公告时间) values (?,?)"), {text, p.day},
                                          QStringLiteral("id"));
        } else if (m_db.execAffected(QStringLiteral("update placard set 公告内容=?,公告时间=? where id=?"), {text, p.day, p.id},
                                     "PlacardLogic::save")
                   != 1) {
            m_messages.show(QStringLiteral("当前公告已被其他操作员删除，无法保存！"), MessageKind::Warning);
            return false;
        }
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    // The caller's copy gets the trimmed text only on success.
    p.text = text;
    return true;
}

bool PlacardLogic::remove(const Placard &p)
{
    // An unsaved announcement cannot be deleted.
    if (p.id == 0) {
        m_messages.show(QStringLiteral("请先在公告列表中选中要删除的公告！"), MessageKind::Warning);
        return false;
    }
    if (!m_messages.ask(QStringLiteral("确定要删除当前选中的公告吗？删除后读者在网上图书馆将看不到这条公告。"), QuestionKind::YesNoDefaultNo))
        return false;
    try {
        // Zero rows deleted means another operator removed the row after the list was read.
        if (m_db.execAffected(QStringLiteral("delete from placard where id=?"), {p.id}, "PlacardLogic::remove") != 1) {
            m_messages.show(QStringLiteral("当前公告已被其他操作员删除！"), MessageKind::Warning);
            return false;
        }
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    return true;
}

} // namespace qandor
