/*
 * Tests openPage, the SELECT splitters parseSelectSql and splitSql, and the kept row counts in
 * RowCounts against a test database. The paging tests fill 页测试 through fill with keys 3, 6, 9 and
 * so on, then drive openPage through Pager. Pager keeps the source, the state and the shown rows
 * between calls, as a list screen would, and clears the message sink before each call. Expected
 * pages are computed independently with descKeys and ranks, because openPage shows rows with the
 * highest key first. The row-count tests write to 图书借阅信息 in many ways and after each write compare
 * RowCounts with a real count(*).
 */
#include "data/pagequery.h"
#include "data/rowcounts.h"
#include "data/schema.h"
#include "support/testdb.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

class TestPageQuery : public QObject {
    Q_OBJECT
private slots:
    void walkAllPages_data();
    void walkAllPages();
    void emptyListRefusesEveryMove();
    void pageSizeBelowOneIsHundred_data();
    void pageSizeBelowOneIsHundred();
    void filterAndGroupClause_data();
    void filterAndGroupClause();
    void badFilterLeavesStateAlone();
    void parseSelect_data();
    void parseSelect();
    void splitSqlAppendsToCondition();
    void keptRowCountFollowsEveryWrite();
    void pageCountReadsTheKeptNumber();
};

namespace {

// Used by fill and as the Pager source. The insert in fill names this table literally, so both
// must change together.
const QString Table = QStringLiteral("页测试");

// Keys are 3, 6, 9, ...: gaps catch any "key - 1" arithmetic.
void fill(TestDb &t, int rows)
{
    // The whole fill runs in one Transaction with one prepared statement, so large fills cost a
    // single commit. 分组 is i % 2, so rows with odd i fall in group 1, which the filter tests rely
    // on.
    QVERIFY(Schema::createTableIfMissing(t.db(), Table, QStringLiteral("ID*int identity(1,1)|名称*nvarchar(50) NULL|分组*int NULL")));
    Transaction tx(t.db());
    QSqlQuery ins = t.db().prepare(QStringLiteral("insert into 页测试 (ID,名称,分组) values (?,?,?)"));
    for (int i = 1; i <= rows; ++i)
        t.db().execPrepared(ins, {i * 3, QStringLiteral("书%1").arg(i), i % 2});
    tx.commit();
}

QList<qint64> keysOf(const PageRows &rows)
{
    // Each key is read at the column index openPage reports in keyColumn, so the test does not
    // depend on column order.
    QList<qint64> out;
    for (const QVariantList &r : rows.rows)
        out << r.at(rows.keyColumn).toLongLong();
    return out;
}

// Keys ranked from..to (1-based, inclusive) in descending order of all keys.
QList<qint64> ranks(const QList<qint64> &allDesc, int from, int to)
{
    // mid clamps at the list end, so a range past the last key simply returns fewer items. For
    // example, with 250 keys, ranks 201..300 gives the last 50, and with no keys it gives an empty
    // list.
    return allDesc.mid(from - 1, to - from + 1);
}

QList<qint64> descKeys(int rows, int step = 1, int offset = 0)
{
    // Rebuilds the keys fill made for rows i = 1..rows, highest first, keeping only those i where
    // i % step equals offset % step. With 250, 2, 1 it keeps odd i: keys 747, 741, and so on down
    // to 3, 125 in all. The defaults keep every row.
    QList<qint64> out;
    for (int i = rows; i >= 1; --i)
        if (i % step == offset % step)
            out << i * 3;
    return out;
}

// Holds everything openPage reads and updates between calls. Because the state and rows persist,
// each go continues from where the previous call stopped. A size below one is still passed through
// unchanged; pageSizeBelowOneIsHundred shows how openPage treats it.
struct Pager {
    TestDb &t;
    PageSource src;
    PageState st;
    PageRows rows;
    int size = 100;
    PageOutcome go(PageAction a, bool recount = false)
    {
        // Clearing the sink first means any later check of lastText or entries sees only this
        // call's messages.
        t.sink.clear();
        return openPage(t.db(), t.sink, recount, a, src, st, size, rows);
    }
};

} // namespace

