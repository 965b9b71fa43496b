/*
 * Exercises the magazine editor in two layers: MagazineEditorLogic directly against a test
 * database, and MagazineEditorDialog through its named child widgets. Logic tests call beginAdd
 * first, fill `record` by column name, and set the range fields (checkMany, year, bNum, eNum,
 * overallIndex). They then either inspect rowsToSave or call save and read 期刊资料 back. Refusals and
 * questions are read from the recording sink, usually its last text. Dialog tests build a
 * CatalogueContext that points at the same database and sink, and drive the range, numbering and
 * Esc behaviour through the widgets.
 */
#include "catalogue/magazineeditorlogic.h"
#include "catalogue/magazineeditordialog.h"
#include "data/money.h"
#include "support/escapecheck.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Column names, values and messages are all Chinese literals, so every string goes through UTF-8
// decoding here.
QString s(const char *t) { return QString::fromUtf8(t); }
// Counts every row of 期刊资料, so a refused save can be checked to have written nothing.
int magazineCount(TestDb &t) { return t.db().scalar(s("select count(*) from 期刊资料")).toInt(); }
} // namespace

// Each slot creates its own database with QANDOR_TESTDB and builds the delivered schema, so no
// test sees another's rows.
class TestMagazineEditor : public QObject {
    Q_OBJECT
private slots:
    void issueRange_data();
    void issueRange();
    void rangeRefusals();
    void takenNumberInRangeSavesNothing();
    void recallByIssnAndTitle();
    void plainIssnFilledOnSave();
    void hostileTextRoundTrip();
    void dialogRangeControls();
    void dialogFollowsMagazineRule_data();
    void dialogFollowsMagazineRule();
    void escapeAsksOnlyAfterChanges_data();
    void escapeAsksOnlyAfterChanges();
};

// In the first row, issues 3 to 5 with running index 27 give three records numbered 00001 to
// 00003, titled 2023年第3期 to 2023年第5期, with running indexes 27, 28 and 29. The running index starts
// at `overall` and rises by one per issue.
void TestMagazineEditor::issueRange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("overall");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("issues");
    QTest::addColumn<QStringList>("running");
    QTest::newRow("issues 3 to 5") << 3 << 5 << 27 << QStringList{s("00001"), s("00002"), s("00003")}
                                   << QStringList{s("2023年第3期"), s("2023年第4期"), s("2023年第5期")}
                                   << QStringList{s("27"), s("28"), s("29")};
    QTest::newRow("one issue") << 12 << 12 << 0 << QStringList{s("00001")} << QStringList{s("2023年第12期")}
                               << QStringList{s("0")};
    // 0, 150 and 100000 all lie outside the accepted ranges. The empty lists mark this row for the
    // clamping branch, which inspects rowsToSave and saves nothing.
    QTest::newRow("out of range held") << 0 << 150 << 100000 << QStringList{} << QStringList{} << QStringList{};
}

