/*
 * Tests SearchBuilder, which turns condition rows (link, column, operator, value) over a table's
 * column catalogue into a SELECT statement. Most tests load the catalogue from a reader fixture
 * database, add rows, call build(), and compare the reader numbers that the resulting SQL finds
 * with expected lists. Values carrying quotes, wildcards and statement fragments must match only
 * as plain text, and the fixture must still hold its 11 readers afterwards. Other tests cover the
 * operators each column class offers, refusal messages, row editing, keeping the where part whole
 * under paging, the distinct value list and the title index route for 近似.
 */
#include "data/pagequery.h"
#include "reports/searchbuilder.h"
#include "searchfixture.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

// Every fixture-based test searches this table.
const QString Readers = QStringLiteral("读者资料");
// Columns left out of the catalogue in AllExcept mode; catalogueAllExcept expects both "ID" and
// "id" to be missing.
const QString Excluded = QStringLiteral("ID,密码,照片");
// Every reader number the fixture holds, R001 to R011, used with except() to write "all readers
// but these" expectations.
const QStringList AllReaders{QStringLiteral("R001"), QStringLiteral("R002"), QStringLiteral("R003"), QStringLiteral("R004"),
                             QStringLiteral("R005"), QStringLiteral("R006"), QStringLiteral("R007"), QStringLiteral("R008"),
                             QStringLiteral("R009"), QStringLiteral("R010"), QStringLiteral("R011")};

// Takes the list by value, so the caller's list is untouched; the remaining order is kept. For
// example, except(AllReaders, {"R001"}) gives the ten numbers R002 to R011.
QStringList except(QStringList all, const QStringList &gone)
{
    for (const QString &g : gone)
        all.removeAll(g);
    return all;
}

// Conditions written "link|column|operator|value", one per row.
void addConditions(SearchBuilder &b, const QStringList &conditions)
{
    // Fields are link, column, operator and value; the first row's link is empty.
    for (const QString &c : conditions) {
        const QStringList p = c.split(QLatin1Char('|'));
        // The new row is always appended, so its index is rowCount() - 1.
        b.addItem(b.indexOfDisplay(p.at(1)));
        const int row = b.rowCount() - 1;
        // An empty or unknown link word leaves the row's default link as it is.
        if (const auto link = searchLinkFromWord(p.at(0)))
            b.setLink(row, *link);
        const auto op = searchOperatorFromWord(p.at(2));
        // A failing QVERIFY returns from this helper only; the calling test still goes on and is
        // marked failed.
        QVERIFY(op);
        b.setOperator(row, *op);
        // The value is re-joined from field 3 onward, so a value containing '|' survives the
        // split.
        b.setValue(row, p.mid(3).join(QLatin1Char('|')));
        // setOperator quietly keeps the previous operator when the column does not offer the new
        // one (see operatorsPerClass), so this catches a condition written with the wrong
        // operator.
        QCOMPARE(b.rows().at(row).op, *op); // the operator is one the column offers
    }
}

} // namespace

// Each slot is one QtTest case; conditions and refusals take their rows from the matching _data
// slots.
class TestSearchBuilder : public QObject {
    Q_OBJECT
private slots:
    void catalogueAllExcept();
    void catalogueListed();
    void operatorsPerClass();
    void conditions_data();
    void conditions();
    void refusals_data();
    void refusals();
    void rowsAddAndRemove();
    void orFilterPagesCorrectly();
    void valueList();
    void titleThroughItsIndex();
};

// Checks that every excluded name is absent, that each column's class is read from the table, and
// that table order is kept.
void TestSearchBuilder::catalogueAllExcept()
{
    QANDOR_TESTDB(t);
    makeReaderFixture(t);
    SearchBuilder b(t.db().dialect(), Readers, Excluded, CatalogueMode::AllExcept);
    b.loadCatalogue(t.db());
    const QStringList items = b.items();
    for (const char *gone : {"ID", "id", "密码", "照片"})
        QVERIFY2(!items.contains(QString::fromUtf8(gone)), gone);
    QCOMPARE(b.classOf(QStringLiteral("姓名")), ColumnClass::Text);
    QCOMPARE(b.classOf(QStringLiteral("借阅次数")), ColumnClass::Integer);
    QCOMPARE(b.classOf(QStringLiteral("押金")), ColumnClass::Number);
    QCOMPARE(b.classOf(QStringLiteral("出生日期")), ColumnClass::Date);
    QCOMPARE(b.classOf(QStringLiteral("包租")), ColumnClass::Boolean);
    QCOMPARE(b.classOf(QStringLiteral("备注信息")), ColumnClass::Text);
    // Table column order is kept.
    QVERIFY(items.indexOf(QStringLiteral("编号")) < items.indexOf(QStringLiteral("姓名")));
}

