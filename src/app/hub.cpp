/*
 * Runs the program start for the hub: start reads database/set.ini under the data folder, returns
 * early on a first run, then openDatabase opens either the stand-alone file or the server named in
 * the DF section. An empty database gets the delivered schema before it is handed over. Each
 * failure leaves its text in m_connectError for start to show. The hub either owns its connection
 * (adoptDatabase) or borrows one (useDatabase), never both, and db() prefers the owned one.
 */
#include "app/hub.h"
#include "app/datafolders.h"
#include "data/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace qandor {

Hub::Hub(MessageSink *sink)
{
    setMessageSink(sink);
}

Hub::~Hub() = default;

QString Hub::resolveAppPath(const QString &executableDir)
{
    return DataFolders::resolve(executableDir, DataFolders::builtLayout(), qEnvironmentVariable("QANDOR_HOME"));
}

QString Hub::backupPathFrom(const QString &configured, const QString &appPath)
{
    // Typed by hand in set.ini, the value may carry blanks; a relative
    // folder belongs to the program, not to wherever the program was started.
    const QString t = configured.trimmed();
    // "NULL" counts as unset; with appPath "/var/lib/qandor/" the result is
    // "/var/lib/qandor/backup".
    if (t.isEmpty() || t == QLatin1String("NULL"))
        return appPath + QStringLiteral("backup");
    // A drive-letter path such as "D:bak" is relative to QDir here but is kept as written; "bak"
    // under "/opt/q/" becomes "/opt/q/bak".
    if (QDir::isRelativePath(t) && !(t.size() >= 2 && t.at(1) == QLatin1Char(':') && t.at(0).isLetter()))
        return QDir::cleanPath(QDir(appPath).filePath(t));
    return t;
}

ServerParams Hub::serverParamsFromIni(const IniFile &ini)
{
    ServerParams p;
    const bool integrated = ini.readBool(QStringLiteral("DF"), QStringLiteral("ISNT"));
    QString server = ini.readString(QStringLiteral("DF"), QStringLiteral("SERVER")).trimmed();
    if (server == QLatin1String("NULL") || server == QLatin1String("(local)") || server == QLatin1String("."))
        server.clear();
    // "host", "host,port" (the old server notation) or "host:port".
    int sep = server.lastIndexOf(QLatin1Char(','));
    // A colon splits only when it is the only one, so an address with several colons stays whole;
    // "db1,1433" gives host "db1" and port 1433.
    if (sep < 0 && server.count(QLatin1Char(':')) == 1)
        sep = server.indexOf(QLatin1Char(':'));
    if (sep > 0) {
        bool ok = false;
        const int port = server.mid(sep + 1).trimmed().toInt(&ok);
        // A port that is not a positive number leaves the whole text as the host and the port
        // unset.
        if (ok && port > 0) {
            p.port = port;
            server = server.left(sep).trimmed();
        }
    }
    p.host = server;
    // With integrated sign-in, user and password stay empty.
    if (!integrated) {
        const QString uid = ini.readString(QStringLiteral("DF"), QStringLiteral("UID")).trimmed();
        const QString pwd = ini.readString(QStringLiteral("DF"), QStringLiteral("PWD"));
        p.user = uid == QLatin1String("NULL") ? QString() : uid;
        p.password = pwd == QLatin1String("NULL") ? QString() : pwd;
    }
    return p;
}

void Hub::adoptDatabase(std::unique_ptr<Database> db)
{
    m_db = std::move(db);
    // Owning clears any borrowed pointer so db() cannot return a stale one.
    m_borrowed = nullptr;
}

void Hub::useDatabase(Database *db)
{
    m_db.reset();
    m_borrowed = db;
}

std::unique_ptr<Database> Hub::openDatabase()
{
    std::unique_ptr<Database> db;
    if (selectsFile(g.dbKind)) {
        g.dbFile = g.appPath + QStringLiteral("database/db.dat");
        QDir().mkpath(QFileInfo(g.dbFile).absolutePath());
        db = Database::openFile(g.dbFile, &m_connectError);
    } else {
        db = Database::openServer(serverParamsFromIni(ini), &m_connectError);
    }
    if (!db)
        return nullptr;
    // A new file, or an empty server database: lay the delivered schema.
    try {
        // A schema failure becomes a connection failure; the half-prepared connection is destroyed
        // on return.
        if (Schema::isEmpty(*db)) {
            Schema::createDelivered(*db);
        }
    } catch (const DbError &e) {
        m_connectError = e.driverText();
        return nullptr;
    }
    return db;
}

StartOutcome Hub::start(const QString &appPath)
{
    g.appPath = appPath;
    ini.setIniFilePath(appPath + QStringLiteral("database/set.ini"));
    if (ini.readBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN"))) {
        // Reset at once, so a wizard closed with its close box does not return.
        ini.writeBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN"), false);
        messages().show(QStringLiteral("您是第一次运行本系统，或者以前的配制信息丢失，或者要重新配制系统！"), MessageKind::Information);
        return StartOutcome::FirstRun;
    }
    g.dbKind = ini.readString(QStringLiteral("DF"), QStringLiteral("DATAOBJECT"));
    g.treeFile = appPath + QStringLiteral("database/BFA.dat");
    g.netRole = ini.readString(QStringLiteral("DF"), QStringLiteral("PORT"));

    auto db = openDatabase();
    if (!db) {
        messages().showError(QStringLiteral("数据库连接失败!"), m_connectError);
        return StartOutcome::ConnectFailed;
    }
    // The backup folder is set only after a connection is open, so it stays empty on FirstRun or
    // ConnectFailed.
    adoptDatabase(std::move(db));
    g.backupPath = backupPathFrom(ini.readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPPATH")), appPath);
    return StartOutcome::Ready;
}

} // namespace qandor
