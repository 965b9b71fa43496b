/*
 * Tests the MARC reader by building ISO 2709 records in memory with marcRecord, reading them
 * through MarcFile with the book or magazine profile, and checking the value placed in each
 * profile column. It also checks the record number and offset of each row and the problems
 * reported for bad records. The helpers record, readRows and value cover the common steps: build a
 * record from tag/data pairs, call setBytes and then readAll, and look up a column by its display
 * name. Further cases cover UTF-8 and GBK detection, line breaks between records, and reading a
 * file from disk compared with the same bytes in memory. Sample files and price-text parsing are
 * tested last.
 */
#include "data/gbk.h"
#include "import/marcfile.h"
#include "import/marcwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qandor;

namespace {

QByteArray sf(char code, const QString &value) { return marcSubfield(code, value.toUtf8()); }

// A record in UTF-8 from "tag|data" pairs; '$' in data stands for the delimiter.
QByteArray record(std::initializer_list<std::pair<const char *, const char *>> fields)
{
    QList<MarcFieldData> list;
    // The '$' replacement runs on the encoded bytes. No multi-byte UTF-8 sequence contains the '$'
    // byte, so only literal '$' characters turn into delimiters. Every pair in the list becomes
    // one field of a single record.
    for (const auto &[tag, data] : fields)
        list.append({QByteArray(tag), QString::fromUtf8(data).toUtf8().replace('$', Marc::SubfieldDelimiter)});
    return marcRecord(list);
}

// setBytes must come before readAll. Problems are copied out only when the caller passes a list,
// so tests that don't care can omit it. Auto leaves the choice of encoding to MarcFile.
QList<MarcRow> readRows(const MarcProfile &profile, const QByteArray &bytes, QList<MarcProblem> *problems = nullptr,
                        MarcEncoding encoding = MarcEncoding::Auto)
{
    MarcFile file(profile);
    file.setBytes(bytes, encoding);
    QList<MarcRow> rows;
    QList<MarcProblem> bad;
    file.readAll(rows, bad);
    if (problems)
        *problems = bad;
    return rows;
}

// Maps the column's display name to its index through the profile. If the row holds nothing at
// that index, value() returns an empty QString.
QString value(const MarcProfile &p, const MarcRow &row, const char *column)
{
    return row.values.value(p.column(QString::fromUtf8(column)));
}

} // namespace

class TestMarcReader : public QObject {
    Q_OBJECT
private slots:
    void bookFields_data();
    void bookFields();
    void magazineFields_data();
    void magazineFields();
    void valuesDoNotCarryOverBetweenRecords();
    void recordLayouts_data();
    void recordLayouts();
    void gbkAndUtf8GiveTheSameRows();
    void undecodableBytesAreReported();
    void badRecordsAreListedAndReadingGoesOn();
    void mixedFilesAreReadRecordByRecord_data();
    void mixedFilesAreReadRecordByRecord();
    void aFileIsReadPieceByPieceAsInMemory();
    void sampleFilesReadCompletely_data();
    void sampleFilesReadCompletely();
    void priceText_data();
    void priceText();
};

