/*
 * Tests the public catalogue pages of the web server, which need no login. WebLibrary seeds copies
 * of many kinds and starts the server on a free loopback port with two workers: one title in five
 * copies of every status sharing an ISBN, two ISBN-less copies whose title holds markup and
 * quotes, a classified copy, librarian notes, a magazine, an announcement and a class. Its get
 * sends a request with a QNetworkAccessManager, waits for the reply and copies status, body, type,
 * error and headers into a Reply. Tests check words shown and hidden, title grouping, paging caps,
 * escaping, refusals, covers and reservation expiry at start.
 */
#include "circulation/deskfixture.h"
#include "web/webserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

// Fixed server date; arrivals are dated two days earlier, and B3 was lent five days earlier, due
// 2024-04-01.
const QDate Today(2024, 3, 10);

// Keeps what the tests read, copied out before the QNetworkReply is deleted.
struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray type;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QNetworkReply::RawHeaderPair> headers;
    QString text() const { return QString::fromUtf8(body); }
    // Header names match case-insensitively, as in HTTP; a missing header returns an empty array,
    // so its QCOMPARE fails rather than crashing.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

// A library of a few titles and the server on a free loopback port.
struct WebLibrary : DeskFixture {
    explicit WebLibrary(TestDb &t) : DeskFixture(t), server(t.db(), log)
    {
        addType({QStringLiteral("学生")});
        addReader({QStringLiteral("R1"), QStringLiteral("张秘密"), QStringLiteral("学生")});
        // One title in five copies (same ISBN-13), of every status.
        const QString isbn = QStringLiteral("9787020002207");
        // B2 has an empty status, and titleGroupsItsCopiesByStatus expects 在馆 2, so an empty
        // status counts as on the shelf alongside B1.
        for (const auto &[n, status] : {std::pair{"B1", "在馆"}, {"B2", ""}, {"B3", "借出"}, {"B4", "预定"}, {"B5", "遗失"}})
            addBookRow(QString::fromLatin1(n), QStringLiteral("红楼梦"), isbn, QString::fromUtf8(status), QStringLiteral("曹雪芹"),
                       QStringLiteral("人民文学出版社"), QStringLiteral("I242.4"), QStringLiteral("二楼文学区"));
        // The open loan gives B3 the due date 2024-04-01 that pages show as earliest due; the
        // status update marks the copy as lent.
        addOpenLoan(QStringLiteral("R1"), QStringLiteral("学生"), QStringLiteral("B3"), Today.addDays(-5), QDate(2024, 4, 1));
        db().exec(QStringLiteral("update 图书资料 set 状态='借出' where 图书编号='B3'"));
        // Without an ISBN: grouped by title, author and publisher.
        addBookRow(QStringLiteral("C1"), QStringLiteral("<script>alert('x')</script>O'Brien \"%--"), QString(), QStringLiteral("在馆"),
                   QStringLiteral("佚名"), QStringLiteral("某出版社"), QStringLiteral("K81"), QStringLiteral("一楼"));
        addBookRow(QStringLiteral("C2"), QStringLiteral("<script>alert('x')</script>O'Brien \"%--"), QString(), QStringLiteral("在馆"),
                   QStringLiteral("佚名"), QStringLiteral("某出版社"), QStringLiteral("K81"), QStringLiteral("一楼"));
        // Not public: never shown.
        addBookRow(QStringLiteral("S1"), QStringLiteral("红楼梦内部版"), QString(), QStringLiteral("在馆"), QStringLiteral("曹雪芹"),
                   QStringLiteral("内部"), QStringLiteral("I242.4"), QStringLiteral("库房"));
        // S1 is marked 秘密 and must never appear; the next statement has no where clause, so every
        // book row gets a note that must never appear.
        db().exec(QStringLiteral("update 图书资料 set 密级='秘密' where 图书编号='S1'"));
        db().exec(QStringLiteral("update 图书资料 set 备注信息='馆员备注不可见' "));
        addMagazine(QStringLiteral("M1"), QStringLiteral("读者"), QStringLiteral("1005-1805"), QStringLiteral("在馆"), QStringLiteral("10051805"));
        // The announcement ends in <b>, which the home page must show escaped.
        db().exec(QStringLiteral("insert into placard (公告内容,公告时间) values (?,?)"), {QStringLiteral("春节闭馆通知<b>"), Today});
        db().exec(QStringLiteral("insert into 书籍类别 (父类,分类号,分类名) values (0,'I','文学')"));
        server.setToday(Today);
        server.setLibraryName(QStringLiteral("城东图书馆"));
        // As `qandor web` runs: worker threads, each on its own connection.
        server.setWorkers(2, [&t] { return t.openSecondConnection(); });
        port = server.start(QHostAddress::LocalHost, 0);
    }
    // The ISBN goes into both ISBN and 标准ISBN; the call number is class plus "/1", e.g. I242.4/1
    // shown on the title page; every copy arrived two days ago.
    void addBookRow(const QString &n, const QString &title, const QString &isbn, const QString &status, const QString &author,
                    const QString &publisher, const QString &cls, const QString &where)
    {
        db().exec(QStringLiteral("insert into 图书资料 (图书编号,图书名称,ISBN,标准ISBN,状态,作者信息,出版社,分类号,索书号,存放位置,入库时间,借出次数) "
                                 "values (?,?,?,?,?,?,?,?,?,?,?,3)"),
                  {n, title, isbn, isbn, status, author, publisher, cls, QString(cls + QStringLiteral("/1")), where, Today.addDays(-2)});
    }
    // Non-GET methods go through sendCustomRequest for the PUT and DELETE rows. The spy is created
    // before the isFinished check so the signal cannot be missed, and waiting stops after 10 s.
    Reply get(const QString &path, const QByteArray &method = "GET")
    {
        QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + path));
        QNetworkReply *r = method == "GET" ? nam.get(req) : nam.sendCustomRequest(req, method);
        QSignalSpy done(r, &QNetworkReply::finished);
        if (!r->isFinished())
            done.wait(10000);
        Reply out;
        out.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = r->readAll();
        out.type = r->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        out.error = r->error();
        out.headers = r->rawHeaderPairs();
        // deleteLater rather than delete, since the reply is a QObject owned by the manager's
        // event handling.
        r->deleteLater();
        return out;
    }

    QString logText;
    QTextStream log{&logText};
    web::WebServer server;
    quint16 port = 0;
    QNetworkAccessManager nam;
};

