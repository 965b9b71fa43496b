/*
 * Checks how catalogue server pages become plain text and how that text is parsed into book and
 * magazine records. PageText decodes the bytes by the page's character set, flattens the HTML the
 * way a browser would show it, and gives access to links, images and forms resolved against the
 * page URL. CataloguePages then reads labelled fields, record positions and no-hit answers from
 * that text. Record pages are built by the server page helpers and always pass through pageText,
 * so the parsers see the same text the lookup sees.
 */
#include "catalogue/cataloguepages.h"
#include "catalogue/pagetext.h"
#include "catalogueserverpages.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Converts UTF-8 literals; labels, values and messages are Chinese.
QString s(const char *t) { return QString::fromUtf8(t); }

// A record page through the same conversion the lookup uses.
QString pageText(const Rows &rows, int current = 0, int total = 0)
{
    return PageText(htmlPage(recordBody(rows, current, total)), QString(), QUrl(s("http://opac.test/F"))).text();
}

using Expected = QList<QPair<QString, QString>>;
} // namespace

Q_DECLARE_METATYPE(Rows) // Expected is the same list type

class TestCataloguePages : public QObject {
    Q_OBJECT
private slots:
    void textAsABrowserShowsIt();
    void characterSets();
    void formsAreSubmittedAsABrowserWould();
    void bookPages_data();
    void bookPages();
    void otherKindsAreNotBooks();
    void valuesAreCutToTheCacheWidths();
    void magazinePages_data();
    void magazinePages();
    void recordPositions();
    void answersWithoutHits();
};

void TestCataloguePages::textAsABrowserShowsIt()
{
    // One page mixes entities, runs of blanks, table cells and rows, title, style, script, a
    // comment and br. The expected text shows each kind of markup being handled.
    const QByteArray html = "<html><head><title>T</title><style>td{color:red}</style></head><body>"
                            "<p>a&nbsp;&amp;&#20013;&#x6587;\n   b</p><table><tr><td>x</td>\n<td> y </td></tr>"
                            "<tr><th>z</th></tr></table><script>var q = '<td>hidden</td>';</script>c<br>d"
                            "<!-- <p>gone</p> --><div>e &lt;f&gt;</div></body></html>";
    const PageText page(html, s("text/html; charset=utf-8"), QUrl(s("http://h/")));
    // Blanks collapse to one, cells join with a space, rows and br become line breaks, and
    // entities are decoded. Title, style, script and comment text is dropped.
    QCOMPARE(page.text(), s("a &中文 b\nx y\nz\nc\nd\ne <f>"));
}

void TestCataloguePages::characterSets()
{
    const QString body = recordBody({{s("题名责任者项"), s("围城 / 钱钟书著")}});
    // The meta tag names the code page.
    const PageText gbk(htmlPage(body, "gbk"), QString(), QUrl());
    QCOMPARE(gbk.charset(), s("gbk"));
    QVERIFY(gbk.text().contains(s("题名责任者项 围城 / 钱钟书著")));
    // The header wins over the meta tag.
    const PageText header(toGbk(s("<p>钱钟书</p><meta charset=utf-8>")), s("text/html;charset=GB2312"), QUrl());
    QCOMPARE(header.text(), s("钱钟书"));
    // Neither: UTF-8.
    QCOMPARE(PageText(s("<p>钱钟书</p>").toUtf8(), QString(), QUrl()).text(), s("钱钟书"));
}