// In Listed mode the items come from the list itself: an "as" alias becomes the shown name while
// sqlNameOf gives back the real column, and a table-qualified name is shown unqualified but keeps
// its qualified SQL name.
void TestSearchBuilder::catalogueListed()
{
    QANDOR_TESTDB(t);
    makeReaderFixture(t);
    const QString list = QStringLiteral("编号,姓名 as 读者姓名,押金,读者资料.包租");
    SearchBuilder b(t.db().dialect(), Readers, list, CatalogueMode::Listed);
    b.loadCatalogue(t.db());
    QCOMPARE(b.items(), (QStringList{QStringLiteral("编号"), QStringLiteral("读者姓名"), QStringLiteral("押金"), QStringLiteral("包租")}));
    QCOMPARE(b.sqlNameOf(QStringLiteral("读者姓名")), QStringLiteral("姓名"));
    QCOMPARE(b.sqlNameOf(QStringLiteral("包租")), QStringLiteral("读者资料.包租"));
    QCOMPARE(b.classOf(QStringLiteral("包租")), ColumnClass::Boolean);
    addConditions(b, {QStringLiteral("|读者姓名|近似|张"), QStringLiteral("或者|包租|等于|是")});
    const auto r = b.build();
    QVERIFY2(r.ok, qPrintable(r.message));
    // The select list is the given list verbatim, and the where part opens with a parenthesis.
    QVERIFY2(r.sql.startsWith(QStringLiteral("select ") + list + QStringLiteral(" from 读者资料 where (")), qPrintable(r.sql));
    // 张 in the name gives R001 and R002; 包租 true gives R001, R003, R006 and R010; their union is
    // these five.
    QCOMPARE(numbersWhere(t, r.sql), (QStringList{QStringLiteral("R001"), QStringLiteral("R002"), QStringLiteral("R003"),
                                                  QStringLiteral("R006"), QStringLiteral("R010")}));
}

// Text offers seven words with 近似 first; Integer, Number and Date offer the six without 近似;
// Boolean offers only 等于 and 不等于.
void TestSearchBuilder::operatorsPerClass()
{
    const QStringList text = SearchBuilder::operatorWordsFor(ColumnClass::Text);
    QCOMPARE(text, (QStringList{QStringLiteral("近似"), QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于"),
                                QStringLiteral("大于等于"), QStringLiteral("小于等于"), QStringLiteral("不等于")}));
    for (ColumnClass c : {ColumnClass::Integer, ColumnClass::Number, ColumnClass::Date}) {
        QVERIFY(!SearchBuilder::operatorWordsFor(c).contains(QStringLiteral("近似")));
        QCOMPARE(SearchBuilder::operatorWordsFor(c).size(), 6);
    }
    QCOMPARE(SearchBuilder::operatorWordsFor(ColumnClass::Boolean), (QStringList{QStringLiteral("等于"), QStringLiteral("不等于")}));
    // Each word reads back as its operator, and nothing else is one.
    for (const QString &w : text)
        QCOMPARE(searchOperatorWord(*searchOperatorFromWord(w)), w);
    // Only the listed words map; English spellings are refused for both operators and links.
    QVERIFY(!searchOperatorFromWord(QStringLiteral("like")));
    QVERIFY(!searchLinkFromWord(QStringLiteral("and")));
    // An operator the column does not offer is not taken.
    Dialect d;
    // A default Dialect and a hand-set catalogue are enough here, so no database is opened.
    SearchBuilder b(d, Readers, QString(), CatalogueMode::AllExcept);
    b.setCatalogue({{QStringLiteral("借阅次数"), QStringLiteral("借阅次数"), ColumnClass::Integer}});
    b.addItem(0);
    // Like is not offered for an Integer column, so the row keeps its default Equal.
    b.setOperator(0, SearchOperator::Like);
    QCOMPARE(b.rows().at(0).op, SearchOperator::Equal);
}