// Each row pairs one record with a book-profile column and the text expected there. Only the first
// $a of 200 is kept. The CNY code is stripped from the price. 606 subdivisions are joined with
// '--' and $2 is dropped. A double quote becomes a single quote. A repeated field fills a column
// only while that column is still empty, so a later 010 neither blanks nor overwrites the ISBN,
// but it can still supply a missing price.
void TestMarcReader::bookFields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("010 $a ISBN") << record({{"010", "  $a7-5327-1234-5$dCNY25.00"}}) << "标准ISBN" << "7-5327-1234-5";
    QTest::newRow("010 $d price with CNY") << record({{"010", "  $a7-5327-1234-5$dCNY25.00"}}) << "定价" << "25.00";
    QTest::newRow("price without code") << record({{"010", "  $d18.50"}}) << "定价" << "18.50";
    QTest::newRow("101 $a language") << record({{"101", "0 $achi"}}) << "语种" << "chi";
    QTest::newRow("200 $a first only") << record({{"200", "1 $a围城$a第二题名$f钱钟书著$g译者"}}) << "图书名称" << "围城";
    QTest::newRow("200 $f to next $g") << record({{"200", "1 $a围城$f钱钟书著$g译者"}}) << "作者信息" << "钱钟书著";
    QTest::newRow("210 place") << record({{"210", "  $a北京$c人民文学出版社$d1991"}}) << "出版地" << "北京";
    QTest::newRow("210 publisher") << record({{"210", "  $a北京$c人民文学出版社$d1991"}}) << "出版社" << "人民文学出版社";
    QTest::newRow("210 year") << record({{"210", "  $a北京$c人民文学出版社$d1991"}}) << "出版年" << "1991";
    QTest::newRow("210 without $d") << record({{"210", "  $a北京$c人民文学出版社"}}) << "出版社" << "人民文学出版社";
    // When the subfields of 210 repeat, the first group wins: the publisher is 'Harmattan' and the
    // year is '1995-', not INJEP and '1995'.
    QTest::newRow("210 repeated subfields: publisher")
        << record({{"210", "  $aParis$cHarmattan$d1995-$aParis$cINJEP$d1995"}}) << "出版社" << "Harmattan";
    QTest::newRow("210 repeated subfields: year")
        << record({{"210", "  $aParis$cHarmattan$d1995-$aParis$cINJEP$d1995"}}) << "出版年" << "1995-";
    QTest::newRow("215 pages to next subfield") << record({{"215", "  $a359页$c图$d21cm$e光盘1张"}}) << "页码" << "359页";
    QTest::newRow("215 size") << record({{"215", "  $a359页$c图$d21cm$e光盘1张"}}) << "开本" << "21cm";
    QTest::newRow("215 material") << record({{"215", "  $a359页$c图$d21cm$e光盘1张"}}) << "配送物品" << "光盘1张";
    QTest::newRow("330 summary") << record({{"330", "  $a长篇小说。"}}) << "内容简介" << "长篇小说。";
    QTest::newRow("606 subdivisions joined, $2 dropped")
        << record({{"606", "0 $a小说$y中国$z当代$2rameau"}}) << "分类名" << "小说--中国--当代";
    QTest::newRow("690 class") << record({{"690", "  $aI247.5$v4"}}) << "分类号" << "I247.5";
    QTest::newRow("double quote becomes single") << record({{"200", "1 $a\"围城\"新编"}}) << "图书名称" << "'围城'新编";
    QTest::newRow("later 010 never blanks the ISBN")
        << record({{"010", "  $a978-7-02-000001-3$dCNY39.00"}, {"010", "  $z7-02-999999-9"}}) << "标准ISBN"
        << "978-7-02-000001-3";
    QTest::newRow("later set ISBN never overwrites")
        << record({{"010", "  $a978-7-02-000001-3"}, {"010", "  $a978-7-02-000002-0$dCNY120.00"}}) << "标准ISBN"
        << "978-7-02-000001-3";
    QTest::newRow("price from the second 010 when the first has none")
        << record({{"010", "  $a978-7-02-000001-3"}, {"010", "  $a978-7-02-000002-0$dCNY120.00"}}) << "定价" << "120.00";
    QTest::newRow("empty first 606 lets a later one fill")
        << record({{"606", "0 $a"}, {"606", "0 $a诗歌$x研究"}}) << "分类名" << "诗歌--研究";
    // A non-numeric tag such as CAT is skipped without any problem being reported, and the 200
    // after it is still read.
    QTest::newRow("local tags ignored") << record({{"CAT", "  $aXYZ"}, {"200", "1 $a书名"}}) << "图书名称" << "书名";
    // The bytes around 'The' encode control characters. The reader drops them, leaving 'The book'.
    QTest::newRow("control bytes removed") << record({{"200", "1 $a\xc2\x88The\xc2\x89 book"}}) << "图书名称" << "The book";
}

