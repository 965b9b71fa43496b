/*
 * Drives the database setup dialog through its panels and checks what it writes to set.ini and,
 * when a PostgreSQL test server is configured, what it creates there. On panel 1, RadioButton1 or
 * RadioButton2 picks the file or the server kind, and BitBtn1 finishes or moves on; panel 2 takes
 * server, login and password, and BitBtn7 tests the connection; panel 3 picks a role with
 * RadioButton3, 4 or 5, and BitBtn5 applies it. Each test starts from the set.ini writeIni leaves.
 * Server tests name their database after the process id and drop it before and after, so leftovers
 * from earlier runs do not interfere.
 */
#include "app/networksetupdialog.h"
#include "data/gbk.h"
#include "data/schema.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

// The set.ini section every check reads.
const QString Df = QStringLiteral("DF");

// A set.ini as the start-up leaves it before the setup: ISFIRSTRUN reset,
// older server values in place.
QString writeIni(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("set.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The older server values show which keys a step overwrites; the file kind, for example, must
    // leave SERVER=old-host.
    f.write(toGbk(QStringLiteral("[DF]\r\nDATAOBJECT=MSSQL\r\nPORT=CLIENT\r\nSERVER=old-host\r\nUID=old\r\nPWD=oldpw\r\nISNT=0\r\nISFIRSTRUN=0\r\n")));
    return path;
}

template <class W>
W *child(QWidget &w, const char *name)
{
    W *c = w.findChild<W *>(QString::fromUtf8(name));
    // A missing control ends the whole run with qFatal instead of dereferencing null.
    if (!c)
        qFatal("no control %s", name);
    return c;
}

QString serverText()
{
    const ServerParams p = TestDb::serverParams();
    // The port is appended only when positive: host db with port 5433 gives "db,5433", port 0
    // gives "db".
    return p.host + (p.port > 0 ? QStringLiteral(",") + QString::number(p.port) : QString());
}

std::unique_ptr<Database> openMaintenance()
{
    ServerParams p = TestDb::serverParams();
    // Connects to the postgres maintenance database, since the database under test may not exist
    // yet or is about to be dropped.
    p.database = QStringLiteral("postgres");
    QString why;
    // Returns null when the server cannot be opened; the reason in why is discarded.
    return Database::openServer(p, &why);
}

bool databaseExists(const QString &name)
{
    auto db = openMaintenance();
    // Also false when the maintenance connection fails.
    return db && db->scalar(QStringLiteral("select count(*) from pg_database where datname=?"), {name}).toInt() == 1;
}

void dropDatabase(const QString &name)
{
    if (auto db = openMaintenance())
        db->exec(QStringLiteral("drop database if exists ") + db->dialect().identifier(name) + QStringLiteral(" with (force)"));
}

// Through the first two panels to the role panel, on the test server.
bool reachRolePanel(NetworkSetupDialog &w, const QString &user, const QString &password)
{
    // Picks the server kind and moves on; anything but panel 2 means failure.
    child<QRadioButton>(w, "RadioButton2")->setChecked(true);
    child<QPushButton>(w, "BitBtn1")->click();
    if (w.currentPanel() != 2)
        return false;
    // The surrounding spaces check that the dialog trims what is typed;
    // singleRoleCreatesTheDatabaseWithTheSchema expects the trimmed server and password in
    // set.ini.
    child<QComboBox>(w, "ComboBox1")->setEditText(QStringLiteral(" ") + serverText() + QStringLiteral(" "));
    child<QLineEdit>(w, "Edit5")->setText(user);
    child<QLineEdit>(w, "Edit6")->setText(password);
    child<QPushButton>(w, "BitBtn7")->click();
    // True only when the connection test moved the dialog on to panel 3.
    return w.currentPanel() == 3;
}

} // namespace

class TestNetworkSetup : public QObject {
    Q_OBJECT
private slots:
    void fileKindWritesOnlyKindAndRole();
    void cancelBringsTheSetupBack_data();
    void cancelBringsTheSetupBack();
    void singleRoleCreatesTheDatabaseWithTheSchema();
    void existingDatabaseKeepsItsRows();
    void clientRoleCreatesNothing();
    void unreachableServerGivesBothMessages();
    void loginWithoutCreateRightIsNoSuccess();
};

