/*
 * Checks the shared hub helpers in isolation: ISBN conversion, record-position parsing, class-tree
 * codes and files, status colours, date arithmetic, panel layout, call-number generation and
 * several database lookups. Pure functions are driven by _data tables, with each row naming the
 * rule it pins down. Database tests take a fresh database from QANDOR_TESTDB and lay down the
 * delivered schema and seed rows with createDelivered. They then insert their own rows and compare
 * the helper's result. Several rows put apostrophes into keys to check that lookups still match
 * such values.
 */
#include "app/hubservices.h"
#include "data/gbk.h"
#include "data/schema.h"
#include "circulation/deskcommon.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

class TestHubServices : public QObject {
    Q_OBJECT
private slots:
    void isbnTo13_data();
    void isbnTo13();
    void parseRecordPosition_data();
    void parseRecordPosition();
    void treeCode_data();
    void treeCode();
    void treeCodeWithoutSelection();
    void colorByStatus_data();
    void colorByStatus();
    void monthsLater_data();
    void monthsLater();
    void escapeAndCard();
    void arrangeToolPanel();
    void classTreeRoundTripInGbk();
    void classTreeToleratesDeepJump();
    void makeCallNumber_data();
    void makeCallNumber();
    void loansAndHolders();
    void readerLookups();
    void loadSysParameter();
    void serverDate();
};

void TestHubServices::isbnTo13_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // A check digit that does not verify leaves the input with only its hyphens removed, whether
    // it has 10 or 13 digits.
    QTest::newRow("10 digits, wrong X check: kept") << QStringLiteral("7-5063-2512-X") << QStringLiteral("750632512X");
    QTest::newRow("13 digits, wrong check: kept") << QStringLiteral("978-7-5063-2512-0") << QStringLiteral("9787506325120");
    QTest::newRow("10 digits with X check") << QStringLiteral("0-8044-2957-X") << QStringLiteral("9780804429573");
    // A valid ISBN-10 gains the 978 prefix and a new check digit: 978711107127 has the weighted
    // sum 97, and 10 - 7 gives 3.
    QTest::newRow("10 digits") << QStringLiteral("7-111-07127-1") << QStringLiteral("9787111071273");
    QTest::newRow("blanks around") << QStringLiteral("  7111071271 ") << QStringLiteral("9787111071273");
    // A valid 13-digit number, here with check digit 0, is returned as it is.
    QTest::newRow("check digit 0") << QStringLiteral("9787111071280") << QStringLiteral("9787111071280");
    // Any letter other than a final X returns the input untouched, hyphens included, unlike a bad
    // check digit, which still loses its hyphens.
    QTest::newRow("letter kept: unchanged") << QStringLiteral("7-11A-07127-1") << QStringLiteral("7-11A-07127-1");
    // Empty input gives the string 0, not an empty string.
    QTest::newRow("empty") << QString() << QStringLiteral("0");
}

void TestHubServices::isbnTo13()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(qandor::isbnTo13(in), out);
}

void TestHubServices::parseRecordPosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    // The numbers after 第 and 共 are found anywhere in the text; an unreadable or absent number
    // falls back to 1.
    QTest::newRow("page text") << QStringLiteral("第 3 条记录(共 25 条)") << 3 << 25;
    QTest::newRow("around other text") << QStringLiteral("书目：第 12 条记录(共 140 条)  下一条") << 12 << 140;
    QTest::newRow("unreadable current") << QStringLiteral("第 x 条记录(共 25 条)") << 1 << 25;
    QTest::newRow("no total") << QStringLiteral("第 7 条记录") << 7 << 1;
    QTest::newRow("empty") << QString() << 1 << 1;
}

void TestHubServices::parseRecordPosition()
{
    QFETCH(QString, text);
    QFETCH(int, current);
    QFETCH(int, total);
    // Both outputs start at -5, so a row passes only if the function writes each of them,
    // including the fallbacks; note that total comes before current in the call.
    int t = -5, c = -5;
    qandor::parseRecordPosition(text, t, c);
    QCOMPARE(c, current);
    QCOMPARE(t, total);
}

void TestHubServices::treeCode_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("pairCode");
    QTest::addColumn<QString>("pairName");
    // The code is the trimmed text before the first dash, or the whole trimmed text when there is
    // none. The name is everything after the first dash, so later dashes stay in it; without a
    // dash both pair outputs are cleared.
    QTest::newRow("code-name") << QStringLiteral("TP311-程序设计") << QStringLiteral("TP311") << QStringLiteral("TP311") << QStringLiteral("程序设计");
    QTest::newRow("no dash") << QStringLiteral(" TP311 ") << QStringLiteral("TP311") << QString() << QString();
    QTest::newRow("first dash splits") << QStringLiteral(" I247-小说-长篇 ") << QStringLiteral("I247") << QStringLiteral("I247")
                                       << QStringLiteral("小说-长篇");
}

