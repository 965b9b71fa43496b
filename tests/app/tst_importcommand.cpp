/*
 * Runs the import command without a window through test::CommandHome, which holds a fresh
 * installation and collects what the command prints. Before each test, init prepares the database
 * and writes a two-record MARC file. run hands arguments to importCommand and keeps stdout and
 * stderr in m_out and m_err. Each test then checks the exit code, the summary, the .errors.txt
 * report written beside the input file and the rows found in the database file. cleanup drops the
 * home folder, so every test starts from a new installation.
 */
#include "app/commandline.h"
#include "data/gbk.h"
#include "data/passwordhash.h"
#include "data/schema.h"
#include "import/marcwriter.h"

#include "support/commandhome.h"

#include <QtTest>

using namespace qandor;

namespace {

// Decodes the UTF-8 bytes of a literal, so the Chinese texts of the tests become QString the same
// way on every build.
QString s(const char *text) { return QString::fromUtf8(text); }

// Builds one MARC record from two fields. Field 010 holds the ISBN in subfield a after two blank
// indicators. Field 200 holds the GBK-encoded title in subfield a after the indicators "1 ". Tests
// join such records into one file.
QByteArray book(const char *title, const char *isbn)
{
    // The literals are split after \x1f so that the following "a" is not read as part of the
    // hexadecimal escape.
    return marcRecord({{"010", QByteArray("  \x1f" "a") + isbn}, {"200", "1 \x1f" "a" + toGbk(s(title))}});
}

} // namespace

// The command without a window, on the stand-alone file that set.ini names.
class TestImportCommand : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void importsAndSummarises();
    void exitStatus_data();
    void exitStatus();
    void spreadsheetRowsAndFailures();
    void spreadsheetFilesStoreNothingWrong_data();
    void spreadsheetFilesStoreNothingWrong();

private:
    // Runs importCommand on the home and copies its output into m_out and m_err before returning
    // the exit code.
    int run(const QStringList &args);
    test::CommandHome m_home;
    // m_file is the MARC file made by init; m_out and m_err hold the output of the latest run.
    QString m_file, m_out, m_err;
};

void TestImportCommand::init()
{
    // An operator without the right the command asks for.
    QString error;
    // On failure create returns null with error set, and QVERIFY2 ends init, and with it the test,
    // showing that error.
    auto db = m_home.create(s("Marc数据导入"), &error);
    QVERIFY2(db, qPrintable(error));
    m_file = m_home.filePath(s("books.ISO"));
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Two records with different ISBNs: a first import reads and imports 2, and a second import
    // finds both already in the catalogue.
    f.write(book("围城", "7-02-000001-7") + book("边城", "7-02-000002-5"));
}

// Resetting the folder discards the database, set.ini and every file a test wrote before the next
// init.
void TestImportCommand::cleanup() { m_home.dir.reset(); }

int TestImportCommand::run(const QStringList &args)
{
    // Copied after each call, so the checks read the output of this run only.
    const int code = m_home.run(&importCommand, args);
    m_out = m_home.out;
    m_err = m_home.err;
    return code;
}

void TestImportCommand::importsAndSummarises()
{
    // Default options: exit 0 and the summary read 2 (2 records in the file, charset GBK),
    // imported 2, skipped 0, failed 0.
    QCOMPARE(run({s("marc-books"), m_file}), 0);
    QVERIFY2(m_out.startsWith(s("读取2条（文件共2条记录，字符集GBK），导入2条，跳过0条，失败0条")), qPrintable(m_out));
    // With nothing skipped or failed, no report file is written.
    QVERIFY(!QFileInfo::exists(m_file + s(".errors.txt")));
    {
        QString error;
        // The database file is opened directly to see that the title was stored exactly once.
        auto db = Database::openFile(m_home.filePath(s("database/db.dat")), &error);
        QCOMPARE(db->scalar(s("select count(*) from 图书资料 where 图书名称=?"), {s("围城")}).toInt(), 1);
    }
    // Again: both are in the catalogue, skipped by default, so nothing was imported.
    QCOMPARE(run({s("marc-books"), m_file}), 1);
    QVERIFY2(m_out.contains(s("导入0条，跳过2条")), qPrintable(m_out));
    // A run that only skipped records still exits 1 and writes the report.
    QVERIFY(QFileInfo::exists(m_file + s(".errors.txt")));
    // --duplicates=copy imports both records again. The built-in operator with its password passes
    // the rights check.
    QCOMPARE(run({s("marc-books"), m_file, s("--duplicates=copy"), s("--operator"), s("超级用户"), s("--password"), s("52617")}), 0);
    QVERIFY2(m_out.contains(s("导入2条")), qPrintable(m_out));
}

