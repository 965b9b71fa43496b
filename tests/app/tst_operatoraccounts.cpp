/*
 * Drives the operator-account logic and dialog against a fresh test database and checks, through
 * the recording sink, what the operator is told. Each test builds the database with
 * createDelivered and wires a Hub to the sink and database. It then either calls
 * OperatorAccountsLogic directly or clicks through OperatorAccountsDialog. Saving is checked in
 * the order of its validations, against the operator count and the stored password digest.
 * Deletion is checked for its refusals and its yes/no question, and the last test checks that the
 * dialog fits 1280x800 with no clipped captions.
 */
#include "app/hub.h"
#include "app/operatorrights.h"
#include "app/operatoraccountsdialog.h"
#include "app/operatoraccountslogic.h"
#include "data/passwordhash.h"
#include "data/rights.h"
#include "support/captioncheck.h"
#include "support/recordingsink.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

// Error text expected when the database itself rejects a write; the rename test compares the sink
// against it when renaming onto an existing operator passes every check but is refused by the
// database.
const QString SaveFailed = QStringLiteral("数据保存失败！可能由于数据库文件是否被第三方软件独占打开或者数据库文件已经损坏！");

// Reads the stored password column for one name straight from the table, so tests can check it
// holds a digest that verifies, not the typed text; the name is bound as a parameter, so quotes in
// it are matched as typed.
QString storedPassword(TestDb &tdb, const QString &user)
{
    return tdb.db().scalar(QStringLiteral("select 密码 from 用户管理 where 用户名=?"), {user}).toString();
}

// Counts every operator row; tests compare it before and after a call to prove a refused save or
// delete wrote nothing.
int operatorCount(TestDb &tdb)
{
    return tdb.db().scalar(QStringLiteral("select count(*) from 用户管理")).toInt();
}

} // namespace

class TestOperatorAccounts : public QObject {
    Q_OBJECT
private slots:
    void saveChecksInOrder_data();
    void saveChecksInOrder();
    void newOperatorGetsAllRightsAndHashedPassword();
    void editKeepsPasswordAndRenameOntoExistingFails();
    void deleteAsksAndRefusesProtectedOperators();
    void emptyListMessages();
    void everyRightsTabShowsAt1280x800();
};

// Each row is one save attempt: an empty message means the save must succeed, otherwise it is the
// single warning expected. The rows are ordered so each passes the checks before it and fails the
// next: name, password, confirmation, match, then uniqueness.
void TestOperatorAccounts::saveChecksInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message"); // empty: saved
    const QString nameEmpty = QStringLiteral("用户名不能为空！");
    const QString pasEmpty = QStringLiteral("密码不能为空！");
    const QString confirmEmpty = QStringLiteral("请输入确认密码！");
    const QString mismatch = QStringLiteral("密码与密码确认值不一致，请检查输入的密码！");
    const QString taken = QStringLiteral("当前输入的用户名已存在，请为用户设置其他用户名！");
    // Blank fields are judged after trimming: two spaces count as an empty name, and the name
    // check wins even though password and confirmation are empty too.
    QTest::newRow("blank name first") << "  " << "" << "" << nameEmpty;
    QTest::newRow("blank password") << "张三" << "   " << "x" << pasEmpty;
    QTest::newRow("no confirmation") << "张三" << "abc" << " " << confirmEmpty;
    // This name already exists in the delivered database, yet the mismatch warning is expected, so
    // the two passwords are compared before the duplicate lookup.
    QTest::newRow("mismatch before duplicate") << "超级用户" << "abc" << "abd" << mismatch;
    QTest::newRow("duplicate") << "超级用户" << "abc" << "abc" << taken;
    // Blanks around the name are trimmed before the duplicate check, so the padded name still
    // collides.
    QTest::newRow("duplicate with blanks") << " 超级用户 " << "abc" << "abc" << taken;
    // Password and confirmation match after trimming (" abc" and "abc "), and the success branch
    // verifies the stored digest against " abc" as typed, so what is stored must still verify
    // against that.
    QTest::newRow("blanks around both match") << "李四" << " abc" << "abc " << "";
    // Quotes, a percent sign and a comment marker in the name must reach the table unchanged,
    // since storedPassword then finds the row by that exact name.
    QTest::newRow("quotes and wildcards") << "O'Brien \"%--" << "p'w" << "p'w" << "";
}

