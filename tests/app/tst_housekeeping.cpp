/*
 * Tests the housekeeping done at start and exit. This covers upgradeDatabase bringing an older or
 * a delivered database up to date and reporting problems, text-date normalisation, expiry of
 * readers and reservations, overdue warnings, and the backup made on exit. Each test takes its
 * database from QANDOR_TESTDB, either a file or a PostgreSQL server, and skips cases that apply to
 * only one of them. createOlderDatabase builds the tables as an early release had them. snapshot
 * reduces a database to sorted lines of tables, columns and row counts, so a second run can be
 * shown to change nothing. Settings go through GBK ini files in a temporary folder, where
 * upgradeDatabase also records its one-time steps.
 */
#include "app/housekeeping.h"
#include "app/hub.h"
#include "data/gbk.h"
#include "data/rowcounts.h"
#include "data/schema.h"
#include "data/titleindex.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

// Writes text to path as GBK and returns the path, so it can be passed straight to IniFile or
// setIniFilePath. It is also used to make a plain file where a folder is wanted.
QString writeIni(const QString &path, const QString &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(toGbk(text));
    return path;
}

// An older database: the core tables as an early release had them, without
// anything the start-up upgrade adds.
void createOlderDatabase(Database &db)
{
    // Column specs are name*type entries joined by |. Columns such as ISBN, ISSN, 批次 and 包租 are
    // absent, which leaves the upgrade to add them.
    Schema::createTableIfMissing(db, QStringLiteral("书籍类别"), QStringLiteral("ID*int identity(1,1)|父类*int default 0|分类号*nvarchar(50) NULL|分类名*nvarchar(255) NULL"));
    Schema::createTableIfMissing(db, QStringLiteral("图书资料"),
                           QStringLiteral("ID*int identity(1,1)|状态*nvarchar(10) NULL|图书编号*nvarchar(50) NULL|图书名称*nvarchar(255) NULL|"
                                          "标准ISBN*nvarchar(50) NULL|分类号*nvarchar(50) NULL|种次号*int default 0|索书号*nvarchar(100) NULL"));
    Schema::createTableIfMissing(db, QStringLiteral("期刊资料"),
                           QStringLiteral("ID*int identity(1,1)|状态*nvarchar(10) NULL|期刊编号*nvarchar(50) NULL|标准ISBN*nvarchar(50) NULL"));
    Schema::createTableIfMissing(db, QStringLiteral("用户管理"),
                           QStringLiteral("ID*int identity(1,1)|用户名*nvarchar(50) NULL|密码*nvarchar(255) NULL|用户设置*bit default True"));
    Schema::createTableIfMissing(db, QStringLiteral("读者类型"), QStringLiteral("ID*int identity(1,1)|类型名称*nvarchar(50) NULL"));
    Schema::createTableIfMissing(db, QStringLiteral("读者资料"),
                           QStringLiteral("ID*int identity(1,1)|状态*nvarchar(10) NULL|编号*nvarchar(50) NULL|有效期限制*nvarchar(10) NULL|"
                                          "截止日期*datetime NULL"));
    const QString cls = QStringLiteral("insert into 书籍类别 (父类,分类号,分类名) values (?,?,?)");
    db.exec(cls, {0, QStringLiteral("A"), QStringLiteral("马克思主义")});
    db.exec(cls, {0, QStringLiteral("I"), QStringLiteral("文学")});
    db.exec(cls, {2, QStringLiteral("I2"), QStringLiteral("中国文学")});
    // Three ISBN forms: a dashed ISBN-10, a dashed ISBN-13 with a wrong check digit, and text that
    // is no number at all.
    const QString book = QStringLiteral("insert into 图书资料 (图书编号,标准ISBN) values (?,?)");
    db.exec(book, {QStringLiteral("00001"), QStringLiteral("7-111-07127-1")});
    db.exec(book, {QStringLiteral("00002"), QStringLiteral("978-7-5063-2512-0")});
    db.exec(book, {QStringLiteral("00003"), QStringLiteral("ISBN?")});
    db.exec(QStringLiteral("insert into 期刊资料 (期刊编号,标准ISBN) values (?,?)"), {QStringLiteral("M1"), QStringLiteral("1002-1234")});
    // One operator row exists so the upgrade has someone to grant its new rights to.
    db.exec(QStringLiteral("insert into 用户管理 (用户名,密码,用户设置) values (?,?,?)"), {QStringLiteral("超级用户"), QStringLiteral("52617"), true});
    db.exec(QStringLiteral("insert into 读者资料 (编号,状态) values (?,?)"), {QStringLiteral("0001"), QStringLiteral("正常")});
}

// Tables with their columns and row counts.
QStringList snapshot(Database &db)
{
    QStringList out;
    // Table names are lowercased and sorted, and columns are treated the same way below, so two
    // snapshots compare equal whatever case or order the database reports.
    QStringList tables = db.tables();
    for (QString &t : tables)
        t = t.toLower();
    tables.sort();
    for (const QString &t : tables) {
        if (t.startsWith(QLatin1String("sqlite_")) || t.startsWith(QLatin1String("ft_")))
            continue; // the file's own bookkeeping, the title index's tables (not all can be counted)
        QStringList cols = db.columns(t);
        for (QString &c : cols)
            c = c.toLower();
        cols.sort();
        // Each entry reads table:col1,col2#count. For example, a table with columns ID and 名称 and
        // three rows gives "t:id,名称#3".
        out << t + QLatin1Char(':') + cols.join(QLatin1Char(',')) + QLatin1Char('#')
                   + db.scalar(QStringLiteral("select count(*) from ") + t).toString();
    }
    return out;
}

