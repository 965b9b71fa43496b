/*
 * Drives the MARC import screen as a widget. Each case writes MARC records to a temporary file,
 * calls readFile, and waits with QTRY until isBusy is false, since reading and importing finish
 * after the call returns. It then checks labels found by object name, the row model's ticks, the
 * error table and the sink's messages. Ticks change through buttons, Space on the list and direct
 * setData calls on the shared row model, and the selection labels have to follow each of them.
 */
#include "import/marcimportscreen.h"
#include "import/marcrowmodel.h"
#include "import/marcwriter.h"
#include "support/testdb.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// One record with a title in field 200 and class I247 in 690; an empty title yields a record the
// import rejects for lacking a title.
QByteArray titled(const QString &title)
{
    return marcRecord({{"200", "1 \x1f" "a" + title.toUtf8()}, {"690", "  \x1f" "aI247"}});
}

// Always writes data.mrc in the directory; f is closed when it is destroyed on return, so the
// bytes are on disk before the caller reads the file.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(s("data.mrc"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Looks the label up by the object name the screen gives it.
QString label(const QWidget &w, const char *name) { return w.findChild<QLabel *>(s(name))->text(); }

} // namespace

class TestMarcImportScreen : public QObject {
    Q_OBJECT
private slots:
    void readingFillsListAndCounters();
    void ticksFollowTheModel();
    void importUnticksImportedRowsAndListsFailures();
    void quitDuringReadingIsAskedOnce_data();
    void quitDuringReadingIsAskedOnce();
    void emptyFileAndEmptyList();
    void fileFilterOffersEveryCase();
};

void TestMarcImportScreen::readingFillsListAndCounters()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    // The fourth record loses its last 4 bytes: the count label shows 4, but only 3 reach the list
    // and record 4 lands in the error table.
    QByteArray cut = titled(s("断"));
    cut.chop(4);
    const QString path = writeFile(dir, titled(s("一")) + "\r\n" + titled(s("二")) + "\r\n" + titled(s("三")) + cut);
    MarcImportScreen w(t.db(), t.sink, bookMarcProfile());
    QCOMPARE(w.objectName(), s("frmInputDataByMarc"));
    w.show();
    w.readFile(path);
    // The record count is shown right away, before reading ends.
    QCOMPARE(label(w, "MarcDataCountShow"), s("4条"));
    QTRY_VERIFY(!w.isBusy());
    QCOMPARE(w.rows()->rowCount(), 3);
    QCOMPARE(label(w, "LoadNumShow"), s("3条"));
    QCOMPARE(label(w, "LoadPercentShow"), s("100%"));
    QCOMPARE(label(w, "SelectedCountShow"), s("3条"));
    // 3 ticked of 3 read gives 100.00%.
    QCOMPARE(label(w, "SuccessPercentShow"), s("100.00%"));
    QCOMPARE(label(w, "EncodingShow"), s("UTF-8"));
    QVERIFY(t.sink.lastText().startsWith(s("数据提取完毕！")));
    QCOMPARE(w.errors()->rowCount(), 1);
    QCOMPARE(w.errors()->item(0, 0)->text(), s("4"));
    QVERIFY(w.findChild<QWidget *>(s("ErrorBox"))->isVisible());
}

