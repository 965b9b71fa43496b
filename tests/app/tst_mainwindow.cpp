/*
 * Tests the main window of the library program against a test database: every menu command and
 * toolbar trigger exists and opens its screen, operator rights gate commands and keys, overdue
 * lists open once after login, the background picture comes from set.ini, exiting and
 * reconfiguring ask first, and the help file is found relative to the program. Each test builds a
 * Desk, which points a Hub at the delivered test database and at a temporary program folder with
 * its own set.ini, then constructs MainWindow on that hub. Modal screens are caught by a 20 ms
 * timer that records the active modal widget and closes it with Esc. Messages go to the recording
 * sink, whose queued answers reply to the window's questions.
 */
#include "app/hub.h"
#include "app/mainbackground.h"
#include "app/mainwindow.h"
#include "data/gbk.h"
#include "data/rights.h"
#include "data/inifile.h"
#include "support/recordingsink.h"
#include "support/testdb.h"

#include <QTimer>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

// A hub on the test database with a program folder of its own.
struct Desk {
    // Held by reference: the TestDb must outlive the Desk, and its sink receives every message the
    // hub shows.
    TestDb &tdb;
    // Removed with the Desk, so appPath and iniPath are valid only while the Desk lives.
    QTemporaryDir dir;
    // Declared after dir, so the folder exists when the constructor body fills hub.g.appPath.
    Hub hub;
    // The default set.ini has only the [DF] section with DATAOBJECT=ACCESS, written with CRLF line
    // ends.
    explicit Desk(TestDb &t, const QString &ini = QStringLiteral("[DF]\r\nDATAOBJECT=ACCESS\r\n")) : tdb(t), hub(&t.sink)
    {
        // The delivered tables are created before the hub uses the database, so addOperator and
        // the loan inserts find 用户管理 and the loan tables.
        tdb.createDelivered();
        hub.useDatabase(&tdb.db());
        // The trailing slash matters because iniPath and the tests append file names directly to
        // appPath.
        hub.g.appPath = dir.path() + QLatin1Char('/');
        // The database subfolder must exist before set.ini is written into it; the open below is
        // not checked, so a missing folder would leave no ini file.
        QDir().mkpath(hub.g.appPath + QStringLiteral("database"));
        QFile f(iniPath());
        f.open(QIODevice::WriteOnly);
        // The ini text is stored GBK-encoded.
        f.write(toGbk(ini));
        f.close();
        hub.ini.setIniFilePath(iniPath());
        // Tests that need another operator overwrite this before constructing MainWindow.
        hub.g.currentUser = QStringLiteral("超级用户");
    }
    // Tests reopen this file with a fresh IniFile to see what the window wrote.
    QString iniPath() const { return hub.g.appPath + QStringLiteral("database/set.ini"); }
    // An operator with every right except those listed.
    void addOperator(const QString &name, const QStringList &without)
    {
        // Builds the insert one column at a time. For addOperator("柜台", {"用户设置"}) every right
        // column gets true except 用户设置, which gets false; the password is always "x".
        QString cols = QStringLiteral("用户名,密码");
        QString marks = QStringLiteral("?,?");
        QVariantList values{name, QStringLiteral("x")};
        for (const QString &r : allRightColumns()) {
            cols += QLatin1Char(',') + r;
            marks += QStringLiteral(",?");
            values << !without.contains(r);
        }
        // Values are bound as parameters, so a name with quotes such as O'Brien "无权" is stored
        // unchanged.
        tdb.db().exec(QStringLiteral("insert into 用户管理 (") + cols + QStringLiteral(") values (") + marks + QLatin1Char(')'), values);
    }
};

// Finds an action by object name and returns null when none exists; only
// everyEnabledCommandOpensItsScreen checks for null, other tests dereference the result directly.
QAction *action(QWidget &w, const QString &name)
{
    return w.findChild<QAction *>(name);
}

} // namespace

