/*
 * Checks reader records: the validity-end and status rules, and ReaderBook's save, load, remove
 * and password reset against a test database. It also covers the reader editor dialog, the manager
 * screen's list, type tree and delete, and the photo-capture dialog. The Fixture lays three reader
 * types, fixes the book's today and reads the type names that save is given. Many cases open a
 * second connection as another desk and change rows between a load and a save. They show that save
 * and remove act on the row as it stands and that a refusal leaves no lock behind.
 */
#include "readers/readerbook.h"
#include "readers/passwordslip.h"
#include "data/readerpassword.h"
#include "support/pdfcheck.h"
#include "readers/readerwidgets.h"
#include "readers/readereditordialog.h"
#include "readers/readermanagerscreen.h"
#include "readers/photocapturedialog.h"
#include "reports/columnchooserdialog.h"
#include "reports/listscreenparts.h"
#include "support/escapecheck.h"
#include "support/testdb.h"
#include "support/writeprobesink.h"
#include "widgets/datagrid.h"
#include "widgets/datebox.h"
#include "widgets/pictures.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace qandor;
using namespace qandor::test;

namespace {
// The deposit is given in yuan and defaults to 20. A prepaid type also gets a 100-yuan prepaid fee
// and a quota of 10, any other type 0 and 0.
void addType(Database &db, const QString &name, const QString &limit, int months, bool prepaid, int depositYuan = 20)
{
    db.exec(u"insert into 读者类型 (类型名称,办证押金,期限限制,有效期限,包租,包租金,包租量) values (?,?,?,?,?,?,?)"_qs,
            {name, QVariant::fromValue(Money::fromYuan(depositYuan)), limit, months, prepaid,
             QVariant::fromValue(Money::fromYuan(prepaid ? 100 : 0)), prepaid ? 10 : 0});
}

// A minimal reader with a number, a fixed name, a type and an issue day, enough to pass save's
// checks when the type exists.
Reader baseReader(const QString &number, const QString &type)
{
    Reader r;
    r.number = number;
    r.name = u"张三"_qs;
    r.type = type;
    r.createDay = QDate(2024, 1, 31);
    return r;
}

struct Fixture {
    // The member initialiser builds book on t.db() before the body calls createDelivered and adds
    // the types.
    explicit Fixture(TestDb &t) : t(t), book(t.db(), t.sink, NumberRule{true, 4})
    {
        t.createDelivered();
        addType(t.db(), u"学生"_qs, u"有"_qs, 1, false);
        addType(t.db(), u"包租户"_qs, u"有"_qs, 12, true);
        // This type name carries a quote, a double quote and a percent sign. It has no time limit
        // and a 5-yuan deposit, so it tests both escaping and the unlimited path.
        addType(t.db(), u"O'Brien\"%"_qs, u"无"_qs, 0, false, 5);
        // A fixed today makes new readers' issue day, and with it their end dates, independent of
        // the clock.
        book.setToday(QDate(2024, 6, 1));
        // types plays the list the editor offers. The save cases below show that a type missing
        // from the table is refused even when this list still holds it.
        types = book.typeNames();
    }
    TestDb &t;
    ReaderBook book;
    QStringList types;
};
} // namespace

class TestReaders : public QObject {
    Q_OBJECT
private slots:
    void validityEnd_data();
    void validityEnd();
    void statusRule_data();
    void statusRule();
    void savePathsAndHostileText();
    void checksAndDuplicates();
    void saveActsOnTheRowAsItIsNow();
    void twoDesksSameNumber();
    void editorFlowAndPhotoRoundTrip();
    void managerListsFiltersAndDeletes();
    void deleteRefusedByOpenLoans_data();
    void deleteRefusedByOpenLoans();
    void deleteWaitsForALendInProgress();
    void refusalsLeaveOtherDesksFree_data();
    void refusalsLeaveOtherDesksFree();
    void editorFromTheKeyboard();
    void datesTypedInPlace_data();
    void datesTypedInPlace();
    void unreadableDateRefusesTheSave();
    void escapeAsksOnlyAfterChanges_data();
    void escapeAsksOnlyAfterChanges();
    void cameraWithoutDevice();
    void editorSaveKeepsTheStoredPassword_data();
    void editorSaveKeepsTheStoredPassword();
    void resetGivesAOneTimeCode();
};

void TestReaders::validityEnd_data()
{
    QTest::addColumn<QDate>("base");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("expected");
    // These rows match adding the months with the day clamped to the month's end, then one day.
    // For example, 31 January plus one month clamps to 28 or 29 February, and the next day is 1
    // March in both kinds of year; 10 May plus 12 months gives 11 May.
    QTest::newRow("31 Jan leap year") << QDate(2024, 1, 31) << 1 << QDate(2024, 3, 1);
    QTest::newRow("31 Jan common year") << QDate(2023, 1, 31) << 1 << QDate(2023, 3, 1);
    QTest::newRow("12 months") << QDate(2023, 5, 10) << 12 << QDate(2024, 5, 11);
    QTest::newRow("31 Dec + 2") << QDate(2024, 12, 31) << 2 << QDate(2025, 3, 1);
    QTest::newRow("29 Feb + 12") << QDate(2024, 2, 29) << 12 << QDate(2025, 3, 1);
}

void TestReaders::validityEnd()
{
    QFETCH(QDate, base);
    QFETCH(int, months);
    QFETCH(QDate, expected);
    // Besides the bare rule, applyTypeTerms is checked. A limited type sets the same end date and
    // its deposit; an unlimited type clears the end date; no type at all zeroes the deposit and
    // marks the reader unlimited.
    QCOMPARE(readerValidityEnd(base, months), expected);
    ReaderType ty;
    ty.limitFlag = u"有"_qs;
    ty.months = months;
    ty.deposit = Money::fromYuan(30);
    Reader r;
    applyTypeTerms(r, ty, base);
    QCOMPARE(r.endDay, expected);
    QCOMPARE(r.deposit, Money::fromYuan(30));
    ty.limitFlag = u"无"_qs;
    // The same reader is reused, so this call must clear the end date the limited type set just
    // before.
    applyTypeTerms(r, ty, base);
    QVERIFY(!r.endDay.isValid());
    applyTypeTerms(r, std::nullopt, base);
    QCOMPARE(r.deposit, Money());
    QCOMPARE(r.limitFlag, u"无"_qs);
}

