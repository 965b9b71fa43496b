/*
 * Qt tests for ReaderTypeBook and its screens: the order in which a save's checks refuse input,
 * names with quotes surviving storage, renames carrying readers and open loans, refused deletes,
 * editor widget rules, exact money round trips and when escape asks. Each test builds a database
 * with QANDOR_TESTDB and createDelivered, then drives the book or a dialog. t.sink records each
 * message and supplies queued answers. Data-driven tests pair a _data slot with QFETCH columns.
 */
#include "readers/readertypes.h"
#include "readers/readertypeeditordialog.h"
#include "readers/readertypesscreen.h"
#include "readers/readerwidgets.h"
#include "support/escapecheck.h"
#include "support/testdb.h"
#include "support/writeprobesink.h"
#include "widgets/datagrid.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Builds a type that passes every check, with limit "有" and 12 months, so each checksInOrder row
// can break only the fields it names.
ReaderType validType(const QString &name)
{
    ReaderType t;
    t.name = name;
    t.deposit = Money::fromYuan(50);
    t.bookCount = 3;
    t.bookDays = 30;
    t.bookRent = Money::fromFen(10);
    t.bookFine = Money::fromFen(20);
    t.magazineCount = 2;
    t.magazineDays = 7;
    t.limitFlag = QStringLiteral("有");
    t.months = 12;
    return t;
}

// Saves a valid new type of each name; false at the first refusal.
bool saveTypes(ReaderTypeBook &book, std::initializer_list<ReaderType *> types)
{
    // The second argument true marks a new type; edits pass false plus the name the type was
    // loaded under.
    for (ReaderType *type : types)
        if (!book.save(*type, true))
            return false;
    return true;
}

// Runs a single-value query and reads its first value as an int; used for row counts.
int count(Database &db, const QString &sql, const QVariantList &binds = {})
{
    return db.scalar(sql, binds).toInt();
}
} // namespace

// QtTest runs these private slots in declaration order and pairs each X_data slot with X
// automatically.
class TestReaderTypes : public QObject {
    Q_OBJECT
private slots:
    void checksInOrder_data();
    void checksInOrder();
    void hostileNameRoundTrips();
    void renameCarriesReadersAndOpenLoans();
    void deleteRefusedWhileInUse();
    void deleteRefusedByOpenLoans_data();
    void deleteRefusedByOpenLoans();
    void refusalsLeaveOtherDesksFree_data();
    void refusalsLeaveOtherDesksFree();
    void editorRules();
    void moneySurvivesAnUnchangedEdit();
    void escapeAsksOnlyAfterChanges_data();
    void escapeAsksOnlyAfterChanges();
};

void TestReaderTypes::checksInOrder_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    // The duplicate row pads an existing name with spaces, so the refusal shows the name is
    // trimmed before the check. The bookCount row also zeroes the days, so getting a single
    // message proves the count is checked first.
    QTest::newRow("empty name") << u"name"_qs << u"类型名称不能为空值!"_qs;
    QTest::newRow("existing name") << u"dup"_qs << u"当前输入的类型名称已存在，请输入其他名称!"_qs;
    QTest::newRow("book count") << u"bookCount"_qs << u"图书可借数量不能小于1!"_qs;
    QTest::newRow("book days") << u"bookDays"_qs << u"图书可借天数不能小于1!"_qs;
    QTest::newRow("magazine count") << u"magazineCount"_qs << u"期刊可借数量不能小于1!"_qs;
    QTest::newRow("magazine days") << u"magazineDays"_qs << u"期刊可借天数不能小于1!"_qs;
    QTest::newRow("limit text") << u"limit"_qs << u"有效期限限制数据输入不合法,您可以直接从下拉框中选择相应数据!"_qs;
    QTest::newRow("validity zero") << u"months"_qs << u"当前有效期不能为零或者小于零的值，请检查有效期值是否合法!"_qs;
    // A prepaid type with validity 0 fails on the validity before price and quota.
    QTest::newRow("prepaid, validity first") << u"prepaidMonths"_qs
                                             << u"当前有效期不能为零或者小于零的值，请检查有效期值是否合法!"_qs;
    // Price and quota rows each set only the other value, leaving the tested one at its default of
    // zero.
    QTest::newRow("prepaid price") << u"price"_qs << u"当前包租金不能为零或者小于零的值，请检查包租金是否合法!"_qs;
    QTest::newRow("prepaid quota") << u"quota"_qs << u"当前包租量不能为零或者小于零的值，请检查包租量是否合法!"_qs;
}