// Qt Test runs each private slot as a test function; a slot ending in _data supplies the rows for
// the slot of the same name.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void everyEnabledCommandOpensItsScreen();
    void overdueListsOpenOnceAfterLogin_data();
    void overdueListsOpenOnceAfterLogin();
    void keysCheckTheRight_data();
    void keysCheckTheRight();
    void menuStatesFollowRightsAndAvailability();
    void vanishedOperatorKeepsCommandsEnabled();
    void everyCommandAndTriggerIsPresent();
    void background_data();
    void background();
    void defaultBackgroundKeepsPictureUntilRestart();
    void exitAsksAndRunsBackupOnlyOnOk();
    void reconfigureRestartsWithoutExitQuestion();
    void missingHelpFileIsReported();
    void helpFileTravelsWithTheProgram_data();
    void helpFileTravelsWithTheProgram();
};

void TestMainWindow::everyEnabledCommandOpensItsScreen()
{
    QANDOR_TESTDB(tdb);
    Desk desk(tdb);
    // Questions are answered no: nothing is backed up, cleaned or initialised.
    tdb.sink.defaultAnswer = false;
    MainWindow w(desk.hub);
    w.show();
    // Commands that leave the program, change the desk's files or start
    // another program are tried elsewhere.
    const QStringList skipped{QStringLiteral("N_Quit"), QStringLiteral("N_DataSet"), QStringLiteral("N_IniBackImage"),
                              QStringLiteral("N_DIYBackImage"), QStringLiteral("N_IntroduceOfUse")};
    // Counts the commands whose modal screen was actually seen.
    int opened = 0;
    for (const MainWindow::CommandDef &c : MainWindow::commands()) {
        const QString name = QString::fromUtf8(c.name);
        QAction *a = action(w, name);
        // Commands without an action, disabled commands and the skipped ones are passed over.
        if (skipped.contains(name) || !a || !a->isEnabled())
            continue;
        // Each screen is modal: note it and close it with Esc once it is up.
        QString seen;
        // A modal screen runs its own event loop, so this timer fires while trigger() has not yet
        // returned; a new timer per command keeps seen bound to this command.
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, &closer, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // Only the first modal is named; any later one, such as a message after the first
                // closes, is still dismissed with Esc.
                if (seen.isEmpty())
                    seen = modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className())
                                                         : modal->objectName();
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        closer.start();
        // Only messages added after this point are credited to the command.
        const qsizetype messagesBefore = tdb.sink.entries.size();
        a->trigger();
        closer.stop();
        // A screen opened, or the command answered with a message of its own
        // (an empty table, a question answered no): never nothing at all.
        QVERIFY2(!seen.isEmpty() || tdb.sink.entries.size() > messagesBefore, c.name);
        opened += !seen.isEmpty();
    }
    // A lower bound on opened screens, so the loop cannot pass by skipping nearly every command.
    QVERIFY(opened >= 30);
}

void TestMainWindow::overdueListsOpenOnceAfterLogin_data()
{
    // Each row gives both warning flags, whether an overdue loan exists, and the object names of
    // the lists expected to open, in order.
    QTest::addColumn<bool>("warnBooks");
    QTest::addColumn<bool>("warnMagazines");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<QStringList>("opened");
    const QString books = QStringLiteral("frmBookRentOutTime"), magazines = QStringLiteral("frmMagazineRentOutTime");
    QTest::newRow("both asked: books first, then magazines") << true << true << true << QStringList{books, magazines};
    QTest::newRow("magazines only") << false << true << true << QStringList{magazines};
    QTest::newRow("not asked") << false << false << true << QStringList{};
    // With no loan overdue, no list opens even though both flags are set.
    QTest::newRow("nothing overdue: silence") << true << true << false << QStringList{};
}