void TestMarcImportScreen::ticksFollowTheModel()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    QByteArray bytes;
    for (const char *n : {"一", "二", "三", "四", "五"})
        bytes += titled(s(n));
    MarcImportScreen w(t.db(), t.sink, bookMarcProfile());
    w.show();
    w.readFile(writeFile(dir, bytes));
    QTRY_VERIFY(!w.isBusy());
    // The tester checks that the model's signals stay consistent through every change below.
    QAbstractItemModelTester tester(w.rows());
    QTest::mouseClick(w.findChild<QPushButton *>(s("ACButton")), Qt::LeftButton);
    QCOMPARE(label(w, "SelectedCountShow"), s("0条"));
    // The percentage is ticked rows over rows read: 0 of 5.
    QCOMPARE(label(w, "SuccessPercentShow"), s("0.00%"));
    auto *list = w.findChild<QTableView *>(s("DataList"));
    // Space ticks the current row, whichever column is current.
    list->setCurrentIndex(w.rows()->index(1, 3));
    QTest::keyClick(list, Qt::Key_Space);
    w.rows()->setData(w.rows()->index(3, 0), Qt::Checked, Qt::CheckStateRole);
    QCOMPARE(label(w, "SelectedCountShow"), s("2条"));
    // Rows 1 and 3 are ticked: 2 of 5 is 40.00%.
    QCOMPARE(label(w, "SuccessPercentShow"), s("40.00%"));
    // BSButton inverts every tick, so rows 1 and 3 go off and the other three come on, giving 3.
    QTest::mouseClick(w.findChild<QPushButton *>(s("BSButton")), Qt::LeftButton);
    QCOMPARE(label(w, "SelectedCountShow"), s("3条"));
    QVERIFY(!w.rows()->isChecked(1));
    QVERIFY(w.rows()->isChecked(0));
    // Unticking a row twice takes it off once.
    QTest::keyClick(list, Qt::Key_Space);
    w.rows()->setData(w.rows()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    w.rows()->setData(w.rows()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    QCOMPARE(label(w, "SelectedCountShow"), s("3条"));
    // ASButton ticks all 5.
    QTest::mouseClick(w.findChild<QPushButton *>(s("ASButton")), Qt::LeftButton);
    QCOMPARE(label(w, "SelectedCountShow"), s("5条"));
}

void TestMarcImportScreen::importUnticksImportedRowsAndListsFailures()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    MarcImportScreen w(t.db(), t.sink, bookMarcProfile());
    w.show();
    // The second record has no title and will fail.
    w.readFile(writeFile(dir, titled(s("一")) + titled(QString()) + titled(s("三")) + titled(s("四"))));
    QTRY_VERIFY(!w.isBusy());
    // With the fourth row unticked, only three rows are imported: 2 succeed and 1 fails.
    w.rows()->setChecked(3, false);
    QTest::mouseClick(w.findChild<QPushButton *>(s("InputButton")), Qt::LeftButton);
    QTRY_VERIFY(!w.isBusy());
    QCOMPARE(label(w, "InPutNumShow"), s("2条"));
    QCOMPARE(label(w, "ErrorCountShow"), s("1条"));
    QCOMPARE(label(w, "InputPercentShow"), s("100%"));
    QVERIFY2(t.sink.lastText().startsWith(s("数据导入完毕！")), qPrintable(t.sink.lastText()));
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料")).toInt(), 2);
    // Imported rows are unticked; the failed one stays ticked, the untouched one unticked.
    QVERIFY(!w.rows()->isChecked(0));
    QVERIFY(w.rows()->isChecked(1));
    QVERIFY(!w.rows()->isChecked(2));
    QCOMPARE(w.errors()->rowCount(), 1);
    // The error table gives the 1-based row, 2, and the reason in column 2, with the row marked
    // red.
    QCOMPARE(w.errors()->item(0, 0)->text(), s("2"));
    QVERIFY(w.errors()->item(0, 2)->text().contains(s("题名")));
    QCOMPARE(w.errors()->item(0, 0)->background().color(), QColor(Qt::red));
    // A second press imports nothing again.
    QTest::mouseClick(w.findChild<QPushButton *>(s("InputButton")), Qt::LeftButton);
    QTRY_VERIFY(!w.isBusy());
    // Imported rows were unticked, and the failed row fails again, so the count stays 2.
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料")).toInt(), 2);
}

void TestMarcImportScreen::quitDuringReadingIsAskedOnce_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("carry on") << false;
    QTest::newRow("give up") << true;
}

void TestMarcImportScreen::quitDuringReadingIsAskedOnce()
{
    QFETCH(bool, answer);
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    QByteArray bytes;
    // 3000 records, so reading is still running when Esc is pressed.
    for (int i = 0; i < 3000; ++i)
        bytes += titled(QString::number(i));
    MarcImportScreen w(t.db(), t.sink, bookMarcProfile());
    w.show();
    t.sink.answers.enqueue(answer);
    w.readFile(writeFile(dir, bytes));
    QVERIFY(w.isBusy());
    // Esc is held while reading, then asked once.
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QTRY_VERIFY(!w.isBusy());
    int asked = 0;
    for (const RecordingSink::Entry &e : t.sink.entries)
        asked += e.text == s("数据提取尚未完成,确定要放弃么？");
    QCOMPARE(asked, 1);
    // Answering yes closes the screen; no lets reading finish with all 3000 rows.
    QCOMPARE(w.isVisible(), !answer);
    if (!answer) {
        QCOMPARE(w.rows()->rowCount(), 3000);
        QCOMPARE(t.sink.lastText(), s("数据提取完毕！"));
        // Idle again: Esc closes at once.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
}

void TestMarcImportScreen::emptyFileAndEmptyList()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    MarcImportScreen w(t.db(), t.sink, magazineMarcProfile());
    QCOMPARE(w.objectName(), s("frmInputDataByMarcOfMag"));
    QCOMPARE(w.windowTitle(), s("期刊Marc数据导入"));
    // A file holding only CRLF has no records, so reading warns and the list stays empty;
    // importChecked then warns that there is nothing to import.
    w.readFile(writeFile(dir, "\r\n"));
    QCOMPARE(t.sink.lastText(), s("当前打开的Marc数据包内数据量为零,没有可提取的对象！"));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Warning);
    w.importChecked();
    QCOMPARE(t.sink.lastText(), s("当前数据列表为空,没有可导入的对象！请先打开要导入的Marc数据包"));
}

void TestMarcImportScreen::fileFilterOffersEveryCase()
{
    const QString filter = MarcImportScreen::fileFilter();
    // Built from the same wildcard the filter must contain, so each letter case of .iso is checked
    // against it.
    QRegularExpression patterns(QRegularExpression::wildcardToRegularExpression(s("*.[iI][sS][oO]")));
    QVERIFY(filter.contains(s("*.[iI][sS][oO]")));
    QVERIFY(filter.contains(s("*.[mM][aA][rR][cC]")));
    QVERIFY(filter.endsWith(s("所有文件 (*)")));
    for (const char *name : {"a.iso", "a.ISO", "a.Iso"})
        QVERIFY(patterns.match(s(name)).hasMatch());
}

QTEST_MAIN(TestMarcImportScreen)
#include "tst_marcimportscreen.moc"