void TestReaderTypes::checksInOrder()
{
    QFETCH(QString, field);
    QFETCH(QString, message);
    QANDOR_TESTDB(t);
    t.createDelivered();
    ReaderTypeBook book(t.db(), t.sink);
    ReaderType existing = validType(u"学生"_qs);
    QVERIFY(book.save(existing, true));

    ReaderType ty = validType(u"教师"_qs);
    // Each branch breaks only what its row tests, starting from a type that would otherwise save.
    if (field == u"name") ty.name = u"   "_qs;
    if (field == u"dup") ty.name = u" 学生 "_qs;
    if (field == u"bookCount") { ty.bookCount = 0; ty.bookDays = 0; }
    if (field == u"bookDays") ty.bookDays = 0;
    if (field == u"magazineCount") ty.magazineCount = -1;
    if (field == u"magazineDays") ty.magazineDays = 0;
    if (field == u"limit") ty.limitFlag = u"永久"_qs;
    if (field == u"months") ty.months = 0;
    if (field == u"prepaidMonths") { ty.prepaid = true; ty.months = 0; }
    if (field == u"price") { ty.prepaid = true; ty.prepaidQuota = 10; }
    if (field == u"quota") { ty.prepaid = true; ty.prepaidPrice = Money::fromYuan(100); }

    // Clears the messages left by saving the existing type, so the comparison below sees only this
    // refusal.
    t.sink.clear();
    QVERIFY(!book.save(ty, true));
    // Exactly one message: the first failing check stops the save.
    QCOMPARE(t.sink.texts(), QStringList{message});
    QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);
    // Only the first type is stored, so a refusal writes no row.
    QCOMPARE(count(t.db(), u"select count(*) from 读者类型"_qs), 1);
}

void TestReaderTypes::hostileNameRoundTrips()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    ReaderTypeBook book(t.db(), t.sink);
    // The name mixes quotes, LIKE wildcards, a comment marker and a statement separator; it must
    // come back unchanged from find.
    const QString hostile = u"O'Brien\"%_--;drop table 读者类型"_qs;
    ReaderType ty = validType(hostile);
    ty.prepaid = true;
    ty.prepaidPrice = Money::fromFen(12345);
    ty.prepaidQuota = 20;
    QVERIFY(book.save(ty, true));
    const auto back = book.find(hostile);
    QVERIFY(back);
    QCOMPARE(back->name, hostile);
    QCOMPARE(back->prepaidPrice, Money::fromFen(12345));
    QVERIFY(back->prepaid);
    QCOMPARE(back->months, 12);
    // The same name again is refused, not doubled.
    ReaderType again = validType(hostile);
    QVERIFY(!book.save(again, true));
    QCOMPARE(t.sink.lastText(), u"当前输入的类型名称已存在，请输入其他名称!"_qs);
    // Validity "无" stores 0 months whatever the editor held.
    ReaderType noLimit = validType(u"临时"_qs);
    noLimit.limitFlag = u"无"_qs;
    noLimit.months = 5;
    QVERIFY(book.save(noLimit, true));
    QCOMPARE(book.find(u"临时"_qs)->months, 0);
}

void TestReaderTypes::renameCarriesReadersAndOpenLoans()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    ReaderTypeBook book(t.db(), t.sink);
    ReaderType a = validType(u"学生"_qs);
    ReaderType other = validType(u"教师"_qs);
    QVERIFY(saveTypes(book, {&a, &other}));
    Database &db = t.db();
    // Gives 学生 one reader, one open and one returned book loan, and one open magazine loan; 教师
    // keeps its own reader.
    db.exec(u"insert into 读者资料 (编号,姓名,类型,状态) values ('0001','甲','学生','正常')"_qs);
    db.exec(u"insert into 读者资料 (编号,姓名,类型,状态) values ('0002','乙','教师','正常')"_qs);
    db.exec(u"insert into 图书借阅信息 (状态,读者类型,读者编号) values ('未还','学生','0001')"_qs);
    db.exec(u"insert into 图书借阅信息 (状态,读者类型,读者编号) values ('已还','学生','0001')"_qs);
    db.exec(u"insert into 期刊借阅信息 (状态,读者类型,读者编号) values ('未还','学生','0001')"_qs);

    // Renaming onto another type's name is refused (the name is the key).
    ReaderType clash = a;
    clash.name = u"教师"_qs;
    // An edit passes the old name so the book can find the stored row while the type's name
    // changes.
    QVERIFY(!book.save(clash, false, u"学生"_qs));
    QCOMPARE(t.sink.lastText(), u"当前输入的类型名称已存在，请输入其他名称!"_qs);

    ReaderType renamed = a;
    renamed.name = u"大学生"_qs;
    renamed.bookCount = 5;
    QVERIFY(book.save(renamed, false, u"学生"_qs));
    QCOMPARE(count(db, u"select count(*) from 读者资料 where 类型='大学生'"_qs), 1);
    QCOMPARE(count(db, u"select count(*) from 读者资料 where 类型='教师'"_qs), 1);
    QCOMPARE(count(db, u"select count(*) from 图书借阅信息 where 读者类型='大学生' and 状态='未还'"_qs), 1);
    QCOMPARE(count(db, u"select count(*) from 期刊借阅信息 where 读者类型='大学生'"_qs), 1);
    // Returned loans keep the name they were lent under.
    QCOMPARE(count(db, u"select count(*) from 图书借阅信息 where 读者类型='学生' and 状态='已还'"_qs), 1);
    QCOMPARE(book.find(u"大学生"_qs)->bookCount, 5);

    // An edit from a stale copy (another desk renamed it meanwhile) is refused.
    ReaderType stale = a;
    stale.bookCount = 9;
    QVERIFY(!book.save(stale, false, u"学生"_qs));
    QCOMPARE(book.find(u"大学生"_qs)->bookCount, 5);
}

