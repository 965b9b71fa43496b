#include "app/housekeeping.h"
#include "data/statuswords.h"
#include "app/hub.h"
#include "app/hubservices.h"
#include "app/maintenancecommands.h"
#include "data/databasebackup.h"
#include "data/rowcounts.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <vector>

namespace qandor {

namespace {

const QString T = QStringLiteral("True");
const QString F = QStringLiteral("False");

struct IdText {
    QVariant id;
    QString text;
};

std::vector<IdText> readIdText(Database &db, const QString &sql)
{
    std::vector<IdText> rows;
    QSqlQuery q = db.exec(sql, {}, "UpgradeDatabase");
    while (q.next())
        rows.push_back({q.value(0), q.value(1).toString()});
    return rows;
}

// Writes convert(text) into `updateSql` (value, id) for each row; with
// onlyChanged, rows whose value equals their source text are left alone.
void convertRows(Database &db, const std::vector<IdText> &rows, const QString &updateSql,
                 const std::function<QString(const QString &)> &convert, bool onlyChanged, const ProgressFn &progress)
{
    if (rows.empty())
        return;
    QSqlQuery update = db.prepare(updateSql, "UpgradeDatabase");
    const int total = int(rows.size());
    // The progress window need not repaint for every one of 200,000 rows.
    const int step = std::max(1, total / 200);
    for (int i = 0; i < total; ++i) {
        const QString value = convert(rows[size_t(i)].text);
        if (!onlyChanged || value != rows[size_t(i)].text)
            db.execPrepared(update, {value, rows[size_t(i)].id}, "UpgradeDatabase");
        if (progress && ((i + 1) % step == 0 || i + 1 == total))
            progress(i + 1, total, UpgradeCaption);
    }
}

QString withoutDashes(const QString &s)
{
    QString t = s;
    t.remove(QLatin1Char('-'));
    return t;
}

} // namespace

QStringList upgradeDatabase(Database &db, IniFile &ini, const ProgressFn &progress)
{
    QStringList report;
    const bool isbnConverted = ini.readBool(QStringLiteral("UPDATE"), QStringLiteral("ISBN"));
    const bool datesRead = ini.readBool(QStringLiteral("UPDATE"), QStringLiteral("TEXTDATES"));
    Transaction tx(db);

    // 1-2
    Schema::createTableIfMissing(db, QStringLiteral("ZTR_FLAG"), QStringLiteral("id*int identity(1,1)|mark*nvarchar(50) NULL|name*nvarchar(225) NULL|"));
    if (!db.exec(QStringLiteral("select id from ZTR_FLAG") + db.dialect().limit(1), {}, "UpgradeDatabase").next())
        db.exec(QStringLiteral("insert into ZTR_FLAG (mark,name) select 分类号,分类名 from 书籍类别 where 父类=0"), {}, "UpgradeDatabase");
    // 3-5
    Schema::addMissingColumns(db, QStringLiteral("图书资料"), QStringLiteral("批次*nvarchar(50) NULL"));
    Schema::addMissingColumns(db, QStringLiteral("图书资料"), QStringLiteral("ISBN*nvarchar(50) NULL"));
    convertRows(db, readIdText(db, QStringLiteral("select id,标准ISBN from 图书资料 where (ISBN is NULL or ISBN='') and 标准ISBN<>'' order by id")),
                QStringLiteral("update 图书资料 set ISBN=? where id=?"), isbnTo13, false, progress);
    // 6-7
    Schema::addMissingColumns(db, QStringLiteral("期刊资料"), QStringLiteral("ISSN*nvarchar(50) NULL"));
    convertRows(db, readIdText(db, QStringLiteral("select id,标准ISBN from 期刊资料 where (ISSN is NULL or ISSN='') and 标准ISBN<>'' order by id")),
                QStringLiteral("update 期刊资料 set ISSN=? where id=?"), withoutDashes, false, progress);
    // 8-12
    Schema::createTableIfMissing(db, QStringLiteral("Magazine"),
                              QStringLiteral("id*int identity(1,1)|期刊名称*nvarchar(225) NULL|ISSN*nvarchar(50) NULL|标准ISSN*nvarchar(50) NULL|"
                                             "刊期类别*nvarchar(50) NULL|分类号*nvarchar(50) NULL|分类名*nvarchar(225) NULL|"
                                             "主编信息*nvarchar(100) NULL|定价*money default 0|出版社*nvarchar(50) NULL|"
                                             "出版地*nvarchar(50) NULL|开本*nvarchar(50) NULL|语种*nvarchar(50) NULL|同步*bit default ")
                                  + F + QStringLiteral("|封面*Image|"));
    Schema::createTableIfMissing(db, QStringLiteral("Book"),
                              QStringLiteral("id*int identity(1,1)|图书名称*nvarchar(225) NULL|ISBN*nvarchar(50) NULL|标准ISBN*nvarchar(50) NULL|"
                                             "分类号*nvarchar(50) NULL|分类名*nvarchar(225) NULL|作者信息*nvarchar(255) NULL|"
                                             "定价*money default 0|出版社*nvarchar(50) NULL|出版地*nvarchar(50) NULL|"
                                             "出版年*nvarchar(50) NULL|页码*nvarchar(50) NULL|开本*nvarchar(50) NULL|"
                                             "语种*nvarchar(50) NULL|配送物品*nvarchar(50) NULL|所属丛书*nvarchar(255) NULL|"
                                             "内容简介*text NULL|同步*bit default ")
                                  + F + QStringLiteral("|封面*Image|"));
    Schema::addMissingColumns(db, QStringLiteral("用户管理"), QStringLiteral("期刊Marc数据导入*bit default ") + T);
    Schema::createTableIfMissing(db, QStringLiteral("placard"), QStringLiteral("id*int identity(1,1)|公告内容*text NULL|公告时间*datetime NULL"));
    Schema::createTableIfMissing(db, QStringLiteral("预定记录"),
                              QStringLiteral("id*int identity(1,1)|读者编号*nvarchar(50) NULL|读者姓名*nvarchar(50) NULL|"
                                             "书籍编号*nvarchar(50) NULL|书籍名称*nvarchar(255) NULL|类型*nvarchar(50) NULL|"
                                             "预定日期*datetime NULL|状态*nvarchar(50) NULL"));
    // 14-17
    Schema::addMissingColumns(db, QStringLiteral("读者类型"), QStringLiteral("包租*bit default ") + F + QStringLiteral("|包租金*money default 0|包租量*int default 0"));
    Schema::createTableIfMissing(db, QStringLiteral("包租充值"),
                              QStringLiteral("id*int identity(1,1)|状态*nvarchar(20) NULL|读者编号*nvarchar(50) NULL|姓名*nvarchar(20) NULL|"
                                             "性别*nvarchar(10) NULL|读者类型*nvarchar(20) NULL|充值日期*datetime NULL|"
                                             "充值金额*money default 0|包租量*int default 0|可用量*int default 0|"
                                             "已用量*int default 0|生效日期*datetime NULL|失效日期*datetime NULL|"
                                             "备注*nvarchar(255) NULL|操作员*nvarchar(20) NULL"));
    Schema::addMissingColumns(db, QStringLiteral("读者资料"),
                           QStringLiteral("当前包租量*int default 0|当前可用量*int default 0|当前已用量*int default 0|包租*bit default ") + F);
    Schema::addMissingColumns(db, QStringLiteral("用户管理"), QStringLiteral("包租充值*bit default ") + T + QStringLiteral("|读者包租充值查询*bit default ") + T);
    // The library's name; a card back still carrying the former note to the
    // operator gets the text meant for readers.
    if (db.hasTable(QStringLiteral("SysParameter"))) {
        Schema::addMissingColumns(db, QStringLiteral("SysParameter"), QStringLiteral("LibraryName*nvarchar(100) NULL"));
        // The web catalogue's limits: waiting reservations per reader,
        // renewals per loan on the web.
        Schema::addMissingColumns(db, QStringLiteral("SysParameter"),
                                  QStringLiteral("WebReserveLimit*int default 3|WebRenewLimit*int default 2"));
        db.exec(QStringLiteral("update SysParameter set CardBackInfor=? where CardBackInfor=?"),
                {Schema::defaultCardBackInfor(), Schema::formerCardBackInfor()}, "UpgradeDatabase");
    }
    // The top-up log takes the reader's name and type and the operator's
    // name as they are in their own tables.
    for (const char *c : {"姓名", "读者类型", "操作员"})
        Schema::widenTextColumn(db, QStringLiteral("包租充值"), QString::fromUtf8(c), 50);
    // A reservation keeps the whole title (titles are up to 255 characters).
    Schema::widenTextColumn(db, QStringLiteral("预定记录"), QStringLiteral("书籍名称"), 255);
    // The look-up indexes of the desk and the lists, built once for an
    // older database; unique ones blocked by repeated numbers are tried again.
    QStringList repeats;
    Schema::createMissingIndexes(db, &repeats);
    for (const QString &r : std::as_const(repeats))
        report << r + QStringLiteral("。这些编号应当唯一，请修改重复的编号，下次启动时将自动建立唯一索引。");
    // The kept row numbers of the large tables, counted once.
    if (!RowCounts::installed(db))
        RowCounts::install(db);
    else
        RowCounts::compact(db);
    const bool file = !db.dialect().isServer();
    if (file)
        report << normaliseTextDates(db, datesRead ? TextDateScope::WaitingReservations : TextDateScope::EveryTable);
    tx.commit();
    if (file && !datesRead)
        ini.writeBool(QStringLiteral("UPDATE"), QStringLiteral("TEXTDATES"), true);

    // 13: the one-time conversion of every ISBN, outside the start-up
    // transaction and in batches: a large catalogue is never locked whole.
    if (!isbnConverted) {
        // Only rows whose ISBN is not yet the one derived are written.
        std::vector<IdText> rows;
        {
            QSqlQuery q = db.exec(QStringLiteral("select id,标准ISBN,ISBN from 图书资料 order by id"), {}, "UpgradeDatabase");
            while (q.next()) {
                const QString derived = isbnTo13(q.value(1).toString());
                if (derived != q.value(2).toString())
                    rows.push_back({q.value(0), derived});
            }
        }
        const size_t batch = 2000;
        for (size_t from = 0; from < rows.size(); from += batch) {
            const std::vector<IdText> part(rows.begin() + qsizetype(from), rows.begin() + qsizetype(std::min(rows.size(), from + batch)));
            Transaction step(db);
            convertRows(db, part, QStringLiteral("update 图书资料 set ISBN=? where id=?"), [](const QString &v) { return v; }, false,
                        progress ? ProgressFn([&](int done, int, const QString &caption) {
                            return progress(int(from) + done, int(rows.size()), caption);
                        })
                                 : ProgressFn());
            step.commit();
        }
        // Remembered only once the conversion is in the database.
        ini.writeBool(QStringLiteral("UPDATE"), QStringLiteral("ISBN"), true);
    }
    return report;
}

namespace {

// Rewrites the text dates of one column that are not in the ISO form,
// counting what it rewrote and keeping what it could not read.
struct TextDateMend {
    int rewritten = 0;
    QStringList unreadable;

