/*
 * Tests the reader account pages of the web server end to end. Each test builds a WebDesk, which
 * seeds a database with one reader type, readers R1 and R2, books B1 and B2 and an own password
 * for R1, then starts a web::WebServer on a free loopback port with two worker threads. A
 * WebClient logs in and posts forms over HTTP. The test then checks the landing path, the page
 * text and the database rows the server changed. Server time is moved with setToday and
 * setClockOffsetMs, so idle expiry and login throttling are checked without real waiting.
 */
#include "circulation/deskfixture.h"
#include "data/readerpassword.h"
#include "web/webserver.h"
#include "webclient.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

// Fixed date handed to the server so that due dates and pick-up deadlines are predictable:
// reserveAndCancel expects a deadline of 2024-03-13 and renew expects a new due date of
// 2024-04-09.
const QDate Today(2024, 3, 10);
// Plain text of R1's own password; typing it is how tests reach /account.
const QString Own = QStringLiteral("mein-Passwort");

// A DeskFixture with a running server; members are built after the fixture, so the server sees the
// fixture's database and the log stream.
struct WebDesk : DeskFixture {
    // The server is started last, after the seed data and today's date are set, and port keeps the
    // port that start returned.
    explicit WebDesk(TestDb &t) : DeskFixture(t), server(t.db(), log)
    {
        addType({QStringLiteral("学生"), 3, 30, yuan("0.10"), yuan("0.50")});
        // Only R1 gets a password here, so a test that logs in as R2 sets one first.
        for (const char *n : {"R1", "R2"})
            addReader({QString::fromLatin1(n), QStringLiteral("读者") + QString::fromLatin1(n), QStringLiteral("学生")});
        // Stored in the encoded form storedOwnPassword produces, so R1 is in the own-password
        // state and a login goes straight to /account.
        setPassword(QStringLiteral("R1"), ReaderPassword::storedOwnPassword(Own));
        addBook(QStringLiteral("B1"), QStringLiteral("平凡的世界"));
        addBook(QStringLiteral("B2"), QStringLiteral("围城"));
        server.setToday(Today);
        // As `qandor web` runs: worker threads, each on its own connection.
        server.setWorkers(2, [&t] { return t.openSecondConnection(); });
        // Port 0 lets the system choose a free port; start returns the bound one, which every
        // WebClient needs.
        port = server.start(QHostAddress::LocalHost, 0);
    }
    // Writes the stored value straight into 读者资料.密码, bypassing the web pages; callers pass either
    // an encoded value or raw text, as the login table does.
    void setPassword(const QString &reader, const QString &stored)
    {
        db().exec(QStringLiteral("update 读者资料 set 密码=? where 编号=?"), {stored, reader});
    }
    // Reads back the stored value, so a test can check its state and verify a new password after a
    // change.
    QString stored(const QString &reader) { return text(QStringLiteral("select 密码 from 读者资料 where 编号=?"), {reader}); }

    // Collects the server's log text through the stream below.
    QString logText;
    // Declared before server because the server's constructor takes it, and members are
    // initialised in declaration order.
    QTextStream log{&logText};
    web::WebServer server;
    quint16 port = 0;
};

} // namespace

// Each private slot is a QtTest case; a slot ending in _data supplies the rows for the slot of the
// same name.
class TestWebAccount : public QObject {
    Q_OBJECT
private slots:
    void login_data();
    void login();
    void oneTimeCodeMustBeReplaced();
    void deskResetEndsTheSession();
    void formsWithoutTheTokenAreRefused_data();
    void formsWithoutTheTokenAreRefused();
    void failedLoginsSlowTheNumberAndTheAddress();
    void renew_data();
    void renew();
    void reserveAndCancel();
    void reservationLimitIsTheParameter();
    void aRequestWaitingForTheDatabaseHoldsNoOther();
    void aSessionIsKnownToEveryWorker();
};

