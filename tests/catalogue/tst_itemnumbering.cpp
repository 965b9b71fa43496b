/*
 * Tests how the next item number is proposed for books, readers and magazines, and how two
 * connections that propose the same number are kept from both saving it. It also tests how the
 * numbering settings row is made and its lengths kept in range, and what the rule dialog proposes
 * when it closes. nextNumber runs each data row against a fresh database. It inserts the listed
 * numbers in order and deletes as many newest rows by highest id as asked. Then it compares
 * nextItemNumber with proposeItemNumber, which gives nothing when the rule's automatic switch is
 * off.
 */
#include "catalogue/itemnumbering.h"
#include "catalogue/numberingruledialog.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

// Lets NumberKind serve as a column type in the data-driven test.
Q_DECLARE_METATYPE(qandor::NumberKind)

namespace {
// Inserts one number into the kind's table and number column, both named by numberTable and
// numberColumn.
void addNumber(Database &db, NumberKind kind, const QString &number)
{
    db.exec(QStringLiteral("insert into ") + numberTable(kind) + QStringLiteral(" (") + numberColumn(kind)
                + QStringLiteral(") values (?)"),
            {number});
}
} // namespace

class TestItemNumbering : public QObject {
    Q_OBJECT
private slots:
    void nextNumber_data();
    void nextNumber();
    void twoDesksTakingOneNumber();
    void settingsRowIsMadeAndClamped();
    void dialogFromBookEditor();
};

void TestItemNumbering::nextNumber_data()
{
    QTest::addColumn<NumberKind>("kind");
    QTest::addColumn<QStringList>("existing"); // in the order added
    QTest::addColumn<int>("deleteNewest");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");

    // On an empty table counting starts at 1, padded with zeros to the rule's length.
    QTest::newRow("empty book table") << NumberKind::Book << QStringList{} << 0 << 5 << QStringLiteral("00001");
    QTest::newRow("reader after 0041") << NumberKind::Reader << QStringList{u"0040"_qs, u"0041"_qs} << 0 << 4 << QStringLiteral("0042");
    QTest::newRow("reader 0099 width 4") << NumberKind::Reader << QStringList{u"0099"_qs} << 0 << 4 << QStringLiteral("0100");
    // Padding never cuts: 0099 plus one is 100, wider than 2, and comes back whole.
    QTest::newRow("width smaller keeps digits") << NumberKind::Reader << QStringList{u"0099"_qs} << 0 << 2 << QStringLiteral("100");
    // The row added last is the base even when an earlier one is higher, so 2000 plus one gives
    // 02001.
    QTest::newRow("newest row decides, not highest") << NumberKind::Book << QStringList{u"00012"_qs, u"2000"_qs} << 0 << 5
                                                     << QStringLiteral("02001");
    QTest::newRow("hand-typed low after high") << NumberKind::Magazine << QStringList{u"00050"_qs, u"7"_qs} << 0 << 5
                                               << QStringLiteral("00008");
    // Deleting 00003 makes 00002 the newest, so 00003 is offered again.
    QTest::newRow("after deleting the newest") << NumberKind::Magazine << QStringList{u"00001"_qs, u"00002"_qs, u"00003"_qs} << 1
                                               << 5 << QStringLiteral("00003");
    // The stored value is trimmed before counting on, so " 12 " leads to 0013.
    QTest::newRow("blanks around the number") << NumberKind::Reader << QStringList{u" 12 "_qs} << 0 << 4 << QStringLiteral("0013");
    // Imported numbers that are not whole numbers: the highest number of
    // the rule's form goes on; other digit strings (an ISBN-like barcode, a
    // mixed "1A234") do not count.
    QTest::newRow("import after own numbers") << NumberKind::Book
                                              << QStringList{u"00010"_qs, u"00003"_qs, u"U0001"_qs, u"U0002"_qs} << 0 << 5
                                              << QStringLiteral("00011");
    QTest::newRow("reader R-08 after 0007") << NumberKind::Reader << QStringList{u"0007"_qs, u"R-08"_qs} << 0 << 4
                                            << QStringLiteral("0008");
    QTest::newRow("only imported numbers") << NumberKind::Book << QStringList{u"U0001"_qs, u"U0002"_qs} << 0 << 5
                                           << QStringLiteral("00001");
    // The newest value is not a whole number, so the highest five-digit number, 00009, goes on;
    // 123 is a whole number of another length and does not count.
    QTest::newRow("other lengths and mixed ones skipped")
        << NumberKind::Magazine << QStringList{u"00009"_qs, u"9787020002207"_qs, u"1A234"_qs, u"123"_qs, u"期刊-1"_qs} << 0 << 5
        << QStringLiteral("00010");
    // The newest value is too large for a 64-bit integer, so it is passed over and 0031 goes on to
    // 0032.
    QTest::newRow("number too large to count on") << NumberKind::Reader << QStringList{u"0031"_qs, u"99999999999999999999"_qs}
                                                  << 0 << 4 << QStringLiteral("0032");
}