void TestReaders::statusRule_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("readerPrepaid");
    QTest::addColumn<bool>("typePrepaid");
    QTest::addColumn<QString>("expected");
    // today matches the date statusRule passes in. An end equal to today counts as not ended: the
    // "expired, moved to today" row becomes 正常.
    const QDate past(2024, 5, 1), future(2024, 7, 1), today(2024, 6, 1);
    // Only the loss and cancellation screens lift or set these, with a log entry.
    QTest::newRow("lost, no limit") << u"挂失"_qs << u"无"_qs << QDate() << false << false << u"挂失"_qs;
    QTest::newRow("cancelled, no limit") << u"注销"_qs << u"无"_qs << QDate() << false << false << u"注销"_qs;
    QTest::newRow("lost, moved to a prepaid type") << u"挂失"_qs << u"有"_qs << future << false << true << u"挂失"_qs;
    QTest::newRow("lost, limited") << u"挂失"_qs << u"有"_qs << future << false << false << u"挂失"_qs;
    QTest::newRow("expired, moved to today") << u"过期"_qs << u"有"_qs << today << false << false << u"正常"_qs;
    QTest::newRow("expired, still past") << u"过期"_qs << u"有"_qs << past << false << false << u"过期"_qs;
    QTest::newRow("expired prepaid, future") << u"过期"_qs << u"有"_qs << future << true << true << u"过期"_qs;
    QTest::newRow("expired, no limit") << u"过期"_qs << u"无"_qs << QDate() << true << false << u"正常"_qs;
    // A prepaid type whose reader has no prepaid quota yet goes to 等待. Once the reader is prepaid,
    // 正常 stays.
    QTest::newRow("prepaid type, no quota") << u"正常"_qs << u"有"_qs << future << false << true << u"等待"_qs;
    QTest::newRow("waiting, no limit") << u"等待"_qs << u"无"_qs << QDate() << false << false << u"正常"_qs;
    QTest::newRow("prepaid reader keeps") << u"正常"_qs << u"有"_qs << future << true << true << u"正常"_qs;
    QTest::newRow("waiting, moved to an ordinary type") << u"等待"_qs << u"有"_qs << future << false << false << u"正常"_qs;
    // Moved to an ordinary type, a waiting reader becomes 正常, or 过期 if the end date is already
    // past.
    QTest::newRow("waiting, ordinary type, card ended") << u"等待"_qs << u"有"_qs << past << false << false << u"过期"_qs;
}

void TestReaders::statusRule()
{
    QFETCH(QString, current);
    QFETCH(QString, limit);
    QFETCH(QDate, end);
    QFETCH(bool, readerPrepaid);
    QFETCH(bool, typePrepaid);
    QFETCH(QString, expected);
    QCOMPARE(statusOnSave(current, limit, end, QDate(2024, 6, 1), readerPrepaid, typePrepaid), expected);
}

// Text full of quotes, percent signs, SQL comment marks and a statement separator is saved through
// every text field and loads back unchanged. A new reader gets the default password, the prepaid
// type gives 等待 with an end from the issue day, and an edit leaves the desk's counters as they are
// in the table.
void TestReaders::savePathsAndHostileText()
{
    QANDOR_TESTDB(t);
    Fixture f(t);
    const QString hostile = u"O'Brien\"%_--;'); drop table 读者资料;--"_qs;
    Reader r = f.book.newReader();
    // On an empty table with the four-digit rule, the first number offered is 0001, and the issue
    // day is the book's fixed today.
    QCOMPARE(r.number, u"0001"_qs);
    QCOMPARE(r.createDay, QDate(2024, 6, 1));
    r.name = hostile;
    // The sex field takes only the first ten characters of the text.
    r.sex = hostile.left(10);
    r.type = u"O'Brien\"%"_qs;
    r.department = hostile;
    r.tel = hostile;
    r.email = hostile;
    r.address = hostile;
    r.memo = hostile + u"\n第二行"_qs;
    r.birthDay = QDate(1990, 2, 28);
    // applyType takes the 5-yuan deposit of the hostile-named type. That type is unlimited, so the
    // end date stays invalid after the save.
    f.book.applyType(r);
    QCOMPARE(r.deposit, Money::fromYuan(5));
    // The save arguments are the reader, whether it is being added, the number it had when opened
    // (empty when adding), and the type list.
    QCOMPARE(f.book.save(r, true, {}, f.types), ReaderBook::SaveResult::Saved);
    QVERIFY(r.id > 0);

    const auto back = f.book.load(r.id);
    QVERIFY(back);
    QCOMPARE(back->name, hostile);
    QCOMPARE(back->type, u"O'Brien\"%"_qs);
    QCOMPARE(back->department, hostile);
    QCOMPARE(back->tel, hostile);
    QCOMPARE(back->email, hostile);
    QCOMPARE(back->address, hostile);
    QCOMPARE(back->memo, r.memo);
    QCOMPARE(back->birthDay, QDate(1990, 2, 28));
    QCOMPARE(back->status, u"正常"_qs);
    QVERIFY(!back->endDay.isValid());
    QCOMPARE(t.db().scalar(u"select 密码 from 读者资料 where ID=?"_qs, {r.id}).toString(), defaultReaderPassword());
    // The stored password never appears among the fields a reader list shows.
    QVERIFY(!readerListFields().contains(u"密码"_qs));

    // Prepaid type, reader without quota: "等待"; end date from the issue day (31 Jan + 12 months).
    Reader p = f.book.newReader();
    QCOMPARE(p.number, u"0002"_qs);
    p.name = u"李四"_qs;
    p.type = u"包租户"_qs;
    p.createDay = QDate(2024, 1, 31);
    f.book.applyType(p);
    // 31 January plus 12 months is 31 January, and the extra day gives 1 February.
    QCOMPARE(p.endDay, QDate(2025, 2, 1));
    QCOMPARE(f.book.save(p, true, {}, f.types), ReaderBook::SaveResult::Saved);
    QCOMPARE(f.book.load(p.id)->status, u"等待"_qs);

    // The desk's counters are not overwritten by an edit.
    t.db().exec(u"update 读者资料 set 借阅次数=7,包租=?,当前可用量=3 where ID=?"_qs, {true, p.id});
    Reader edited = *f.book.load(p.id);
    edited.name = u"李四四"_qs;
    t.db().exec(u"update 读者资料 set 借阅次数=8 where ID=?"_qs, {p.id});
    QCOMPARE(f.book.save(edited, false, edited.number, f.types), ReaderBook::SaveResult::Saved);
    const Reader after = *f.book.load(p.id);
    QCOMPARE(after.loans, 8);
    QCOMPARE(after.quotaLeft, 3);
    QCOMPARE(after.status, u"等待"_qs); // prepaid reader: the rule leaves it
    QCOMPARE(after.name, u"李四四"_qs);
}

