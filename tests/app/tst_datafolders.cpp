/*
 * Tests how the program picks its data folder, finds the files it ships, creates database/set.ini
 * from a template, keeps files group-writable in a setgid folder, and reports the folder through
 * the command line and the about dialog. Each test works in a fresh QTemporaryDir made by init.
 * init also forces the process umask to 022 so file modes are predictable. cleanup puts the saved
 * umask back and clears QANDOR_HOME, which several tests set to point the program at the scratch
 * folder. Data-driven rows write paths with ROOT and CWD, which the test body replaces with the
 * scratch path and the current directory before comparing.
 */
#include "app/aboutdialog.h"
#include "app/commandline.h"
#include "app/datafolders.h"
#include "catalogue/catalogueservices.h"
#include "data/database.h"
#include "data/databasebackup.h"
#include "data/gbk.h"
#include "data/inifile.h"
#include "data/schema.h"
#include "support/captioncheck.h"

#include <QLabel>
#include <QTreeWidget>

#include <QtTest>

#include <sys/stat.h>

using namespace qandor;

namespace {

// Turns a UTF-8 literal, including the Chinese text the tests compare with, into a QString.
QString s(const char *text) { return QString::fromUtf8(text); }

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// unequal to any non-empty expected content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first so rows can name files deep inside the scratch root. Reports
// success only when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Returns st_mode with its file-type and setgid bits, or 0 when stat fails, so every permission
// check on a missing file reads as not set.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// A template as an operator may have saved it: GBK, CR LF, a comment.
const QByteArray Template = toGbk(QStringLiteral("; 图书馆\r\n[DF]\r\nISFIRSTRUN=0\r\nDATAOBJECT=ACCESS\r\nPORT=SINGLE\r\n[SYSPARAMETER]\r\nBACKUPPATH=\r\n"));

} // namespace

// m_dir lives for one test function only. m_root is its path with a trailing slash, so rows can
// append relative names directly.
class TestDataFolders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dataFolder_data();
    void dataFolder();
    void shippedFiles_data();
    void shippedFiles();
    void setIniMadeFromTemplate_data();
    void setIniMadeFromTemplate();
    void existingSetIniIsKept();
    void unwritableFolderIsReported();
    void sharedFolderGetsGroupWritableFiles_data();
    void sharedFolderGetsGroupWritableFiles();
    void initLaysTheLibrary();
    void versionSaysTheFolder();
    void aboutSaysTheFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root; // ends with "/"
    // Holds the umask that was in force before init, so cleanup can restore it. 022 is only the
    // value before the first init.
    mode_t m_umask = 022;
};

void TestDataFolders::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->path() + QLatin1Char('/');
    // umask returns the previous mask, which is saved here. With 022, new files come out at most
    // rw-r--r--, the baseline that the group-write checks compare against.
    m_umask = ::umask(022);
}

void TestDataFolders::cleanup()
{
    ::umask(m_umask);
    // Clearing QANDOR_HOME keeps one test's folder from leaking into the next test's resolve or
    // command line.
    qunsetenv("QANDOR_HOME");
}

void TestDataFolders::dataFolder_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("executableDir"); // "ROOT" is a scratch folder, writable
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    // Layouts travel through the table as int and are cast back to InstallLayout in dataFolder.
    const int package = int(InstallLayout::Package), folder = int(InstallLayout::ProgramFolder);
    // The package's folder even when the executable's folder is writable (root can write /usr/bin).
    QTest::newRow("package") << package << s("/usr/bin") << QString() << s("/var/lib/qandor/");
    QTest::newRow("package, writable program folder") << package << s("ROOT") << QString() << s("/var/lib/qandor/");
    QTest::newRow("package, QANDOR_HOME") << package << s("/usr/bin") << s("/srv/library") << s("/srv/library/");
    QTest::newRow("dist") << folder << s("ROOT") << QString() << s("ROOT/");
    QTest::newRow("dist, read-only program folder") << folder << s("/opt/qandor") << QString() << s("/opt/qandor/");
    QTest::newRow("dist, QANDOR_HOME") << folder << s("/opt/qandor") << s("/srv/library/") << s("/srv/library/");
    // Surrounding blanks are trimmed and a trailing slash is added. A value of only blanks counts
    // as unset, so the package default wins.
    QTest::newRow("QANDOR_HOME with blanks") << package << s("/usr/bin") << s("  /srv/library ") << s("/srv/library/");
    QTest::newRow("QANDOR_HOME only blanks") << package << s("/usr/bin") << s("   ") << s("/var/lib/qandor/");
    // A relative QANDOR_HOME is taken against the current working directory, so "lib" becomes the
    // current directory followed by /lib/.
    QTest::newRow("QANDOR_HOME relative") << folder << s("/opt/qandor") << s("lib") << s("CWD/lib/");
}