// Saves a fresh record with the row's name, password and confirmation. On success the sink stays
// silent, exactly one row is added and the digest verifies; on failure exactly one warning with
// the expected text is recorded and the count is unchanged.
void TestOperatorAccounts::saveChecksInOrder()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QANDOR_TESTDB(tdb);
    tdb.createDelivered();
    Hub hub(&tdb.sink);
    hub.useDatabase(&tdb.db());
    OperatorAccountsLogic logic(hub);
    UserRecord r = OperatorAccountsLogic::newRecord();
    r.name = name;
    r.password = password;
    const int before = operatorCount(tdb);
    const auto outcome = logic.save(r, confirm, QString());
    if (message.isEmpty()) {
        QCOMPARE(outcome, OperatorAccountsLogic::Outcome::Saved);
        QVERIFY(tdb.sink.entries.isEmpty());
        QCOMPARE(operatorCount(tdb), before + 1);
        QVERIFY(PasswordHash::verify(password, storedPassword(tdb, name)));
    } else {
        QVERIFY(outcome != OperatorAccountsLogic::Outcome::Saved);
        QCOMPARE(tdb.sink.texts(), QStringList{message});
        QCOMPARE(tdb.sink.lastKind(), RecordingSink::Warning);
        QCOMPARE(operatorCount(tdb), before);
    }
}

// Adds an operator through the buttons. The form opens out of edit mode with one operator listed;
// Add enters adding mode, disabling Add and enabling Post; Post saves, leaves edit mode and
// selects the new entry.
void TestOperatorAccounts::newOperatorGetsAllRightsAndHashedPassword()
{
    QANDOR_TESTDB(tdb);
    tdb.createDelivered();
    Hub hub(&tdb.sink);
    hub.useDatabase(&tdb.db());
    OperatorAccountsDialog screen(hub);
    QVERIFY(!screen.editing());
    QCOMPARE(screen.userList()->count(), 1);

    screen.findChild<QPushButton *>(QStringLiteral("AddButton"))->click();
    QVERIFY(screen.addingNew());
    QVERIFY(!screen.findChild<QPushButton *>(QStringLiteral("AddButton"))->isEnabled());
    QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("PostButton"))->isEnabled());
    const QStringList rights = allRightColumns();
    // All 52 right columns must have a checkbox on the screen, looked up by column name; QVERIFY2
    // prints the missing name.
    QCOMPARE(rights.size(), 52);
    // Every right ticked for a new operator but the announcements.
    for (const QString &r : rights) {
        QVERIFY2(screen.rightBox(r), qPrintable(r));
        // Default for a new operator: every box ticked except the announcement-management right.
        QCOMPARE(screen.rightBox(r)->isChecked(), r != QStringLiteral("公告管理"));
    }
    // One right taken away before saving.
    screen.rightBox(QStringLiteral("数据清理"))->setChecked(false);
    screen.findChild<QLineEdit *>(QStringLiteral("UserName"))->setText(QStringLiteral("王五"));
    screen.findChild<QLineEdit *>(QStringLiteral("UserPas"))->setText(QStringLiteral("Secret1"));
    screen.findChild<QLineEdit *>(QStringLiteral("PasOK"))->setText(QStringLiteral("Secret1"));
    screen.findChild<QPushButton *>(QStringLiteral("PostButton"))->click();
    QVERIFY(tdb.sink.entries.isEmpty());
    QVERIFY(!screen.editing());
    QCOMPARE(screen.userList()->count(), 2);
    QCOMPARE(screen.userList()->currentItem()->text(), QStringLiteral("王五"));

    // Reads the rights back from the database, not the screen, so both the unticked data-cleanup
    // box and the default-off announcement right must be stored as absent.
    const OperatorRights stored = OperatorRights::load(tdb.db(), QStringLiteral("王五"));
    QVERIFY(stored.rowFound());
    for (const QString &r : rights)
        QVERIFY2(stored.has(r) == (r != QStringLiteral("数据清理") && r != QStringLiteral("公告管理")), qPrintable(r));
    const QString digest = storedPassword(tdb, QStringLiteral("王五"));
    // The plain password must not appear in the column, and a case-changed password must fail to
    // verify.
    QVERIFY(!digest.contains(QStringLiteral("Secret1")));
    QVERIFY(PasswordHash::isHash(digest));
    QVERIFY(PasswordHash::verify(QStringLiteral("Secret1"), digest));
    QVERIFY(!PasswordHash::verify(QStringLiteral("secret1"), digest));
}