void TestMarcReader::bookFields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    const MarcProfile &p = bookMarcProfile();
    QList<MarcProblem> problems;
    const QList<MarcRow> rows = readRows(p, bytes, &problems);
    // No row of this table may raise a problem, and each one must give exactly one row.
    QVERIFY(problems.isEmpty());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().values.value(p.column(column)), expected);
    // Beyond the one column under test, no value in the row may hold a character below U+0020.
    // This shows that delimiters and control codes never leak into any column.
    for (const QString &v : rows.first().values)
        for (QChar c : v)
            QVERIFY2(c.unicode() >= 0x20, qPrintable(v));
}

void TestMarcReader::magazineFields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("011 $a ISSN") << record({{"011", "  $a1002-1234$dCNY8.00"}}) << "标准ISSN" << "1002-1234";
    QTest::newRow("011 $d price") << record({{"011", "  $a1002-1234$dCNY8.00"}}) << "定价" << "8.00";
    // The magazine profile takes the ISSN only from 011, so a record with just 010 leaves the
    // column empty.
    QTest::newRow("010 is not an ISSN") << record({{"010", "  $a7-5327-1234-5$dCNY25.00"}}) << "标准ISSN" << "";
    // With only $a present, the size and material columns stay empty instead of picking up the
    // pages text.
    QTest::newRow("215 with only $a: no size") << record({{"215", "  $a64页"}}) << "开本" << "";
    QTest::newRow("215 with only $a: no material") << record({{"215", "  $a64页"}}) << "附件" << "";
    QTest::newRow("336 frequency") << record({{"336", "  $a月刊"}}) << "刊期类别" << "月刊";
    QTest::newRow("200 $f editor") << record({{"200", "1 $a读者$f读者杂志社编"}}) << "主编信息" << "读者杂志社编";
    QTest::newRow("210 $d time") << record({{"210", "  $a兰州$c读者出版集团$d1981-"}}) << "出版时间" << "1981-";
}

void TestMarcReader::magazineFields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    const MarcProfile &p = magazineMarcProfile();
    const QList<MarcRow> rows = readRows(p, bytes);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().values.value(p.column(column)), expected);
}

// Two records are read in one pass. The first one's summary must not appear in the second, so
// column values start empty for every record.
void TestMarcReader::valuesDoNotCarryOverBetweenRecords()
{
    const MarcProfile &p = bookMarcProfile();
    const QByteArray bytes = record({{"200", "1 $a甲"}, {"330", "  $a有简介"}}) + record({{"200", "1 $a乙"}});
    const QList<MarcRow> rows = readRows(p, bytes);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(value(p, rows[0], "内容简介"), QStringLiteral("有简介"));
    QCOMPARE(value(p, rows[1], "内容简介"), QString());
    QCOMPARE(value(p, rows[1], "图书名称"), QStringLiteral("乙"));
}

void TestMarcReader::recordLayouts_data()
{
    // The same three one-field records are joined in three ways. CR/LF, LF and blank lines between
    // records must be skipped.
    const QByteArray a = record({{"200", "1 $a一"}}), b = record({{"200", "1 $a二"}}), c = record({{"200", "1 $a三"}});
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no line breaks") << a + b + c;
    QTest::newRow("one record per line, CR/LF") << a + "\r\n" + b + "\r\n" + c + "\r\n";
    QTest::newRow("one record per line, LF, blank lines") << a + "\n\n" + b + "\n" + c;
}

void TestMarcReader::recordLayouts()
{
    QFETCH(QByteArray, bytes);
    const MarcProfile &p = bookMarcProfile();
    // countRecords gives 3 whatever the separators are. rows[2].record being 3 shows that records
    // are numbered from 1 and that line breaks do not count as records.
    QCOMPARE(MarcReader::countRecords(bytes), 3);
    QList<MarcProblem> problems;
    const QList<MarcRow> rows = readRows(p, bytes, &problems);
    QVERIFY(problems.isEmpty());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(value(p, rows[2], "图书名称"), QStringLiteral("三"));
    QCOMPARE(rows[2].record, 3);
}