// Reads one value as text, so numeric results are compared with strings such as "2".
QString value(Database &db, const QString &sql, const QVariantList &binds = {})
{
    return db.scalar(sql, binds).toString();
}

} // namespace

class TestHousekeeping : public QObject {
    Q_OBJECT
private slots:
    void upgradeOlderDatabaseTwice();
    void upgradeLeavesDeliveredDatabaseAlone();
    void upgradeAddsMissingIndexes();
    void upgradeIndexesOldTitles();
    void isbnConversionRunsOnce();
    void emptyDerivedNumbersMendedAtStart();
    void textDatesNormalisedOnTheFile();
    void narrowColumnsWidened_data();
    void narrowColumnsWidened();
    void expireReaders();
    void expireReservations();
    void armWarnings();
    void exitBackupOfFile();
    void exitBackupFailure();
    void exitBackupOfServer();

private:
    QTemporaryDir m_dir;
};

void TestHousekeeping::upgradeOlderDatabaseTwice()
{
    QANDOR_TESTDB(t);
    createOlderDatabase(t.db());
    IniFile ini(writeIni(m_dir.filePath(QStringLiteral("older.ini")), QStringLiteral("[DF]\r\nDATAOBJECT=ACCESS\r\n")));
    QList<int> steps;
    // Records the total of each step captioned UpgradeCaption once it reports done equal to total.
    // steps ends non-empty only if at least one such step finished.
    upgradeDatabase(t.db(), ini, [&steps](int done, int total, const QString &caption) {
        if (caption == UpgradeCaption && done == total)
            steps << total;
        return false;
    });
    Database &db = t.db();
    // The first snapshot is the reference that the second upgrade must leave unchanged.
    const QStringList first = snapshot(db);

    // Every table and column the upgrade is responsible for is there.
    for (const char *table : {"ZTR_FLAG", "Magazine", "Book", "placard", "预定记录", "包租充值"})
        QVERIFY2(db.hasTable(QString::fromUtf8(table)), table);
    // Column names are matched without regard to case.
    const auto has = [&db](const QString &table, const QString &col) {
        for (const QString &c : db.columns(table))
            if (c.compare(col, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const auto &[table, col] : QList<std::pair<QString, QString>>{
             {QStringLiteral("图书资料"), QStringLiteral("批次")}, {QStringLiteral("图书资料"), QStringLiteral("ISBN")},
             {QStringLiteral("期刊资料"), QStringLiteral("ISSN")}, {QStringLiteral("用户管理"), QStringLiteral("期刊Marc数据导入")},
             {QStringLiteral("读者类型"), QStringLiteral("包租金")}, {QStringLiteral("读者资料"), QStringLiteral("当前可用量")},
             {QStringLiteral("读者资料"), QStringLiteral("包租")}, {QStringLiteral("用户管理"), QStringLiteral("读者包租充值查询")}})
        QVERIFY2(has(table, col), qPrintable(table + QLatin1Char('.') + col));

    QCOMPARE(value(db, QStringLiteral("select count(*) from ZTR_FLAG")), QStringLiteral("2"));
    QCOMPARE(value(db, QStringLiteral("select name from ZTR_FLAG where mark=?"), {QStringLiteral("I")}), QStringLiteral("文学"));
    // 7-111-07127-1 gains the 978 prefix and a recomputed check digit. The weights 1,3,1,3… over
    // 978711107127 sum to 97, so the check digit is 10−7=3, giving 9787111071273.
    QCOMPARE(value(db, QStringLiteral("select ISBN from 图书资料 where 图书编号=?"), {QStringLiteral("00001")}), QStringLiteral("9787111071273"));
    // A wrong check digit is kept: recomputed, the number would be another book's.
    QCOMPARE(value(db, QStringLiteral("select ISBN from 图书资料 where 图书编号=?"), {QStringLiteral("00002")}), QStringLiteral("9787506325120"));
    // Text that is not an ISBN is copied unchanged.
    QCOMPARE(value(db, QStringLiteral("select ISBN from 图书资料 where 图书编号=?"), {QStringLiteral("00003")}), QStringLiteral("ISBN?"));
    // The ISSN is the standard number without its dash: 1002-1234 gives 10021234.
    QCOMPARE(value(db, QStringLiteral("select ISSN from 期刊资料")), QStringLiteral("10021234"));
    // New rights are granted to existing operators; new reader columns start at their defaults.
    QVERIFY(toBool(db.scalar(QStringLiteral("select 期刊Marc数据导入 from 用户管理"))));
    QVERIFY(toBool(db.scalar(QStringLiteral("select 包租充值 from 用户管理"))));
    QVERIFY(!toBool(db.scalar(QStringLiteral("select 包租 from 读者资料"))));
    QCOMPARE(value(db, QStringLiteral("select 当前可用量 from 读者资料")), QStringLiteral("0"));
    // After converting, the upgrade sets UPDATE/ISBN in the ini. isbnConversionRunsOnce shows that
    // this flag stops the conversion from running again.
    QVERIFY(ini.readBool(QStringLiteral("UPDATE"), QStringLiteral("ISBN")));
    QVERIFY(!steps.isEmpty());

    // No progress callback this time. The second run must add nothing and change no row count.
    upgradeDatabase(t.db(), ini);
    QCOMPARE(snapshot(db), first);

    // Later changes to the classes are not copied while ZTR_FLAG has rows.
    db.exec(QStringLiteral("insert into 书籍类别 (父类,分类号,分类名) values (?,?,?)"), {0, QStringLiteral("T"), QStringLiteral("工业技术")});
    // The class added here does not reach ZTR_FLAG, which keeps its two rows.
    upgradeDatabase(t.db(), ini);
    QCOMPARE(value(db, QStringLiteral("select count(*) from ZTR_FLAG")), QStringLiteral("2"));
}

void TestHousekeeping::upgradeLeavesDeliveredDatabaseAlone()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // ISBN=1 marks the conversion as done, so a delivered database, which already has every table,
    // gives the upgrade nothing to change on either run.
    IniFile ini(writeIni(m_dir.filePath(QStringLiteral("delivered.ini")), QStringLiteral("[UPDATE]\r\nISBN=1\r\n")));
    const QStringList before = snapshot(t.db());
    upgradeDatabase(t.db(), ini);
    upgradeDatabase(t.db(), ini);
    QCOMPARE(snapshot(t.db()), before);
}

// An older database gets the look-up indexes once; a unique number that
// already repeats there gets a plain index instead of a refused start.
void TestHousekeeping::upgradeAddsMissingIndexes()
{
    QANDOR_TESTDB(t);
    createOlderDatabase(t.db());
    Database &db = t.db();
    // A second reader numbered 0001 makes the reader number repeat before the upgrade runs.
    db.exec(QStringLiteral("insert into 读者资料 (编号,状态) values (?,?)"), {QStringLiteral("0001"), QStringLiteral("正常")});
    IniFile ini(writeIni(m_dir.filePath(QStringLiteral("indexes.ini")), QStringLiteral("[DF]\r\nDATAOBJECT=ACCESS\r\n")));
    const QStringList report = upgradeDatabase(t.db(), ini);
    // The only report line names the table, the column and the repeated value.
    QCOMPARE(report.size(), 1);
    QVERIFY2(report.first().contains(QStringLiteral("读者资料的编号有重复值：0001")), qPrintable(report.first()));

    const QSet<QString> names = db.indexNames();
    for (const char *ix : {"ux_图书资料_图书编号", "ix_图书资料_图书名称", "ix_图书资料_isbn", "ux_读者资料_编号_repeats", "ix_预定记录_读者"})
        QVERIFY2(names.contains(QString::fromUtf8(ix)), ix);
    // Instead of the unique index, ux_读者资料_编号_repeats, a plain index, is built.
    QVERIFY(!names.contains(QStringLiteral("ux_读者资料_编号")));
    // 读者资料 of that release has no 类型 column: no index over it yet.
    QVERIFY(!names.contains(QStringLiteral("ix_读者资料_类型")));
    // The rows already there are counted once and kept from then on.
    QVERIFY(RowCounts::installed(db));
    // RowCounts starts at 2, for the two 0001 rows already there when it was installed.
    QCOMPARE(RowCounts::rows(db, QStringLiteral("读者资料")).value_or(-1), 2);

    // The book number index is unique; the reader number one could not be.
    bool refused = false;
    try {
        // 00001 already exists from createOlderDatabase, so the unique book-number index refuses
        // it with a DbError.
        db.exec(QStringLiteral("insert into 图书资料 (图书编号) values (?)"), {QStringLiteral("00001")});
    } catch (const DbError &) {
        refused = true;
    }
    QVERIFY(refused);
    db.exec(QStringLiteral("insert into 读者资料 (编号,状态) values (?,?)"), {QStringLiteral("0001"), QStringLiteral("正常")});
    // A third 0001 goes in under the plain index, and RowCounts follows the insert to 3.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from 读者资料 where 编号=?"), {QStringLiteral("0001")}).toInt(), 3);
    QCOMPARE(RowCounts::rows(db, QStringLiteral("读者资料")).value_or(-1), 3);

    // Nothing new to build while the numbers still repeat; the operator is told again.
    QStringList repeats;
    // Returns the number of indexes built, 0 here, and appends one repeat message.
    QCOMPARE(Schema::createMissingIndexes(db, &repeats), 0);
    QCOMPARE(repeats.size(), 1);

    // Once mended, the next start builds the unique index and drops the plain one.
    db.exec(QStringLiteral("update 读者资料 set 编号=" ) + QStringLiteral("'D'") + QStringLiteral("||ID where 编号='0001' and ID>1"));
    // An empty report means that nothing repeats any more.
    QVERIFY(upgradeDatabase(t.db(), ini).isEmpty());
    const QSet<QString> after = db.indexNames();
    QVERIFY(after.contains(QStringLiteral("ux_读者资料_编号")));
    QVERIFY(!after.contains(QStringLiteral("ux_读者资料_编号_repeats")));
    // With the unique index in place, a fourth 0001 is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("insert into 读者资料 (编号) values ('0001')")));
}

// The title search of an older database: its index is built at the first
// start from the copies already there and kept from then on.
void TestHousekeeping::upgradeIndexesOldTitles()
{
    QANDOR_TESTDB(t);
    createOlderDatabase(t.db());
    Database &db = t.db();
    const QString table = QStringLiteral("图书资料");
    const QString insert = QStringLiteral("insert into 图书资料 (图书编号,图书名称) values (?,?)");
    db.exec(insert, {QStringLiteral("T1"), QStringLiteral("中国历史地图集")});
    db.exec(insert, {QStringLiteral("T2"), QStringLiteral("历史的天空")});
    db.exec(insert, {QStringLiteral("T3"), QStringLiteral("C++ Primer 中文版")});
    // On the server the title index is a named index. On the file it is a table named by
    // TitleIndex::trigramTable, looked up in sqlite_master.
    const auto indexed = [&] {
        if (db.isServer())
            return db.indexNames().contains(QStringLiteral("ix_图书资料_图书名称_片段"));
        return db.scalar(QStringLiteral("select count(*) from sqlite_master where name=?"), {TitleIndex::trigramTable(table)}).toInt() > 0;
    };
    QVERIFY(!indexed());
    // TitleIndex::contains returns the where clause and appends its parameters to binds. The
    // matching book numbers come back in ID order.
    const auto numbers = [&](const QString &text) {
        QVariantList binds;
        const QString sql = QStringLiteral("select 图书编号 from 图书资料 where ")
            + TitleIndex::contains(db.dialect(), table, QStringLiteral("图书名称"), text, binds) + QStringLiteral(" order by ID");
        QStringList out;
        QSqlQuery q = db.exec(sql, binds);
        while (q.next())
            out << q.value(0).toString();
        return out;
    };

    IniFile ini(writeIni(m_dir.filePath(QStringLiteral("titles.ini")), QStringLiteral("[DF]\r\nDATAOBJECT=ACCESS\r\n")));
    upgradeDatabase(db, ini);
    QVERIFY(indexed());
    // One, two and more characters each take their own way through it.
    QCOMPARE(numbers(QStringLiteral("史")), (QStringList{QStringLiteral("T1"), QStringLiteral("T2")}));
    QCOMPARE(numbers(QStringLiteral("历史")), (QStringList{QStringLiteral("T1"), QStringLiteral("T2")}));
    QCOMPARE(numbers(QStringLiteral("国历史地")), QStringList{QStringLiteral("T1")});
    // Latin text matches regardless of case: primer finds C++ Primer.
    QCOMPARE(numbers(QStringLiteral("primer")), QStringList{QStringLiteral("T3")});

    // A copy catalogued after the upgrade is found too; the next start builds nothing.
    db.exec(insert, {QStringLiteral("T4"), QStringLiteral("历史新编")});
    QCOMPARE(numbers(QStringLiteral("历史")), (QStringList{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T4")}));
    // T4 is found without another upgrade, and createMissingIndexes builds 0, so the index keeps
    // up as rows are added.
    QCOMPARE(Schema::createMissingIndexes(db), 0);
}

void TestHousekeeping::textDatesNormalisedOnTheFile()
{
    QANDOR_TESTDB(t);
    if (t.db().dialect().isServer())
        QSKIP("the server's date columns hold dates only");
    t.createDelivered();
    Database &db = t.db();
    const QString sql = QStringLiteral("insert into 预定记录 (读者编号,预定日期,状态) values (?,?,'有效')");
    // Four dates: unpadded, with slashes and a time, already ISO, and text that is no date.
    db.exec(sql, {QStringLiteral("R1"), QStringLiteral("2024-3-1")});
    db.exec(sql, {QStringLiteral("R2"), QStringLiteral("2024/03/05 8:30:00")});
    db.exec(sql, {QStringLiteral("R3"), QStringLiteral("2024-03-07")});
    db.exec(sql, {QStringLiteral("R4"), QStringLiteral("三月一日")});
    // Two report lines: the count of changed values, 2个 for R1 and R2 (R3 was already ISO), and a
    // line naming the value that could not be read.
    const QStringList report = normaliseTextDates(db);
    QCOMPARE(value(db, QStringLiteral("select 预定日期 from 预定记录 where 读者编号='R1'")), QStringLiteral("2024-03-01"));
    QCOMPARE(value(db, QStringLiteral("select 预定日期 from 预定记录 where 读者编号='R2'")), QStringLiteral("2024-03-05 08:30:00"));
    QCOMPARE(value(db, QStringLiteral("select 预定日期 from 预定记录 where 读者编号='R3'")), QStringLiteral("2024-03-07"));
    QCOMPARE(report.size(), 2);
    QVERIFY(report.at(0).contains(QStringLiteral("2个")));
    QVERIFY(report.at(1).contains(QStringLiteral("三月一日")));
    // A date now in the ISO form expires with the others.
    QCOMPARE(qandor::expireReservations(db, QDate(2024, 3, 10)), 2);

    // Later starts look only at the reservations still waiting, the rows
    // outside programs keep writing.
    db.exec(sql, {QStringLiteral("R5"), QStringLiteral("2024-3-20")});
    // R6's reservation is 生效, not a waiting one, and R7's date is in 图书借阅信息. The
    // WaitingReservations scope leaves both as written.
    db.exec(QStringLiteral("insert into 预定记录 (读者编号,预定日期,状态) values ('R6','2024-3-21','生效')"));
    db.exec(QStringLiteral("insert into 图书借阅信息 (读者编号,借出日期) values ('R7','2024-3-22')"));
    const QStringList later = normaliseTextDates(db, TextDateScope::WaitingReservations);
    QCOMPARE(value(db, QStringLiteral("select 预定日期 from 预定记录 where 读者编号='R5'")), QStringLiteral("2024-03-20"));
    QCOMPARE(value(db, QStringLiteral("select 预定日期 from 预定记录 where 读者编号='R6'")), QStringLiteral("2024-3-21"));
    QCOMPARE(value(db, QStringLiteral("select 借出日期 from 图书借阅信息 where 读者编号='R7'")), QStringLiteral("2024-3-22"));
    // Only R5 changes, so the report says 1个.
    QVERIFY(later.first().contains(QStringLiteral("1个")));
}

void TestHousekeeping::narrowColumnsWidened_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("narrow");
    QTest::addColumn<int>("length");
    // An older server database made the top-up log's name 20 wide while its
    // source is 50, and a reservation's title 50 while titles are 255.
    QTest::newRow("top-up log: reader's name") << "包租充值" << "姓名" << 20 << 50;
    QTest::newRow("reservation: title") << "预定记录" << "书籍名称" << 50 << 255;
}

void TestHousekeeping::narrowColumnsWidened()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, narrow);
    QFETCH(int, length);
    QANDOR_TESTDB(t);
    if (!t.db().dialect().isServer())
        QSKIP("the file keeps any length");
    t.createDelivered();
    Database &db = t.db();
    // The column is narrowed by hand to the older server width.
    db.exec(QStringLiteral("alter table ") + table + QStringLiteral(" alter column ") + column + QStringLiteral(" type varchar(")
            + QString::number(narrow) + QLatin1Char(')'));
    // ISBN=1 keeps the ISBN conversion out of this run, so only the widening is exercised.
    IniFile ini(writeIni(m_dir.filePath(QStringLiteral("widen.ini")), QStringLiteral("[UPDATE]\r\nISBN=1\r\n")));
    upgradeDatabase(db, ini);
    // length copies of U+5F20, 50 or 255 characters, fill the widened column exactly and must come
    // back whole.
    const QString text = QString(length, QChar(0x5F20));
    db.exec(QStringLiteral("insert into ") + table + QStringLiteral(" (") + column + QStringLiteral(") values (?)"), {text});
    QCOMPARE(value(db, QStringLiteral("select ") + column + QStringLiteral(" from ") + table), text);
}

void TestHousekeeping::isbnConversionRunsOnce()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    const QString sql = QStringLiteral("insert into 图书资料 (图书编号,标准ISBN,ISBN) values (?,?,?)");
    // Both rows hold an ISBN that differs from the derived 9787111071273, stale and kept, so the
    // conversion must write both.
    db.exec(sql, {QStringLiteral("00001"), QStringLiteral("7-111-07127-1"), QStringLiteral("stale")});
    db.exec(sql, {QStringLiteral("00002"), QStringLiteral("9787111071273"), QStringLiteral("kept")});
    // ISBN=0 asks for the conversion on this start.
    IniFile ini(writeIni(m_dir.filePath(QStringLiteral("once.ini")), QStringLiteral("[UPDATE]\r\nISBN=0\r\n")));
    int lastDone = 0, lastTotal = 0;
    // Keeps the last done and total that the upgrade reported.
    upgradeDatabase(t.db(), ini, [&](int done, int total, const QString &) {
        lastDone = done;
        lastTotal = total;
        return false;
    });
    // Only the rows whose ISBN differs from the derived one are written.
    QCOMPARE(lastTotal, 2);
    QCOMPARE(lastDone, 2);
    QCOMPARE(value(db, QStringLiteral("select ISBN from 图书资料 where 图书编号=?"), {QStringLiteral("00001")}), QStringLiteral("9787111071273"));
    QCOMPARE(value(db, QStringLiteral("select ISBN from 图书资料 where 图书编号=?"), {QStringLiteral("00002")}), QStringLiteral("9787111071273"));
    QVERIFY(ini.readBool(QStringLiteral("UPDATE"), QStringLiteral("ISBN")));

    // Spoiling 00001 again and upgrading with the flag now set shows that the conversion does not
    // run a second time.
    db.exec(QStringLiteral("update 图书资料 set ISBN=? where 图书编号=?"), {QStringLiteral("stale"), QStringLiteral("00001")});
    upgradeDatabase(t.db(), ini);
    QCOMPARE(value(db, QStringLiteral("select ISBN from 图书资料 where 图书编号=?"), {QStringLiteral("00001")}), QStringLiteral("stale"));
}