void TestItemNumbering::nextNumber()
{
    QFETCH(NumberKind, kind);
    QFETCH(QStringList, existing);
    QFETCH(int, deleteNewest);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QANDOR_TESTDB(t);
    t.createDelivered();
    for (const QString &n : existing)
        addNumber(t.db(), kind, n);
    for (int i = 0; i < deleteNewest; ++i)
        t.db().exec(QStringLiteral("delete from ") + numberTable(kind) + QStringLiteral(" where id=(select max(id) from ")
                    + numberTable(kind) + QStringLiteral(")"));
    QCOMPARE(nextItemNumber(t.db(), t.sink, kind, length), expected);
    // With the rule on the same number is proposed; with it off nothing is.
    QCOMPARE(proposeItemNumber(t.db(), t.sink, kind, NumberRule{true, length}), std::optional<QString>(expected));
    QCOMPARE(proposeItemNumber(t.db(), t.sink, kind, NumberRule{false, length}), std::nullopt);
    QVERIFY(t.sink.entries.isEmpty());
}

void TestItemNumbering::twoDesksTakingOneNumber()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // A second connection to the same database plays the other desk.
    std::unique_ptr<Database> second = t.openSecondConnection();
    QVERIFY(second);
    addNumber(t.db(), NumberKind::Book, QStringLiteral("00004"));

    // Both desks propose before either saves.
    const QString a = nextItemNumber(t.db(), t.sink, NumberKind::Book, 5);
    const QString b = nextItemNumber(*second, t.sink, NumberKind::Book, 5);
    QCOMPARE(a, QStringLiteral("00005"));
    // Both read 00004 as the newest before either saves, so both propose 00005.
    QCOMPARE(b, a);
    addNumber(*second, NumberKind::Book, b);
    // Another desk also took 00006 meanwhile: the offer must skip it.
    addNumber(*second, NumberKind::Book, QStringLiteral("00006"));

    // Desk A's save is refused by the unique index, not silently doubled.
    QVERIFY_THROWS_EXCEPTION(DbError, addNumber(t.db(), NumberKind::Book, a));
    // Only the second desk's row with 00005 exists after the refused insert.
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 图书资料 where 图书编号=?"), {a}).toInt(), 1);

    // The offer steps past every number already taken, 00006 included, and lands on 00007.
    const auto offer = numberAfterCollision(t.db(), t.sink, NumberKind::Book, a, 5);
    QCOMPARE(offer, std::optional<QString>(QStringLiteral("00007")));
    addNumber(t.db(), NumberKind::Book, *offer);
    // A failure that was not a collision gives no offer.
    QCOMPARE(numberAfterCollision(t.db(), t.sink, NumberKind::Book, QStringLiteral("09999"), 5), std::nullopt);
    QVERIFY(collisionMessage(a, *offer).contains(a) && collisionMessage(a, *offer).contains(*offer));
}

