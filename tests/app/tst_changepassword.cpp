/*
 * Tests the change-password logic and its dialog against a fresh test database holding the
 * delivered schema, signed in as the built-in user with the default password. Each test checks the
 * outcome, the messages the recording sink collected, the session password in the hub and the hash
 * stored for the user, so a change must agree in all of these. init() rebuilds the database and
 * hub before every test, so no test sees another's change.
 */
#include "app/changepasswordlogic.h"
#include "app/hub.h"
#include "app/changepassworddialog.h"
#include "data/passwordhash.h"
#include "data/schema.h"
#include "support/recordingsink.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

// The screen's OK button keeps the object name of its design.
constexpr const char *SaveButton = "RzBitBtn1";

namespace {

// Reads the user's stored hash and checks the plain password against it with PasswordHash::verify.
bool storedIs(TestDb &tdb, const QString &user, const QString &password)
{
    return PasswordHash::verify(password, tdb.db()
                                              .scalar(QStringLiteral("select 密码 from 用户管理 where 用户名=?"), {user})
                                              .toString());
}

} // namespace

class TestChangePassword : public QObject {
    Q_OBJECT
private slots:
    void init();
    void checksInOrder_data();
    void checksInOrder();
    void secondChangeAcceptsFirstNewPassword();
    void vanishedOperatorIsNotReportedAsChanged();
    void screenClosesAfterChange();

private:
    std::unique_ptr<TestDb> m_tdb;
    std::unique_ptr<Hub> m_hub;
};

void TestChangePassword::init()
{
    // The hub is dropped before the database it was given is replaced.
    m_hub.reset();
    m_tdb = std::make_unique<TestDb>();
    // An unavailable test database skips the test; any other setup error fails it.
    if (!m_tdb->ok()) {
        if (m_tdb->skipped())
            QSKIP(qPrintable(m_tdb->error()));
        QFAIL(qPrintable(m_tdb->error()));
    }
    m_tdb->createDelivered();
    m_hub = std::make_unique<Hub>(&m_tdb->sink);
    m_hub->useDatabase(&m_tdb->db());
    m_hub->g.currentUser = Schema::BuiltInUser;
    m_hub->g.currentPassword = Schema::DefaultPassword;
}

// Each row fails at a different check, in the order the logic makes them, and expects exactly one
// message of the given kind. A blank-only old or new password counts as missing, but the old
// password is not trimmed before it is compared. New password and confirmation must match exactly,
// case and blanks included. The good row's quotes and apostrophe check that the new password is
// stored as typed.
void TestChangePassword::checksInOrder_data()
{
    QTest::addColumn<QString>("oldPas");
    QTest::addColumn<QString>("newPas");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    const QString wrong = QStringLiteral("原有密码输入不正确，请检查密码输入是否有误！");
    QTest::newRow("no old, nothing else") << " " << "" << "" << "请输入原有密码！" << int(RecordingSink::Warning);
    QTest::newRow("wrong old") << "52618" << "n" << "n" << wrong << int(RecordingSink::Error);
    QTest::newRow("old with a blank") << "52617 " << "n" << "n" << wrong << int(RecordingSink::Error);
    QTest::newRow("no new") << "52617" << "  " << "x" << "请输入新密码！" << int(RecordingSink::Warning);
    QTest::newRow("no confirmation") << "52617" << "n" << "" << "请输入确认密码！" << int(RecordingSink::Warning);
    QTest::newRow("differs by case") << "52617" << "Abc" << "abc" << "当前输入新密码与确认密码不一致，请检查输入是否有误！" << int(RecordingSink::Warning);
    QTest::newRow("differs by a blank") << "52617" << "abc" << "abc " << "当前输入新密码与确认密码不一致，请检查输入是否有误！" << int(RecordingSink::Warning);
    QTest::newRow("good") << "52617" << "it's \"new\"" << "it's \"new\"" << "密码修改成功！请牢记您的新密码！" << int(RecordingSink::Information);
}

