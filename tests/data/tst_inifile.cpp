/*
 * Exercises IniFile against real files written into a temporary directory: each test plants raw
 * bytes with writeIni, opens them through IniFile, then checks the values it reads, what it writes
 * and the bytes left on disk. The tests fix the class's contract: reads and writes on a missing
 * path throw IniError, readBool treats any nonzero number as true, readString returns values with
 * their blanks and the text NULL for absent keys, and writes keep the file's own encoding and
 * every untouched line. init deletes set.ini before each test function, so no test sees another's
 * file.
 */
#include "data/gbk.h"
#include "data/inifile.h"

#include <QtTest>

using namespace qandor;

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void missingFileRaises();
    void readBool_data();
    void readBool();
    void readStringKeepsValueAsWritten();
    void writesAreGbkAndKeepOtherLines();
    void newKeysAndSections();
    void encodingKeptOnWrite_data();
    void encodingKeptOnWrite();
    void undecodableFileNeverRewritten();
    void pathToMissingFileKeepsOldFile();

private:
    QString writeIni(const QByteArray &gbkText);
    // One temporary directory serves every test function of this object; files in it persist
    // between functions unless init removes them.
    QTemporaryDir m_dir;
};

// Always targets the same set.ini and truncates it, so each call replaces the previous file. The
// bytes go out unchanged, which lets a test plant an exact encoding, a BOM or a broken byte
// sequence. The QFile closes when it goes out of scope, so the data is on disk before IniFile
// opens the path.
QString TestIniFile::writeIni(const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("set.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// QtTest calls this before each test function and each data row, so every row starts without
// set.ini.
void TestIniFile::init()
{
    QFile::remove(m_dir.filePath(QStringLiteral("set.ini")));
}

// The read's message is compared word for word, so changing that text breaks this test. The write
// is checked as well, because writes must also refuse a missing file.
void TestIniFile::missingFileRaises()
{
    IniFile ini(m_dir.filePath(QStringLiteral("none.ini")));
    QVERIFY(!ini.iniFileExists());
    try {
        ini.readString(QStringLiteral("DF"), QStringLiteral("PORT"));
        QFAIL("no error raised");
    } catch (const IniError &e) {
        QCOMPARE(e.message(), QStringLiteral("INI文件不存在,请先指定要访问的INI文件"));
    }
    QVERIFY_THROWS_EXCEPTION(IniError, ini.writeBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN"), true));
    // A path made only of blanks counts as a missing file, not as a usable name.
    IniFile blank(QStringLiteral("   "));
    QVERIFY(!blank.iniFileExists());
}

// The rows trace readBool's parsing. Surrounding blanks are tolerated, so " 1 " is true, and "2"
// is true because any nonzero number counts. "yes", an empty value and an absent key all read as
// false.
void TestIniFile::readBool_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("expected");
    QTest::newRow("one") << QStringLiteral("ISNT=1") << true;
    QTest::newRow("zero") << QStringLiteral("ISNT=0") << false;
    QTest::newRow("other number") << QStringLiteral("ISNT=2") << true;
    QTest::newRow("blanks") << QStringLiteral("ISNT= 1 ") << true;
    QTest::newRow("not a number") << QStringLiteral("ISNT=yes") << false;
    QTest::newRow("empty") << QStringLiteral("ISNT=") << false;
    QTest::newRow("missing") << QStringLiteral("OTHER=1") << false;
}

void TestIniFile::readBool()
{
    QFETCH(QString, line);
    QFETCH(bool, expected);
    // Each row builds a one-section GBK file with CRLF line ends, so only the ISNT line differs
    // between rows.
    IniFile ini(writeIni(toGbk(QStringLiteral("[DF]\r\n") + line + QStringLiteral("\r\n"))));
    QCOMPARE(ini.readBool(QStringLiteral("DF"), QStringLiteral("ISNT")), expected);
}

// Unlike readBool, readString does not trim. Leading and trailing blanks come back exactly as
// written.
void TestIniFile::readStringKeepsValueAsWritten()
{
    IniFile ini(writeIni(toGbk(QStringLiteral("[DF]\r\nPWD=secret \r\nSERVER= db1 \r\n[SYSPARAMETER]\r\nBACKUPPATH=D:/备份\r\n"))));
    QCOMPARE(ini.readString(QStringLiteral("DF"), QStringLiteral("PWD")), QStringLiteral("secret "));
    QCOMPARE(ini.readString(QStringLiteral("DF"), QStringLiteral("SERVER")), QStringLiteral(" db1 "));
    QCOMPARE(ini.readString(QStringLiteral("df"), QStringLiteral("pwd")), QStringLiteral("secret ")); // names ignore case
    QCOMPARE(ini.readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPPATH")), QStringLiteral("D:/备份"));
    // A missing key and a missing section both give the literal text NULL, not an empty string, so
    // callers must compare against that text.
    QCOMPARE(ini.readString(QStringLiteral("DF"), QStringLiteral("UID")), QStringLiteral("NULL"));
    QCOMPARE(ini.readString(QStringLiteral("NOSECTION"), QStringLiteral("X")), QStringLiteral("NULL"));
}

// Three typed writes go into one section: PORT replaces an existing value, while ISFIRSTRUN and N
// are new keys. The checks show that the leading comment line and DATAOBJECT stay in place, and
// that writeBool stores false as 0.
void TestIniFile::writesAreGbkAndKeepOtherLines()
{
    const QString path = writeIni(toGbk(QStringLiteral("; 配置文件\r\n[DF]\r\nDATAOBJECT=ACCESS\r\nPORT=SINGLE\r\n")));
    IniFile ini(path);
    ini.writeString(QStringLiteral("DF"), QStringLiteral("PORT"), QStringLiteral("服务器"));
    ini.writeBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN"), false);
    ini.writeInteger(QStringLiteral("DF"), QStringLiteral("N"), 42);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // "服务器" in GBK is B7 FE CE F1 C6 F7.
    QVERIFY(bytes.contains(QByteArray("PORT=\xB7\xFE\xCE\xF1\xC6\xF7")));
    const QString text = fromGbk(bytes);
    QVERIFY(text.startsWith(QStringLiteral("; 配置文件\r\n[DF]\r\nDATAOBJECT=ACCESS\r\n")));
    QVERIFY(text.contains(QStringLiteral("ISFIRSTRUN=0\r\n")));

    // A second IniFile re-reads the file from disk, so these values must have round-tripped
    // through the file itself.
    IniFile again(path);
    QCOMPARE(again.readString(QStringLiteral("DF"), QStringLiteral("PORT")), QStringLiteral("服务器"));
    QCOMPARE(again.readString(QStringLiteral("DF"), QStringLiteral("N")), QStringLiteral("42"));
    QVERIFY(!again.readBool(QStringLiteral("DF"), QStringLiteral("ISFIRSTRUN")));
}

// The BOM bytes and the utf8 flag together pick the encoding. The GBK row writes no BOM.
void TestIniFile::encodingKeptOnWrite_data()
{
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("GBK") << QByteArray() << false;
    QTest::newRow("UTF-8 without BOM") << QByteArray() << true;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") << true;
}

void TestIniFile::encodingKeptOnWrite()
{
    QFETCH(QByteArray, bom);
    QFETCH(bool, utf8);
    const QString text = QStringLiteral("; 图书馆\r\n[SYSPARAMETER]\r\nPICPATH=/home/馆员/图片\r\n");
    const QString path = writeIni(bom + (utf8 ? text.toUtf8() : toGbk(text)));
    IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("PICPATH")), QStringLiteral("/home/馆员/图片"));
    // BACKUP is a new key in the file's only section, so it is appended after PICPATH.
    ini.writeString(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUP"), QStringLiteral("备份"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The expected bytes are the original text plus the new line, encoded the same way with the
    // same BOM. Comparing the whole array also shows that nothing else changed.
    const QByteArray expected = bom + (utf8 ? (text + QStringLiteral("BACKUP=备份\r\n")).toUtf8()
                                              : toGbk(text + QStringLiteral("BACKUP=备份\r\n")));
    QCOMPARE(f.readAll(), expected);
}

void TestIniFile::undecodableFileNeverRewritten()
{
    // Neither GBK nor UTF-8 (a stray lead byte at the end): read what can be
    // read, refuse to write, leave the bytes alone.
    const QByteArray bytes = toGbk(QStringLiteral("[DF]\r\nPORT=SINGLE\r\nX=图\r\n")) + QByteArray("\x81");
    const QString path = writeIni(bytes);
    IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("DF"), QStringLiteral("PORT")), QStringLiteral("SINGLE"));
    QVERIFY_THROWS_EXCEPTION(IniError, ini.writeString(QStringLiteral("DF"), QStringLiteral("PORT"), QStringLiteral("CLIENT")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Comparing against the planted bytes, stray 0x81 included, shows the refused write left no
    // partial output.
    QCOMPARE(f.readAll(), bytes);
}

// Covers three cases: a new key in the first section, a new key in a section that follows a blank
// line, and a whole new section created by writing an empty string.
void TestIniFile::newKeysAndSections()
{
    const QString path = writeIni(toGbk(QStringLiteral("[DF]\r\nPORT=SINGLE\r\n\r\n[UPDATE]\r\nX=1\r\n")));
    IniFile ini(path);
    ini.writeBool(QStringLiteral("DF"), QStringLiteral("ISNT"), true);
    ini.writeBool(QStringLiteral("UPDATE"), QStringLiteral("ISBN"), true);
    ini.writeString(QStringLiteral("SYSPARAMETER"), QStringLiteral("PICPATH"), QString());
    IniFile again(path);
    QVERIFY(again.readBool(QStringLiteral("DF"), QStringLiteral("ISNT")));
    QVERIFY(again.readBool(QStringLiteral("UPDATE"), QStringLiteral("ISBN")));
    // An empty value reads back as an empty string, not as the NULL text returned for a missing
    // key.
    QCOMPARE(again.readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("PICPATH")), QString());
    // The existing PORT line survives the inserts made around it.
    QCOMPARE(again.readString(QStringLiteral("DF"), QStringLiteral("PORT")), QStringLiteral("SINGLE"));
}

void TestIniFile::pathToMissingFileKeepsOldFile()
{
    const QString path = writeIni(toGbk(QStringLiteral("[DF]\r\nPORT=CLIENT\r\n")));
    IniFile ini(path);
    // The stored path changes, the file object stays — but reads check the new path.
    ini.setIniFilePath(m_dir.filePath(QStringLiteral("gone.ini")));
    QVERIFY(!ini.iniFileExists());
    QVERIFY_THROWS_EXCEPTION(IniError, ini.readString(QStringLiteral("DF"), QStringLiteral("PORT")));
    // Switching back to the first path reads the old value again, so the failed read did not
    // disturb the object.
    ini.setIniFilePath(path);
    QCOMPARE(ini.readString(QStringLiteral("DF"), QStringLiteral("PORT")), QStringLiteral("CLIENT"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