void TestCataloguePages::formsAreSubmittedAsABrowserWould()
{
    const QString html = s("<a href='/F/X-1?func=full'>1</a><a href=\"next.html\"> 下一条记录 &gt; </a>"
                           "<img src='/img/mpic/s1.jpg'>"
                           "<form name=other action=/login><input name=user></form>"
                           "<form method=GET action=\"http://opac.test/F/SESSION-00001?old=1\" name=form1>"
                           "<input type=hidden name=func value=find-b>"
                           "<input type=text name=request value=''>"
                           "<select name=find_code><option value=WRD>所有字段</option><option value=ISB>ISBN</option></select>"
                           "<select name=adjacent><option value=N>否<option value=Y selected>是</select>"
                           "<input type=checkbox name=filter value=on>"
                           "<input type=radio name=mode value=a checked><input type=radio name=mode value=b>"
                           "<textarea name=note>a&amp;b</textarea>"
                           "<input type=submit value=确定></form>");
    // The page URL is the base against which relative links, images and form actions resolve.
    const PageText page(toGbk(html), s("text/html; charset=gbk"), QUrl(s("http://opac.test/F/list.html")));
    // Link texts match exactly after trimming by default. Passing false lets "下一条记录" match the
    // padded text that ends in "&gt;".
    QCOMPARE(page.linkByText(s("1")), QUrl(s("http://opac.test/F/X-1?func=full")));
    QCOMPARE(page.linkByText(s("下一条记录"), false), QUrl(s("http://opac.test/F/next.html")));
    QCOMPARE(page.images().value(0), QUrl(s("http://opac.test/img/mpic/s1.jpg")));
    QVERIFY(page.linkByText(s("下一条")).isEmpty()); // exact by default

    // The lookup skips the login form and returns the form that holds a request field.
    const PageText::Form *found = page.formWithField(s("request"));
    QVERIFY(found);
    PageText::Form form = *found;
    // The fields are what a browser would send. The unchecked checkbox and the unnamed submit
    // button are left out. A select gives its selected option, or its first one when none is
    // selected. Only the checked radio is sent, and the textarea entity is decoded.
    QCOMPARE(form.fields,
             (QList<QPair<QString, QString>>{{s("func"), s("find-b")}, {s("request"), s("")}, {s("find_code"), s("WRD")},
                                            {s("adjacent"), s("Y")}, {s("mode"), s("a")}, {s("note"), s("a&b")}}));
    form.setField(s("request"), s("程序 设计"));
    form.setField(s("find_code"), s("WTP"));
    // setField replaces an existing value in place and appends an unknown name at the end, as
    // local_base shows.
    form.setField(s("local_base"), s("NLC01"));
    // Names and values in the page's code page; the action's own query is replaced.
    QCOMPARE(page.submitUrl(form).toEncoded(),
             QByteArray("http://opac.test/F/SESSION-00001?func=find-b&request=%B3%CC%D0%F2+%C9%E8%BC%C6&find_code=WTP"
                        "&adjacent=Y&mode=a&note=a%26b&local_base=NLC01"));
}