void TestPageQuery::walkAllPages_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("lastSize");
    // pages is the ceiling of n / 100, and lastSize is the remainder, or 100 when n divides
    // evenly. For example, 250 rows give 3 pages with 50 on the last, and 101 rows give 2 pages
    // with 1. With 0 rows, pageCount is 0 and lastPageSize stays 100.
    QTest::newRow("0 rows") << 0 << 0 << 100;
    QTest::newRow("1 row") << 1 << 1 << 1;
    QTest::newRow("99 rows") << 99 << 1 << 99;
    QTest::newRow("100 rows") << 100 << 1 << 100;
    QTest::newRow("101 rows") << 101 << 2 << 1;
    QTest::newRow("200 rows") << 200 << 2 << 100;
    QTest::newRow("250 rows") << 250 << 3 << 50;
}

void TestPageQuery::walkAllPages()
{
    QFETCH(int, n);
    QFETCH(int, pages);
    QFETCH(int, lastSize);
    QANDOR_TESTDB(t);
    fill(t, n);
    const QList<qint64> all = descKeys(n);
    Pager pg{t, {Table}, {}, {}, 100};

    PageOutcome o = pg.go(PageAction::First, true);
    QVERIFY(o.shown);
    QCOMPARE(pg.st.pageCount, pages);
    QCOMPARE(pg.st.lastPageSize, lastSize);
    QCOMPARE(pg.st.currentPage, 1);
    // The label never shows fewer than one page, hence max(pages, 1) for the empty table.
    QCOMPARE(o.label, QStringLiteral("页数:第1页/共%1页").arg(std::max(pages, 1)));
    QCOMPARE(keysOf(pg.rows), ranks(all, 1, 100));
    if (n > 0) {
        // The state records the highest and lowest keys of the shown page as text.
        QCOMPARE(pg.st.highKey, QString::number(all.first()));
        QCOMPARE(pg.st.lowKey, QString::number(ranks(all, 1, 100).last()));
    }

    // Forward to the end, page by page.
    for (int page = 2; page <= pages; ++page) {
        o = pg.go(PageAction::Next);
        QVERIFY(o.shown);
        QCOMPARE(pg.st.currentPage, page);
        QCOMPARE(o.label, QStringLiteral("页数:第%1页/共%2页").arg(page).arg(pages));
        QCOMPARE(keysOf(pg.rows), ranks(all, (page - 1) * 100 + 1, page * 100));
    }
    // The last page's keys are kept here, so the refused moves below can be shown to leave the
    // rows unchanged.
    const QList<qint64> lastPageKeys = keysOf(pg.rows);
    o = pg.go(PageAction::Next);
    QVERIFY(!o.shown);
    QCOMPARE(t.sink.lastText(), QStringLiteral("已是尾页!    "));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Information);
    QCOMPARE(keysOf(pg.rows), lastPageKeys);
    // Last while already on the last page is refused with the same notice.
    QVERIFY(!pg.go(PageAction::Last).shown);
    QCOMPARE(t.sink.lastText(), QStringLiteral("已是尾页!    "));

    // Back to the start.
    for (int page = pages - 1; page >= 1; --page) {
        o = pg.go(PageAction::Previous);
        QVERIFY(o.shown);
        QCOMPARE(pg.st.currentPage, page);
        QCOMPARE(keysOf(pg.rows), ranks(all, (page - 1) * 100 + 1, page * 100));
    }
    // On page 1, both Previous and First without a recount are refused with the first-page notice.
    QVERIFY(!pg.go(PageAction::Previous).shown);
    QCOMPARE(t.sink.lastText(), QStringLiteral("已是首页!    "));
    QVERIFY(!pg.go(PageAction::First).shown);
    QCOMPARE(t.sink.lastText(), QStringLiteral("已是首页!    "));

    // Jump to the last page: the lowest lastPageSize keys, newest first.
    if (pages > 1) {
        o = pg.go(PageAction::Last);
        QVERIFY(o.shown);
        QCOMPARE(pg.st.currentPage, pages);
        // The last page holds the smallest lastSize keys. For 250 rows that is the final 50 keys,
        // 150 down to 3.
        QCOMPARE(keysOf(pg.rows), all.mid(all.size() - lastSize));
        o = pg.go(PageAction::Previous);
        // Previous after a jump lands on the full page just above the last. For 250 rows that is
        // ranks 101..200.
        QCOMPARE(keysOf(pg.rows), ranks(all, (pages - 2) * 100 + 1, (pages - 1) * 100));
        // With exactly two pages, Previous has already reached page 1, so First is refused. In
        // either case the rows end up as page 1.
        QCOMPARE(pg.go(PageAction::First).shown, pages > 2);
        QCOMPARE(keysOf(pg.rows), ranks(all, 1, 100));
    }
    // Recounting re-opens the first page even while on it.
    QVERIFY(pg.go(PageAction::First, true).shown);
    QVERIFY(t.sink.entries.isEmpty());
}

