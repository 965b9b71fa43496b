/*
 * Exercises the system-parameters dialog and the database upgrade that adds its newer columns. A
 * Desk writes an ini file in GBK, points a Hub at it and at the test database, and sets a known
 * backup path. Each test therefore sees one parameter row, one ini section and the hub's own state
 * together. Tests find widgets by object name, change them and press the save button, then check
 * all three stores: the SysParameter row, the SYSPARAMETER ini keys, and the hub's sysParams and
 * backup path. The upgrade test rebuilds an older table and runs upgradeDatabase twice.
 */
#include "app/housekeeping.h"
#include "app/hub.h"
#include "app/hubservices.h"
#include "app/systemparametersdialog.h"
#include "data/gbk.h"
#include "support/captioncheck.h"
#include "support/testdb.h"
#include "widgets/gridprint.h"

#include <QtTest>

using namespace qandor;
using namespace qandor::test;

// The save button keeps the object name of its design.
constexpr const char *SaveButton = "RzBitBtn1";

namespace {
// Bundles a Hub with its ini file and database. The ini text is written in GBK and the file
// truncated before setIniFilePath, so the hub reads exactly this content; backupPath is then set
// to a fixed value that tests compare against.
struct Desk {
    Desk(TestDb &t, const QString &iniPath, const QString &ini) : hub(&t.sink)
    {
        QFile f(iniPath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(toGbk(ini));
        f.close();
        hub.ini.setIniFilePath(iniPath);
        hub.useDatabase(&t.db());
        hub.g.backupPath = QStringLiteral("/srv/qandor/backup");
    }
    // Built from the member initialiser with the sink, before the constructor body gives it its
    // ini and database.
    Hub hub;
};

// Shorthand for findChild by object name; Qt returns null when no such child exists, which some
// tests check before use.
template <typename W>
W *child(QWidget &w, const char *name)
{
    return w.findChild<W *>(QString::fromUtf8(name));
}
} // namespace

class TestSystemParameters : public QObject {
    Q_OBJECT
private slots:
    void showsRowAndIniValues();
    void missingRowIsLaidWithDefaults();
    void tickedBackupWithoutPathKeepsScreenOpen();
    void saveWritesRowIniAndHub();
    void untickedSaveKeepsConfiguredPath();
    void libraryNameIsSavedAndHeadsTheTitles();
    void webLimitsAreSavedAndRead();
    void upgradeAddsTheLibraryNameAndAReaderFacingCardBack_data();
    void upgradeAddsTheLibraryNameAndAReaderFacingCardBack();
    void everyCaptionShowsAt1280x800();

private:
    // One temporary directory for the whole test object; each test writes its own ini name inside
    // it, so tests never share a file.
    QTemporaryDir m_dir;
};

void TestSystemParameters::showsRowAndIniValues()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // Reader and book lengths, magazine auto-numbering, page size and book warning are set here;
    // every other field keeps the delivered row's value.
    t.db().exec(QStringLiteral("update SysParameter set R_Length=?,B_Length=?,AutoCreateMagazineNum=?,PageSize=?,AutoBookOutTimeWarn=?"),
                {6, 8, false, 250, false});
    Desk desk(t, m_dir.filePath(QStringLiteral("show.ini")), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=0\r\nBACKUPPATH=NULL\r\n"));
    SystemParametersDialog form(desk.hub);
    QCOMPARE(child<QSpinBox>(form, "R_Length")->value(), 6);
    QCOMPARE(child<QSpinBox>(form, "B_Length")->value(), 8);
    QCOMPARE(child<QSpinBox>(form, "M_Length")->value(), 5);
    QVERIFY(child<QCheckBox>(form, "R_Auto")->isChecked() == false); // the delivered row has reader numbering off
    QVERIFY(child<QCheckBox>(form, "B_Auto")->isChecked());
    QVERIFY(!child<QCheckBox>(form, "M_Auto")->isChecked());
    QVERIFY(!child<QCheckBox>(form, "AutoBookOutTimeWarn")->isChecked());
    QVERIFY(child<QCheckBox>(form, "AutoMagazineOutTimeWarn")->isChecked());
    QCOMPARE(child<QSpinBox>(form, "Pagesize")->value(), 250);
    QVERIFY(!child<QCheckBox>(form, "BackUpOnExitCheck")->isChecked());
    auto *path = child<QLineEdit>(form, "BackupPath");
    // The ini's BACKUPPATH is NULL, yet the field shows the hub's backup path.
    QCOMPARE(path->text(), QStringLiteral("/srv/qandor/backup"));
    // The path field is enabled only while backup on exit is ticked, and ticking the box enables
    // it at once.
    QVERIFY(!path->isEnabled());
    child<QCheckBox>(form, "BackUpOnExitCheck")->setChecked(true);
    QVERIFY(path->isEnabled());
    // Lengths stay within 1..10, as in the numbering dialog and the hint.
    child<QSpinBox>(form, "R_Length")->setValue(80);
    QCOMPARE(child<QSpinBox>(form, "R_Length")->value(), 10);
    child<QSpinBox>(form, "R_Length")->setValue(-3);
    QCOMPARE(child<QSpinBox>(form, "R_Length")->value(), 1);
    QVERIFY(t.sink.entries.isEmpty());
}

// With the row deleted, opening the dialog inserts one with defaults (reader numbering on, reader
// length 4, book and magazine 5, page size 100, card title 借书证) and shows them. The final next()
// proves only one row was added.
void TestSystemParameters::missingRowIsLaidWithDefaults()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    t.db().exec(QStringLiteral("delete from SysParameter"));
    Desk desk(t, m_dir.filePath(QStringLiteral("norow.ini")), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=0\r\nBACKUPPATH=/data/备份\r\n"));
    SystemParametersDialog form(desk.hub);
    QVERIFY(child<QCheckBox>(form, "R_Auto")->isChecked());
    QCOMPARE(child<QSpinBox>(form, "R_Length")->value(), 4);
    QCOMPARE(child<QSpinBox>(form, "B_Length")->value(), 5);
    QCOMPARE(child<QSpinBox>(form, "M_Length")->value(), 5);
    QCOMPARE(child<QSpinBox>(form, "Pagesize")->value(), 100);
    // The ini says 0, yet the box is ticked and the ini then reads true: laying the defaults also
    // writes backup-on-exit to the ini. The path shown here is the ini's value.
    QVERIFY(child<QCheckBox>(form, "BackUpOnExitCheck")->isChecked());
    QCOMPARE(child<QLineEdit>(form, "BackupPath")->text(), QStringLiteral("/data/备份"));
    QVERIFY(desk.hub.ini.readBool(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPONEXIT")));
    QSqlQuery q = t.db().exec(QStringLiteral("select AutoCreateReaderNum,R_Length,PageSize,CardTitle from SysParameter"));
    QVERIFY(q.next());
    QVERIFY(toBool(q.value(0)));
    QCOMPARE(q.value(1).toInt(), 4);
    QCOMPARE(q.value(2).toInt(), 100);
    QCOMPARE(q.value(3).toString(), QStringLiteral("借书证"));
    QVERIFY(!q.next());
    QVERIFY(t.sink.entries.isEmpty());
}

// Backup is ticked with a path of spaces, which trims to empty: the warning is shown, the dialog
// stays open, and neither the row, the ini nor the hub changes. Page size keeps 100 although 20
// was entered, so validation runs before any write.
void TestSystemParameters::tickedBackupWithoutPathKeepsScreenOpen()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Desk desk(t, m_dir.filePath(QStringLiteral("nopath.ini")), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=0\r\n"));
    SystemParametersDialog form(desk.hub);
    form.show();
    child<QCheckBox>(form, "BackUpOnExitCheck")->setChecked(true);
    child<QLineEdit>(form, "BackupPath")->setText(QStringLiteral("   "));
    child<QSpinBox>(form, "Pagesize")->setValue(20);
    child<QPushButton>(form, SaveButton)->click();
    QCOMPARE(t.sink.texts(), QStringList{QStringLiteral("请选择数据备份路径!")});
    QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);
    QVERIFY(form.isVisible());
    // Nothing was written.
    QCOMPARE(t.db().scalar(QStringLiteral("select PageSize from SysParameter")).toInt(), 100);
    QVERIFY(!desk.hub.ini.readBool(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPONEXIT")));
    QCOMPARE(desk.hub.g.backupPath, QStringLiteral("/srv/qandor/backup"));
}

// A full save writes the row, the ini keys and the hub, shows the success message and accepts the
// dialog.
void TestSystemParameters::saveWritesRowIniAndHub()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Desk desk(t, m_dir.filePath(QStringLiteral("save.ini")), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=0\r\n"));
    SystemParametersDialog form(desk.hub);
    form.show();
    child<QCheckBox>(form, "R_Auto")->setChecked(true);
    child<QSpinBox>(form, "R_Length")->setValue(6);
    child<QCheckBox>(form, "B_Auto")->setChecked(false);
    // 0 is below this spin box's minimum, so it is held at 1 before saving.
    child<QSpinBox>(form, "M_Length")->setValue(0);
    child<QCheckBox>(form, "AutoMagazineOutTimeWarn")->setChecked(false);
    // Page size 0 is within its spin box range and is stored as 0.
    child<QSpinBox>(form, "Pagesize")->setValue(0);
    child<QCheckBox>(form, "BackUpOnExitCheck")->setChecked(true);
    // Blanks around the path are trimmed before storing; the quote must survive into both the ini
    // and the hub.
    child<QLineEdit>(form, "BackupPath")->setText(QStringLiteral("  /data/O'Brien 备份  "));
    child<QPushButton>(form, SaveButton)->click();

    QCOMPARE(t.sink.texts(), QStringList{QStringLiteral("数据保存成功！")});
    QCOMPARE(t.sink.lastKind(), RecordingSink::Information);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // count(*) over () adds the total row count to each row, so value 6 being 1 proves the save
    // updated the existing row rather than adding one.
    QSqlQuery q = t.db().exec(QStringLiteral("select AutoCreateReaderNum,R_Length,AutoCreateBookNum,M_Length,AutoMagazineOutTimeWarn,"
                                             "PageSize,count(*) over () from SysParameter"));
    QVERIFY(q.next());
    QVERIFY(toBool(q.value(0)));
    QCOMPARE(q.value(1).toInt(), 6);
    QVERIFY(!toBool(q.value(2)));
    QCOMPARE(q.value(3).toInt(), 1); // 0 is below the range: held at 1

    QVERIFY(!toBool(q.value(4)));
    QCOMPARE(q.value(5).toInt(), 0);
    QCOMPARE(q.value(6).toInt(), 1);
    // Reloaded into the hub at once.
    QVERIFY(desk.hub.sysParams.AutoCreateReaderNum);
    QCOMPARE(desk.hub.sysParams.R_Length, 6);
    QCOMPARE(desk.hub.sysParams.PageSize, 0);
    QVERIFY(!desk.hub.sysParams.AutoMagazineOutTimeWarn);
    QCOMPARE(desk.hub.g.backupPath, QStringLiteral("/data/O'Brien 备份"));
    QVERIFY(desk.hub.ini.readBool(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPONEXIT")));
    QCOMPARE(desk.hub.ini.readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPPATH")), QStringLiteral("/data/O'Brien 备份"));
}

// Unticking backup writes BACKUPONEXIT false but leaves the configured path in the ini and hub
// even though the field was emptied; saveAndClose returns true and reports success as the button
// does.
void TestSystemParameters::untickedSaveKeepsConfiguredPath()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Desk desk(t, m_dir.filePath(QStringLiteral("untick.ini")), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=1\r\nBACKUPPATH=/old\r\n"));
    desk.hub.g.backupPath = QStringLiteral("/old");
    SystemParametersDialog form(desk.hub);
    child<QCheckBox>(form, "BackUpOnExitCheck")->setChecked(false);
    child<QLineEdit>(form, "BackupPath")->setText(QString());
    QVERIFY(form.saveAndClose());
    QVERIFY(!desk.hub.ini.readBool(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPONEXIT")));
    QCOMPARE(desk.hub.ini.readString(QStringLiteral("SYSPARAMETER"), QStringLiteral("BACKUPPATH")), QStringLiteral("/old"));
    QCOMPARE(desk.hub.g.backupPath, QStringLiteral("/old"));
    QCOMPARE(t.sink.lastText(), QStringLiteral("数据保存成功！"));
}

// The library name starts empty and the title is the bare product name. After a save, the trimmed
// name is stored, reloaded into the hub, put before the title with " - " and used for printouts.
// The inner block ends the first dialog before a second one is opened to show the name again.
void TestSystemParameters::libraryNameIsSavedAndHeadsTheTitles()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Desk desk(t, m_dir.filePath(QStringLiteral("name.ini")), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=0\r\n"));
    {
        SystemParametersDialog form(desk.hub);
        form.show();
        auto *name = child<QLineEdit>(form, "LibraryName");
        QVERIFY(name);
        QVERIFY(name->text().isEmpty()); // none until one is given
        QCOMPARE(mainWindowTitle(desk.hub.sysParams), QStringLiteral("Qandor图书馆管理系统"));
        name->setText(QStringLiteral("  O'Brien社区\"阳光\"图书馆 -- 50% "));
        child<QPushButton>(form, SaveButton)->click();
    }
    const QString stored = QStringLiteral("O'Brien社区\"阳光\"图书馆 -- 50%");
    QCOMPARE(t.db().scalar(QStringLiteral("select LibraryName from SysParameter")).toString(), stored);
    // At once in the hub, the main window's title and the printouts' heads.
    QCOMPARE(desk.hub.sysParams.LibraryName, stored);
    QCOMPARE(mainWindowTitle(desk.hub.sysParams), stored + QStringLiteral(" - Qandor图书馆管理系统"));
    QCOMPARE(printedLibraryName(), stored);
    // Shown again the next time.
    SystemParametersDialog again(desk.hub);
    QCOMPARE(child<QLineEdit>(again, "LibraryName")->text(), stored);
    // The printed name is set back to empty so it does not carry into later tests.
    setPrintedLibraryName(QString());
}

// Reserve and renew limits start at 3 and 2; a renew limit of 0 is accepted, and both values reach
// the row, the hub and a newly opened dialog.
void TestSystemParameters::webLimitsAreSavedAndRead()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    Desk desk(t, m_dir.filePath(QStringLiteral("web.ini")), QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=0\r\n"));
    {
        SystemParametersDialog form(desk.hub);
        auto *reserve = child<QSpinBox>(form, "WebReserveLimit");
        auto *renew = child<QSpinBox>(form, "WebRenewLimit");
        QVERIFY(reserve && renew);
        QCOMPARE(reserve->value(), 3); // the defaults of a new database
        QCOMPARE(renew->value(), 2);
        reserve->setValue(5);
        renew->setValue(0);
        child<QPushButton>(form, SaveButton)->click();
    }
    QCOMPARE(t.db().scalar(QStringLiteral("select WebReserveLimit from SysParameter")).toInt(), 5);
    QCOMPARE(t.db().scalar(QStringLiteral("select WebRenewLimit from SysParameter")).toInt(), 0);
    QCOMPARE(desk.hub.sysParams.WebReserveLimit, 5);
    QCOMPARE(desk.hub.sysParams.WebRenewLimit, 0);
    SystemParametersDialog again(desk.hub);
    QCOMPARE(child<QSpinBox>(again, "WebReserveLimit")->value(), 5);
}

// Two starting card-back texts: the former default must be swapped for the new default, while a
// library's own text must be kept.
void TestSystemParameters::upgradeAddsTheLibraryNameAndAReaderFacingCardBack_data()
{
    QTest::addColumn<QString>("back");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("the former default: speaks to readers now") << Schema::formerCardBackInfor() << true;
    QTest::newRow("the library's own text: kept") << QStringLiteral("请按时还书。") << false;
}

// Rebuilds SysParameter without LibraryName or the web limits, inserts one row and runs
// upgradeDatabase with a minimal ini. The upgrade must add the columns, give the existing row
// limits 3 and 2, and replace the card back only when it equals the former default.
void TestSystemParameters::upgradeAddsTheLibraryNameAndAReaderFacingCardBack()
{
    QFETCH(QString, back);
    QFETCH(bool, replaced);
    QANDOR_TESTDB(t);
    t.createDelivered();
    // The parameter table as earlier versions laid it: no library name.
    t.db().exec(QStringLiteral("drop table SysParameter"));
    // Each "|"-separated entry names a column, then after "*" its type and options.
    Schema::createTableIfMissing(t.db(), QStringLiteral("SysParameter"),
                                 QStringLiteral("ID*int identity(1,1)|PageSize*int default 100|CardTitle*nvarchar(100) NULL|"
                                                "CardBackInfor*text NULL"));
    t.db().exec(QStringLiteral("insert into SysParameter (PageSize,CardTitle,CardBackInfor) values (?,?,?)"),
                {100, QStringLiteral("借书证"), back});
    const QString iniPath = m_dir.filePath(QStringLiteral("upgrade.ini"));
    {
        QFile f(iniPath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[DF]\r\nDATAOBJECT=ACCESS\r\n");
    }
    IniFile ini(iniPath);
    upgradeDatabase(t.db(), ini);
    QVERIFY(t.db().columns(QStringLiteral("SysParameter")).contains(QStringLiteral("LibraryName"), Qt::CaseInsensitive));
    // The web catalogue's limits, with their defaults in the existing row.
    QCOMPARE(t.db().scalar(QStringLiteral("select WebReserveLimit from SysParameter")).toInt(), 3);
    QCOMPARE(t.db().scalar(QStringLiteral("select WebRenewLimit from SysParameter")).toInt(), 2);
    const QString now = t.db().scalar(QStringLiteral("select CardBackInfor from SysParameter")).toString();
    QCOMPARE(now, replaced ? Schema::defaultCardBackInfor() : back);
    // The new default must not contain 系统管理, in keeping with a text addressed to readers.
    QVERIFY(!Schema::defaultCardBackInfor().contains(QStringLiteral("系统管理")));
    // A second start changes nothing more.
    upgradeDatabase(t.db(), ini);
    QCOMPARE(t.db().scalar(QStringLiteral("select CardBackInfor from SysParameter")).toString(), now);
}

// A long backup path tests the field's width: the text's pixel advance must be narrower than the
// field's contents rect, so the whole path is visible without scrolling. The size and
// clipped-caption checks match the operator dialog's, and the screenshot is saved as sysparams.
void TestSystemParameters::everyCaptionShowsAt1280x800()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    useChineseFont();
    Desk desk(t, m_dir.filePath(QStringLiteral("look.ini")),
              QStringLiteral("[SYSPARAMETER]\r\nBACKUPONEXIT=1\r\nBACKUPPATH=/home/library/qandor/backup/nightly\r\n"));
    SystemParametersDialog form(desk.hub);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY2(form.width() <= 1280 && form.height() <= 800, qPrintable(QStringLiteral("%1x%2").arg(form.width()).arg(form.height())));
    QCOMPARE(clippedCaptions(form), QStringList{});
    // The whole backup path is in view.
    auto *path = child<QLineEdit>(form, "BackupPath");
    QVERIFY(path->fontMetrics().horizontalAdvance(path->text()) < path->contentsRect().width());
    saveScreenshot(form, QStringLiteral("sysparams"));
}

QTEST_MAIN(TestSystemParameters)
#include "tst_systemparameters.moc"