void TestMarcReader::gbkAndUtf8GiveTheSameRows()
{
    const MarcProfile &p = bookMarcProfile();
    // Builds the same two records once with a UTF-8 encoder and once with a GBK encoder. The 0x1f
    // delimiters are placed inside the string so they pass through the encoder along with the
    // subfield text.
    auto build = [](auto encode) -> QByteArray {
        QList<MarcFieldData> f1{{"010", "  " + encode(QStringLiteral("\x1f" "a978-7-02-000001-3\x1f" "d￥25.00"))},
                                {"200", "1 " + encode(QStringLiteral("\x1f" "a围城\x1f" "f钱钟书著"))},
                                {"210", "  " + encode(QStringLiteral("\x1f" "a北京\x1f" "c人民文学出版社\x1f" "d1991"))},
                                {"606", "0 " + encode(QStringLiteral("\x1f" "a长篇小说\x1f" "y中国\x1f" "z现代"))}};
        QList<MarcFieldData> f2{{"200", "1 " + encode(QStringLiteral("\x1f" "a读书杂记"))}};
        return marcRecord(f1) + marcRecord(f2);
    };
    const QByteArray utf8 = build([](const QString &s) { return s.toUtf8(); });
    const QByteArray gbk = build([](const QString &s) { return toGbk(s); });
    // The two byte strings must differ, or the encoding comparison below would prove nothing.
    QVERIFY(utf8 != gbk);
    MarcFile u(p), g(p);
    u.setBytes(utf8, MarcEncoding::Auto);
    g.setBytes(gbk, MarcEncoding::Auto);
    // Auto must recognise each encoding from the bytes alone, before any row is read.
    QCOMPARE(u.encoding(), MarcEncoding::Utf8);
    QCOMPARE(g.encoding(), MarcEncoding::Gbk);
    QList<MarcRow> ur, gr;
    QList<MarcProblem> up, gp;
    u.readAll(ur, up);
    g.readAll(gr, gp);
    QVERIFY(up.isEmpty() && gp.isEmpty());
    QCOMPARE(ur.size(), 2);
    QCOMPARE(gr.size(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(gr[i].values, ur[i].values);
    // Stripping the '￥' sign gives 25.00 in either encoding.
    QCOMPARE(value(p, gr[0], "定价"), QStringLiteral("25.00"));
    QCOMPARE(value(p, gr[0], "分类名"), QStringLiteral("长篇小说--中国--现代"));
}

void TestMarcReader::undecodableBytesAreReported()
{
    const MarcProfile &p = bookMarcProfile();
    // 0x80 alone is no GBK character; a file forced to UTF-8 with GBK text
    // is not valid either.
    const QByteArray bad = marcRecord({{"200", "1 \x1f" "a\x80\x80"}}) + marcRecord({{"200", "1 \x1f" "aok"}});
    QList<MarcProblem> problems;
    // With GBK forced, the first record fails and only the second ('ok') becomes a row. The single
    // problem carries record number 1 and a reason that names GBK.
    QList<MarcRow> rows = readRows(p, bad, &problems, MarcEncoding::Gbk);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems[0].record, 1);
    QVERIFY2(problems[0].reason.contains(QStringLiteral("GBK")), qPrintable(problems[0].reason));
    const QByteArray gbk = marcRecord({{"200", "1 \x1f" "a" + toGbk(QStringLiteral("围城"))}});
    // readRows overwrites problems, so this count of one belongs to the UTF-8-forced read alone.
    // The GBK title bytes are not valid UTF-8, so the read gives no row.
    rows = readRows(p, gbk, &problems, MarcEncoding::Utf8);
    QCOMPARE(rows.size(), 0);
    QCOMPARE(problems.size(), 1);
}

// Six records, four of them broken in different ways. Each bad record must be reported with its
// number and starting offset, and reading must carry on to the records after it.
void TestMarcReader::badRecordsAreListedAndReadingGoesOn()
{
    const MarcProfile &p = bookMarcProfile();
    const QByteArray good1 = record({{"200", "1 $a一"}});
    QByteArray letters = record({{"200", "1 $a坏"}});
    letters[13] = 'x'; // base address
    QByteArray pastEnd = record({{"200", "1 $a超"}});
    // The four bytes after the leader and the 3-byte tag hold the length of the first directory
    // entry. 0999 makes that field reach past the end of the record.
    pastEnd.replace(Marc::LeaderLength + 3, 4, "0999");
    QByteArray wrongLength = record({{"200", "1 $a长"}});
    // Changes the last of the five record-length digits in leader bytes 0–4, so the stated length
    // no longer matches the bytes.
    wrongLength[4] = char(wrongLength[4] + 1);
    const QByteArray good2 = record({{"200", "1 $a二"}});
    // Cutting the last five bytes removes the record terminator, so this final record is
    // incomplete.
    const QByteArray cut = record({{"200", "1 $a断"}}).chopped(5);
    const QByteArray file = good1 + letters + pastEnd + wrongLength + good2 + cut;
    // countRecords still counts all six records, good and bad alike.
    QCOMPARE(MarcReader::countRecords(file), 6);
    QList<MarcProblem> problems;
    const QList<MarcRow> rows = readRows(p, file, &problems);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(value(p, rows[1], "图书名称"), QStringLiteral("二"));
    QCOMPARE(rows[1].record, 5);
    QCOMPARE(problems.size(), 4);
    const QList<int> numbers{problems[0].record, problems[1].record, problems[2].record, problems[3].record};
    QCOMPARE(numbers, (QList<int>{2, 3, 4, 6}));
    // A problem's offset is the byte where its record starts: right after good1 for record 2, and
    // the file size minus cut's length for record 6.
    QCOMPARE(problems[0].offset, qint64(good1.size()));
    QCOMPARE(problems[3].offset, qint64(file.size() - cut.size()));
    for (const MarcProblem &pr : problems)
        QVERIFY(!pr.reason.isEmpty());
    QVERIFY(problems[3].reason.contains(QStringLiteral("不完整")));
}

// A title record in the given bytes of its 200 $a, with a summary (330 $a).
static QByteArray titleRecord(const QByteArray &title, const QByteArray &summary = "summary")
{
    return marcRecord({{"200", "1 \x1f" "a" + title}, {"330", "  \x1f" "a" + summary}});
}

// Each row gives a whole file, the expected titles in order, the numbers of the records that
// become rows and the numbers reported as problems. The encoding is judged record by record. A GBK
// record inside a UTF-8 file reads, and so does the reverse; bytes valid in neither set fail only
// their own record.
void TestMarcReader::mixedFilesAreReadRecordByRecord_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("records");  // the numbers of the records read
    QTest::addColumn<QList<int>>("problems"); // the numbers of the records reported
    const auto u = [](const char *t) { return QString::fromUtf8(t).toUtf8(); };
    const auto g = [](const char *t) { return toGbk(QString::fromUtf8(t)); };
    const QStringList three{QStringLiteral("围城"), QStringLiteral("边城"), QStringLiteral("平凡的世界")};
    // chopped(3) cuts the last record inside its summary text, so only records 1 and 2 are read
    // and record 3 is reported.
    QTest::newRow("UTF-8, last record cut inside a character")
        << titleRecord(u("围城")) + titleRecord(u("边城")) + titleRecord(u("平凡的世界"), u("路遥")).chopped(3)
        << three.mid(0, 2) << QList<int>{1, 2} << QList<int>{3};
    QTest::newRow("UTF-8 records and one GBK record")
        << titleRecord(u("围城")) + titleRecord(g("边城"), g("湘西")) + titleRecord(u("平凡的世界")) << three << QList<int>{1, 2, 3}
        << QList<int>{};
    QTest::newRow("GBK file with one UTF-8 record")
        << titleRecord(g("围城")) + titleRecord(u("边城")) + titleRecord(g("平凡的世界")) << three << QList<int>{1, 2, 3}
        << QList<int>{};
    QTest::newRow("a record in neither character set")
        << titleRecord(u("围城")) + titleRecord("\x80\x80") + titleRecord(u("平凡的世界")) << QStringList{three[0], three[2]}
        << QList<int>{1, 3} << QList<int>{2};
    // A 0x1d byte inside the summary of record 2 must not end that record early: all three titles
    // still come out, with no problem.
    QTest::newRow("record terminator inside a field")
        << titleRecord(u("围城")) + titleRecord(u("边城"), "a\x1d" "b") + titleRecord(u("平凡的世界")) << three
        << QList<int>{1, 2, 3} << QList<int>{};
}