// Editing keeps the existing password: both password fields are disabled, and after a rename the
// old password still verifies under the new name.
void TestOperatorAccounts::editKeepsPasswordAndRenameOntoExistingFails()
{
    QANDOR_TESTDB(tdb);
    tdb.createDelivered();
    Hub hub(&tdb.sink);
    hub.useDatabase(&tdb.db());
    OperatorAccountsLogic logic(hub);
    UserRecord r = OperatorAccountsLogic::newRecord();
    r.name = QStringLiteral("张三");
    r.password = QStringLiteral("pw1");
    QCOMPARE(logic.save(r, QStringLiteral("pw1"), QString()), OperatorAccountsLogic::Outcome::Saved);

    OperatorAccountsDialog screen(hub);
    // Row 1 must hold the operator saved above, as the name check below confirms.
    screen.userList()->setCurrentRow(1);
    screen.editSelected();
    QVERIFY(screen.editing());
    QVERIFY(!screen.addingNew());
    QVERIFY(!screen.findChild<QLineEdit *>(QStringLiteral("UserPas"))->isEnabled());
    QVERIFY(!screen.findChild<QLineEdit *>(QStringLiteral("PasOK"))->isEnabled());
    auto *name = screen.findChild<QLineEdit *>(QStringLiteral("UserName"));
    QCOMPARE(name->text(), QStringLiteral("张三"));

    // Renaming onto another operator passes the checks but the database refuses it.
    name->setText(QStringLiteral("超级用户"));
    // A refused post returns false with an Error, not a Warning, and leaves the dialog in editing
    // mode so the name can be corrected.
    QVERIFY(!screen.postData());
    QCOMPARE(tdb.sink.texts(), QStringList{SaveFailed});
    QCOMPARE(tdb.sink.lastKind(), RecordingSink::Error);
    QVERIFY(screen.editing());

    // Cleared so the checks below see only what the second post reports.
    tdb.sink.clear();
    name->setText(QStringLiteral("张三丰"));
    screen.rightBox(QStringLiteral("图书借阅"))->setChecked(false);
    QVERIFY(screen.postData());
    QVERIFY(tdb.sink.entries.isEmpty());
    // The changed right and the unchanged digest both follow the new name, and the count stays at
    // two, so the row was updated rather than a copy inserted.
    QVERIFY(!OperatorRights::load(tdb.db(), QStringLiteral("张三丰")).has(QStringLiteral("图书借阅")));
    QVERIFY(PasswordHash::verify(QStringLiteral("pw1"), storedPassword(tdb, QStringLiteral("张三丰"))));
    QCOMPARE(operatorCount(tdb), 2);
    // The built-in operator is untouched.
    QVERIFY(OperatorRights::load(tdb.db(), QStringLiteral("超级用户")).has(QStringLiteral("图书借阅")));
}

