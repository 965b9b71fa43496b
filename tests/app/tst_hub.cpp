/*
 * Exercises the start-up hub against a temporary program folder. Each test writes a GBK-encoded
 * set.ini under database/ and builds a Hub around a RecordingSink that collects the messages shown
 * to the user. It then checks the StartOutcome, the sink's messages, the paths and settings in
 * hub.g, and the database that was opened. init wipes and recreates the folder before every test,
 * so each case starts with no ini and no database file. Static helpers such as resolveAppPath,
 * selectsFile and serverParamsFromIni are driven directly by data rows, and the PostgreSQL case is
 * skipped when no test server is configured.
 */
#include "app/hub.h"
#include "app/translations.h"
#include "data/gbk.h"
#include "data/schema.h"
#include "support/recordingsink.h"
#include "support/testdb.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

// Qt Test runs init before every slot, while m_dir lives for the whole run, so all tests share one
// temporary root whose contents are reset each time.
class TestHub : public QObject {
    Q_OBJECT
private slots:
    void init();
    void appPathFromEnvironment();
    void missingIniRaises();
    void firstRunShowsMessageAndResets();
    void fileKindCreatesDeliveredDatabase();
    void dataObjectSelection_data();
    void dataObjectSelection();
    void serverParams_data();
    void serverParams();
    void backupPath_data();
    void backupPath();
    void failedConnection();
    void serverKindLaysSchemaIntoEmptyDatabase();
    void standardDialogsSpeakChinese();

private:
    QString writeIni(const QString &text);
    // Removed and recreated by init rather than replaced, so its path stays the same across tests
    // while its contents are wiped.
    QTemporaryDir m_dir;
    // Program folder with a trailing slash, the same form resolveAppPath returns, so relative
    // paths such as database/set.ini can be appended directly.
    QString m_app;
};

void TestHub::init()
{
    // Wipes any ini or db.dat left by the previous test; fileKindCreatesDeliveredDatabase would
    // otherwise open an existing database instead of creating one.
    QDir(m_dir.path()).removeRecursively();
    // set.ini and db.dat live under database/, so the subfolder must exist before writeIni opens a
    // file there.
    QDir().mkpath(m_dir.path() + QStringLiteral("/database"));
    m_app = m_dir.path() + QLatin1Char('/');
}