void TestReaders::saveActsOnTheRowAsItIsNow()
{
    QANDOR_TESTDB(t);
    Fixture f(t);
    Reader r = baseReader(u"0100"_qs, u"学生"_qs);
    r.limitFlag = u"有"_qs;
    r.endDay = QDate(2024, 12, 31);
    QCOMPARE(f.book.save(r, true, {}, f.types), ReaderBook::SaveResult::Saved);
    // One child row in each table that refers to the reader by number, all under the old number
    // 0100.
    t.db().exec(u"insert into 图书借阅信息 (状态,读者编号,图书编号) values ('未还','0100','B1')"_qs);
    t.db().exec(u"insert into 包租充值 (状态,读者编号) values ('有效','0100')"_qs);
    t.db().exec(u"insert into 预定记录 (状态,读者编号,书籍编号,类型) values ('有效','0100','B2','图书')"_qs);

    // The editor is open while another desk reports the card lost.
    Reader edited = *f.book.load(r.id);
    auto other = t.openSecondConnection();
    QVERIFY(other);
    // The other desk reports the card lost after the editor loaded the row. The save must keep 挂失,
    // not the 正常 the editor still holds.
    other->exec(u"update 读者资料 set 状态='挂失' where 编号='0100'"_qs);
    edited.name = u"张三丰"_qs;
    // And the number changes: everything of the reader follows it.
    edited.number = u"0200"_qs;
    // The start number 0100 with a new number 0200 renumbers the reader. Each child table must
    // then hold its row under 0200 and none under 0100.
    QCOMPARE(f.book.save(edited, false, u"0100"_qs, f.types), ReaderBook::SaveResult::Saved);
    QCOMPARE(f.book.load(r.id)->status, u"挂失"_qs);
    for (const char *table : {"图书借阅信息", "包租充值", "预定记录"}) {
        const QString sql = u"select count(*) from "_qs + QString::fromUtf8(table) + u" where 读者编号=?"_qs;
        QCOMPARE(t.db().scalar(sql, {u"0200"_qs}).toInt(), 1);
        QCOMPARE(t.db().scalar(sql, {u"0100"_qs}).toInt(), 0);
    }

    // A waiting prepaid reader topped up meanwhile does not go back to waiting.
    Reader p = baseReader(u"0300"_qs, u"包租户"_qs);
    QCOMPARE(f.book.save(p, true, {}, f.types), ReaderBook::SaveResult::Saved);
    QCOMPARE(f.book.load(p.id)->status, u"等待"_qs);
    Reader open = *f.book.load(p.id);
    // The other desk makes the reader prepaid and 正常 while the editor holds the waiting copy. The
    // status rule must use the table's prepaid flag, or the reader would fall back to 等待.
    other->exec(u"update 读者资料 set 状态='正常',包租=? where 编号='0300'"_qs, {true});
    open.memo = u"备注"_qs;
    QCOMPARE(f.book.save(open, false, open.number, f.types), ReaderBook::SaveResult::Saved);
    QCOMPARE(f.book.load(p.id)->status, u"正常"_qs);

    // A type deleted at another desk after the list was read: refused, nothing written.
    Reader late = baseReader(u"0400"_qs, u"学生"_qs);
    other->exec(u"delete from 读者类型 where 类型名称='学生'"_qs);
    t.sink.clear();
    // The type still sits in f.types but no longer in the table. The save is refused with the
    // "changed or deleted by another operator" message, and no row is written.
    QCOMPARE(f.book.save(late, true, {}, f.types), ReaderBook::SaveResult::Refused);
    QVERIFY(t.sink.lastText().contains(u"已被其他操作员修改或删除"_qs));
    QCOMPARE(t.db().scalar(u"select count(*) from 读者资料 where 编号='0400'"_qs).toInt(), 0);
}

// Each bad input is refused with exactly one message and writes nothing. The bad inputs are a
// blank number, name or type after trimming, an unknown type, a number already taken (also when
// typed with blanks), and renumbering onto another reader's number. Keeping one's own number with
// blanks around it is accepted and stored trimmed.
void TestReaders::checksAndDuplicates()
{
    QANDOR_TESTDB(t);
    Fixture f(t);
    Reader a = baseReader(u"0100"_qs, u"学生"_qs);
    QCOMPARE(f.book.save(a, true, {}, f.types), ReaderBook::SaveResult::Saved);
    Reader b = baseReader(u"0101"_qs, u"学生"_qs);
    QCOMPARE(f.book.save(b, true, {}, f.types), ReaderBook::SaveResult::Saved);

    struct Case {
        Reader r;
        bool adding;
        QString start;
        QString message;
    };
    // Two spaces count as an empty number, so the check trims before testing for empty.
    Reader emptyNo = baseReader(u"  "_qs, u"学生"_qs);
    Reader emptyName = baseReader(u"0200"_qs, u"学生"_qs);
    emptyName.name = u" "_qs;
    Reader emptyType = baseReader(u"0200"_qs, u" "_qs);
    Reader unknownType = baseReader(u"0200"_qs, u"不存在"_qs);
    // The blanks around 0100 are trimmed before the duplicate check, so the message quotes 0100
    // without them.
    Reader dup = baseReader(u" 0100 "_qs, u"学生"_qs);
    Reader renumber = b;
    renumber.number = u"0100"_qs;
    const QList<Case> cases = {
        {emptyNo, true, {}, u"读者编号不能为空值!"_qs},
        {emptyName, true, {}, u"读者姓名不能为空值!"_qs},
        {emptyType, true, {}, u"读者类型不能为空值!"_qs},
        {unknownType, true, {}, u"当前选择的读者类型不存在，请从下拉表中选择正确的读者类型!"_qs},
        {dup, true, {}, u"当前输入的读者编号[0100]已被其他读者使用,请输入其他编号!"_qs},
        {renumber, false, u"0101"_qs, u"当前输入的读者编号[0100]已被其他读者使用,请输入其他编号!"_qs},
    };
    for (Case c : cases) {
        t.sink.clear();
        QCOMPARE(f.book.save(c.r, c.adding, c.start, f.types), ReaderBook::SaveResult::Refused);
        // The list must hold this one message and nothing more, so one bad field never stacks a
        // second refusal.
        QCOMPARE(t.sink.texts(), QStringList{c.message});
    }
    // Still the two readers saved above: no refused case wrote a row.
    QCOMPARE(t.db().scalar(u"select count(*) from 读者资料"_qs).toInt(), 2);
    // Keeping one's own number, even with blanks, is accepted.
    Reader same = b;
    same.number = u" 0101 "_qs;
    QCOMPARE(f.book.save(same, false, u"0101"_qs, f.types), ReaderBook::SaveResult::Saved);
    QCOMPARE(f.book.load(b.id)->number, u"0101"_qs);
}

// Both desks are offered the same next number, since offering reserves nothing. Desk B saves
// first, and desk A's save is refused by the duplicate check. A raw insert of the taken number
// hits the unique index and throws DbError, and numberAfterCollision offers the next free number.
void TestReaders::twoDesksSameNumber()
{
    QANDOR_TESTDB(t);
    Fixture f(t);
    std::unique_ptr<Database> other = t.openSecondConnection();
    QVERIFY(other);
    ReaderBook deskB(*other, t.sink, NumberRule{true, 4});
    Reader a = f.book.newReader();
    Reader b = deskB.newReader();
    QCOMPARE(a.number, b.number);
    a.name = u"甲"_qs;
    a.type = u"学生"_qs;
    b.name = u"乙"_qs;
    b.type = u"学生"_qs;
    QCOMPARE(deskB.save(b, true, {}, f.types), ReaderBook::SaveResult::Saved);

    // Desk A passed its check before B saved: simulate by inserting as the check would see it.
    t.sink.clear();
    Reader late = a;
    // The check sees the number taken now and refuses plainly.
    QCOMPARE(f.book.save(late, true, {}, f.types), ReaderBook::SaveResult::Refused);
    // The unique index refuses what slips past the check; the editor gets the next number.
    QVERIFY_THROWS_EXCEPTION(DbError, t.db().exec(u"insert into 读者资料 (编号) values (?)"_qs, {a.number}));
    // With 0001 taken and width 4, the next free number is 0002.
    const auto offer = numberAfterCollision(t.db(), t.sink, NumberKind::Reader, a.number, 4);
    QCOMPARE(offer, std::optional<QString>(u"0002"_qs));
    QCOMPARE(t.db().scalar(u"select count(*) from 读者资料 where 编号=?"_qs, {a.number}).toInt(), 1);
}