void TestOperatorAccounts::deleteAsksAndRefusesProtectedOperators()
{
    QANDOR_TESTDB(tdb);
    tdb.createDelivered();
    Hub hub(&tdb.sink);
    hub.useDatabase(&tdb.db());
    // The logged-in operator is one of the accounts created below, so removing it must be refused
    // just like removing the built-in one.
    hub.g.currentUser = QStringLiteral("值班员");
    OperatorAccountsLogic logic(hub);
    // The quote in O'Neil checks that save and the later delete by name both handle it.
    for (const char *n : {"值班员", "O'Neil"}) {
        UserRecord r = OperatorAccountsLogic::newRecord();
        r.name = QString::fromUtf8(n);
        r.password = QStringLiteral("p");
        QCOMPARE(logic.save(r, QStringLiteral("p"), QString()), OperatorAccountsLogic::Outcome::Saved);
    }
    const QString ask = QStringLiteral("是否确定要删除当前选中的用户信息？");

    // Refused without a question: nobody could log in to repair the accounts.
    for (const QString &n : {QStringLiteral("超级用户"), QStringLiteral("值班员")}) {
        tdb.sink.clear();
        QVERIFY(!logic.remove(n, false));
        QCOMPARE(tdb.sink.entries.size(), 1);
        // Exactly one entry, a warning and not a question: the refusal comes before any
        // confirmation is asked.
        QVERIFY(!tdb.sink.entries.first().question);
        QCOMPARE(tdb.sink.lastKind(), RecordingSink::Warning);
    }
    QCOMPARE(operatorCount(tdb), 3);

    tdb.sink.clear();
    tdb.sink.answers.clear();
    // Answers are consumed in order: the first remove gets No and deletes nothing, the second gets
    // Yes and deletes; both ask the same question.
    tdb.sink.answers << false << true;
    QVERIFY(!logic.remove(QStringLiteral("O'Neil"), false));
    QCOMPARE(operatorCount(tdb), 3);
    QVERIFY(logic.remove(QStringLiteral("O'Neil"), false));
    QCOMPARE(operatorCount(tdb), 2);
    QCOMPARE(tdb.sink.texts(), QStringList(2, ask));
    QCOMPARE(tdb.sink.lastKind(), RecordingSink::YesNo);
}

// With the list reported empty, edit and delete each refuse with an Information message, one for
// modifying and one for deleting.
void TestOperatorAccounts::emptyListMessages()
{
    QANDOR_TESTDB(tdb);
    tdb.createDelivered();
    Hub hub(&tdb.sink);
    hub.useDatabase(&tdb.db());
    OperatorAccountsLogic logic(hub);
    QVERIFY(!logic.checkNotEmptyForEdit(true));
    QVERIFY(!logic.remove(QString(), true));
    QCOMPARE(tdb.sink.texts(), (QStringList{QStringLiteral("当前数据为空，没有可以修改的对象！"),
                                            QStringLiteral("当前数据为空，没有可以删除的对象！")}));
    QCOMPARE(tdb.sink.lastKind(), RecordingSink::Information);
}

// Shows the real dialog with a Chinese font, checks it fits 1280x800 and that clippedCaptions
// finds no rights tab or checkbox with cut-off text, then saves a screenshot named usersettings.
void TestOperatorAccounts::everyRightsTabShowsAt1280x800()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    useChineseFont();
    Hub hub(&t.sink);
    hub.useDatabase(&t.db());
    OperatorAccountsDialog screen(hub);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QVERIFY2(screen.width() <= 1280 && screen.height() <= 800, qPrintable(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height())));
    // Every tab of rights with its whole caption, and every right's box.
    QCOMPARE(clippedCaptions(screen), QStringList{});
    saveScreenshot(screen, QStringLiteral("usersettings"));
}

QTEST_MAIN(TestOperatorAccounts)
#include "tst_operatoraccounts.moc"