void TestItemNumbering::settingsRowIsMadeAndClamped()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // With the settings table emptied, loading must create the row and report it through created.
    t.db().exec(QStringLiteral("delete from SysParameter"));
    bool created = false;
    NumberingSettings s = loadNumberingSettings(t.db(), &created);
    QVERIFY(created);
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from SysParameter")).toInt(), 1);
    QCOMPARE(s.reader.autoOn, true);
    QCOMPARE(s.reader.length, 4);
    QCOMPARE(s.book.length, 5);
    QCOMPARE(s.magazine.length, 5);
    QCOMPARE(t.db().scalar(QStringLiteral("select R_FrontMark from SysParameter")).toString(), QString());

    // Lengths out of range come back clamped after saving and loading: 0 returns as 1 and 11 as
    // 10, while 7 is kept.
    s.reader = {false, 0};
    s.book = {true, 11};
    s.magazine = {false, 7};
    saveNumberingSettings(t.db(), s);
    const NumberingSettings back = loadNumberingSettings(t.db(), &created);
    QVERIFY(!created);
    QCOMPARE(back.reader.autoOn, false);
    QCOMPARE(back.reader.length, 1);
    QCOMPARE(back.book.length, 10);
    QCOMPARE(back.magazine.autoOn, false);
    QCOMPARE(back.magazine.length, 7);
}

void TestItemNumbering::dialogFromBookEditor()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // The book switch is off and the width is 3, with 041 as the only book number.
    t.db().exec(QStringLiteral("update SysParameter set AutoCreateBookNum=?,B_Length=?"), {false, 3});
    addNumber(t.db(), NumberKind::Book, QStringLiteral("041"));

    NumberingRuleDialog dlg(t.db(), t.sink);
    // With this caller only the book panel stays visible, as the checks below show.
    dlg.setCaller(QStringLiteral("frmAddOrEditBookInfor"), true);
    QStringList proposals;
    int savedCount = 0;
    connect(&dlg, &NumberingRuleDialog::numberProposed, this, [&](const QString &n) { proposals << n; });
    connect(&dlg, &NumberingRuleDialog::saved, this, [&] { ++savedCount; });
    QVERIFY(dlg.loadSettings());
    QVERIFY(dlg.findChild<QGroupBox *>(QStringLiteral("R_Box"))->isHidden());
    QVERIFY(dlg.findChild<QGroupBox *>(QStringLiteral("M_Box"))->isHidden());
    QVERIFY(!dlg.findChild<QGroupBox *>(QStringLiteral("B_Box"))->isHidden());
    QCOMPARE(dlg.findChild<QSpinBox *>(QStringLiteral("B_Length"))->value(), 3);

    // Cancelling still refreshes the proposal, whatever the switch says.
    dlg.reject();
    // 041 plus one at width 3 gives 042, even though the book switch is off.
    QCOMPARE(proposals, QStringList{u"042"_qs});
    QCOMPARE(savedCount, 0);

    // Saving writes every kind (hidden panels too) and proposes with the new width.
    dlg.findChild<QSpinBox *>(QStringLiteral("B_Length"))->setValue(6);
    dlg.findChild<QCheckBox *>(QStringLiteral("R_Auto"))->setChecked(true);
    // reject closed the dialog, so it is opened again before saving.
    dlg.open();
    QVERIFY(dlg.saveAndClose());
    QCOMPARE(savedCount, 1);
    // The new width 6 pads the same next number, 42, to 000042.
    QCOMPARE(proposals.last(), QStringLiteral("000042"));
    QCOMPARE(t.sink.lastText(), QStringLiteral("数据保存成功！"));
    const NumberingSettings s = loadNumberingSettings(t.db());
    QCOMPARE(s.book.length, 6);
    // The reader switch was changed on a hidden panel and was still saved.
    QVERIFY(s.reader.autoOn);
}

QTEST_MAIN(TestItemNumbering)
#include "tst_itemnumbering.moc"
