/*
 * Tests the online catalogue lookup (CatalogueLookup), the cover lookup (CoverLookup) and the
 * lookup cache (LookupCache), along with reading endpoints from set.ini and the book and magazine
 * editors that start lookups. FakeInternet serves both the library catalogue and the review site
 * from one LocalWebServer. It routes by path and keeps every request, so tests can count fetched
 * pages and decode the search that was sent. Each lookup ends with a finished signal carrying a
 * Result, awaited through QSignalSpy and QTRY_*. Warnings and questions go to a RecordingSink,
 * whose queued or default answers decide what happens after a timeout.
 */
#include "catalogue/bookeditordialog.h"
#include "catalogue/catalogueservices.h"
#include "catalogue/lookupchooserdialog.h"
#include "catalogue/magazineeditordialog.h"
#include "catalogue/onlinelookup.h"
#include "data/inifile.h"
#include "catalogueserverpages.h"
#include "localwebserver.h"
#include "support/testdb.h"
#include "widgets/datagrid.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Decodes UTF-8 literals, since keys, titles and messages are Chinese.
QString s(const char *t) { return QString::fromUtf8(t); }
using Response = LocalWebServer::Response;
using Request = LocalWebServer::Request;

// Builds a 120×160 PNG served as the large cover; the covers test checks that size after the
// fetch.
QByteArray pngBytes()
{
    QImage img(120, 160, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The library catalogue and the review site on one local server. The
// catalogue answers a key with the records of `records` (one: shown at
// once in the default display; several: a list of hits); the review site
// has covers for the keys of `covers` (an empty address: the picture is gone).
struct FakeInternet {
    LocalWebServer server;
    // Maps a search key to its records. The key's position in the map's sorted key order serves as
    // the `set` number in result links.
    QMap<QString, QList<Rows>> records;
    QMap<QString, QString> covers; // key -> medium picture path
    bool gbk = false;
    QByteArray gbkContentType = "text/html"; // what the server says of its GBK pages
    bool gbkMeta = true;                     // whether they name their charset
    int recordPadding = 0;                   // bytes of blanks after each record page
    // Answers every request with the fourth Response field set, the form this fixture uses for a
    // server that never replies.
    bool hangAll = false;
    // Added to each routed response; answer does not apply it to hung requests.
    int delayMs = 0;

    FakeInternet()
    {
        server.handler = [this](const Request &r) { return answer(r); };
    }
    // Catalogue and cover site share the server under /F and /book/. One timeout is used for both
    // book and magazine lookups.
    LookupEndpoints endpoints(int timeoutMs = 5000) const
    {
        LookupEndpoints e;
        e.catalogue = server.url(s("/F"));
        e.coverSite = server.url(s("/book/"));
        e.bookTimeoutMs = timeoutMs;
        e.magazineTimeoutMs = timeoutMs;
        return e;
    }
    // The query of the search requests sent, decoded from the page's code page.
    QList<QUrlQuery> searches() const
    {
        QList<QUrlQuery> out;
        for (const Request &r : server.requests)
            if (r.url.path() == s("/F/S1-00001") || r.url.path() == s("/subject_search")) {
                // Everything after the first '?'. With no '?', indexOf gives -1, and the whole
                // target is taken.
                QByteArray q = r.rawTarget.mid(r.rawTarget.indexOf('?') + 1);
                QUrlQuery query;
                for (const QByteArray &pair : q.split('&')) {
                    const qsizetype eq = pair.indexOf('=');
                    auto dec = [this](QByteArray b) {
                        // '+' becomes a space before percent-decoding, so a real plus sent as %2B
                        // survives as '+'. For example, 程序 设计 arrives as
                        // %B3%CC%D0%F2+%C9%E8%BC%C6.
                        b.replace('+', ' ');
                        const QByteArray raw = QByteArray::fromPercentEncoding(b);
                        return gbk ? fromGbk(raw) : QString::fromUtf8(raw);
                    };
                    query.addQueryItem(dec(pair.left(eq)), dec(pair.mid(eq + 1)));
                }
                out << query;
            }
        return out;
    }

    // Builds a page in UTF-8 or GBK. For GBK the header is gbkContentType, which tests may set to
    // claim UTF-8. Without the meta tag the charset is stripped from the HTML.
    Response page(const QString &body) const
    {
        QByteArray bytes = htmlPage(body, gbk ? "gbk" : "utf-8");
        if (gbk && !gbkMeta)
            bytes.replace("; charset=gbk", "");
        return {200, gbk ? gbkContentType : QByteArray("text/html; charset=utf-8"), bytes};
    }
    // Takes the key from the most recent recorded search rather than from r, using its `request`
    // item.
    QString keyOf(const Request &r) const
    {
        const QList<QUrlQuery> all = searches();
        return all.isEmpty() ? QString() : all.last().queryItemValue(s("request"));
    }

    Response answer(const Request &r)
    {
        // A hung request returns at once, without the delay.
        if (hangAll)
            return {200, {}, {}, true};
        Response res = route(r);
        res.delayMs = delayMs;
        return res;
    }

    // Dispatches on path: the search form, the result list or brief page, record pages, the cover
    // search, the large picture, and otherwise 404.
    Response route(const Request &r)
    {
        const QString path = r.url.path();
        const QUrlQuery q(r.url);
        // The form's action, hidden func=find-b, find_code options, request field and NLC01
        // checkbox are what the outcomes test expects the lookup to send back.
        if (path == s("/F"))
            return page(s("<form method=get name=form1 action=\"/F/S1-00001\">"
                          "<input type=hidden name=func value=find-b>"
                          "<select name=find_code><option value=WRD>所有字段<option value=ISB>ISBN</select>"
                          "<input name=request size=30>"
                          "<input type=checkbox id=local_base name=local_base value=NLC01>中文文献库"
                          "<input type=submit value=\"确 定\"></form>"));
        // No records give the no-match page, and one record goes straight to its brief display.
        // Several records give a hit list, whose links carry `set` and the 1-based `n`.
        if (path == s("/F/S1-00001")) {
            const QString key = keyOf(r);
            const QList<Rows> found = records.value(key);
            const int set = int(records.keys().indexOf(key));
            if (found.isEmpty())
                return page(s("<p>您的检索没有找到任何匹配记录。</p>"));
            if (found.size() == 1)
                return brief(set, 1);
            QString list = s("<div>记录 1 - %1 / %1</div><table>").arg(found.size());
            for (int i = 1; i <= found.size(); ++i)
                list += s("<tr><td><a href=\"/F/S1-brief?set=%1&n=%2\">%2</a></td><td>题名</td></tr>").arg(set).arg(i);
            return page(list + s("</table>"));
        }
        // Later pages find their records again from `set`. An out-of-range set yields an empty key
        // and therefore no records.
        const int set = q.queryItemValue(s("set")).toInt();
        const int n = q.queryItemValue(s("n")).toInt();
        const QList<Rows> found = records.value(records.keys().value(set));
        if (path == s("/F/S1-brief"))
            return brief(set, n);
        // Record pages exist only for n from 1 to the count. A single record reports total 0,
        // otherwise the count. Each page links to the next one except the last: with nine records,
        // page 3 links to n=4 and page 9 has no link.
        if (path == s("/F/S1-rec") && n >= 1 && n <= found.size()) {
            const int total = found.size() == 1 ? 0 : int(found.size());
            const QString next = n < found.size() ? s("/F/S1-rec?set=%1&n=%2").arg(set).arg(n + 1) : QString();
            Response res = page(recordBody(found.at(n - 1), n, total, next));
            // Padding enlarges the page, for the test that refuses a 3 MB record page.
            res.body += QByteArray(recordPadding, ' ');
            return res;
        }
        if (path == s("/book/"))
            return page(s("<form action=\"/subject_search\" method=get><input type=hidden name=cat value=1001>"
                          "<input name=search_text><input type=submit value=搜索></form>"));
        // With no cover for the key, the review site answers with a not-found page. Otherwise a
        // logo image comes before the linked cover image.
        if (path == s("/subject_search")) {
            const QString key = searches().last().queryItemValue(s("search_text"));
            if (!covers.contains(key))
                return page(s("<h2>搜索结果</h2><p>没有找到。登录以后可以自己添加条目</p>"));
            return page(s("<h2>搜索结果</h2><img src=\"/pics/logo.png\"><a href=\"/subject/1/\"><img src=\"")
                        + covers.value(key) + s("\"></a>"));
        }
        // Only s1's large picture exists. A key mapped to s2 finds a cover whose large form is a
        // 404, the "picture is gone" case.
        if (path == s("/view/lpic/s1.jpg"))
            return {200, "image/png", pngBytes()};
        return {404, "text/html", "<html>404</html>"};
    }

    // The brief display links to the field-name record page for the same set and n, next to a MARC
    // link.
    Response brief(int set, int n) const
    {
        return page(s("<table><tr><td>题名</td><td>某书</td></tr></table>"
                      "<a href=\"/F/S1-rec?set=%1&n=%2\">字段名格式</a> <a href=\"/F/marc\">MARC格式</a>")
                        .arg(set)
                        .arg(n));
    }
};

// Builds catalogue rows whose ISBN field is "isbn:price" and whose title field adds an author. The
// default CNY39.00 becomes 3900 fen in the editor.
Rows book(const QString &isbn, const QString &title, const QString &price = s("CNY39.00"))
{
    return sampleBookRows(isbn + s(":") + price, title + s(" / 谭浩强著"));
}

// Counts rows of a cache table named by the literal, such as Book or Magazine.
int rows(TestDb &t, const char *table)
{
    return t.db().scalar(s("select count(*) from ") + QString::fromUtf8(table)).toInt();
}

// Answers the chooser once it is shown: picks the row (or gives up at -1)
// and records how many rows it offered.
void answerChooser(int row, int *offered)
{
    // The chooser opens inside the lookup's modal loop after this call returns, so the check
    // reschedules itself until a LookupChooserDialog is the active modal widget. `offered` must
    // stay valid until it runs.
    QTimer::singleShot(0, [row, offered] {
        auto *d = qobject_cast<LookupChooserDialog *>(QApplication::activeModalWidget());
        if (!d) {
            answerChooser(row, offered);
            return;
        }
        *offered = d->grid()->model()->rowCount();
        // -1 rejects the chooser, so nothing is copied into the editor.
        if (row < 0) {
            d->reject();
            return;
        }
        d->grid()->view()->selectRow(row);
        d->choose();
    });
}

CatalogueContext context(TestDb &t, const LookupEndpoints &e, const QString &treeFile)
{
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    ctx.treeFile = treeFile;
    ctx.lookup = e;
    return ctx;
}

// Exact texts the sink must show when the server cannot be reached or nothing matches.
const QString Offline = s("网络检索失败！原因可能是因为当前计算机没有连接到互联网,或者是暂时无法连接到图书数据服务器！");
const QString NotFound = s("没有检索到到相匹配的书籍信息!");
} // namespace

class TestOnlineLookup : public QObject {
    Q_OBJECT
private slots:
    void endpointsComeFromSetIni();
    void outcomes_data();
    void outcomes();
    void aTimeOutAsksAndStartsAgainOnYes();
    void aRefusedConnectionIsOffline();
    void theSearchFormIsSentInThePagesCodePage();
    void cacheKeysAndDuplicates();
    void pagesTooLargeOrMislabelled_data();
    void pagesTooLargeOrMislabelled();
    void covers_data();
    void covers();
    void bookEditorFromTheCatalogue();
    void escStopsTheLookupAndLateRepliesAreIgnored();
    void magazineEditorFromTheCatalogue();
};

// set.ini is written in GBK with CRLF line ends. Timeouts are given in seconds: BOOKTIMEOUT=3
// gives 3000 ms.
void TestOnlineLookup::endpointsComeFromSetIni()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(s("set.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toGbk(s("[DF]\r\nDATAOBJECT=ACCESS\r\n[ONLINE]\r\nCATALOGUE=http://opac.example.org:8080/F\r\n"
                    "BOOKTIMEOUT=3\r\nMAGAZINETIMEOUT=0\r\nCOVERSITE=不是地址\r\n")));
    f.close();
    const LookupEndpoints e = readLookupEndpoints(IniFile(path));
    QCOMPARE(e.catalogue, QUrl(s("http://opac.example.org:8080/F")));
    QCOMPARE(e.bookTimeoutMs, 3000);
    // Unusable values keep the defaults.
    QCOMPARE(e.magazineTimeoutMs, LookupEndpoints().magazineTimeoutMs);
    QCOMPARE(e.coverSite, LookupEndpoints().coverSite);
    // Without the section (or the file) every default stands.
    const LookupEndpoints none = readLookupEndpoints(IniFile(dir.filePath(s("missing.ini"))));
    QCOMPARE(none.catalogue, LookupEndpoints().catalogue);
    QCOMPARE(none.bookTimeoutMs, 15000);
}

