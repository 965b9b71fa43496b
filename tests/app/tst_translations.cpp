/*
 * Checks that once the Chinese translations are loaded, the default locale is Chinese for China
 * and a non-native file dialog shows Chinese text and the program's own date format. The test
 * makes a temporary folder holding a subfolder and a file with a set modification time, then opens
 * the dialog in detail view. It waits for the dialog's file model to list both entries, then reads
 * the type column from the model and the date column through the view's FileDateDelegate.
 */
#include "app/translations.h"

#include <QAbstractProxyModel>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTreeView>
#include <QtTest>

using namespace qandor;

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileDialogSpeaksChinese();
};

// QtTest runs initTestCase once before the test slots, so the locale and translators it installs
// are already in place when fileDialogSpeaksChinese checks QLocale().
void TestTranslations::initTestCase()
{
    // The machine's own locale stays what it is (English or C here).
    loadChineseTranslations(*QCoreApplication::instance());
}

void TestTranslations::fileDialogSpeaksChinese()
{
    // QLocale() with no argument is the default locale, so these checks pass only if
    // loadChineseTranslations replaced it.
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QCOMPARE(QLocale().territory(), QLocale::China);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("子文件夹")));
    QFile file(dir.filePath(QStringLiteral("借阅.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QDateTime stamp(QDate(2026, 12, 13), QTime(9, 5));
    {
        // setFileTime needs an open handle, so the file is reopened read-write; the inner scope
        // closes it before the dialog lists the folder.
        QFile f(file.fileName());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    QFileDialog dlg(nullptr, QStringLiteral("选择文件"), dir.path());
    // A platform dialog would have no QTreeView named "treeView" or QFileSystemModel child for the
    // lookups below to find.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setViewMode(QFileDialog::Detail);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *view = dlg.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    auto *files = dlg.findChild<QFileSystemModel *>();
    QVERIFY(files);
    QModelIndex folderName, fileName;
    // QFileSystemModel fills its rows asynchronously, so QTRY_VERIFY polls until both entries have
    // valid indexes and the file's modification time is known; the assignments inside keep those
    // indexes for the checks that follow.
    QTRY_VERIFY((folderName = files->index(dir.filePath(QStringLiteral("子文件夹")))).isValid()
                && (fileName = files->index(file.fileName())).isValid() && files->lastModified(fileName).isValid());

    // The type column's folder text, which Qt's own catalogue lacks.
    QCOMPARE(files->index(folderName.row(), 2, folderName.parent()).data().toString(), QStringLiteral("文件夹"));

    // The date column as the program writes dates, not by the machine's locale.
    const QModelIndex fileDate = files->index(fileName.row(), 3, fileName.parent());
    auto *dates = qobject_cast<FileDateDelegate *>(view->itemDelegateForColumn(3));
    QVERIFY(dates);
    // The view may show the file model through a proxy, and displayedText is given an index of the
    // view's own model, so the source index is mapped when a proxy is present.
    const auto *proxy = view->model() == files ? nullptr : qobject_cast<QAbstractProxyModel *>(view->model());
    const QModelIndex shown = proxy ? proxy->mapFromSource(fileDate) : fileDate;
    // The expected text is the stamp set above, written year-month-day with a 24-hour time
    // regardless of locale.
    QCOMPARE(dates->displayedText(shown), QStringLiteral("2026-12-13 09:05"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
