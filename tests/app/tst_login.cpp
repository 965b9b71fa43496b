/*
 * Tests the login path: LoginLogic's checks of name and password, the upgrade of plain-text
 * passwords to PasswordHash digests, the refusal of damaged digests, the work runStartup does on
 * the database, and the LoginWindow form with its default-password hint and exit button. Database
 * tests make a TestDb through QANDOR_TESTDB, fill the delivered schema and wrap it in a Desk,
 * whose Hub reads its own set.ini from m_dir. Messages the code would show are recorded in t.sink,
 * a RecordingSink, which also answers questions from a queue.
 */
#include "app/hub.h"
#include "app/loginlogic.h"
#include "app/loginwindow.h"
#include "data/gbk.h"
#include "data/passwordhash.h"
#include "data/schema.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

// The OK/exit button box keeps the object name of its design.
constexpr const char *LoginButtons = "RzDialogButtons1";

namespace {
// A hub on the test database with a set.ini of its own.
struct Desk {
    // The hub reports through the test's sink. The ini is written first, in GBK with CRLF lines,
    // then the hub is pointed at it and at the test database.
    explicit Desk(TestDb &t, const QString &iniPath) : hub(&t.sink)
    {
        QFile f(iniPath);
        // Truncate replaces a file with the same name written by an earlier data row, since m_dir
        // lives as long as the test object.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(toGbk(QStringLiteral("[DF]\r\nDATAOBJECT=ACCESS\r\n[UPDATE]\r\nISBN=1\r\n")));
        f.close();
        hub.ini.setIniFilePath(iniPath);
        hub.useDatabase(&t.db());
    }
    Hub hub;
};

QString storedPassword(Database &db, const QString &user)
{
    // Returns the 密码 column as stored, whether a digest or plain text.
    return db.scalar(QStringLiteral("select 密码 from 用户管理 where 用户名=?"), {user}).toString();
}
} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void loginChecks_data();
    void loginChecks();
    void hintFollowsDefaultPassword();
    void plainTextPasswordIsUpgraded();
    void damagedDigestsAcceptNoPassword_data();
    void damagedDigestsAcceptNoPassword();
    void startupSequence();
    void startupErrorPropagates();
    void exitAsksAndBacksUp_data();
    void exitAsksAndBacksUp();

private:
    QTemporaryDir m_dir;
};

void TestLogin::loginChecks_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    // outcome holds a LoginLogic::Outcome and kind a RecordingSink kind, both as int so they fit a
    // column.
    QTest::addColumn<int>("kind");
    using O = LoginLogic::Outcome;
    const QString noUser = QStringLiteral("请输入或者从列表中选择用户名！");
    const QString unknown = QStringLiteral("当前输入的用户名不存在，请检查输入是否正确！");
    const QString wrong = QStringLiteral("当前输入的密码有误，请检查输入是否正确！");
    // The name is checked before the password, so a blank name reports the name even when the
    // password is missing too.
    QTest::newRow("empty user") << QString() << QStringLiteral("x") << int(O::NoUserName) << noUser << int(RecordingSink::Warning);
    QTest::newRow("blank user, no password") << QStringLiteral("   ") << QString() << int(O::NoUserName) << noUser << int(RecordingSink::Warning);
    // A password of blanks counts as none. The name here exists.
    QTest::newRow("blank password") << QStringLiteral("O'Brien") << QStringLiteral("  ") << int(O::NoPassword) << QStringLiteral("请输入密码！")
                                    << int(RecordingSink::Warning);
    QTest::newRow("unknown user") << QStringLiteral("nobody") << QStringLiteral("x") << int(O::UnknownUser) << unknown << int(RecordingSink::Error);
    // Names are matched as typed: a leading blank makes the name unknown, even with the right
    // password.
    QTest::newRow("name is not trimmed") << QStringLiteral(" O'Brien") << QStringLiteral("Se cret") << int(O::UnknownUser) << unknown
                                         << int(RecordingSink::Error);
    QTest::newRow("wrong password") << QStringLiteral("O'Brien") << QStringLiteral("secret") << int(O::WrongPassword) << wrong
                                    << int(RecordingSink::Error);
    // Passwords are case sensitive: "se cret" does not match "Se cret".
    QTest::newRow("letter case differs") << QStringLiteral("O'Brien") << QStringLiteral("se cret") << int(O::WrongPassword) << wrong
                                         << int(RecordingSink::Error);
    // Only the blank check trims. The comparison keeps the trailing blank, so the password is
    // wrong.
    QTest::newRow("trailing blank counts") << QStringLiteral("O'Brien") << QStringLiteral("Se cret ") << int(O::WrongPassword) << wrong
                                           << int(RecordingSink::Error);
    // A quote in the name must neither break the lookup nor show a message.
    QTest::newRow("quote in the name logs in") << QStringLiteral("O'Brien") << QStringLiteral("Se cret") << int(O::LoggedIn) << QString()
                                               << int(RecordingSink::Nothing);
    // The built-in operator still has the delivered default password.
    QTest::newRow("built-in operator") << QStringLiteral("超级用户") << QStringLiteral("52617") << int(O::LoggedIn) << QString() << int(RecordingSink::Nothing);
}