// Each row sets R1's stored password and card status, types a number and a password, and names the
// path and text the reply must show.
void TestWebAccount::login_data()
{
    QTest::addColumn<QString>("stored"); // 读者资料.密码; "code" = a one-time code of "12345678"
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("lands"); // path after login, empty: stays on the login page
    QTest::addColumn<QString>("says");
    QTest::newRow("own password") << "own" << "正常" << "R1" << Own << "/account" << "读者R1的借阅";
    QTest::newRow("one-time code: set your own first") << "code" << "正常" << "R1" << "12345678" << "/password" << "请先设置自己的密码";
    // Raw text written as the stored value is refused even when typed exactly, so only the encoded
    // forms tested above log in.
    QTest::newRow("the public default never logs in") << "tulm" << "正常" << "R1" << "tulm" << "" << "读者编号或密码不正确";
    QTest::newRow("an empty password never logs in") << "" << "正常" << "R1" << "" << "" << "读者编号或密码不正确";
    QTest::newRow("wrong password") << "own" << "正常" << "R1" << "falsch" << "" << "读者编号或密码不正确";
    // The unknown reader R9 gets the same message as a wrong password, so the page does not tell
    // which numbers exist.
    QTest::newRow("unknown reader: the same words") << "own" << "正常" << "R9" << Own << "" << "读者编号或密码不正确";
    // Lost and cancelled cards are refused with their own message despite the right password,
    // while an expired card logs in only to view loans.
    QTest::newRow("lost card") << "own" << "挂失" << "R1" << Own << "" << "该借书证已挂失，不能登录";
    QTest::newRow("cancelled card") << "own" << "注销" << "R1" << Own << "" << "该借书证已注销，不能登录";
    QTest::newRow("expired card: sees the loans, no renewing") << "own" << "过期" << "R1" << Own << "/account" << "只能查看借阅";
}

// Every row gets a fresh database and server; an empty lands value means the reply must still be
// the /login page.
void TestWebAccount::login()
{
    QFETCH(QString, stored);
    QFETCH(QString, card);
    QFETCH(QString, number);
    QFETCH(QString, typed);
    QFETCH(QString, lands);
    QFETCH(QString, says);
    QANDOR_TESTDB(t);
    WebDesk desk(t);
    // "own" and "code" are turned into encoded values, and any other text is stored as written.
    desk.setPassword(QStringLiteral("R1"), stored == QLatin1String("own")    ? ReaderPassword::storedOwnPassword(Own)
                                            : stored == QLatin1String("code") ? ReaderPassword::storedOneTimeCode(QStringLiteral("12345678"))
                                                                              : stored);
    desk.db().exec(QStringLiteral("update 读者资料 set 状态=? where 编号='R1'"), {card});
    WebClient web(desk.port);
    const WebClient::Reply r = web.login(number, typed);
    QVERIFY2(r.text.contains(says), qPrintable(r.text));
    QCOMPARE(r.url.path(), lands.isEmpty() ? QStringLiteral("/login") : lands);
    // The cookie is checked only after a successful login: after it the jar holds exactly one
    // cookie for the site.
    if (!lands.isEmpty()) {
        // The session cookie: HttpOnly, SameSite=Strict; not Secure over plain HTTP.
        const QList<QNetworkCookie> cookies = web.nam.cookieJar()->cookiesForUrl(web.url(QStringLiteral("/")));
        QCOMPARE(cookies.size(), 1);
        QVERIFY(cookies.first().isHttpOnly());
        QCOMPARE(cookies.first().sameSitePolicy(), QNetworkCookie::SameSite::Strict);
        QVERIFY(!cookies.first().isSecure());
    }
}