// The editor for a new reader fills the deposit and end date from the type and recomputes the end
// when the issue day changes. It loads and shrinks a photo file, saves and continues to a blank
// reader, and then edits that reader keeping the stored photo bytes and deposit.
void TestReaders::editorFlowAndPhotoRoundTrip()
{
    QANDOR_TESTDB(t);
    Fixture f(t);
    QTemporaryDir dir;
    // A picture file of another size: stored stretched to 100 x 125 JPEG.
    QImage big(400, 300, QImage::Format_RGB32);
    big.fill(Qt::red);
    const QString file = dir.filePath(u"photo.BMP"_qs);
    QVERIFY(big.save(file, "BMP"));

    ReaderEditorDialog dlg(t.db(), t.sink, NumberRule{true, 4}, nullptr);
    // The dialog's book gets the real date, so the expected end date is computed from
    // QDate::currentDate() as well.
    dlg.book().setToday(QDate::currentDate());
    auto *no = dlg.findChild<QLineEdit *>(u"R_NO"_qs);
    QCOMPARE(no->text(), u"0001"_qs);
    // Save-and-continue is shown only when adding, that is when the reader pointer is null.
    QVERIFY(!dlg.findChild<QPushButton *>(u"SaveAndContinu"_qs)->isHidden());
    dlg.findChild<QLineEdit *>(u"R_Name"_qs)->setText(u"王五"_qs);
    dlg.findChild<QComboBox *>(u"R_Type"_qs)->setCurrentText(u"学生"_qs);
    // typeLeft stands for leaving the type box; it is what fills the deposit and end date from the
    // chosen type.
    dlg.typeLeft();
    QCOMPARE(dlg.findChild<MoneyEdit *>(u"R_foregift"_qs)->money(), Money::fromYuan(20));
    QCOMPARE(dlg.findChild<DateBox *>(u"R_EndDay"_qs)->date(),
             readerValidityEnd(QDate::currentDate(), 1));
    // Another issue day recomputes from that day.
    dlg.findChild<DateBox *>(u"R_CreateDay"_qs)->setDate(QDate(2024, 1, 31));
    // 31 January plus one month, plus the day, gives 1 March.
    dlg.createDayLeft();
    QCOMPARE(dlg.findChild<DateBox *>(u"R_EndDay"_qs)->date(), QDate(2024, 3, 1));

    t.sink.clear();
    // Clearing a photo that is already empty only posts the notice.
    dlg.clearPhoto();
    QCOMPARE(t.sink.lastText(), u"当前照片已经为已经为空！"_qs);
    // A missing file is refused and leaves the photo as it was, still empty.
    QVERIFY(!dlg.loadPhotoFile(dir.filePath(u"missing.jpg"_qs)));
    QVERIFY(dlg.loadPhotoFile(file));
    // The 400×300 picture is stored at 100×125 whatever its aspect, as the existing note says.
    QCOMPARE(QImage::fromData(dlg.photo()).size(), QSize(100, 125));
    const QByteArray stored = dlg.photo();

    // After save-and-continue the form shows the next number and no photo, and savedIds keeps the
    // id of the reader just saved.
    QVERIFY(dlg.saveAndContinue());
    // Continue: a fresh reader with the next number and no photo.
    QCOMPARE(no->text(), u"0002"_qs);
    QVERIFY(dlg.photo().isEmpty());
    QCOMPARE(dlg.savedIds().size(), 1);
    const qint64 id = dlg.savedIds().first();
    // The stored photo column holds exactly the bytes the dialog showed, not a second encoding.
    QCOMPARE(t.db().scalar(u"select 照片 from 读者资料 where ID=?"_qs, {id}).toByteArray(), stored);

    // Blob -> screen -> blob: editing and saving keeps the stored bytes.
    const Reader saved = *f.book.load(id);
    ReaderEditorDialog edit(t.db(), t.sink, NumberRule{true, 4}, &saved);
    // Editing a stored reader hides save-and-continue and captions the close button as
    // save-and-exit with the S accelerator.
    QVERIFY(edit.findChild<QPushButton *>(u"SaveAndContinu"_qs)->isHidden());
    QCOMPARE(edit.findChild<QPushButton *>(u"SaveAndClose"_qs)->text(), u"保存退出(&S)"_qs);
    QVERIFY(!edit.findChild<QLabel *>(u"Pic"_qs)->pixmap().isNull());
    // The editor hands back the stored bytes unchanged, not a re-encoded image.
    QCOMPARE(edit.photo(), stored);
    // The deposit was taken at the issue: re-picking a type of another
    // deposit shows and keeps the one taken, and the box takes no typing.
    auto *deposit = edit.findChild<MoneyEdit *>(u"R_foregift"_qs);
    QVERIFY(deposit->isReadOnly());
    edit.findChild<QComboBox *>(u"R_Type"_qs)->setCurrentText(u"O'Brien\"%"_qs);
    edit.typeLeft();
    // The other type's deposit is 5 yuan; the box still shows the 20 taken at the issue.
    QCOMPARE(deposit->money(), Money::fromYuan(20));
    edit.findChild<QComboBox *>(u"R_Type"_qs)->setCurrentText(u"学生"_qs);
    edit.typeLeft();
    QVERIFY(edit.saveAndClose());
    QCOMPARE(t.db().scalar(u"select 照片 from 读者资料 where ID=?"_qs, {id}).toByteArray(), stored);
    QCOMPARE(Money::fromVariant(t.db().scalar(u"select 押金 from 读者资料 where ID=?"_qs, {id})), Money::fromYuan(20));
    // The end date is still the one derived from the issue day, not one from today.
    QCOMPARE(f.book.load(id)->endDay, QDate(2024, 3, 1));
}

