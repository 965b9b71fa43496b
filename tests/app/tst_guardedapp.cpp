#include "app/guardedapplication.h"
#include "data/database.h"
#include "support/recordingsink.h"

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

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    TestGuardedApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedapp.moc"
