#pragma once

#include "data/database.h"
#include "data/lookups.h"
#include "data/inifile.h"
#include "app/sysparams.h"

#include <functional>

#include <QString>
#include <memory>

namespace qandor {

// The values every screen reads from the hub for the whole run.
struct HubGlobals {
    QString appPath;      // data folder, ending with "/"
    QString dbKind;       // DF/DATAOBJECT as read (untrimmed)
    QString treeFile;     // appPath + "database/BFA.dat"
    QString dbFile;       // appPath + "database/db.dat" (stand-alone only)
    QString netRole;      // DF/PORT as read
    QString backupPath;   // empty until the connection is open
    QString currentUser;
    QString currentPassword;
    bool warnBookOverdue = false;
    bool warnMagazineOverdue = false;
};

// The outcome of the program start before the login screen is shown.
enum class StartOutcome {
    Ready,          // connected; show the login screen
    FirstRun,       // DF/ISFIRSTRUN was set: run the network setup instead
    ConnectFailed,  // "数据库连接失败!" was shown
};

// The hub: owns the one connection, the message sink and the
// configuration reader, and runs the program start. Screens receive
// it (or what they need of it) from the main window.
class Hub {
public:
    explicit Hub(MessageSink *sink = nullptr);
    ~Hub();

    // The data folder: $QANDOR_HOME when set, else the package's folder
    // (/var/lib/qandor) or the executable's folder, by how it was built.
    static QString resolveAppPath(const QString &executableDir);

    // Reads database/set.ini under appPath and opens the database it names.
    // Throws IniError when set.ini is missing.
    StartOutcome start(const QString &appPath);

    // Connection settings of the server kind, from the DF section.
    static ServerParams serverParamsFromIni(const IniFile &ini);
    static bool selectsFile(const QString &dataObject) { return dataObject.trimmed() == QLatin1String("ACCESS"); }
    // The backup folder of set.ini's BACKUPPATH: trimmed, a relative folder
    // taken inside the program folder, `appPath`/backup when unset. A
    // drive-letter path is returned as written (see backupFolderProblem).
    static QString backupPathFrom(const QString &configured, const QString &appPath);

    HubGlobals g;
    SysParams sysParams;
    // Where messages and questions go (message boxes in the program).
    MessageSink &messages() const { return *m_sink; }
    void setMessageSink(MessageSink *sink) { m_sink = sink ? sink : &m_silent; }
    // The exit backup, run when the operator confirms leaving the program
    // (errors are the backup's own business; the program ends anyway).
    std::function<void()> exitBackup;
    void runExitBackup() { if (exitBackup) exitBackup(); }
    IniFile ini;
    Database *db() const { return m_db ? m_db.get() : m_borrowed; }
    QString lastConnectError() const { return m_connectError; }

    // For tests and tools: adopt an already open database, or use one
    // that stays owned by the caller (it must outlive the hub's use of it).
    void adoptDatabase(std::unique_ptr<Database> db);
    void useDatabase(Database *db);

private:
    std::unique_ptr<Database> openDatabase();


    SilentSink m_silent;
    MessageSink *m_sink = &m_silent;
    std::unique_ptr<Database> m_db;
    Database *m_borrowed = nullptr;
    QString m_connectError;
};

} // namespace qandor