void TestMagazineEditor::issueRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, overall);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, issues);
    QFETCH(QStringList, running);
    QANDOR_TESTDB(t);
    t.createDelivered();
    // {true, 5} turns automatic numbering on with a width of five digits, which is why the first
    // number is 00001.
    MagazineEditorLogic ed(t.db(), t.sink, {true, 5});
    // Fixes the editor's notion of today, so year-dependent behaviour does not depend on the
    // clock.
    ed.setToday(QDate(2024, 5, 1));
    QVERIFY(ed.beginAdd());
    ed.record.insert(s("期刊名称"), s("读者"));
    ed.record.insert(s("刊期类别"), s("半月刊"));
    ed.record.insert(s("出版日期"), QDate(2023, 1, 1));
    ed.record.insert(s("定价"), QVariant::fromValue(Money::fromFen(500)));
    // Switches the editor from a single record to a range of issues, one record per issue from
    // bNum to eNum.
    ed.checkMany = true;
    ed.year = 2023;
    ed.bNum = from;
    ed.eNum = to;
    ed.overallIndex = overall;
    // rowsToSave builds the records without writing, so the clamped range can be checked without
    // touching the table.
    const QList<EditorRecord> rows = ed.rowsToSave();
    if (numbers.isEmpty()) {
        // 0 -> 1, 150 -> 99, 100000 -> 99999: 99 issues, running 99999 on.
        QCOMPARE(rows.size(), 99);
        QCOMPARE(rows.first().value(s("刊次")).toString(), s("2023年第1期"));
        QCOMPARE(rows.last().value(s("刊次")).toString(), s("2023年第99期"));
        QCOMPARE(rows.first().value(s("总刊次")).toString(), s("99999"));
        return;
    }
    // save writes the whole range; the rows are read back in number order.
    QVERIFY(ed.save());
    // Columns come back in the order listed. Index 4 (标准ISBN) is selected but never compared.
    QSqlQuery q = t.db().exec(s("select 期刊编号,刊次,总刊次,出版日期,标准ISBN,刊期类别,定价,状态 from 期刊资料 order by 期刊编号"));
    for (int i = 0; i < numbers.size(); ++i) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), numbers.at(i));
        QCOMPARE(q.value(1).toString(), issues.at(i));
        QCOMPARE(q.value(2).toString(), running.at(i));
        // Each issue appears on its own date, unknown here.
        QVERIFY(q.value(3).isNull());
        // The fields set once on the record, such as frequency and price, are copied into every
        // issue. Each new issue's status is 在馆.
        QCOMPARE(q.value(5).toString(), s("半月刊"));
        QCOMPARE(Money::fromVariant(q.value(6)), Money::fromFen(500));
        QCOMPARE(q.value(7).toString(), s("在馆"));
    }
    // The table holds exactly the expected issues and nothing else.
    QVERIFY(!q.next());
    // Copy-previous brings the description back for the next run.
    ed.beginAdd();
    // After N saved issues, the next automatic number is N+1 padded to five digits: three saved
    // issues give 00004.
    QCOMPARE(ed.record.value(s("期刊编号")).toString(), QStringLiteral("%1").arg(numbers.size() + 1, 5, 10, QLatin1Char('0')));
    // copyPrior restores the description of the last saved record into the fresh one, title
    // included.
    QVERIFY(ed.copyPrior());
    QCOMPARE(ed.record.value(s("期刊名称")).toString(), s("读者"));
}

// Each refusal returns false, writes a message to the sink and leaves 期刊资料 empty.
void TestMagazineEditor::rangeRefusals()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    MagazineEditorLogic ed(t.db(), t.sink, {true, 5});
    ed.beginAdd();
    ed.record.insert(s("期刊名称"), s("读者"));
    ed.checkMany = true;
    ed.bNum = 6;
    ed.eNum = 2;
    // A start issue (6) above the end issue (2) is refused.
    QVERIFY(!ed.save());
    QVERIFY(t.sink.lastText().contains(s("起始期数不能大于结束期数")));
    ed.bNum = 1;
    // In range mode the magazine number must be purely digits. The issues' numbers are counted up
    // from it, as takenNumberInRangeSavesNothing shows with 00010.
    ed.record.insert(s("期刊编号"), s("Q-1"));
    QVERIFY(!ed.save());
    QVERIFY(t.sink.lastText().contains(s("不是纯数字")));
    ed.record.insert(s("期刊编号"), QString());
    // An empty number gets its own message, checked word for word.
    QVERIFY(!ed.save());
    QCOMPARE(t.sink.lastText(), s("期刊编号不能为空值!"));
    QCOMPARE(magazineCount(t), 0);

    // Unticking resets the range.
    ed.setToday(QDate(2024, 5, 1));
    // resetRange sets the year to today's year and the issue range back to 1..2, with running
    // index 1.
    ed.resetRange();
    QCOMPARE(ed.year, 2024);
    QCOMPARE(ed.bNum, 1);
    QCOMPARE(ed.eNum, 2);
    QCOMPARE(ed.overallIndex, 1);
}