// The manager lists readers newest first under a type tree. It filters by the hostile type name,
// refuses to delete a reader with an open loan and deletes one without. After the columns are
// reordered, it still finds the chosen reader by the ID column, and look-up mode hides the writing
// buttons.
void TestReaders::managerListsFiltersAndDeletes()
{
    QANDOR_TESTDB(t);
    Fixture f(t);
    for (int i = 0; i < 3; ++i) {
        Reader r = f.book.newReader();
        r.name = u"读者"_qs + QString::number(i);
        r.type = i == 2 ? u"O'Brien\"%"_qs : u"学生"_qs;
        QCOMPARE(f.book.save(r, true, {}, f.types), ReaderBook::SaveResult::Saved);
    }
    t.db().exec(u"insert into 图书借阅信息 (状态,读者编号) values ('未还','0001')"_qs);

    // The last argument is 100, so all three readers fit on one page.
    ReaderManagerScreen m(t.db(), t.sink, NumberRule{true, 4}, 100);
    QCOMPARE(m.grid()->model()->rowCount(), 3);
    // Column 1 holds the number, and the newest reader, 0003, comes first.
    QCOMPARE(m.grid()->model()->text(0, 1), u"0003"_qs); // newest first
    // The tree holds one root for all types plus one node per type.
    QCOMPARE(m.tree()->topLevelItemCount(), 4);          // 全部类型 + three types

    // The tree filter with a hostile type name.
    QTreeWidgetItem *hostileNode = nullptr;
    for (int i = 0; i < m.tree()->topLevelItemCount(); ++i)
        if (m.tree()->topLevelItem(i)->text(0) == u"O'Brien\"%"_qs)
            hostileNode = m.tree()->topLevelItem(i);
    QVERIFY(hostileNode);
    m.treeNodeChosen(hostileNode);
    QCOMPARE(m.grid()->model()->rowCount(), 1);
    QCOMPARE(m.grid()->model()->text(0, 1), u"0003"_qs);
    m.treeNodeChosen(m.tree()->topLevelItem(0));
    QCOMPARE(m.grid()->model()->rowCount(), 3);

    // A reader with an open loan is not deleted; one without is, after Yes.
    for (int r = 0; r < 3; ++r)
        if (m.grid()->model()->text(r, 1) == u"0001"_qs)
            m.grid()->view()->setCurrentIndex(m.grid()->model()->index(r, 0));
    t.sink.clear();
    m.deleteReader();
    QVERIFY(t.sink.lastText().contains(u"不能删除"_qs));
    QCOMPARE(m.grid()->model()->rowCount(), 3);
    // Row 0 is 0003, the newest, which has no loans.
    m.grid()->view()->setCurrentIndex(m.grid()->model()->index(0, 0));
    m.deleteReader();
    QCOMPARE(m.grid()->model()->rowCount(), 2);
    QCOMPARE(t.db().scalar(u"select count(*) from 读者资料 where 编号='0003'"_qs).toInt(), 0);

    // Reordered columns still act on the reader of the chosen row: the key
    // is found by its name, and the chooser never offers it.
    {
        // The scope makes the column chooser objects go away before the grid is read again.
        DataGridColumns columns(m.grid());
        ColumnChoice choice(columns);
        for (const auto &item : choice.items())
            QVERIFY(item.caption != u"ID"_qs);
        // The number column, at index 1, moves to the far right, and index 2 moves to the front.
        choice.moveRow(1, int(choice.items().size()) - 1); // 编号 to the far right
        choice.moveRow(2, 0);
        QVERIFY(choice.apply());
    }
    // The number ends up second from the right, because the hidden ID column stays last.
    const int numberColumn = m.grid()->model()->columnCount() - 2; // the hidden ID stays last
    for (int r = 0; r < m.grid()->model()->rowCount(); ++r) {
        const QString number = m.grid()->model()->text(r, numberColumn);
        m.grid()->view()->setCurrentIndex(m.grid()->model()->index(r, 0));
        // For each row, currentId must equal the ID the number maps to in the table. So the key is
        // read from the ID column wherever the columns now sit.
        QCOMPARE(m.currentId(), t.db().scalar(u"select ID from 读者资料 where 编号=?"_qs, {number}).toLongLong());
    }

    // Look-up mode hides the writing commands.
    m.setLookupMode(true);
    for (const char *n : {"AddButton", "EditButton", "DelButton"})
        QVERIFY(m.findChild<QToolButton *>(QString::fromLatin1(n))->isHidden());
}

// An unreturned loan in the book table or in the magazine table blocks the delete; a returned
// magazine loan does not.
void TestReaders::deleteRefusedByOpenLoans_data()
{
    QTest::addColumn<QString>("loanTable");
    QTest::addColumn<QString>("loanState");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("open book loan") << u"图书借阅信息"_qs << u"未还"_qs << false;
    QTest::newRow("open magazine loan") << u"期刊借阅信息"_qs << u"未还"_qs << false;
    QTest::newRow("returned magazine loan") << u"期刊借阅信息"_qs << u"已还"_qs << true;
}

void TestReaders::deleteRefusedByOpenLoans()
{
    QFETCH(QString, loanTable);
    QFETCH(QString, loanState);
    QFETCH(bool, deleted);
    QANDOR_TESTDB(t);
    Fixture f(t);
    Reader r = f.book.newReader();
    r.name = u"甲"_qs;
    r.type = u"学生"_qs;
    QCOMPARE(f.book.save(r, true, {}, f.types), ReaderBook::SaveResult::Saved);
    // Each loan row carries only its state and the reader number, so the delete decides on those
    // two columns alone.
    t.db().exec(u"insert into "_qs + loanTable + u" (状态,读者编号) values (?,?)"_qs, {loanState, r.number});
    t.sink.clear();
    QCOMPARE(f.book.remove(&r), deleted);
    QCOMPARE(t.db().scalar(u"select count(*) from 读者资料 where 编号=?"_qs, {r.number}).toInt(), deleted ? 0 : 1);
    if (!deleted)
        QCOMPARE(t.sink.lastText(), u"读者["_qs + r.number + u"]还有1册图书期刊未归还，不能删除！"_qs);
}

void TestReaders::deleteWaitsForALendInProgress()
{
    // A second desk lends to the reader (reader row claimed, loan written,
    // not yet committed) while this desk deletes the reader: the delete
    // waits for the lend and then refuses, never leaving a loan without
    // its reader.
    QANDOR_TESTDB(t);
    Fixture f(t);
    Reader r = f.book.newReader();
    r.name = u"甲"_qs;
    r.type = u"学生"_qs;
    QCOMPARE(f.book.save(r, true, {}, f.types), ReaderBook::SaveResult::Saved);

    // DeskHoldingRows runs this work at a second desk and keeps it uncommitted while this desk
    // deletes. The no-op update claims the reader's row before the loan is written.
    DeskHoldingRows desk(t, [&](Database &db) {
        db.execAffected(u"update 读者资料 set 编号=编号 where ID=?"_qs, {r.id});
        db.exec(u"insert into 图书借阅信息 (状态,读者编号) values ('未还',?)"_qs, {r.number});
    });
    t.sink.clear();
    const bool deleted = f.book.remove(&r);
    // finish() ends the other desk's work and returns its error text, which is empty when that
    // work succeeded.
    const QString deskError = desk.finish();
    QVERIFY2(deskError.isEmpty(), qPrintable(deskError));
    QVERIFY(!deleted);
    QCOMPARE(t.db().scalar(u"select count(*) from 读者资料 where 编号=?"_qs, {r.number}).toInt(), 1);
    QCOMPARE(t.sink.lastText(), u"读者["_qs + r.number + u"]还有1册图书期刊未归还，不能删除！"_qs);
}