void TestHubServices::treeCode()
{
    QFETCH(QString, node);
    QFETCH(QString, code);
    QFETCH(QString, pairCode);
    QFETCH(QString, pairName);
    QTreeWidget tree;
    // A sibling node comes first, so the test shows that the current item, not the first node, is
    // the one read.
    new QTreeWidgetItem(&tree, QStringList{QStringLiteral("A-其他")});
    auto *item = new QTreeWidgetItem(&tree, QStringList{node});
    tree.setCurrentItem(item);
    QCOMPARE(getTreeCode(&tree), code);
    // Both outputs are preset to x to prove they are overwritten, including being cleared in the
    // no-dash row.
    QString c = QStringLiteral("x"), n = QStringLiteral("x");
    getTreeCodeAndName(&tree, c, n);
    QCOMPARE(c, pairCode);
    QCOMPARE(n, pairName);
}

void TestHubServices::treeCodeWithoutSelection()
{
    QTreeWidget tree;
    new QTreeWidgetItem(&tree, QStringList{QStringLiteral("A-其他")});
    // With no current item, both helpers return empty values instead of falling back to the first
    // node.
    tree.setCurrentItem(nullptr);
    tree.clearSelection();
    QCOMPARE(getTreeCode(&tree), QString());
    QString c = QStringLiteral("x"), n = QStringLiteral("x");
    getTreeCodeAndName(&tree, c, n);
    QVERIFY(c.isEmpty() && n.isEmpty());
}

void TestHubServices::colorByStatus_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QColor>("color");
    // The words form a comma list whose entries are trimmed. The first to fourth matching entries
    // give green, blue, red and dark red, and no match gives black.
    const QString readers = QStringLiteral("正常, 过期 ,挂失,注销");
    QTest::newRow("first") << QStringLiteral("正常") << readers << QColor(0, 128, 0);
    QTest::newRow("second, item trimmed") << QStringLiteral("过期") << readers << QColor(0, 0, 255);
    QTest::newRow("third") << QStringLiteral("挂失") << readers << QColor(255, 0, 0);
    QTest::newRow("fourth") << QStringLiteral("注销") << readers << QColor(128, 0, 0);
    QTest::newRow("not found") << QStringLiteral("等待") << readers << QColor(0, 0, 0);
    // A Null entry never matches, even the text Null, yet it still holds its place, so 借出 in third
    // place is red.
    QTest::newRow("placeholder never matches") << QStringLiteral("Null") << QStringLiteral("在馆,Null,借出,Null") << QColor(0, 0, 0);
    QTest::newRow("third after placeholder") << QStringLiteral("借出") << QStringLiteral("在馆,Null,借出,Null") << QColor(255, 0, 0);
}

void TestHubServices::colorByStatus()
{
    QFETCH(QString, text);
    QFETCH(QString, words);
    QFETCH(QColor, color);
    QCOMPARE(qandor::colorByStatus(text, words), color);
}

void TestHubServices::monthsLater_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("to");
    // The result is the date the given number of months later, plus one more day. An end-of-month
    // day is first clamped to the target month's last day, which is why one month after a 31st
    // lands on the 1st of the following month. With zero months the date still moves by one day.
    QTest::newRow("plain") << QDate(2009, 5, 1) << 12 << QDate(2010, 5, 2);
    QTest::newRow("month end clamps, then a day") << QDate(2009, 1, 31) << 1 << QDate(2009, 3, 1);
    QTest::newRow("leap year") << QDate(2008, 1, 31) << 1 << QDate(2008, 3, 1);
    QTest::newRow("zero months") << QDate(2009, 12, 31) << 0 << QDate(2010, 1, 1);
}

void TestHubServices::monthsLater()
{
    QFETCH(QDate, from);
    QFETCH(int, months);
    QFETCH(QDate, to);
    QCOMPARE(qandor::monthsLater(months, from), to);
}