// Turns a brace list of UTF-8 literals into a QStringList for the data tables.
QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *w : list)
        out << QString::fromUtf8(w);
    return out;
}

} // namespace

class TestWebCatalogue : public QObject {
    Q_OBJECT
private slots:
    void pages_data();
    void pages();
    void titleGroupsItsCopiesByStatus();
    void aSearchSaysWhenItLooksAtOnlyTheCap_data();
    void aSearchSaysWhenItLooksAtOnlyTheCap();
    void aKeptSearchShowsTheStatusesOfNow();
    void valuesAreEscaped();
    void refusesWhatIsNotServed_data();
    void refusesWhatIsNotServed();
    void oversizedRequestIsCut();
    void coverHasItsImageType();
    void startExpiresLapsedReservations();
};

// Each row gives a path, words that must appear and words that must not; secret holds the reader's
// name, the librarian note and the classified title.
void TestWebCatalogue::pages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("shows");
    QTest::addColumn<QStringList>("hides");
    const QStringList secret{QStringLiteral("张秘密"), QStringLiteral("馆员备注不可见"), QStringLiteral("红楼梦内部版")};
    QTest::newRow("home: announcements, new arrivals, most borrowed, classes")
        << "/" << words({"城东图书馆", "春节闭馆通知&lt;b&gt;", "新书到馆", "红楼梦", "借阅排行", "I 文学"}) << secret;
    // "在馆 2" counts B1 and B2; the location shows copies are listed.
    QTest::newRow("title contains") << "/search?kind=book&by=title&q=%E7%BA%A2%E6%A5%BC" << words({"红楼梦", "在馆 2", "二楼文学区"}) << secret;
    QTest::newRow("author") << "/search?by=author&q=%E6%9B%B9%E9%9B%AA" << words({"红楼梦", "曹雪芹"}) << secret;
    // A hyphenated ten-digit ISBN with an X check digit finds the copy stored under its
    // thirteen-digit ISBN.
    QTest::newRow("ISBN-10 with hyphens") << "/search?by=isbn&q=7-02-000220-X" << words({"红楼梦"}) << secret;
    QTest::newRow("ISBN-13") << "/search?by=isbn&q=978-7020002207" << words({"红楼梦"}) << secret;
    // Nine digits get an error message, not an empty result.
    QTest::newRow("ISBN of 9 digits refused") << "/search?by=isbn&q=702000220" << words({"ISBN应为10位或13位数字"}) << secret;
    QTest::newRow("ISSN with a hyphen: a magazine") << "/search?by=issn&q=1005-1805" << words({"读者", "2024-03", "在馆 1"}) << secret;
    // The prefix I24 matches I242.4 but not the K81 copies, so their author 佚名 is absent.
    QTest::newRow("class number prefix") << "/search?by=class&q=I24" << words({"红楼梦"}) << words({"佚名"});
    QTest::newRow("publisher") << "/search?by=publisher&q=%E4%BA%BA%E6%B0%91" << words({"红楼梦"}) << secret;
    QTest::newRow("nothing found") << "/search?q=%E4%B8%8D%E5%AD%98%E5%9C%A8" << words({"没有找到符合条件的馆藏"}) << QStringList();
    // Page 51 is past the 50-page cap; the message replaces the results, so no location appears.
    QTest::newRow("too deep a page") << "/search?q=%E7%BA%A2&page=51" << words({"只能翻到第50页"}) << words({"二楼文学区"});
    // A query of 101 characters is refused with a message.
    QTest::newRow("too long a query") << QString(QStringLiteral("/search?q=") + QString(101, QLatin1Char('a'))) << words({"检索词太长"}) << QStringList();
    // The page for B2 lists the other copies of its title too, with B5 lost and B3's due date.
    QTest::newRow("title page") << "/book/B2" << words({"红楼梦", "人民文学出版社", "B5", "遗失", "应还 2024-04-01", "I242.4/1"}) << secret;
    QTest::newRow("a magazine has no call number") << "/magazine/M1" << words({"读者", "ISSN"}) << words({"索书号"});
}