QString TestHub::writeIni(const QString &text)
{
    // Truncate lets a later call replace the whole file; the text is written as GBK bytes through
    // toGbk, and callers supply the CRLF line ends themselves.
    const QString path = m_app + QStringLiteral("database/set.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(toGbk(text));
    return path;
}

void TestHub::appPathFromEnvironment()
{
    // With QANDOR_HOME set, the folder passed in is ignored and the variable's path is returned
    // with a trailing slash, which is exactly m_app.
    qputenv("QANDOR_HOME", m_dir.path().toUtf8());
    QCOMPARE(Hub::resolveAppPath(QStringLiteral("/somewhere/else")), m_app);
    // Once the variable is unset, the argument itself is used and a slash is appended: /opt/qandor
    // becomes /opt/qandor/.
    qunsetenv("QANDOR_HOME");
    QCOMPARE(Hub::resolveAppPath(QStringLiteral("/opt/qandor")), QStringLiteral("/opt/qandor/"));
}

void TestHub::missingIniRaises()
{
    RecordingSink sink;
    Hub hub(&sink);
    // init guarantees no set.ini exists, and start reports this by throwing IniError rather than
    // by returning an outcome.
    try {
        hub.start(m_app);
        QFAIL("no error");
    } catch (const IniError &e) {
        QCOMPARE(e.message(), QStringLiteral("INI文件不存在,请先指定要访问的INI文件"));
    }
}

void TestHub::firstRunShowsMessageAndResets()
{
    // ISFIRSTRUN=1 makes start stop with FirstRun after one message and clear the flag in the
    // file, so the next start proceeds normally.
    const QString path = writeIni(QStringLiteral("[DF]\r\nISFIRSTRUN=1\r\nDATAOBJECT=ACCESS\r\n"));
    RecordingSink sink;
    Hub hub(&sink);
    QCOMPARE(hub.start(m_app), StartOutcome::FirstRun);
    QCOMPARE(sink.texts(), QStringList{QStringLiteral("您是第一次运行本系统，或者以前的配制信息丢失，或者要重新配制系统！")});
    QVERIFY(!IniFile(path).readBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN")));
    // The first-run path neither opens nor creates a database: db() is null and db.dat is absent.
    QVERIFY(!hub.db());
    QVERIFY(!QFile::exists(m_app + QStringLiteral("database/db.dat")));
}

void TestHub::fileKindCreatesDeliveredDatabase()
{
    // The blanks around ACCESS are trimmed before the kind is chosen; PORT is copied into netRole
    // as written.
    writeIni(QStringLiteral("[DF]\r\nISFIRSTRUN=0\r\nDATAOBJECT= ACCESS \r\nPORT=SINGLE\r\n"));
    {
        // The inner scope destroys the first Hub, closing its database, before the second start
        // reopens the same file.
        RecordingSink sink;
        Hub hub(&sink);
        QCOMPARE(hub.start(m_app), StartOutcome::Ready);
        QVERIFY(sink.entries.isEmpty());
        QVERIFY(hub.db());
        QCOMPARE(hub.db()->kind(), DbKind::SqliteFile);
        QCOMPARE(hub.g.dbFile, m_app + QStringLiteral("database/db.dat"));
        QCOMPARE(hub.g.treeFile, m_app + QStringLiteral("database/BFA.dat"));
        QCOMPARE(hub.g.netRole, QStringLiteral("SINGLE"));
        QCOMPARE(hub.db()->dialect().strMark(), QStringLiteral("'"));
        QCOMPARE(hub.db()->dialect().trueValue(), QStringLiteral("1"));
        QCOMPARE(hub.db()->scalar(QStringLiteral("select 用户名 from 用户管理")).toString(), QStringLiteral("超级用户"));
        // A marker row is inserted so that the second start can prove the file was reopened rather
        // than recreated.
        hub.db()->exec(QStringLiteral("insert into 存放位置 (位置) values (?)"), {QStringLiteral("保留")});
    }
    // The second start opens the same file and keeps its rows.
    RecordingSink sink;
    Hub hub(&sink);
    QCOMPARE(hub.start(m_app), StartOutcome::Ready);
    QCOMPARE(hub.db()->scalar(QStringLiteral("select 位置 from 存放位置")).toString(), QStringLiteral("保留"));
    // Still exactly one user, so reopening does not seed the user table a second time.
    QCOMPARE(hub.db()->scalar(QStringLiteral("select count(*) from 用户管理")).toInt(), 1);
}

void TestHub::dataObjectSelection_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("file");
    // Only ACCESS, trimmed but compared case-sensitively, selects the SQLite file; lower case, a
    // server name and the literal NULL all select a server.
    QTest::newRow("exact") << QStringLiteral("ACCESS") << true;
    QTest::newRow("blanks") << QStringLiteral(" ACCESS ") << true;
    QTest::newRow("lower case") << QStringLiteral("access") << false;
    QTest::newRow("server") << QStringLiteral("MSSQL") << false;
    QTest::newRow("missing key") << QStringLiteral("NULL") << false;
}

void TestHub::dataObjectSelection()
{
    QFETCH(QString, value);
    QFETCH(bool, file);
    QCOMPARE(Hub::selectsFile(value), file);
}

void TestHub::serverParams_data()
{
    QTest::addColumn<QString>("df");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // Host and user are trimmed but the password keeps its blanks. A port may follow a comma or a
    // colon and defaults to 0, an empty PWD gives a null string, and ISNT=1 drops both user and
    // password.
    QTest::newRow("login") << QStringLiteral("SERVER= db1 \r\nUID= sa \r\nPWD=pa ss \r\nISNT=0") << QStringLiteral("db1") << 0
                           << QStringLiteral("sa") << QStringLiteral("pa ss ");
    QTest::newRow("comma port") << QStringLiteral("SERVER=10.0.0.5,5433\r\nUID=lib\r\nPWD=x") << QStringLiteral("10.0.0.5") << 5433
                                << QStringLiteral("lib") << QStringLiteral("x");
    QTest::newRow("colon port") << QStringLiteral("SERVER=db.local:6000\r\nUID=lib\r\nPWD=") << QStringLiteral("db.local") << 6000
                                << QStringLiteral("lib") << QString();
    QTest::newRow("integrated") << QStringLiteral("SERVER=db1\r\nUID=sa\r\nPWD=secret\r\nISNT=1") << QStringLiteral("db1") << 0 << QString()
                                << QString();
    // (local) is turned into an empty host.
    QTest::newRow("local socket") << QStringLiteral("SERVER=(local)\r\nISNT=1") << QString() << 0 << QString() << QString();
}

void TestHub::serverParams()
{
    QFETCH(QString, df);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    // Each row is wrapped in a [DF] section because the server keys are read from there.
    IniFile ini(writeIni(QStringLiteral("[DF]\r\n") + df + QStringLiteral("\r\n")));
    const ServerParams p = Hub::serverParamsFromIni(ini);
    QCOMPARE(p.host, host);
    QCOMPARE(p.port, port);
    QCOMPARE(p.user, user);
    QCOMPARE(p.password, password);
    // The database name is dbdat whatever the ini holds.
    QCOMPARE(p.database, QStringLiteral("dbdat"));
}

void TestHub::backupPath_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("expected");
    // Missing, empty, blank and NULL values, trimmed first, all fall back to backup inside the
    // program folder.
    QTest::newRow("missing") << QString() << QStringLiteral("backup");
    QTest::newRow("empty") << QStringLiteral("BACKUPPATH=") << QStringLiteral("backup");
    QTest::newRow("blanks") << QStringLiteral("BACKUPPATH=   ") << QStringLiteral("backup");
    QTest::newRow("NULL") << QStringLiteral("BACKUPPATH=NULL") << QStringLiteral("backup");
    QTest::newRow("folder kept as written") << QStringLiteral("BACKUPPATH=/nonexistent/备份") << QStringLiteral("=/nonexistent/备份");
    QTest::newRow("blanks around a folder") << QStringLiteral("BACKUPPATH=  /nonexistent/备份 ") << QStringLiteral("=/nonexistent/备份");
    // A relative value is trimmed and joined to the program folder, so " 夜间/备份 " becomes m_app
    // plus 夜间/备份.
    QTest::newRow("relative folder in the program folder") << QStringLiteral("BACKUPPATH= 夜间/备份 ") << QStringLiteral("夜间/备份");
    QTest::newRow("NULL with blanks") << QStringLiteral("BACKUPPATH= NULL ") << QStringLiteral("backup");
    // Refused where it is used, with a message naming it.
    QTest::newRow("drive letter kept as written") << QStringLiteral("BACKUPPATH=D:\\图书备份") << QStringLiteral("=D:\\图书备份");
}