// resetToOneTimeCode returns the plain code. Two clients log in with it and both land on
// /password. The test then walks the change form through each refusal before a success.
void TestWebAccount::oneTimeCodeMustBeReplaced()
{
    QANDOR_TESTDB(t);
    WebDesk desk(t);
    const QString code = ReaderPassword::resetToOneTimeCode(desk.db(), QStringLiteral("R1"));
    WebClient web(desk.port), other(desk.port);
    QCOMPARE(web.login(QStringLiteral("R1"), code).url.path(), QStringLiteral("/password"));
    QCOMPARE(other.login(QStringLiteral("R1"), code).url.path(), QStringLiteral("/password"));
    // Nothing else opens until it is replaced.
    QVERIFY(web.get(QStringLiteral("/account")).text.contains(QStringLiteral("请先设置自己的密码")));
    // Posts the old, new and again fields from web's session.
    const auto change = [&](const QString &old, const QString &fresh, const QString &again) {
        return web.post(QStringLiteral("/password"),
                        {{QStringLiteral("old"), old}, {QStringLiteral("new"), fresh}, {QStringLiteral("again"), again}});
    };
    // "abc" has 3 characters, below the 6-character minimum the message names.
    QVERIFY(change(code, QStringLiteral("abc"), QStringLiteral("abc")).text.contains(QStringLiteral("新密码至少6位")));
    QVERIFY(change(code, QStringLiteral("abcdef1"), QStringLiteral("abcdef2")).text.contains(QStringLiteral("两次输入的新密码不一致")));
    QVERIFY(change(QStringLiteral("99999999"), QStringLiteral("abcdef1"), QStringLiteral("abcdef1")).text.contains(QStringLiteral("当前密码不正确")));
    // A new password with quotes, a percent sign and dashes must survive form encoding and storage
    // unchanged.
    QVERIFY(change(code, QStringLiteral("O'Brien \"%--"), QStringLiteral("O'Brien \"%--")).text.contains(QStringLiteral("密码已修改")));
    // After the change the stored value is in the own state and verifies against the new text.
    QCOMPARE(ReaderPassword::state(desk.stored(QStringLiteral("R1"))), ReaderPassword::State::Own);
    QVERIFY(ReaderPassword::verify(QStringLiteral("O'Brien \"%--"), desk.stored(QStringLiteral("R1"))));
    QVERIFY(web.get(QStringLiteral("/account")).text.contains(QStringLiteral("读者R1的借阅")));
    // The other session ended with the change; the code is spent.
    QCOMPARE(other.get(QStringLiteral("/account")).url.path(), QStringLiteral("/login"));
    WebClient again(desk.port);
    // A fresh client shows the spent code is refused while the new password reaches /account.
    QVERIFY(again.login(QStringLiteral("R1"), code).text.contains(QStringLiteral("读者编号或密码不正确")));
    QCOMPARE(again.login(QStringLiteral("R1"), QStringLiteral("O'Brien \"%--")).url.path(), QStringLiteral("/account"));
}

// A desk reset of the password ends a live web session at once, and so does idling past the limit.
void TestWebAccount::deskResetEndsTheSession()
{
    QANDOR_TESTDB(t);
    WebDesk desk(t);
    WebClient web(desk.port);
    QCOMPARE(web.login(QStringLiteral("R1"), Own).url.path(), QStringLiteral("/account"));
    ReaderPassword::resetToOneTimeCode(desk.db(), QStringLiteral("R1"));
    QCOMPARE(web.get(QStringLiteral("/account")).url.path(), QStringLiteral("/login"));
    // Idle for more than 30 minutes ends it too.
    QCOMPARE(web.login(QStringLiteral("R2"), QStringLiteral("x")).url.path(), QStringLiteral("/login"));
    desk.setPassword(QStringLiteral("R2"), ReaderPassword::storedOwnPassword(Own));
    QCOMPARE(web.login(QStringLiteral("R2"), Own).url.path(), QStringLiteral("/account"));
    // 31 × 60 × 1000 = 1,860,000 ms, one minute past the 30-minute idle limit.
    desk.server.setClockOffsetMs(31 * 60 * 1000);
    QCOMPARE(web.get(QStringLiteral("/account")).url.path(), QStringLiteral("/login"));
}

// Each row posts a form to path with a kind of token and names the expected HTTP status.
void TestWebAccount::formsWithoutTheTokenAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("token"); // "none", "wrong", "session" (the right one)
    QTest::addColumn<int>("status");
    QTest::newRow("reserve without token") << "/reserve" << "none" << 403;
    QTest::newRow("reserve with another token") << "/reserve" << "wrong" << 403;
    QTest::newRow("reserve with the page's token") << "/reserve" << "session" << 200;
    QTest::newRow("logout without token") << "/logout" << "none" << 403;
}

// The post's third argument is true only for the "session" row; the "wrong" row instead appends
// its own csrf field.
void TestWebAccount::formsWithoutTheTokenAreRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, token);
    QFETCH(int, status);
    QANDOR_TESTDB(t);
    WebDesk desk(t);
    WebClient web(desk.port);
    QCOMPARE(web.login(QStringLiteral("R1"), Own).url.path(), QStringLiteral("/account"));
    QList<std::pair<QString, QString>> fields{{QStringLiteral("kind"), QStringLiteral("book")}, {QStringLiteral("number"), QStringLiteral("B1")}};
    if (token == QLatin1String("wrong"))
        fields.append({QStringLiteral("csrf"), QStringLiteral("00ff")});
    const WebClient::Reply r = web.post(path, fields, token == QLatin1String("session"));
    QCOMPARE(r.status, status);
    // Status 200 must go with B1 reserved and any 403 with B1 still on the shelf, so a refused
    // form changes nothing.
    QCOMPARE(desk.bookStatus(QStringLiteral("B1")), status == 200 ? QStringLiteral("预定") : QStringLiteral("在馆"));
    // A login form posted without its cookie's token is refused as well.
    WebClient stranger(desk.port);
    // A new client posting the login form directly, without the flag, gets 403 even with R1's
    // right password.
    QCOMPARE(stranger.post(QStringLiteral("/login"), {{QStringLiteral("number"), QStringLiteral("R1")}, {QStringLiteral("password"), Own}},
                           false)
                 .status,
             403);
}