void TestMainWindow::overdueListsOpenOnceAfterLogin()
{
    QFETCH(bool, warnBooks);
    QFETCH(bool, warnMagazines);
    QFETCH(bool, overdue);
    QFETCH(QStringList, opened);
    QANDOR_TESTDB(tdb);
    Desk desk(tdb);
    // Dates are taken relative to today, so the outcome does not depend on the day the test runs.
    const QDate today = QDate::currentDate();
    // A loan due today is not overdue yet; one due yesterday is.
    for (const QString &table : {QStringLiteral("图书借阅信息"), QStringLiteral("期刊借阅信息")}) {
        tdb.db().exec(QStringLiteral("insert into ") + table + QStringLiteral(" (状态,读者编号,借出日期,应还日期) values ('未还','R1',?,?)"),
                      {today.addDays(-30), today});
        // Only this second loan, due yesterday, is overdue.
        if (overdue)
            tdb.db().exec(QStringLiteral("insert into ") + table + QStringLiteral(" (状态,读者编号,借出日期,应还日期) values ('未还','R1',?,?)"),
                          {today.addDays(-30), today.addDays(-1)});
    }
    desk.hub.g.warnBookOverdue = warnBooks;
    desk.hub.g.warnMagazineOverdue = warnMagazines;
    MainWindow w(desk.hub);
    QStringList seen;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, &closer, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // A name is appended only when it differs from the last one, because the timer can
            // fire again before an Esc-closed list is gone.
            if (seen.isEmpty() || seen.last() != modal->objectName())
                seen << modal->objectName();
            QTest::keyClick(modal, Qt::Key_Escape);
        }
    });
    closer.start();
    // The timer is already running when the window is shown, so lists opened on the first
    // activation are caught.
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Waits up to 5 s for the expected count; the 200 ms wait after it lets an extra late list
    // show up in the comparison.
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), opened.size(), 5000);
    QTest::qWait(200);
    QCOMPARE(seen, opened);
    // The lists open without any message.
    QVERIFY(tdb.sink.entries.isEmpty());
    QVERIFY(!desk.hub.g.warnBookOverdue);
    QVERIFY(!desk.hub.g.warnMagazineOverdue);
    // Later activations open nothing.
    w.hide();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::qWait(200);
    QCOMPARE(seen, opened);
}

void TestMainWindow::keysCheckTheRight_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("command");
    // Columns: the function key, the tool button with the same command, the right column it needs,
    // and the command's action name.
    QTest::newRow("F1 lending") << int(Qt::Key_F1) << "TB_RentBook" << "图书借阅" << "N_RentBook";
    QTest::newRow("F10 top-up") << int(Qt::Key_F10) << "TB_ActiveFixedRent" << "包租充值" << "N_ActiveFixedRent";
    QTest::newRow("F4 magazine lending") << int(Qt::Key_F4) << "TB_RentMagazine" << "期刊借阅" << "N_RentMagazine";
    QTest::newRow("F5 magazine renewal") << int(Qt::Key_F5) << "TB_ReletMagazine" << "期刊续借" << "N_ReletMagazine";
    QTest::newRow("F6 magazine return") << int(Qt::Key_F6) << "TB_BackMagazine" << "期刊归还" << "N_BackMagazine";
}

void TestMainWindow::keysCheckTheRight()
{
    QFETCH(int, key);
    QFETCH(QString, trigger);
    QFETCH(QString, right);
    QFETCH(QString, command);
    QANDOR_TESTDB(tdb);
    Desk desk(tdb);
    // A quote in the name must not break the rights query.
    const QString without = QStringLiteral("O'Brien \"无权\"");
    // The first operator lacks only the row's right; the second has every right.
    desk.addOperator(without, {right});
    desk.addOperator(QStringLiteral("有权"), {});

    // The same steps run first for the operator without the right, then for the one with it.
    for (const bool granted : {false, true}) {
        tdb.sink.clear();
        desk.hub.g.currentUser = granted ? QStringLiteral("有权") : without;
        // A fresh window is built for each operator.
        MainWindow w(desk.hub);
        int opened = 0;
        // The command's screen is replaced with a counter, so no modal opens and each successful
        // use adds one.
        w.setOpener(command, [&opened] { ++opened; });
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The status panel shows the fixed prefix followed by the current operator's name.
        QCOMPARE(w.operatorPanel()->text(), QStringLiteral("当前操作员：") + desk.hub.g.currentUser);

        QTest::keyClick(&w, Qt::Key(key));
        // The tool button takes the same way.
        auto *button = w.findChild<QToolButton *>(trigger);
        QVERIFY(button);
        QVERIFY(button->isEnabled()); // it re-checks the right when pressed
        button->click();

        // Unlike the tool button, the menu action is disabled when the right is missing.
        QCOMPARE(action(w, command)->isEnabled(), granted);
        if (granted) {
            // Two openings: one from the key and one from the button.
            QCOMPARE(opened, 2);
            QVERIFY(tdb.sink.entries.isEmpty());
        } else {
            QCOMPARE(opened, 0);
            // Each refused attempt shows the same warning, so two attempts leave exactly two
            // entries.
            QCOMPARE(tdb.sink.texts(), QStringList(2, QStringLiteral("当前用户无此操作权限！")));
            QCOMPARE(tdb.sink.lastKind(), RecordingSink::Warning);
        }
    }
}