// Every page must answer 200 as UTF-8 HTML under 61,440 bytes and carry the required words, the
// local stylesheet, the nosniff and frame-ancestors headers, and a GET line in the server log.
void TestWebCatalogue::pages()
{
    QFETCH(QString, path);
    QFETCH(QStringList, shows);
    QFETCH(QStringList, hides);
    QANDOR_TESTDB(t);
    WebLibrary lib(t);
    QVERIFY(lib.port != 0);
    const Reply r = lib.get(path);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.type, QByteArray("text/html; charset=utf-8"));
    QVERIFY(r.body.size() < 60 * 1024);
    for (const QString &s : shows)
        QVERIFY2(r.text().contains(s), qPrintable(s + QStringLiteral(" missing in ") + r.text()));
    for (const QString &s : hides)
        QVERIFY2(!r.text().contains(s), qPrintable(s));
    // Styles come from the program, nothing from outside.
    QVERIFY(r.text().contains(QStringLiteral("href=\"/static/site.css\"")));
    QVERIFY(!r.text().contains(QStringLiteral("http://")) && !r.text().contains(QStringLiteral("https://")));
    QCOMPARE(r.header("X-Content-Type-Options"), QByteArray("nosniff"));
    QVERIFY(r.header("Content-Security-Policy").contains("frame-ancestors 'none'"));
    QVERIFY(lib.logText.contains(QStringLiteral("\"GET ")));
}

void TestWebCatalogue::titleGroupsItsCopiesByStatus()
{
    QANDOR_TESTDB(t);
    WebLibrary lib(t);
    const Reply r = lib.get(QStringLiteral("/search?by=isbn&q=9787020002207"));
    QCOMPARE(r.status, 200);
    const QString page = r.text();
    // One title, its five copies counted by status, in this order.
    QCOMPARE(page.count(QStringLiteral("<li class=\"title\">")), 1);
    const qsizetype in = page.indexOf(QStringLiteral("在馆 2")), out = page.indexOf(QStringLiteral("借出 1")),
                    reserved = page.indexOf(QStringLiteral("预定 1")), lost = page.indexOf(QStringLiteral("遗失 1"));
    // indexOf gives -1 for a missing count; in > 0 and the strict chain fail if any count is
    // absent or out of order.
    QVERIFY(in > 0 && in < out && out < reserved && reserved < lost);
    QVERIFY(page.contains(QStringLiteral("最早应还 2024-04-01")));
    QVERIFY(!page.contains(QStringLiteral("张秘密")));
    // Without ISBN the two copies with the same title, author and publisher are one title.
    const Reply c = lib.get(QStringLiteral("/search?by=publisher&q=%E6%9F%90"));
    QCOMPARE(c.text().count(QStringLiteral("<li class=\"title\">")), 1);
    QVERIFY(c.text().contains(QStringLiteral("在馆 2")));
}

