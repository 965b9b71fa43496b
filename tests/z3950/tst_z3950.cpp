/*
 * Checks copy cataloguing against a local Zebra server that holds a GBK UNIMARC database and a
 * UTF-8 MARC 21 database. The tests cover ISBN normalising and query quoting, then searches over
 * Z39.50 and SRU, then the asynchronous client's failure, cancel and ordering behaviour. They go
 * on to MARC 21 column mapping, target storage, box import in code, on screen and from the command
 * line, and the book and magazine editors' fill from a target. initTestCase starts the fixture
 * once, and every test that calls target() relies on its port. Tests that touch a database build
 * their own with QANDOR_TESTDB or CommandHome, so only the Zebra fixture is shared.
 */
#include "catalogue/bookeditordialog.h"
#include "catalogue/lookupchooserdialog.h"
#include "catalogue/magazineeditordialog.h"
#include "data/money.h"
#include "import/boximport.h"
#include "import/copyrecords.h"
#include "import/marcfile.h"
#include "import/boximportscreen.h"
#include "import/z3950lookupsource.h"
#include "import/z3950targetsdialog.h"
#include "app/commandline.h"
#include "support/commandhome.h"
#include "support/testdb.h"
#include "widgets/datagrid.h"
#include "z3950/copycatalogueclient.h"
#include "zebrafixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include <mutex>

using namespace qandor;
using namespace qandor::test;

namespace {
// Turns a UTF-8 literal into a QString, so the Chinese keys and expected texts compare correctly
// whatever the execution charset's default conversion is.
QString s(const char *t) { return QString::fromUtf8(t); }
using SF = QList<std::pair<char, QString>>;
using Status = CopyCatalogue::Answer::Status;

// Builds four CNMARC records for the "cnmarc" database: a full record with a hyphenated ISBN-13, a
// shorter one with a hyphenated ISBN-10, and two volumes without a 001 field. Each record goes
// through testRecord with the same flag value, which differs from the MARC 21 set below.
QByteArray cnmarcRecords()
{
    QByteArray out;
    out += testRecord({{"001", "", SF{{0, s("cn1")}}},
                       {"010", "  ", SF{{'a', s("978-7-111-12345-3")}, {'d', s("CNY45.00")}}},
                       {"101", "0 ", SF{{'a', s("chi")}}},
                       {"200", "1 ", SF{{'a', s("计算机程序设计艺术")}, {'f', s("高德纳著")}}},
                       {"210", "  ", SF{{'a', s("北京")}, {'c', s("机械工业出版社")}, {'d', s("2005")}}},
                       {"215", "  ", SF{{'a', s("560页")}, {'d', s("26cm")}}},
                       {"606", "0 ", SF{{'a', s("程序设计")}}},
                       {"690", "  ", SF{{'a', s("TP311.1")}, {'v', s("4")}}}},
                      true);
    // This record lacks 101 and 210 $a, so its search rows also prove that a sparse record still
    // reads without problems.
    out += testRecord({{"001", "", SF{{0, s("cn2")}}},
                       {"010", "  ", SF{{'a', s("7-302-04178-4")}, {'d', s("CNY30.00")}}},
                       {"200", "1 ", SF{{'a', s("数据结构")}, {'f', s("严蔚敏编著")}}},
                       {"210", "  ", SF{{'c', s("清华大学出版社")}, {'d', s("1997")}}},
                       {"690", "  ", SF{{'a', s("TP311.12")}}}},
                      true);
    // Both volumes carry the same ISBN, so an ISBN search for it returns two records. This is the
    // "Several" case used by the search, box and editor tests.
    for (const char *volume : {"红楼梦（上）", "红楼梦（下）"})
        out += testRecord({{"010", "  ", SF{{'a', s("9787508343211")}, {'d', s("CNY20.00")}}},
                           {"200", "1 ", SF{{'a', s(volume)}, {'f', s("曹雪芹著")}}},
                           {"690", "  ", SF{{'a', s("I242.4")}}}},
                          true);
    return out;
}

// Builds three MARC 21 records for the "marc21" database: a book that fills nearly every mapped
// column, a serial with ISSN and frequency, and a title full of quotes, a percent sign and a
// double dash to exercise query quoting.
QByteArray marc21Records()
{
    QByteArray out;
    out += testRecord({{"001", "", SF{{0, s("us1")}}},
                       {"020", "  ", SF{{'a', s("0262033844 (hardcover)")}, {'c', s("$85.00")}}},
                       {"041", "0 ", SF{{'a', s("eng")}}},
                       {"050", "00", SF{{'a', s("QA76.6")}}},
                       {"082", "00", SF{{'a', s("005.1")}}},
                       {"084", "  ", SF{{'a', s("TP301.6")}, {'2', s("clc")}}},
                       {"100", "1 ", SF{{'a', s("Cormen, Thomas H.")}}},
                       {"245", "10", SF{{'a', s("Introduction to algorithms /")}, {'c', s("Thomas H. Cormen ... [et al.].")}}},
                       {"264", " 1", SF{{'a', s("Cambridge, Mass. :")}, {'b', s("MIT Press,")}, {'c', s("2009.")}}},
                       {"300", "  ", SF{{'a', s("xix, 1292 p. :")}, {'c', s("24 cm.")}}},
                       {"490", "0 ", SF{{'a', s("MIT electrical engineering series")}}},
                       {"520", "  ", SF{{'a', s("A comprehensive textbook.")}}},
                       {"650", " 0", SF{{'a', s("Computer programming")}, {'x', s("History")}}},
                       {"700", "1 ", SF{{'a', s("Leiserson, Charles E.")}}}},
                      false);
    // The extra trailing argument is passed only for this serial record. The magazine rows of
    // marc21Columns read it with the magazine profile.
    out += testRecord({{"001", "", SF{{0, s("us2")}}},
                       {"022", "  ", SF{{'a', s("0028-0836")}}},
                       {"084", "  ", SF{{'a', s("N5")}, {'2', s("clc")}}},
                       {"245", "00", SF{{'a', s("Nature.")}}},
                       {"260", "  ", SF{{'a', s("London :")}, {'b', s("Macmillan")}}},
                       {"310", "  ", SF{{'a', s("Weekly")}}}},
                      false, "nas ");
    out += testRecord({{"001", "", SF{{0, s("us3")}}},
                       {"245", "10", SF{{'a', s("O'Brien's \"quoted\" 100% -- guide")}}}},
                      false);
    return out;
}

} // namespace