void TestNetworkSetup::fileKindWritesOnlyKindAndRole()
{
    QTemporaryDir dir;
    IniFile ini(writeIni(dir));
    RecordingSink sink;
    NetworkSetupDialog w(ini, sink);
    QCOMPARE(w.windowTitle(), QStringLiteral("数据库配制："));
    // The dialog opens on panel 1 with the file kind selected.
    QCOMPARE(w.currentPanel(), 1);
    auto *first = child<QPushButton>(w, "BitBtn1");
    // BitBtn1 reads finish for the file kind and next for the server kind.
    QCOMPARE(first->text(), QStringLiteral("完成(&F)"));
    child<QRadioButton>(w, "RadioButton2")->setChecked(true);
    QCOMPARE(first->text(), QStringLiteral("下一步(&N)"));
    child<QRadioButton>(w, "RadioButton1")->setChecked(true);
    first->click();

    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(sink.texts(), QStringList{QStringLiteral("配制成功，请您重新启动软件！")});
    IniFile read(ini.iniFilePath());
    // Only DATAOBJECT and PORT change; the server values stay and ISFIRSTRUN stays unset.
    QCOMPARE(read.readString(Df, QStringLiteral("DATAOBJECT")), QStringLiteral("ACCESS"));
    QCOMPARE(read.readString(Df, QStringLiteral("PORT")), QStringLiteral("SINGLE"));
    QCOMPARE(read.readString(Df, QStringLiteral("SERVER")), QStringLiteral("old-host"));
    QCOMPARE(read.readString(Df, QStringLiteral("PWD")), QStringLiteral("oldpw"));
    QVERIFY(!read.readBool(Df, QStringLiteral("ISFIRSTRUN")));
}

void TestNetworkSetup::cancelBringsTheSetupBack_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("button");
    QTest::newRow("first panel") << 1 << QStringLiteral("BitBtn2");
    // An empty button name means closing the dialog through its close box.
    QTest::newRow("close box") << 1 << QString();
    QTest::newRow("server panel") << 2 << QStringLiteral("BitBtn8");
}

void TestNetworkSetup::cancelBringsTheSetupBack()
{
    QFETCH(int, panel);
    QFETCH(QString, button);
    QTemporaryDir dir;
    IniFile ini(writeIni(dir));
    RecordingSink sink;
    NetworkSetupDialog w(ini, sink);
    w.show();
    if (panel == 2) {
        child<QRadioButton>(w, "RadioButton2")->setChecked(true);
        child<QPushButton>(w, "BitBtn1")->click();
        QCOMPARE(w.currentPanel(), 2);
    }
    if (button.isEmpty())
        w.close();
    else
        w.findChild<QPushButton *>(button)->click();
    QCOMPARE(w.result(), int(QDialog::Rejected));
    // Every way out rejects the dialog, shows the same message and sets ISFIRSTRUN, so the setup
    // runs again at the next start.
    QCOMPARE(sink.texts(), QStringList{QStringLiteral("即将退出系统，请您重新登陆软件！")});
    QVERIFY(IniFile(ini.iniFilePath()).readBool(Df, QStringLiteral("ISFIRSTRUN")));
}

