/*
 * Subclasses QApplication so that exceptions escaping any event handler are caught in notify. They
 * are printed to stderr, shown through the sink when one is set, and false is returned so the
 * event loop keeps running.
 */
#include "app/guardedapplication.h"

#include "data/database.h"
#include "data/messagesink.h"

#include <cstdio>

namespace qandor {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void reportEscapedDbError(const DbError &e, Database *db, MessageSink &messages)
{
    // Only a lost connection with a known database gets a reconnect attempt. Any other error is
    // shown as it is.
    if (!e.isConnectionLost() || !db) {
        messages.showDbError(e);
        return;
    }
    QString why;
    if (db->reconnect(&why)) {
        messages.show(QStringLiteral("与数据库服务器的连接曾经中断，现已重新连接。\n刚才的操作没有完成，也没有写入任何数据，请再做一次。"),
                      MessageKind::Warning);
        return;
    }
    messages.showError(QStringLiteral("与数据库服务器的连接已断开，重新连接也未成功。请检查网络和服务器后再试。"), why);
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        if (m_sink)
            reportEscapedDbError(e, m_db, *m_sink);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        if (m_sink)
            m_sink->error(QStringLiteral("操作未能完成：") + QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace qandor