void TestHubServices::escapeAndCard()
{
    // Each straight apostrophe is replaced by a typographic closing quote rather than being
    // doubled.
    QCOMPARE(escapeQuotes(QStringLiteral("O'Brien's")), QStringLiteral("O’Brien’s"));
    QString card;
    // readCard reports success and yields the fixed value 9939 here.
    QVERIFY(readCard(card));
    QCOMPARE(card, QStringLiteral("9939"));
    // Month, day, hour and minute are zero-padded to two digits, with a Chinese unit character
    // after each part.
    QCOMPARE(nowText(QDateTime(QDate(2009, 5, 1), QTime(8, 5))), QStringLiteral("2009年05月01日 08时05分"));
}

void TestHubServices::arrangeToolPanel()
{
    QWidget panel;
    panel.resize(300, 40);
    auto *label = new QLabel(&panel);
    label->setGeometry(60, 5, 80, 20);
    auto *a = new QWidget(&panel);
    a->setGeometry(0, 5, 50, 20);
    auto *b = new QWidget(&panel);
    b->setGeometry(0, 5, 40, 20);
    // The label moves to x 10. The widgets are right-aligned 10 pixels in from the panel's right
    // edge, each to the left of the previous one with a 10-pixel gap. Here a, 50 wide, spans 240
    // to 289, and b, 40 wide, ends just before 230.
    qandor::arrangeToolPanel(&panel, label, {a, b});
    QCOMPARE(label->x(), 10);
    QCOMPARE(a->geometry().right() + 1, 290);
    QCOMPARE(b->geometry().right() + 1, a->x() - 10);
}

void TestHubServices::classTreeRoundTripInGbk()
{
    QTreeWidget tree;
    auto *a = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("A-马克思主义")});
    auto *a1 = new QTreeWidgetItem(a, QStringList{QStringLiteral("A1-马克思著作")});
    new QTreeWidgetItem(a1, QStringList{QStringLiteral("A11-选集")});
    new QTreeWidgetItem(&tree, QStringList{QStringLiteral("TP311-程序设计")});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BFA.dat"));
    // Each node becomes one line indented with one tab per depth and ended by CRLF, and the file
    // is written in GBK.
    QVERIFY(saveClassTree(&tree, file));

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString expected = QStringLiteral("A-马克思主义\r\n\tA1-马克思著作\r\n\t\tA11-选集\r\nTP311-程序设计\r\n");
    QCOMPARE(bytes, toGbk(expected));
    // The GBK bytes must differ from the UTF-8 form, so a writer that fell back to UTF-8 would
    // fail here.
    QVERIFY(bytes != expected.toUtf8());
    QVERIFY(bytes.startsWith(QByteArray("A-\xC2\xED", 4))); // 马 in GBK

    QTreeWidget back;
    // The existing node shows that loading replaces the tree's contents instead of appending to
    // them.
    new QTreeWidgetItem(&back, QStringList{QStringLiteral("旧节点")});
    QVERIFY(loadClassTree(&back, file));
    QCOMPARE(back.topLevelItemCount(), 2);
    QCOMPARE(back.topLevelItem(0)->text(0), QStringLiteral("A-马克思主义"));
    QCOMPARE(back.topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("A11-选集"));
    QCOMPARE(back.topLevelItem(1)->text(0), QStringLiteral("TP311-程序设计"));
    QCOMPARE(back.topLevelItem(1)->childCount(), 0);
    // Serialising the reloaded tree gives the original bytes, so saving and loading round-trip
    // exactly.
    QCOMPARE(classTreeBytes(&back), bytes);
    // A missing file makes loadClassTree return false.
    QVERIFY(!loadClassTree(&back, dir.filePath(QStringLiteral("missing.dat"))));
}

void TestHubServices::classTreeToleratesDeepJump()
{
    QTreeWidget tree;
    // A line indented three levels directly under a top-level node becomes its direct child
    // instead of failing, the blank line is skipped, and the last line needs no CRLF.
    classTreeFromBytes(&tree, toGbk(QStringLiteral("A-甲\r\n\t\t\tA1-乙\r\n\r\nB-丙")));
    QCOMPARE(tree.topLevelItemCount(), 2);
    QCOMPARE(tree.topLevelItem(0)->child(0)->text(0), QStringLiteral("A1-乙"));
    QCOMPARE(tree.topLevelItem(1)->text(0), QStringLiteral("B-丙"));
}