void TestChangePassword::checksInOrder()
{
    QFETCH(QString, oldPas);
    QFETCH(QString, newPas);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(int, kind);
    ChangePasswordLogic logic(*m_hub);
    const auto outcome = logic.change(oldPas, newPas, confirm);
    QCOMPARE(m_tdb->sink.texts(), QStringList{message});
    QCOMPARE(int(m_tdb->sink.lastKind()), kind);
    const bool changed = outcome == ChangePasswordLogic::Outcome::Changed;
    // Only an Information message means Changed; otherwise the session and the stored hash must
    // both still hold the default password.
    QCOMPARE(changed, kind == int(RecordingSink::Information));
    const QString expected = changed ? newPas : Schema::DefaultPassword;
    QCOMPARE(m_hub->g.currentPassword, expected);
    QVERIFY(storedIs(*m_tdb, Schema::BuiltInUser, expected));
}

// After a change, the default password is refused as the old one and the first new one is
// accepted. The stored hash then matches only the second new password.
void TestChangePassword::secondChangeAcceptsFirstNewPassword()
{
    ChangePasswordLogic logic(*m_hub);
    QCOMPARE(logic.change(QStringLiteral("52617"), QStringLiteral("first"), QStringLiteral("first")),
             ChangePasswordLogic::Outcome::Changed);
    QCOMPARE(logic.change(QStringLiteral("52617"), QStringLiteral("second"), QStringLiteral("second")),
             ChangePasswordLogic::Outcome::OldWrong);
    QCOMPARE(logic.change(QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("second")),
             ChangePasswordLogic::Outcome::Changed);
    QVERIFY(storedIs(*m_tdb, Schema::BuiltInUser, QStringLiteral("second")));
    QVERIFY(!storedIs(*m_tdb, Schema::BuiltInUser, QStringLiteral("first")));
}

// Renaming the user's row leaves nothing to update, so the change must report failure, keep the
// session's password and leave the renamed row's hash as it was.
void TestChangePassword::vanishedOperatorIsNotReportedAsChanged()
{
    m_tdb->db().exec(QStringLiteral("update 用户管理 set 用户名=? where 用户名=?"), {QStringLiteral("别人"), Schema::BuiltInUser});
    ChangePasswordLogic logic(*m_hub);
    QCOMPARE(logic.change(QStringLiteral("52617"), QStringLiteral("n"), QStringLiteral("n")), ChangePasswordLogic::Outcome::Failed);
    QCOMPARE(m_tdb->sink.texts(), QStringList{QStringLiteral("密码修改失败了！")});
    QCOMPARE(m_tdb->sink.lastKind(), RecordingSink::Error);
    QCOMPARE(m_hub->g.currentPassword, QStringLiteral("52617"));
    QVERIFY(storedIs(*m_tdb, QStringLiteral("别人"), QStringLiteral("52617")));
}

// A wrong old password keeps the screen open with its text selected for retyping. A good change
// closes the screen as accepted and stores the new hash.
void TestChangePassword::screenClosesAfterChange()
{
    ChangePasswordDialog screen(*m_hub);
    screen.show();
    screen.findChild<QLineEdit *>(QStringLiteral("inipas"))->setText(QStringLiteral("wrong"));
    screen.findChild<QPushButton *>(QString::fromLatin1(SaveButton))->click();
    QVERIFY(screen.isVisible());
    QCOMPARE(screen.findChild<QLineEdit *>(QStringLiteral("inipas"))->selectedText(), QStringLiteral("wrong"));

    screen.findChild<QLineEdit *>(QStringLiteral("inipas"))->setText(QStringLiteral("52617"));
    screen.findChild<QLineEdit *>(QStringLiteral("newpas"))->setText(QStringLiteral("abc"));
    screen.findChild<QLineEdit *>(QStringLiteral("repas"))->setText(QStringLiteral("abc"));
    screen.findChild<QPushButton *>(QString::fromLatin1(SaveButton))->click();
    QVERIFY(!screen.isVisible());
    QCOMPARE(screen.result(), int(QDialog::Accepted));
    QVERIFY(storedIs(*m_tdb, Schema::BuiltInUser, QStringLiteral("abc")));
}

QTEST_MAIN(TestChangePassword)
#include "tst_changepassword.moc"
