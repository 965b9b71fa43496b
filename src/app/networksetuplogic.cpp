/*
 * Stores the setup wizard's choices in the DF section of the ini file and checks or prepares the
 * server database. testServer writes the connection settings and records whether the target
 * database already exists. finish writes the role and, for single and server desks, creates the
 * database and schema when needed. Each failure is shown through the message sink. Failures after
 * the role is written mark the first run as still pending, as cancel also does.
 */
#include "app/networksetuplogic.h"
#include "app/hub.h"
#include "data/schema.h"

namespace qandor {

namespace {
const QString Df = QStringLiteral("DF");
}

void NetworkSetupLogic::write(const QString &key, const QString &value)
{
    m_ini.writeString(Df, key, value);
}

// Errors from writing the flag are only shown, because the callers are already on a failure or
// exit path.
void NetworkSetupLogic::keepFirstRun()
{
    try {
        m_ini.writeBool(Df, QStringLiteral("ISFIRSTRUN"), true);
    } catch (const IniError &e) {
        m_messages.error(e.message());
    }
}

ServerParams NetworkSetupLogic::params(const QString &database) const
{
    // Reads the connection settings back from the ini, so testServer must have written them first;
    // only the database name is replaced.
    ServerParams p = Hub::serverParamsFromIni(m_ini);
    p.database = database;
    return p;
}

bool NetworkSetupLogic::finishFileKind()
{
    try {
        write(QStringLiteral("PORT"), QStringLiteral("SINGLE"));
        write(QStringLiteral("DATAOBJECT"), QStringLiteral("ACCESS"));
    } catch (const IniError &e) {
        m_messages.error(e.message());
        return false;
    }
    m_messages.inform(doneText());
    return true;
}

void NetworkSetupLogic::chooseServerKind()
{
    try {
        write(QStringLiteral("DATAOBJECT"), QStringLiteral("MSSQL"));
    } catch (const IniError &e) {
        m_messages.error(e.message());
    }
}

bool NetworkSetupLogic::testServer(const QString &server, bool integrated, const QString &user, const QString &password)
{
    try {
        // Values are trimmed before saving, so stray spaces in a typed server name or login never
        // reach the ini.
        write(QStringLiteral("SERVER"), server.trimmed());
        write(QStringLiteral("UID"), user.trimmed());
        write(QStringLiteral("PWD"), password.trimmed());
        m_ini.writeBool(Df, QStringLiteral("ISNT"), integrated);
    } catch (const IniError &e) {
        m_messages.error(e.message());
        return false;
    }
    // The server database itself first: client desks are often admitted to
    // it alone. The maintenance database only tells that the server and the
    // login are right while the server database is still to be made.
    QString why;
    m_databaseExists = Database::openServer(params(databaseName), &why) != nullptr;
    if (m_databaseExists)
        return true;
    QString maintenanceWhy;
    // Reaching only the maintenance database still passes. m_databaseExists stays false, so finish
    // knows the database has yet to be made.
    if (Database::openServer(params(maintenanceDatabase), &maintenanceWhy))
        return true;
    // Both failure reasons are joined into the details, one per line.
    m_messages.showError(testFailedText(), why + QLatin1Char('\n') + maintenanceWhy);
    return false;
}

bool NetworkSetupLogic::ensureDatabase()
{
    if (!m_databaseExists) {
        QString why;
        auto admin = Database::openServer(params(maintenanceDatabase), &why);
        if (!admin) {
            m_messages.showError(testFailedText(), why);
            return false;
        }
        try {
            // Not in a transaction (the server refuses that), owned by the login.
            admin->exec(QStringLiteral("create database ") + admin->dialect().identifier(databaseName)
                            + QStringLiteral(" encoding 'UTF8' template template0"),
                        {}, "NetworkSetup::createDatabase");
        } catch (const DbError &e) {
            const QString t = e.driverText();
            // 42501 is the standard SQLSTATE for insufficient privilege; the message text is
            // checked as well as the code.
            if (t.contains(QLatin1String("42501")) || t.contains(QLatin1String("permission denied"))) {
                m_messages.showError(QStringLiteral("当前登录用户没有建立数据库的权限（CREATEDB），请数据库管理员建立数据库 %1 或授予该权限后重新配制！")
                                         .arg(databaseName),
                                     e.details());
                return false;
            }
            // Made meanwhile by another desk: it exists, which is what counts.
            if (!t.contains(QLatin1String("42P04")) && !t.contains(QLatin1String("already exists"))) {
                m_messages.showDbError(e);
                return false;
            }
        }
    }
    QString why;
    auto db = Database::openServer(params(databaseName), &why);
    if (!db) {
        m_messages.showError(QStringLiteral("数据库连接失败!"), why);
        return false;
    }
    try {
        // An existing database keeps its rows; only an empty one gets the schema.
        if (Schema::isEmpty(*db))
            Schema::createDelivered(*db);
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
    return true;
}

bool NetworkSetupLogic::finish(Role role)
{
    static const char *const ports[] = {"SINGLE", "SVER", "CLIENT"};
    try {
        // ports is indexed by the role's integer value, so its order must match Role's: Single,
        // Server, Client.
        write(QStringLiteral("PORT"), QString::fromLatin1(ports[int(role)]));
    } catch (const IniError &e) {
        m_messages.error(e.message());
        return false;
    }
    // The port is already written when this check fails, so the ini holds the client role while
    // the first run stays pending.
    if (role == Role::Client && !m_databaseExists) {
        // A client desk only joins: the server desk makes the database.
        m_messages.warn(QStringLiteral("服务器上还没有数据库 %1，请先在服务器端完成配制！").arg(databaseName));
        keepFirstRun();
        return false;
    }
    if (role != Role::Client && !ensureDatabase()) {
        keepFirstRun();
        return false;
    }
    m_messages.inform(doneText());
    return true;
}

void NetworkSetupLogic::cancel()
{
    m_messages.inform(QStringLiteral("即将退出系统，请您重新登陆软件！"));
    keepFirstRun();
}

} // namespace qandor
