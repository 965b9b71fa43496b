#pragma once

#include "data/database.h"
#include "data/inifile.h"
#include "data/messagesink.h"

#include <QString>

namespace qandor {

// What the network setup decides, without its window: which kind of
// database, which server and how to log in (set.ini, section DF), and on
// the single and server roles that the server database exists and holds
// the schema. Nothing here drops or overwrites an existing database.
class NetworkSetupLogic {
public:
    enum class Role { Single, Server, Client };

    NetworkSetupLogic(IniFile &ini, MessageSink &messages) : m_ini(ini), m_messages(messages) {}

    // The server database; tests use one of their own.
    QString databaseName = QStringLiteral("dbdat");
    // The database to reach a server whose databaseName does not exist yet.
    QString maintenanceDatabase = QStringLiteral("postgres");

    // "MS_ACCESS-----单机版" then "完成": the stand-alone file.
    bool finishFileKind();
    // "MS_SQL------单机版/网络版" then "下一步".
    void chooseServerKind();
    // "下一步" on the server panel: writes SERVER, UID, PWD and ISNT and
    // tries the server. False (with the two messages) when it cannot be reached.
    bool testServer(const QString &server, bool integrated, const QString &user, const QString &password);
    // Whether the test found the server database itself.
    bool databaseExists() const { return m_databaseExists; }
    // "完成" on the last panel: writes PORT; the single and server roles make
    // sure the server database exists with the schema. False when a step
    // failed: the error was shown and the setup comes back at the next start.
    bool finish(Role role);
    // Any Cancel, or the window's close box.
    void cancel();

    static QString doneText() { return QStringLiteral("配制成功，请您重新启动软件！"); }
    static QString testFailedText() { return QStringLiteral("您输入的MS_SQL服务器信息信息有误！请您重新输入！"); }

private:
    ServerParams params(const QString &database) const;
    bool ensureDatabase();
    void write(const QString &key, const QString &value);
    void keepFirstRun();

    IniFile &m_ini;
    MessageSink &m_messages;
    bool m_databaseExists = false;
};

} // namespace qandor
