/*
 * Tests LookupListEditor and ChoiceListEditorDialog, which replace the rows of the one-column
 * lookup table 存放位置.位置 with lines the operator typed. Each test builds the table itself, runs a
 * save, and reads the table back with stored() in ID order. It then compares the caller's list,
 * which must keep "编辑" as its last entry. The data cases cover trimming, repeats, blank lines, the
 * reserved word and text full of SQL punctuation. The failure cases must leave the old rows, the
 * caller's list and a usable connection after a save breaks half-way.
 */
#include "reports/choicelisteditordialog.h"
#include "support/testdb.h"

#include <QPlainTextEdit>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

const QString Places = QStringLiteral("存放位置");
const QString Place = QStringLiteral("位置");

// The shelf place table; `check` adds a constraint that refuses the value
// "BAD", so a rewrite can be made to fail half-way on either kind.
void makePlaces(TestDb &t, bool check, const QStringList &rows)
{
    // The dialect supplies identity-key and column-type text for the connected database kind, so
    // the same DDL works against the file and the server.
    const Dialect &d = t.db().dialect();
    // The width of 10 is what the "too long for the column" case depends on.
    t.db().exec(QStringLiteral("create table 存放位置 (") + d.primaryKeyColumn(QStringLiteral("ID"), QStringLiteral("int identity(1,1)"))
                + QStringLiteral(", 位置 ") + d.columnType(QStringLiteral("nvarchar(10) NULL"))
                + (check ? QStringLiteral(" check (位置 <> 'BAD')") : QString()) + QLatin1Char(')'));
    for (const QString &r : rows)
        t.db().exec(QStringLiteral("insert into 存放位置 (位置) values (?)"), {r});
}