// `stored` counts rows in the cache table, `recordPages` counts fetches of /F/S1-rec, and
// `homeFetches` counts fetches of /F.
void TestOnlineLookup::outcomes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("recordPages");
    QTest::addColumn<int>("homeFetches");
    QTest::addColumn<QString>("message");
    using M = CatalogueLookup::Mode;
    using R = CatalogueLookup::Result;
    QTest::newRow("one record fills") << int(M::Isbn) << s("9787302123453") << int(R::Filled) << 1 << 1 << 1 << QString();
    // Nine hits: only six record pages are read and stored, then the result asks for the chooser.
    QTest::newRow("nine records: six read, then the chooser")
        << int(M::Isbn) << s("9787500000000") << int(R::Choose) << 6 << 6 << 1 << QString();
    QTest::newRow("no match") << int(M::Isbn) << s("9780000000000") << int(R::NotFound) << 0 << 0 << 1 << NotFound;
    // A magazine record found by an ISBN search is read once, not stored, and reported as not
    // found.
    QTest::newRow("a magazine met in a book lookup")
        << int(M::Isbn) << s("9781111111111") << int(R::NotFound) << 0 << 1 << 1 << NotFound;
    // A record with an empty title makes the lookup start once more: two home fetches and two
    // record pages, then not found.
    QTest::newRow("a record without a title: once more, then not found")
        << int(M::Isbn) << s("9782222222222") << int(R::NotFound) << 0 << 2 << 2 << NotFound;
    QTest::newRow("by title") << int(M::Title) << s("围城") << int(R::Filled) << 1 << 1 << 1 << QString();
    QTest::newRow("a magazine with several records")
        << int(M::Issn) << s("1005-1805") << int(R::Choose) << 3 << 3 << 1 << QString();
}

