/*
 * Checks the announcement logic and dialog: PlacardLogic's validation and storage on their own,
 * then PlacardDialog's list, buttons and keyboard handling. Logic tests call save and remove on a
 * Placard value. Its id stays 0 until the first successful save and afterwards picks the row to
 * update or delete. Dialog tests seed rows with direct inserts and build the dialog with a fixed
 * today, so default dates are predictable; they answer its questions by queueing booleans on the
 * recording sink.
 */
#include "app/placarddialog.h"
#include "app/placardlogic.h"
#include "support/recordingsink.h"
#include "support/testdb.h"
#include "widgets/datebox.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

class TestPlacard : public QObject {
    Q_OBJECT
private slots:
    void saveChecks_data();
    void saveChecks();
    void changeAndDeleteOfARowGoneMeanwhile();
    void deleteAsksDefaultNo();
    void screenListsNewestFirstAndSaves();
    void keyboardOnlyAndUnsavedEditsKept();
};

namespace {
// Counts all placard rows; used to prove a refused save or delete wrote nothing.
int rows(TestDb &t) { return t.db().scalar(QStringLiteral("select count(*) from placard")).toInt(); }
} // namespace

// One row per save attempt: an empty message means success, and "stored" is the text list() must
// return; otherwise message is the last text the sink must hold.
void TestPlacard::saveChecks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<QString>("stored");
    // Quotes, a percent sign, a comment marker, markup and a newline must all be stored and read
    // back exactly as typed.
    const QString hostile = QStringLiteral("O'Brien \"通知\" 100% -- <script>alert(1)</script>\n第二行");
    QTest::newRow("hostile text kept as typed") << hostile << QDate(2026, 12, 1) << QString() << hostile;
    QTest::newRow("blanks around are trimmed") << QStringLiteral("  闭馆通知  ") << QDate(2026, 12, 1) << QString()
                                                << QStringLiteral("闭馆通知");
    // Spaces and a newline alone trim to nothing, so the empty-content warning is expected.
    QTest::newRow("empty") << QStringLiteral(" \n ") << QDate(2026, 12, 1) << QStringLiteral("公告内容不能为空，请输入公告内容！")
                           << QString();
    // 1000 characters is the limit and is accepted; 1001 fails with a message that states both the
    // limit and the actual count.
    QTest::newRow("just the longest") << QString(1000, QChar(0x5B57)) << QDate(2026, 12, 1) << QString() << QString(1000, QChar(0x5B57));
    QTest::newRow("too long") << QString(1001, QChar(0x5B57)) << QDate(2026, 12, 1)
                              << QStringLiteral("公告内容不能超过1000个字，当前为1001个字！") << QString();
    // An invalid QDate is rejected with the date warning even though the text is fine.
    QTest::newRow("no day") << QStringLiteral("通知") << QDate() << QStringLiteral("请输入公告日期！") << QString();
}

void TestPlacard::saveChecks()
{
    QFETCH(QString, text);
    QFETCH(QDate, day);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    QANDOR_TESTDB(t);
    t.createDelivered();
    PlacardLogic logic(t.db(), t.sink);
    Placard p{0, text, day};
    // save's result must match whether a message is expected; a failed save leaves p.id at 0 and
    // the table empty, while a successful one assigns a positive id that list() returns.
    QCOMPARE(logic.save(p), message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(t.sink.lastText(), message);
        QCOMPARE(rows(t), 0);
        QCOMPARE(p.id, 0);
        return;
    }
    QVERIFY(t.sink.entries.isEmpty());
    QVERIFY(p.id > 0);
    const QList<Placard> all = logic.list();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().id, p.id);
    QCOMPARE(all.first().text, stored);
    QCOMPARE(all.first().day, day);
}