void TestMarcReader::mixedFilesAreReadRecordByRecord()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, records);
    QFETCH(QList<int>, problems);
    const MarcProfile &p = bookMarcProfile();
    // The count from countRecords must equal rows plus problems, so a stray terminator inside a
    // field does not split a record in the count either.
    QCOMPARE(MarcReader::countRecords(file), int(records.size() + problems.size()));
    QList<MarcProblem> bad;
    const QList<MarcRow> rows = readRows(p, file, &bad);
    QStringList read;
    QList<int> numbers, reported;
    for (const MarcRow &r : rows) {
        read << value(p, r, "图书名称");
        numbers << r.record;
    }
    for (const MarcProblem &pr : bad)
        reported << pr.record;
    QCOMPARE(read, titles);
    QCOMPARE(numbers, records);
    QCOMPARE(reported, problems);
}

void TestMarcReader::aFileIsReadPieceByPieceAsInMemory()
{
    // Some 1.5 MB: records that straddle the reader's pieces, a terminator
    // inside a field, blank lines, a GBK record and a bad one among them.
    QByteArray bytes;
    for (int i = 1; i <= 3000; ++i) {
        const QByteArray title = QStringLiteral("第%1本").arg(i).toUtf8();
        // Every 700th record has a GBK title, and every 997th has a summary holding a record
        // terminator. Record 1500, which is a multiple of neither, gets a field length past its
        // end. The 480-byte padding keeps each record at about 500 bytes, so the file tops 1 MB.
        if (i % 700 == 0)
            bytes += titleRecord(toGbk(QStringLiteral("第%1本").arg(i)));
        else if (i % 997 == 0)
            bytes += titleRecord(title, QByteArray(400, 'a') + "\x1d" + QByteArray(100, 'b'));
        else if (i == 1500)
            bytes += titleRecord(title).replace(Marc::LeaderLength + 3, 4, "0999");
        else
            bytes += titleRecord(title, QByteArray(480, 's'));
        // A CR/LF follows every hundredth record, so line breaks land between records at many
        // points of the stream.
        if (i % 100 == 0)
            bytes += "\r\n";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.iso"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QVERIFY(bytes.size() > 1024 * 1024);

    const MarcProfile &p = bookMarcProfile();
    MarcFile streamed(p);
    QString error;
    // open reads from disk. The record count and size must already match the bytes written before
    // any row is read.
    QVERIFY2(streamed.open(path, MarcEncoding::Auto, &error), qPrintable(error));
    QCOMPARE(streamed.recordCount(), 3000);
    QCOMPARE(streamed.size(), qint64(bytes.size()));
    QList<MarcRow> rows;
    QList<MarcProblem> problems;
    streamed.readAll(rows, problems);
    // After readAll, the position has reached the end of the file.
    QCOMPARE(streamed.position(), qint64(bytes.size()));
    QList<MarcProblem> memProblems;
    const QList<MarcRow> memRows = readRows(p, bytes, &memProblems);
    // 2999 rows, because record 1500 is the only one that fails.
    QCOMPARE(rows.size(), 2999);
    QCOMPARE(rows.size(), memRows.size());
    // Row by row, the streamed read must match the in-memory read in record number, offset and
    // values.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].record, memRows[i].record);
        QCOMPARE(rows[i].offset, memRows[i].offset);
        QCOMPARE(rows[i].values, memRows[i].values);
    }
    // rows[699] is record 700, the first GBK title. The only gap, record 1500, comes later.
    QCOMPARE(value(p, rows[699], "图书名称"), QStringLiteral("第700本"));
    QCOMPARE(rows.last().record, 3000);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems[0].record, 1500);
    QCOMPARE(problems[0].offset, memProblems.value(0).offset);
}