void TestDataFolders::dataFolder()
{
    QFETCH(int, layout);
    QFETCH(QString, executableDir);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    const QString root = m_dir->path();
    // ROOT in a row is replaced with the scratch folder's path, which exists only at run time.
    executableDir.replace(QStringLiteral("ROOT"), root);
    // expected gets the same replacement plus CWD. For example, "CWD/lib/" becomes the current
    // directory followed by /lib/.
    expected.replace(QStringLiteral("ROOT"), root).replace(QStringLiteral("CWD"), QDir::currentPath());
    QCOMPARE(DataFolders::resolve(executableDir, InstallLayout(layout), home), expected);
}

void TestDataFolders::shippedFiles_data()
{
    QTest::addColumn<QStringList>("files");   // relative to the scratch root
    QTest::addColumn<QString>("expected");   // empty: not found
    // The executable is in ROOT/bin.
    QTest::newRow("beside the executable (build tree, dist)") << QStringList{s("bin/help.htm"), s("share/qandor/help.htm")} << s("bin/help.htm");
    QTest::newRow("installed under a prefix") << QStringList{s("share/qandor/help.htm")} << s("share/qandor/help.htm");
    // A file in share/ without qandor, or in bin/database/, is not found, so the result is empty.
    QTest::newRow("nowhere") << QStringList{s("share/help.htm"), s("bin/database/help.htm")} << QString();
}

void TestDataFolders::shippedFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    for (const QString &f : files)
        QVERIFY(writeFile(m_root + f, "<html/>"));
    // The executable's folder is ROOT/bin. An empty expected means findResource must return an
    // empty QString.
    QCOMPARE(DataFolders::findResource(m_root + s("bin"), s("help.htm")), expected.isEmpty() ? QString() : m_root + expected);
}

void TestDataFolders::setIniMadeFromTemplate_data()
{
    QTest::addColumn<QString>("templateAt"); // relative to the scratch root; the executable is in ROOT/bin
    QTest::addColumn<QString>("dataFolder");
    QTest::newRow("dist: database/set.ini.template of the program folder") << s("bin/database/set.ini.template") << s("bin/");
    QTest::newRow("build tree: beside the executable") << s("bin/set.ini.template") << s("bin/");
    QTest::newRow("package: share folder, data elsewhere") << s("share/qandor/set.ini.template") << s("var/lib/qandor/");
    // new/library/ does not exist yet, so ensureSetIni has to create the folders before writing
    // the file.
    QTest::newRow("data folder not there yet") << s("share/qandor/set.ini.template") << s("new/library/");
}