void TestHub::backupPath()
{
    QFETCH(QString, ini);
    QFETCH(QString, expected);
    // DATAOBJECT=ACCESS lets start reach Ready with a local file and no server.
    writeIni(QStringLiteral("[DF]\r\nDATAOBJECT=ACCESS\r\n[SYSPARAMETER]\r\n") + ini + QStringLiteral("\r\n"));
    RecordingSink sink;
    Hub hub(&sink);
    QCOMPARE(hub.start(m_app), StartOutcome::Ready);
    // A leading = marks an expected absolute path; mid(1) strips the marker before comparing, and
    // every other row is relative to m_app.
    if (expected.startsWith(QLatin1Char('=')))
        QCOMPARE(hub.g.backupPath, expected.mid(1));
    else
        QCOMPARE(hub.g.backupPath, m_app + expected);
}

void TestHub::failedConnection()
{
    // Port 1 on loopback refuses at once.
    writeIni(QStringLiteral("[DF]\r\nDATAOBJECT=MSSQL\r\nSERVER=127.0.0.1,1\r\nUID=nobody\r\nPWD=x\r\nISNT=0\r\n[SYSPARAMETER]\r\nBACKUPPATH=/tmp\r\n"));
    RecordingSink sink;
    Hub hub(&sink);
    // A refused connection gives ConnectFailed and one Error entry with non-empty details. It
    // leaves no database and leaves backupPath empty even though the ini names one.
    QCOMPARE(hub.start(m_app), StartOutcome::ConnectFailed);
    QCOMPARE(sink.texts(), QStringList{QStringLiteral("数据库连接失败!")});
    QCOMPARE(sink.lastKind(), RecordingSink::Error);
    QVERIFY(!sink.lastDetails.isEmpty());
    QVERIFY(hub.g.backupPath.isEmpty());
    QVERIFY(!hub.db());
}