void TestOnlineLookup::outcomes()
{
    QFETCH(int, mode);
    QFETCH(QString, key);
    QFETCH(int, result);
    QFETCH(int, stored);
    QFETCH(int, recordPages);
    QFETCH(int, homeFetches);
    QFETCH(QString, message);
    QANDOR_TESTDB(t);
    t.createDelivered();
    FakeInternet net;
    net.records.insert(s("9787302123453"), {book(s("978-7-302-12345-3"), s("C/C++程序设计"))});
    QList<Rows> nine;
    for (int i = 1; i <= 9; ++i)
        nine << book(s("978-7-5000-0000-0"), s("百科全书 第%1卷").arg(i));
    net.records.insert(s("9787500000000"), nine);
    net.records.insert(s("9781111111111"), {sampleMagazineRows(s("1005-1805:CNY3.00"), s("读者"))});
    net.records.insert(s("9782222222222"), {Rows{{s("ISBN/价格"), s("978-7-222-22222-2:CNY10.00")}, {s("题名责任者项"), QString()}}});
    net.records.insert(s("围城"), {book(s("7-5063-2201-X"), s("围城"))});
    net.records.insert(s("1005-1805"), {sampleMagazineRows(s("1005-1805:CNY3.00"), s("读者")),
                                        sampleMagazineRows(s("1005-1805:CNY4.00"), s("读者(校园版)")),
                                        sampleMagazineRows(s("1005-1805:CNY5.00"), s("读者(乡土人文版)"))});

    CatalogueLookup lookup(t.db(), t.sink, net.endpoints());
    QSignalSpy done(&lookup, &CatalogueLookup::finished);
    lookup.start(CatalogueLookup::Mode(mode), key);
    // The lookup is asynchronous, so the spy is polled until finished arrives once.
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(int(done.at(0).at(0).value<CatalogueLookup::Result>()), result);
    QVERIFY(!lookup.running());
    const bool magazine = CatalogueLookup::Mode(mode) == CatalogueLookup::Mode::Issn;
    QCOMPARE(rows(t, magazine ? "Magazine" : "Book"), stored);
    QCOMPARE(net.server.count(s("/F/S1-rec")), recordPages);
    QCOMPARE(net.server.count(s("/F")), homeFetches);
    QCOMPARE(t.sink.lastText(), message);
    if (CatalogueLookup::Result(result) == CatalogueLookup::Result::Filled)
        QVERIFY(!lookup.record().value(magazine ? s("期刊名称") : s("图书名称")).isEmpty());
    // The search went out as the form asked, with the key, index and base.
    const QUrlQuery search = net.searches().value(0);
    QCOMPARE(search.queryItemValue(s("func")), s("find-b"));
    QCOMPARE(search.queryItemValue(s("request")), key);
    // find_code is ISS for an ISSN search, WTP for a title and ISB for an ISBN.
    QCOMPARE(search.queryItemValue(s("find_code")),
             magazine ? s("ISS") : CatalogueLookup::Mode(mode) == CatalogueLookup::Mode::Title ? s("WTP") : s("ISB"));
    QCOMPARE(search.queryItemValue(s("local_base")), s("NLC01"));

    // The same key again: the cache answers with the server gone.
    if (stored > 0) {
        net.server.stop();
        t.sink.clear();
        lookup.start(CatalogueLookup::Mode(mode), key);
        QCOMPARE(done.size(), 2);
        QCOMPARE(done.at(1).at(0).value<CatalogueLookup::Result>(), CatalogueLookup::Result::Choose);
        QVERIFY(t.sink.entries.isEmpty());
    }
}

