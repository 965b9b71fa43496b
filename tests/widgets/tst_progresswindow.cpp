/*
 * Qt Test cases for the step-by-step progress helpers. stepProgress and stepProgressText create a
 * ProgressWindow on the first step and advance its bar. At the last step they close and free it,
 * setting the caller's pointer back to null. Each step processes pending events, which is how a
 * queued cancel click reaches the window. Once cancelled, a step returns false and the window
 * stays alive until the caller passes it to closeProgress.
 */
#include "widgets/progresswindow.h"

#include <QtTest>

using namespace qandor;

class TestProgressWindow : public QObject {
    Q_OBJECT
private slots:
    void stepsToTheEnd_data();
    void stepsToTheEnd();
    void textVariantCountsFromZero();
    void cancelIsPolled();
    void closeEarly();
    void emptyTotalDoesNotLinger();
};

void TestProgressWindow::stepsToTheEnd_data()
{
    QTest::addColumn<bool>("processing");
    QTest::addColumn<QString>("caption");
    QTest::newRow("reading") << false << QStringLiteral("正在读取数据，请稍候......");
    QTest::newRow("processing") << true << QStringLiteral("正在处理数据，请稍候......");
}

void TestProgressWindow::stepsToTheEnd()
{
    QFETCH(bool, processing);
    QFETCH(QString, caption);
    ProgressWindow *window = nullptr;
    int counter = 0;
    int eventsSeen = 0;
    for (int i = 1; i <= 3; ++i) {
        // Work posted by the UI before the step runs during it.
        QMetaObject::invokeMethod(this, [&eventsSeen] { ++eventsSeen; }, Qt::QueuedConnection);
        QVERIFY(stepProgress(3, counter, processing, window));
        QCOMPARE(counter, i);
        QCOMPARE(eventsSeen, i);
        if (i < 3) {
            QVERIFY(window);
            QVERIFY(window->isVisible());
            QCOMPARE(window->windowTitle(), caption);
            QCOMPARE(window->bar()->maximum(), 3);
            // After step i, the bar shows i of 3.
            QCOMPARE(window->bar()->value(), i);
            QVERIFY(window->findChild<QPushButton *>(QStringLiteral("CancelButton")));
        }
    }
    QVERIFY(!window); // closed and freed at the last step
}

void TestProgressWindow::textVariantCountsFromZero()
{
    QWidget owner;
    ProgressWindow *window = nullptr;
    int counter = 42; // left over from an earlier loop
    QVERIFY(stepProgressText(&owner, 2, counter, QStringLiteral("正在升级数据库，请稍后......"), window));
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("正在升级数据库，请稍后......"));
    QCOMPARE(window->parentWidget(), &owner);
    // The counter is reset on the first step, so 42 becomes 1 rather than 43.
    QCOMPARE(counter, 1);
    QCOMPARE(window->bar()->value(), 0); // the count before this step
    QVERIFY(stepProgressText(&owner, 2, counter, QStringLiteral("正在升级数据库，请稍后......"), window));
    QCOMPARE(counter, 2);
    QVERIFY(!window);
}

void TestProgressWindow::cancelIsPolled()
{
    ProgressWindow *window = nullptr;
    int counter = 0;
    int done = 0;
    for (int i = 0; i < 100; ++i) {
        if (i == 5) {
            // The operator's click arrives while the loop runs.
            QVERIFY(window);
            QPushButton *cancel = window->findChild<QPushButton *>(QStringLiteral("CancelButton"));
            // The click is queued, so it is delivered during the sixth step's event processing.
            // That step returns false, which leaves done at 5.
            QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
        }
        if (!stepProgress(100, counter, true, window))
            break;
        ++done;
    }
    QCOMPARE(done, 5);
    // A cancelled window is not freed by stepProgress; closeProgress frees it and nulls the
    // pointer.
    QVERIFY(window);
    QVERIFY(window->cancelled());
    closeProgress(window);
    QVERIFY(!window);
}

void TestProgressWindow::closeEarly()
{
    ProgressWindow *window = nullptr;
    int counter = 0;
    QVERIFY(stepProgress(10, counter, false, window));
    QPointer<ProgressWindow> watch(window);
    closeProgress(window);
    QVERIFY(!window);
    QVERIFY(watch.isNull());
    closeProgress(window); // an empty slot is fine
    // Closing by the frame asks to cancel; the loop still owns the window.
    QVERIFY(stepProgress(10, counter, false, window));
    window->close();
    QVERIFY(window->cancelled());
    // The next step sees the cancel flag set by closing the frame and returns false.
    QVERIFY(!stepProgress(10, counter, false, window));
    closeProgress(window);
}

void TestProgressWindow::emptyTotalDoesNotLinger()
{
    ProgressWindow *window = nullptr;
    int counter = 0;
    // A total of 0 finishes at once and leaves no window behind.
    QVERIFY(stepProgress(0, counter, false, window));
    QVERIFY(!window);
    // The counter is reset because the call above advanced it.
    counter = 0;
    QVERIFY(stepProgressText(nullptr, 0, counter, QStringLiteral("x"), window));
    QVERIFY(!window);
}

QTEST_MAIN(TestProgressWindow)
#include "tst_progresswindow.moc"
