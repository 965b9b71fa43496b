/*
 * Tests the record list screens: seven RecordListScreen descriptions plus the book and magazine
 * CatalogueManagerScreen, all opened on the delivered schema. The checks cover object names,
 * titles, paging with its position label and the sink messages at either end, and newest-first
 * order. They also cover per-page footers, advanced search through the replaceable runSearch hook,
 * status colouring, and export through the chooseExportPath hook. Messages go to the recording
 * sink t.sink, whose defaultAnswer answers any question the screen asks.
 */
#include "catalogue/cataloguemanagerscreen.h"
#include "data/money.h"
#include "reports/recordlists.h"
#include "support/testdb.h"
#include "widgets/datagrid.h"
#include "widgets/gridexport.h"
#include "widgets/pagedlist.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

// A screen of one of the nine descriptions, opened on the test database.
std::unique_ptr<RecordListScreen> openScreen(TestDb &t, int which, int pageSize)
{
    // An index below lists.size() picks a record list, the index equal to it opens the book
    // catalogue manager, and any larger index opens magazines. The data rows use 7 and 8 for the
    // managers.
    const QList<RecordList> lists = recordLists();
    if (which < lists.size())
        return std::make_unique<RecordListScreen>(t.db(), t.sink, recordListDescription(lists.at(which)), pageSize);
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    const auto &kind = which == lists.size() ? CatalogueManager::Kind::books() : CatalogueManager::Kind::magazines();
    return std::make_unique<CatalogueManagerScreen>(ctx, kind, pageSize);
}

// Returns -1 when the screen shows no column for the field.
int columnOf(const RecordListScreen &s, const QString &field)
{
    const auto &cols = s.grid()->model()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).field == field)
            return i;
    return -1;
}

QStringList columnTexts(const RecordListScreen &s, const QString &field)
{
    QStringList out;
    const int c = columnOf(s, field);
    // The model holds only the current page, so this lists that page's rows alone.
    for (int r = 0; r < s.grid()->model()->rowCount(); ++r)
        out << s.grid()->model()->text(r, c);
    return out;
}

void insertBookLoans(Database &db, int count)
{
    // One transaction wraps all the inserts.
    Transaction tx(db);
    // Row i is 已还 when i is odd and 未还 when it is even. Its reader is R(i%3), so 30 rows give ten
    // each to R0, R1 and R2. The book number is zero-padded (B0001…), borrowed days equal i, and
    // the rent is 50 fen (0.50).
    for (int i = 1; i <= count; ++i)
        db.exec(QStringLiteral("insert into 图书借阅信息 (状态,读者编号,图书编号,借阅天数,借阅租金) values (?,?,?,?,?)"),
                {i % 2 ? QStringLiteral("已还") : QStringLiteral("未还"), QStringLiteral("R%1").arg(i % 3),
                 QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), i, QVariant::fromValue(Money::fromFen(50))});
    tx.commit();
}

} // namespace

class TestRecordLists : public QObject {
    Q_OBJECT
private slots:
    void eachScreenOpensPagesAndExports_data();
    void eachScreenOpensPagesAndExports();
    void loansPageNewestFirstWithPageFooters();
    void searchMatchingNothingThenShowAll();
    void cancelledSearchKeepsTheFilter();
    void statusColours_data();
    void statusColours();
    void exportOffersTheTitleAsFileName();
    void exportMenuNamesTheFileWritten();
};