void TestMainWindow::menuStatesFollowRightsAndAvailability()
{
    QANDOR_TESTDB(tdb);
    Desk desk(tdb);
    // This operator lacks two rights; the checks below expect them to disable N_admin and
    // N_DataSet.
    desk.addOperator(QStringLiteral("柜台"), {QStringLiteral("用户设置"), QStringLiteral("网络版设置")});
    desk.hub.g.currentUser = QStringLiteral("柜台");
    MainWindow w(desk.hub);
    w.show();

    // Right missing: disabled although the screen exists.
    QVERIFY(!action(w, QStringLiteral("N_admin"))->isEnabled());
    QVERIFY(!action(w, QStringLiteral("N_DataSet"))->isEnabled());
    // Right present and screen present.
    QVERIFY(action(w, QStringLiteral("N_Sysparameter"))->isEnabled());
    // No right needed.
    for (const char *n : {"N_ChangePas", "N_Quit", "N_About", "N_IntroduceOfUse", "N_IniBackImage", "N_DIYBackImage"})
        QVERIFY2(action(w, QString::fromUtf8(n))->isEnabled(), n);
    // The statistics, ranking and analysis commands have their screens.
    for (const char *n : {"N_DaysDataAnalys", "N_MoneyDataAnalys", "N_BookRentDataTaxis", "N_MagazineRentDataTaxis",
                          "N_ReaderRentDataTaxis", "N_BookDataAnalys", "N_MagazineDataAnalys", "N_ReaderDataAnalys",
                          "N_BookKindAnalys", "N_BookInputAnaly"})
        QVERIFY2(w.hasOpener(QString::fromUtf8(n)), n);
    // So do the magazine desks and the overdue lists.
    for (const char *n : {"N_RentMagazine", "N_ReletMagazine", "N_BackMagazine", "N_BookOut", "N_MagazineOut"})
        QVERIFY2(action(w, QString::fromUtf8(n))->isEnabled(), n);
    // Right present but no screen (taken away here): must not look usable anywhere.
    w.setOpener(QStringLiteral("N_RentMagazine"), nullptr);
    QVERIFY(!action(w, QStringLiteral("N_RentMagazine"))->isEnabled());
    // The tool button follows the state of its command.
    QVERIFY(!w.findChild<QToolButton *>(QStringLiteral("TB_RentMagazine"))->isEnabled());
    // A drop-down button whose entries all lack a screen is not usable.
    for (const char *n : {"N_BookRentDataTaxis", "N_MagazineRentDataTaxis", "N_ReaderRentDataTaxis"})
        w.setOpener(QString::fromUtf8(n), nullptr);
    QVERIFY(!action(w, QStringLiteral("N20"))->isEnabled());
    QVERIFY(!w.findChild<QToolButton *>(QStringLiteral("TB_TaxisAboutRent"))->isEnabled());
    // A disabled tool button still keeps its tool tip.
    QVERIFY(!w.findChild<QToolButton *>(QStringLiteral("TB_RentMagazine"))->toolTip().isEmpty());
    // The quit button is unaffected, since its command needs neither a right nor a screen.
    QVERIFY(w.findChild<QToolButton *>(QStringLiteral("TB_QuitSys"))->isEnabled());

    // Giving the command a screen enables it (the operator has the right).
    w.setOpener(QStringLiteral("N_RentMagazine"), [] {});
    QVERIFY(action(w, QStringLiteral("N_RentMagazine"))->isEnabled());
    QVERIFY(w.findChild<QToolButton *>(QStringLiteral("TB_RentMagazine"))->isEnabled());
    // A drop-down button becomes usable as soon as one of its entries is.
    w.setOpener(QStringLiteral("N_MagazineRentDataTaxis"), [] {});
    QVERIFY(w.findChild<QToolButton *>(QStringLiteral("TB_TaxisAboutRent"))->isEnabled());
    QVERIFY(!action(w, QStringLiteral("N20"))->isEnabled());
    // Only the entry that got a screen back is enabled again.
    QVERIFY(action(w, QStringLiteral("N21"))->isEnabled());
}