// Every request hangs, and the timeout is 300 ms. The first timeout asks and the queued yes starts
// again, with a second `started` and a second /F fetch. The second timeout asks and no ends it, so
// finished reports TimedOut twice.
void TestOnlineLookup::aTimeOutAsksAndStartsAgainOnYes()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    FakeInternet net;
    net.hangAll = true;
    CatalogueLookup lookup(t.db(), t.sink, net.endpoints(300));
    QSignalSpy done(&lookup, &CatalogueLookup::finished);
    QSignalSpy started(&lookup, &CatalogueLookup::started);
    t.sink.answers << true << false;
    lookup.start(CatalogueLookup::Mode::Isbn, s("9787302123453"));
    QTRY_COMPARE(done.size(), 2);
    QCOMPARE(done.at(0).at(0).value<CatalogueLookup::Result>(), CatalogueLookup::Result::TimedOut);
    QCOMPARE(done.at(1).at(0).value<CatalogueLookup::Result>(), CatalogueLookup::Result::TimedOut);
    QCOMPARE(started.size(), 2);
    QCOMPARE(t.sink.texts(), (QStringList{s("检索超时，是否重新开始检索？"), s("检索超时，是否重新开始检索？")}));
    QVERIFY(!lookup.running());
    QCOMPARE(net.server.count(s("/F")), 2);
}

void TestOnlineLookup::aRefusedConnectionIsOffline()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    FakeInternet net;
    // The endpoints are taken before the server stops, so they point at a port that now refuses
    // connections.
    const LookupEndpoints e = net.endpoints();
    net.server.stop();
    CatalogueLookup lookup(t.db(), t.sink, e);
    QSignalSpy done(&lookup, &CatalogueLookup::finished);
    lookup.start(CatalogueLookup::Mode::Isbn, s("9787302123453"));
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).value<CatalogueLookup::Result>(), CatalogueLookup::Result::Offline);
    QCOMPARE(t.sink.texts(), QStringList{Offline});
    QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);

    // The cover lookup ends without a word.
    CoverLookup cover(t.sink, e);
    QSignalSpy coverDone(&cover, &CoverLookup::finished);
    cover.start(s("9787302123453"));
    QTRY_COMPARE(coverDone.size(), 1);
    QCOMPARE(coverDone.at(0).at(0).value<CoverLookup::Result>(), CoverLookup::Result::Offline);
    QCOMPARE(t.sink.entries.size(), 1);
}