void TestRecordLists::eachScreenOpensPagesAndExports_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column"); // a text column the list shows
    auto row = [](const char *name, int which, const char *window, const char *caption, const char *grid, const char *table,
                  const char *column) {
        QTest::newRow(name) << which << QString::fromUtf8(window) << QString::fromUtf8(caption) << QString::fromUtf8(grid)
                            << QString::fromUtf8(table) << QString::fromUtf8(column);
    };
    row("book loans", 0, "frmBookRentList", "图书借阅信息", "BookRentDataList", "图书借阅信息", "读者编号");
    row("magazine loans", 1, "frmMagazineRentList", "期刊借阅信息", "MagazineRentDataList", "期刊借阅信息", "读者编号");
    row("book renewals", 2, "frmBookReletList", "图书续借记录", "BookReletDataList", "图书续借记录", "读者编号");
    row("magazine renewals", 3, "frmMagazineReletList", "期刊续借记录", "MagazineReletDataList", "期刊续借记录", "读者编号");
    row("top-ups", 4, "frmActiveFixedRentList", "读者包租充值信息", "ActiveFixedRentDataList", "包租充值", "读者编号");
    // The card loss and card cancellation screens are expected to reuse the grid name
    // BookReletDataList.
    row("card losses", 5, "frmReaderLoseDataList", "读者挂失记录", "BookReletDataList", "读者挂失记录", "读者编号");
    row("card cancellations", 6, "frmReaderLogOutDataList", "读者注销记录", "BookReletDataList", "读者注销记录", "读者编号");
    row("book manager", 7, "frmBookInforManager", "图书资料管理", "BookDataList", "图书资料", "图书编号");
    row("magazine manager", 8, "frmMagazineManager", "期刊资料管理", "MagazineDataList", "期刊资料", "期刊编号");
}

void TestRecordLists::eachScreenOpensPagesAndExports()
{
    QFETCH(int, which);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QString, grid);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QANDOR_TESTDB(t);
    t.createDelivered();

    {
        // An empty table: page 1 of 1, and every page button answers at the end.
        auto s = openScreen(t, which, 2);
        QCOMPARE(s->objectName(), window);
        QCOMPARE(s->windowTitle(), caption);
        QCOMPARE(s->grid()->objectName(), grid);
        QCOMPARE(s->grid()->model()->rowCount(), 0);
        QCOMPARE(s->positionLabel()->text(), u"页数:第1页/共1页"_qs);
        t.sink.clear();
        // With a single page, First and Prior report the first page and Next and Last report the
        // last page, giving one message per click.
        for (const char *b : {"FirstButton", "PriorButton", "NextButton", "LastButton"})
            s->findChild<QAbstractButton *>(QString::fromLatin1(b))->click();
        QCOMPARE(t.sink.texts(),
                 (QStringList{u"已是首页!    "_qs, u"已是首页!    "_qs, u"已是尾页!    "_qs, u"已是尾页!    "_qs}));
        // Export of an empty grid is refused with a message instead of writing a file.
        s->exportAs(u"xls"_qs);
        QCOMPARE(t.sink.lastText(), u"当前数据为空，没有可进行数据导出的对象！"_qs);
    }

    // Five rows, N1..N5, with only the listed text column set.
    for (int i = 1; i <= 5; ++i)
        t.db().exec(u"insert into "_qs + table + u" ("_qs + column + u") values (?)"_qs, {u"N%1"_qs.arg(i)});

    // Five rows at two per page give 3 pages, newest first: page 1 holds N5 and N4, and page 3
    // holds only N1.
    auto s = openScreen(t, which, 2);
    QCOMPARE(s->positionLabel()->text(), u"页数:第1页/共3页"_qs);
    QCOMPARE(columnTexts(*s, column), (QStringList{u"N5"_qs, u"N4"_qs}));
    QVERIFY(s->pages()->next());
    QCOMPARE(columnTexts(*s, column), (QStringList{u"N3"_qs, u"N2"_qs}));
    QVERIFY(s->pages()->last());
    QCOMPARE(columnTexts(*s, column), QStringList{u"N1"_qs});
    QCOMPARE(s->positionLabel()->text(), u"页数:第3页/共3页"_qs);

    QTemporaryDir dir;
    QString offered;
    // The hook receives the offered file name and returns a path without an extension. For "xls"
    // the test expects list.xlsx to be written.
    s->chooseExportPath = [&](const QString &name) {
        offered = name;
        return dir.filePath(u"list"_qs);
    };
    t.sink.defaultAnswer = false; // do not open the file afterwards
    s->exportAs(u"xls"_qs);
    QVERIFY(offered.startsWith(u"导出"_qs + s->description().title + u"为Excel文件("_qs));
    QFileInfo written(dir.filePath(u"list.xlsx"_qs));
    QVERIFY2(written.exists() && written.size() > 0, qPrintable(t.sink.lastText()));
}