void TestLogin::loginChecks()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFETCH(int, kind);
    QANDOR_TESTDB(t);
    t.createDelivered();
    // O'Brien's digest is made with a fixed salt and 1000 iterations instead of the defaults.
    t.db().exec(QStringLiteral("insert into 用户管理 (用户名,密码) values (?,?)"),
                {QStringLiteral("O'Brien"), PasswordHash::make(QStringLiteral("Se cret"), QByteArray("fixed-salt"), 1000)});
    Desk desk(t, m_dir.filePath(QStringLiteral("checks.ini")));
    LoginLogic logic(desk.hub);
    QCOMPARE(int(logic.login(user, password)), outcome);
    // An empty expected message means success: nothing is reported, and the typed name and
    // password become the current ones.
    if (message.isEmpty()) {
        QVERIFY(t.sink.entries.isEmpty());
        QCOMPARE(desk.hub.g.currentUser, user);
        QCOMPARE(desk.hub.g.currentPassword, password);
    } else {
        // A failure shows exactly one message of the expected kind and leaves no current user.
        QCOMPARE(t.sink.texts(), QStringList{message});
        QCOMPARE(int(t.sink.lastKind()), kind);
        QVERIFY(desk.hub.g.currentUser.isEmpty());
    }
}

void TestLogin::hintFollowsDefaultPassword()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Desk desk(t, m_dir.filePath(QStringLiteral("hint.ini")));
    {
        // While the built-in operator keeps the default password, prepare shows the hint and fills
        // in the name and password.
        LoginWindow form(desk.hub);
        form.prepare();
        QVERIFY(!form.iniLoginInfor()->isHidden());
        QCOMPARE(form.findChild<QComboBox *>(QStringLiteral("UserNameList"))->currentText(), QStringLiteral("超级用户"));
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("PasEdit"))->text(), QStringLiteral("52617"));
        // One Enter in the name box (its text selected) logs in.
        form.show();
        QApplication::setActiveWindow(&form);
        form.userNameList()->setFocus();
        form.userNameList()->lineEdit()->selectAll();
        QSignalSpy loggedIn(&form, &LoginWindow::loggedIn);
        QTest::keyClick(form.userNameList()->lineEdit(), Qt::Key_Return);
        // Exactly one loggedIn signal for one Enter.
        QCOMPARE(loggedIn.count(), 1);
        QCOMPARE(desk.hub.g.currentUser, QStringLiteral("超级用户"));
    }
    // Once the built-in operator's password differs from the default, the hint is hidden and both
    // fields start empty. The single operator is still listed.
    t.db().exec(QStringLiteral("update 用户管理 set 密码=? where 用户名=?"),
                {PasswordHash::make(QStringLiteral("52618")), QStringLiteral("超级用户")});
    LoginWindow form(desk.hub);
    form.prepare();
    QVERIFY(form.iniLoginInfor()->isHidden());
    QVERIFY(form.pasEdit()->text().isEmpty());
    QVERIFY(form.userNameList()->currentText().isEmpty());
    QCOMPARE(form.userNameList()->count(), 1);
    // With the name left empty, tryLogin fails with the request for a name.
    QVERIFY(!form.tryLogin());
    QCOMPARE(t.sink.lastText(), QStringLiteral("请输入或者从列表中选择用户名！"));
}