// A range whose derived numbers collide with an existing record is refused as a whole.
void TestMagazineEditor::takenNumberInRangeSavesNothing()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    t.db().exec(s("insert into 期刊资料 (期刊编号,期刊名称) values (?,?)"), {s("00012"), s("别的期刊")});
    MagazineEditorLogic ed(t.db(), t.sink, {true, 5});
    ed.beginAdd();
    ed.record.insert(s("期刊编号"), s("00010"));
    ed.record.insert(s("期刊名称"), s("读者"));
    ed.checkMany = true;
    ed.bNum = 1;
    ed.eNum = 4;
    // Starting at 00010 with issues 1 to 4 gives 00010 to 00013. 00012 is already taken, so the
    // save fails, names that number and leaves only the original row.
    QVERIFY(!ed.save());
    QCOMPARE(t.sink.lastText(), s("期刊编号为[00012]的期刊已经存在，请重新输入！"));
    QCOMPARE(magazineCount(t), 1);
}

// The recall paths reuse earlier records found by ISSN or by title.
void TestMagazineEditor::recallByIssnAndTitle()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    MagazineEditorLogic ed(t.db(), t.sink, {true, 5});
    ed.beginAdd();
    ed.record.insert(s("期刊名称"), s("读者"));
    ed.record.insert(s("标准ISSN"), s("1005-1805"));
    ed.record.insert(s("主编信息"), s("彭长城"));
    ed.record.insert(s("刊次"), s("2024年第1期"));
    // With no range ticked, save writes a single record, and the hyphenated ISSN lands in the
    // 标准ISBN column.
    QVERIFY(ed.save());
    QCOMPARE(t.db().scalar(s("select 标准ISBN from 期刊资料")).toString(), s("1005-1805"));

    MagazineEditorLogic byIssn(t.db(), t.sink, {true, 5});
    byIssn.beginAdd();
    byIssn.record.insert(s("标准ISSN"), s("1005-1805"));
    // A stored record with the same ISSN triggers a question. The recording sink's default answer
    // accepts it, so title and editor are copied in.
    QVERIFY(byIssn.recallByIssn());
    QCOMPARE(t.sink.lastText(), s("从库中检索到拥有相同ISBN号的期刊资料，是否调用其相关信息？"));
    QCOMPARE(byIssn.record.value(s("期刊名称")).toString(), s("读者"));
    QCOMPARE(byIssn.record.value(s("主编信息")).toString(), s("彭长城"));
    // Met again: no question, no restore.
    const int asked = t.sink.entries.size();
    // The same ISSN a second time returns false and adds no sink entry.
    QVERIFY(!byIssn.recallByIssn());
    QCOMPARE(t.sink.entries.size(), asked);

    // The title recall fills the ISSN, so leaving the ISSN box asks nothing.
    MagazineEditorLogic byTitle(t.db(), t.sink, {true, 5});
    byTitle.beginAdd();
    byTitle.record.insert(s("期刊名称"), s("读者"));
    // The title recall copies the ISSN and the issue label from the stored record.
    QVERIFY(byTitle.recallByTitle());
    QCOMPARE(byTitle.record.value(s("标准ISSN")).toString(), s("1005-1805"));
    QCOMPARE(byTitle.record.value(s("刊次")).toString(), s("2024年第1期"));
    // The ISSN now equals one already recalled, so no question is asked. The single extra sink
    // entry is the title recall's own.
    QVERIFY(!byTitle.recallByIssn());
    QCOMPARE(t.sink.entries.size(), asked + 1);
}