void TestRecordLists::loansPageNewestFirstWithPageFooters()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // 150 loans at 100 per page give 2 pages. Page 1 runs from B0150 down to B0051, and page 2
    // holds the remaining 50.
    insertBookLoans(t.db(), 150);

    RecordListScreen s(t.db(), t.sink, recordListDescription(RecordList::BookLoans), 100);
    const GridModel *m = s.grid()->model();
    QCOMPARE(m->rowCount(), 100);
    QCOMPARE(m->text(0, columnOf(s, u"图书编号"_qs)), u"B0150"_qs);
    QCOMPARE(m->text(99, columnOf(s, u"图书编号"_qs)), u"B0051"_qs);
    QCOMPARE(s.positionLabel()->text(), u"页数:第1页/共2页"_qs);

    s.findChild<QAbstractButton *>(u"NextButton"_qs)->click();
    QCOMPARE(m->rowCount(), 50);
    QCOMPARE(m->text(0, columnOf(s, u"图书编号"_qs)), u"B0050"_qs);
    QCOMPARE(m->text(49, columnOf(s, u"图书编号"_qs)), u"B0001"_qs);
    // The footers add up this page only: days 1..50, 50 rents of 0.50.
    QCOMPARE(m->footerText(0, 0), u"本页汇总:"_qs);
    QCOMPARE(m->footerText(0, 1), u"50条记录"_qs);
    // Days on page 2 are 1..50, and 50·51/2 = 1275. The rents are 50 × 0.50 = 25.00.
    QCOMPARE(m->footerText(0, columnOf(s, u"借阅天数"_qs)), u"1275天"_qs);
    QCOMPARE(m->footerText(0, columnOf(s, u"借阅租金"_qs)), u"￥25.00"_qs);
    QCOMPARE(m->text(0, columnOf(s, u"借阅租金"_qs)), u"￥0.50"_qs);
}

void TestRecordLists::searchMatchingNothingThenShowAll()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    insertBookLoans(t.db(), 3);
    RecordListScreen s(t.db(), t.sink, recordListDescription(RecordList::BookLoans), 100);
    QString offered;
    // runSearch gets the current query, which here is the unfiltered select, and returns the new
    // one. This search matches no rows.
    s.runSearch = [&](const QString &before) {
        offered = before;
        return u"select * from 图书借阅信息 where 读者编号='nobody'"_qs;
    };
    QVERIFY(s.advancedSearch());
    QCOMPARE(offered, u"select * from 图书借阅信息"_qs);
    QCOMPARE(s.grid()->model()->rowCount(), 0);
    QCOMPARE(s.positionLabel()->text(), u"页数:第1页/共1页"_qs);
    // Show all drops the filter, and all 3 loans return.
    s.findChild<QAbstractButton *>(u"ShowAllButton"_qs)->click();
    QCOMPARE(s.grid()->model()->rowCount(), 3);
}

void TestRecordLists::cancelledSearchKeepsTheFilter()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    insertBookLoans(t.db(), 30); // readers R0, R1, R2 ten loans each
    // R1's ten loans at 4 per page give 3 pages (4, 4, 2).
    RecordListScreen s(t.db(), t.sink, recordListDescription(RecordList::BookLoans), 4);
    s.runSearch = [](const QString &) { return u"select * from 图书借阅信息 where 读者编号='R1'"_qs; };
    QVERIFY(s.advancedSearch());
    QCOMPARE(s.positionLabel()->text(), u"页数:第1页/共3页"_qs);
    // The builder closed without a new search: it hands back what it got.
    s.runSearch = [](const QString &before) { return before; };
    QVERIFY(!s.advancedSearch());
    QVERIFY(s.pages()->next());
    QVERIFY(s.pages()->last());
    QCOMPARE(columnTexts(s, u"读者编号"_qs), (QStringList{u"R1"_qs, u"R1"_qs}));
    QCOMPARE(s.positionLabel()->text(), u"页数:第3页/共3页"_qs);
}