// The number R1 is throttled after five wrong guesses, and the client's address is throttled
// separately across numbers.
void TestWebAccount::failedLoginsSlowTheNumberAndTheAddress()
{
    QANDOR_TESTDB(t);
    WebDesk desk(t);
    WebClient web(desk.port);
    for (int i = 0; i < 5; ++i)
        QVERIFY(web.login(QStringLiteral("R1"), QStringLiteral("guess%1").arg(i)).text.contains(QStringLiteral("读者编号或密码不正确")));
    // The number waits now, even with the right password.
    QVERIFY(web.login(QStringLiteral("R1"), Own).text.contains(QStringLiteral("登录尝试过多，请1分钟后再试")));
    // 61 seconds is just past the one-minute wait the message names.
    desk.server.setClockOffsetMs(61 * 1000);
    QCOMPARE(web.login(QStringLiteral("R1"), Own).url.path(), QStringLiteral("/account"));
    // The address: ten attempts in five minutes, whatever the numbers.
    WebClient flood(desk.port);
    // These three logins and web's seven come from the same loopback address within the
    // five-minute window, so the R2 attempt after them gets 429 whatever the number.
    for (int i = 0; i < 3; ++i)
        flood.login(QStringLiteral("X%1").arg(i), QStringLiteral("guess"));
    const WebClient::Reply r = flood.login(QStringLiteral("R2"), QStringLiteral("guess"));
    QCOMPARE(r.status, 429);
    QVERIFY(r.text.contains(QStringLiteral("登录尝试过多")));
}

// Rows give the due date, the count of earlier renewal records, the card status, whether renewal
// must succeed and the text expected.
void TestWebAccount::renew_data()
{
    QTest::addColumn<QDate>("due");
    QTest::addColumn<int>("renewedBefore");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("says");
    QTest::newRow("in time") << Today.addDays(5) << 0 << "正常" << true << "图书续借操作成功！";
    // Due today with one renewal done still succeeds; two earlier renewals reach the online limit,
    // and an overdue loan is sent to the desk.
    QTest::newRow("due today") << Today << 1 << "正常" << true << "图书续借操作成功！";
    QTest::newRow("overdue: the fine must not vanish") << Today.addDays(-1) << 0 << "正常" << false << "请到馆办理";
    QTest::newRow("renewed twice already") << Today.addDays(5) << 2 << "正常" << false << "网上最多续借2次";
    QTest::newRow("expired card") << Today.addDays(5) << 0 << "过期" << false << "不能在网上续借";
}