void TestMainWindow::vanishedOperatorKeepsCommandsEnabled()
{
    QANDOR_TESTDB(tdb);
    Desk desk(tdb);
    desk.hub.g.currentUser = QStringLiteral("已删除的操作员");
    MainWindow w(desk.hub);
    w.show();
    // The current user has no row in 用户管理; in that case nothing is disabled by rights and no
    // message is shown.
    QVERIFY(!w.rights().rowFound());
    QVERIFY(action(w, QStringLiteral("N_admin"))->isEnabled());
    QVERIFY(action(w, QStringLiteral("N_DataSet"))->isEnabled());
    QVERIFY(tdb.sink.entries.isEmpty());
}

void TestMainWindow::everyCommandAndTriggerIsPresent()
{
    QANDOR_TESTDB(tdb);
    Desk desk(tdb);
    MainWindow w(desk.hub);
    QCOMPARE(w.windowTitle(), QStringLiteral("Qandor图书馆管理系统"));
    QSet<QString> rightsGated;
    // Each command definition must have an action whose text equals its caption.
    for (const MainWindow::CommandDef &c : MainWindow::commands()) {
        QAction *a = action(w, QString::fromUtf8(c.name));
        QVERIFY2(a, c.name);
        QCOMPARE(a->text(), QString::fromUtf8(c.caption));
        if (c.right)
            rightsGated.insert(QString::fromUtf8(c.right));
    }
    // Every right gates exactly one menu command.
    const QStringList all = allRightColumns();
    // The rights used by commands must match the right columns: none unused and none unknown.
    QCOMPARE(rightsGated, QSet<QString>(all.cbegin(), all.cend()));
    // Each trigger definition must name an existing object and a command that has an action.
    for (const MainWindow::TriggerDef &t : MainWindow::triggers()) {
        QObject *o = w.findChild<QObject *>(QString::fromUtf8(t.name));
        QVERIFY2(o, t.name);
        QVERIFY2(action(w, QString::fromUtf8(t.command)), t.command);
    }
    for (const char *n : {"TopToolBar", "LeftToolBar", "BottomShow", "MainBack", "BookFindMenu", "RentInforMenu", "TaxisCountMenu"})
        QVERIFY2(w.findChild<QWidget *>(QString::fromUtf8(n)), n);
    // The F10 action carries the F10 key as its shortcut.
    QCOMPARE(action(w, QStringLiteral("F10"))->shortcut(), QKeySequence(Qt::Key_F10));
}

void TestMainWindow::background_data()
{
    QTest::addColumn<QString>("picpath"); // "%pic" stands for a real picture, "%text" for a non-picture file
    QTest::addColumn<bool>("builtIn");
    // Every row except a real picture leaves the built-in background, including the literal text
    // NULL.
    QTest::newRow("missing file") << "/no/such/dir/背景.jpg" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("NULL") << "NULL" << true;
    QTest::newRow("not a picture") << "%text" << true;
    QTest::newRow("picture") << "%pic" << false;
}