void TestPageQuery::emptyListRefusesEveryMove()
{
    QANDOR_TESTDB(t);
    fill(t, 0);
    Pager pg{t, {Table}, {}, {}, 100};
    // After the first recount on an empty table, the label reads one page while pageCount is 0.
    PageOutcome o = pg.go(PageAction::First, true);
    QCOMPARE(o.label, QStringLiteral("页数:第1页/共1页"));
    QCOMPARE(pg.st.pageCount, 0);
    QVERIFY(pg.rows.isEmpty());
    const struct { PageAction a; const char *msg; } cases[] = {
        {PageAction::Next, "已是尾页!    "},
        {PageAction::Last, "已是尾页!    "},
        {PageAction::First, "已是首页!    "},
        {PageAction::Previous, "已是首页!    "},
    };
    // Every move is refused with its own notice, and currentPage stays at 1 throughout.
    for (const auto &c : cases) {
        QVERIFY(!pg.go(c.a).shown);
        QCOMPARE(t.sink.lastText(), QString::fromUtf8(c.msg));
        QCOMPARE(pg.st.currentPage, 1);
    }
    // Recounting Last on an empty list is still refused (no page exists).
    QVERIFY(!pg.go(PageAction::Last, true).shown);
}

void TestPageQuery::pageSizeBelowOneIsHundred_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("0") << 0;
    QTest::newRow("-5") << -5;
}

void TestPageQuery::pageSizeBelowOneIsHundred()
{
    QFETCH(int, size);
    QANDOR_TESTDB(t);
    fill(t, 150);
    // Sizes 0 and -5 both behave as 100: 150 rows give 2 pages, with 100 rows and then 50.
    Pager pg{t, {Table}, {}, {}, size};
    pg.go(PageAction::First, true);
    QCOMPARE(pg.st.pageCount, 2);
    QCOMPARE(pg.st.lastPageSize, 50);
    QCOMPARE(pg.rows.rows.size(), 100);
    pg.go(PageAction::Next);
    // descKeys(50) lists keys 150 down to 3, the 50 lowest, which form the second page.
    QCOMPARE(keysOf(pg.rows), descKeys(50));
}

void TestPageQuery::filterAndGroupClause_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("fields");
    // Every row selects 分组 = 1, spelled in different ways. A leading where, in either case and
    // with or without a blank after it, must be dropped. A where inside quoted text that also
    // contains a doubled quote must stay. The group row narrows the fields to the grouped columns.
    QTest::newRow("plain filter") << QStringLiteral("分组 = 1") << QString() << QStringLiteral("*");
    QTest::newRow("leading where, blank") << QStringLiteral(" where 分组 = 1") << QString() << QStringLiteral("*");
    QTest::newRow("leading WHERE, no blank") << QStringLiteral("WHERE 分组=1") << QString() << QStringLiteral("*");
    // The word inside a value must not be taken for the keyword.
    QTest::newRow("where inside a value") << QStringLiteral("分组 = 1 and 名称 <> 'O''Brien where'") << QString()
                                          << QStringLiteral("*");
    QTest::newRow("with group clause") << QStringLiteral("分组 = 1") << QStringLiteral(" group by ID, 名称")
                                       << QStringLiteral("ID, 名称");
}

void TestPageQuery::filterAndGroupClause()
{
    QFETCH(QString, condition);
    QFETCH(QString, group);
    QFETCH(QString, fields);
    QANDOR_TESTDB(t);
    fill(t, 250);   // 125 odd rows match
    const QList<qint64> odd = descKeys(250, 2, 1);
    QCOMPARE(odd.size(), 125);
    // Page size 50 over 125 matching rows gives 3 pages, the last holding 25. The expected keys
    // are slices of odd.
    Pager pg{t, {Table, fields}, {}, {}, 50};
    pg.st.condition = condition;
    pg.st.groupClause = group;
    QVERIFY(pg.go(PageAction::First, true).shown);
    QCOMPARE(pg.st.pageCount, 3);
    QCOMPARE(pg.st.lastPageSize, 25);
    QCOMPARE(keysOf(pg.rows), odd.mid(0, 50));
    QVERIFY(pg.go(PageAction::Next).shown);
    QCOMPARE(keysOf(pg.rows), odd.mid(50, 50));
    // Last jumps to the 25 lowest odd keys, ranks 101..125.
    QVERIFY(pg.go(PageAction::Last).shown);
    QCOMPARE(keysOf(pg.rows), odd.mid(100));
    QVERIFY(pg.go(PageAction::Previous).shown);
    QCOMPARE(keysOf(pg.rows), odd.mid(50, 50));
    // The caller's filter is not changed.
    QCOMPARE(pg.st.condition, condition);
    QCOMPARE(pg.st.groupClause, group);
}