// Stores text with quotes, %, _, a backslash, a comment marker and a semicolon in every plain text
// column. Each value is suffixed with its column name, so a value written to the wrong column
// would not compare equal.
void TestMagazineEditor::hostileTextRoundTrip()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    MagazineEditorLogic ed(t.db(), t.sink, {true, 5});
    ed.beginAdd();
    const QString hostile = s("O'Brien \"%_\\ --;");
    for (const QString &c : MagazineEditorLogic::columns()) {
        // Date, money and picture columns cannot hold text, and 期刊编号 is left to automatic
        // numbering.
        if (EditorRecords::isDateColumn(c) || EditorRecords::isMoneyColumn(c) || EditorRecords::isPictureColumn(c)
            || c == s("期刊编号"))
            continue;
        ed.record.insert(c, QString(hostile + c));
    }
    QVERIFY(ed.save());
    MagazineEditorLogic back(t.db(), t.sink, {true, 5});
    // Reopens the first saved id with beginEdit, and every column must read back exactly as it was
    // written.
    QVERIFY(back.beginEdit(ed.lastSavedIds().value(0)));
    for (const QString &c : MagazineEditorLogic::columns())
        QCOMPARE(back.record.value(c), ed.record.value(c));
    back.beginAdd();
    back.record.insert(s("期刊名称"), QString(hostile + s("期刊名称")));
    // A title containing % and _ must still recall its own record by the literal title.
    QVERIFY(back.recallByTitle());
    QCOMPARE(back.record.value(s("标准ISSN")).toString(), hostile + s("标准ISSN"));
}

// The dialog's range controls are disabled until CheckMany is ticked. The year combo offers 11
// years.
void TestMagazineEditor::dialogRangeControls()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    MagazineEditorDialog dlg(ctx);
    QVERIFY(dlg.startAdd());
    QCOMPARE(dlg.windowTitle(), s("添加期刊信息"));
    auto *many = dlg.findChild<QCheckBox *>(s("CheckMany"));
    auto *year = dlg.findChild<QComboBox *>(s("YearEdit"));
    auto *bNum = dlg.findChild<QSpinBox *>(s("BNum"));
    auto *eNum = dlg.findChild<QSpinBox *>(s("ENum"));
    auto *overall = dlg.findChild<QSpinBox *>(s("overall_index"));
    QCOMPARE(year->count(), 11);
    QVERIFY(!bNum->isEnabled());
    many->setChecked(true);
    QVERIFY(bNum->isEnabled() && eNum->isEnabled() && overall->isEnabled() && year->isEnabled());
    // The spin boxes clamp as the logic does: 0 becomes 1 and 100000 becomes 99999.
    bNum->setValue(0);
    QCOMPARE(bNum->value(), 1);
    overall->setValue(100000);
    QCOMPARE(overall->value(), 99999);
    // Index 1 is last year, as the check of 刊次 below confirms.
    year->setCurrentIndex(1);
    bNum->setValue(1);
    eNum->setValue(3);
    // Running index 40 over issues 1 to 3 gives 40, 41 and 42, so the record with 总刊次 42 is issue
    // 3.
    overall->setValue(40);
    dlg.findChild<QLineEdit *>(s("Magazine_Name"))->setText(s("故事会"));
    QVERIFY(dlg.saveAndContinue());
    QCOMPARE(magazineCount(t), 3);
    const QString lastYear = QString::number(QDate::currentDate().year() - 1);
    QCOMPARE(t.db().scalar(s("select 刊次 from 期刊资料 where 总刊次=?"), {s("42")}).toString(), lastYear + s("年第3期"));
    // The next record gets the next free number.
    QCOMPARE(dlg.findChild<QLineEdit *>(s("Magazine_NO"))->text(), s("00004"));
    // Unticking disables the range controls and restores 1, 2 and 1, the same reset as resetRange.
    many->setChecked(false);
    QVERIFY(!bNum->isEnabled());
    QCOMPARE(bNum->value(), 1);
    QCOMPARE(eNum->value(), 2);
    QCOMPARE(overall->value(), 1);
}