void TestReaders::refusalsLeaveOtherDesksFree_data()
{
    // Each row picks which refusal to provoke: a delete blocked by an open loan, or a save whose
    // type has just been deleted.
    QTest::addColumn<bool>("save"); // false: delete
    QTest::newRow("delete of a reader with an open loan") << false;
    QTest::newRow("save after the type was deleted at another desk") << true;
}

// While a refusal is on the screen, another desk writes to the same
// reader: the refusing desk has rolled back first, so nothing waits.
void TestReaders::refusalsLeaveOtherDesksFree()
{
    QFETCH(bool, save);
    QANDOR_TESTDB(t);
    Fixture f(t);
    Reader r = f.book.newReader();
    r.name = u"甲"_qs;
    r.type = u"学生"_qs;
    QCOMPARE(f.book.save(r, true, {}, f.types), ReaderBook::SaveResult::Saved);
    // The probe sink is given a write to the same reader by another desk. blockedWhile lists any
    // message during which that write could not go through.
    WriteProbeSink sink(t, u"update 读者资料 set 借阅次数=借阅次数 where 编号=?"_qs, {r.number});
    QVERIFY(sink.ready());
    // The book shares the main connection but posts to the probe sink, so each refusal it shows
    // sets off the probe write.
    ReaderBook book(t.db(), sink, NumberRule{true, 4});
    book.setToday(QDate(2024, 6, 1));
    QString refusal;
    if (save) {
        t.db().exec(u"delete from 读者类型 where 类型名称=?"_qs, {r.type});
        r.memo = u"改过"_qs;
        QCOMPARE(book.save(r, false, r.number, f.types), ReaderBook::SaveResult::Refused);
        refusal = u"当前选择的读者类型[学生]已被其他操作员修改或删除，请从下拉表中重新选择读者类型!"_qs;
    } else {
        t.db().exec(u"insert into 图书借阅信息 (状态,读者编号) values ('未还',?)"_qs, {r.number});
        QVERIFY(!book.remove(&r));
        refusal = u"读者["_qs + r.number + u"]还有1册图书期刊未归还，不能删除！"_qs;
    }
    QCOMPARE(sink.record.lastText(), refusal);
    // An empty list shows that the refusing desk held nothing while its message was up.
    QCOMPARE(sink.blockedWhile, QStringList());
    QCOMPARE(t.db().scalar(u"select count(*) from 读者资料 where 编号=?"_qs, {r.number}).toInt(), 1);
    if (save)
        QCOMPARE(t.db().scalar(u"select count(*) from 读者资料 where 备注信息=?"_qs, {r.memo}).toInt(), 0);
}

// Keyboard use of the editor: Tab reaches every box, the date boxes included, and then the
// buttons. Enter moves on from a box without pressing a button. Alt+S saves with the type's terms
// even while the focus is still in the type box.
void TestReaders::editorFromTheKeyboard()
{
    QANDOR_TESTDB(t);
    Fixture f(t);
    ReaderEditorDialog dlg(t.db(), t.sink, NumberRule{true, 4}, nullptr);
    dlg.book().setToday(QDate::currentDate());
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));

    // Tab walks every box, the date boxes included, to the buttons.
    auto named = [&dlg]() -> QString {
        // The walk climbs from the focused widget to the first ancestor with a name that does not
        // start with qt_. Inner editors of combo and date boxes are then reported under their
        // box's name.
        for (QWidget *w = QApplication::focusWidget(); w && w != &dlg; w = w->parentWidget())
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"_qs))
                return w->objectName();
        return QString();
    };
    dlg.findChild<QLineEdit *>(u"R_NO"_qs)->setFocus();
    QStringList visited{named()};
    // At most 30 presses, so the walk ends even if the close button is never reached.
    for (int i = 0; i < 30 && visited.last() != u"SaveAndClose"_qs; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (named() != visited.last())
            visited << named();
    }
    for (const char *name : {"R_Name", "R_Type", "R_EndDay", "R_BirthDay", "R_Part", "R_CreateDay", "R_Tel", "R_Email",
                             "R_adr", "R_Memo", "SaveAndContinu", "SaveAndClose"})
        QVERIFY2(visited.contains(QString::fromLatin1(name)), qPrintable(visited.join(u' ')));

    // Enter moves on from a box; it never presses a button the operator did not reach.
    auto *name = dlg.findChild<QLineEdit *>(u"R_Name"_qs);
    name->setFocus();
    name->setText(u"王五"_qs);
    QTest::keyClick(name, Qt::Key_Return);
    // Enter in the name box moves on to the sex box.
    QCOMPARE(named(), u"R_sex"_qs);

    // Alt+S with the type just typed and the focus still in its box: the
    // type's deposit and end date are those saved.
    auto *type = dlg.findChild<QComboBox *>(u"R_Type"_qs);
    type->setFocus();
    type->setCurrentText(u"学生"_qs);
    // QTRY_COMPARE waits while events are processed, since the accelerator's save runs through the
    // event loop.
    QTest::keyClick(&dlg, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(dlg.savedIds().size(), 1);
    QSqlQuery q = t.db().exec(u"select 押金,截止日期 from 读者资料 where ID=?"_qs, {dlg.savedIds().first()});
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(0)), Money::fromYuan(20));
    // The end date is one month from today by the readerValidityEnd rule, so the type's terms were
    // applied without typeLeft being called.
    QCOMPARE(toDate(q.value(1)), readerValidityEnd(QDate::currentDate(), 1));
}

void TestReaders::datesTypedInPlace_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("column");
    // An empty text leaves the box blank, and the column is then stored without a date.
    QTest::addColumn<QString>("typed"); // empty: the box is emptied
    QTest::addColumn<QDate>("stored");  // invalid: stored without a date
    QTest::newRow("birth day, digits into the empty box")
        << u"R_BirthDay"_qs << u"出生日期"_qs << u"19900501"_qs << QDate(1990, 5, 1);
    QTest::newRow("birth day, iso") << u"R_BirthDay"_qs << u"出生日期"_qs << u"1990-05-01"_qs << QDate(1990, 5, 1);
    QTest::newRow("birth day left empty") << u"R_BirthDay"_qs << u"出生日期"_qs << QString() << QDate();
    QTest::newRow("end day over the type's date")
        << u"R_EndDay"_qs << u"截止日期"_qs << u"2026-12-13"_qs << QDate(2026, 12, 13);
    QTest::newRow("end day with slashes") << u"R_EndDay"_qs << u"截止日期"_qs << u"2026/12/3"_qs << QDate(2026, 12, 3);
    QTest::newRow("issue day") << u"R_CreateDay"_qs << u"办证日期"_qs << u"2024/1/31"_qs << QDate(2024, 1, 31);
}