// An unknown column makes the query throw DbError. The checks show that openPage changes no state
// and no rows when it throws, both on Next and on a recounting First.
void TestPageQuery::badFilterLeavesStateAlone()
{
    QANDOR_TESTDB(t);
    fill(t, 30);
    Pager pg{t, {Table}, {}, {}, 10};
    pg.go(PageAction::First, true);
    pg.go(PageAction::Next);
    // The snapshot is taken on page 2 of 3 (30 rows, page size 10).
    const PageState before = pg.st;
    const QList<qint64> keys = keysOf(pg.rows);
    pg.st.condition = QStringLiteral("没有这列 = 1");
    QVERIFY_THROWS_EXCEPTION(DbError, pg.go(PageAction::Next));
    QCOMPARE(pg.st.currentPage, before.currentPage);
    QCOMPARE(pg.st.lowKey, before.lowKey);
    QVERIFY_THROWS_EXCEPTION(DbError, pg.go(PageAction::First, true));
    QCOMPARE(pg.st.pageCount, before.pageCount);
    QCOMPARE(keysOf(pg.rows), keys);
}

void TestPageQuery::parseSelect_data()
{
    // The rows define the split. fields is the text between select and from. table runs up to
    // where, group by or order by. where is taken without its keyword. group is lower-cased to "
    // group by ..." with a leading blank, keeps having, and drops order by. Keywords count only as
    // whole words outside brackets and quoted text, so sub-queries, quoted values, joins and names
    // like wherever stay intact. A trailing semicolon is dropped.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("group");
    QTest::newRow("plain") << QStringLiteral("select * from 读者资料") << true << QStringLiteral("*")
                           << QStringLiteral("读者资料") << QString() << QString();
    QTest::newRow("where then order by") << QStringLiteral("select * from 图书资料 where 状态='在馆' order by ID desc") << true
                                         << QStringLiteral("*") << QStringLiteral("图书资料")
                                         << QStringLiteral("状态='在馆'") << QString();
    QTest::newRow("upper case keywords") << QStringLiteral("SELECT a,b FROM t WHERE a=1 GROUP BY a,b") << true
                                         << QStringLiteral("a,b") << QStringLiteral("t") << QStringLiteral("a=1")
                                         << QStringLiteral(" group by a,b");
    QTest::newRow("group by and order by") << QStringLiteral("select a from t where a>1 group  by a having count(*)>1 order by a")
                                           << true << QStringLiteral("a") << QStringLiteral("t") << QStringLiteral("a>1")
                                           << QStringLiteral(" group by a having count(*)>1");
    QTest::newRow("group by without where") << QStringLiteral("select a from t group by a") << true << QStringLiteral("a")
                                            << QStringLiteral("t") << QString() << QStringLiteral(" group by a");
    QTest::newRow("where inside a value") << QStringLiteral("select * from t where 名称 = 'x where y from z' and b=2") << true
                                          << QStringLiteral("*") << QStringLiteral("t")
                                          << QStringLiteral("名称 = 'x where y from z' and b=2") << QString();
    QTest::newRow("doubled quote") << QStringLiteral("select * from t where 名称='O''Brien order by x'") << true
                                   << QStringLiteral("*") << QStringLiteral("t") << QStringLiteral("名称='O''Brien order by x'")
                                   << QString();
    QTest::newRow("double quoted text") << QStringLiteral("select * from t where 名称=\"a where b\"") << true
                                        << QStringLiteral("*") << QStringLiteral("t") << QStringLiteral("名称=\"a where b\"")
                                        << QString();
    QTest::newRow("join") << QStringLiteral("select a.*, b.名称 from a join b on a.x=b.x where a.ID>5") << true
                          << QStringLiteral("a.*, b.名称") << QStringLiteral("a join b on a.x=b.x") << QStringLiteral("a.ID>5")
                          << QString();
    QTest::newRow("nested sub-query") << QStringLiteral("select * from t where ID in (select ID from u where (k=1) group by ID) order by ID")
                                      << true << QStringLiteral("*") << QStringLiteral("t")
                                      << QStringLiteral("ID in (select ID from u where (k=1) group by ID)") << QString();
    QTest::newRow("sub-query in from") << QStringLiteral("select * from (select * from t where a=1) x where x.b=2") << true
                                       << QStringLiteral("*") << QStringLiteral("(select * from t where a=1) x")
                                       << QStringLiteral("x.b=2") << QString();
    QTest::newRow("keyword inside a name") << QStringLiteral("select selected, fromage from wherever where groupby=1") << true
                                           << QStringLiteral("selected, fromage") << QStringLiteral("wherever")
                                           << QStringLiteral("groupby=1") << QString();
    QTest::newRow("trailing semicolon") << QStringLiteral("select * from t where a=1;") << true << QStringLiteral("*")
                                        << QStringLiteral("t") << QStringLiteral("a=1") << QString();
    QTest::newRow("no from") << QStringLiteral("select 1") << false << QString() << QString() << QString() << QString();
    QTest::newRow("no select") << QStringLiteral("update t set a=1 where b=2") << false << QString() << QString() << QString()
                               << QString();
    QTest::newRow("empty") << QString() << false << QString() << QString() << QString() << QString();
}