// With GBK pages, the title key must go out GBK-encoded, and the space becomes '+'.
void TestOnlineLookup::theSearchFormIsSentInThePagesCodePage()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    FakeInternet net;
    net.gbk = true;
    net.records.insert(s("程序 设计"), {book(s("978-7-302-12345-3"), s("C/C++程序设计"), s("￥28.50"))});
    CatalogueLookup lookup(t.db(), t.sink, net.endpoints());
    QSignalSpy done(&lookup, &CatalogueLookup::finished);
    lookup.start(CatalogueLookup::Mode::Title, s("程序 设计"));
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).value<CatalogueLookup::Result>(), CatalogueLookup::Result::Filled);
    QCOMPARE(lookup.record().value(s("图书名称")), s("C/C++程序设计"));
    // The price ￥28.50 is stored as 28.50.
    QCOMPARE(lookup.record().value(s("定价")), s("28.50"));
    // Request 0 is the /F form page, so request 1 is the search itself.
    const QByteArray target = net.server.requests.at(1).rawTarget;
    QVERIFY2(target.contains("request=%B3%CC%D0%F2+%C9%E8%BC%C6"), target.constData());
}

void TestOnlineLookup::pagesTooLargeOrMislabelled_data()
{
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("meta");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    using R = CatalogueLookup::Result;
    // Every GBK variant (a wrong UTF-8 header with or without a meta tag, or no charset anywhere)
    // must still be read correctly. The price CNY1,280.00 becomes 1280.00.
    QTest::newRow("GBK page said to be UTF-8, its meta tag right")
        << true << QByteArray("text/html; charset=utf-8") << true << 0 << int(R::Filled) << QString();
    QTest::newRow("GBK page said to be UTF-8, no meta tag")
        << true << QByteArray("text/html; charset=UTF-8") << false << 0 << int(R::Filled) << QString();
    QTest::newRow("GBK page with no charset anywhere") << true << QByteArray("text/html") << false << 0 << int(R::Filled) << QString();
    // A record page padded to 3 MB is refused with a message containing 页面过大, and nothing is
    // cached.
    QTest::newRow("a record page of 3 MB is not read")
        << false << QByteArray() << true << 3 * 1024 * 1024 << int(R::NotFound) << s("页面过大");
}

void TestOnlineLookup::pagesTooLargeOrMislabelled()
{
    QFETCH(bool, gbk);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, meta);
    QFETCH(int, padding);
    QFETCH(int, result);
    QFETCH(QString, message);
    QANDOR_TESTDB(t);
    t.createDelivered();
    FakeInternet net;
    net.gbk = gbk;
    net.gbkContentType = contentType;
    net.gbkMeta = meta;
    net.recordPadding = padding;
    net.records.insert(s("9787302123453"), {book(s("978-7-302-12345-3"), s("平凡的世界"), s("CNY1,280.00"))});
    CatalogueLookup lookup(t.db(), t.sink, net.endpoints());
    QSignalSpy done(&lookup, &CatalogueLookup::finished);
    lookup.start(CatalogueLookup::Mode::Isbn, s("9787302123453"));
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(int(done.at(0).at(0).value<CatalogueLookup::Result>()), result);
    if (CatalogueLookup::Result(result) == CatalogueLookup::Result::Filled) {
        QCOMPARE(lookup.record().value(s("图书名称")), s("平凡的世界"));
        QCOMPARE(lookup.record().value(s("定价")), s("1280.00"));
        QVERIFY(t.sink.entries.isEmpty());
    } else {
        QVERIFY2(t.sink.lastText().contains(message), qPrintable(t.sink.lastText()));
        QCOMPARE(rows(t, "Book"), 0);
    }
}