void TestNetworkSetup::singleRoleCreatesTheDatabaseWithTheSchema()
{
    if (!TestDb::wantsServer() || !TestDb::serverConfigured())
        QSKIP("needs the test PostgreSQL cluster");
    const QString name = QStringLiteral("dbdat_setup_%1").arg(QCoreApplication::applicationPid());
    // Dropped first in case an earlier run left it; the guard drops it again even when a check
    // fails.
    dropDatabase(name);
    auto drop = qScopeGuard([&] { dropDatabase(name); });
    QTemporaryDir dir;
    IniFile ini(writeIni(dir));
    RecordingSink sink;
    NetworkSetupDialog w(ini, sink);
    // The dialog is pointed at this test's database name.
    w.logic().databaseName = name;
    QVERIFY(reachRolePanel(w, TestDb::serverParams().user, QStringLiteral("  pw  ")));
    QVERIFY(!w.logic().databaseExists());
    // After the connection test the server values are already written, trimmed, with DATAOBJECT
    // set to MSSQL and ISNT to 0.
    IniFile afterTest(ini.iniFilePath());
    QCOMPARE(afterTest.readString(Df, QStringLiteral("DATAOBJECT")), QStringLiteral("MSSQL"));
    QCOMPARE(afterTest.readString(Df, QStringLiteral("SERVER")), serverText());
    QCOMPARE(afterTest.readString(Df, QStringLiteral("UID")), TestDb::serverParams().user);
    QCOMPARE(afterTest.readString(Df, QStringLiteral("PWD")), QStringLiteral("pw"));
    QCOMPARE(afterTest.readString(Df, QStringLiteral("ISNT")), QStringLiteral("0"));

    // RadioButton3 writes PORT=SINGLE and creates the database with the schema, the built-in user
    // and UTF8 encoding.
    child<QRadioButton>(w, "RadioButton3")->setChecked(true);
    child<QPushButton>(w, "BitBtn5")->click();
    QCOMPARE(sink.lastText(), QStringLiteral("配制成功，请您重新启动软件！"));
    QCOMPARE(IniFile(ini.iniFilePath()).readString(Df, QStringLiteral("PORT")), QStringLiteral("SINGLE"));
    QVERIFY(databaseExists(name));
    ServerParams p = TestDb::serverParams();
    p.database = name;
    QString why;
    auto db = Database::openServer(p, &why);
    QVERIFY2(db, qPrintable(why));
    QVERIFY(!Schema::isEmpty(*db));
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from 用户管理 where 用户名=?"), {Schema::BuiltInUser}).toInt(), 1);
    QCOMPARE(db->scalar(QStringLiteral("select pg_encoding_to_char(encoding) from pg_database where datname=?"), {name}).toString(),
             QStringLiteral("UTF8"));
}

void TestNetworkSetup::existingDatabaseKeepsItsRows()
{
    if (!TestDb::wantsServer() || !TestDb::serverConfigured())
        QSKIP("needs the test PostgreSQL cluster");
    const QString name = QStringLiteral("dbdat_keep_%1").arg(QCoreApplication::applicationPid());
    dropDatabase(name);
    auto drop = qScopeGuard([&] { dropDatabase(name); });
    // The database exists beforehand with the schema and a marker row KEEP.
    openMaintenance()->exec(QStringLiteral("create database ") + name);
    ServerParams p = TestDb::serverParams();
    p.database = name;
    QString why;
    {
        auto db = Database::openServer(p, &why);
        QVERIFY2(db, qPrintable(why));
        Schema::createDelivered(*db);
        db->exec(QStringLiteral("insert into 图书资料 (图书编号) values (?)"), {QStringLiteral("KEEP")});
    }
    QTemporaryDir dir;
    IniFile ini(writeIni(dir));
    RecordingSink sink;
    NetworkSetupDialog w(ini, sink);
    w.logic().databaseName = name;
    QVERIFY(reachRolePanel(w, TestDb::serverParams().user, QString()));
    QVERIFY(w.logic().databaseExists());
    // RadioButton4 writes PORT=SVER; the marker row survives and 用户管理 still holds a single row.
    child<QRadioButton>(w, "RadioButton4")->setChecked(true);
    child<QPushButton>(w, "BitBtn5")->click();
    QCOMPARE(sink.lastText(), QStringLiteral("配制成功，请您重新启动软件！"));
    QCOMPARE(IniFile(ini.iniFilePath()).readString(Df, QStringLiteral("PORT")), QStringLiteral("SVER"));
    auto db = Database::openServer(p, &why);
    QVERIFY(db);
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from 图书资料 where 图书编号=?"), {QStringLiteral("KEEP")}).toInt(), 1);
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from 用户管理")).toInt(), 1);
}