void TestHousekeeping::emptyDerivedNumbersMendedAtStart()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    // Rows an older editor saved with empty plain numbers, beside NULL ones.
    db.exec(QStringLiteral("insert into 期刊资料 (期刊编号,标准ISBN,ISSN) values (?,?,?)"),
            {QStringLiteral("M1"), QStringLiteral("1005-1805"), QString()});
    // M1 stores an empty ISSN and M2 a NULL one. Both must be filled from the standard number.
    db.exec(QStringLiteral("insert into 期刊资料 (期刊编号,标准ISBN) values (?,?)"), {QStringLiteral("M2"), QStringLiteral("1002-1234")});
    db.exec(QStringLiteral("insert into 图书资料 (图书编号,标准ISBN,ISBN) values (?,?,?)"),
            {QStringLiteral("B1"), QStringLiteral("7-111-07127-1"), QString()});
    // The flag is already 1, yet empty and NULL derived numbers are still filled at start.
    IniFile ini(writeIni(m_dir.filePath(QStringLiteral("mend.ini")), QStringLiteral("[UPDATE]\r\nISBN=1\r\n")));
    upgradeDatabase(db, ini);
    QCOMPARE(value(db, QStringLiteral("select ISSN from 期刊资料 where 期刊编号='M1'")), QStringLiteral("10051805"));
    QCOMPARE(value(db, QStringLiteral("select ISSN from 期刊资料 where 期刊编号='M2'")), QStringLiteral("10021234"));
    QCOMPARE(value(db, QStringLiteral("select ISBN from 图书资料 where 图书编号='B1'")), QStringLiteral("9787111071273"));
}

