/*
 * Runs the program without windows when the first argument names a command. isCommandLine decides
 * from that argument alone. runCommandLine prints help or the version, or finds the command in the
 * table, prepares the data folder and set.ini, and calls the handler with the remaining arguments.
 * Each handler parses its own options and opens the database set.ini names through
 * openConfiguredDatabase. It can check an operator's password and right, and writes results to out
 * and problems to err. Exit codes follow one pattern: 0 done, 1 failed while running, 2 wrong
 * arguments; stocktake adds 3 for unreadable lines.
 */
#include "app/commandline.h"
#include "app/aboutdialog.h"
#include "app/datafolders.h"
#include "app/hub.h"
#include "app/maintenancecommands.h"
#include "data/databasebackup.h"
#include "data/gbk.h"
#include "data/passwordhash.h"
#include "data/schema.h"
#include "app/operatorrights.h"
#include "app/webcommand.h"
#include "import/boximport.h"
#include "import/marcbatch.h"
#include "import/sheetimport.h"
#include "stocktake/collectorfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QLocale>

namespace qandor {

namespace {

// The argument at i: a file name as it is, or an option "--name=value" /
// "--name value" split into name and value (i then moves past a separate
// value). False, with the message, when an option's value is missing.
bool takeArgument(const QStringList &args, qsizetype &i, QString &name, QString &value, QTextStream &err)
{
    // name first takes the whole argument, so a plain file name comes back unchanged with an empty
    // value.
    name = args.at(i);
    value.clear();
    if (!name.startsWith(QLatin1String("--")))
        return true;
    // For example "--encoding=gbk" gives name "--encoding" and value "gbk". "--title-row 3" takes
    // the next argument as its value and leaves i on it, so the caller's ++i moves past it.
    if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq > 0) {
        value = name.mid(eq + 1);
        name = name.left(eq);
    } else if (i + 1 < args.size()) {
        value = args.at(++i);
    } else {
        err << QStringLiteral("选项缺少取值：") << name << '\n';
        return false;
    }
    return true;
}

// One row of the command table: the word typed first, the line usage prints, and the handler. The
// handler gets appPath and the arguments after the word.
struct Command {
    const char *name;
    const char *summary;
    int (*run)(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err);
};

// An operator named on the command line proves the password and holds the
// right the matching screen asks for; otherwise says why and what was not done.
bool operatorMayRun(Database &db, const QString &name, const QString &password, const QString &right, const QString &notDone,
                    QTextStream &err)
{
    // An unknown user gives an invalid QVariant and fails in the same way as a wrong password. The
    // message therefore never says which of the two was wrong.
    const QVariant stored = db.scalar(QStringLiteral("select 密码 from 用户管理 where 用户名=?"), {name}, "operatorMayRun");
    if (!stored.isValid() || !PasswordHash::verify(password, stored.toString())) {
        err << QStringLiteral("用户名或密码不正确，") << notDone << QStringLiteral("。\n");
        return false;
    }
    // Rights are loaded only after the password has been verified.
    if (!OperatorRights::load(db, name).has(right)) {
        err << QStringLiteral("操作员“") << name << QStringLiteral("”没有“") << right << QStringLiteral("”权限，") << notDone << QStringLiteral("。\n");
        return false;
    }
    return true;
}

const QList<Command> &commands()
{
    // The order here is the order usage prints. Matching is exact, case included, both in
    // isCommandLine and in runCommandLine.
    static const QList<Command> list{
        {"backup", "backup [文件名|文件夹]  备份数据库（不打开窗口，可用于定时任务）", &backupCommand},
        {"web", "web [--listen 地址:端口] [--home 文件夹]  启动读者网上馆藏目录（访问日志写到标准输出）", &webCommand},
        {"import", "import marc-books|marc-magazines|excel-books|excel-magazines|excel-readers|z3950 文件名 [选项]  导入Marc或Excel数据，或按ISBN从Z39.50/SRU检索目标编目（不打开窗口）", &importCommand},
        {"init", "init             建立数据文件夹、配置文件 set.ini 和数据库后退出（不打开窗口）", &initCommand},
        {"stocktake", "stocktake load 盘点名称 文件名 [--operator 用户名 --password 密码]  载入数据采集器的盘点文件", &stocktakeCommand},
    };
    return list;
}

void usage(QTextStream &s)
{
    s << QStringLiteral("用法：qandor [命令 参数...]\n不带命令时打开图书管理系统的窗口。\n\n命令：\n");
    for (const Command &c : commands())
        s << QStringLiteral("  ") << QString::fromUtf8(c.summary) << '\n';
    s << QStringLiteral("  --help           显示本说明\n");
    s << QStringLiteral("  --version        显示版本和正在使用的数据文件夹\n");
    // The folder shown is the one DataFolders::current() reports, so the help text names where
    // set.ini is looked for.
    s << QStringLiteral("\n各命令使用数据文件夹（%1，环境变量 QANDOR_HOME 可另行指定）下的 database/set.ini；"
                        "没有 set.ini 时按模板建立。\n")
             .arg(QDir::toNativeSeparators(DataFolders::current()));
}

bool isHelp(const QString &a)
{
    return a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("help");
}

bool isVersion(const QString &a)
{
    return a == QLatin1String("--version") || a == QLatin1String("-v");
}

QString sizeText(qint64 bytes)
{
    // A readable size in the Chinese locale, followed by the exact byte count in brackets.
    return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(bytes) + QStringLiteral("（%1 字节）").arg(bytes);
}

// Messages of a command go to the terminal; questions are answered no
// (a command asks nothing it was not told beforehand).
class StreamSink final : public MessageSink {
public:
    explicit StreamSink(QTextStream &err) : m_err(err) {}
    void show(const QString &text, MessageKind) override { m_err << text << '\n'; }
    // Every question is printed with a note that it counts as no, and the answer is false. A
    // command therefore never goes ahead on a yes nobody gave.
    bool ask(const QString &text, QuestionKind) override
    {
        m_err << text << QStringLiteral("（按“否”处理）\n");
        return false;
    }
    void showError(const QString &text, const QString &details) override
    {
        // Details are trimmed and left out when blank, so an empty details string adds no empty
        // line.
        m_err << text << '\n';
        if (!details.trimmed().isEmpty())
            m_err << details.trimmed() << '\n';
    }

private:
    QTextStream &m_err;
};

// Printed to out when help is asked for, and to err together with argument errors.
const char *const ImportUsage =
    "用法：qandor import marc-books|marc-magazines|excel-books|excel-magazines|excel-readers 文件名 [选项]\n"
    "把ISO 2709格式的Marc数据文件导入图书资料（marc-books）或期刊资料（marc-magazines），规则与“导入图书Marc数据”、"
    "“导入期刊Marc数据”窗口相同。\n"
    "excel-books、excel-magazines、excel-readers 把 .xls、.xlsx 或 .csv 文件的第一张（当前）工作表按列的先后对应导入"
    "图书资料、期刊资料或读者资料，规则与“导入…Excel数据”窗口相同。\n"
    "选项：\n"
    "  --title-row N --data-row N  （Excel）标题行与第一个数据行，缺省1和2\n"
    "  --ignore-titles            （Excel）标题行与数据库字段名不一致时仍按列的位置导入（缺省不一致时不导入）\n"
    "  --encoding=auto|gbk|utf8   （Marc）文件字符集，缺省auto（逐条记录判断：有效的UTF-8按UTF-8，否则按GBK）\n"
    "  --duplicates=skip|copy     馆藏中已有相同标准号和名称的记录：跳过（缺省）或作为复本导入\n"
    "  --operator 用户名 --password 密码   以该操作员身份导入（检查其相应的导入权限，如“图书Marc数据导入”“读者Excel数据导入”）；"
    "不给时以系统内置用户身份导入\n"
    "结束时输出一行汇总（读取、导入、跳过、失败）；未导入的记录（行）及原因写入“文件名.errors.txt”。\n"
    "文件无法读取、数据库无法打开或写入、或没有导入任何记录时返回非零值。\n"
    "\n"
    "qandor import z3950 [--target 名称] 文件名|- [--duplicates=skip|copy] [--operator 用户名 --password 密码]\n"
    "按文件（“-”为标准输入）中的ISBN（每行一个，或以空格、逗号分隔）从“Z39.50/SRU检索目标设置”中启用的检索目标"
    "（给出 --target 时只用该目标，可给多次）按顺序检索，找到的记录按“导入图书Marc数据”的规则作为新图书导入"
    "（编号、索书号、重复记录）；找到多条记录时导入第一条。每个ISBN输出一行结果；"
    "未找到的ISBN写入“文件名.notfound.txt”（标准输入时写到当前文件夹的 z3950-notfound.txt），以便以后再检索。\n";

// The spreadsheet half of "qandor import": every data row, slices of 5,000
// in a transaction each; the rows not imported with their reasons beside
// the file.
int importSheet(Database &db, MessageSink &sink, const SheetTarget &target, const QString &path, int titleRow, int dataRow,
                bool ignoreTitles, QTextStream &out, QTextStream &err)
{
    SheetData data;
    QString error;
    if (!readSpreadsheet(path, data, &error)) {
        err << error << '\n';
        return 1;
    }
    SheetImport import(db, sink, target);
    // When the sheet cannot be set up this returns 1 without printing anything itself.
    if (!import.setSheet(data, titleRow, dataRow))
        return 1;
    // Columns go by position: a file whose titles name other columns would
    // put its values into the wrong ones, and a night job shows nobody.
    if (const QStringList wrong = import.titleMismatches(); !wrong.isEmpty() && !ignoreTitles) {
        // The mismatching titles are listed one per line, and nothing has been written to the
        // database yet.
        err << QStringLiteral("标题行与数据库字段不一致，未导入：\n") << wrong.join(QLatin1Char('\n'))
            << QStringLiteral("\n请按字段顺序排列各列；确认按列的位置导入时加选项 --ignore-titles。\n");
        return 1;
    }
    QList<SheetRowOutcome> outcomes;
    bool ok = true;
    // Slices run until one fails. ok then turns false and no later slice is tried, while the
    // outcomes already collected stay. For example, 12,000 rows start slices at 0, 5,000 and
    // 10,000.
    for (int i = 0; i < import.rowCount() && ok; i += SheetImport::RowsPerCommit)
        ok = import.importSlice(i, SheetImport::RowsPerCommit, outcomes);
    int imported = 0;
    // The report begins with a header line: row number, reason, then the sheet's titles. Each row
    // not imported adds one tab-separated line with its cells.
    QByteArray report = QStringLiteral("行号\t原因\t").toUtf8() + import.titles().join(QLatin1Char('\t')).toUtf8() + '\n';
    for (const SheetRowOutcome &o : outcomes) {
        if (o.imported) {
            ++imported;
            continue;
        }
        report += QByteArray::number(o.row) + '\t' + o.reason.toUtf8() + '\t' + o.cells.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    // Failed counts every row without an imported outcome, including the rows of slices never
    // reached after a failing one.
    const int failed = import.rowCount() - imported;
    out << QStringLiteral("读取%1行，导入%2行，失败%3行\n").arg(import.rowCount()).arg(imported).arg(failed);
    const QString reportFile = path + QStringLiteral(".errors.txt");
    if (failed > 0) {
        QFile f(reportFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(report) == report.size())
            out << QStringLiteral("未导入的行及原因：") << QDir::toNativeSeparators(reportFile) << '\n';
    } else {
        // With no failures an old report from an earlier run is removed, so it cannot be mistaken
        // for this run's.
        QFile::remove(reportFile);
    }
    // Success needs every slice to commit and at least one row imported. A file whose rows all
    // failed returns 1.
    return ok && imported > 0 ? 0 : 1;
}

} // namespace

// Opens the database named in set.ini for a command. Every problem is reported to err and gives a
// null pointer, so callers only test for null.
std::unique_ptr<Database> openConfiguredDatabase(const QString &appPath, QTextStream &err, bool readOnly)
{
    IniFile ini(appPath + QStringLiteral("database/set.ini"));
    if (!ini.iniFileExists()) {
        err << QStringLiteral("找不到配置文件：") << QDir::toNativeSeparators(appPath + QStringLiteral("database/set.ini")) << '\n';
        return nullptr;
    }
    // The flag means database set-up in the window is not finished, so no database is opened.
    if (ini.readBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN"))) {
        err << QStringLiteral("系统尚未配置数据库（ISFIRSTRUN=1），请先运行程序完成数据库配置。\n");
        return nullptr;
    }
    // Only an existing database: a wrong path must not yield an empty
    // database and a "successful" backup of it, or an import into it.
    std::unique_ptr<Database> db;
    QString why;
    // DATAOBJECT chooses, through Hub::selectsFile, between the file database/db.dat and a server.
    // The file must already exist.
    if (Hub::selectsFile(ini.readString(QStringLiteral("DF"), QStringLiteral("DATAOBJECT")))) {
        const QString file = appPath + QStringLiteral("database/db.dat");
        if (!QFileInfo(file).isFile()) {
            err << QStringLiteral("找不到数据库文件：") << QDir::toNativeSeparators(file) << '\n';
            return nullptr;
        }
        // readOnly applies only to the file database; a server is opened the same way either way.
        db = readOnly ? Database::openFileReadOnly(file, &why) : Database::openFile(file, &why);
    } else {
        db = Database::openServer(Hub::serverParamsFromIni(ini), &why);
    }
    if (!db) {
        err << QStringLiteral("数据库连接失败：") << why << '\n';
        return nullptr;
    }
    return db;
}

// Only the first argument is examined, decoded as local 8-bit text. Later arguments do not change
// the decision.
bool isCommandLine(const char *firstArgument)
{
    const QString a = QString::fromLocal8Bit(firstArgument);
    if (isHelp(a) || isVersion(a))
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
    // appPath, resolved from the program's folder, is the data folder every command uses.
    // --version prints it without reading or creating set.ini.
    const QString appPath = Hub::resolveAppPath(QCoreApplication::applicationDirPath());
    if (isVersion(args.first())) {
        out << AboutDialog::productName() << ' ' << AboutDialog::version() << '\n'
            << QStringLiteral("数据文件夹：") << QDir::toNativeSeparators(appPath) << '\n';
        return 0;
    }
    for (const Command &c : commands()) {
        if (args.first() == QLatin1String(c.name)) {
            // Folders and set.ini are prepared before any handler runs, even for "backup --help".
            // A failure here stops every command with 1.
            DataFolders::prepare(appPath);
            QString why;
            if (!DataFolders::ensureSetIni(appPath, QCoreApplication::applicationDirPath(), &why)) {
                err << why << '\n';
                return 1;
            }
            return c.run(appPath, args.mid(1), out, err);
        }
    }
    // An unknown command prints the usage to err and returns 2, which marks a wrong call.
    err << QStringLiteral("未知的命令：") << args.first() << "\n\n";
    usage(err);
    return 2;
}

int backupCommand(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (!args.isEmpty() && isHelp(args.first())) {
        out << QStringLiteral("用法：qandor backup [文件名|文件夹]\n"
                              "备份 database/set.ini 所指的数据库：单机版写 .BAK 文件，网络版写 .SQLBAK 文件。\n"
                              "不给文件名时写入备份文件夹（BACKUPPATH），给出文件夹时写入该文件夹；文件名为日期加“数据库备份文件”，"
                              "同名文件已存在时加上时间。\n"
                              "给出的文件或文件夹所在的文件夹必须已经存在（未连接的移动硬盘不会被当作本地文件夹）；"
                              "只有设置的备份文件夹在不存在时会被建立。\n"
                              "备份经过检查并写入磁盘后才算成功；失败时返回非零值，且不留下不完整的文件。\n");
        return 0;
    }
    // At most one argument: either a file or a folder.
    if (args.size() > 1) {
        err << QStringLiteral("参数过多。用法：qandor backup [文件名|文件夹]\n");
        return 2;
    }
    // Read only: the job may run from an account that can only read the
    // database folder, and must not change the file's journal mode.
    std::unique_ptr<Database> db = openConfiguredDatabase(appPath, err, true);
    if (!db)
        return 1;
    try {
        // An empty schema means set.ini points at a database without this program's tables. A
        // backup would report success for a file holding nothing of use.
        if (Schema::isEmpty(*db)) {
            err << QStringLiteral("数据库中没有本系统的数据，未备份。\n");
            return 1;
        }
    } catch (const DbError &e) {
        err << e.userMessage() << '\n';
        return 1;
    }
    IniFile ini(appPath + QStringLiteral("database/set.ini"));
    // The extension follows the database kind: a server gives SQLBAK, a file gives BAK.
    const QString ext = db->isServer() ? QStringLiteral("SQLBAK") : QStringLiteral("BAK");

    QString folder;
    QString target;
    if (!args.isEmpty()) {
        const QString given = args.first();
        const QFileInfo info(given);
        // A trailing slash or backslash marks a folder even when it does not exist. A missing
        // drive is then reported instead of being taken as a file name.
        if (info.isDir() || given.endsWith(QLatin1Char('/')) || given.endsWith(QLatin1Char('\\'))) {
            folder = info.absoluteFilePath();
            if (!info.isDir()) {
                err << QStringLiteral("备份文件夹不存在（移动硬盘或网络盘是否未连接？），未备份：") << QDir::toNativeSeparators(folder) << '\n';
                return 1;
            }
        } else {
            // withExtension gives the name the extension of the database kind. The parent folder
            // must exist, and an existing file is never overwritten.
            target = QFileInfo(MaintenanceCommands::withExtension(given, ext)).absoluteFilePath();
            const QString parent = QFileInfo(target).absolutePath();
            if (!QFileInfo(parent).isDir()) {
                err << QStringLiteral("备份文件夹不存在（移动硬盘或网络盘是否未连接？），未备份：") << QDir::toNativeSeparators(parent) << '\n';
                return 1;
            }
            if (QFileInfo::exists(target)) {
                err << QStringLiteral("文件已存在，不会覆盖：") << QDir::toNativeSeparators(target) << '\n';
                return 1;
            }
        }
    } else {
        // With no argument the BACKUPPATH setting is used, resolved against appPath by
        // Hub::backupPathFrom. Only this folder may be created by prepareBackupFolder.
        folder = Hub::backupPathFrom(ini.readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPPATH")), appPath);
        QString why;
        if (!MaintenanceCommands::prepareBackupFolder(folder, &why)) {
            err << QStringLiteral("备份失败：") << why << '\n';
            return 1;
        }
    }
    if (target.isEmpty()) {
        // In the folder case the file gets the default dated name. If that day's backup already
        // exists, a name with the time to the second is used instead.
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
    // Size and check summary come from the backup's outcome, after the file was written
    // successfully.
    out << QStringLiteral("备份成功：") << QDir::toNativeSeparators(target) << '\n'
        << QStringLiteral("大小：") << sizeText(o.size) << '\n'
        << QStringLiteral("检查：") << o.summary << '\n';
    return 0;
}

// "qandor import z3950": a box of new books by ISBN, through the same rule
// class as the screen (BoxImport).
int importZ3950(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString file, operatorName, password;
    QStringList targetNames;
    bool hasPassword = false;
    DuplicateChoice duplicates = DuplicateChoice::Skip;
    // Options may come before or after the single file name. --target may repeat, and its names
    // are kept in the order given.
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString a, value;
        if (!takeArgument(args, i, a, value, err))
            return 2;
        const bool option = a.startsWith(QLatin1String("--"));
        if (!option) {
            if (!file.isEmpty()) {
                err << QStringLiteral("只能给一个文件名。\n") << QString::fromUtf8(ImportUsage);
                return 2;
            }
            file = a;
        } else if (a == QLatin1String("--target")) {
            targetNames << value;
        } else if (a == QLatin1String("--duplicates")) {
            if (value != QLatin1String("skip") && value != QLatin1String("copy")) {
                err << QStringLiteral("--duplicates 只能是 skip 或 copy\n");
                return 2;
            }
            duplicates = value == QLatin1String("copy") ? DuplicateChoice::Copy : DuplicateChoice::Skip;
        } else if (a == QLatin1String("--operator")) {
            operatorName = value;
        } else if (a == QLatin1String("--password")) {
            password = value;
            hasPassword = true;
        } else {
            err << QStringLiteral("未知的选项：") << a << '\n' << QString::fromUtf8(ImportUsage);
            return 2;
        }
    }
    if (file.isEmpty()) {
        err << QStringLiteral("缺少文件名（标准输入用“-”）。\n") << QString::fromUtf8(ImportUsage);
        return 2;
    }
    if (!operatorName.isEmpty() && !hasPassword) {
        err << QStringLiteral("给出 --operator 时须同时给出 --password。\n");
        return 2;
    }
    // "-" means standard input: the QFile is opened on stdin instead of on a path.
    QFile in(file == QLatin1String("-") ? QString() : file);
    const bool opened = file == QLatin1String("-") ? in.open(stdin, QIODevice::ReadOnly) : in.open(QIODevice::ReadOnly);
    if (!opened) {
        err << QStringLiteral("无法读取文件：") << QDir::toNativeSeparators(file) << '\n';
        return 1;
    }
    const QByteArray bytes = in.readAll();
    // The text is decoded as UTF-8 when the bytes are valid UTF-8, otherwise as GBK, and then
    // split into ISBNs by BoxImport::isbnsOf.
    const QStringList isbns = BoxImport::isbnsOf(isValidUtf8(bytes) ? QString::fromUtf8(bytes) : fromGbk(bytes));
    if (isbns.isEmpty()) {
        err << QStringLiteral("文件中没有ISBN，未导入。\n");
        return 1;
    }

    // The database is opened only after the file yielded ISBNs, so an empty list fails without any
    // connection.
    std::unique_ptr<Database> db = openConfiguredDatabase(appPath, err);
    if (!db)
        return 1;
    QList<Z3950Target> targets;
    try {
        if (Schema::isEmpty(*db)) {
            err << QStringLiteral("数据库中没有本系统的数据，未导入。\n");
            return 1;
        }
        // The operator needs the "Marc数据导入" right, the same right marc-books asks for.
        if (!operatorName.isEmpty()
            && !operatorMayRun(*db, operatorName, password, QStringLiteral("Marc数据导入"), QStringLiteral("未导入"), err))
            return 1;
        const QList<Z3950Target> enabled = Z3950Targets::enabled(*db);
        // Each named target must be among the enabled ones, or nothing is imported. The order of
        // the --target options becomes the search order.
        for (const QString &name : std::as_const(targetNames)) {
            const auto it = std::find_if(enabled.begin(), enabled.end(), [&](const Z3950Target &t) { return t.name == name; });
            if (it == enabled.end()) {
                err << QStringLiteral("没有名为“") << name << QStringLiteral("”的已启用检索目标，未导入。\n");
                return 1;
            }
            targets << *it;
        }
        if (targetNames.isEmpty())
            targets = enabled;
    } catch (const DbError &e) {
        err << e.userMessage() << '\n';
        return 1;
    }
    if (targets.isEmpty()) {
        err << QStringLiteral("没有启用的Z39.50/SRU检索目标，未导入。\n");
        return 1;
    }

    // One line per ISBN, in file order. Duplicates in the file stay as separate lines.
    QList<BoxLine> lines;
    for (const QString &isbn : isbns)
        lines.append(BoxLine{isbn});
    // After fetchAll and importLines every line carries its state, the rows found, the target and
    // a number or message, which the loop below prints.
    BoxImport::fetchAll(targets, lines, nullptr, {});
    StreamSink sink(err);
    const BoxImport::Summary s = BoxImport::importLines(*db, sink, lines, duplicates);
    int notFound = 0, several = 0;
    for (const BoxLine &l : std::as_const(lines)) {
        QString state = BoxLine::stateText(l.state);
        if (l.rows.size() > 1) {
            state += QStringLiteral("（找到%1条，导入第1条）").arg(l.rows.size());
            ++several;
        }
        // Failed lookups are counted with the not-found ones, both in the summary and in deciding
        // whether a list is written.
        notFound += l.state == BoxLine::State::NotFound || l.state == BoxLine::State::Failed;
        out << l.isbn << '\t' << state << '\t' << l.target << '\t' << l.title() << '\t'
            << (l.state == BoxLine::State::Imported ? l.number : l.message) << '\n';
    }
    out << QStringLiteral("ISBN %1个：导入%2册，跳过%3册，失败%4册，多条记录%5个，未找到%6个\n")
               .arg(lines.size())
               .arg(s.imported)
               .arg(s.skipped)
               .arg(s.failed)
               .arg(several)
               .arg(notFound);
    if (notFound > 0) {
        // Standard input has no file name to place the list beside, so a fixed name in the current
        // folder is used.
        const QString keep = file == QLatin1String("-") ? QStringLiteral("z3950-notfound.txt") : file + QStringLiteral(".notfound.txt");
        // QSaveFile replaces the list only when commit succeeds, so a failed write leaves no
        // partial file.
        QSaveFile f(keep);
        const QByteArray text = BoxImport::notFoundText(lines).toUtf8();
        if (f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit())
            out << QStringLiteral("未找到的ISBN：") << QDir::toNativeSeparators(QFileInfo(keep).absoluteFilePath()) << '\n';
        else
            err << QStringLiteral("无法写入未找到的ISBN清单：") << QDir::toNativeSeparators(keep) << '\n';
    }
    // Returns 0 only when the database writes went through and at least one book was imported.
    return s.databaseOk && s.imported > 0 ? 0 : 1;
}

int importCommand(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err)
{
    // A bare "import" is a wrong call: usage goes to err with 2. "import --help" prints usage to
    // out and returns 0.
    if (args.isEmpty() || isHelp(args.first())) {
        (args.isEmpty() ? err : out) << QString::fromUtf8(ImportUsage);
        return args.isEmpty() ? 2 : 0;
    }
    const QString kind = args.first();
    // z3950 has its own options and its own parser, so it leaves here before the Marc and Excel
    // parsing.
    if (kind == QLatin1String("z3950"))
        return importZ3950(appPath, args.mid(1), out, err);
    const MarcProfile *profile = nullptr;
    const SheetTarget *sheet = nullptr;
    QString right;
    // Each kind sets either a Marc profile or a sheet target, never both, and names the right an
    // operator must hold.
    if (kind == QLatin1String("marc-books")) {
        profile = &bookMarcProfile();
        right = QStringLiteral("Marc数据导入");
    } else if (kind == QLatin1String("marc-magazines")) {
        profile = &magazineMarcProfile();
        right = QStringLiteral("期刊Marc数据导入");
    } else if (kind == QLatin1String("excel-books")) {
        sheet = &sheetTarget(SheetTarget::Books);
        right = QStringLiteral("Excel图书数据导入");
    } else if (kind == QLatin1String("excel-magazines")) {
        sheet = &sheetTarget(SheetTarget::Magazines);
        right = QStringLiteral("Excel期刊数据导入");
    } else if (kind == QLatin1String("excel-readers")) {
        sheet = &sheetTarget(SheetTarget::Readers);
        right = QStringLiteral("Excel读者数据导入");
    } else {
        err << QStringLiteral("未知的导入类型：") << kind << '\n' << QString::fromUtf8(ImportUsage);
        return 2;
    }

    QString file, operatorName, password;
    bool hasPassword = false, ignoreTitles = false;
    int titleRow = 1, dataRow = 2;
    MarcBatchOptions options;
    const QStringList rest = args.mid(1);
    for (qsizetype i = 0; i < rest.size(); ++i) {
        // --ignore-titles takes no value. It is matched before takeArgument, which would otherwise
        // swallow the next argument as its value.
        if (rest.at(i) == QLatin1String("--ignore-titles")) {
            ignoreTitles = true;
            continue;
        }
        QString a, value;
        if (!takeArgument(rest, i, a, value, err))
            return 2;
        const bool option = a.startsWith(QLatin1String("--"));
        if (!option) {
            if (!file.isEmpty()) {
                err << QStringLiteral("只能给一个文件名。\n") << QString::fromUtf8(ImportUsage);
                return 2;
            }
            file = a;
        } else if (a == QLatin1String("--encoding")) {
            const auto e = marcEncodingFromName(value);
            if (!e) {
                err << QStringLiteral("未知的字符集：") << value << '\n';
                return 2;
            }
            options.encoding = *e;
        } else if (a == QLatin1String("--duplicates")) {
            if (value != QLatin1String("skip") && value != QLatin1String("copy")) {
                err << QStringLiteral("--duplicates 只能是 skip 或 copy\n");
                return 2;
            }
            options.duplicates = value == QLatin1String("copy") ? DuplicateChoice::Copy : DuplicateChoice::Skip;
        } else if (a == QLatin1String("--title-row") || a == QLatin1String("--data-row")) {
            bool ok = false;
            const int n = value.toInt(&ok);
            // For example "--data-row 0" or "--data-row x" is refused with 2.
            if (!ok || n < 1) {
                err << a << QStringLiteral(" 须为正整数\n");
                return 2;
            }
            (a == QLatin1String("--title-row") ? titleRow : dataRow) = n;
        } else if (a == QLatin1String("--operator")) {
            operatorName = value;
        } else if (a == QLatin1String("--password")) {
            password = value;
            hasPassword = true;
        } else {
            err << QStringLiteral("未知的选项：") << a << '\n' << QString::fromUtf8(ImportUsage);
            return 2;
        }
    }
    if (file.isEmpty()) {
        err << QStringLiteral("缺少文件名。\n") << QString::fromUtf8(ImportUsage);
        return 2;
    }
    if (!operatorName.isEmpty() && !hasPassword) {
        err << QStringLiteral("给出 --operator 时须同时给出 --password。\n");
        return 2;
    }
    // The file is checked before the database is opened, so a mistyped name needs no connection.
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        err << QStringLiteral("无法读取文件：") << QDir::toNativeSeparators(file) << '\n';
        return 1;
    }

    std::unique_ptr<Database> db = openConfiguredDatabase(appPath, err);
    if (!db)
        return 1;
    try {
        if (Schema::isEmpty(*db)) {
            err << QStringLiteral("数据库中没有本系统的数据，未导入。\n");
            return 1;
        }
        if (!operatorName.isEmpty() && !operatorMayRun(*db, operatorName, password, right, QStringLiteral("未导入"), err))
            return 1;
    } catch (const DbError &e) {
        err << e.userMessage() << '\n';
        return 1;
    }

    // An import adds to every index of the item table: a page cache of 64 MB
    // (the file's default is 2 MB) keeps their pages in memory instead of
    // spilling and re-reading them at every part.
    if (db->kind() == DbKind::SqliteFile) {
        try {
            db->exec(QStringLiteral("pragma cache_size=-65536"));
        } catch (const DbError &) {
            // Only slower without it.
        }
    }
    StreamSink sink(err);
    // Spreadsheets go through importSheet. Marc files go through runMarcBatch with the encoding
    // and duplicate options.
    if (sheet)
        return importSheet(*db, sink, *sheet, info.absoluteFilePath(), titleRow, dataRow, ignoreTitles, out, err);
    const MarcBatchSummary s = runMarcBatch(*db, sink, *profile, info.absoluteFilePath(), options);
    if (!s.fileRead) {
        err << s.error << '\n';
        return 1;
    }
    out << QStringLiteral("读取%1条（文件共%2条记录，字符集%3），导入%4条，跳过%5条，失败%6条\n")
               .arg(s.read)
               .arg(s.records)
               .arg(marcEncodingName(s.encoding))
               .arg(s.imported)
               .arg(s.skipped)
               .arg(s.failed);
    // Printed only when runMarcBatch wrote a failure file.
    if (!s.failureFile.isEmpty())
        out << QStringLiteral("未导入的记录及原因：") << QDir::toNativeSeparators(s.failureFile) << '\n';
    // As in importSheet: 0 needs both working database writes and at least one record imported.
    return s.databaseOk && s.imported > 0 ? 0 : 1;
}

int initCommand(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err)
{
    // init takes no arguments. "init --help" prints usage to out with 0; any other argument prints
    // the error and the usage to err with 2.
    if (!args.isEmpty()) {
        if (!isHelp(args.first()))
            err << QStringLiteral("init 不带参数。\n");
        (isHelp(args.first()) ? out : err)
            << QStringLiteral("用法：qandor init\n建立数据文件夹（含 database 和 backup 文件夹）、按模板建立 database/set.ini，"
                              "并打开 set.ini 所指的数据库（单机版的 database/db.dat 或服务器上的 dbdat），数据库为空时建立全部数据表；"
                              "已有的文件和数据不会被改动。\n");
        return isHelp(args.first()) ? 0 : 2;
    }
    // set.ini was made from the template before the command ran.
    const QString ini = appPath + QStringLiteral("database/set.ini");
    if (!QFileInfo::exists(ini)) {
        err << QStringLiteral("找不到配置文件模板 set.ini.template，无法建立：") << QDir::toNativeSeparators(ini) << '\n';
        return 1;
    }
    // The set-up window is the program's to show: the flag stays for it.
    if (IniFile(ini).readBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN"))) {
        err << QStringLiteral("系统尚未配置数据库（ISFIRSTRUN=1），请先打开程序完成数据库配置后再运行 qandor init。\n");
        return 1;
    }
    const QString dbFile = appPath + QStringLiteral("database/db.dat");
    // Noted before the hub starts, so the report can tell a new file from one that already
    // existed.
    const bool hadFile = QFileInfo::exists(dbFile);
    StreamSink sink(err);
    // The hub reports through the StreamSink, so any question asked during start is printed and
    // answered no.
    Hub hub(&sink);
    try {
        // Only Ready continues. The other outcomes return 1, and an IniError from reading set.ini
        // is printed and returns 1.
        switch (hub.start(appPath)) {
        case StartOutcome::FirstRun:
            return 1;
        case StartOutcome::ConnectFailed:
            return 1;
        case StartOutcome::Ready:
            break;
        }
    } catch (const IniError &e) {
        err << e.message() << '\n';
        return 1;
    }
    // mkpath also succeeds when the folder already exists, so running init again does not fail
    // here.
    if (!QDir().mkpath(hub.g.backupPath)) {
        err << QStringLiteral("无法建立备份文件夹：") << QDir::toNativeSeparators(hub.g.backupPath) << '\n';
        return 1;
    }
    out << QStringLiteral("数据文件夹：") << QDir::toNativeSeparators(appPath) << '\n'
        << QStringLiteral("配置文件：") << QDir::toNativeSeparators(ini) << '\n';
    if (hub.db()->isServer())
        out << QStringLiteral("数据库：服务器上的 dbdat\n");
    else
        out << QStringLiteral("数据库：") << QDir::toNativeSeparators(dbFile) << (hadFile ? QStringLiteral("（已有）") : QStringLiteral("（新建）")) << '\n';
    out << QStringLiteral("备份文件夹：") << QDir::toNativeSeparators(hub.g.backupPath) << '\n';
    return 0;
}

const char *const StocktakeUsage =
    "用法：qandor stocktake load 盘点名称 文件名 [--operator 用户名 --password 密码]\n"
    "  文件每行一个图书或期刊编号，可在逗号、制表符或空格后跟扫描时间；GBK或UTF-8。\n"
    "  退出码：0 全部载入；3 有无法读取的行（其余已载入，行号见输出）；1 出错；2 参数不对。\n";

int stocktakeCommand(const QString &appPath, const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || isHelp(args.first())) {
        (args.isEmpty() ? err : out) << QString::fromUtf8(StocktakeUsage);
        return args.isEmpty() ? 2 : 0;
    }
    QStringList plain;
    QString operatorName, password;
    bool hasPassword = false;
    // Only --operator and --password are options, each taking the next argument. Everything else
    // is positional: "load", the stocktake name and the file.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--operator") || a == QLatin1String("--password")) {
            if (i + 1 >= args.size()) {
                err << QStringLiteral("选项缺少取值：") << a << '\n';
                return 2;
            }
            (a == QLatin1String("--operator") ? operatorName : password) = args.at(++i);
            // hasPassword stays true once any --password has been seen, even an empty one.
            hasPassword = hasPassword || a == QLatin1String("--password");
        } else {
            plain << a;
        }
    }
    // Exactly three positional arguments are required, with "load" first. Anything else prints the
    // usage with 2.
    if (plain.size() != 3 || plain.first() != QLatin1String("load")) {
        err << QString::fromUtf8(StocktakeUsage);
        return 2;
    }
    if (!operatorName.isEmpty() && !hasPassword) {
        err << QStringLiteral("给出 --operator 时须同时给出 --password。\n");
        return 2;
    }
    QFile file(plain.at(2));
    if (!file.open(QIODevice::ReadOnly)) {
        err << QStringLiteral("无法读取文件：") << QDir::toNativeSeparators(plain.at(2)) << '\n';
        return 1;
    }
    // The file is parsed before the database is opened. Lines it cannot read come back as bad
    // lines instead of stopping the load.
    const CollectorParse parsed = parseCollectorFile(file.readAll());
    std::unique_ptr<Database> db = openConfiguredDatabase(appPath, err);
    if (!db)
        return 1;
    std::optional<StocktakeInfo> info;
    try {
        // Without the stocktake table there is no stocktake to load into, so the name is not
        // looked up.
        if (!db->hasTable(QStringLiteral("图书盘点"))) {
            err << QStringLiteral("数据库中还没有盘点数据，请先在“图书盘点”中新建盘点。\n");
            return 1;
        }
        if (!operatorName.isEmpty()
            && !operatorMayRun(*db, operatorName, password, QStringLiteral("图书盘点"), QStringLiteral("未载入"), err))
            return 1;
        info = Stocktakes::byName(*db, plain.at(1));
    } catch (const DbError &e) {
        err << e.userMessage() << '\n';
        return 1;
    }
    if (!info) {
        err << QStringLiteral("没有名为“") << plain.at(1) << QStringLiteral("”的盘点。\n");
        return 1;
    }
    // A finished stocktake takes no more scans.
    if (!info->open) {
        err << QStringLiteral("盘点“") << info->name << QStringLiteral("”已经结束，不能再载入。\n");
        return 1;
    }
    CollectorLoad load;
    try {
        // Scans are recorded under the operator's name, or under "采集器" when no operator was given.
        StocktakeScanner scanner(*db, *info, operatorName.isEmpty() ? QStringLiteral("采集器") : operatorName);
        load = applyCollectorFile(scanner, parsed);
    } catch (const DbError &e) {
        err << e.userMessage() << '\n';
        return 1;
    }
    out << load.summary() << '\n';
    // A failure recorded by the load takes precedence over bad lines: 1 is returned before 3 is
    // considered.
    if (!load.failure.isEmpty())
        return 1;
    return load.badLines.isEmpty() ? 0 : 3;
}

} // namespace qandor