void TestWebAccount::renew()
{
    QFETCH(QDate, due);
    QFETCH(int, renewedBefore);
    QFETCH(QString, card);
    QFETCH(bool, ok);
    QFETCH(QString, says);
    QANDOR_TESTDB(t);
    WebDesk desk(t);
    // The loan is backdated 30 days from due; for the row due Today+5 it was lent on 2024-02-14.
    const QDate lent = due.addDays(-30);
    desk.addOpenLoan(QStringLiteral("R1"), QStringLiteral("学生"), QStringLiteral("B1"), lent, due);
    // Earlier renewals are dated on the days after lending with operator 管理员, so they count toward
    // the limit but not toward the online-renewal count checked below.
    for (int i = 0; i < renewedBefore; ++i)
        desk.db().exec(QStringLiteral("insert into 图书续借记录 (续借日期,读者编号,图书编号,借阅日期,操作员) values (?,?,?,?,?)"),
                       {lent.addDays(i + 1), QStringLiteral("R1"), QStringLiteral("B1"), lent, QStringLiteral("管理员")});
    desk.db().exec(QStringLiteral("update 读者资料 set 状态=? where 编号='R1'"), {card});
    const qint64 loan = desk.value(QStringLiteral("select id from 图书借阅信息")).toLongLong();
    WebClient web(desk.port);
    web.login(QStringLiteral("R1"), Own);
    // web.last is the page after login; it offers the renew form only when renewal is allowed.
    QCOMPARE(web.last.text.contains(QStringLiteral("action=\"/renew\"")), ok);
    // Posts even when no button was shown, so the server itself must refuse. Every row answers
    // 200, and any refusal is in the text.
    const WebClient::Reply r = web.post(QStringLiteral("/renew"), {{QStringLiteral("kind"), QStringLiteral("book")}, {QStringLiteral("id"), QString::number(loan)}});
    QCOMPARE(r.status, 200);
    QVERIFY2(r.text.contains(says), qPrintable(r.text));
    const QDate dueNow = desk.date(QStringLiteral("select 应还日期 from 图书借阅信息"));
    // Success sets the due date to Today + 30 = 2024-04-09, not to due + 30; a refusal leaves it
    // unchanged.
    QCOMPARE(dueNow, ok ? Today.addDays(30) : due);
    QCOMPARE(desk.count(QStringLiteral("select count(*) from 图书续借记录 where 操作员='网上续借'")), ok ? 1 : 0);
    // Once a day, as at the desk: no second button, and a second post is refused.
    if (ok) {
        QVERIFY(r.text.contains(QStringLiteral("今天已续借过")));
        QVERIFY(!r.text.contains(QStringLiteral("action=\"/renew\"")));
        // A second post on the same day must not add another record.
        web.post(QStringLiteral("/renew"), {{QStringLiteral("kind"), QStringLiteral("book")}, {QStringLiteral("id"), QString::number(loan)}});
        QCOMPARE(desk.count(QStringLiteral("select count(*) from 图书续借记录 where 操作员='网上续借'")), 1);
    }
}

// The title page offers a reserve form; the reply names the pick-up deadline and B1 becomes
// reserved.
void TestWebAccount::reserveAndCancel()
{
    QANDOR_TESTDB(t);
    WebDesk desk(t);
    WebClient web(desk.port);
    web.login(QStringLiteral("R1"), Own);
    QVERIFY(web.get(QStringLiteral("/book/B1")).text.contains(QStringLiteral("action=\"/reserve\"")));
    const WebClient::Reply r = web.post(QStringLiteral("/reserve"), {{QStringLiteral("kind"), QStringLiteral("book")}, {QStringLiteral("number"), QStringLiteral("B1")}});
    QVERIFY2(r.text.contains(QStringLiteral("预定成功，请于2024-03-13前到馆取书")), qPrintable(r.text));
    QCOMPARE(desk.bookStatus(QStringLiteral("B1")), QStringLiteral("预定"));
    // A second reader finds it taken.
    WebClient second(desk.port);
    // R2 gets a password so the second reader can log in.
    desk.setPassword(QStringLiteral("R2"), ReaderPassword::storedOwnPassword(Own));
    second.login(QStringLiteral("R2"), Own);
    second.get(QStringLiteral("/book/B2")); // a page with the session's token
    QVERIFY(second.post(QStringLiteral("/reserve"), {{QStringLiteral("kind"), QStringLiteral("book")}, {QStringLiteral("number"), QStringLiteral("B1")}})
                .text.contains(QStringLiteral("已被借出或预定")));
    // The account shows the pick-up deadline and cancels.
    const WebClient::Reply account = web.get(QStringLiteral("/account"));
    QVERIFY(account.text.contains(QStringLiteral("2024-03-13</b> 前到馆取书")));
    // The reservation's row id, used by both cancel attempts.
    const qint64 id = desk.value(QStringLiteral("select id from 预定记录")).toLongLong();
    // Another reader cannot cancel it.
    second.get(QStringLiteral("/account"));
    // R2 cancelling R1's reservation gets the no-need-to-cancel reply, and B1 stays reserved; only
    // R1's own cancel frees it.
    QVERIFY(second.post(QStringLiteral("/cancel"), {{QStringLiteral("id"), QString::number(id)}}).text.contains(QStringLiteral("无需取消")));
    QCOMPARE(desk.bookStatus(QStringLiteral("B1")), QStringLiteral("预定"));
    QVERIFY(web.post(QStringLiteral("/cancel"), {{QStringLiteral("id"), QString::number(id)}}).text.contains(QStringLiteral("预定已取消")));
    QCOMPARE(desk.bookStatus(QStringLiteral("B1")), QStringLiteral("在馆"));
}