void TestHousekeeping::expireReaders()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    const QDate today(2009, 5, 1);
    // Each entry gives a reader's state before expiry and the status expected after it. prepaid
    // picks the reader type, and left is the remaining quota.
    struct Reader {
        const char *num;
        const char *status;
        const char *limited;
        QDate until;
        bool prepaid;
        int left;
        const char *expected;
    };
    const Reader readers[] = {
        {"R1", "正常", "有", today, false, 0, "过期"},            // ends today
        {"R2", "正常", "有", today.addDays(1), false, 0, "正常"}, // ends tomorrow
        {"R3", "挂失", "有", today.addDays(-30), false, 0, "挂失"}, // lost stays lost
        {"R8", "注销", "有", today.addDays(-30), false, 0, "注销"},
        {"R9", "等待", "有", today.addDays(-1), false, 0, "过期"},
        {"RA", "正常", "有", today.addDays(-1), true, 5, "过期"}, // prepaid, card ended, quota left
        {"R4", "正常", "无", today.addDays(-30), false, 0, "正常"},
        {"R5", "正常", "无", QDate(), true, 0, "过期"},   // prepaid, nothing left
        {"R6", "正常", "无", QDate(), true, 3, "正常"},   // prepaid, quota left
        {"R7", "正常", "无", QDate(), true, -1, "过期"},
        // Prepaid is judged by the type: a flag left over from an earlier
        // prepaid type does not end an ordinary card, and a card still
        // waiting for its first top-up keeps waiting.
        {"RB", "正常", "无", QDate(), false, 0, "正常"},
        {"RC", "等待", "无", QDate(), true, 0, "等待"},
    };
    // Two reader types, one with 包租 set and one without. A reader's type decides whether it counts
    // as prepaid.
    db.exec(QStringLiteral("insert into 读者类型 (类型名称,包租) values (?,?)"), {QStringLiteral("包租"), true});
    db.exec(QStringLiteral("insert into 读者类型 (类型名称,包租) values (?,?)"), {QStringLiteral("普通"), false});
    for (const Reader &r : readers)
        db.exec(QStringLiteral("insert into 读者资料 (编号,状态,有效期限制,截止日期,包租,当前可用量,类型) values (?,?,?,?,?,?,?)"),
                {QString::fromUtf8(r.num), QString::fromUtf8(r.status), QString::fromUtf8(r.limited),
                 r.until.isValid() ? QVariant(r.until) : QVariant(), r.num == QByteArrayView("RB") || r.prepaid, r.left,
                 r.prepaid ? QStringLiteral("包租") : QStringLiteral("普通")});
    // Of these top-ups, only R5's lapse to 失效: R5 is prepaid with nothing left.
    const QString topUp = QStringLiteral("insert into 包租充值 (读者编号,状态,备注,可用量) values (?,?,?,?)");
    db.exec(topUp, {QStringLiteral("R5"), QStringLiteral("有效"), QStringLiteral("a"), 0});
    db.exec(topUp, {QStringLiteral("R5"), QStringLiteral("有效"), QStringLiteral("b"), 0});
    db.exec(topUp, {QStringLiteral("R6"), QStringLiteral("有效"), QStringLiteral("c"), 3});
    db.exec(topUp, {QStringLiteral("R1"), QStringLiteral("有效"), QStringLiteral("d"), 2}); // expired but not prepaid
    db.exec(topUp, {QStringLiteral("RA"), QStringLiteral("有效"), QStringLiteral("e"), 5}); // expired by date, quota left

    // Five change to 过期: R1 (ends today), R9 (waiting, ended yesterday), RA (ended by date despite
    // quota), R5 (0 left) and R7 (-1 left).
    QCOMPARE(qandor::expireReaders(db, today), 5);
    for (const Reader &r : readers)
        QCOMPARE(value(db, QStringLiteral("select 状态 from 读者资料 where 编号=?"), {QString::fromUtf8(r.num)}), QString::fromUtf8(r.expected));
    const QString topUpStatus = QStringLiteral("select 状态 from 包租充值 where 备注=?");
    QCOMPARE(value(db, topUpStatus, {QStringLiteral("a")}), QStringLiteral("失效"));
    QCOMPARE(value(db, topUpStatus, {QStringLiteral("b")}), QStringLiteral("失效"));
    QCOMPARE(value(db, topUpStatus, {QStringLiteral("c")}), QStringLiteral("有效"));
    QCOMPARE(value(db, topUpStatus, {QStringLiteral("d")}), QStringLiteral("有效"));
    QCOMPARE(value(db, topUpStatus, {QStringLiteral("e")}), QStringLiteral("有效")); // paid quota is kept

    // A second desk starting the same day changes nothing further.
    const QStringList before = snapshot(db);
    // Running again on the same day must find nothing to change.
    qandor::expireReaders(db, today);
    QCOMPARE(snapshot(db), before);
}