void TestCataloguePages::bookPages_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Rows>("expected");

    // The ISBN/price line splits at the colon into ISBN and price, and the currency mark is
    // dropped. The title line splits at the slash into title and author.
    QTest::newRow("full record") << sampleBookRows(s("978-7-302-12345-6:CNY39.00"), s("C/C++程序设计 / 谭浩强著"))
                                 << Rows{{s("标准ISBN"), s("978-7-302-12345-6")}, {s("定价"), s("39.00")},
                                             {s("语种"), s("chi")},          {s("图书名称"), s("C/C++程序设计")},
                                             {s("作者信息"), s("谭浩强著")},   {s("出版地"), s("北京")},
                                             {s("出版社"), s("清华大学出版社")}, {s("出版年"), s("2004")},
                                             {s("页码"), s("365页")},         {s("开本"), s("26cm")},
                                             {s("配送物品"), s("光盘1片")},    {s("所属丛书"), s("计算机系列教材")},
                                             {s("内容简介"), s("本书介绍C语言和C++程序设计。")},
                                             {s("分类名"), s("C语言-程序设计")}, {s("分类号"), s("TP312")}};
    QTest::newRow("price with only the yuan sign")
        << sampleBookRows(s("7-5063-2201-X:￥25.50"), s("围城 / 钱钟书著"))
        << Rows{{s("标准ISBN"), s("7-5063-2201-X")}, {s("定价"), s("25.50")}};
    // Binding and volume notes around the ISBN and price are dropped.
    QTest::newRow("binding and several volumes")
        << sampleBookRows(s("978-7-111-07127-1 (精装):CNY48.00(全2册), 附光盘"), s("计算机网络 / 谢希仁编著"))
        << Rows{{s("标准ISBN"), s("978-7-111-07127-1")}, {s("定价"), s("48.00")}};
    // A price that is not a number gives "0". So does a missing price, as the "no price" row
    // shows.
    QTest::newRow("price not a number")
        << sampleBookRows(s("978-7-111-11111-1:CNY价格不详"), s("围城")) << Rows{{s("定价"), s("0")}};
    // Thousands separators are removed from the price.
    QTest::newRow("thousands separator")
        << sampleBookRows(s("978-7-111-07127-3:CNY1,280.00"), s("辞海")) << Rows{{s("定价"), s("1280.00")}};
    QTest::newRow("yuan sign and binding")
        << sampleBookRows(s("978-7-111-07127-3:￥36.50 (精装)"), s("辞海")) << Rows{{s("定价"), s("36.50")}};
    Rows labelInSummary = sampleBookRows(s("978-7-111-07127-3:CNY20.00"), s("平凡的世界 / 路遥著"));
    // The summary holds a word that could be read as a field label. It must stay inside the
    // summary, and the following subject field must still parse.
    labelInSummary[6].second = s("全书以孙家兄弟为中心，主题是普通人的奋斗。");
    QTest::newRow("a label word inside an earlier value")
        << labelInSummary << Rows{{s("内容简介"), s("全书以孙家兄弟为中心，主题是普通人的奋斗。")}, {s("分类名"), s("C语言-程序设计")}};
    QTest::newRow("no price") << sampleBookRows(s("978-7-111-11111-1"), s("围城"))
                              << Rows{{s("标准ISBN"), s("978-7-111-11111-1")}, {s("定价"), s("0")}};
    // Without a slash the whole line is the title and the author is empty. A slash without blanks
    // still splits.
    QTest::newRow("title without a slash") << sampleBookRows(s("7-5063-2201-X"), s("围城"))
                                           << Rows{{s("图书名称"), s("围城")}, {s("作者信息"), s("")}};
    QTest::newRow("slash without blanks")
        << sampleBookRows(s("7-5063-2201-X"), s("围城/ 钱钟书著")) << Rows{{s("图书名称"), s("围城")}, {s("作者信息"), s("钱钟书著")}};
    Rows reprint = sampleBookRows(s("7-02-000220-X"), s("红楼梦"));
    // A reprint note after the year is dropped. With no size in the description, size and extras
    // come out empty.
    reprint[3].second = s("北京:人民文学出版社,1996:重印");
    reprint[4].second = s("2册(1606页)");
    // Pages run to the first "页", whatever surrounds it.
    QTest::newRow("reprint year, no size")
        << reprint << Rows{{s("出版地"), s("北京")}, {s("出版社"), s("人民文学出版社")}, {s("出版年"), s("1996")},
                               {s("页码"), s("2册(1606页")}, {s("开本"), s("")}, {s("配送物品"), s("")}};
    // Fields the record lacks come out as empty strings rather than missing, while the class
    // number is still read.
    Rows sparse{{s("ISBN/价格"), s("7-5063-2201-X:CNY19.80")},
                {s("题名责任者项"), s("围城 / 钱钟书著")},
                {s("出版发行项"), s("北京:人民文学出版社,1991")},
                {s("中图分类号"), s("I246.5")}};
    QTest::newRow("record without series, summary, subject or language")
        << sparse << Rows{{s("语种"), s("")},         {s("所属丛书"), s("")}, {s("内容简介"), s("")},
                              {s("分类名"), s("")},       {s("分类号"), s("I246.5")}, {s("图书名称"), s("围城")},
                              {s("定价"), s("19.80")}};
    // With no title line the parse still succeeds, with an empty title.
    QTest::newRow("no title line") << Rows{{s("ISBN/价格"), s("7-5063-2201-X:CNY19.80")}}
                                   << Rows{{s("图书名称"), s("")}, {s("标准ISBN"), s("7-5063-2201-X")}};
}

void TestCataloguePages::bookPages()
{
    QFETCH(Rows, rows);
    QFETCH(Rows, expected);
    // parseBook gives an empty result for records that are not books, so it is checked before any
    // use.
    const auto r = CataloguePages::parseBook(pageText(rows));
    QVERIFY(r);
    for (const auto &e : expected)
        QCOMPARE(r->value(e.first, s("<missing>")), e.second);
}

void TestCataloguePages::otherKindsAreNotBooks()
{
    // An ISSN (magazine) record and an ISRC record both give no book.
    QVERIFY(!CataloguePages::parseBook(pageText(sampleMagazineRows(s("1002-8684:CNY5.00"), s("读者")))));
    QVERIFY(!CataloguePages::parseBook(pageText({{s("ISRC/价格"), s("CN-A01-99-0001:CNY20.00")}, {s("题名责任者项"), s("唱片")}})));
}

void TestCataloguePages::valuesAreCutToTheCacheWidths()
{
    // 300-character title and author values are cut to 225 and 255 characters. Two 80-character
    // editors joined with "/" make 161 characters, which are cut to 100.
    const QString longTitle = QString(300, QChar(0x4E66));
    const auto r = CataloguePages::parseBook(pageText(sampleBookRows(s("7-5063-2201-X"), longTitle + s(" / ") + QString(300, QChar(0x8457)))));
    QVERIFY(r);
    QCOMPARE(r->value(s("图书名称")).size(), 225);
    QCOMPARE(r->value(s("作者信息")).size(), 255);
    const auto m = CataloguePages::parseMagazine(pageText({{s("题名责任者项"), s("读者")},
                                                           {s("个人名称等同"), QString(80, QChar(0x4E66))},
                                                           {s("个人名称等同"), QString(80, QChar(0x8457))}}));
    QCOMPARE(m.value(s("主编信息")).size(), 100);
}