void TestReaderTypes::deleteRefusedWhileInUse()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    ReaderTypeBook book(t.db(), t.sink);
    ReaderType used = validType(u"学生"_qs);
    ReaderType unused = validType(u"访客"_qs);
    QVERIFY(saveTypes(book, {&used, &unused}));
    t.db().exec(u"insert into 读者资料 (编号,姓名,类型) values ('0001','甲','学生')"_qs);

    // A null selection is refused before any question is asked.
    QVERIFY(!book.remove(nullptr));
    QCOMPARE(t.sink.lastText(), u"当前读者类型数据为空,没有可以删除的对象!"_qs);

    t.sink.clear();
    // With no queued answer the sink answers yes: the confirmation comes first, then the in-use
    // refusal. The same default lets the delete below succeed.
    QVERIFY(!book.remove(&used));
    QCOMPARE(t.sink.entries.first().text, u"是否确定要删除当前选中的类型名称为:[学生]的读者类型数据?"_qs);
    QVERIFY(t.sink.lastText().contains(u"不能删除"_qs));
    QVERIFY(book.find(u"学生"_qs));

    // The queued false answers the confirmation, so the unused type survives this call.
    t.sink.answers.enqueue(false); // "No" keeps it
    QVERIFY(!book.remove(&unused));
    QVERIFY(book.find(u"访客"_qs));
    QVERIFY(book.remove(&unused));
    QVERIFY(!book.find(u"访客"_qs));
}

void TestReaderTypes::deleteRefusedByOpenLoans_data()
{
    QTest::addColumn<QString>("loanTable");
    QTest::addColumn<QString>("loanState");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("open book loan") << u"图书借阅信息"_qs << u"未还"_qs << false;
    QTest::newRow("open magazine loan") << u"期刊借阅信息"_qs << u"未还"_qs << false;
    QTest::newRow("returned book loan") << u"图书借阅信息"_qs << u"已还"_qs << true;
    QTest::newRow("returned magazine loan") << u"期刊借阅信息"_qs << u"已还"_qs << true;
}

// A type no reader holds any more is still in use while loans lent under it are open.
void TestReaderTypes::deleteRefusedByOpenLoans()
{
    QFETCH(QString, loanTable);
    QFETCH(QString, loanState);
    QFETCH(bool, deleted);
    QANDOR_TESTDB(t);
    t.createDelivered();
    ReaderTypeBook book(t.db(), t.sink);
    // A quote and a wildcard in the name show the in-use check matches it exactly. Its message
    // then reports 0 readers and 1 open loan.
    ReaderType type = validType(u"O'Brien \"%"_qs);
    QVERIFY(saveTypes(book, {&type}));
    // The loan names the type through bound values. Only the state column, open or returned,
    // decides the outcome.
    t.db().exec(u"insert into "_qs + loanTable + u" (状态,读者类型,读者编号) values (?,?,'0001')"_qs, {loanState, type.name});
    QCOMPARE(book.remove(&type), deleted);
    // The type is gone exactly when remove reported success.
    QCOMPARE(!book.find(type.name), deleted);
    if (!deleted)
        QCOMPARE(t.sink.lastText(), u"当前读者类型[O'Brien \"%]仍有0位读者、1笔未还借阅在使用，不能删除！请先将这些读者改为其他类型。"_qs);
}