// store returns false for a record already stored and for one with an empty title, without writing
// to the sink.
void TestOnlineLookup::cacheKeysAndDuplicates()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    LookupCache cache(t.db(), t.sink);
    CatalogueRecord r{{s("图书名称"), s("百分之百_手册")}, {s("标准ISBN"), s("7-5063-2201-X")}, {s("定价"), s("0")}};
    QVERIFY(cache.store(LookupCache::Kind::Book, r));
    QVERIFY(!cache.store(LookupCache::Kind::Book, r)); // the same record again
    // A title contained in a stored one is a record of its own.
    CatalogueRecord part{{s("图书名称"), s("百分之百")}, {s("标准ISBN"), QString()}, {s("定价"), s("12.5")}};
    QVERIFY(cache.store(LookupCache::Kind::Book, part));
    QVERIFY(!cache.store(LookupCache::Kind::Book, CatalogueRecord{{s("图书名称"), s("")}}));
    QCOMPARE(rows(t, "Book"), 2);
    // The ISBN column holds isbnTo13 of the stored form, the key that ISBN searches use.
    QCOMPARE(t.db().scalar(s("select ISBN from Book where 标准ISBN=?"), {s("7-5063-2201-X")}).toString(),
             isbnTo13(s("7-5063-2201-X")));

    // % and _ in a title are taken literally.
    QCOMPARE(cache.books(s("%"), true).size(), 0);
    QCOMPARE(cache.books(s("_"), true).size(), 1);
    QCOMPARE(cache.books(s("百分之百"), true).size(), 2);
    // An ISBN-10 without hyphens finds the record by its 13-digit form.
    QCOMPARE(cache.books(s("750632201X"), false).size(), 1);
    QCOMPARE(cache.books(s("7-5063-2201-X"), false).size(), 1);
    QCOMPARE(cache.books(s("%"), false).size(), 0);
    // A number one digit off in its check digit is another number, not this book.
    CatalogueRecord checked{{s("图书名称"), s("计算机网络")}, {s("标准ISBN"), s("978-7-111-07127-3")}, {s("定价"), s("0")}};
    QVERIFY(cache.store(LookupCache::Kind::Book, checked));
    QCOMPARE(cache.books(s("9787111071273"), false).size(), 1);
    // Stored as 978-7-111-07127-3, the book is found by 9787111071273 and by the ISBN-10
    // 7111071271, but not by the variant ending in 4.
    QCOMPARE(cache.books(s("978-7-111-07127-4"), false).size(), 0);
    QCOMPARE(cache.books(s("7111071271"), false).size(), 1);

    CatalogueRecord m{{s("期刊名称"), s("读者")}, {s("标准ISSN"), s("1005-1805")}, {s("定价"), s("0")}};
    QVERIFY(cache.store(LookupCache::Kind::Magazine, m));
    // magazines finds the record by ISSN with or without the hyphen.
    QCOMPARE(cache.magazines(s("10051805")).size(), 1);
    QCOMPARE(cache.magazines(s("1005-1805")).value(0).value(s("期刊名称")), s("读者"));
    QVERIFY(t.sink.entries.isEmpty());
}

void TestOnlineLookup::covers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    using R = CoverLookup::Result;
    QTest::newRow("found") << s("9787302123453") << int(R::Found) << QString();
    QTest::newRow("the picture is gone") << s("9787111071271") << int(R::Failed) << s("图书封面获取失败，请稍后重试！");
    QTest::newRow("no cover") << s("9780000000000") << int(R::NotFound) << s("没有检索到相匹配的书籍封面!");
}

// The search must carry the key and the form's hidden cat=1001. A found picture decodes to the
// served 120×160 size, with the large picture fetched once.
void TestOnlineLookup::covers()
{
    QFETCH(QString, key);
    QFETCH(int, result);
    QFETCH(QString, message);
    RecordingSink sink;
    FakeInternet net;
    net.covers.insert(s("9787302123453"), s("/view/mpic/s1.jpg"));
    net.covers.insert(s("9787111071271"), s("/view/mpic/s2.jpg"));
    CoverLookup cover(sink, net.endpoints());
    QSignalSpy done(&cover, &CoverLookup::finished);
    cover.start(key);
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(int(done.at(0).at(0).value<CoverLookup::Result>()), result);
    QCOMPARE(sink.lastText(), message);
    QCOMPARE(net.searches().value(0).queryItemValue(s("search_text")), key);
    QCOMPARE(net.searches().value(0).queryItemValue(s("cat")), s("1001"));
    if (CoverLookup::Result(result) == CoverLookup::Result::Found) {
        QImage img;
        QVERIFY(img.loadFromData(cover.picture(), "JPG"));
        QCOMPARE(img.size(), QSize(120, 160));
        QCOMPARE(net.server.count(s("/view/lpic/s1.jpg")), 1);
    }
    // largeImage swaps the mpic path segment for lpic and leaves the rest of the address
    // unchanged.
    QCOMPARE(CoverLookup::largeImage(QUrl(s("http://img.test/view/subject/mpic/s27.jpg"))),
             QUrl(s("http://img.test/view/subject/lpic/s27.jpg")));
}