void TestHousekeeping::expireReservations()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    // The reference date passed to expireReservations. Every reservation below is dated relative
    // to it.
    const QDate server(2009, 5, 10);
    const QString book = QStringLiteral("insert into 图书资料 (图书编号,状态) values (?,?)");
    db.exec(book, {QStringLiteral("00012"), QStringLiteral("预定")});
    db.exec(book, {QStringLiteral("00013"), QStringLiteral("预定")});
    db.exec(book, {QStringLiteral("00014"), QStringLiteral("借出")});
    db.exec(book, {QStringLiteral("00015"), QStringLiteral("预定")});
    db.exec(QStringLiteral("insert into 期刊资料 (期刊编号,状态) values (?,?)"), {QStringLiteral("M01"), QStringLiteral("预定")});
    const QString res = QStringLiteral("insert into 预定记录 (书籍编号,类型,预定日期,状态,读者姓名) values (?,?,?,?,?)");
    // 00012, reserved 4 days back, lapses and returns to 在馆. 00013, reserved 3 days back, stays
    // reserved.
    db.exec(res, {QStringLiteral("00012"), QStringLiteral("图书"), server.addDays(-4), QStringLiteral("有效"), QStringLiteral("four")});
    db.exec(res, {QStringLiteral("00013"), QStringLiteral("图书"), server.addDays(-3), QStringLiteral("有效"), QStringLiteral("three")});
    db.exec(res, {QStringLiteral("00014"), QStringLiteral("图书"), server.addDays(-9), QStringLiteral("有效"), QStringLiteral("lent")});
    db.exec(res, {QStringLiteral("00015"), QStringLiteral("图书"), server.addDays(-9), QStringLiteral("生效"), QStringLiteral("fulfilled")});
    db.exec(res, {QStringLiteral("M01"), QStringLiteral("期刊"), server.addDays(-5), QStringLiteral("有效"), QStringLiteral("magazine")});
    // One copy, two readers: the old reservation lapses, the recent one still holds the copy.
    db.exec(book, {QStringLiteral("00016"), QStringLiteral("预定")});
    db.exec(res, {QStringLiteral("00016"), QStringLiteral("图书"), server.addDays(-6), QStringLiteral("有效"), QStringLiteral("old")});
    db.exec(res, {QStringLiteral("00016"), QStringLiteral("图书"), server.addDays(-1), QStringLiteral("有效"), QStringLiteral("recent")});

    // Four lapse: four, lent, magazine and old. fulfilled keeps 生效, while three and recent stay
    // 有效.
    QCOMPARE(qandor::expireReservations(db, server), 4);
    const QString bookStatus = QStringLiteral("select 状态 from 图书资料 where 图书编号=?");
    const QString resStatus = QStringLiteral("select 状态 from 预定记录 where 读者姓名=?");
    QCOMPARE(value(db, bookStatus, {QStringLiteral("00012")}), QStringLiteral("在馆"));
    QCOMPARE(value(db, resStatus, {QStringLiteral("four")}), QStringLiteral("失效"));
    QCOMPARE(value(db, bookStatus, {QStringLiteral("00013")}), QStringLiteral("预定"));
    QCOMPARE(value(db, resStatus, {QStringLiteral("three")}), QStringLiteral("有效"));
    QCOMPARE(value(db, bookStatus, {QStringLiteral("00014")}), QStringLiteral("借出")); // only a reserved copy goes back
    QCOMPARE(value(db, resStatus, {QStringLiteral("lent")}), QStringLiteral("失效"));
    QCOMPARE(value(db, bookStatus, {QStringLiteral("00015")}), QStringLiteral("预定")); // fulfilled reservation: copy untouched
    QCOMPARE(value(db, resStatus, {QStringLiteral("fulfilled")}), QStringLiteral("生效")); // a fulfilled one stays so
    QCOMPARE(value(db, QStringLiteral("select 状态 from 期刊资料")), QStringLiteral("在馆"));
    QCOMPARE(value(db, resStatus, {QStringLiteral("magazine")}), QStringLiteral("失效"));
    QCOMPARE(value(db, resStatus, {QStringLiteral("old")}), QStringLiteral("失效"));
    QCOMPARE(value(db, resStatus, {QStringLiteral("recent")}), QStringLiteral("有效"));
    // 00016 stays 预定 because the recent reservation still holds it, though the old one lapsed.
    QCOMPARE(value(db, bookStatus, {QStringLiteral("00016")}), QStringLiteral("预定"));

    const QStringList before = snapshot(db);
    qandor::expireReservations(db, server);
    // A second run with the same date changes nothing.
    QCOMPARE(snapshot(db), before);
}