// Rows at the scan cap and one past it; only the second must carry the notice.
void TestWebCatalogue::aSearchSaysWhenItLooksAtOnlyTheCap_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("told");
    QTest::newRow("as many copies as the cap: all of them, no word") << int(web::WebCatalogue::MaxCopiesScanned) << false;
    QTest::newRow("one more: the page says it looked at the cap") << int(web::WebCatalogue::MaxCopiesScanned) + 1 << true;
}

void TestWebCatalogue::aSearchSaysWhenItLooksAtOnlyTheCap()
{
    QFETCH(int, copies);
    QFETCH(bool, told);
    QANDOR_TESTDB(t);
    WebLibrary lib(t);
    {
        // Each copy its own title (no ISBN, titles differ), found through the pair index.
        Transaction tx(lib.db());
        for (int i = 0; i < copies; ++i)
            lib.addBookRow(QStringLiteral("L%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("长河第%1卷").arg(i), QString(),
                           QStringLiteral("在馆"), QStringLiteral("某人"), QStringLiteral("某社"), QStringLiteral("I24"), QStringLiteral("一楼"));
        tx.commit();
    }
    const QString word = QStringLiteral("/search?q=%E9%95%BF%E6%B2%B3&page=");
    const QString first = lib.get(word + QStringLiteral("1")).text();
    // Both %1 markers take the same value, the cap.
    const QString notice = QStringLiteral("符合条件的馆藏超过%1册，只列出了其中%1册所属的书目，请输入更具体的检索词。")
                               .arg(web::WebCatalogue::MaxCopiesScanned);
    QCOMPARE(first.contains(notice), told);
    // The last page served still lists a full page of titles: the grouping
    // took every copy up to the cap.
    const QString last = lib.get(word + QString::number(web::WebCatalogue::MaxPage)).text();
    QCOMPARE(last.count(QStringLiteral("<li class=\"title\">")), web::WebCatalogue::PageSize);
    QVERIFY(!last.contains(QStringLiteral("下一页")));
}

void TestWebCatalogue::valuesAreEscaped()
{
    QANDOR_TESTDB(t);
    WebLibrary lib(t);
    // Pages showing stored markup, and a search whose query itself holds markup and quotes, must
    // escape both.
    for (const QString &path : {QStringLiteral("/book/C1"), QStringLiteral("/search?by=author&q=%E4%BD%9A%E5%90%8D"),
                                QStringLiteral("/search?q=%3Cscript%3E%22%27")}) {
        const QString page = lib.get(path).text();
        QVERIFY2(!page.contains(QStringLiteral("<script")), qPrintable(path));
        QVERIFY2(page.contains(QStringLiteral("&lt;script&gt;")), qPrintable(path));
    }
    // Single and double quotes in the title come out as &#39; and &quot;.
    QVERIFY(lib.get(QStringLiteral("/book/C1")).text().contains(QStringLiteral("O&#39;Brien &quot;%--")));
}

void TestWebCatalogue::refusesWhatIsNotServed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("unknown path") << "/admin" << QByteArray("GET") << 404 << "找不到页面";
    QTest::newRow("no such copy") << "/book/NOPE" << QByteArray("GET") << 404 << "找不到页面";
    // The classified copy gets the same 404 as a missing one, so its existence is not shown.
    QTest::newRow("a hidden copy") << "/book/S1" << QByteArray("GET") << 404 << "找不到页面";
    QTest::newRow("unknown search kind") << "/search?kind=reader&q=R1" << QByteArray("GET") << 404 << "找不到页面";
    QTest::newRow("PUT") << "/" << QByteArray("PUT") << 405 << "不支持这种请求方式";
    QTest::newRow("DELETE") << "/book/B1" << QByteArray("DELETE") << 405 << "不支持这种请求方式";
}