void TestSearchBuilder::conditions_data()
{
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QStringList>("expected");
    auto row = [](const char *name, QStringList c, QStringList e) { QTest::newRow(name) << c << e; };
    // Converts UTF-8 literals, as the conditions carry Chinese words.
    const auto S = [](const char *s) { return QString::fromUtf8(s); };

    row("text like", {S("|姓名|近似|张")}, {S("R001"), S("R002")});
    row("text equal", {S("|姓名|等于|张三")}, {S("R001")});
    row("text not equal", {S("|姓名|不等于|张三")}, except(AllReaders, {S("R001")}));
    row("text greater or equal", {S("|编号|大于等于|R009")}, {S("R009"), S("R010"), S("R011")});
    row("text less", {S("|编号|小于|R002")}, {S("R001")});
    row("text greater", {S("|编号|大于|R010")}, {S("R011")});
    row("text less or equal", {S("|编号|小于等于|R002")}, {S("R001"), S("R002")});
    // From here on, quotes, statement breakers, % and _, double quotes, backslashes and SQL words
    // in a value must each match only the reader whose name holds that text.
    row("quote", {S("|姓名|等于|O'Brien")}, {S("R003")});
    row("quote like", {S("|姓名|近似|'Bri")}, {S("R003")});
    row("statement breaker", {S("|姓名|等于|'; delete from 读者资料; --")}, {S("R004")});
    row("statement breaker like", {S("|姓名|近似|'; delete from 读者资料; --")}, {S("R004")});
    row("percent literal", {S("|姓名|近似|%")}, {S("R005")});
    row("percent not a wildcard", {S("|姓名|近似|100%")}, {S("R005")});
    row("underscore literal", {S("|姓名|近似|a_b")}, {S("R006")});
    row("double quote", {S("|姓名|近似|\"hi\"")}, {S("R007")});
    row("backslash like", {S("|姓名|近似|\\")}, {S("R008")});
    row("backslash equal", {S("|姓名|等于|back\\slash")}, {S("R008")});
    row("sql words in a value", {S("|姓名|近似|where y order by z group by")}, {S("R009")});
    row("integer equal", {S("|借阅次数|等于|0")}, {S("R002")});
    row("integer greater", {S("|借阅次数|大于|8")}, {S("R008"), S("R011")});
    row("integer less or equal", {S("|借阅次数|小于等于|1")}, {S("R002"), S("R004")});
    row("integer not equal", {S("|借阅次数|不等于|3")}, except(AllReaders, {S("R001")}));
    row("money equal", {S("|押金|等于|10.5")}, {S("R001")});
    row("money two decimals", {S("|押金|等于|5.25")}, {S("R004")});
    row("money leading point", {S("|押金|等于|.5")}, {S("R010")});
    row("money greater or equal", {S("|押金|大于等于|20")}, {S("R003"), S("R011")});
    row("money less", {S("|押金|小于|1")}, {S("R002"), S("R005"), S("R010")});
    row("date equal", {S("|出生日期|等于|2000-02-29")}, {S("R003")});
    row("date other spelling", {S("|出生日期|等于|2000/2/29")}, {S("R003")});
    row("date less", {S("|出生日期|小于|1986-01-01")}, {S("R002"), S("R004")});
    row("date greater or equal", {S("|出生日期|大于等于|2001-01-01")}, {S("R010"), S("R011")});
    // R001 holds this date; R005 is also left out, as the row name says its date is empty.
    row("date not equal skips empty", {S("|出生日期|不等于|1990-01-15")}, except(AllReaders, {S("R001"), S("R005")}));
    row("boolean yes", {S("|包租|等于|是")}, {S("R001"), S("R003"), S("R006"), S("R010")});
    // "no" and "not yes" select the same readers.
    row("boolean no", {S("|包租|等于|否")}, except(AllReaders, {S("R001"), S("R003"), S("R006"), S("R010")}));
    row("boolean not yes", {S("|包租|不等于|是")}, except(AllReaders, {S("R001"), S("R003"), S("R006"), S("R010")}));
    row("and", {S("|姓名|近似|张"), S("并且|押金|大于|1")}, {S("R001")});
    row("or", {S("|姓名|近似|张"), S("或者|编号|等于|R003")}, {S("R001"), S("R002"), S("R003")});
    // Left to right with the database's precedence: A or (B and C).
    row("or then and", {S("|编号|等于|R002"), S("或者|包租|等于|是"), S("并且|借阅次数|大于|5")},
        {S("R002"), S("R006"), S("R010")});
    // (A and B) or C: 包租 readers with more than 5 loans are R006 and R010, and C adds R011.
    row("and then or", {S("|包租|等于|是"), S("并且|借阅次数|大于|5"), S("或者|编号|等于|R011")},
        {S("R006"), S("R010"), S("R011")});
}