// While a lookup runs, Find is disabled and the inforshow panel is visible. Both revert once the
// lookup and its cover fetch finish.
void TestOnlineLookup::bookEditorFromTheCatalogue()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    FakeInternet net;
    net.records.insert(s("9787302123453"), {book(s("978-7-302-12345-3"), s("C/C++程序设计"))});
    QList<Rows> nine;
    for (int i = 1; i <= 9; ++i)
        nine << book(s("978-7-5000-0000-0"), s("百科全书 第%1卷").arg(i), i == 2 ? s("CNY不详") : s("CNY10.00"));
    net.records.insert(s("9787500000000"), nine);
    net.covers.insert(s("9787302123453"), s("/view/mpic/s1.jpg"));
    net.covers.insert(s("9787500000000"), s("/view/mpic/s2.jpg")); // its picture is gone

    BookEditorDialog dlg(context(t, net.endpoints(), dir.filePath(s("BFA.dat"))));
    QVERIFY(dlg.startAdd());
    dlg.show();
    auto *box = dlg.findChild<QLineEdit *>(s("isbninput"));
    auto *find = dlg.findChild<QPushButton *>(s("FindButton"));
    auto *panel = dlg.findChild<QWidget *>(s("inforshow"));
    auto text = [&dlg](const char *name) { return dlg.findChild<QLineEdit *>(s(name))->text(); };

    // One record: the editor fills, its call number follows, the cover comes.
    box->setText(s("9787302123453"));
    QTest::mouseClick(find, Qt::LeftButton);
    QVERIFY(!find->isEnabled());
    QVERIFY(panel->isVisible());
    QTRY_VERIFY(dlg.logic().hasPicture());
    QTRY_VERIFY(!dlg.lookupRunning());
    QVERIFY(find->isEnabled());
    QVERIFY(!panel->isVisible());
    QCOMPARE(text("Book_Name"), s("C/C++程序设计"));
    QCOMPARE(text("Book_Writer"), s("谭浩强著"));
    QCOMPARE(text("Book_ISBN"), s("978-7-302-12345-3"));
    QCOMPARE(text("Book_TypeNO"), s("TP312"));
    // The index number is derived from the class number TP312 and shown as TP312/1.
    QCOMPARE(text("Book_Index"), s("TP312/1"));
    QCOMPARE(text("Book_Public"), s("清华大学出版社"));
    QCOMPARE(dlg.logic().record.value(s("定价")).value<Money>(), Money::fromFen(3900));
    QCOMPARE(dlg.logic().record.value(s("ISBN")).toString(), s("9787302123453"));
    QCOMPARE(net.searches().last().queryItemValue(s("search_text")), s("9787302123453"));
    QVERIFY(t.sink.entries.isEmpty());

    // Several records: six are read and stored, the chooser offers them.
    const QByteArray firstCover = dlg.logic().record.value(s("图片")).toByteArray();
    int offered = 0;
    // Picks the second of the offered rows. Six rows are offered from nine hits, and Book then
    // holds 1 + 6 = 7 rows.
    answerChooser(1, &offered);
    box->setText(s("9787500000000"));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_COMPARE(text("Book_Name"), s("百科全书 第2卷"));
    QCOMPARE(offered, 6);
    QCOMPARE(rows(t, "Book"), 7);
    // 百科全书 第2卷 was priced CNY不详, so its price becomes an empty Money.
    QCOMPARE(dlg.logic().record.value(s("定价")).value<Money>(), Money());
    QTRY_VERIFY(!dlg.lookupRunning());
    // The chosen book's cover cannot be fetched: the picture there stays.
    // Its number is searched as written (its check digit is not recomputed).
    QCOMPARE(net.searches().last().queryItemValue(s("search_text")), s("9787500000000"));
    // The chosen key's cover maps to s2, whose large picture is a 404, so one failure message
    // appears and the earlier picture stays.
    QCOMPARE(t.sink.texts(), QStringList{s("图书封面获取失败，请稍后重试！")});
    QCOMPARE(dlg.logic().record.value(s("图片")).toByteArray(), firstCover);
    t.sink.clear();

    // With the network gone, a key met before comes from the cache...
    net.server.stop();
    offered = 0;
    // The stopped server leaves only the cache. The chooser offers the one cached record and is
    // rejected, so the fields keep the previous book.
    answerChooser(-1, &offered);
    box->setText(s("9787302123453"));
    QTest::mouseClick(find, Qt::LeftButton);
    QTRY_COMPARE(offered, 1);
    QCOMPARE(text("Book_Name"), s("百科全书 第2卷"));
    // ...and a new one says the catalogue cannot be reached.
    box->setText(s("9787111071271"));
    QTest::mouseClick(find, Qt::LeftButton);
    QTRY_COMPARE(t.sink.texts(), QStringList{Offline});
    QTRY_VERIFY(!dlg.lookupRunning());
    QVERIFY(!panel->isVisible());

    // An empty box and record: the operator is told what to type.
    t.sink.clear();
    box->clear();
    dlg.findChild<QLineEdit *>(s("Book_ISBN"))->clear();
    // With an empty box and no ISBN, a title search with an empty title asks for a name instead of
    // starting.
    dlg.findChild<QRadioButton *>(s("Name_Check"))->setChecked(true);
    dlg.findChild<QLineEdit *>(s("Book_Name"))->clear();
    QTest::mouseClick(find, Qt::LeftButton);
    QCOMPARE(t.sink.texts(), QStringList{s("请输入图书名称！")});
    QVERIFY(!dlg.lookupRunning());
}