void TestWebCatalogue::refusesWhatIsNotServed()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(QString, says);
    QANDOR_TESTDB(t);
    WebLibrary lib(t);
    const Reply r = lib.get(path, method);
    QCOMPARE(r.status, status);
    QVERIFY2(r.text().contains(says), qPrintable(r.text()));
    // No SQL, no stack: only the Chinese page.
    QVERIFY(!r.text().contains(QStringLiteral("from "), Qt::CaseInsensitive));
    QVERIFY(!r.text().contains(QStringLiteral("where "), Qt::CaseInsensitive));
}

void TestWebCatalogue::aKeptSearchShowsTheStatusesOfNow()
{
    QANDOR_TESTDB(t);
    WebLibrary lib(t);
    const QString search = QStringLiteral("/search?by=author&q=%E6%9B%B9%E9%9B%AA");
    QVERIFY(lib.get(search).text().contains(QStringLiteral("在馆 2")));
    // The desk lends a copy: the same search, its grouping kept, counts it lent.
    lib.db().exec(QStringLiteral("update 图书资料 set 状态='借出' where 图书编号='B1'"));
    const QString again = lib.get(search).text();
    QVERIFY2(again.contains(QStringLiteral("在馆 1")) && again.contains(QStringLiteral("借出 2")), qPrintable(again));
}

// A raw socket sends one request with a 102,400-byte header; the answer is read every 20 ms until
// the server closes or 10 s pass, and a final read takes bytes left after the close.
void TestWebCatalogue::oversizedRequestIsCut()
{
    QANDOR_TESTDB(t);
    WebLibrary lib(t);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, lib.port);
    QVERIFY(s.waitForConnected(5000));
    s.write("GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(100 * 1024, 'a') + "\r\n\r\n");
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (s.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 10000) {
        QTest::qWait(20);
        answer += s.readAll();
    }
    answer += s.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.left(200).constData());
    // The server still answers others.
    QCOMPARE(lib.get(QStringLiteral("/")).status, 200);
}

void TestWebCatalogue::coverHasItsImageType()
{
    QANDOR_TESTDB(t);
    WebLibrary lib(t);
    // Bytes starting with the PNG signature, followed by 40 filler bytes; the cover must be served
    // back unchanged as image/png.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x');
    lib.db().exec(QStringLiteral("update 图书资料 set 图片=? where 图书编号='B1'"), {png});
    QVERIFY(lib.get(QStringLiteral("/book/B1")).text().contains(QStringLiteral("src=\"/cover/book/B1\"")));
    const Reply r = lib.get(QStringLiteral("/cover/book/B1"));
    QCOMPARE(r.status, 200);
    QCOMPARE(r.type, QByteArray("image/png"));
    QCOMPARE(r.body, png);
    // B2 has no stored image, so its cover path answers 404.
    QCOMPARE(lib.get(QStringLiteral("/cover/book/B2")).status, 404);
}

// A plain fixture with a reservation dated four days before today. Starting the server expires it:
// the book returns to the shelf and the record turns 失效. Later calls on the same or the next day
// expire nothing more, and the log names the run.
void TestWebCatalogue::startExpiresLapsedReservations()
{
    QANDOR_TESTDB(t);
    DeskFixture lib(t);
    lib.addBook(QStringLiteral("B9"), QStringLiteral("书"), QString(), QStringLiteral("预定"));
    t.db().exec(QStringLiteral("insert into 预定记录 (读者编号,书籍编号,类型,预定日期,状态) values ('R1','B9','图书',?,'有效')"), {Today.addDays(-4)});
    QString logText;
    QTextStream log(&logText);
    web::WebServer server(t.db(), log);
    server.setToday(Today);
    QVERIFY(server.start(QHostAddress::LocalHost, 0) != 0);
    QCOMPARE(lib.bookStatus(QStringLiteral("B9")), QStringLiteral("在馆"));
    QCOMPARE(t.db().scalar(QStringLiteral("select 状态 from 预定记录")).toString(), QStringLiteral("失效"));
    // Once a day: the same day again does nothing.
    QCOMPARE(server.expireReservationsIfDue(), 0);
    server.setToday(Today.addDays(1));
    QCOMPARE(server.expireReservationsIfDue(), 0);
    QVERIFY(logText.contains(QStringLiteral("预定到期处理")));
}

QTEST_MAIN(TestWebCatalogue)
#include "tst_webcatalogue.moc"