// Each date box takes digits only, ISO form or slashes, typed key by key over a selected and
// deleted old text. The focus stays in the box while typing, then Tab leaves it. The save posts no
// message and stores the date, and the phone and department typed beforehand come through
// unchanged.
void TestReaders::datesTypedInPlace()
{
    QFETCH(QString, box);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QDate, stored);
    QANDOR_TESTDB(t);
    Fixture f(t);
    ReaderEditorDialog dlg(t.db(), t.sink, NumberRule{true, 4}, nullptr);
    dlg.book().setToday(QDate(2024, 6, 1));
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.findChild<QLineEdit *>(u"R_Name"_qs)->setText(u"王五"_qs);
    dlg.findChild<QComboBox *>(u"R_Type"_qs)->setCurrentText(u"学生"_qs);
    dlg.typeLeft();
    dlg.findChild<QComboBox *>(u"R_Part"_qs)->setEditText(u"财务科"_qs);
    dlg.findChild<QLineEdit *>(u"R_Tel"_qs)->setText(u"010-1234"_qs);

    // Typed key by key, as at the desk, then left with Tab.
    auto *date = dlg.findChild<DateBox *>(box);
    date->setFocus();
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    QTest::keyClicks(date, typed);
    // Typing does not move the focus on by itself, so no digit lands in the next box.
    QCOMPARE(QApplication::focusWidget(), date);
    QTest::keyClick(date, Qt::Key_Tab);
    QVERIFY(dlg.saveAndClose());
    QCOMPARE(t.sink.entries.size(), 0);

    QSqlQuery q = t.db().exec(u"select "_qs + column + u",单位部门,联系电话 from 读者资料"_qs);
    QVERIFY(q.next());
    QCOMPARE(toDate(q.value(0)), stored);
    // The neighbouring boxes got none of the date.
    QCOMPARE(q.value(1).toString(), u"财务科"_qs);
    QCOMPARE(q.value(2).toString(), u"010-1234"_qs);
}

// An impossible date refuses the save with a warning that starts with the field's label and the
// typed text. Nothing is written and the text stays as typed, and once it is corrected the save
// stores the date.
void TestReaders::unreadableDateRefusesTheSave()
{
    QANDOR_TESTDB(t);
    Fixture f(t);
    ReaderEditorDialog dlg(t.db(), t.sink, NumberRule{true, 4}, nullptr);
    dlg.book().setToday(QDate(2024, 6, 1));
    dlg.findChild<QLineEdit *>(u"R_Name"_qs)->setText(u"王五"_qs);
    dlg.findChild<QComboBox *>(u"R_Type"_qs)->setCurrentText(u"学生"_qs);
    auto *birth = dlg.findChild<DateBox *>(u"R_BirthDay"_qs);
    birth->setText(u"1990-13-45"_qs);
    QVERIFY(!dlg.saveAndClose());
    QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);
    QVERIFY2(t.sink.lastText().startsWith(u"出生日期“1990-13-45”"_qs), qPrintable(t.sink.lastText()));
    QCOMPARE(t.db().scalar(u"select count(*) from 读者资料"_qs).toInt(), 0);
    // What was typed stays for the operator to mend.
    QCOMPARE(birth->text(), u"1990-13-45"_qs);
    birth->setText(u"1990-12-5"_qs);
    QVERIFY(dlg.saveAndClose());
    QCOMPARE(toDate(t.db().scalar(u"select 出生日期 from 读者资料"_qs)), QDate(1990, 12, 5));
}

void TestReaders::escapeAsksOnlyAfterChanges_data()
{
    // addEscapeColumns sets up the columns fetched below: editing, typeInto, answer, asked and
    // closed.
    addEscapeColumns();
    QTest::newRow("new, untouched") << false << QString() << true << false << true;
    QTest::newRow("existing, untouched") << true << QString() << true << false << true;
    QTest::newRow("phone typed, kept") << true << u"R_Tel"_qs << false << true << false;
    QTest::newRow("phone typed, thrown away") << true << u"R_Tel"_qs << true << true << true;
    QTest::newRow("birth day typed, kept") << false << u"R_BirthDay"_qs << false << true << false;
    QTest::newRow("memo typed, kept") << true << u"R_Memo"_qs << false << true << false;
}

void TestReaders::escapeAsksOnlyAfterChanges()
{
    QFETCH(bool, editing);
    QFETCH(QString, typeInto);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QANDOR_TESTDB(t);
    Fixture f(t);
    Reader r = baseReader(u"R1"_qs, u"学生"_qs);
    QVERIFY(f.book.save(r, true, QString(), f.types) == ReaderBook::SaveResult::Saved);
    const Reader stored = *f.book.load(r.id);
    t.sink.clear();

    ReaderEditorDialog dlg(t.db(), t.sink, NumberRule{true, 4}, editing ? &stored : nullptr);
    // pressEscape optionally types into the named box, presses Escape, answers a question with
    // answer, and checks whether one was asked and whether the dialog closed.
    pressEscape(dlg, t.sink, typeInto, answer, asked, closed);
    // This stops early when the helper has already failed, so the row count below does not add a
    // second, misleading failure.
    if (QTest::currentTestFailed())
        return;
    // Nothing was written either way.
    QCOMPARE(t.db().scalar(u"select count(*) from 读者资料"_qs).toInt(), 1);
}

void TestReaders::cameraWithoutDevice()
{
    // The test machine has no camera: the screen says so and hands nothing back.
    PhotoCaptureDialog dlg;
    // The check only makes sense without a camera, so with one attached the slot is skipped.
    if (dlg.hasCamera())
        QSKIP("a camera is attached");
    QCOMPARE(dlg.findChild<QLabel *>(u"PhotoShow"_qs)->text(), PhotoCaptureDialog::noCameraText());
    QVERIFY(!dlg.findChild<QPushButton *>(u"TakePhoto"_qs)->isEnabled());
    // With no camera, taking a photo hands back no picture.
    dlg.takePhoto();
    QVERIFY(!dlg.picture());
    ensureCameraRegistered();
    // After ensureCameraRegistered, Pictures reports a camera as available even on this machine.
    QVERIFY(Pictures::cameraAvailable());
}

void TestReaders::editorSaveKeepsTheStoredPassword_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("state");
    // An own password and a one-time code are each stored through ReaderPassword's encoders. The
    // default stands for no web login.
    QTest::newRow("own password") << ReaderPassword::storedOwnPassword(u"秘密O'Brien%"_qs) << int(ReaderPassword::State::Own);
    QTest::newRow("one-time code") << ReaderPassword::storedOneTimeCode(u"12345678"_qs) << int(ReaderPassword::State::OneTimeCode);
    QTest::newRow("the default") << defaultReaderPassword() << int(ReaderPassword::State::NoWebLogin);
}

