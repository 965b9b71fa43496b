/*
 * Tests the publisher catalogue: keyword search, record checks, the add/edit record dialog, the
 * list dialog's buttons in each mode, deletion with confirmation, and passing a chosen publisher
 * into the book editor. Each test builds its own database with QANDOR_TESTDB and creates the
 * schema with createDelivered. Most tests then seed six publishers. Every user message goes to
 * t.sink, and tests check it through lastText or entries. Yes/no answers are queued in
 * sink.answers.
 */
#include "catalogue/publisherlist.h"
#include "catalogue/publishereditordialog.h"
#include "catalogue/bookeditordialog.h"
#include "catalogue/publishersdialog.h"
#include "support/testdb.h"
#include "widgets/datagrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Builds a QString from UTF-8, so the Chinese literals compare correctly with the text the code
// under test returns.
QString s(const char *t) { return QString::fromUtf8(t); }

// Sorts the names so that comparisons ignore the order in which search returns rows.
QStringList names(const QList<Publisher> &rows)
{
    QStringList out;
    for (const Publisher &p : rows)
        out << p.name;
    out.sort();
    return out;
}

// Id 0 marks each record as new. The last row holds a quote, ampersand, percent, double quote,
// backslash and underscore, so that search can show these match literally. A failed QVERIFY here
// returns only from this helper.
void addPublishers(TestDb &t)
{
    PublisherList list(t.db(), t.sink);
    const QList<Publisher> rows{
        {0, s("7-111"), s("机械工业出版社"), s("北京")},
        {0, s("7-5063"), s("作家出版社"), s("北京")},
        {0, s("7-5321"), s("上海文艺出版社"), s("上海")},
        {0, s("7-111-2"), s("7-111图书公司"), s("天津")},
        {0, s("7-5366"), s("重庆出版社"), s("重庆")},
        {0, s("7-1"), s("O'Brien & 100% \"书局\""), s("C:\\杭州_")},
    };
    for (const Publisher &p : rows)
        QVERIFY(list.save(p));
}
} // namespace

class TestPublishers : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void recordChecksAndEdits();
    void listButtonsByMode();
    void emptyListMessagesAndDelete();
    void choosingFillsEditor();
};

// Keywords split on spaces, tabs and U+3000, and a row matching any keyword is returned. For
// example, "7-111 北京" finds 机械工业出版社 (its ISBN ends in 7-111), 7-111图书公司 (by name, since its ISBN
// 7-111-2 does not end in 7-111) and 作家出版社 (city). "7-53" finds nothing because 7-5321 only starts
// with it.
void TestPublishers::search_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("two keywords")
        << s("7-111 北京") << QStringList{s("7-111图书公司"), s("作家出版社"), s("机械工业出版社")};
    QTest::newRow("ISBN matched by its end only") << s("5063") << QStringList{s("作家出版社")};
    QTest::newRow("ISBN start is no match") << s("7-53") << QStringList{};
    QTest::newRow("blanks around and between") << s("  上海   重庆 ")
                                               << QStringList{s("上海文艺出版社"), s("重庆出版社")};
    QTest::newRow("full-width blank and tab part keywords") << s("上海\u3000重庆\t作家")
                                                            << QStringList{s("上海文艺出版社"), s("作家出版社"), s("重庆出版社")};
    QTest::newRow("Latin letters in any case") << s("o'brien") << QStringList{s("O'Brien & 100% \"书局\"")};
    QTest::newRow("percent is literal") << s("%") << QStringList{s("O'Brien & 100% \"书局\"")};
    QTest::newRow("underscore is literal") << s("_") << QStringList{s("O'Brien & 100% \"书局\"")};
    QTest::newRow("quote") << s("O'Brien") << QStringList{s("O'Brien & 100% \"书局\"")};
    QTest::newRow("backslash") << s("C:\\") << QStringList{s("O'Brien & 100% \"书局\"")};
}