void TestPageQuery::parseSelect()
{
    QFETCH(QString, sql);
    QFETCH(bool, ok);
    QFETCH(QString, fields);
    QFETCH(QString, table);
    QFETCH(QString, where);
    QFETCH(QString, group);
    // The outputs start as "-", so a failed parse can be shown to leave them unset. w starts empty
    // and is not checked on failure.
    QString t = QStringLiteral("-"), g = QStringLiteral("-"), w, f = QStringLiteral("-");
    QCOMPARE(parseSelectSql(sql, t, g, w, f), ok);
    if (!ok) {
        // Nothing is set on failure.
        QCOMPARE(t, QStringLiteral("-"));
        QCOMPARE(g, QStringLiteral("-"));
        QCOMPARE(f, QStringLiteral("-"));
        return;
    }
    QCOMPARE(f, fields);
    QCOMPARE(t, table);
    QCOMPARE(w, where);
    QCOMPARE(g, group);
}

void TestPageQuery::splitSqlAppendsToCondition()
{
    // splitSql ANDs the statement's where text onto the existing condition and brackets both
    // sides. It overwrites the group output, leaving it empty when the statement has none. A
    // statement without a where leaves the condition unchanged, and a statement that is not a
    // select returns false.
    QString cond = QStringLiteral("a=1 or a=2");
    QString group = QStringLiteral("stale");
    QVERIFY(splitSql(QStringLiteral("select * from t where b=3 or b=4"), cond, group));
    // Both sides bracketed: the "or"s stay inside their own side.
    QCOMPARE(cond, QStringLiteral("(a=1 or a=2) and (b=3 or b=4)"));
    QCOMPARE(group, QString());
    QVERIFY(splitSql(QStringLiteral("select * from t group by x"), cond, group));
    QCOMPARE(cond, QStringLiteral("(a=1 or a=2) and (b=3 or b=4)"));
    QCOMPARE(group, QStringLiteral(" group by x"));
    QVERIFY(!splitSql(QStringLiteral("delete from t"), cond, group));
}


namespace {

qint64 realCount(TestDb &t, const QString &table)
{
    // Counts with count(*) directly, so the comparison never goes through RowCounts.
    return t.db().scalar(QStringLiteral("select count(*) from ") + table).toLongLong();
}

void insertLoans(TestDb &t, int from, int to)
{
    // One statement for all rows: the server adds them in one step.
    QString sql = QStringLiteral("insert into 图书借阅信息 (图书编号,读者编号,状态) values ");
    QVariantList binds;
    // Builds one (?,?,?) group and three bound values per row. For rows 8..20 that is 13 groups
    // and 39 values.
    for (int i = from; i <= to; ++i) {
        sql += (i == from ? QString() : QStringLiteral(",")) + QStringLiteral("(?,?,?)");
        binds << QStringLiteral("B%1").arg(i) << QStringLiteral("O'Brien") << QStringLiteral("借出");
    }
    t.db().exec(sql, binds);
}

} // namespace