void TestImportCommand::exitStatus_data()
{
    // Each row gives the arguments, the expected exit code and a text that must appear in stdout
    // or stderr. "@" stands for the MARC file of init and is replaced in exitStatus. Failures
    // while running exit 1, and wrong usage exits 2.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");
    QTest::newRow("no such file") << QStringList{s("marc-books"), s("/nonexistent/x.iso")} << 1 << s("无法读取文件");
    QTest::newRow("wrong password") << QStringList{s("marc-books"), s("@"), s("--operator"), s("超级用户"), s("--password"), s("x")} << 1
                                    << s("密码不正确");
    QTest::newRow("operator without the right")
        << QStringList{s("marc-books"), s("@"), s("--operator=前台"), s("--password=1234")} << 1 << s("没有“Marc数据导入”权限");
    // The operator from init lacks only the book-import right, so the same account may import
    // magazines.
    QTest::newRow("magazines need their own right only")
        << QStringList{s("marc-magazines"), s("@"), s("--operator=前台"), s("--password=1234")} << 0 << s("导入2条");
    QTest::newRow("unknown kind") << QStringList{s("marc-things"), s("@")} << 2 << s("未知的导入类型");
    QTest::newRow("bad encoding") << QStringList{s("marc-books"), s("@"), s("--encoding=latin9")} << 2 << s("未知的字符集");
    // An operator without a password is wrong usage, and the message names the missing option.
    QTest::newRow("operator without password") << QStringList{s("marc-books"), s("@"), s("--operator=前台")} << 2 << s("--password");
}

void TestImportCommand::exitStatus()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, says);
    // Replaces "@" inside each argument with the MARC file path.
    args.replaceInStrings(s("@"), m_file);
    QCOMPARE(run(args), code);
    // Both streams are searched, since errors and summaries may go to either.
    const QString all = m_out + m_err;
    QVERIFY2(all.contains(says), qPrintable(all));
}