// Ordering by the identity ID gives insertion order, so the result shows the order in which save
// wrote the lines.
QStringList stored(TestDb &t)
{
    QStringList out;
    QSqlQuery q = t.db().exec(QStringLiteral("select 位置 from 存放位置 order by ID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

class TestChoiceListEditor : public QObject {
    Q_OBJECT
private slots:
    void rewrite_data();
    void rewrite();
    void failureKeepsOldRows_data();
    void failureKeepsOldRows();
    void dialogLoadsAndSaves();
};

void TestChoiceListEditor::rewrite_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("warnings");
    const auto S = [](const char *s) { return QString::fromUtf8(s); };
    // "编辑" is expected to be dropped with exactly one reserved-word warning, and the empty line is
    // skipped without a warning.
    QTest::newRow("reserved word and empty line") << QStringList{S("财务部"), S("编辑"), S("")} << QStringList{S("财务部")} << 1;
    // " 一楼 " is trimmed to 一楼, the later 一楼 is dropped as a repeat and the spaces-only line is
    // skipped, all without warnings.
    QTest::newRow("trimmed, repeats once") << QStringList{S(" 一楼 "), S("二楼"), S("一楼"), S("  ")}
                                           << QStringList{S("一楼"), S("二楼")} << 0;
    QTest::newRow("hostile text") << QStringList{S("O'Brien"), S("'; delete from 存放位置; --"), S("a\\b%_\"")}
                                  << QStringList{S("O'Brien"), S("'; delete from 存放位置; --"), S("a\\b%_\"")} << 0;
    QTest::newRow("empty memo clears the table") << QStringList() << QStringList() << 0;
}

void TestChoiceListEditor::rewrite()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    QFETCH(int, warnings);
    QANDOR_TESTDB(t);
    // A wider column with no check constraint lets the hostile text fit. The pre-existing row '旧'
    // must be gone after the save.
    t.db().exec(QStringLiteral("create table 存放位置 (") + t.db().dialect().primaryKeyColumn(QStringLiteral("ID"), QStringLiteral("int identity(1,1)"))
                + QStringLiteral(", 位置 ") + t.db().dialect().columnType(QStringLiteral("nvarchar(100) NULL")) + QLatin1Char(')'));
    t.db().exec(QStringLiteral("insert into 存放位置 (位置) values ('旧')"));
    LookupListEditor editor(t.db(), t.sink, Places, Place);
    // After the save, the list must equal the new rows followed by "编辑", so "编辑" stays last.
    QStringList callerList{QStringLiteral("旧"), QStringLiteral("编辑")};
    QList<int> steps;
    QVERIFY(editor.save(lines, callerList, [&](int s) { steps << s; }));
    QCOMPARE(stored(t), rows);
    QCOMPARE(callerList, rows + QStringList{QStringLiteral("编辑")});
    int seen = 0;
    for (const auto &e : t.sink.entries) {
        QCOMPARE(e.text, LookupListEditor::reservedWarning());
        QCOMPARE(e.kind, RecordingSink::Warning);
        ++seen;
    }
    QCOMPARE(seen, warnings);
    // One progress step per input line plus a final one. For example, the four-line "trimmed" case
    // gives five steps ending at 5, and an empty memo gives a single step 1.
    QCOMPARE(steps.size(), lines.size() + 1);
    QCOMPARE(steps.last(), int(lines.size()) + 1);
    QCOMPARE(editor.load(), rows);
}

void TestChoiceListEditor::failureKeepsOldRows_data()
{
    QTest::addColumn<bool>("serverOnly");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("refused value half-way") << false << QStringList{QStringLiteral("新一"), QStringLiteral("BAD"), QStringLiteral("新二")};
    // Longer than the column's varchar(10): only the server enforces it.
    QTest::newRow("too long for the column") << true << QStringList{QStringLiteral("新一"), QStringLiteral("一二三四五六七八九十零")};
}

void TestChoiceListEditor::failureKeepsOldRows()
{
    QFETCH(bool, serverOnly);
    QFETCH(QStringList, lines);
    QANDOR_TESTDB(t);
    // Length limits are enforced only by a server database, so the case is skipped on the file
    // database.
    if (serverOnly && !t.server())
        QSKIP("the file does not limit text length");
    const QStringList old{QStringLiteral("甲"), QStringLiteral("乙")};
    makePlaces(t, true, old);
    LookupListEditor editor(t.db(), t.sink, Places, Place);
    QStringList callerList = old + QStringList{QStringLiteral("编辑")};
    const QStringList before = callerList;
    // The save must fail. The table, the caller's list and the sink's last kind (Error) are then
    // checked.
    QVERIFY(!editor.save(lines, callerList));
    QCOMPARE(stored(t), old);
    QCOMPARE(callerList, before);
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
    // The connection is still usable afterwards.
    QVERIFY(editor.save({QStringLiteral("丙")}, callerList));
    QCOMPARE(stored(t), QStringList{QStringLiteral("丙")});
}

void TestChoiceListEditor::dialogLoadsAndSaves()
{
    QANDOR_TESTDB(t);
    makePlaces(t, true, {QStringLiteral("甲"), QStringLiteral("乙")});
    QStringList callerList;
    // The dialog takes callerList by reference together with the table and field names. The title
    // is expected to be built from the table name.
    ChoiceListEditorDialog dlg(t.db(), t.sink, callerList, Places, Place);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("编辑存放位置信息"));
    auto *memo = dlg.findChild<QPlainTextEdit *>(QStringLiteral("DataList"));
    QVERIFY(memo);
    QCOMPARE(memo->toPlainText(), QStringLiteral("甲\n乙"));

    // A failing save keeps the dialog open with the operator's text.
    memo->setPlainText(QStringLiteral("丙\nBAD"));
    // After a refused save the result must not be Accepted and the memo text is kept for the
    // operator.
    dlg.save();
    QVERIFY(dlg.result() != QDialog::Accepted);
    QCOMPARE(memo->toPlainText(), QStringLiteral("丙\nBAD"));
    QCOMPARE(stored(t), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));

    // The trailing newline yields an empty last line, which must not become a row.
    memo->setPlainText(QStringLiteral("丙\n丁\n"));
    dlg.save();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(stored(t), (QStringList{QStringLiteral("丙"), QStringLiteral("丁")}));
    QCOMPARE(callerList, (QStringList{QStringLiteral("丙"), QStringLiteral("丁"), QStringLiteral("编辑")}));
}

QTEST_MAIN(TestChoiceListEditor)
#include "tst_choicelisteditor.moc"