void TestOnlineLookup::escStopsTheLookupAndLateRepliesAreIgnored()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    FakeInternet net;
    net.hangAll = true;
    // Heap-allocated so it can be deleted while a reply is still delayed. The 60 s timeout means
    // only Esc can end this lookup.
    auto *dlg = new BookEditorDialog(context(t, net.endpoints(60000), dir.filePath(s("BFA.dat"))));
    QVERIFY(dlg->startAdd());
    dlg->show();
    QApplication::setActiveWindow(dlg);
    auto *box = dlg->findChild<QLineEdit *>(s("isbninput"));
    box->setText(s("9787302123453"));
    QTest::mouseClick(dlg->findChild<QPushButton *>(s("FindButton")), Qt::LeftButton);
    QTRY_COMPARE(net.server.requests.size(), 1);
    QVERIFY(dlg->lookupRunning());

    // Esc stops the lookup; the editor stays open with what was typed.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!dlg->lookupRunning());
    QVERIFY(dlg->isVisible());
    QVERIFY(!dlg->findChild<QWidget *>(s("inforshow"))->isVisible());
    QVERIFY(dlg->findChild<QPushButton *>(s("FindButton"))->isEnabled());

    // A server that never answers ends in the question; "no" leaves the
    // editor idle.
    auto *quick = new BookEditorDialog(context(t, net.endpoints(300), dir.filePath(s("BFA.dat"))));
    QVERIFY(quick->startAdd());
    quick->show();
    // With the sink answering no, the timeout question leaves the editor idle instead of starting
    // again.
    t.sink.defaultAnswer = false;
    quick->findChild<QLineEdit *>(s("isbninput"))->setText(s("9787302123453"));
    QTest::mouseClick(quick->findChild<QPushButton *>(s("FindButton")), Qt::LeftButton);
    QTRY_COMPARE(t.sink.texts(), QStringList{s("检索超时，是否重新开始检索？")});
    QVERIFY(!quick->lookupRunning());
    QVERIFY(!quick->findChild<QWidget *>(s("inforshow"))->isVisible());
    QVERIFY(quick->findChild<QPushButton *>(s("FindButton"))->isEnabled());
    delete quick;
    t.sink.clear();
    const int before = int(net.server.requests.size());

    // Closing the editor while a page is on its way: the page reaches nothing.
    net.hangAll = false;
    net.delayMs = 300;
    net.records.insert(s("9787302123453"), {book(s("978-7-302-12345-3"), s("C/C++程序设计"))});
    QTest::mouseClick(dlg->findChild<QPushButton *>(s("FindButton")), Qt::LeftButton);
    QTRY_COMPARE(int(net.server.requests.size()), before + 1);
    QTest::mouseClick(dlg->findChild<QPushButton *>(s("CancelAndClose")), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    QVERIFY(!dlg->lookupRunning());
    // 600 ms is twice the reply delay, so the late page has had time to arrive before the checks.
    QTest::qWait(600);
    QCOMPARE(int(net.server.requests.size()), before + 1);
    QVERIFY(dlg->findChild<QLineEdit *>(s("Book_Name"))->text().isEmpty());
    delete dlg;
    QVERIFY(t.sink.entries.isEmpty());
    QCOMPARE(rows(t, "Book"), 0);
}

void TestOnlineLookup::magazineEditorFromTheCatalogue()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    FakeInternet net;
    net.records.insert(s("1005-1805"), {sampleMagazineRows(s("1005-1805:CNY3.00"), s("读者"))});
    MagazineEditorDialog dlg(context(t, net.endpoints(), dir.filePath(s("BFA.dat"))));
    QVERIFY(dlg.startAdd());
    dlg.show();
    // The magazine editor has no cover button, and with the box empty the lookup key falls back to
    // Magazine_ISBN.
    QVERIFY(!dlg.findChild<QPushButton *>(s("FindPicButton")));
    auto *box = dlg.findChild<QLineEdit *>(s("isbninput"));
    auto text = [&dlg](const char *name) { return dlg.findChild<QLineEdit *>(s(name))->text(); };
    // The key falls back to the record's ISSN.
    dlg.findChild<QLineEdit *>(s("Magazine_ISBN"))->setText(s("1005-1805"));
    QTest::mouseClick(dlg.findChild<QPushButton *>(s("FindButton")), Qt::LeftButton);
    QTRY_COMPARE(text("Magazine_Name"), s("读者"));
    QTRY_VERIFY(!dlg.lookupRunning());
    QCOMPARE(text("Magazine_Editor"), s("胡亚权/彭长城"));
    QCOMPARE(text("Magazine_City"), s("兰州"));
    QCOMPARE(text("Magazine_TypeNO"), s("Z62"));
    // The cached record's ISSN is stored hyphen-free (10051805), and CNY3.00 becomes 300 fen.
    QCOMPARE(dlg.logic().record.value(s("ISSN")).toString(), s("10051805"));
    QCOMPARE(dlg.logic().record.value(s("定价")).value<Money>(), Money::fromFen(300));
    QCOMPARE(rows(t, "Magazine"), 1);
    QVERIFY(t.sink.entries.isEmpty());

    // Again: from the cache through the chooser.
    net.server.stop();
    dlg.findChild<QLineEdit *>(s("Magazine_Name"))->clear();
    int offered = 0;
    // With the server stopped, the hyphen-free key still finds the cached magazine, and the
    // chooser's first row is taken.
    answerChooser(0, &offered);
    box->setText(s("10051805"));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_COMPARE(text("Magazine_Name"), s("读者"));
    QCOMPARE(offered, 1);
}

QTEST_MAIN(TestOnlineLookup)
#include "tst_onlinelookup.moc"