void TestPublishers::search()
{
    QFETCH(QString, keywords);
    QFETCH(QStringList, found);
    QANDOR_TESTDB(t);
    t.createDelivered();
    addPublishers(t);
    PublisherList list(t.db(), t.sink);
    const auto rows = list.search(keywords);
    QVERIFY(rows);
    found.sort();
    QCOMPARE(names(*rows), found);
    // A successful search reports nothing to the sink.
    QVERIFY(t.sink.entries.isEmpty());
}

void TestPublishers::recordChecksAndEdits()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    PublisherList list(t.db(), t.sink);
    // Keywords that are only blanks give an empty result and a prompt to enter keywords.
    QVERIFY(!list.search(s("   ")));
    QCOMPARE(t.sink.lastText(), s("请输入检索关键词!"));
    // A name made only of blanks is refused, and the count check confirms nothing was written.
    QVERIFY(!list.save({0, s("7-1"), s("  "), s("北京")}));
    QCOMPARE(t.sink.lastText(), s("出版社名称不能为空值!"));
    QCOMPARE(t.db().scalar(s("select count(*) from 出版社")).toInt(), 0);

    // The record dialog: a blank name keeps it open.
    PublisherEditorDialog dlg(t.db(), t.sink, Publisher{});
    // An empty Publisher puts the dialog in add mode, shown by its title.
    QCOMPARE(dlg.windowTitle(), s("添加出版社信息"));
    dlg.findChild<QLineEdit *>(s("ConcernISBN"))->setText(s("7-02"));
    // Only the ISBN is filled, so the blank-name rule keeps save from succeeding.
    QVERIFY(!dlg.save());
    dlg.findChild<QLineEdit *>(s("ConcernName"))->setText(s("人民文学出版社"));
    dlg.findChild<QLineEdit *>(s("ConcernCity"))->setText(s("北京"));
    QVERIFY(dlg.save());
    const Publisher saved = dlg.saved();
    QVERIFY(saved.id > 0);

    // Passing a saved record with its id switches to edit mode. The single row afterwards shows
    // the save updated it instead of inserting a new one.
    PublisherEditorDialog edit(t.db(), t.sink, saved);
    QCOMPARE(edit.windowTitle(), s("修改当前选中的出版社信息"));
    edit.findChild<QLineEdit *>(s("ConcernCity"))->setText(s("北京市朝阳区"));
    QVERIFY(edit.save());
    const auto all = list.load();
    QVERIFY(all);
    QCOMPARE(all->size(), 1);
    QCOMPARE(all->first().city, s("北京市朝阳区"));
}

void TestPublishers::listButtonsByMode()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    // Uses isHidden because the dialog is never shown, and isVisible would then be false for every
    // button.
    auto visible = [](PublishersDialog &d, const char *name) { return !d.findChild<QPushButton *>(s(name))->isHidden(); };
    {
        // With no caller name the dialog is in maintain mode: edit buttons shown, choose button 8
        // hidden.
        PublishersDialog maintain(t.db(), t.sink);
        QVERIFY(!maintain.chooseMode());
        QVERIFY(visible(maintain, "SpeedButton1") && visible(maintain, "SpeedButton5"));
        QVERIFY(!visible(maintain, "SpeedButton8"));
    }
    {
        // A caller name with false hides the add/edit/delete buttons but keeps the choose button
        // and buttons 4 and 6.
        PublishersDialog chooseNoRight(t.db(), t.sink, s("frmAddOrEditBookInfor"), false);
        QVERIFY(chooseNoRight.chooseMode());
        for (const char *b : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton5"})
            QVERIFY(!visible(chooseNoRight, b));
        QVERIFY(visible(chooseNoRight, "SpeedButton8") && visible(chooseNoRight, "SpeedButton4"));
        QVERIFY(visible(chooseNoRight, "SpeedButton6"));
    }
    {
        // With true, the edit buttons stay visible next to the choose button.
        PublishersDialog chooseWithRight(t.db(), t.sink, s("frmAddOrEditMagazineInfor"), true);
        QVERIFY(visible(chooseWithRight, "SpeedButton1") && visible(chooseWithRight, "SpeedButton8"));
    }
}