void TestPageQuery::keptRowCountFollowsEveryWrite()
{
    QANDOR_TESTDB(t);
    // createDelivered leaves row counting installed, as the next check confirms. The uninstall and
    // install that follow test counting rows that already exist.
    t.createDelivered();
    const QString loans = QStringLiteral("图书借阅信息");
    QVERIFY(RowCounts::installed(t.db()));
    // Rows written before the count was kept are counted when it starts.
    RowCounts::uninstall(t.db());
    QVERIFY(!RowCounts::installed(t.db()));
    insertLoans(t, 1, 7);
    RowCounts::install(t.db());
    QVERIFY(RowCounts::installed(t.db()));

    // Each step writes in a different way and is checked straight after. The rolled-back step
    // commits nothing before its Transaction goes out of scope. The second-connection step shows
    // that the counts follow writes made outside this connection.
    const struct {
        const char *what;
        std::function<void()> write;
    } steps[] = {
        {"several rows in one statement", [&] { insertLoans(t, 8, 20); }},
        {"one row", [&] { insertLoans(t, 21, 21); }},
        {"several deleted at once", [&] { t.db().exec(QStringLiteral("delete from 图书借阅信息 where 图书编号 in ('B2','B3','B4')")); }},
        {"a delete that finds nothing", [&] { t.db().exec(QStringLiteral("delete from 图书借阅信息 where 图书编号='无'")); }},
        {"an update", [&] { t.db().exec(QStringLiteral("update 图书借阅信息 set 状态='归还' where 图书编号='B9'")); }},
        {"a rolled-back insert", [&] {
             Transaction tx(t.db());
             insertLoans(t, 30, 39);
         }},
        {"another desk's insert", [&] {
             auto other = t.openSecondConnection();
             QVERIFY(other);
             other->exec(QStringLiteral("insert into 图书借阅信息 (图书编号) values ('C1')"));
         }},
    };
    for (const auto &step : steps) {
        step.write();
        QCOMPARE(RowCounts::rows(t.db(), loans).value_or(-1), realCount(t, loans));
    }
    // 7 initial rows, plus 13, plus 1, minus 3 deleted, plus 1 from the other connection, makes
    // 19. The update, the empty delete and the 10 rolled-back rows add nothing.
    QCOMPARE(realCount(t, loans), 7 + 13 + 1 - 3 + 1);
    // The start-up folds the server's rows, one per writing statement, into
    // one per table; the number stays.
    RowCounts::compact(t.db());
    QCOMPARE(t.db().scalar(QStringLiteral("select count(*) from 表行数 where 表名=?"), {loans}).toInt(), 1);
    QCOMPARE(RowCounts::rows(t.db(), loans).value_or(-1), realCount(t, loans));
    // Counting keeps following inserts after compaction.
    insertLoans(t, 40, 41);
    QCOMPARE(RowCounts::rows(t.db(), loans).value_or(-1), realCount(t, loans));
    // Only on a server database: truncate must reset the kept count to 0, and later inserts count
    // up from there.
    if (t.server()) {
        t.db().exec(QStringLiteral("truncate 图书借阅信息"));
        QCOMPARE(RowCounts::rows(t.db(), loans).value_or(-1), 0);
        insertLoans(t, 1, 3);
        QCOMPARE(RowCounts::rows(t.db(), loans).value_or(-1), 3);
    }
    // A table whose rows are not kept is counted by the caller.
    QVERIFY(!RowCounts::rows(t.db(), QStringLiteral("读者类型")).has_value());
}

void TestPageQuery::pageCountReadsTheKeptNumber()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    insertLoans(t, 1, 150);
    // The third PageSource value names ID as the key column for this table.
    Pager pg{t, {QStringLiteral("图书借阅信息"), QStringLiteral("*"), QStringLiteral("ID")}, {}, {}, 100};
    // Without a condition, 150 rows give 2 pages with 50 on the last.
    QCOMPARE(pg.go(PageAction::First, true).label, QStringLiteral("页数:第1页/共2页"));
    QCOMPARE(pg.st.lastPageSize, 50);
    // A filtered list is counted: the kept number is for the whole table.
    pg.st = {};
    pg.st.condition = QStringLiteral("图书编号 in ('B1','B2')");
    QCOMPARE(pg.go(PageAction::First, true).label, QStringLiteral("页数:第1页/共1页"));
    QCOMPARE(pg.rows.rows.size(), 2);
}

QTEST_GUILESS_MAIN(TestPageQuery)
#include "tst_pagequery.moc"