void TestReaderTypes::refusalsLeaveOtherDesksFree_data()
{
    QTest::addColumn<bool>("save"); // false: delete
    QTest::addColumn<QString>("refusal");
    QTest::newRow("delete of a type in use") << false
                                             << u"当前读者类型[学生]仍有1位读者、0笔未还借阅在使用，不能删除！请先将这些读者改为其他类型。"_qs;
    QTest::newRow("save of a type renamed at another desk") << true << u"当前读者类型已被其他操作员修改或删除，请刷新列表后重试!"_qs;
}

// While the refusal is on the screen, another desk saves a reader of the
// type: the refusing desk has rolled back first, so nothing waits.
void TestReaderTypes::refusalsLeaveOtherDesksFree()
{
    QFETCH(bool, save);
    QFETCH(QString, refusal);
    QANDOR_TESTDB(t);
    t.createDelivered();
    ReaderType type = validType(u"学生"_qs);
    {
        ReaderTypeBook setup(t.db(), t.sink);
        QVERIFY(saveTypes(setup, {&type}));
    }
    t.db().exec(u"insert into 读者资料 (编号,姓名,类型) values ('0001','甲','学生')"_qs);
    // The probe's update sets 包租量 to its own value, so it touches the type's row without changing
    // any data. blockedWhile must stay empty for the test to pass.
    WriteProbeSink sink(t, u"update 读者类型 set 包租量=包租量 where ID=?"_qs, {type.id});
    QVERIFY(sink.ready());
    ReaderTypeBook book(t.db(), sink);
    if (save) {
        // Renames the row behind the book, so saving under the old name 学生 is refused as stale.
        t.db().exec(u"update 读者类型 set 类型名称='学生甲' where ID=?"_qs, {type.id});
        type.bookCount = 9;
        QVERIFY(!book.save(type, false, u"学生"_qs));
    } else {
        QVERIFY(!book.remove(&type));
    }
    QCOMPARE(sink.record.lastText(), refusal);
    QCOMPARE(sink.blockedWhile, QStringList());
    // 图书可借数量 is still 3 on either path: the refused save's bookCount of 9 was never written.
    QCOMPARE(count(t.db(), u"select count(*) from 读者类型 where ID=? and 图书可借数量=3"_qs, {type.id}), 1);
}

void TestReaderTypes::editorRules()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    ReaderTypeEditorDialog dlg(t.db(), t.sink, nullptr);
    auto *flag = dlg.findChild<QComboBox *>(u"LimitFlag"_qs);
    auto *months = dlg.findChild<QSpinBox *>(u"TimeLimit"_qs);
    auto *prepaid = dlg.findChild<QCheckBox *>(u"FixedRentCheck"_qs);
    auto *price = dlg.findChild<MoneyEdit *>(u"FixedRent"_qs);
    auto *quota = dlg.findChild<QSpinBox *>(u"FixedNum"_qs);
    // A new dialog starts with limit "无" and the months, price and quota fields disabled.
    QCOMPARE(flag->currentText(), u"无"_qs);
    QVERIFY(!months->isEnabled());
    QVERIFY(!price->isEnabled() && !quota->isEnabled());

    // Checking prepaid forces limit "有" and locks the combo. Unchecking clears price and quota and
    // returns the limit to "无".
    prepaid->setChecked(true);
    QCOMPARE(flag->currentText(), u"有"_qs);
    QVERIFY(!flag->isEnabled());
    QVERIFY(months->isEnabled() && price->isEnabled() && quota->isEnabled());
    price->setValue(88.8);
    quota->setValue(30);
    prepaid->setChecked(false);
    QCOMPARE(price->money(), Money());
    QCOMPARE(quota->value(), 0);
    QCOMPARE(flag->currentText(), u"无"_qs);

    // Switching the limit back to "无" zeroes the months and disables the field again, matching
    // what the book stores for "无".
    flag->setCurrentText(u"有"_qs);
    months->setValue(6);
    flag->setCurrentText(u"无"_qs);
    QCOMPARE(months->value(), 0);
    QVERIFY(!months->isEnabled());

    // Save through the dialog: the list shows the new type.
    dlg.findChild<QLineEdit *>(u"TypeName"_qs)->setText(u"成人"_qs);
    // Counts and days of 4 satisfy the at-least-1 checks, so the save succeeds.
    for (const char *n : {"BRN_limit", "BRD_limit", "MRN_limit", "MRD_limit"})
        dlg.findChild<QSpinBox *>(QString::fromLatin1(n))->setValue(4);
    // 0.3 yuan is read back below as 30 fen.
    dlg.findChild<MoneyEdit *>(u"BD_Rent"_qs)->setValue(0.3);
    QVERIFY(dlg.saveType());
    // The screen is built after the save, so its grid loads the one stored type and selects it.
    ReaderTypesScreen list(t.db(), t.sink);
    QCOMPARE(list.grid()->model()->rowCount(), 1);
    QVERIFY(list.currentType());
    QCOMPARE(list.currentType()->bookRent, Money::fromFen(30));

    // Editing through the list screen with an empty list says so.
    t.db().exec(u"delete from 读者类型"_qs);
    // Reloads the list after the rows were deleted behind the screen, so editType sees it empty.
    list.openTypeList();
    t.sink.clear();
    list.editType();
    QCOMPARE(t.sink.lastText(), u"当前读者类型数据为空,没有可以修改的对象!"_qs);
}