// WebReserveLimit in SysParameter caps the reservations a reader may hold at once; with 1, the
// second is refused and B2 stays on the shelf.
void TestWebAccount::reservationLimitIsTheParameter()
{
    QANDOR_TESTDB(t);
    WebDesk desk(t);
    desk.db().exec(QStringLiteral("update SysParameter set WebReserveLimit=1"));
    WebClient web(desk.port);
    web.login(QStringLiteral("R1"), Own);
    // Loads the title page before each post so the form carries a current token.
    const auto reserve = [&](const char *n) {
        web.get(QStringLiteral("/book/") + QString::fromLatin1(n));
        return web.post(QStringLiteral("/reserve"), {{QStringLiteral("kind"), QStringLiteral("book")}, {QStringLiteral("number"), QString::fromLatin1(n)}});
    };
    QVERIFY(reserve("B1").text.contains(QStringLiteral("预定成功")));
    QVERIFY(reserve("B2").text.contains(QStringLiteral("最多可同时预定1项")));
    QCOMPARE(desk.bookStatus(QStringLiteral("B2")), QStringLiteral("在馆"));
}

// Checks that a request blocked on a database lock ties up only its own worker.
void TestWebAccount::aRequestWaitingForTheDatabaseHoldsNoOther()
{
    QANDOR_TESTDB(t);
    WebDesk desk(t);
    WebClient web(desk.port);
    web.login(QStringLiteral("R1"), Own);
    web.get(QStringLiteral("/book/B1"));
    // A desk lends B1 and holds its transaction open: the reservation must
    // wait for it on its worker.
    DeskHoldingRows lend(
        t, [](Database &db) { db.exec(QStringLiteral("update 图书资料 set 状态='借出' where 图书编号='B1'")); }, 3000);
    // postLater sends without waiting for the answer.
    QNetworkReply *waiting = web.postLater(QStringLiteral("/reserve"), {{QStringLiteral("kind"), QStringLiteral("book")}, {QStringLiteral("number"), QStringLiteral("B1")}});
    QTest::qWait(200); // the reservation has reached the database
    // Meanwhile another reader searches, on a connection of their own.
    WebClient other(desk.port);
    const WebClient::Reply search = other.get(QStringLiteral("/search?q=%E5%9B%B4%E5%9F%8E"));
    QCOMPARE(search.status, 200);
    QVERIFY(search.text.contains(QStringLiteral("围城")));
    // With two workers and one blocked on the reservation, the search must have come from the
    // other worker while the reservation was still pending.
    QVERIFY2(!waiting->isFinished(), "the search was answered only after the waiting reservation");
    // An empty string from finish is expected once the desk's transaction ends.
    QCOMPARE(lend.finish(), QString());
    // The desk's lend won; the reader is told so.
    QVERIFY2(web.finish(waiting).text.contains(QStringLiteral("已被借出或预定")), qPrintable(web.last.text));
    QCOMPARE(desk.bookStatus(QStringLiteral("B1")), QStringLiteral("借出"));
}

// Cookies copied into a second client make a second connection, served while the first stays open,
// use the same session.
void TestWebAccount::aSessionIsKnownToEveryWorker()
{
    QANDOR_TESTDB(t);
    WebDesk desk(t);
    WebClient web(desk.port);
    QCOMPARE(web.login(QStringLiteral("R1"), Own).url.path(), QStringLiteral("/account"));
    // The same browser on a second connection, served by another worker
    // while the first connection stays open.
    WebClient again(desk.port);
    const QList<QNetworkCookie> cookies = web.nam.cookieJar()->cookiesForUrl(web.url(QStringLiteral("/")));
    QVERIFY(!cookies.isEmpty());
    for (const QNetworkCookie &c : cookies)
        again.nam.cookieJar()->insertCookie(c);
    const WebClient::Reply account = again.get(QStringLiteral("/account"));
    QCOMPARE(account.url.path(), QStringLiteral("/account"));
    QVERIFY(account.text.contains(QStringLiteral("读者R1")));
    // Logging out there ends it here too.
    QCOMPARE(again.post(QStringLiteral("/logout"), {}).url.path(), QStringLiteral("/"));
    QCOMPARE(web.get(QStringLiteral("/account")).url.path(), QStringLiteral("/login"));
}

// QTEST_MAIN creates the application and event loop the clients and server need and runs every
// slot; the moc include is needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestWebAccount)
#include "tst_webaccount.moc"