void TestRecordLists::statusColours_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QColor>("colour");
    // A word without a mapping is expected in black. Every case also expects a bold font.
    const QColor green(0, 128, 0), red(255, 0, 0), black(0, 0, 0);
    QTest::newRow("loan returned") << int(RecordList::BookLoans) << u"已还"_qs << green;
    QTest::newRow("loan open") << int(RecordList::BookLoans) << u"未还"_qs << red;
    QTest::newRow("magazine loan open") << int(RecordList::MagazineLoans) << u"未还"_qs << red;
    QTest::newRow("card lost") << int(RecordList::CardLosses) << u"挂失"_qs << red;
    QTest::newRow("card found") << int(RecordList::CardLosses) << u"解除挂失"_qs << green;
    QTest::newRow("top-up valid") << int(RecordList::TopUps) << u"有效"_qs << green;
    QTest::newRow("top-up expired") << int(RecordList::TopUps) << u"失效"_qs << red;
    QTest::newRow("unknown word") << int(RecordList::TopUps) << u"其他"_qs << black;
}

void TestRecordLists::statusColours()
{
    QFETCH(int, list);
    QFETCH(QString, word);
    QFETCH(QColor, colour);
    QANDOR_TESTDB(t);
    t.createDelivered();
    const RecordListDescription d = recordListDescription(RecordList(list));
    // The status field is taken to be the description's first column. The inserted row sets only
    // that field, and cell (0,0) is read.
    const QString statusColumn = d.columns.first().field;
    t.db().exec(u"insert into "_qs + d.source.table + u" ("_qs + statusColumn + u") values (?)"_qs, {word});
    RecordListScreen s(t.db(), t.sink, d, 100);
    const QModelIndex cell = s.grid()->model()->index(0, 0);
    QCOMPARE(s.grid()->model()->data(cell, Qt::ForegroundRole).value<QColor>(), colour);
    QVERIFY(s.grid()->model()->data(cell, Qt::FontRole).value<QFont>().bold());
}

void TestRecordLists::exportOffersTheTitleAsFileName()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    t.db().exec(u"insert into 包租充值 (状态,读者编号) values (?,?)"_qs, {u"有效"_qs, u"R1"_qs});
    RecordListScreen s(t.db(), t.sink, recordListDescription(RecordList::TopUps), 100);
    QString offered;
    // An empty path means the choice was cancelled. The offered name ends with today's date as
    // yyyy-MM-dd in parentheses.
    s.chooseExportPath = [&](const QString &name) {
        offered = name;
        return QString(); // cancelled
    };
    s.exportAs(u"xls"_qs);
    QCOMPARE(offered, u"导出读者包租充值信息为Excel文件("_qs + QDate::currentDate().toString(u"yyyy-MM-dd"_qs) + u")"_qs);
}

void TestRecordLists::exportMenuNamesTheFileWritten()
{
    // Each entry of the export menu writes the kind of file its caption names.
    QANDOR_TESTDB(t);
    t.createDelivered();
    t.db().exec(u"insert into 包租充值 (状态,读者编号) values (?,?)"_qs, {u"有效"_qs, u"R1"_qs});
    RecordListScreen s(t.db(), t.sink, recordListDescription(RecordList::TopUps), 100);
    QTemporaryDir dir;
    int n = 0;
    // Each call returns a new base path (list1, list2, …), so every menu action writes a separate
    // file.
    s.chooseExportPath = [&](const QString &) { return dir.filePath(u"list%1"_qs.arg(++n)); };
    t.sink.defaultAnswer = false;
    auto *menu = s.findChild<QMenu *>(u"OutDataMenu"_qs);
    QVERIFY(menu);
    // Captures the extension from a caption ending in "(*.ext)".
    static const QRegularExpression named(u"\\(\\*\\.(\\w+)\\)$"_qs);
    QCOMPARE(menu->actions().size(), 4);
    for (QAction *a : menu->actions()) {
        const auto m = named.match(a->text());
        QVERIFY2(m.hasMatch(), qPrintable(a->text()));
        a->trigger();
        // n holds the number from the last chooseExportPath call, so the expected file is
        // list<n>.<ext>. On failure, the message lists the files actually in the directory.
        const QString written = dir.filePath(u"list%1."_qs.arg(n) + m.captured(1));
        QVERIFY2(QFileInfo::exists(written), qPrintable(a->text() + u" → "_qs + QDir(dir.path()).entryList(QDir::Files).join(u' ')));
    }
}

QTEST_MAIN(TestRecordLists)
#include "tst_recordlists.moc"