    void column(Database &db, const QString &table, const QString &key, const QString &column, const QString &condition = {})
    {
        static const QStringList forms{QStringLiteral("yyyy-M-d"),       QStringLiteral("yyyy/M/d"),       QStringLiteral("yyyy.M.d"),
                                       QStringLiteral("yyyy-M-d H:m:s"), QStringLiteral("yyyy/M/d H:m:s"), QStringLiteral("yyyy-M-d H:m"),
                                       QStringLiteral("yyyy/M/d H:m"),   QStringLiteral("yyyyMMdd")};
        // Text in the ISO form (with or without the time) is what every
        // desk writes; anything else is looked at.
        QSqlQuery q = db.exec(QStringLiteral("select ") + key + QLatin1Char(',') + column + QStringLiteral(" from ") + table
                                  + QStringLiteral(" where typeof(") + column + QStringLiteral(")='text' and not (") + column
                                  + QStringLiteral(" glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')")
                                  + (condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition),
                              {}, "NormaliseTextDates");
        std::vector<std::pair<QVariant, QString>> rows;
        while (q.next())
            rows.emplace_back(q.value(0), q.value(1).toString());
        q.finish();
        for (const auto &[id, text] : rows) {
            const QString t = text.trimmed();
            if (t.isEmpty()) {
                db.exec(QStringLiteral("update ") + table + QStringLiteral(" set ") + column + QStringLiteral("=NULL where ") + key
                            + QStringLiteral("=?"),
                        {id}, "NormaliseTextDates");
                continue;
            }
            QDateTime when;
            for (const QString &f : forms) {
                when = QDateTime::fromString(t, f);
                if (when.isValid())
                    break;
            }
            if (!when.isValid()) {
                unreadable << table + QLatin1Char('.') + column + QStringLiteral("=“") + t + QStringLiteral("”");
                continue;
            }
            const QString iso = when.time() == QTime(0, 0) ? when.date().toString(QStringLiteral("yyyy-MM-dd"))
                                                           : when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            db.exec(QStringLiteral("update ") + table + QStringLiteral(" set ") + column + QStringLiteral("=? where ") + key
                        + QStringLiteral("=?"),
                    {iso, id}, "NormaliseTextDates");
            ++rewritten;
        }
    }