void TestNetworkSetup::clientRoleCreatesNothing()
{
    if (!TestDb::wantsServer() || !TestDb::serverConfigured())
        QSKIP("needs the test PostgreSQL cluster");
    const QString name = QStringLiteral("dbdat_client_%1").arg(QCoreApplication::applicationPid());
    dropDatabase(name);
    QTemporaryDir dir;
    IniFile ini(writeIni(dir));
    RecordingSink sink;
    NetworkSetupDialog w(ini, sink);
    w.logic().databaseName = name;
    QVERIFY(reachRolePanel(w, TestDb::serverParams().user, QString()));
    // RadioButton5 with no database yet gives a warning; PORT keeps its earlier value CLIENT,
    // ISFIRSTRUN is set again and nothing is created.
    child<QRadioButton>(w, "RadioButton5")->setChecked(true);
    child<QPushButton>(w, "BitBtn5")->click();
    // Nothing to join yet: no success, and the setup comes back.
    QVERIFY(!sink.texts().contains(QStringLiteral("配制成功，请您重新启动软件！")));
    QCOMPARE(sink.lastKind(), RecordingSink::Warning);
    QCOMPARE(IniFile(ini.iniFilePath()).readString(Df, QStringLiteral("PORT")), QStringLiteral("CLIENT"));
    QVERIFY(IniFile(ini.iniFilePath()).readBool(Df, QStringLiteral("ISFIRSTRUN")));
    QVERIFY(!databaseExists(name));

    // Once the server desk has made it, the client joins without creating anything.
    openMaintenance()->exec(QStringLiteral("create database ") + name);
    auto drop = qScopeGuard([&] { dropDatabase(name); });
    RecordingSink joined;
    NetworkSetupDialog again(ini, joined);
    again.logic().databaseName = name;
    QVERIFY(reachRolePanel(again, TestDb::serverParams().user, QString()));
    child<QRadioButton>(again, "RadioButton5")->setChecked(true);
    child<QPushButton>(again, "BitBtn5")->click();
    QCOMPARE(joined.lastText(), QStringLiteral("配制成功，请您重新启动软件！"));
    ServerParams p = TestDb::serverParams();
    p.database = name;
    QString why;
    auto db = Database::openServer(p, &why);
    QVERIFY2(db, qPrintable(why));
    // The client added no tables to the database it joined.
    QVERIFY(Schema::isEmpty(*db));
}

void TestNetworkSetup::unreachableServerGivesBothMessages()
{
    if (!TestDb::wantsServer() || !TestDb::serverConfigured())
        QSKIP("needs the test PostgreSQL cluster");
    QTemporaryDir dir;
    IniFile ini(writeIni(dir));
    RecordingSink sink;
    NetworkSetupDialog w(ini, sink);
    // The login does not exist, so the connection test keeps the dialog on panel 2 with the hint
    // in Label4 and one error message.
    QVERIFY(!reachRolePanel(w, QStringLiteral("no_such_login"), QStringLiteral("wrong")));
    QCOMPARE(w.currentPanel(), 2);
    QCOMPARE(child<QLabel>(w, "Label4")->text(), QStringLiteral("您的输入有误，请您重新输入！"));
    QCOMPARE(sink.texts(), QStringList{QStringLiteral("您输入的MS_SQL服务器信息信息有误！请您重新输入！")});
    QCOMPARE(sink.lastKind(), RecordingSink::Error);
    // What was typed stays written.
    QCOMPARE(IniFile(ini.iniFilePath()).readString(Df, QStringLiteral("UID")), QStringLiteral("no_such_login"));
}

void TestNetworkSetup::loginWithoutCreateRightIsNoSuccess()
{
    if (!TestDb::wantsServer() || !TestDb::serverConfigured())
        QSKIP("needs the test PostgreSQL cluster");
    const QString login = QStringLiteral("desk_%1").arg(QCoreApplication::applicationPid());
    const QString name = QStringLiteral("dbdat_denied_%1").arg(QCoreApplication::applicationPid());
    // A login role without the right to create databases.
    openMaintenance()->exec(QStringLiteral("create role ") + login + QStringLiteral(" login nocreatedb"));
    // The guard drops the database before the role.
    auto drop = qScopeGuard([&] {
        dropDatabase(name);
        openMaintenance()->exec(QStringLiteral("drop role if exists ") + login);
    });
    QTemporaryDir dir;
    IniFile ini(writeIni(dir));
    RecordingSink sink;
    NetworkSetupDialog w(ini, sink);
    w.logic().databaseName = name;
    QVERIFY(reachRolePanel(w, login, QString()));
    child<QRadioButton>(w, "RadioButton4")->setChecked(true);
    child<QPushButton>(w, "BitBtn5")->click();
    // Creating fails with an error that names CREATEDB; ISFIRSTRUN is set again and no database
    // exists afterwards.
    QVERIFY(!sink.texts().contains(QStringLiteral("配制成功，请您重新启动软件！")));
    QCOMPARE(sink.lastKind(), RecordingSink::Error);
    QVERIFY2(sink.lastText().contains(QStringLiteral("CREATEDB")), qPrintable(sink.lastText()));
    QVERIFY(IniFile(ini.iniFilePath()).readBool(Df, QStringLiteral("ISFIRSTRUN")));
    QVERIFY(!databaseExists(name));
}

QTEST_MAIN(TestNetworkSetup)
#include "tst_networksetup.moc"