void TestPublishers::emptyListMessagesAndDelete()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    {
        PublishersDialog empty(t.db(), t.sink);
        // On an empty list, edit and delete only report that there is nothing to act on.
        empty.editPublisher();
        QCOMPARE(t.sink.lastText(), s("当前出版社数据为空,没有可以修改的对象!"));
        QVERIFY(!empty.deletePublisher());
        QCOMPARE(t.sink.lastText(), s("当前出版社数据为空,没有可以删除的对象!"));
    }
    addPublishers(t);
    PublishersDialog dlg(t.db(), t.sink);
    QCOMPARE(dlg.rows().size(), 6);
    // The list is in ISBN order; the footer counts the rows.
    QCOMPARE(dlg.rows().first().isbn, s("7-1"));
    QCOMPARE(dlg.grid()->model()->footerText(0, 1), s("6个"));
    // Row 1 is the second publisher in ISBN order.
    dlg.setCurrentRow(1);
    const Publisher victim = *dlg.current();
    // The queued false declines the first delete confirmation. The second call, with nothing
    // queued, goes ahead.
    t.sink.answers.enqueue(false);
    QVERIFY(!dlg.deletePublisher());
    QCOMPARE(t.sink.lastText(), s("是否确定要删除当前选中的出版社名为:[") + victim.name + s("]的数据?"));
    QVERIFY(dlg.deletePublisher());
    QCOMPARE(dlg.rows().size(), 5);
    QCOMPARE(t.db().scalar(s("select count(*) from 出版社 where ID=?"), {victim.id}).toInt(), 0);

    // "上海" narrows the five rows to one. showAll clears the box and reloads all of them.
    dlg.searchBox()->setText(s("上海"));
    QVERIFY(dlg.search());
    QCOMPARE(dlg.rows().size(), 1);
    QVERIFY(dlg.showAll());
    QCOMPARE(dlg.rows().size(), 5);
    QVERIFY(dlg.searchBox()->text().isEmpty());
}

void TestPublishers::choosingFillsEditor()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    addPublishers(t);
    // Choose mode, as opened from the book editor.
    PublishersDialog list(t.db(), t.sink, s("frmAddOrEditBookInfor"), false);
    list.searchBox()->setText(s("作家"));
    QVERIFY(list.search());
    QVERIFY(list.choose());
    const Publisher p = *list.chosen();
    QCOMPARE(p.name, s("作家出版社"));

    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    BookEditorDialog editor(ctx);
    // startAdd comes first, so the editor is in add mode before publisher fields are applied.
    editor.startAdd();
    editor.applyPublisher(p.name, p.city, p.isbn);
    QCOMPARE(editor.findChild<QLineEdit *>(s("Book_Public"))->text(), s("作家出版社"));
    QCOMPARE(editor.findChild<QLineEdit *>(s("Book_City"))->text(), s("北京"));
    QCOMPARE(editor.findChild<QLineEdit *>(s("Book_ISBN"))->text(), s("7-5063"));
    // A standard ISBN already typed is kept.
    editor.findChild<QLineEdit *>(s("Book_ISBN"))->setText(s("7-111-07127-1"));
    // A bare prefix does not replace a full ISBN already typed, but the publisher name is still
    // updated.
    editor.applyPublisher(s("机械工业出版社"), s("北京"), s("7-111"));
    QCOMPARE(editor.findChild<QLineEdit *>(s("Book_ISBN"))->text(), s("7-111-07127-1"));
    QCOMPARE(editor.findChild<QLineEdit *>(s("Book_Public"))->text(), s("机械工业出版社"));
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestPublishers)
#include "tst_publishers.moc"