void TestMainWindow::background()
{
    QFETCH(QString, picpath);
    QFETCH(bool, builtIn);
    QANDOR_TESTDB(tdb);
    Desk desk(tdb);
    // The placeholders become real files in the program folder: an 8 by 8 PNG, or a text file with
    // a .jpg name, so the extension alone does not make a picture.
    if (picpath == QLatin1String("%pic")) {
        picpath = desk.hub.g.appPath + QStringLiteral("背景.png");
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        QVERIFY(img.save(picpath));
    } else if (picpath == QLatin1String("%text")) {
        picpath = desk.hub.g.appPath + QStringLiteral("readme.jpg");
        QFile f(picpath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // PICPATH is written before the window is built.
    desk.hub.ini.writeString(QStringLiteral("SYSPARAMETER"), QStringLiteral("PICPATH"), picpath);
    MainWindow w(desk.hub);
    w.show();
    QCOMPARE(w.background()->isBuiltIn(), builtIn);
    QVERIFY(tdb.sink.entries.isEmpty()); // silently, whatever happened
}

void TestMainWindow::defaultBackgroundKeepsPictureUntilRestart()
{
    QANDOR_TESTDB(tdb);
    Desk desk(tdb);
    const QString pic = desk.hub.g.appPath + QStringLiteral("b.png");
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(pic));
    MainWindow w(desk.hub);
    w.show();
    // A readable picture is shown at once and its path stored in PICPATH.
    QVERIFY(w.applyChosenBackground(pic));
    QVERIFY(!w.background()->isBuiltIn());
    QCOMPARE(IniFile(desk.iniPath()).readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("PICPATH")), pic);

    // N_IniBackImage empties PICPATH and announces the change for the next start, while the
    // current picture stays.
    action(w, QStringLiteral("N_IniBackImage"))->trigger();
    QCOMPARE(tdb.sink.lastText(), QStringLiteral("设置完成，该设置在下次启动软件时生效！"));
    QVERIFY(!w.background()->isBuiltIn());
    QCOMPARE(IniFile(desk.iniPath()).readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("PICPATH")), QString());

    // A chosen file that is no picture changes nothing.
    tdb.sink.clear();
    // set.ini is not an image, so the choice is refused with a warning and PICPATH stays empty.
    QVERIFY(!w.applyChosenBackground(desk.iniPath()));
    QCOMPARE(tdb.sink.lastKind(), RecordingSink::Warning);
    QCOMPARE(IniFile(desk.iniPath()).readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("PICPATH")), QString());
}

void TestMainWindow::exitAsksAndRunsBackupOnlyOnOk()
{
    QANDOR_TESTDB(tdb);
    Desk desk(tdb);
    int backups = 0;
    // The backup counts its call and then throws; the window must still close and emit finished.
    desk.hub.exitBackup = [&backups] {
        ++backups;
        throw std::runtime_error("backup folder is gone"); // must not keep the program alive
    };
    MainWindow w(desk.hub);
    int finished = 0;
    connect(&w, &MainWindow::finished, this, [&finished] { ++finished; });
    w.show();

    tdb.sink.answers.clear();
    // One refusal for each exit path: closing the window, the quit button and the menu command.
    tdb.sink.answers << false << false << false;
    w.close();
    w.findChild<QToolButton *>(QStringLiteral("TB_QuitSys"))->click();
    action(w, QStringLiteral("N_Quit"))->trigger();
    // After three refusals the window is still shown, with no backup and no finished signal.
    QVERIFY(w.isVisible());
    QCOMPARE(backups, 0);
    QCOMPARE(finished, 0);
    QCOMPARE(tdb.sink.texts(), QStringList(3, QStringLiteral("确定要退出系统么?")));
    QCOMPARE(tdb.sink.lastKind(), RecordingSink::OkCancel);

    tdb.sink.answers.clear();
    // One yes hides the window; the backup runs once despite throwing and finished is emitted
    // once.
    tdb.sink.answers << true;
    w.findChild<QToolButton *>(QStringLiteral("TB_QuitSys"))->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(backups, 1);
    QCOMPARE(finished, 1);
}