// The magazine number follows only the magazine rule. It is empty when that rule is off, and with
// a width of 3 or 7 the first number is 001 or 0000001.
void TestMagazineEditor::dialogFollowsMagazineRule_data()
{
    QTest::addColumn<bool>("bookOn");
    QTest::addColumn<bool>("magazineOn");
    QTest::addColumn<int>("magazineLength");
    QTest::addColumn<QString>("number");
    QTest::newRow("magazine off, book on") << true << false << 5 << QString();
    QTest::newRow("magazine on, book off") << false << true << 3 << s("001");
    QTest::newRow("magazine width") << true << true << 7 << s("0000001");
}

// The magazine editor numbers with AutoCreateMagazineNum and M_Length,
// whatever the book rule says.
void TestMagazineEditor::dialogFollowsMagazineRule()
{
    QFETCH(bool, bookOn);
    QFETCH(bool, magazineOn);
    QFETCH(int, magazineLength);
    QFETCH(QString, number);
    QANDOR_TESTDB(t);
    t.createDelivered();
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    ctx.bookRule = {bookOn, 5};
    ctx.magazineRule = {magazineOn, magazineLength};
    MagazineEditorDialog dlg(ctx);
    QVERIFY(dlg.startAdd());
    QCOMPARE(dlg.findChild<QLineEdit *>(s("Magazine_NO"))->text(), number);
    // The logic's rule mirrors ctx.magazineRule, not ctx.bookRule.
    QCOMPARE(dlg.logic().rule().autoOn, magazineOn);
}

// On save, the ISSN column gets the hyphen-free form 1005-1805 → 10051805, while 标准ISBN keeps the
// form as typed.
void TestMagazineEditor::plainIssnFilledOnSave()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    MagazineEditorLogic ed(t.db(), t.sink, {true, 5});
    QVERIFY(ed.beginAdd());
    ed.record.insert(s("期刊名称"), s("读者"));
    ed.record.insert(s("标准ISSN"), s("1005-1805"));
    QVERIFY(ed.save());
    QCOMPARE(t.db().scalar(s("select ISSN from 期刊资料")).toString(), s("10051805"));
    QCOMPARE(t.db().scalar(s("select 标准ISBN from 期刊资料")).toString(), s("1005-1805"));
}

// The columns come from addEscapeColumns: editing, typeInto, answer, asked and closed. Untouched
// dialogs close without a question. After typing into Magazine_Name a question is asked; answering
// no keeps the dialog open and yes closes it.
void TestMagazineEditor::escapeAsksOnlyAfterChanges_data()
{
    addEscapeColumns();
    QTest::newRow("new, untouched") << false << QString() << true << false << true;
    QTest::newRow("existing, untouched") << true << QString() << true << false << true;
    QTest::newRow("title typed, kept") << false << s("Magazine_Name") << false << true << false;
    QTest::newRow("title typed, thrown away") << true << s("Magazine_Name") << true << true << true;
}

void TestMagazineEditor::escapeAsksOnlyAfterChanges()
{
    QFETCH(bool, editing);
    QFETCH(QString, typeInto);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QANDOR_TESTDB(t);
    t.createDelivered();
    // One existing record gives startEdit something to open, and gives the count check below a
    // known baseline of one.
    t.db().exec(s("insert into 期刊资料 (期刊编号,期刊名称,刊次,状态) values ('00001','读者','2024-01','在馆')"));
    const qint64 id = t.db().scalar(s("select id from 期刊资料")).toLongLong();
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    MagazineEditorDialog dlg(ctx);
    QVERIFY(editing ? dlg.startEdit(id) : dlg.startAdd());
    pressEscape(dlg, t.sink, typeInto, answer, asked, closed);
    // If pressEscape already failed, the row stops before the database check.
    if (QTest::currentTestFailed())
        return;
    // Nothing was written either way.
    QCOMPARE(t.db().scalar(s("select count(*) from 期刊资料")).toInt(), 1);
}

QTEST_MAIN(TestMagazineEditor)
#include "tst_magazineeditor.moc"