// A save with a nonzero id updates in place: the text changes and the count stays 1. Once the row
// is deleted directly, a second save and a remove must both report it gone, and the save must not
// insert it again.
void TestPlacard::changeAndDeleteOfARowGoneMeanwhile()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    PlacardLogic logic(t.db(), t.sink);
    Placard a{0, QStringLiteral("一"), QDate(2026, 12, 1)};
    QVERIFY(logic.save(a));
    a.text = QStringLiteral("一（改）");
    QVERIFY(logic.save(a));
    QCOMPARE(t.db().scalar(QStringLiteral("select 公告内容 from placard where id=?"), {a.id}).toString(), QStringLiteral("一（改）"));
    QCOMPARE(rows(t), 1);

    t.db().exec(QStringLiteral("delete from placard"));
    a.text = QStringLiteral("再改");
    QVERIFY(!logic.save(a));
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前公告已被其他操作员删除，无法保存！"));
    QCOMPARE(rows(t), 0); // nothing written back
    // Yes is queued before removing, so the failure below must come from the row being gone rather
    // than from a declined question.
    t.sink.answers.enqueue(true);
    QVERIFY(!logic.remove(a));
    QCOMPARE(t.sink.lastText(), QStringLiteral("当前公告已被其他操作员删除！"));
}

// A default-constructed Placard counts as nothing selected and is refused at once. Otherwise
// remove asks a yes/no question whose default is No; No keeps the row, Yes deletes it.
void TestPlacard::deleteAsksDefaultNo()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    PlacardLogic logic(t.db(), t.sink);
    QVERIFY(!logic.remove(Placard{}));
    QCOMPARE(t.sink.lastText(), QStringLiteral("请先在公告列表中选中要删除的公告！"));
    Placard a{0, QStringLiteral("一"), QDate(2026, 12, 1)};
    QVERIFY(logic.save(a));
    t.sink.clear();
    t.sink.answers.enqueue(false);
    QVERIFY(!logic.remove(a));
    QCOMPARE(t.sink.lastKind(), RecordingSink::YesNoDefaultNo);
    QCOMPARE(rows(t), 1);
    t.sink.answers.enqueue(true);
    QVERIFY(logic.remove(a));
    QCOMPARE(rows(t), 0);
}

// Seeds three placards, two on the same day. The list must be newest first, with the
// later-inserted of the same-day pair on top, and each entry must read date, two spaces, text. The
// first row is selected on opening, so the editor shows its text.
void TestPlacard::screenListsNewestFirstAndSaves()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    for (const auto &[text, day] : {std::pair{"旧公告", "2026-11-01"}, std::pair{"新公告", "2026-12-01"}, std::pair{"同日较晚", "2026-12-01"}})
        t.db().exec(QStringLiteral("insert into placard (公告内容,公告时间) values (?,?)"),
                    {QString::fromUtf8(text), QDate::fromString(QString::fromLatin1(day), Qt::ISODate)});
    PlacardDialog w(t.db(), t.sink, QDate(2026, 12, 13));
    QCOMPARE(w.windowTitle(), QStringLiteral("公告管理"));
    QCOMPARE(w.objectName(), QStringLiteral("frmPlacard"));
    QListWidget *list = w.placardList();
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("2026-12-01  同日较晚"));
    QCOMPARE(list->item(2)->text(), QStringLiteral("2026-11-01  旧公告"));
    auto *text = w.findChild<QPlainTextEdit *>(QStringLiteral("P_Content"));
    QCOMPARE(text->toPlainText(), QStringLiteral("同日较晚"));

    // A new one, dated today by default, goes to the top.
    w.findChild<QPushButton *>(QStringLiteral("AddButton"))->click();
    // Add fills the date with the today passed to the constructor, 2026-12-13, which sorts above
    // every seeded date, so the new entry lands at row 0 and stays selected.
    QCOMPARE(w.findChild<DateBox *>(QStringLiteral("P_Date"))->date(), QDate(2026, 12, 13));
    text->setPlainText(QStringLiteral("元旦开馆时间"));
    w.findChild<QPushButton *>(QStringLiteral("SaveButton"))->click();
    QVERIFY2(t.sink.entries.isEmpty(), qPrintable(t.sink.lastText()));
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(list->item(0)->text(), QStringLiteral("2026-12-13  元旦开馆时间"));

    // The old one changed in place, then deleted.
    list->setCurrentRow(3);
    QCOMPARE(text->toPlainText(), QStringLiteral("旧公告"));
    text->setPlainText(QStringLiteral("旧公告（已更正）"));
    // saveCurrent updates the selected row: the count stays four and the selection shows the
    // corrected text under its unchanged date.
    QVERIFY(w.saveCurrent());
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(list->currentRow())->text(), QStringLiteral("2026-11-01  旧公告（已更正）"));
    t.sink.answers.enqueue(true);
    QVERIFY(w.deleteCurrent());
    QCOMPARE(list->count(), 3);
    // The like pattern matches both the original and the corrected text, so zero proves the row is
    // gone from the table, not just from the list.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from placard where 公告内容 like '旧公告%'")).toInt(), 0);
    // A screenshot is taken only when QANDOR_SHOT_DIR is set.
    if (!qEnvironmentVariableIsEmpty("QANDOR_SHOT_DIR")) {
        w.show();
        w.grab().save(qEnvironmentVariable("QANDOR_SHOT_DIR") + QStringLiteral("/placard.png"));
    }
}