void TestMarcReader::sampleFilesReadCompletely_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("encoding");
    // Each sample file under QANDOR_MARC_SAMPLES is listed with its record count and the encoding
    // name Auto should report.
    QTest::newRow("UNIMARC serials") << "xbib_periouni.mrc" << 3064 << "UTF-8";
    QTest::newRow("one record ending in a line feed") << "pymarc_testunimarc.dat" << 1 << "UTF-8";
}

void TestMarcReader::sampleFilesReadCompletely()
{
    QFETCH(QString, file);
    QFETCH(int, records);
    QFETCH(QString, encoding);
    QFile f(QStringLiteral(QANDOR_MARC_SAMPLES "/") + file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The count the file itself gives: one terminator per record.
    QCOMPARE(int(bytes.count(Marc::RecordTerminator)), records);
    // Both profiles must read every record without a problem, give each record a title, and leave
    // no subfield delimiter (0x1f) or field terminator (0x1e) in any value.
    for (const MarcProfile *p : {&bookMarcProfile(), &magazineMarcProfile()}) {
        MarcFile m(*p);
        m.setBytes(bytes, MarcEncoding::Auto);
        QCOMPARE(marcEncodingName(m.encoding()), encoding);
        QCOMPARE(m.recordCount(), records);
        QList<MarcRow> rows;
        QList<MarcProblem> problems;
        m.readAll(rows, problems);
        QVERIFY2(problems.isEmpty(), problems.isEmpty() ? "" : qPrintable(problems.first().reason));
        QCOMPARE(rows.size(), records);
        int titled = 0;
        for (const MarcRow &r : rows) {
            titled += !r.values.value(p->titleColumn).isEmpty();
            for (const QString &v : r.values)
                QVERIFY2(!v.contains(QChar(0x1f)) && !v.contains(QChar(0x1e)), qPrintable(v));
        }
        QCOMPARE(titled, records);
    }
}

// Each row gives the price text, the text expected back and whether it was read as a number.
// Currency codes, the yuan sign, full-width forms, thousands commas and trailing words are
// stripped, and two decimals are added: '12' gives 12.00. Text without a clear number comes back
// unchanged with the flag false. 'CNY25,5' is not taken as a decimal comma.
void TestMarcReader::priceText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("isNumber");
    QTest::newRow("CNY") << "CNY25.00" << "25.00" << true;
    QTest::newRow("yuan sign") << "￥25.00" << "25.00" << true;
    QTest::newRow("bare") << "12" << "12.00" << true;
    QTest::newRow("thousands, code") << "CNY1,280.00" << "1280.00" << true;
    QTest::newRow("thousands, sign") << "￥1,200.00" << "1200.00" << true;
    QTest::newRow("millions") << "CNY1,234,567.5" << "1234567.50" << true;
    QTest::newRow("binding after it") << "￥36.50 (精装)" << "36.50" << true;
    QTest::newRow("full-width") << "ＣＮＹ２５．００" << "25.00" << true;
    QTest::newRow("decimal comma: not guessed") << "CNY25,5" << "CNY25,5" << false;
    QTest::newRow("comma then words") << "CNY20.00, 3册" << "20.00" << true;
    QTest::newRow("code and blank") << "USD 12.99" << "12.99" << true;
    QTest::newRow("trailing words") << "38.00元" << "38.00" << true;
    QTest::newRow("no number") << "赠送" << "赠送" << false;
    QTest::newRow("empty") << "" << "" << false;
}

void TestMarcReader::priceText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, isNumber);
    // n starts as the opposite of the expected flag, so the comparison proves that marcPriceText
    // wrote it.
    bool n = !isNumber;
    QCOMPARE(marcPriceText(text, &n), expected);
    QCOMPARE(n, isNumber);
}

QTEST_GUILESS_MAIN(TestMarcReader)
#include "tst_marcreader.moc"