void TestHubServices::makeCallNumber_data()
{
    QTest::addColumn<QString>("classCode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("isbn");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("callNumber");
    // The serial is one above the highest existing 种次号 of the class, and the call number joins the
    // class code and the serial with a slash.
    QTest::newRow("class without books") << QStringLiteral("TP311") << QStringLiteral("新书") << QStringLiteral("9787111071273") << 1
                                         << QStringLiteral("TP311/1");
    QTest::newRow("next serial of the class") << QStringLiteral("I247") << QStringLiteral("新书") << QStringLiteral("9787111071273") << 13
                                              << QStringLiteral("I247/13");
    // The class code is trimmed for the serial lookup but used untrimmed in the call number.
    QTest::newRow("class code trimmed for the highest serial") << QStringLiteral(" I247 ") << QStringLiteral("新书") << QString() << 13
                                                                << QStringLiteral(" I247 /13");
    // A book with the same title and the same ISBN reuses that copy's serial 5 and its call
    // number; the same title with another ISBN gets the next serial instead.
    QTest::newRow("another copy shares the call number") << QStringLiteral("I247") << QStringLiteral("O'Brien's \"tale\" --")
                                                         << QStringLiteral("9787506325127") << 5 << QStringLiteral("I247/5");
    QTest::newRow("same title, other ISBN") << QStringLiteral("I247") << QStringLiteral("O'Brien's \"tale\" --")
                                            << QStringLiteral("9780000000002") << 13 << QStringLiteral("I247/13");
}

void TestHubServices::makeCallNumber()
{
    QFETCH(QString, classCode);
    QFETCH(QString, title);
    QFETCH(QString, isbn);
    QFETCH(int, serial);
    QFETCH(QString, callNumber);
    QANDOR_TESTDB(t);
    t.createDelivered();
    const QString sql = QStringLiteral("insert into 图书资料 (图书编号,图书名称,分类号,种次号,索书号,标准ISBN) values (?,?,?,?,?,?)");
    // The title mixes an apostrophe, double quotes and --, so the title match must handle
    // characters that are special in SQL.
    t.db().exec(sql, {QStringLiteral("00001"), QStringLiteral("O'Brien's \"tale\" --"), QStringLiteral("I247"), 5, QStringLiteral("I247/5"),
                      QStringLiteral("9787506325127")});
    t.db().exec(sql, {QStringLiteral("00002"), QStringLiteral("旧书"), QStringLiteral("I247"), 12, QStringLiteral("I247/12"), QString()});
    // A copy without a serial must not hide the highest one.
    t.db().exec(sql, {QStringLiteral("00003"), QStringLiteral("无种次"), QStringLiteral("I247"), QVariant(), QVariant(), QString()});
    // The serial starts at -1 and the call number empty, so every row confirms that both are
    // written.
    int s = -1;
    QString c;
    qandor::makeCallNumber(t.db(), classCode, title, s, c, isbn);
    QCOMPARE(s, serial);
    QCOMPARE(c, callNumber);
}

void TestHubServices::loansAndHolders()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // Only 未还 rows count as loans; the reader number is trimmed, and book and magazine loans are
    // kept in separate tables.
    const QString sql = QStringLiteral("insert into 图书借阅信息 (状态,读者编号,图书编号) values (?,?,?)");
    t.db().exec(sql, {QStringLiteral("未还"), QStringLiteral("R'1"), QStringLiteral("00012")});
    t.db().exec(sql, {QStringLiteral("未还"), QStringLiteral("R'1"), QStringLiteral("00013")});
    t.db().exec(sql, {QStringLiteral("已还"), QStringLiteral("R'1"), QStringLiteral("00014")});
    t.db().exec(sql, {QStringLiteral("已还"), QStringLiteral("R2"), QStringLiteral("00012")});
    t.db().exec(QStringLiteral("insert into 期刊借阅信息 (状态,读者编号,期刊编号) values (?,?,?)"),
                {QStringLiteral("未还"), QStringLiteral("R2"), QStringLiteral("M001")});
    using DeskSql::ItemKind;
    QCOMPARE(DeskSql::loanCount(t.db(), ItemKind::Book, QStringLiteral(" R'1 ")), 2);
    QCOMPARE(DeskSql::loanCount(t.db(), ItemKind::Book, QStringLiteral("R2")), 0);
    QCOMPARE(DeskSql::loanCount(t.db(), ItemKind::Magazine, QStringLiteral("R2")), 1);
    QCOMPARE(DeskSql::loanCount(t.db(), ItemKind::Magazine, QStringLiteral("R'1")), 0);

    // holder returns the reader of an open loan for the trimmed item number; an item with only
    // returned loans, or a blank number, gives an empty string.
    QCOMPARE(DeskSql::holder(t.db(), ItemKind::Book, QStringLiteral(" 00012 ")), QStringLiteral("R'1"));
    QCOMPARE(DeskSql::holder(t.db(), ItemKind::Book, QStringLiteral("00014")), QString());
    QCOMPARE(DeskSql::holder(t.db(), ItemKind::Book, QStringLiteral("  ")), QString());
    QCOMPARE(DeskSql::holder(t.db(), ItemKind::Magazine, QStringLiteral("M001")), QStringLiteral("R2"));
}