void TestImportCommand::spreadsheetRowsAndFailures()
{
    const QString csv = m_home.filePath(s("books.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(toGbk(s("馆藏\r\n图书编号,图书名称,标准ISBN\r\nX1,围城,7-02-000001-7\r\nX2,,\r\n")));
    f.close();
    // The two option spellings, "--title-row 2" and "--data-row=3", are both accepted.
    QCOMPARE(run({s("excel-books"), csv, s("--title-row"), s("2"), s("--data-row=3")}), 0);
    // Read 2 rows, imported 1, failed 1. A failed row alone still exits 0 here.
    QVERIFY2(m_out.startsWith(s("读取2行，导入1行，失败1行")), qPrintable(m_out));
    QFile report(csv + s(".errors.txt"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    // The report line is the file line number, 4, a tab, then the reason that 图书名称 may not be
    // empty.
    QVERIFY(QString::fromUtf8(report.readAll()).contains(s("4\t[图书名称]不能为空")));
    QString error;
    auto db = Database::openFile(m_home.filePath(s("database/db.dat")), &error);
    // The hyphenated ISBN 7-02-000001-7 is stored as the ten digits 7020000017.
    QCOMPARE(db->scalar(s("select ISBN from 图书资料 where 图书编号='X1'")).toString(), s("7020000017"));
    // The rows no longer fit a title row that follows the data.
    QCOMPARE(run({s("excel-books"), csv, s("--title-row=3"), s("--data-row=2")}), 1);
}

void TestImportCommand::spreadsheetFilesStoreNothingWrong_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    // For example, "X1:围城:9787111071273;X2:平凡的世界:" for two rows.
    QTest::addColumn<QString>("stored"); // 图书编号:图书名称:ISBN of every row, by number
    QTest::addColumn<QString>("says");   // in the output, the errors or the failure file
    // The title row in UTF-8, shared by the rows that need all three columns.
    const QByteArray title = s("图书编号,图书名称,标准ISBN\r\n").toUtf8();
    // A UTF-8 file whose X2 title is GBK: all three rows are stored, X2 with its title decoded
    // correctly.
    QTest::newRow("UTF-8 file with one GBK cell")
        << title + s("X1,围城,9787111071273\r\nX2,").toUtf8() + toGbk(s("平凡的世界")) + s(",\r\nX3,边城,\r\n").toUtf8() << QStringList()
        << 0 << s("X1:围城:9787111071273;X2:平凡的世界:;X3:边城:") << s("导入3行");
    QTest::newRow("stray byte in a GBK file")
        << toGbk(s("图书编号,图书名称\r\nX1,围城\r\nX2,边")) + "\xff" + toGbk(s("城\r\n")) << QStringList() << 0 << s("X1:围城:")
        << s("3\t该行含有既不是UTF-8也不是GBK编码的字节");
    // A GBK title whose bytes also decode as UTF-8 must still be read as GBK, like the rest of the
    // file.
    QTest::newRow("GBK file with a one-character title that is valid UTF-8 too")
        << toGbk(s("图书编号,图书名称\r\nX1,图\r\nX2,平凡的世界\r\n")) << QStringList() << 0 << s("X1:图:;X2:平凡的世界:") << s("导入2行");
    QTest::newRow("GBK file with one UTF-8 row")
        << toGbk(s("图书编号,图书名称\r\nX1,平凡的世界\r\n")) + s("X2,围城\r\n").toUtf8() + toGbk(s("X3,边城\r\n")) << QStringList()
        << 0 << s("X1:平凡的世界:;X2:围城:;X3:边城:") << s("导入3行");
    // Titles in another order than the expected columns: exit 1 and nothing stored. The message
    // says column 1, titled 图书名称, would go into 图书编号.
    QTest::newRow("titles swapped")
        << s("图书名称,图书编号\r\n平凡的世界,X1\r\n").toUtf8() << QStringList() << 1 << QString()
        << s("第1列标题为“图书名称”，该列将导入到“图书编号”");
    // --ignore-titles takes the columns by position whatever their titles say.
    QTest::newRow("titles swapped, position taken on purpose")
        << s("书号,书名\r\nX1,平凡的世界\r\n").toUtf8() << QStringList{s("--ignore-titles")} << 0 << s("X1:平凡的世界:")
        << s("导入1行");
    QTest::newRow("ISBN in exponent form")
        << title + s("X1,围城,9.78711E+12\r\nX2,边城,978-7-111-07127-3\r\n").toUtf8() << QStringList() << 0
        << s("X2:边城:9787111071273") << s("2\t[标准ISBN]是科学计数法形式的数字（9.78711E+12）");
}

void TestImportCommand::spreadsheetFilesStoreNothingWrong()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QString, stored);
    QFETCH(QString, says);
    const QString csv = m_home.filePath(s("books.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    QCOMPARE(run(QStringList{s("excel-books"), csv} + options), code);
    QFile report(csv + s(".errors.txt"));
    // The report opens only if this run wrote one. Its text is added so that says may match the
    // output or the report.
    const QString all = m_out + m_err + (report.open(QIODevice::ReadOnly) ? QString::fromUtf8(report.readAll()) : QString());
    QVERIFY2(all.contains(says), qPrintable(all));
    QString error;
    auto db = Database::openFile(m_home.filePath(s("database/db.dat")), &error);
    // Ordering by 图书编号 makes the joined string comparable row by row.
    QSqlQuery q = db->exec(s("select 图书编号,图书名称,ISBN from 图书资料 order by 图书编号"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString() + QLatin1Char(':') + q.value(2).toString();
    QCOMPARE(rows.join(QLatin1Char(';')), stored);
}

// A GUI-less main is enough, since no widget is made.
QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_importcommand.moc"