void TestCataloguePages::magazinePages_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Rows>("expected");
    QTest::newRow("full record")
        << sampleMagazineRows(s("1005-1805:CNY3.00"), s("读者"))
        << Rows{{s("标准ISSN"), s("1005-1805")}, {s("定价"), s("3.00")},      {s("语种"), s("chi")},
                    {s("期刊名称"), s("读者")},      {s("出版地"), s("兰州")},    {s("出版社"), s("读者出版集团")},
                    {s("开本"), s("26cm")},          {s("刊期类别"), s("半月刊")}, {s("分类名"), s("综合性期刊")},
                    {s("分类号"), s("Z62")},         {s("主编信息"), s("胡亚权/彭长城")}};
    Rows twoPrices = sampleMagazineRows(s("1005-1805 (平装):CNY3.00"), s("读者"));
    // A second ISSN/price line inserted after the first wins. Its year note is dropped, giving
    // 5.00.
    twoPrices.insert(1, {s("ISSN/价格"), s("1005-1805:CNY5.00(2010)")});
    QTest::newRow("the last price counts") << twoPrices
                                           << Rows{{s("标准ISSN"), s("1005-1805")}, {s("定价"), s("5.00")}};
    QTest::newRow("thousands separator") << sampleMagazineRows(s("1005-1805:CNY1,200.00"), s("读者"))
                                         << Rows{{s("定价"), s("1200.00")}};
    QTest::newRow("price not a number") << sampleMagazineRows(s("1005-1805:CNY不详"), s("读者"))
                                        << Rows{{s("定价"), s("0")}};
    // A single editor is kept without a separator, and a record with no ISSN line gives an empty
    // ISSN.
    QTest::newRow("one editor") << Rows{{s("题名责任者项"), s("读者")}, {s("个人名称等同"), s("胡亚权")}}
                                << Rows{{s("主编信息"), s("胡亚权")}, {s("标准ISSN"), s("")}};
}

void TestCataloguePages::magazinePages()
{
    QFETCH(Rows, rows);
    QFETCH(Rows, expected);
    // parseMagazine returns a record directly, with no empty result to check.
    const CatalogueRecord r = CataloguePages::parseMagazine(pageText(rows));
    for (const auto &e : expected)
        QCOMPARE(r.value(e.first, s("<missing>")), e.second);
}

void TestCataloguePages::recordPositions()
{
    // A page built with position 3 of 9 reads back as current 3 and total 9.
    const QString third = pageText({{s("题名责任者项"), s("围城")}}, 3, 9);
    QCOMPARE(CataloguePages::recordPosition(third).current, 3);
    QCOMPARE(CataloguePages::recordPosition(third).total, 9);
    const QString none = pageText({{s("题名责任者项"), s("围城")}});
    // A page without a position line counts as record 1 of 1.
    QCOMPARE(CataloguePages::recordPosition(none).current, 1);
    QCOMPARE(CataloguePages::recordPosition(none).total, 1);
    // A single record page counts as a field name page.
    QVERIFY(CataloguePages::isFieldNamePage(none));
}

void TestCataloguePages::answersWithoutHits()
{
    // The no-hit answers are recognised in Chinese and English, including a search-limit line that
    // reads none.
    for (const char *text : {"您的检索没有找到任何匹配记录。", "Your search did not find any matching documents",
                             "数据库里没有这条请求记录", "检索限制: 无"})
        QVERIFY2(CataloguePages::isNotFound(PageText(htmlPage(s(text)), QString(), QUrl()).text()), text);
    // A "记录 1 - 9 / 9" line marks a result list.
    QVERIFY(CataloguePages::isResultList(PageText(htmlPage(s("<div>记录 1 - 9 / 9</div>")), QString(), QUrl()).text()));
    // A normal book record must not be taken for a no-hit answer.
    QVERIFY(!CataloguePages::isNotFound(pageText(sampleBookRows(s("7-5063-2201-X"), s("围城")))));
}

QTEST_MAIN(TestCataloguePages)
#include "tst_cataloguepages.moc"