    QStringList report() const
    {
        QStringList out;
        if (rewritten > 0)
            out << QStringLiteral("已将") + QString::number(rewritten) + QStringLiteral("个非标准格式的日期改写为“年-月-日”格式。");
        if (!unreadable.isEmpty())
            out << QStringLiteral("以下日期无法识别，请手工修改：") + unreadable.mid(0, 10).join(QStringLiteral("，"))
                    + (unreadable.size() > 10 ? QStringLiteral("……（共") + QString::number(unreadable.size()) + QStringLiteral("个）")
                                              : QString());
        return out;
    }
};

} // namespace

QStringList normaliseTextDates(Database &db, TextDateScope scope)
{
    TextDateMend mend;
    if (scope == TextDateScope::WaitingReservations) {
        // Read through the waiting reservations' partial index.
        mend.column(db, QStringLiteral("预定记录"), QStringLiteral("id"), QStringLiteral("预定日期"),
                    QString::fromUtf8(Schema::ReservationsWaiting));
        return mend.report();
    }
    QSet<QString> present;
    for (const QString &t : db.tables())
        present.insert(t.toLower());
    for (const Schema::TableDef &def : Schema::tables()) {
        const QString table = QString::fromUtf8(def.name);
        if (!def.columns || !present.contains(table.toLower()))
            continue;
        const auto columns = Schema::parseColumnSpec(QString::fromUtf8(def.columns));
        const QString key = columns.isEmpty() ? QString() : columns.first().first;
        QSet<QString> have; // an older database may lack some columns
        for (const QString &c : db.columns(table))
            have.insert(c.toLower());
        for (const auto &[column, type] : columns)
            if (type.trimmed().toLower().startsWith(QStringLiteral("datetime")) && have.contains(column.toLower()))
                mend.column(db, table, key, column);
    }
    return mend.report();
}

int expireReaders(Database &db, const QDate &today)
{
    const QString expired = Status::Card::Expired;
    Transaction tx(db);
    // Readers already expired are left alone: the result is the same, and
    // a start no longer rewrites every expired card of the library.
    // Only cards in use (or waiting for a top-up) expire: a lost or cancelled
    // card keeps its status, so no later edit can make it usable again
    // without a recovery on record.
    // Two statements, each answered by a partial index over the cards in
    // use: a card past its date, and a prepaid card with nothing left. A card
    // the first expires no longer meets the second.
    const QString inUse = QStringLiteral(" and ") + QString::fromUtf8(Schema::CardsInUse);
    int n = db.execAffected(QStringLiteral("update 读者资料 set 状态=? where 有效期限制=? and 截止日期<=?") + inUse,
                            {expired, Status::Validity::Limited, today}, "ExpireReaders");
    // Prepaid is judged by the reader's type, as the lend judges it: a
    // leftover flag of an earlier prepaid type must not end an ordinary
    // card at every start. A card still waiting for its first top-up keeps
    // waiting.
    const QString prepaidType = QStringLiteral(" and 类型 in (select 类型名称 from 读者类型 where 包租=?)");
    n += db.execAffected(QStringLiteral("update 读者资料 set 状态=? where 当前可用量<=0 and (状态 is null or 状态=?)") + prepaidType,
                         {expired, Status::Card::Normal, true}, "ExpireReaders");
    // A top-up lapses when its quota is used up, not because the card's
    // date ran out: the reader keeps what was paid for.
    db.exec(QStringLiteral("update 包租充值 set 状态=? where 状态=? and 可用量<=0"), {Status::TopUp::Void, Status::TopUp::Valid},
            "ExpireReaders");
    tx.commit();
    return n;
}

void armOverdueWarnings(Hub &hub)
{
    hub.g.warnBookOverdue = hub.sysParams.AutoBookOutTimeWarn;
    hub.g.warnMagazineOverdue = hub.sysParams.AutoMagazineOutTimeWarn;
}

QString exitBackupFile(const QString &backupPath, const QDate &day, bool server)
{
    // ISO date whatever the locale: a short date with "/" would not be a file name.
    return QDir(backupPath).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("数据库备份文件.")
                                     + (server ? QStringLiteral("SQLBAK") : QStringLiteral("BAK")));
}