// An operator without a mouse: Tab leaves the text for the buttons, the
// mnemonics reach every part, and an edit typed but not saved is never
// dropped without a question (moving in the list, 新增, Esc).
void TestPlacard::keyboardOnlyAndUnsavedEditsKept()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    for (const auto &[text, day] : {std::pair{"旧公告", "2026-11-01"}, std::pair{"新公告", "2026-12-01"}})
        t.db().exec(QStringLiteral("insert into placard (公告内容,公告时间) values (?,?)"),
                    {QString::fromUtf8(text), QDate::fromString(QString::fromLatin1(day), Qt::ISODate)});
    PlacardDialog w(t.db(), t.sink, QDate(2026, 12, 13));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QListWidget *list = w.placardList();
    auto *text = w.findChild<QPlainTextEdit *>(QStringLiteral("P_Content"));

    // Alt+C must move focus to the date; the check accepts either the DateBox itself or a widget
    // inside it.
    QTest::keyClick(&w, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(w.findChild<DateBox *>(QStringLiteral("P_Date"))->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == w.findChild<DateBox *>(QStringLiteral("P_Date")));
    // Tab from the date must reach the text, which shows the first row, 新公告.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), text);
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("!"));
    // Tab in the text must move focus on rather than type a tab character; the typed "!" is what
    // marks the dialog as edited.
    QTest::keyClick(text, Qt::Key_Tab);
    QCOMPARE(text->toPlainText(), QStringLiteral("新公告!")); // no tab typed into the text
    QVERIFY(QApplication::focusWidget() != text);
    QVERIFY(w.isEdited());

    // Moving to the other row: "No" keeps the edit and the row.
    QTest::keyClick(&w, Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), list);
    // No is queued for the unsaved-edit question, so Down must leave the selection on row 0 and
    // the edit intact.
    t.sink.answers.enqueue(false);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(t.sink.lastKind(), RecordingSink::YesNoDefaultNo);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(text->toPlainText(), QStringLiteral("新公告!"));
    // 新增 and Esc ask too; "No" keeps the dialog open with the edit.
    t.sink.answers.enqueue(false);
    // (A button's mnemonic clicks it a moment later, as a mouse would.)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(t.sink.entries.size(), 2);
    QCOMPARE(text->toPlainText(), QStringLiteral("新公告!"));
    t.sink.answers.enqueue(false);
    // Esc asks the same question; No keeps the dialog visible, and this makes the third entry.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QCOMPARE(t.sink.entries.size(), 3);

    // Saved with Alt+S: moving on asks nothing.
    QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
    // Waits for the saved text to appear in the table, since the Alt+S click is also delivered
    // later.
    QTRY_COMPARE(t.db().scalar(QStringLiteral("select count(*) from placard where 公告内容=?"), {QStringLiteral("新公告!")}).toInt(), 1);
    QVERIFY(!w.isEdited());
    t.sink.clear();
    list->setFocus();
    // With nothing unsaved, moving rows and Esc ask nothing: the editor follows the list, Esc
    // closes the dialog and the sink stays empty.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(text->toPlainText(), QStringLiteral("旧公告"));
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QVERIFY(t.sink.entries.isEmpty());
}

QTEST_MAIN(TestPlacard)
#include "tst_placard.moc"