// The statement starts with select *, as AllExcept mode has no explicit column list.
void TestSearchBuilder::conditions()
{
    QFETCH(QStringList, conditions);
    QFETCH(QStringList, expected);
    QANDOR_TESTDB(t);
    makeReaderFixture(t);
    SearchBuilder b(t.db().dialect(), Readers, Excluded, CatalogueMode::AllExcept);
    b.loadCatalogue(t.db());
    addConditions(b, conditions);
    const auto r = b.build();
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(r.sql.startsWith(QStringLiteral("select * from 读者资料 where ")));
    QCOMPARE(numbersWhere(t, r.sql), expected);
    // Still 11 readers, so no statement text inside a value was run.
    QCOMPARE(readerCount(t), 11);

    // The paging split gives back a filter that finds the same rows.
    QString condition, group;
    // splitSql cuts out the where condition and any group by for paging; build() adds no group by,
    // so group stays empty.
    QVERIFY(splitSql(r.sql, condition, group));
    QVERIFY(group.isEmpty());
    QCOMPARE(numbersWhere(t, QStringLiteral("select * from 读者资料 where ") + condition), expected);
    // r.where is the bare filter, and on its own it must select the same rows.
    QCOMPARE(numbersWhere(t, QStringLiteral("select * from 读者资料 where ") + r.where), expected);
}

// Each row gives the expected message and the index of the blamed row, or -1 when no row is
// blamed.
void TestSearchBuilder::refusals_data()
{
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("row");
    const auto S = [](const char *s) { return QString::fromUtf8(s); };
    QTest::newRow("no condition") << QStringList() << SearchBuilder::noConditionMessage() << -1;
    // A value of only spaces counts as empty, and the second row (index 1) is blamed.
    QTest::newRow("empty value") << QStringList{S("|姓名|等于|张三"), S("并且|姓名|等于|  ")}
                                 << SearchBuilder::emptyValueMessage() << 1;
    QTest::newRow("text in a number") << QStringList{S("|借阅次数|等于|1; delete from 读者资料")}
                                      << S("查询项目[借阅次数]的查询条件值必须是数字!") << 0;
    QTest::newRow("two points") << QStringList{S("|押金|大于|1.2.3")} << S("查询项目[押金]的查询条件值必须是数字!") << 0;
    QTest::newRow("quote in a number") << QStringList{S("|押金|等于|1' or '1'='1")} << S("查询项目[押金]的查询条件值必须是数字!") << 0;
    // 2001 is not a leap year, so this is refused while 2000-02-29 is accepted in conditions_data.
    QTest::newRow("bad date") << QStringList{S("|出生日期|等于|2001-02-29")} << S("查询项目[出生日期]的查询条件值不是有效的日期!") << 0;
    QTest::newRow("text in a date") << QStringList{S("|出生日期|等于|'; drop table 读者资料; --")}
                                    << S("查询项目[出生日期]的查询条件值不是有效的日期!") << 0;
}

// On a refusal, build() leaves ok false and sql empty.
void TestSearchBuilder::refusals()
{
    QFETCH(QStringList, conditions);
    QFETCH(QString, message);
    QFETCH(int, row);
    QANDOR_TESTDB(t);
    makeReaderFixture(t);
    SearchBuilder b(t.db().dialect(), Readers, Excluded, CatalogueMode::AllExcept);
    b.loadCatalogue(t.db());
    addConditions(b, conditions);
    const auto r = b.build();
    QVERIFY(!r.ok);
    QVERIFY(r.sql.isEmpty());
    QCOMPARE(r.message, message);
    QCOMPARE(r.row, row);
}