void TestHub::serverKindLaysSchemaIntoEmptyDatabase()
{
    if (!TestDb::serverConfigured())
        QSKIP("未配置测试用 PostgreSQL");
    const ServerParams test = TestDb::serverParams();
    // The hub always uses the database dbdat; the test cluster has one for this test.
    {
        ServerParams p = test;
        p.database = QStringLiteral("dbdat");
        QString err;
        auto db = Database::openServer(p, &err);
        QVERIFY2(db, qPrintable(err));
        // Dropping and recreating the public schema leaves dbdat empty, so start must create the
        // tables and the seed user itself.
        db->exec(QStringLiteral("drop schema if exists public cascade"));
        db->exec(QStringLiteral("create schema public"));
    }
    // The test server's settings go into SERVER=host,port form; the port part is omitted when it
    // is 0 or less, and PWD is left empty.
    writeIni(QStringLiteral("[DF]\r\nDATAOBJECT=MSSQL\r\nPORT=CLIENT\r\nSERVER=") + test.host
             + (test.port > 0 ? QStringLiteral(",") + QString::number(test.port) : QString()) + QStringLiteral("\r\nUID=") + test.user
             + QStringLiteral("\r\nPWD=\r\nISNT=0\r\n"));
    RecordingSink sink;
    Hub hub(&sink);
    QCOMPARE(hub.start(m_app), StartOutcome::Ready);
    // On failure the sink's last details are printed to show why start produced a message.
    QVERIFY2(sink.entries.isEmpty(), qPrintable(sink.lastDetails));
    QCOMPARE(hub.db()->kind(), DbKind::PostgresServer);
    // The server dialect spells true as the word true, where the SQLite file uses 1.
    QCOMPARE(hub.db()->dialect().trueValue(), QStringLiteral("true"));
    QCOMPARE(hub.db()->scalar(QStringLiteral("select count(*) from 用户管理")).toInt(), 1);
}

void TestHub::standardDialogsSpeakChinese()
{
    // Installs the Chinese translators on the running application; the button texts checked below
    // depend on this succeeding.
    QVERIFY(loadChineseTranslations(*QCoreApplication::instance()));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QFileDialog files;
    // Forcing the Qt widget dialog makes its buttons real QPushButton children that findChildren
    // can inspect.
    files.setOption(QFileDialog::DontUseNativeDialog);
    const auto buttons = files.findChildren<QPushButton *>();
    QVERIFY(std::any_of(buttons.begin(), buttons.end(), [](QPushButton *b) { return b->text() == QStringLiteral("取消"); }));
}

// Creates the application object that QCoreApplication::instance() returns in
// standardDialogsSpeakChinese.
QTEST_MAIN(TestHub)
#include "tst_hub.moc"
