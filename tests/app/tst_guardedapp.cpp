#include "app/guardedapplication.h"
#include "data/database.h"
#include "support/recordingsink.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// A screen part whose handler meets a database error it does not catch.
class Failing : public QObject {
public:
    bool fail = true;
    int handled = 0;
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (fail)
            throw DbError(QStringLiteral("Failing::event"), QStringLiteral("select 1"), QStringLiteral("server closed the connection"),
                          DbErrorKind::ConnectionLost);
        ++handled;
        return true;
    }
};
} // namespace

class TestGuardedApp : public QObject {
    Q_OBJECT
private slots:
    void escapedDatabaseErrorIsShownAndTheProgramGoesOn();
    void droppedConnectionIsOpenedAgain();
};

void TestGuardedApp::escapedDatabaseErrorIsShownAndTheProgramGoesOn()
{
    auto *app = static_cast<GuardedApplication *>(QCoreApplication::instance());
    RecordingSink sink;
    app->setMessageSink(&sink);
    Failing screen;
    QEvent key(QEvent::User);
    QCoreApplication::sendEvent(&screen, &key);
    QCOMPARE(sink.entries.size(), 1);
    QCOMPARE(sink.lastKind(), RecordingSink::Error);
    QVERIFY(sink.lastText().contains(QStringLiteral("连接已断开")));
    // The next key works as usual.
    screen.fail = false;
    QCoreApplication::sendEvent(&screen, &key);
    QCOMPARE(screen.handled, 1);
    app->setMessageSink(nullptr);
}

void TestGuardedApp::droppedConnectionIsOpenedAgain()
{
    // The server ends the desk's session (a restart, a cut network): the
    // next key fails, the desk connects again and the key after works.
    QANDOR_TESTDB(t);
    if (!t.db().dialect().isServer())
        QSKIP("a file is never dropped by a server");
    std::unique_ptr<Database> admin = t.openSecondConnection();
    QVERIFY(admin);
    const QVariant pid = t.db().scalar(QStringLiteral("select pg_backend_pid()"));
    admin->exec(QStringLiteral("select pg_terminate_backend(?)"), {pid});
    DbErrorKind kind = DbErrorKind::Other;
    try {
        t.db().scalar(QStringLiteral("select 1"));
    } catch (const DbError &e) {
        kind = e.kind();
        RecordingSink sink;
        reportEscapedDbError(e, &t.db(), sink);
        QCOMPARE(sink.lastKind(), RecordingSink::Warning);
        QVERIFY(sink.lastText().contains(QStringLiteral("现已重新连接")));
    }
    QCOMPARE(int(kind), int(DbErrorKind::ConnectionLost));
    // The session's settings came back with it (the test's own schema too).
    QCOMPARE(t.db().scalar(QStringLiteral("show standard_conforming_strings")).toString(), QStringLiteral("on"));
    t.createDelivered();
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 用户管理")).toInt(), 1);
}

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    TestGuardedApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedapp.moc"