// Qt Test fixture whose slots run in declaration order. m_zebra lives for the whole run, so every
// search test talks to the same server and records.
class TstZ3950 : public QObject {
    Q_OBJECT

    ZebraFixture m_zebra;
    // Set by initTestCase from the fixture's start result. A false value fails that slot with the
    // fixture's error text.
    bool m_up = false;

    // Points a target at the fixture. Its name equals the database name, so an answer's target
    // field reads "cnmarc" or "marc21". Syntax and charset follow the database: "cnmarc" gets
    // UNIMARC and GBK, anything else gets MARC 21 and UTF-8, matching the charsets given to the
    // fixture in initTestCase.
    Z3950Target target(const char *database, Z3950Target::Protocol protocol = Z3950Target::Protocol::Z3950) const
    {
        Z3950Target t;
        t.name = s(database);
        t.host = s("127.0.0.1");
        t.port = m_zebra.port();
        t.database = s(database);
        t.protocol = protocol;
        const bool cn = t.database == QLatin1String("cnmarc");
        t.syntax = cn ? Z3950Target::Syntax::Unimarc : Z3950Target::Syntax::Marc21;
        t.charset = cn ? Z3950Target::Charset::Gbk : Z3950Target::Charset::Utf8;
        t.timeoutSeconds = 10;
        return t;
    }
    // Target at an arbitrary local port for the failure tests, with a caller-chosen time-out in
    // seconds. Protocol, syntax and charset keep their defaults. Each test passes 1 or 3 seconds
    // so that time-outs finish well inside the QSignalSpy waits.
    static Z3950Target local(int port, int timeout)
    {
        Z3950Target t;
        t.name = s("本机测试");
        t.host = s("127.0.0.1");
        t.port = port;
        t.database = s("Default");
        t.timeoutSeconds = timeout;
        return t;
    }

private slots:
    // Loads both databases, each with its charset name and record bytes. The search and editor
    // tests below need this to have succeeded.
    void initTestCase()
    {
        m_up = m_zebra.start({{s("cnmarc"), s("gbk"), cnmarcRecords()}, {s("marc21"), s("utf-8"), marc21Records()}});
        QVERIFY2(m_up, qPrintable(m_zebra.error()));
    }