void TestSearchBuilder::rowsAddAndRemove()
{
    Dialect d;
    SearchBuilder b(d, Readers, QString(), CatalogueMode::AllExcept);
    b.setCatalogue({{QStringLiteral("编号"), QStringLiteral("编号"), ColumnClass::Text},
                    {QStringLiteral("姓名"), QStringLiteral("姓名"), ColumnClass::Text},
                    {QStringLiteral("押金"), QStringLiteral("押金"), ColumnClass::Number}});
    // An empty selection adds the first catalogue item, with no link and the Equal operator.
    b.addItems({}); // nothing selected: the first item
    QCOMPARE(b.rowCount(), 1);
    QCOMPARE(b.rows().at(0).column, QStringLiteral("编号"));
    QCOMPARE(b.rows().at(0).link, SearchLink::None);
    QCOMPARE(b.rows().at(0).op, SearchOperator::Equal);
    b.clear();
    // {2, 0} is added in catalogue order, giving 编号 then 押金; addItem(0) adds 编号 again, so
    // duplicates are allowed and later rows default to And.
    b.addItems({2, 0}); // in list order
    b.addItem(0);       // the same item again
    QCOMPARE(b.rowCount(), 3);
    QCOMPARE(b.rows().at(1).column, QStringLiteral("押金"));
    QCOMPARE(b.rows().at(1).link, SearchLink::And);
    b.setLink(2, SearchLink::Or);
    b.setValue(2, QStringLiteral("R2"));
    // Rows are numbered from 1, and each later row's link word is written between them.
    QCOMPARE(b.expression(), QStringLiteral("[1] 并且 [2] 或者 [3]"));
    // Removing the middle row moves the last one into its place.
    b.removeRow(1);
    QCOMPARE(b.rowCount(), 2);
    QCOMPARE(b.rows().at(1).value, QStringLiteral("R2"));
    QCOMPARE(b.expression(), QStringLiteral("[1] 或者 [2]"));
    // Removing the first row: the moved row's link is dropped.
    b.removeRow(0);
    QCOMPARE(b.rowCount(), 1);
    QCOMPARE(b.rows().at(0).link, SearchLink::None);
    QCOMPARE(b.expression(), QStringLiteral("[1]"));
    b.removeRow(0);
    QCOMPARE(b.rowCount(), 0);
    // With no rows, build() refuses with noConditionMessage.
    QCOMPARE(b.build().message, SearchBuilder::noConditionMessage());
    // addAll adds one row per catalogue item, three here.
    b.addAll();
    QCOMPARE(b.rowCount(), 3);
}

// An "or" filter must stay whole when paging adds its key test with "and".
void TestSearchBuilder::orFilterPagesCorrectly()
{
    QANDOR_TESTDB(t);
    makeReaderFixture(t);
    SearchBuilder b(t.db().dialect(), Readers, Excluded, CatalogueMode::AllExcept);
    b.loadCatalogue(t.db());
    addConditions(b, {QStringLiteral("|包租|等于|是"), QStringLiteral("或者|编号|等于|R011")});
    const auto r = b.build();
    QVERIFY2(r.ok, qPrintable(r.message));
    // The paging key test is appended with "and". If the where part were not grouped, this would
    // read A or (B and key) and let every 包租 reader, R010 included, through; grouped, it gives the
    // 包租 readers before R010 and drops R011.
    const QString sql = QStringLiteral("select * from 读者资料 where ") + r.where + QStringLiteral(" and ID < ")
        + t.db().scalar(QStringLiteral("select ID from 读者资料 where 编号='R010'")).toString();
    QCOMPARE(numbersWhere(t, sql), (QStringList{QStringLiteral("R001"), QStringLiteral("R003"), QStringLiteral("R006")}));
}