void TestDataFolders::setIniMadeFromTemplate()
{
    QFETCH(QString, templateAt);
    QFETCH(QString, dataFolder);
    QVERIFY(writeFile(m_root + templateAt, Template));
    // A root-owned, read-only template must not hand its mode to set.ini.
    QVERIFY(QFile::setPermissions(m_root + templateAt, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QString why;
    bool created = false;
    // On failure, why carries the reason, which is printed as the assertion message.
    QVERIFY2(DataFolders::ensureSetIni(m_root + dataFolder, m_root + s("bin"), &why, &created), qPrintable(why));
    QVERIFY(created);
    const QString ini = m_root + dataFolder + s("database/set.ini");
    // Bytes are compared, not parsed keys, so the GBK encoding, the CR LF endings and the comment
    // line must come through unchanged.
    QCOMPARE(readAll(ini), Template);
    QVERIFY(modeOf(ini) & S_IWUSR);
    // Reading the value back through IniFile shows that the copied GBK file still parses.
    QCOMPARE(IniFile(ini).readString(s("DF"), s("DATAOBJECT")), s("ACCESS"));
}

void TestDataFolders::existingSetIniIsKept()
{
    QVERIFY(writeFile(m_root + s("bin/set.ini.template"), Template));
    const QByteArray own = toGbk(s("[DF]\r\nDATAOBJECT=MSSQL\r\nSERVER=馆内服务器\r\n"));
    QVERIFY(writeFile(m_root + s("data/database/set.ini"), own));
    // created starts true, so the check below proves that ensureSetIni cleared it rather than
    // leaving it alone.
    bool created = true;
    // A null why pointer is accepted when the caller does not need the reason.
    QVERIFY(DataFolders::ensureSetIni(m_root + s("data/"), m_root + s("bin"), nullptr, &created));
    QVERIFY(!created);
    QCOMPARE(readAll(m_root + s("data/database/set.ini")), own);

    // Without any template nothing is made: the start says set.ini is missing.
    QVERIFY(DataFolders::ensureSetIni(m_root + s("other/"), m_root + s("nowhere"), nullptr, &created));
    // With no template under ROOT/nowhere, the call still returns true, with created false and no
    // file written.
    QVERIFY(!created);
    QVERIFY(!QFileInfo::exists(m_root + s("other/database/set.ini")));
}

void TestDataFolders::unwritableFolderIsReported()
{
    QVERIFY(writeFile(m_root + s("bin/set.ini.template"), Template));
    // A data folder below a plain file cannot be made, whoever runs the test.
    QVERIFY(writeFile(m_root + s("plain"), "x"));
    QString why;
    // The path lies under a regular file, so it cannot be created. ensureSetIni returns false and
    // fills why.
    QVERIFY(!DataFolders::ensureSetIni(m_root + s("plain/library/"), m_root + s("bin"), &why));
    // The reason must start with the fixed lead text, name the set.ini path in native separators,
    // and mention the qandor group.
    QVERIFY2(why.startsWith(s("无法建立配置文件")), qPrintable(why));
    QVERIFY2(why.contains(QDir::toNativeSeparators(m_root + s("plain/library/database/set.ini"))), qPrintable(why));
    QVERIFY2(why.contains(s("qandor 组")), qPrintable(why));
}

void TestDataFolders::sharedFolderGetsGroupWritableFiles_data()
{
    QTest::addColumn<bool>("setgid");
    QTest::newRow("folder shared by a group (setgid)") << true;
    QTest::newRow("private folder") << false;
}

void TestDataFolders::sharedFolderGetsGroupWritableFiles()
{
    QFETCH(bool, setgid);
    QVERIFY(writeFile(m_root + s("bin/set.ini.template"), Template));
    const QString data = m_root + s("data/");
    QVERIFY(QDir().mkpath(data));
    // 02770 sets setgid with rwx for owner and group. 0755 makes a private folder, whose files
    // must stay without group write under the 022 umask.
    QVERIFY(::chmod(QFile::encodeName(data).constData(), setgid ? 02770 : 0755) == 0);

    // prepare runs before any file is made in the folder. Each file written afterwards is checked
    // for group write matching setgid.
    DataFolders::prepare(data);
    QString why;
    QVERIFY2(DataFolders::ensureSetIni(data, m_root + s("bin"), &why), qPrintable(why));
    QString error;
    // The -wal and -shm files in the list below are checked before db.reset(), while the
    // connection is still open.
    auto db = Database::openFile(data + s("database/db.dat"), &error);
    QVERIFY2(db, qPrintable(error));
    Schema::createDelivered(*db);
    QTreeWidget tree;
    // The item is created with the tree as its parent, so the tree owns it and frees it.
    new QTreeWidgetItem(&tree, {s("马列主义、毛泽东思想")});
    QVERIFY(saveClassTree(&tree, data + s("database/BFA.dat")));
    // Rewritten through a temporary file: the mode stays.
    IniFile(data + s("database/set.ini")).writeString(s("SYSPARAMETER"), s("PICPATH"), s("O'Brien.jpg"));

    // The journal files while the database is open, too.
    for (const QString &f : {s("database/set.ini"), s("database/db.dat"), s("database/db.dat-wal"), s("database/db.dat-shm"),
                             s("database/BFA.dat")}) {
        QVERIFY2(QFileInfo::exists(data + f), qPrintable(f));
        // In the setgid case group write must be set. In the private case it must be clear, as the
        // 022 umask leaves it.
        QVERIFY2(bool(modeOf(data + f) & S_IWGRP) == setgid, qPrintable(f));
    }
    // A backup in the shared folder: the staff may replace it as well.
    QVERIFY(QDir().mkpath(data + s("backup")));
    // The backup must follow the same group-write rule as the database files and must stay
    // group-readable in both cases.
    const BackupOutcome backup = DatabaseBackup(*db).backupTo(data + s("backup/x.BAK"), false);
    QVERIFY2(backup.ok(), qPrintable(backup.reason));
    QCOMPARE(bool(modeOf(data + s("backup/x.BAK")) & S_IWGRP), setgid);
    QVERIFY(modeOf(data + s("backup/x.BAK")) & S_IRGRP);
    db.reset();
    // The folders made inside keep the group (setgid) and let it write.
    QCOMPARE(bool(modeOf(data + s("database")) & S_IWGRP), setgid);
    // The database subfolder must inherit S_ISGID, so files created in it later also take the
    // folder's group.
    QCOMPARE(bool(modeOf(data + s("database")) & S_ISGID), setgid);
    // Others get nothing more than the account's mask allows.
    QVERIFY(!(modeOf(data + s("database/set.ini")) & S_IWOTH));
}

void TestDataFolders::initLaysTheLibrary()
{
    // QANDOR_HOME is pointed here so init lays the library in the scratch folder. The template
    // sits in its database/ subfolder.
    const QString home = m_root + s("library/");
    QVERIFY(writeFile(home + s("database/set.ini.template"), Template));
    QString text, errors;
    QTextStream out(&text), err(&errors);
    qputenv("QANDOR_HOME", home.toUtf8());
    // On success init returns 0, writes nothing to err, and marks what it made with （新建） in its
    // output.
    QCOMPARE(runCommandLine({s("init")}, out, err), 0);
    // QTextStream buffers its writes, so it must be flushed before the strings are read.
    out.flush();
    err.flush();
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(readAll(home + s("database/set.ini")), Template);
    QVERIFY(QFileInfo(home + s("backup")).isDir());
    QVERIFY2(text.contains(s("（新建）")), qPrintable(text));
    {
        QString error;
        auto db = Database::openFile(home + s("database/db.dat"), &error);
        QVERIFY2(db, qPrintable(error));
        // init must also create the schema, so the new db.dat is not empty.
        QVERIFY(!Schema::isEmpty(*db));
        // A mark that a second init must leave alone.
        db->exec(s("update SysParameter set LibraryName = ?"), {s("O'Brien图书馆")});
    }
    // The second init reuses the same streams. Clearing text leaves only its own output to search
    // for （已有）.
    text.clear();
    QCOMPARE(runCommandLine({s("init")}, out, err), 0);
    out.flush();
    QVERIFY2(text.contains(s("（已有）")), qPrintable(text));
    auto db = Database::openFile(home + s("database/db.dat"), nullptr);
    QVERIFY(db);
    // The value written between the two runs survives, so the second init did not recreate the
    // database.
    QCOMPARE(db->scalar(s("select LibraryName from SysParameter")).toString(), s("O'Brien图书馆"));

    // A configuration that is not finished: said, and nothing laid.
    const QString other = m_root + s("unfinished/");
    // ISFIRSTRUN=1 leaves the configuration unfinished. init must return 1, name qandor init in
    // its error, create no db.dat, and leave the flag set.
    QVERIFY(writeFile(other + s("database/set.ini"), "[DF]\r\nISFIRSTRUN=1\r\n"));
    qputenv("QANDOR_HOME", other.toUtf8());
    errors.clear();
    QCOMPARE(runCommandLine({s("init")}, out, err), 1);
    err.flush();
    QVERIFY2(errors.contains(s("qandor init")), qPrintable(errors));
    QVERIFY(!QFileInfo::exists(other + s("database/db.dat")));
    QVERIFY(IniFile(other + s("database/set.ini")).readBool(s("DF"), s("ISFIRSTRUN")));
}

void TestDataFolders::versionSaysTheFolder()
{
    qputenv("QANDOR_HOME", m_root.toUtf8());
    QString text, errors;
    QTextStream out(&text), err(&errors);
    // isCommandLine must accept --version so that it reaches runCommandLine.
    QVERIFY(isCommandLine("--version"));
    QCOMPARE(runCommandLine({s("--version")}, out, err), 0);
    out.flush();
    QVERIFY(!AboutDialog::version().isEmpty());
    // The output is exactly two lines: the product name, a space and the version, then the
    // data-folder label followed by m_root as set through QANDOR_HOME.
    QCOMPARE(text, AboutDialog::productName() + QLatin1Char(' ') + AboutDialog::version() + s("\n数据文件夹：") + m_root + QLatin1Char('\n'));
    // Asking for the version lays nothing.
    QVERIFY(!QFileInfo::exists(m_root + s("database")));
}

void TestDataFolders::aboutSaysTheFolder()
{
    test::useChineseFont();
    // The dialog is given the folder directly, so the label text below is fixed.
    AboutDialog about(s("/var/lib/qandor/"));
    about.show();
    // Waits until the window is exposed, so label sizes are settled before clippedCaptions checks
    // them.
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Labels are found by object name. clippedCaptions must report none, and a screenshot is saved
    // afterwards.
    auto *folder = about.findChild<QLabel *>(s("DataFolder"));
    QVERIFY(folder);
    QCOMPARE(folder->text(), s("数据文件夹：/var/lib/qandor/"));
    QVERIFY(about.findChild<QLabel *>(s("VersionInfo"))->text().contains(s("版本：") + AboutDialog::version()));
    QCOMPARE(test::clippedCaptions(about), QStringList());
    test::saveScreenshot(about, s("about"));
}

QTEST_MAIN(TestDataFolders)
#include "tst_datafolders.moc"
