#include "app/commandline.h"
#include "app/hub.h"
#include "app/maintenancecommands.h"
#include "data/databasebackup.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace qandor {

namespace {

struct Command {
    const char *name;
    const char *summary;
    int (*run)(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err);
};

const QList<Command> &commands()
{
    static const QList<Command> list{
        {"backup", "backup [文件名]  备份数据库（不打开窗口，可用于定时任务）", &backupCommand},
    };
    return list;
}

void usage(QTextStream &s)
{
    s << QStringLiteral("用法：qandor [命令 参数...]\n不带命令时打开图书管理系统的窗口。\n\n命令：\n");
    for (const Command &c : commands())
        s << QStringLiteral("  ") << QString::fromUtf8(c.summary) << '\n';
    s << QStringLiteral("  --help           显示本说明\n\n各命令使用程序文件夹（或 QANDOR_HOME）下的 database/set.ini。\n");
}

bool isHelp(const QString &a)
{
    return a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("help");
}

QString sizeText(qint64 bytes)
{
    return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(bytes) + QStringLiteral("（%1 字节）").arg(bytes);
}

} // namespace

bool isCommandLine(const char *firstArgument)
{
    const QString a = QString::fromLocal8Bit(firstArgument);
    if (isHelp(a))
        return true;
    for (const Command &c : commands())
        if (a == QLatin1String(c.name))
            return true;
    return false;
}

int runCommandLine(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || isHelp(args.first())) {
        usage(out);
        return 0;
    }
    const QString appPath = Hub::resolveAppPath(QCoreApplication::applicationDirPath());
    for (const Command &c : commands())
        if (args.first() == QLatin1String(c.name))
            return c.run(appPath, args.mid(1), out, err);
    err << QStringLiteral("未知的命令：") << args.first() << "\n\n";
    usage(err);
    return 2;
}

int backupCommand(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (!args.isEmpty() && isHelp(args.first())) {
        out << QStringLiteral("用法：qandor backup [文件名]\n"
                              "备份 database/set.ini 所指的数据库：单机版写 .BAK 文件，网络版写 .SQLBAK 文件。\n"
                              "不给文件名时写入备份文件夹，文件名为日期加“数据库备份文件”，同名文件已存在时加上时间。\n"
                              "备份经过检查后才算成功；失败时返回非零值，且不留下不完整的文件。\n");
        return 0;
    }
    if (args.size() > 1) {
        err << QStringLiteral("参数过多。用法：qandor backup [文件名]\n");
        return 2;
    }
    IniFile ini(appPath + QStringLiteral("database/set.ini"));
    if (!ini.iniFileExists()) {
        err << QStringLiteral("找不到配置文件：") << QDir::toNativeSeparators(appPath + QStringLiteral("database/set.ini")) << '\n';
        return 1;
    }
    if (ini.readBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN"))) {
        err << QStringLiteral("系统尚未配置数据库（ISFIRSTRUN=1），请先运行程序完成数据库配置。\n");
        return 1;
    }
    // Only an existing database: a wrong path must not yield an empty
    // database and a "successful" backup of it.
    std::unique_ptr<Database> db;
    QString why;
    if (Hub::selectsFile(ini.readString(QStringLiteral("DF"), QStringLiteral("DATAOBJECT")))) {
        const QString file = appPath + QStringLiteral("database/db.dat");
        if (!QFileInfo(file).isFile()) {
            err << QStringLiteral("找不到数据库文件：") << QDir::toNativeSeparators(file) << '\n';
            return 1;
        }
        db = Database::openFile(file, &why);
    } else {
        db = Database::openServer(Hub::serverParamsFromIni(ini), &why);
    }
    if (!db) {
        err << QStringLiteral("数据库连接失败：") << why << '\n';
        return 1;
    }
    try {
        if (Schema::isEmpty(*db)) {
            err << QStringLiteral("数据库中没有本系统的数据，未备份。\n");
            return 1;
        }
    } catch (const DbError &e) {
        err << e.userMessage() << '\n';
        return 1;
    }

    const QString ext = db->isServer() ? QStringLiteral("SQLBAK") : QStringLiteral("BAK");
    QString target;
    if (!args.isEmpty()) {
        target = QFileInfo(MaintenanceCommands::withExtension(args.first(), ext)).absoluteFilePath();
        if (QFileInfo::exists(target)) {
            err << QStringLiteral("文件已存在，不会覆盖：") << QDir::toNativeSeparators(target) << '\n';
            return 1;
        }
    } else {
        const QString folder = Hub::backupPathFrom(ini.readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPPATH")), appPath);
        const QDateTime now = QDateTime::currentDateTime();
        target = MaintenanceCommands::defaultBackupFile(folder, now.date(), ext);
        if (QFileInfo::exists(target))
            target = QDir(folder).filePath(now.toString(QStringLiteral("yyyy-MM-dd-hhmmss")) + QStringLiteral("数据库备份文件.") + ext);
    }
    const BackupOutcome o = DatabaseBackup(*db).backupTo(target, false);
    if (!o.ok()) {
        err << QStringLiteral("备份失败：") << o.reason << '\n';
        if (!o.details.trimmed().isEmpty())
            err << o.details.trimmed() << '\n';
        return 1;
    }
    out << QStringLiteral("备份成功：") << QDir::toNativeSeparators(target) << '\n'
        << QStringLiteral("大小：") << sizeText(o.size) << '\n'
        << QStringLiteral("检查：") << o.summary << '\n';
    return 0;
}

} // namespace qandor