void TestHubServices::readerLookups()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // The embedded zero byte checks that the photo comes back as whole binary data rather than
    // being cut at the first NUL.
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0" "photo") + '\0' + QByteArray("bytes");
    t.db().exec(QStringLiteral("insert into 读者资料 (编号,姓名,照片) values (?,?,?)"), {QStringLiteral("0001"), QStringLiteral("甲"), jpeg});
    t.db().exec(QStringLiteral("insert into 读者资料 (编号,姓名) values (?,?)"), {QStringLiteral("0002"), QStringLiteral("乙")});
    // Three cases are told apart: a reader with a photo, a reader without one (a value that is
    // present but empty), and no such reader (no value at all).
    QCOMPARE(loadReaderPhoto(t.db(), QStringLiteral(" 0001 ")).value_or(QByteArray()), jpeg);
    const auto none = loadReaderPhoto(t.db(), QStringLiteral("0002"));
    QVERIFY(none.has_value() && none->isEmpty());
    QVERIFY(!loadReaderPhoto(t.db(), QStringLiteral("0003")).has_value());

    // A type name containing an apostrophe still matches, and an unknown type counts as not
    // rental.
    t.db().exec(QStringLiteral("insert into 读者类型 (类型名称,包租) values (?,?)"), {QStringLiteral("包租'户"), true});
    t.db().exec(QStringLiteral("insert into 读者类型 (类型名称,包租) values (?,?)"), {QStringLiteral("普通"), false});
    QVERIFY(isRentalType(t.db(), QStringLiteral("包租'户")));
    QVERIFY(!isRentalType(t.db(), QStringLiteral("普通")));
    QVERIFY(!isRentalType(t.db(), QStringLiteral("不存在")));
}

void TestHubServices::loadSysParameter()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // B_FrontMark comes back trimmed while CardTitle keeps its blanks; B_Length and
    // AutoMagazineOutTimeWarn, which this update leaves alone, read as 5 and true.
    t.db().exec(QStringLiteral("update SysParameter set B_FrontMark=?,R_Length=?,PageSize=?,CardTitle=?,AutoBookOutTimeWarn=?,"
                               "AutoCreateReaderNum=?"),
                {QStringLiteral(" BK "), 7, 30, QStringLiteral(" 读者证 "), false, true});
    SysParams p;
    // PageSize is preset to -1, so the assertion proves it was read from the row.
    p.PageSize = -1;
    qandor::loadSysParameter(t.db(), p);
    QCOMPARE(p.B_FrontMark, QStringLiteral("BK"));
    QCOMPARE(p.R_Length, 7);
    QCOMPARE(p.B_Length, 5);
    QCOMPARE(p.PageSize, 30);
    QCOMPARE(p.CardTitle, QStringLiteral(" 读者证 "));
    QVERIFY(!p.AutoBookOutTimeWarn);
    QVERIFY(p.AutoMagazineOutTimeWarn);
    QVERIFY(p.AutoCreateReaderNum);

    // With the SysParameter row deleted, the loader overwrites the earlier values with fixed
    // defaults: page size 100, reader number length 4, automatic reader numbers off, warnings on,
    // card title 借书证, and the schema's default card back text.
    t.db().exec(QStringLiteral("delete from SysParameter"));
    qandor::loadSysParameter(t.db(), p);
    QCOMPARE(p.PageSize, 100);
    QCOMPARE(p.R_Length, 4);
    QVERIFY(!p.AutoCreateReaderNum);
    QVERIFY(p.AutoBookOutTimeWarn);
    QCOMPARE(p.CardTitle, QStringLiteral("借书证"));
    QCOMPARE(p.CardBackInfor, Schema::defaultCardBackInfor());
}

void TestHubServices::serverDate()
{
    QANDOR_TESTDB(t);
    // The date must be valid and within one day of the local date whatever the backend; with the
    // SQLite file it is exactly today's local midnight.
    const QDateTime dt = qandor::serverDate(t.db());
    QVERIFY(dt.isValid());
    QVERIFY(qAbs(dt.date().daysTo(QDate::currentDate())) <= 1);
    if (!t.server())
        QCOMPARE(dt, QDate::currentDate().startOfDay());
}

// Creates the application object that the QTreeWidget and QWidget tests need.
QTEST_MAIN(TestHubServices)
#include "tst_hubservices.moc"
