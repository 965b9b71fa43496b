#include "app/guardedapplication.h"

#include "data/database.h"
#include "data/messagesink.h"

#include <cstdio>

namespace qandor {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        if (m_sink)
            m_sink->showDbError(e);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        if (m_sink)
            m_sink->error(QStringLiteral("操作未能完成：") + QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace qandor