namespace {

// The file an automatic backup goes to: the day's name, unless a file of
// that name exists that an automatic backup did not write (the operator's
// own backup carries the same default name); then the name with the time.
QString automaticTarget(Hub &hub, const QString &folder, const QDate &today, bool server)
{
    const QString target = exitBackupFile(folder, today, server);
    if (!QFileInfo::exists(target) || hub.ini.readString(QStringLiteral("SYSPARAMETER"), LastExitBackupKey) == target)
        return target;
    return QDir(folder).filePath(today.toString(QStringLiteral("yyyy-MM-dd")) + QTime::currentTime().toString(QStringLiteral("-hhmmss"))
                                 + QStringLiteral("数据库备份文件.") + (server ? QStringLiteral("SQLBAK") : QStringLiteral("BAK")));
}

void rememberAutomatic(Hub &hub, const QString &file)
{
    try {
        hub.ini.writeString(QStringLiteral("SYSPARAMETER"), LastExitBackupKey, file);
    } catch (const IniError &) {
        // Without the note the next exit backup only takes a time-stamped name.
    }
}

// The same proven backup as the menu and the command line: checked before
// it takes its name, on the disk before it is reported. A failure is told
// to the operator with what went wrong.
BackupResult backupAutomatically(Hub &hub, Database *db, const QDate &today, bool server)
{
    const QString failed = QStringLiteral("数据备份失败!原因可能是犹豫数据数据库文件被第三方软件独占打开或者数据库备份路径设置有误!");
    const QString folder = hub.g.backupPath;
    QString why;
    if (!db) {
        hub.messages().showError(QStringLiteral("备份失败！"), QStringLiteral("数据库没有打开"));
        return BackupResult::Failed;
    }
    if (!MaintenanceCommands::prepareBackupFolder(folder, &why)) {
        hub.messages().showError(QStringLiteral("备份失败！"), why);
        return BackupResult::Failed;
    }
    const QString target = automaticTarget(hub, folder, today, server);
    const BackupOutcome o = DatabaseBackup(*db).backupTo(target, true);
    if (!o.ok()) {
        hub.messages().showError(failed, o.reason + QLatin1Char('\n') + o.details);
        return BackupResult::Failed;
    }
    rememberAutomatic(hub, target);
    return BackupResult::Done;
}

} // namespace

BackupResult backupOnExit(Hub &hub, const QDate &today)
{
    if (!hub.ini.iniFileExists() || !hub.ini.readBool(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPONEXIT")))
        return BackupResult::Skipped;
    // The open connection decides; without one, any kind but the file is the server.
    const bool server = hub.db() ? hub.db()->isServer() : !Hub::selectsFile(hub.g.dbKind);
    // On the server only the server machine's desk backs up at its end.
    if (server && hub.g.netRole.trimmed() != QLatin1String("SVER"))
        return BackupResult::Skipped;
    return backupAutomatically(hub, hub.db(), today, server);
}

} // namespace qandor