// valueListValues gives a column's distinct non-empty values, optionally only those containing the
// filter text; their order is not fixed, so both sides are sorted.
void TestSearchBuilder::valueList()
{
    QANDOR_TESTDB(t);
    makeReaderFixture(t);
    auto sorted = [](QStringList l) { l.sort(); return l; };
    const QString dept = QStringLiteral("单位部门");
    QCOMPARE(sorted(valueListValues(t.db(), Readers, dept, QString())),
             sorted({QStringLiteral("北京图书馆"), QStringLiteral("南京大学"), QStringLiteral("北京大学"),
                     QStringLiteral("财务部"), QStringLiteral("%")}));
    QCOMPARE(sorted(valueListValues(t.db(), Readers, dept, QStringLiteral("京"))),
             sorted({QStringLiteral("北京图书馆"), QStringLiteral("南京大学"), QStringLiteral("北京大学")}));
    // A filter of % matches only the literal % value.
    QCOMPARE(valueListValues(t.db(), Readers, dept, QStringLiteral("%")), QStringList{QStringLiteral("%")});
    // A filter holding a quote finds its row, and afterwards the table still holds 11 readers.
    QCOMPARE(valueListValues(t.db(), Readers, QStringLiteral("姓名"), QStringLiteral("'; delete")),
             QStringList{QStringLiteral("'; delete from 读者资料; --")});
    QCOMPARE(readerCount(t), 11);
}

// "近似" on a catalogue title goes through the title index and finds what
// a plain scan finds, also after the list's paging split; other columns
// and tables keep the plain LIKE.
void TestSearchBuilder::titleThroughItsIndex()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Database &db = t.db();
    const QStringList titles = {QStringLiteral("中国历史"), QStringLiteral("O'Brien 的中国"), QStringLiteral("100% 纯净"),
                                QStringLiteral("\"引号\" -- 书"), QStringLiteral("中"), QStringLiteral("历史的天空"),
                                QStringLiteral("Qt 编程")};
    // Author is set to the title, so both columns hold the same text and the indexed and plain
    // columns can be compared.
    for (int i = 0; i < titles.size(); ++i)
        db.exec(QStringLiteral("insert into 图书资料 (图书编号,图书名称,作者信息) values (?,?,?)"),
                {QStringLiteral("B%1").arg(i), titles.at(i), titles.at(i)});
    // Wraps any statement as a subquery ordered by 图书编号, so results from different statements
    // compare directly.
    const auto numbers = [&](const QString &sql) {
        QSqlQuery q = db.exec(QStringLiteral("select 图书编号 from (") + sql + QStringLiteral(") s order by 图书编号"));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    // Text found in the SQL when the index route is taken; it differs between the server and the
    // local database.
    const QString indexMark = db.isServer() ? QStringLiteral("标题片段") : QStringLiteral("ft_图书资料");
    for (const QString &text : {QStringLiteral("中"), QStringLiteral("中国"), QStringLiteral("历史的"), QStringLiteral("'"),
                                QStringLiteral("%"), QStringLiteral("\"\""), QStringLiteral("--"), QStringLiteral("qt")}) {
        // Reference result: a plain contains-match on the title column.
        const QStringList plain =
            numbers(QStringLiteral("select * from 图书资料 where 图书名称") + db.dialect().like(text, Dialect::LikeMode::Contains));
        for (const QString &column : {QStringLiteral("图书名称"), QStringLiteral("作者信息")}) {
            SearchBuilder b(db.dialect(), QStringLiteral("图书资料"), QString(), CatalogueMode::AllExcept);
            b.loadCatalogue(db);
            addConditions(b, {QStringLiteral("|") + column + QStringLiteral("|近似|") + text});
            const auto r = b.build();
            QVERIFY2(r.ok, qPrintable(r.message));
            // The server's trigram index serves three characters and more by ILIKE alone.
            const bool narrowed = !(db.isServer() && text.size() >= 3);
            // The author column never takes the index route.
            if (column == QStringLiteral("作者信息"))
                QVERIFY2(!r.sql.contains(indexMark), qPrintable(r.sql));
            else if (narrowed)
                QVERIFY2(r.sql.contains(indexMark), qPrintable(r.sql));
            QCOMPARE(numbers(r.sql), plain);
            QString condition, group;
            QVERIFY(splitSql(r.sql, condition, group));
            QCOMPARE(numbers(QStringLiteral("select * from 图书资料 where ") + condition), plain);
        }
    }
    // The default like() finds 中国 both at the start of B0 and at the end of B1.
    QCOMPARE(numbers(QStringLiteral("select * from 图书资料 where 图书名称") + db.dialect().like(QStringLiteral("中国"))),
             (QStringList{QStringLiteral("B0"), QStringLiteral("B1")}));
}

// Runs without a GUI application; nothing here creates widgets.
QTEST_GUILESS_MAIN(TestSearchBuilder)
#include "tst_searchbuilder.moc"