// A new reader gets the default (no web login); an edit, through the
// editor window or the rules, never touches what is stored.
void TestReaders::editorSaveKeepsTheStoredPassword()
{
    QFETCH(QString, stored);
    QFETCH(int, state);
    QANDOR_TESTDB(t);
    Fixture f(t);
    Reader r = f.book.newReader();
    r.name = u"张三"_qs;
    r.type = u"学生"_qs;
    f.book.applyType(r);
    QCOMPARE(f.book.save(r, true, {}, f.types), ReaderBook::SaveResult::Saved);
    const auto password = [&] { return t.db().scalar(u"select 密码 from 读者资料 where ID=?"_qs, {r.id}).toString(); };
    QCOMPARE(password(), defaultReaderPassword());
    QCOMPARE(ReaderPassword::state(password()), ReaderPassword::State::NoWebLogin);

    // The stored value is written straight to the table. Both the book's save and the dialog's
    // save must then leave it untouched.
    t.db().exec(u"update 读者资料 set 密码=? where ID=?"_qs, {stored, r.id});
    Reader edited = *f.book.load(r.id);
    edited.name = u"张三丰"_qs;
    QCOMPARE(f.book.save(edited, false, edited.number, f.types), ReaderBook::SaveResult::Saved);
    QCOMPARE(password(), stored);

    // The window's save, with a changed number.
    const Reader onFile = *f.book.load(r.id);
    ReaderEditorDialog dlg(t.db(), t.sink, NumberRule{true, 4}, &onFile);
    dlg.book().setToday(QDate(2024, 6, 1));
    // The number is changed through the dialog as well, and the password still stays.
    dlg.findChild<QLineEdit *>(u"R_NO"_qs)->setText(u"0099"_qs);
    QVERIFY(dlg.saveAndClose());
    QCOMPARE(password(), stored);
    QCOMPARE(int(ReaderPassword::state(password())), state);
}

// "重置密码": only for a stored reader, after an OK; the code logs in, the
// former password does not, and the slip carries what the reader needs.
void TestReaders::resetGivesAOneTimeCode()
{
    QANDOR_TESTDB(t);
    Fixture f(t);
    Reader r = baseReader(u"0007"_qs, u"学生"_qs);
    r.name = u"O'Brien"_qs;
    f.book.applyType(r);
    QCOMPARE(f.book.save(r, true, {}, f.types), ReaderBook::SaveResult::Saved);
    const QString own = ReaderPassword::storedOwnPassword(u"旧密码123"_qs);
    t.db().exec(u"update 读者资料 set 密码=? where ID=?"_qs, {own, r.id});
    const auto password = [&] { return t.db().scalar(u"select 密码 from 读者资料 where ID=?"_qs, {r.id}).toString(); };

    // A reader not yet saved has nothing to reset.
    t.sink.clear();
    // A reader from newReader has no id yet; the reset returns empty and asks for the reader to be
    // saved first.
    QVERIFY(f.book.resetPassword(f.book.newReader()).isEmpty());
    QCOMPARE(t.sink.lastText(), u"请先保存读者信息，再重置密码！"_qs);

    // Cancelled: nothing changes.
    t.sink.clear();
    // The queued false answers the OK/Cancel question as Cancel. Exactly one entry, the question
    // naming the number and name, is posted, and the password is unchanged.
    t.sink.answers.enqueue(false);
    QVERIFY(f.book.resetPassword(*f.book.load(r.id)).isEmpty());
    QCOMPARE(t.sink.entries.size(), 1);
    QCOMPARE(t.sink.entries.first().kind, RecordingSink::OkCancel);
    QCOMPARE(t.sink.entries.first().text,
             u"重置后，读者[0007 O'Brien]原来的网上图书馆密码将立即失效，系统将生成一个一次性密码交给读者。\r确定要重置该读者的密码吗？"_qs);
    QCOMPARE(password(), own);

    // Through the editor's button.
    const Reader onFile = *f.book.load(r.id);
    ReaderEditorDialog dlg(t.db(), t.sink, NumberRule{true, 4}, &onFile);
    auto *button = dlg.findChild<QPushButton *>(u"B_ResetPassword"_qs);
    QVERIFY(button && !button->isHidden());
    QCOMPARE(button->text(), u"重置密码"_qs);
    std::optional<PasswordSlip> shown;
    // The showCode hook captures the slip, so no window opens during the test.
    dlg.showCode = [&](const PasswordSlip &s) { shown = s; };
    t.sink.clear();
    button->click();
    QVERIFY(shown);
    QCOMPARE(shown->number, u"0007"_qs);
    QCOMPARE(shown->name, u"O'Brien"_qs);
    // The code is eight characters long. It verifies against the new stored value, while the old
    // own password no longer does.
    QCOMPARE(shown->code.size(), 8);
    QCOMPARE(ReaderPassword::state(password()), ReaderPassword::State::OneTimeCode);
    QVERIFY(ReaderPassword::verify(shown->code, password()));
    QVERIFY(!ReaderPassword::verify(u"旧密码123"_qs, password()));

    // The window says the old password no longer works; the slip prints
    // the reader, the code and the notice.
    OneTimeCodeDialog codeWindow(*shown);
    QCOMPARE(codeWindow.findChild<QLabel *>(u"L_Code"_qs)->text(), shown->code);
    bool saysOldIsGone = false;
    for (const QLabel *l : codeWindow.findChildren<QLabel *>())
        saysOldIsGone = saysOldIsGone || l->text().contains(u"原密码已失效"_qs);
    QVERIFY(saysOldIsGone);
    // Setting QANDOR_SHOT_DIR saves a picture of the code window for a look by eye.
    if (!qEnvironmentVariableIsEmpty("QANDOR_SHOT_DIR")) {
        codeWindow.show();
        codeWindow.grab().save(qEnvironmentVariable("QANDOR_SHOT_DIR") + u"/onetimecode.png"_qs);
    }
    // The slip's PDF text is checked only when the PDF tools are present.
    if (pdfToolsPresent()) {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"slip.pdf"_qs);
        QVERIFY(passwordSlipDocument(*shown).writePdf(pdf, 300));
        QString text = pdfText(pdf);
        // pdftotext gives the full-width colon as ":".
        text.remove(QRegularExpression(u"\\s"_qs)).replace(u"："_qs, u":"_qs);
        for (const QString &part : {u"读者编号:0007"_qs, u"读者姓名:O'Brien"_qs, shown->code, PasswordSlipNotice})
            QVERIFY2(text.contains(part), qPrintable(text));
        if (!qEnvironmentVariableIsEmpty("QANDOR_SHOT_DIR"))
            QFile::copy(pdf, qEnvironmentVariable("QANDOR_SHOT_DIR") + u"/slip.pdf"_qs);
    }

    // A new reader's editor has no such button.
    ReaderEditorDialog adding(t.db(), t.sink, NumberRule{true, 4}, nullptr);
    // Only a stored reader has something to reset, so the editor for a new reader hides the
    // button.
    QVERIFY(adding.findChild<QPushButton *>(u"B_ResetPassword"_qs)->isHidden());
}

QTEST_MAIN(TestReaders)
#include "tst_readers.moc"