    // Expected order of forms: the 13-digit ISBN first, then the 10-digit one, then the typed text
    // when it differs from both. A lowercase "x" is not repeated as a third form, a 979 prefix has
    // no 10-digit form, and a non-ISBN is only trimmed.
    void isbnForms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("forms");
        QTest::newRow("13 with hyphens") << s("978-7-111-12345-3") << QStringList{s("9787111123453"), s("711112345X"), s("978-7-111-12345-3")};
        QTest::newRow("10 with X") << s("711112345x") << QStringList{s("9787111123453"), s("711112345X")};
        QTest::newRow("10 with blanks") << s("7 302 04178 4") << QStringList{s("9787302041788"), s("7302041784"), s("7 302 04178 4")};
        QTest::newRow("979 has no 10") << s("9791234567896") << QStringList{s("9791234567896")};
        QTest::newRow("no isbn") << s(" 红楼梦 ") << QStringList{s("红楼梦")};
    }
    // Compares the whole list, so both the set of forms and their order are part of the contract.
    void isbnForms()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, forms);
        QCOMPARE(CopyCatalogue::isbnForms(typed), forms);
    }

    // The Title prefix query uses attribute 1=4 and wraps the key in double quotes, escaping both
    // the inner quote and the backslash. "@or" therefore stays part of the term. The CQL ISSN
    // query ORs the typed form with its unhyphenated form, so either way of storing the ISSN
    // matches.
    void queriesQuoteTheirTerms()
    {
        // A key never changes the query's structure.
        QCOMPARE(CopyCatalogue::prefixQuery(CopyCatalogue::SearchKind::Title, s("a\" @or \\x")),
                 QByteArray("@attr 1=4 \"a\\\" @or \\\\x\""));
        QCOMPARE(CopyCatalogue::cqlQuery(CopyCatalogue::SearchKind::Issn, s("0028-0836")),
                 QByteArray("bath.issn=\"0028-0836\" or bath.issn=\"00280836\""));
    }

    // The kind column is an int because QTest data is typed per column, and search() casts it back
    // to SearchKind. The records column is the expected hit count, and the title column must
    // appear among the imported rows' titles.
    void search_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("sru");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("title");
        using K = CopyCatalogue::SearchKind;
        QTest::newRow("GBK, ISBN-13 with hyphens") << s("cnmarc") << false << int(K::Isbn) << s("978-7-111-12345-3") << 1 << s("计算机程序设计艺术");
        QTest::newRow("GBK, ISBN-10 of a 13") << s("cnmarc") << false << int(K::Isbn) << s("711112345X") << 1 << s("计算机程序设计艺术");
        QTest::newRow("GBK, 13 of a hyphenated 10") << s("cnmarc") << false << int(K::Isbn) << s("9787302041788") << 1 << s("数据结构");
        QTest::newRow("GBK, Chinese title word") << s("cnmarc") << false << int(K::Title) << s("程序设计") << 1 << s("计算机程序设计艺术");
        QTest::newRow("GBK, two records") << s("cnmarc") << false << int(K::Isbn) << s("9787508343211") << 2 << s("红楼梦（上）");
        QTest::newRow("GBK, not found") << s("cnmarc") << false << int(K::Isbn) << s("9787111123460") << 0 << QString();
        // A hyphenated ISBN-13 finds a record whose 020 holds only the 10-digit form with a
        // qualifier, so both forms are sent.
        QTest::newRow("MARC 21, 13 of a 10") << s("marc21") << false << int(K::Isbn) << s("978-0-262-03384-8") << 1 << s("Introduction to algorithms");
        QTest::newRow("MARC 21, ISSN without hyphen") << s("marc21") << false << int(K::Issn) << s("00280836") << 1 << s("Nature.");
        // The stored title has double quotes, but the imported row is expected with single quotes,
        // so reading the record replaces them.
        QTest::newRow("MARC 21, title with quotes") << s("marc21") << false << int(K::Title) << s("O'Brien's") << 1 << s("O'Brien's 'quoted' 100% -- guide");
        QTest::newRow("SRU, ISBN") << s("cnmarc") << true << int(K::Isbn) << s("7-111-12345-X") << 1 << s("计算机程序设计艺术");
        QTest::newRow("SRU, Chinese title") << s("cnmarc") << true << int(K::Title) << s("数据结构") << 1 << s("数据结构");
        QTest::newRow("SRU, MARC 21") << s("marc21") << true << int(K::Isbn) << s("0262033844") << 1 << s("Introduction to algorithms");
        QTest::newRow("SRU, not found") << s("marc21") << true << int(K::Title) << s("nothing-like-this") << 0 << QString();
    }
    // CopyCatalogue::fetch blocks until the target answers. On NotFound the message must name the
    // key. On Found, every record must already be UTF-8 ISO 2709, even from the GBK database,
    // before CopyRecords turns them into rows.
    void search()
    {
        QFETCH(QString, database);
        QFETCH(bool, sru);
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(int, records);
        QFETCH(QString, title);
        const Z3950Target t = target(database.toUtf8().constData(), sru ? Z3950Target::Protocol::Sru : Z3950Target::Protocol::Z3950);
        const CopyCatalogue::Answer a = CopyCatalogue::fetch(t, CopyCatalogue::SearchKind(kind), key);
        // Not-found rows stop here, because there are no records to read and the title column is
        // empty.
        if (records == 0) {
            QCOMPARE(a.status, Status::NotFound);
            QVERIFY(a.message.contains(key));
            return;
        }
        QVERIFY2(a.status == Status::Found, qPrintable(a.message));
        QCOMPARE(a.records.size(), records);
        // Whatever came on the wire, the reader gets UTF-8 ISO 2709.
        for (const QByteArray &r : a.records)
            QVERIFY(isValidUtf8(r));
        // ISSN searches are read with the magazine profile and all others with the book profile.
        // The titleColumn used below is then taken from that same profile.
        const auto profileKind = kind == int(CopyCatalogue::SearchKind::Issn) ? MarcProfile::Kind::Magazines : MarcProfile::Kind::Books;
        const CopyRecords::Rows rows = CopyRecords::read(profileKind, a);
        QCOMPARE(rows.rows.size(), records);
        QVERIFY(rows.problems.isEmpty());
        const MarcProfile &p = CopyRecords::importProfile(profileKind);
        QStringList titles;
        for (const QStringList &r : rows.rows)
            titles << r.value(p.titleColumn);
        QVERIFY2(titles.contains(title), qPrintable(titles.join(QLatin1Char('|'))));
    }

    // Three failing servers: "down" has nothing listening, "silent" accepts but never writes, and
    // "garbage" replies with an HTTP error page. Each row gives the expected status and a fragment
    // of the Chinese message. The time-out fragment names 1 second because local() is called with
    // 1.
    void unreachable_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::newRow("down") << s("down") << int(Status::Failed) << s("无法连接");
        QTest::newRow("never answers") << s("silent") << int(Status::TimedOut) << s("在1秒内没有回应");
        QTest::newRow("answers garbage") << s("garbage") << int(Status::Failed) << s("无法识别");
    }
    void unreachable()
    {
        QFETCH(QString, server);
        QFETCH(int, status);
        QFETCH(QString, says);
        // Declared before the client so the listener outlives every connection the client opens in
        // this test.
        QTcpServer tcp;
        // The "down" row keeps this free port and never listens on it, so the connection is
        // refused.
        int port = ZebraFixture::freePort();
        if (server != QLatin1String("down")) {
            // Port 0 lets the system choose a port, which is read back before the client starts.
            QVERIFY(tcp.listen(QHostAddress::LocalHost, 0));
            port = tcp.serverPort();
            // Captures tcp by reference, which holds because the lambda runs only while this
            // function waits on finished. The "silent" row never reads or writes.
            connect(&tcp, &QTcpServer::newConnection, &tcp, [&tcp, server] {
                QTcpSocket *c = tcp.nextPendingConnection();
                // A web server at the target's address: it answers
                // the first bytes with an error page and hangs up.
                if (server == QLatin1String("garbage")) {
                    connect(c, &QTcpSocket::readyRead, c, [c] {
                        c->readAll();
                        c->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 11\r\n\r\nBad Request");
                        c->disconnectFromHost();
                    });
                }
            });
        }
        // The client is asynchronous: start returns at once with running() true, answered fires
        // once per target, and finished fires after the last answer. The 8-second wait leaves room
        // beyond the 1-second target time-out.
        CopyCatalogueClient client;
        QSignalSpy answered(&client, &CopyCatalogueClient::answered);
        QSignalSpy finished(&client, &CopyCatalogueClient::finished);
        client.start({local(port, 1)}, CopyCatalogue::SearchKind::Isbn, s("9787111123453"));
        QVERIFY(client.running());
        QVERIFY(finished.wait(8000));
        // Exactly one answer for the single target, not one per failed attempt.
        QCOMPARE(answered.size(), 1);
        const auto a = answered.first().first().value<CopyCatalogue::Answer>();
        QCOMPARE(int(a.status), status);
        QVERIFY2(a.message.contains(says), qPrintable(a.message));
        QVERIFY(!client.running());
    }

    // After cancel, running() turns false at once. Waiting 2.5 seconds, past the 1-second
    // time-out, shows that neither answered nor finished is emitted later for the dropped search.
    void cancelDropsTheAnswer()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        CopyCatalogueClient client;
        QSignalSpy answered(&client, &CopyCatalogueClient::answered);
        QSignalSpy finished(&client, &CopyCatalogueClient::finished);
        client.start({local(silent.serverPort(), 1)}, CopyCatalogue::SearchKind::Isbn, s("9787111123453"));
        client.cancel();
        QVERIFY(!client.running());
        QTest::qWait(2500); // past the time-out: nothing comes late
        QCOMPARE(answered.size(), 0);
        QCOMPARE(finished.size(), 0);
    }

    // Answers arrive in the order targets reply, not the order they were listed. The silent target
    // comes first with a 3-second time-out, yet the cnmarc answer arrives within 2.5 seconds.
    // finished then waits for the silent one's TimedOut answer, which arrives second.
    void allTargetsGiveTheFirstGoodAnswerFirst()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        CopyCatalogueClient client;
        QSignalSpy answered(&client, &CopyCatalogueClient::answered);
        QSignalSpy finished(&client, &CopyCatalogueClient::finished);
        client.start({local(silent.serverPort(), 3), target("cnmarc")}, CopyCatalogue::SearchKind::Isbn, s("9787111123453"));
        QVERIFY(answered.wait(2500));
        const auto first = answered.first().first().value<CopyCatalogue::Answer>();
        QCOMPARE(first.status, Status::Found);
        QCOMPARE(first.target, s("cnmarc"));
        QVERIFY(finished.isEmpty()); // the silent one is still being waited for
        QVERIFY(finished.wait(5000));
        QCOMPARE(answered.size(), 2);
        QCOMPARE(answered.last().first().value<CopyCatalogue::Answer>().status, Status::TimedOut);
    }

    // Each row reads one record with a MARC 21 profile and checks one named column. The book flag
    // chooses the book or magazine profile.
    void marc21Columns_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("book");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // Cuts the byte stream just after the first record terminator, leaving only the full book
        // record. sliced(full.size()) below gives the remaining records, whose first is the
        // serial.
        const QByteArray full = marc21Records().first(marc21Records().indexOf(Marc::RecordTerminator) + 1);
        // Builds a single MARC 21 record from a few fields, for cases the full record cannot show,
        // such as 700 without 100 or a 260 instead of 264.
        auto one = [](const QList<TestField> &f) { return testRecord(f, false); };
        // The qualifier "(hardcover)" and the ISBD punctuation of 245, 264 and 700 are expected to
        // be stripped, as these rows show.
        QTest::newRow("ISBN without its qualifier") << full << true << s("标准ISBN") << s("0262033844");
        QTest::newRow("price from 020 $c") << full << true << s("定价") << s("85.00");
        QTest::newRow("title without ISBD ending") << full << true << s("图书名称") << s("Introduction to algorithms");
        QTest::newRow("author from 100 before 700") << full << true << s("作者信息") << s("Cormen, Thomas H.");
        QTest::newRow("author from 700 alone") << one({{"245", "10", SF{{'a', s("T")}}}, {"700", "1 ", SF{{'a', s("Rivest, Ronald L.,")}}}}) << true << s("作者信息") << s("Rivest, Ronald L.");
        QTest::newRow("publisher from 264") << full << true << s("出版社") << s("MIT Press");
        QTest::newRow("place from 264") << full << true << s("出版地") << s("Cambridge, Mass.");
        QTest::newRow("year from 264") << full << true << s("出版年") << s("2009");
        QTest::newRow("publisher from 260") << one({{"245", "10", SF{{'a', s("T")}}}, {"260", "  ", SF{{'a', s("New York :")}, {'b', s("Wiley,")}, {'c', s("c1999.")}}}}) << true << s("出版社") << s("Wiley");
        QTest::newRow("pages from 300") << full << true << s("页码") << s("xix, 1292 p.");
        QTest::newRow("size from 300") << full << true << s("开本") << s("24 cm.");
        QTest::newRow("series from 490") << full << true << s("所属丛书") << s("MIT electrical engineering series");
        QTest::newRow("summary from 520") << full << true << s("内容简介") << s("A comprehensive textbook.");
        QTest::newRow("subject with subdivision") << full << true << s("分类名") << s("Computer programming--History");
        QTest::newRow("language from 041") << full << true << s("语种") << s("eng");
        QTest::newRow("CLC from 084 $2 clc") << full << true << s("分类号") << s("TP301.6");
        // The first 084 names another scheme and is skipped. The second says "CLC" in capitals and
        // is taken, so the scheme code matches regardless of case.
        QTest::newRow("084 of another scheme is no CLC")
            << one({{"084", "  ", SF{{'a', s("ST 230")}, {'2', s("rvk")}}}, {"084", "  ", SF{{'a', s("TP3")}, {'2', s("CLC")}}}}) << true << s("分类号") << s("TP3");
        // LC 050 comes before Dewey 082, each labelled, joined by a full-width semicolon in the
        // notes column.
        QTest::newRow("082 and 050 kept as notes") << full << true << s("备注信息") << s("国会图书馆分类号 QA76.6；杜威分类号 005.1");
        // The remainder starts with the serial, which is the first row read with the magazine
        // profile.
        QTest::newRow("magazine ISSN") << marc21Records().sliced(full.size()) << false << s("标准ISSN") << s("0028-0836");
        QTest::newRow("magazine frequency from 310") << marc21Records().sliced(full.size()) << false << s("刊期类别") << s("Weekly");
        QTest::newRow("magazine CLC") << marc21Records().sliced(full.size()) << false << s("分类号") << s("N5");
    }
    // Feeds the bytes as UTF-8 and looks the value up by the profile's column index for the column
    // name. A name unknown to the profile would yield an empty value and fail the comparison.
    void marc21Columns()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, book);
        QFETCH(QString, column);
        QFETCH(QString, value);
        const MarcProfile &p = book ? marc21BookMarcProfile() : marc21MagazineMarcProfile();
        MarcFile file(p);
        file.setBytes(record, MarcEncoding::Utf8);
        QList<MarcRow> rows;
        QList<MarcProblem> problems;
        file.readAll(rows, problems);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first().values.value(p.column(column)), value);
    }

    // Names with quotes, percent and dashes, and a password with an apostrophe, must survive
    // saveAll and all() unchanged and in order. enabled() leaves out the disabled target.
    void targetsAreKeptInTheirTable()
    {
        QANDOR_TESTDB(t);
        t.createDelivered();
        Z3950Target odd = target("cnmarc");
        odd.name = s("O'Brien \"馆\" 100% --");
        odd.password = s("pa'ss");
        Z3950Target off = target("marc21", Z3950Target::Protocol::Sru);
        off.enabled = false;
        Z3950Targets::saveAll(t.db(), {odd, off});
        const QList<Z3950Target> all = Z3950Targets::all(t.db());
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).name, odd.name);
        QCOMPARE(all.at(0).password, odd.password);
        QCOMPARE(all.at(0).charset, Z3950Target::Charset::Gbk);
        QCOMPARE(all.at(1).protocol, Z3950Target::Protocol::Sru);
        QCOMPARE(all.at(1).syntax, Z3950Target::Syntax::Marc21);
        QCOMPARE(Z3950Targets::enabled(t.db()).size(), 1);
        // An older database gets the table at start-up.
        t.db().exec(s("drop table Z3950Target"));
        Schema::createMissingIndexes(t.db());
        QVERIFY(Z3950Targets::all(t.db()).isEmpty());
    }

    // isbnsOf splits on newlines, spaces, commas and the full-width semicolon. It drops 711112345X
    // because it is the same book as the first line, and keeps the first line in its typed form.
    void boxOfBooks()
    {
        QANDOR_TESTDB(t);
        t.createDelivered();
        const QList<Z3950Target> targets{target("cnmarc"), target("marc21")};
        const QStringList isbns = BoxImport::isbnsOf(s("978-7-111-12345-3\n0262033844 9787508343211,9787111123460；711112345X\n"));
        QCOMPARE(isbns, (QStringList{s("978-7-111-12345-3"), s("0262033844"), s("9787508343211"), s("9787111123460")}));
        QList<BoxLine> lines;
        for (const QString &i : isbns)
            lines.append(BoxLine{i});
        // The progress callback fills this set under a mutex, so it may be called from more than
        // one thread. The four entries then show that each line was reported exactly once.
        QSet<int> settled;
        std::mutex m;
        BoxImport::fetchAll(targets, lines, nullptr, [&](int i) {
            std::lock_guard lock(m);
            settled.insert(i);
        });
        QCOMPARE(settled.size(), 4);
        QCOMPARE(lines.at(0).state, BoxLine::State::Found);
        QCOMPARE(lines.at(0).target, s("cnmarc"));
        // The first target lacks 0262033844, so the lookup goes on to the next target in list
        // order.
        QCOMPARE(lines.at(1).state, BoxLine::State::Found); // the first target lacks it, the second has it
        QCOMPARE(lines.at(1).target, s("marc21"));
        QCOMPARE(lines.at(2).state, BoxLine::State::Several);
        QCOMPARE(lines.at(2).rows.size(), 2);
        QCOMPARE(lines.at(3).state, BoxLine::State::NotFound);
        QCOMPARE(BoxImport::notFoundText(lines), s("9787111123460\n"));
        // The second volume is the one on the desk.
        for (int r = 0; r < lines.at(2).rows.size(); ++r)
            if (lines.at(2).rows.at(r).first() == s("红楼梦（下）"))
                lines[2].chosen = r;

        // Three lines import: the two Found lines and the Several line with its chosen row. The
        // NotFound line is left alone.
        const BoxImport::Summary sum = BoxImport::importLines(t.db(), t.sink, lines, DuplicateChoice::Skip);
        QVERIFY(sum.databaseOk);
        QCOMPARE(sum.imported, 3);
        QCOMPARE(lines.at(0).state, BoxLine::State::Imported);
        QVERIFY(!lines.at(0).number.isEmpty());
        QSqlQuery q = t.db().exec(s("select 图书名称,索书号,ISBN,定价,所属丛书,备注信息,状态 from 图书资料 order by 图书编号"));
        QStringList got;
        while (q.next())
            got << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               Money::fromVariant(q.value(3)).toString(), q.value(4).toString(), q.value(5).toString(), q.value(6).toString()}
                       .join(QLatin1Char('|'));
        // Each row shows the derived values: call number is the class plus "/1", the ISBN is
        // stored as 13 digits, and "CNY45.00" or "$85.00" becomes 45.00 or 85.00. Series and the
        // LC/Dewey notes come only from the MARC 21 record, and every copy starts as 在馆.
        QCOMPARE(got, (QStringList{s("计算机程序设计艺术|TP311.1/1|9787111123453|45.00|||在馆"),
                                   s("Introduction to algorithms|TP301.6/1|9780262033848|85.00|MIT electrical engineering series|"
                                     "国会图书馆分类号 QA76.6；杜威分类号 005.1|在馆"),
                                   s("红楼梦（下）|I242.4/1|9787508343211|20.00|||在馆")}));

        // The same box again: the copies are there, skipped by the import's duplicate rule.
        for (BoxLine &l : lines)
            if (l.state == BoxLine::State::Imported)
                l.state = BoxLine::State::Found;
        const BoxImport::Summary again = BoxImport::importLines(t.db(), t.sink, lines, DuplicateChoice::Skip);
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.skipped, 3);
        QCOMPARE(t.db().scalar(s("select count(*) from 图书资料")).toInt(), 3);
    }

    // The example button adds two rows, both disabled. setTargets replaces them, and blanking
    // column 1 (the host) of the second row makes save refuse. The refusal names the row in the
    // message sink and writes nothing, and a second save after the host is restored stores both.
    void targetsScreen()
    {
        QANDOR_TESTDB(t);
        t.createDelivered();
        Z3950TargetsDialog dlg(t.db(), t.sink);
        dlg.show();
        dlg.findChild<QPushButton *>(s("ExampleButton"))->click();
        QCOMPARE(dlg.table()->rowCount(), 2);
        for (const Z3950Target &e : dlg.targets())
            QVERIFY(!e.enabled); // examples are never asked before the operator checks them
        // A row without a host is refused with its name, nothing written.
        dlg.setTargets({target("cnmarc"), target("marc21")});
        dlg.table()->item(1, 1)->setText(QString());
        QVERIFY(!dlg.save());
        QVERIFY(t.sink.texts().last().contains(s("marc21")));
        QVERIFY(Z3950Targets::all(t.db()).isEmpty());
        dlg.table()->item(1, 1)->setText(s("127.0.0.1"));
        QVERIFY(dlg.save());
        QCOMPARE(Z3950Targets::all(t.db()).size(), 2);
        // "测试" asks the selected row as it stands, saved or not.
        dlg.table()->setCurrentCell(0, 0);
        // Tests the selected row's current values against the fixture, so a working connection
        // reports 连接正常 within the ten-second wait.
        dlg.testCurrent();
        QTRY_VERIFY_WITH_TIMEOUT(dlg.testResult()->text().contains(s("连接正常")), 10000);
        if (const QString dir = qEnvironmentVariable("QANDOR_SCREENSHOTS"); !dir.isEmpty())
            dlg.grab().save(dir + s("/z3950targets.png"));
    }

    // Five scans go in, but the third is the ISBN-10 of the first, so the screen keeps four lines.
    // After fetching, column 1 shows the state, column 3 the answering target, and column 5 the
    // book number once imported. The Several line uses its first record by default.
    void boxScreen()
    {
        QANDOR_TESTDB(t);
        t.createDelivered();
        Z3950Targets::saveAll(t.db(), {target("cnmarc"), target("marc21")});
        BoxImportScreen screen(t.db(), t.sink);
        screen.show();
        auto *input = screen.findChild<QLineEdit *>(s("IsbnInput"));
        // Scanned one after another (each with its Enter), the same book twice.
        for (const char *scan : {"9787111123453", "0262033844", "711112345X", "9787508343211", "9787111123460"}) {
            input->setText(s(scan));
            QTest::keyClick(input, Qt::Key_Return);
        }
        QCOMPARE(screen.lines().size(), 4);
        screen.fetch();
        QVERIFY(screen.fetching());
        QTRY_VERIFY_WITH_TIMEOUT(!screen.fetching(), 15000);
        QCOMPARE(screen.table()->item(0, 1)->text(), s("找到"));
        QCOMPARE(screen.table()->item(1, 3)->text(), s("marc21"));
        QCOMPARE(screen.table()->item(2, 1)->text(), s("多条记录（第1条）"));
        QCOMPARE(screen.table()->item(3, 1)->text(), s("未找到"));
        if (const QString dir = qEnvironmentVariable("QANDOR_SCREENSHOTS"); !dir.isEmpty())
            screen.grab().save(dir + s("/z3950box.png"));
        // Imports the three resolved lines. The not-found ISBN is then exported alone, one per
        // line, and clearImported keeps only that line for a later fetch.
        screen.importFound();
        QCOMPARE(t.db().scalar(s("select count(*) from 图书资料")).toInt(), 3);
        QVERIFY(screen.table()->item(0, 5)->text().startsWith(s("图书编号 ")));
        QTemporaryDir dir;
        QVERIFY(screen.exportNotFound(dir.filePath(s("left.txt"))));
        QFile left(dir.filePath(s("left.txt")));
        QVERIFY(left.open(QIODevice::ReadOnly));
        QCOMPARE(left.readAll(), QByteArray("9787111123460\n"));
        // The imported lines go; the one not found stays for later.
        screen.clearImported();
        QCOMPARE(screen.lines().size(), 1);
        QCOMPARE(screen.lines().first().isbn, s("9787111123460"));
    }

    // The box of new books with the keyboard alone: every field and button
    // is reached by its mnemonic, and Enter in the ISBN field adds a line
    // without pressing any button of the dialog.
    void boxScreenByKeyboard()
    {
        // The fixture database gets both targets saved so the target combo has entries to step
        // through.
        QANDOR_TESTDB(t);
        t.createDelivered();
        Z3950Targets::saveAll(t.db(), {target("cnmarc"), target("marc21")});
        BoxImportScreen screen(t.db(), t.sink);
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *input = screen.findChild<QLineEdit *>(s("IsbnInput"));
        auto *choice = screen.findChild<QComboBox *>(s("TargetChoice"));

        // Alt+T focuses the target choice, and one Down key selects "cnmarc", so only that target
        // is asked below.
        QTest::keyClick(&screen, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), choice);
        QTest::keyClick(choice, Qt::Key_Down);
        QCOMPARE(choice->currentText(), s("cnmarc"));

        // Alt+B focuses the ISBN field. Return after each scan adds a line and empties the field,
        // and the dialog stays open.
        QTest::keyClick(&screen, Qt::Key_B, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), input);
        for (const char *scan : {"9787111123453", "9787111123460"}) {
            QTest::keyClicks(input, s(scan));
            QTest::keyClick(input, Qt::Key_Return);
        }
        QVERIFY(screen.isVisible());
        QCOMPARE(screen.lines().size(), 2);
        QVERIFY(input->text().isEmpty());

        // A button's mnemonic clicks it a moment later, as a mouse would.
        QTest::keyClick(&screen, Qt::Key_F, Qt::AltModifier);
        // The second ISBN is in no database. Waiting for its NotFound state and then for fetching
        // to end makes sure both lines have settled before they are checked.
        QTRY_COMPARE_WITH_TIMEOUT(screen.table()->item(1, 1)->text(), s("未找到"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.fetching(), 15000);
        QCOMPARE(screen.table()->item(0, 1)->text(), s("找到"));
        QCOMPARE(screen.table()->item(0, 3)->text(), s("cnmarc"));

        QTest::keyClick(&screen, Qt::Key_I, Qt::AltModifier);
        QTRY_COMPARE(t.db().scalar(s("select count(*) from 图书资料")).toInt(), 1);
        QTest::keyClick(&screen, Qt::Key_L, Qt::AltModifier);
        QTRY_COMPARE(screen.lines().size(), 1);

        // Alt+C closes the screen.
        QTest::keyClick(&screen, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!screen.isVisible());
    }

    // The database handle is scoped so the file is closed before the command opens it. The
    // disabled target, named explicitly, is refused with its name. An operator without the import
    // right is refused with the right's name in the error. Both refusals exit with 1.
    void commandImportsABox()
    {
        CommandHome home;
        QString error;
        {
            auto db = home.create(s("Marc数据导入"), &error);
            QVERIFY2(db, qPrintable(error));
            Z3950Target off = target("marc21");
            off.name = s("停用");
            off.enabled = false;
            Z3950Targets::saveAll(*db, {target("cnmarc"), target("marc21"), off});
        }
        const QString list = home.filePath(s("box.txt"));
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("978-7-111-12345-3\n0262033844\n9787508343211\n9787111123460\n");
        f.close();
        // Only the target named; the operator without the import right is refused.
        QCOMPARE(home.run(&importCommand, {s("z3950"), s("--target"), s("停用"), list}), 1);
        QVERIFY2(home.err.contains(s("停用")), qPrintable(home.err));
        QCOMPARE(home.run(&importCommand, {s("z3950"), list, s("--operator"), s("前台"), s("--password"), s("1234")}), 1);
        QVERIFY2(home.err.contains(s("Marc数据导入")), qPrintable(home.err));

        // With cnmarc alone: the first ISBN and the first of the two volumes are imported, making
        // 2. The two-volume line also counts as one Several, and 0262033844 and 9787111123460 are
        // the 2 not found. The not-found list is written next to the input with ".notfound.txt"
        // appended.
        QCOMPARE(home.run(&importCommand, {s("z3950"), s("--target"), s("cnmarc"), list}), 0);
        QVERIFY2(home.out.contains(s("ISBN 4个：导入2册，跳过0册，失败0册，多条记录1个，未找到2个")), qPrintable(home.out));
        QStringList lines = home.out.split(QLatin1Char('\n'));
        QVERIFY2(lines.at(0).startsWith(s("978-7-111-12345-3\t已导入\tcnmarc\t计算机程序设计艺术\t")), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(2).contains(s("（找到2条，导入第1条）")), qPrintable(lines.at(2)));
        QFile left(list + s(".notfound.txt"));
        QVERIFY(left.open(QIODevice::ReadOnly));
        QCOMPARE(left.readAll(), QByteArray("0262033844\n9787111123460\n"));
        // All enabled targets in order: the MARC 21 one finds the rest; the
        // copies already there are skipped.
        QCOMPARE(home.run(&importCommand, {s("z3950"), list}), 0);
        QVERIFY2(home.out.contains(s("导入1册，跳过2册")), qPrintable(home.out));
        auto db = Database::openFile(home.filePath(s("database/db.dat")), &error);
        QCOMPARE(db->scalar(s("select count(*) from 图书资料")).toInt(), 3);
    }

    // The cover site points at a closed local port with a 1-second limit, so the cover lookup
    // after each fill fails quickly instead of waiting. The copySource factory gives the editor a
    // Z3950LookupSource over the same test database.
    void editorFillsFromATarget()
    {
        QANDOR_TESTDB(t);
        t.createDelivered();
        Z3950Targets::saveAll(t.db(), {target("cnmarc"), target("marc21")});
        QTemporaryDir dir;
        CatalogueContext ctx;
        ctx.database = &t.db();
        ctx.sink = &t.sink;
        ctx.treeFile = dir.filePath(s("BFA.dat"));
        // The cover lookup after a fill goes nowhere, at once.
        ctx.lookup.coverSite = QUrl(s("http://127.0.0.1:1/"));
        ctx.lookup.bookTimeoutMs = 1000;
        ctx.copySource = [&t](QObject *parent) -> CopyCatalogueSource * { return new Z3950LookupSource(t.db(), t.sink, parent); };
        BookEditorDialog dlg(ctx);
        QVERIFY(dlg.startAdd());
        dlg.show();
        auto *source = dlg.findChild<QComboBox *>(s("LookupSource"));
        QVERIFY(source);
        // Index 0 is the web catalogue, 1 and 2 are the saved targets, and 3 asks all of them.
        QCOMPARE(source->count(), 4); // web catalogue, two targets, all of them
        auto text = [&dlg](const char *name) { return dlg.findChild<QLineEdit *>(s(name))->text(); };
        auto *box = dlg.findChild<QLineEdit *>(s("isbninput"));
        auto *find = dlg.findChild<QPushButton *>(s("FindButton"));

        // All targets: the one that has the book answers.
        source->setCurrentIndex(3);
        box->setText(s("0262033844"));
        QTest::mouseClick(find, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(text("Book_Name"), s("Introduction to algorithms"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.lookupRunning(), 5000);
        QCOMPARE(text("Book_TypeNO"), s("TP301.6"));
        if (const QString shots = qEnvironmentVariable("QANDOR_SCREENSHOTS"); !shots.isEmpty())
            dlg.grab().save(shots + s("/z3950editor.png"));
        QCOMPARE(text("Book_Index"), s("TP301.6/1"));
        QCOMPARE(dlg.logic().record.value(s("ISBN")).toString(), s("9780262033848"));
        // "$85.00" becomes 8500 fen, and the 10-digit key is stored as the 13-digit ISBN.
        QCOMPARE(dlg.logic().record.value(s("定价")).value<Money>(), Money::fromFen(8500));
        QCOMPARE(t.db().scalar(s("select count(*) from Book where ISBN='9780262033848'")).toInt(), 1);

        // Two records: the chooser offers both, the chosen one fills.
        source->setCurrentIndex(1);
        int offered = 0;
        // Held in a std::function so the lambda can reschedule itself every 20 ms until the modal
        // chooser opens. The chooser's own event loop blocks the test, so the choice must come
        // from a timer. It records how many rows were offered and picks the second.
        std::function<void()> answer = [&] {
            auto *d = qobject_cast<LookupChooserDialog *>(QApplication::activeModalWidget());
            if (!d) {
                QTimer::singleShot(20, answer);
                return;
            }
            offered = d->grid()->model()->rowCount();
            d->grid()->view()->selectRow(1);
            d->choose();
        };
        QTimer::singleShot(20, answer);
        box->setText(s("9787508343211"));
        QTest::mouseClick(find, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(text("Book_Name").startsWith(s("红楼梦")), 10000);
        QCOMPARE(offered, 2);
        QCOMPARE(t.db().scalar(s("select count(*) from Book where ISBN='9787508343211'")).toInt(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.lookupRunning(), 5000);

        // Nothing anywhere: one message with the target's answer.
        t.sink.clear();
        box->setText(s("9787111123460"));
        QTest::mouseClick(find, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!t.sink.entries.isEmpty(), 10000);
        QVERIFY2(t.sink.texts().first().contains(s("没有找到")), qPrintable(t.sink.texts().first()));
        // The find button is re-enabled once the failed lookup ends.
        QTRY_VERIFY(find->isEnabled());
    }

    // With one saved target the source combo has two entries and no "all targets" entry. The ISSN
    // typed without a hyphen fills the form with the hyphenated 022 value, while the record keeps
    // the unhyphenated form. The sink must stay empty on success.
    void magazineEditorFillsByIssn()
    {
        QANDOR_TESTDB(t);
        t.createDelivered();
        Z3950Targets::saveAll(t.db(), {target("marc21")});
        QTemporaryDir dir;
        CatalogueContext ctx;
        ctx.database = &t.db();
        ctx.sink = &t.sink;
        ctx.treeFile = dir.filePath(s("BFA.dat"));
        ctx.copySource = [&t](QObject *parent) -> CopyCatalogueSource * { return new Z3950LookupSource(t.db(), t.sink, parent); };
        MagazineEditorDialog dlg(ctx);
        QVERIFY(dlg.startAdd());
        dlg.show();
        auto *source = dlg.findChild<QComboBox *>(s("LookupSource"));
        QCOMPARE(source->count(), 2); // one target: no "all targets"
        source->setCurrentIndex(1);
        dlg.findChild<QLineEdit *>(s("isbninput"))->setText(s("00280836"));
        QTest::mouseClick(dlg.findChild<QPushButton *>(s("FindButton")), Qt::LeftButton);
        auto text = [&dlg](const char *name) { return dlg.findChild<QLineEdit *>(s(name))->text(); };
        QTRY_COMPARE_WITH_TIMEOUT(text("Magazine_Name"), s("Nature."), 10000);
        QCOMPARE(text("Magazine_ISBN"), s("0028-0836"));
        QCOMPARE(text("Magazine_TypeNO"), s("N5"));
        QCOMPARE(dlg.logic().record.value(s("ISSN")).toString(), s("00280836"));
        QCOMPARE(t.db().scalar(s("select count(*) from Magazine where ISSN='00280836'")).toInt(), 1);
        QVERIFY(t.sink.entries.isEmpty());
    }
};

// QTEST_MAIN creates the application object the widget tests need. The moc include is required
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstZ3950)
#include "tst_z3950.moc"
