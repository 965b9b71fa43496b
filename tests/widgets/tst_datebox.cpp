/*
 * Tests DateBox, a line edit for dates, placed between two other fields so that focus moves and
 * stray keystrokes can be checked. Keys go in one at a time through type(), so separators and
 * Chinese characters reach the box. Dates typed in several layouts must read back correctly. Empty
 * or unreadable input is settled by whether the box is nullable. Alt+Down opens a calendar, and
 * picking a day there ends the edit.
 */
#include "widgets/datebox.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace qandor;

namespace {
// Key by key, as typed; QTest::keyClicks drops characters beyond Latin-1.
void type(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // Characters below 128 use their uppercase code, which matches the Qt::Key values of
        // letters and digits. Other characters send Key_unknown and carry the character as the
        // event text.
        const auto key = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}

// A date box between two other boxes, as on the forms.
struct Form {
    explicit Form(bool nullable)
    {
        auto *lay = new QFormLayout(&window);
        before = new QLineEdit(&window);
        // nullable decides whether an emptied or unreadable box may keep no date.
        box = new DateBox(&window, nullable);
        after = new QLineEdit(&window);
        lay->addRow(QStringLiteral("前："), before);
        lay->addRow(QStringLiteral("日期："), box);
        lay->addRow(QStringLiteral("后："), after);
        window.show();
        // The window is activated so that focus and key events reach the box; each test still
        // waits until it is active.
        QApplication::setActiveWindow(&window);
    }
    QWidget window;
    QLineEdit *before, *after;
    DateBox *box;
};
} // namespace

class TestDateBox : public QObject {
    Q_OBJECT
private slots:
    void typedInPlace_data();
    void typedInPlace();
    void emptyAndUnreadable_data();
    void emptyAndUnreadable();
    void calendarOpensAtTheBoxDate_data();
    void calendarOpensAtTheBoxDate();
};

void TestDateBox::typedInPlace_data()
{
    QTest::addColumn<bool>("startFilled");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("iso into empty") << false << QStringLiteral("1990-05-01") << QDate(1990, 5, 1);
    QTest::newRow("iso over a date") << true << QStringLiteral("2026-12-13") << QDate(2026, 12, 13);
    QTest::newRow("slashes, single digits") << false << QStringLiteral("1990/5/1") << QDate(1990, 5, 1);
    QTest::newRow("eight digits into empty") << false << QStringLiteral("19900501") << QDate(1990, 5, 1);
    QTest::newRow("eight digits over a date") << true << QStringLiteral("20240229") << QDate(2024, 2, 29);
    QTest::newRow("dots") << true << QStringLiteral("2024.1.5") << QDate(2024, 1, 5);
    QTest::newRow("chinese") << false << QStringLiteral("1990年5月1日") << QDate(1990, 5, 1);
}

void TestDateBox::typedInPlace()
{
    QFETCH(bool, startFilled);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    Form f(true);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    if (startFilled)
        f.box->setDate(QDate(2000, 1, 1));
    QSignalSpy changed(f.box, &DateBox::dateChanged);
    f.box->setFocus();
    // With everything selected, the typed text replaces any date already shown.
    f.box->selectAll();
    type(f.box, typed);
    // The separators stay in the box: the focus has not moved on.
    QCOMPARE(QApplication::focusWidget(), f.box);
    // The after field staying empty shows that no keystroke leaked into the next field.
    QVERIFY(f.after->text().isEmpty());
    QCOMPARE(f.box->date(), expected);
    QTest::keyClick(f.box, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.after);
    // Leaving the box rewrites its text as yyyy-MM-dd, so 1990/5/1 becomes 1990-05-01.
    QCOMPARE(f.box->text(), expected.toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY(f.after->text().isEmpty() && f.before->text().isEmpty());
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().first().toDate(), expected);
}

void TestDateBox::emptyAndUnreadable_data()
{
    QTest::addColumn<bool>("nullable");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("textAfterLeaving");
    QTest::addColumn<QDate>("dateAfterLeaving");
    QTest::addColumn<bool>("readable");
    const QDate set(2024, 6, 1);
    QTest::newRow("nullable emptied stays empty") << true << QString() << QString() << QDate() << true;
    // A nullable box keeps text it cannot read, so the save can name it; it has no date and
    // isReadable is false.
    QTest::newRow("nullable unreadable stays for the save to name")
        << true << QStringLiteral("1990-13-45") << QStringLiteral("1990-13-45") << QDate() << false;
    QTest::newRow("dated box emptied gets its date back") << false << QString() << QStringLiteral("2024-06-01") << set << true;
    // February 30 does not exist, so the box that must hold a date restores 2024-06-01.
    QTest::newRow("dated box unreadable gets its date back")
        << false << QStringLiteral("2024-02-30") << QStringLiteral("2024-06-01") << set << true;
    QTest::newRow("letters never get in") << true << QStringLiteral("abc") << QString() << QDate() << true;
}

void TestDateBox::emptyAndUnreadable()
{
    QFETCH(bool, nullable);
    QFETCH(QString, typed);
    QFETCH(QString, textAfterLeaving);
    QFETCH(QDate, dateAfterLeaving);
    QFETCH(bool, readable);
    Form f(nullable);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.box->setDate(QDate(2024, 6, 1));
    f.box->setFocus();
    f.box->selectAll();
    QTest::keyClick(f.box, Qt::Key_Delete);
    type(f.box, typed);
    QTest::keyClick(f.box, Qt::Key_Tab);
    QCOMPARE(f.box->text(), textAfterLeaving);
    QCOMPARE(f.box->date(), dateAfterLeaving);
    QCOMPARE(f.box->isReadable(), readable);
    QVERIFY(f.after->text().isEmpty());
}

void TestDateBox::calendarOpensAtTheBoxDate_data()
{
    QTest::addColumn<QDate>("shown"); // invalid: empty box
    QTest::addColumn<QDate>("opensAt");
    QTest::newRow("empty box: today") << QDate() << QDate::currentDate();
    QTest::newRow("the box's date") << QDate(1990, 5, 1) << QDate(1990, 5, 1);
}

void TestDateBox::calendarOpensAtTheBoxDate()
{
    QFETCH(QDate, shown);
    QFETCH(QDate, opensAt);
    Form f(true);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.box->setDate(shown);
    f.box->setFocus();
    QSignalSpy finished(f.box, &QLineEdit::editingFinished);
    // Alt+Down opens the calendar; calendar() returns null whenever it is closed.
    QTest::keyClick(f.box, Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget *cal = f.box->calendar();
    QVERIFY(cal);
    QTRY_VERIFY(cal->isVisible());
    QCOMPARE(cal->selectedDate(), opensAt);
    QCOMPARE(cal->yearShown(), opensAt.year());
    QCOMPARE(cal->monthShown(), opensAt.month());

    // A day picked goes into the box as a finished entry.
    const QDate pick = opensAt.addDays(3);
    // The picked day is three days after the opening date and is confirmed with Return in the
    // calendar's day view.
    cal->setSelectedDate(pick);
    auto *days = cal->findChild<QAbstractItemView *>();
    QVERIFY(days);
    QTest::keyClick(days, Qt::Key_Return);
    QTRY_VERIFY(!f.box->calendar());
    QCOMPARE(f.box->date(), pick);
    QCOMPARE(f.box->text(), pick.toString(QStringLiteral("yyyy-MM-dd")));
    // editingFinished fires for a pick just as it does for typing.
    QVERIFY(!finished.isEmpty());
}

QTEST_MAIN(TestDateBox)
#include "tst_datebox.moc"