void TestMainWindow::reconfigureRestartsWithoutExitQuestion()
{
    QANDOR_TESTDB(tdb);
    Desk desk(tdb);
    int backups = 0;
    desk.hub.exitBackup = [&backups] { ++backups; };
    MainWindow w(desk.hub);
    int restarts = 0;
    // The restart is replaced with a counter that reports success, so no program is started.
    w.restartProgram = [&restarts] { ++restarts; return true; };
    w.show();

    tdb.sink.answers.clear();
    tdb.sink.answers << false;
    // Answering no leaves ISFIRSTRUN unset and restarts nothing.
    QVERIFY(!w.reconfigure());
    QVERIFY(w.isVisible());
    QVERIFY(!IniFile(desk.iniPath()).readBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN")));
    QCOMPARE(restarts, 0);

    tdb.sink.clear();
    tdb.sink.answers.clear();
    tdb.sink.answers << true;
    // Answering yes sets ISFIRSTRUN, restarts once and hides the window; the single sink entry
    // shows the exit question is not asked, and no backup runs.
    QVERIFY(w.reconfigure());
    QCOMPARE(tdb.sink.entries.size(), 1);
    QVERIFY(tdb.sink.entries.first().text.startsWith(QStringLiteral("您确定要重新配制数据库么？")));
    QCOMPARE(tdb.sink.entries.first().kind, RecordingSink::YesNo);
    QVERIFY(IniFile(desk.iniPath()).readBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN")));
    QCOMPARE(restarts, 1);
    QVERIFY(!w.isVisible());
    QCOMPARE(backups, 0);
}

void TestMainWindow::missingHelpFileIsReported()
{
    QANDOR_TESTDB(tdb);
    Desk desk(tdb);
    MainWindow w(desk.hub);
    // The temporary program folder holds no help.htm, so openHelp fails and the warning names the
    // file.
    QVERIFY(!w.openHelp());
    QCOMPARE(tdb.sink.lastKind(), RecordingSink::Warning);
    QVERIFY(tdb.sink.lastText().contains(QStringLiteral("help.htm")));
}

void TestMainWindow::helpFileTravelsWithTheProgram_data()
{
    // bin is passed to findHelpFile as the executable's folder.
    QTest::addColumn<QStringList>("present"); // help files, relative to the program's root
    QTest::addColumn<QString>("found");       // empty: none found
    QTest::newRow("beside the executable") << QStringList{QStringLiteral("bin/help.htm")} << QStringLiteral("bin/help.htm");
    QTest::newRow("installed under share")
        << QStringList{QStringLiteral("share/qandor/help.htm")} << QStringLiteral("share/qandor/help.htm");
    // With both files present, the one beside the executable is chosen.
    QTest::newRow("beside wins over share")
        << QStringList{QStringLiteral("share/qandor/help.htm"), QStringLiteral("bin/help.htm")} << QStringLiteral("bin/help.htm");
    // The data folder QANDOR_HOME names holds no help.
    QTest::newRow("only in the data folder") << QStringList{QStringLiteral("data/help.htm")} << QString();
    QTest::newRow("nowhere") << QStringList{} << QString();
}

void TestMainWindow::helpFileTravelsWithTheProgram()
{
    QFETCH(QStringList, present);
    QFETCH(QString, found);
    QTemporaryDir root;
    QDir dir(root.path());
    for (const QString &p : {QStringLiteral("bin"), QStringLiteral("data")})
        QVERIFY(dir.mkpath(p));
    for (const QString &p : present) {
        // Parent folders are created for nested paths such as share/qandor.
        QVERIFY(dir.mkpath(QFileInfo(dir.filePath(p)).path()));
        QFile f(dir.filePath(p));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
    }
    // QANDOR_HOME points at the data folder, which findHelpFile must not search; it is unset right
    // after so later tests do not see it.
    qputenv("QANDOR_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    const QString result = MainWindow::findHelpFile(dir.filePath(QStringLiteral("bin")));
    qunsetenv("QANDOR_HOME");
    // The expected path goes through cleanPath, so the result must be in that form.
    QCOMPARE(result, found.isEmpty() ? QString() : QDir::cleanPath(dir.filePath(found)));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