void TestReaderTypes::moneySurvivesAnUnchangedEdit()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    ReaderTypeBook book(t.db(), t.sink);
    ReaderType type;
    type.name = u"日租"_qs;
    type.bookCount = type.bookDays = type.magazineCount = type.magazineDays = 3;
    // 0.1250 has four decimals, but the editor shows three below, so a trailing zero does not
    // count toward the field's decimals.
    type.bookRent = *Money::parse(u"0.1250"_qs);
    type.bookFine = *Money::parse(u"0.125"_qs);
    type.deposit = *Money::parse(u"20.5"_qs);
    QVERIFY(book.save(type, true));

    // Opened and saved as it is: every amount stays exactly what it was.
    const ReaderType stored = *book.find(u"日租"_qs);
    ReaderTypeEditorDialog dlg(t.db(), t.sink, &stored);
    auto *rent = dlg.findChild<MoneyEdit *>(u"BD_Rent"_qs);
    QCOMPARE(rent->decimals(), 3); // 0.125: as many decimals as the value has
    QVERIFY(dlg.saveType());
    const ReaderType again = *book.find(u"日租"_qs);
    // Saving unchanged must not round any amount. 0.1250 and 0.125 stay equal, and 20.5 equals
    // 20.50.
    QCOMPARE(again.bookRent, *Money::parse(u"0.1250"_qs));
    QCOMPARE(again.bookFine, *Money::parse(u"0.125"_qs));
    QCOMPARE(again.deposit, *Money::parse(u"20.50"_qs));

    // A changed amount is written as typed.
    ReaderTypeEditorDialog edit(t.db(), t.sink, &again);
    // 0.2 yuan typed into the field is stored as 20 fen.
    edit.findChild<MoneyEdit *>(u"BD_Rent"_qs)->setValue(0.2);
    QVERIFY(edit.saveType());
    QCOMPARE(book.find(u"日租"_qs)->bookRent, Money::fromFen(20));
}

void TestReaderTypes::escapeAsksOnlyAfterChanges_data()
{
    addEscapeColumns();
    // Columns in QFETCH order: editing, field typed into, answer, asked, closed. Untouched dialogs
    // close without asking. After typing, a no keeps the dialog open and a yes closes it.
    QTest::newRow("new, untouched") << false << QString() << true << false << true;
    QTest::newRow("existing, untouched") << true << QString() << true << false << true;
    QTest::newRow("name typed, kept") << false << u"TypeName"_qs << false << true << false;
    QTest::newRow("days typed, thrown away") << true << u"BRD_limit"_qs << true << true << true;
    QTest::newRow("deposit typed, kept") << true << u"Foregift"_qs << false << true << false;
}

void TestReaderTypes::escapeAsksOnlyAfterChanges()
{
    QFETCH(bool, editing);
    QFETCH(QString, typeInto);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QANDOR_TESTDB(t);
    t.createDelivered();
    ReaderTypeBook book(t.db(), t.sink);
    ReaderType type = validType(u"学生"_qs);
    QVERIFY(book.save(type, true));
    const ReaderType stored = *book.find(u"学生"_qs);

    ReaderTypeEditorDialog dlg(t.db(), t.sink, editing ? &stored : nullptr);
    pressEscape(dlg, t.sink, typeInto, answer, asked, closed);
    // A failed check inside pressEscape only returns from that helper, so this test stops here
    // too.
    if (QTest::currentTestFailed())
        return;
    // Escape never saves: whatever was typed, only the one type stored at the start exists.
    QCOMPARE(count(t.db(), u"select count(*) from 读者类型"_qs), 1);
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestReaderTypes)
#include "tst_readertypes.moc"