void TestHousekeeping::armWarnings()
{
    Hub hub;
    hub.sysParams.AutoBookOutTimeWarn = true;
    hub.sysParams.AutoMagazineOutTimeWarn = false;
    // Each overdue flag in hub.g follows its system parameter.
    armOverdueWarnings(hub);
    QVERIFY(hub.g.warnBookOverdue);
    QVERIFY(!hub.g.warnMagazineOverdue);
}

void TestHousekeeping::exitBackupOfFile()
{
    QANDOR_TESTDB(t);
    if (t.server())
        QSKIP("the file backup belongs to the stand-alone database");
    t.createDelivered();
    // Messages go to t.sink, which must still be empty at the end.
    Hub hub(&t.sink);
    hub.useDatabase(&t.db());
    // The blanks around ACCESS still lead to a file backup below.
    hub.g.dbKind = QStringLiteral(" ACCESS ");
    // The folder does not exist yet, so both of its levels must be created by the backup.
    const QString folder = m_dir.filePath(QStringLiteral("备份/新建"));
    hub.g.backupPath = folder;
    // BACKUPONEXIT=0 makes the first call skip and write no file.
    const QString iniPath = writeIni(m_dir.filePath(QStringLiteral("backup.ini")), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=0\r\n"));
    hub.ini.setIniFilePath(iniPath);
    const QDate day(2009, 5, 1);
    // The file name is the ISO date, a fixed name and .BAK, for example 2009-05-01数据库备份文件.BAK.
    const QString file = folder + QStringLiteral("/2009-05-01数据库备份文件.BAK");

    QCOMPARE(backupOnExit(hub, day), BackupResult::Skipped);
    QVERIFY(!QFile::exists(file));

    hub.ini.writeBool(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPONEXIT"), true);
    t.db().exec(QStringLiteral("insert into 存放位置 (位置) values (?)"), {QStringLiteral("一楼")});
    QCOMPARE(backupOnExit(hub, day), BackupResult::Done);
    // exitBackupFile returns the same path that backupOnExit wrote to.
    QCOMPARE(exitBackupFile(folder, day, false), file);
    // Opens the backup as a database and counts rows for a place, or returns -1 if it cannot be
    // opened.
    const auto count = [&file](const QString &place) {
        QString err;
        auto copy = Database::openFile(file, &err);
        if (!copy)
            return -1;
        return copy->scalar(QStringLiteral("select count(*) from 存放位置 where 位置=?"), {place}).toInt();
    };
    QCOMPARE(count(QStringLiteral("一楼")), 1);

    // The same day again: the file is replaced by the newer state.
    t.db().exec(QStringLiteral("insert into 存放位置 (位置) values (?)"), {QStringLiteral("二楼")});
    QCOMPARE(backupOnExit(hub, day), BackupResult::Done);
    QCOMPARE(count(QStringLiteral("二楼")), 1);
    // A single file remains, because the second backup of the same day replaced the first.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1);
    QVERIFY(t.sink.entries.isEmpty());
}

void TestHousekeeping::exitBackupFailure()
{
    QANDOR_TESTDB(t);
    if (t.server())
        QSKIP("the file backup belongs to the stand-alone database");
    Hub hub(&t.sink);
    hub.useDatabase(&t.db());
    hub.g.dbKind = QStringLiteral("ACCESS");
    // The backup folder names an existing file: it cannot be made a folder.
    const QString blocker = writeIni(m_dir.filePath(QStringLiteral("blocker")), QStringLiteral("x"));
    hub.g.backupPath = blocker + QStringLiteral("/sub");
    hub.ini.setIniFilePath(writeIni(m_dir.filePath(QStringLiteral("fail.ini")), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=1\r\n")));
    QCOMPARE(backupOnExit(hub, QDate(2009, 5, 1)), BackupResult::Failed);
    // A failed backup sends exactly one message, an error reading 备份失败！.
    QCOMPARE(t.sink.texts(), QStringList{QStringLiteral("备份失败！")});
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
}

void TestHousekeeping::exitBackupOfServer()
{
    if (!TestDb::serverConfigured() || !TestDb::wantsServer())
        QSKIP("needs the test PostgreSQL cluster");
    QANDOR_TESTDB(t);
    t.createDelivered();
    const QString folder = m_dir.filePath(QStringLiteral("server"));
    const QDate day(2009, 5, 1);
    const QString file = folder + QStringLiteral("/2009-05-01数据库备份文件.SQLBAK");
    // Only the role that trims to SVER makes a server backup; CLIENT and SINGLE skip. The kind "
    // MSSQL" is given with a leading blank.
    for (const char *role : {"CLIENT", "SINGLE", " SVER "}) {
        Hub hub(&t.sink);
        hub.useDatabase(&t.db());
        hub.g.dbKind = QStringLiteral(" MSSQL");
        hub.g.netRole = QString::fromUtf8(role);
        hub.g.backupPath = folder;
        hub.ini.setIniFilePath(writeIni(m_dir.filePath(QStringLiteral("server.ini")), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=1\r\n")));
        const bool server = QString::fromUtf8(role).trimmed() == QLatin1String("SVER");
        // Existence is checked after each role, so the CLIENT and SINGLE passes, which run first,
        // must not have made the file.
        QCOMPARE(backupOnExit(hub, day), server ? BackupResult::Done : BackupResult::Skipped);
        QCOMPARE(QFile::exists(file), server);
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A PostgreSQL custom-format dump starts with PGDMP, so the .SQLBAK file is such a dump.
    QCOMPARE(f.read(5), QByteArray("PGDMP"));
    QVERIFY(t.sink.entries.isEmpty());
}

QTEST_MAIN(TestHousekeeping)
#include "tst_housekeeping.moc"