void TestLogin::plainTextPasswordIsUpgraded()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // A plain-text password stored directly, as an older database may hold it.
    t.db().exec(QStringLiteral("insert into 用户管理 (用户名,密码) values (?,?)"), {QStringLiteral("张三"), QStringLiteral("abc")});
    Desk desk(t, m_dir.filePath(QStringLiteral("plain.ini")));
    LoginLogic logic(desk.hub);
    // A wrong password must leave the stored plain text untouched.
    QCOMPARE(logic.login(QStringLiteral("张三"), QStringLiteral("ABC")), LoginLogic::Outcome::WrongPassword);
    QCOMPARE(storedPassword(t.db(), QStringLiteral("张三")), QStringLiteral("abc"));

    // The right password logs in and replaces the plain text with a digest that verifies the same
    // password.
    QCOMPARE(logic.login(QStringLiteral("张三"), QStringLiteral("abc")), LoginLogic::Outcome::LoggedIn);
    const QString stored = storedPassword(t.db(), QStringLiteral("张三"));
    QVERIFY(PasswordHash::isHash(stored));
    QVERIFY(PasswordHash::verify(QStringLiteral("abc"), stored));
    // A later login against the digest leaves it unchanged, so the upgrade happens once.
    QCOMPARE(logic.login(QStringLiteral("张三"), QStringLiteral("abc")), LoginLogic::Outcome::LoggedIn);
    QCOMPARE(storedPassword(t.db(), QStringLiteral("张三")), stored);

    // A plain "52617" on the built-in operator still counts as the default.
    t.db().exec(QStringLiteral("update 用户管理 set 密码=? where 用户名=?"), {QStringLiteral("52617"), QStringLiteral("超级用户")});
    QVERIFY(logic.defaultPasswordActive());
}

void TestLogin::damagedDigestsAcceptNoPassword_data()
{
    QTest::addColumn<QString>("stored");
    // A good digest split on "$" gives four fields: parts[1] iterations, parts[2] salt and
    // parts[3] hash. Each row spoils one of them.
    const QString good = PasswordHash::make(QStringLiteral("secret"), QByteArray("fixed-salt"), 1000);
    const QStringList parts = good.split(QLatin1Char('$'));
    QTest::newRow("empty hash") << QStringList{parts[0], parts[1], parts[2], QString()}.join(QLatin1Char('$'));
    QTest::newRow("empty salt") << QStringList{parts[0], parts[1], QString(), parts[3]}.join(QLatin1Char('$'));
    QTest::newRow("short hash") << QStringList{parts[0], parts[1], parts[2], QStringLiteral("AAAA")}.join(QLatin1Char('$'));
    QTest::newRow("no iterations") << QStringList{parts[0], QStringLiteral("0"), parts[2], parts[3]}.join(QLatin1Char('$'));
}

void TestLogin::damagedDigestsAcceptNoPassword()
{
    QFETCH(QString, stored);
    // Each spoiled value still passes isHash, so verify itself must refuse it.
    QVERIFY(PasswordHash::isHash(stored));
    // Neither the empty password, the original one nor any other may match.
    for (const char *typed : {"", "secret", "anything"})
        QVERIFY2(!PasswordHash::verify(QString::fromLatin1(typed), stored), typed);
}

void TestLogin::startupSequence()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    const QDate today = QDate::currentDate();
    // Page size 37 and the two overdue-warning flags are set so that their copies in the hub can
    // be checked.
    db.exec(QStringLiteral("update SysParameter set PageSize=?,AutoBookOutTimeWarn=?,AutoMagazineOutTimeWarn=?"), {37, false, true});
    // Reader R1's limited validity ends today. After runStartup the reader is 过期 (expired).
    db.exec(QStringLiteral("insert into 读者资料 (编号,状态,有效期限制,截止日期) values (?,?,?,?)"),
            {QStringLiteral("R1"), QStringLiteral("正常"), QStringLiteral("有"), today});
    // Copy 00012 is reserved with a reservation from 4 days ago. After runStartup the copy is 在馆
    // (on the shelf).
    db.exec(QStringLiteral("insert into 图书资料 (图书编号,状态) values (?,?)"), {QStringLiteral("00012"), QStringLiteral("预定")});
    db.exec(QStringLiteral("insert into 预定记录 (书籍编号,类型,预定日期,状态) values (?,?,?,?)"),
            {QStringLiteral("00012"), QStringLiteral("图书"), today.addDays(-4), QStringLiteral("有效")});
    // A second operator, so the name list holds two entries.
    db.exec(QStringLiteral("insert into 用户管理 (用户名,密码) values (?,?)"), {QStringLiteral("O'Brien"), QStringLiteral("x")});
    // ZTR_FLAG is dropped to show that runStartup makes it again.
    db.exec(QStringLiteral("drop table ZTR_FLAG"));
    Desk desk(t, m_dir.filePath(QStringLiteral("startup.ini")));

    LoginLogic logic(desk.hub);
    // today is passed in, so the date checks use the same day as the inserted rows.
    const LoginLogic::Startup s = logic.runStartup(today);
    QVERIFY(db.hasTable(QStringLiteral("ZTR_FLAG")));
    QCOMPARE(desk.hub.sysParams.PageSize, 37);
    // The built-in operator still has the delivered default password.
    QVERIFY(s.defaultPassword);
    QCOMPARE(s.userNames.size(), 2);
    QVERIFY(s.userNames.contains(QStringLiteral("O'Brien")));
    QCOMPARE(db.scalar(QStringLiteral("select 状态 from 读者资料 where 编号=?"), {QStringLiteral("R1")}).toString(), QStringLiteral("过期"));
    QCOMPARE(db.scalar(QStringLiteral("select 状态 from 图书资料 where 图书编号=?"), {QStringLiteral("00012")}).toString(), QStringLiteral("在馆"));
    QVERIFY(!desk.hub.g.warnBookOverdue);
    QVERIFY(desk.hub.g.warnMagazineOverdue);
    // The startup work showed no message at all.
    QVERIFY(t.sink.entries.isEmpty());
}

void TestLogin::startupErrorPropagates()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // A damaged database: the operator table is gone.
    t.db().exec(QStringLiteral("drop table 用户管理"));
    Desk desk(t, m_dir.filePath(QStringLiteral("broken.ini")));
    LoginWindow form(desk.hub);
    // prepare lets the DbError through instead of showing it, and the failed startup leaves no
    // transaction open.
    QVERIFY_THROWS_EXCEPTION(DbError, form.prepare());
    QVERIFY(!t.db().inTransaction());
}

void TestLogin::exitAsksAndBacksUp_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestLogin::exitAsksAndBacksUp()
{
    QFETCH(bool, answer);
    // No database is needed: only the hub, the sink and the form.
    RecordingSink sink;
    Hub hub(&sink);
    int backups = 0;
    // The backup counts its calls and then throws, to show that a failing exit backup neither adds
    // a message nor stops the exit.
    hub.exitBackup = [&backups] {
        ++backups;
        throw DbError(QStringLiteral("test"), QString(), QStringLiteral("备份出错"));
    };
    // The queued answer replies to the exit question.
    sink.answers.enqueue(answer);
    LoginWindow form(hub);
    form.show();
    QAbstractButton *quit = nullptr;
    // Finds the exit button of the box by its text, 退出.
    for (QAbstractButton *b : form.findChild<QDialogButtonBox *>(QString::fromLatin1(LoginButtons))->buttons())
        if (b->text() == QStringLiteral("退出"))
            quit = b;
    QVERIFY(quit);
    quit->click();
    // The question is the only entry, so the backup's error added nothing.
    QCOMPARE(sink.entries.size(), 1);
    QCOMPARE(sink.lastText(), QStringLiteral("确定要退出系统么?"));
    QCOMPARE(sink.lastKind(), RecordingSink::OkCancel);
    QVERIFY(sink.entries.first().question);
    // The backup runs only when the question is answered OK.
    QCOMPARE(backups, answer ? 1 : 0);
    // The program ends whichever the answer.
    QVERIFY(!form.isVisible());
    // Either way the form closes as rejected.
    QCOMPARE(form.result(), int(QDialog::Rejected));
}

// QTEST_MAIN makes a full application, since the tests show widgets.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
