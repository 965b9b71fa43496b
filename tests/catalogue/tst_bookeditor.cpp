/*
 * Exercises the book cataloguing editor both through BookEditorLogic directly and through
 * BookEditorDialog, each test against its own test database. The logic is driven as the dialog
 * would drive it: beginAdd or beginEdit fills record, the test inserts field values, calls the
 * ...Left handlers that stand for leaving a box, then saves. Messages and yes/no questions go to a
 * RecordingSink whose queued answers decide the questions, and tests check its entries. The rules
 * covered are call numbers built from class and serial, proposed book numbers, recalls by ISBN or
 * title, multi-volume saves, parsing of typed input, and which controls the dialog shows in each
 * mode.
 */
#include "catalogue/bookeditorlogic.h"
#include "catalogue/bookeditordialog.h"
#include "data/money.h"
#include "support/escapecheck.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Converts UTF-8 literals to QString so the Chinese column names and values can be written inline.
QString s(const char *t) { return QString::fromUtf8(t); }

// Catalogues one book through the editor's rules: type, leave the class
// box (call number), save.
bool addBook(BookEditorLogic &ed, const QString &title, const QString &cls, const QString &isbn,
             const QByteArray &picture = {})
{
    ed.beginAdd();
    ed.record.insert(s("图书名称"), title);
    ed.record.insert(s("标准ISBN"), isbn);
    ed.record.insert(s("分类号"), cls);
    ed.record.insert(s("作者信息"), s("曹雪芹"));
    ed.record.insert(s("定价"), QVariant::fromValue(Money::fromFen(4550)));
    ed.setPicture(picture);
    // classNoLeft comes last, after title and ISBN are in the record, because the serial depends
    // on whether a copy with the same title, class and ISBN already exists; every book gets the
    // same author and a price of 4550 fen.
    ed.classNoLeft();
    return ed.save();
}

// Returns JPEG-encoded bytes of a solid image, used as a picture whose bytes can be compared
// exactly after a recall.
QByteArray samplePicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return bytes;
}

// Counts every row in 图书资料, whatever its state.
int bookCount(TestDb &t) { return t.db().scalar(s("select count(*) from 图书资料")).toInt(); }
} // namespace

class TestBookEditor : public QObject {
    Q_OBJECT
private slots:
    void callNumberSerialsWithinClass();
    void sequenceBoxAndEditModeClass();
    void serialBoxTakesPositiveNumbers_data();
    void serialBoxTakesPositiveNumbers();
    void saveWithoutLeavingTheClassBox();
    void serialTakenAtAnotherDeskMeanwhile();
    void automaticNumberAndCopyPrior();
    void recallByIsbn();
    void recallByTitleSuppressesIsbnRecall();
    void isbnWarningCanBeOverridden();
    void isbnFollowsTheStandardNumber();
    void volumesSaveInOneGo_data();
    void volumesSaveInOneGo();
    void takenNumberRefusesWholeSeries();
    void hostileTextInEveryField_data();
    void hostileTextInEveryField();
    void editorDialogPictureRoundTrip();
    void typedPricesAndDates_data();
    void typedPricesAndDates();
    void editModeHidesAddOnlyControls();
    void closingWithFocusInABox();
    void escapeAsksOnlyAfterChanges_data();
    void escapeAsksOnlyAfterChanges();
    void numberedAfterImportedNumbers();
};

void TestBookEditor::callNumberSerialsWithinClass()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    const QString cls = s("I247.5");

    QVERIFY(addBook(ed, s("红楼梦"), cls, s("7-5063-2512-X")));
    // The first title in a class takes serial 1, and the call number is the class, a slash and the
    // serial.
    QCOMPARE(ed.record.value(s("种次号")).toInt(), 1);
    QCOMPARE(ed.record.value(s("索书号")).toString(), s("I247.5/1"));

    QVERIFY(addBook(ed, s("水浒传"), cls, s("7-111-07127-1")));
    QCOMPARE(ed.record.value(s("索书号")).toString(), s("I247.5/2"));

    // Another copy of the first title shares its call number.
    QVERIFY(addBook(ed, s("红楼梦"), cls, s("7-5063-2512-X")));
    QCOMPARE(ed.record.value(s("种次号")).toInt(), 1);
    QCOMPARE(ed.record.value(s("索书号")).toString(), s("I247.5/1"));

    // Same title with another ISBN is another title; another class starts at 1.
    QVERIFY(addBook(ed, s("红楼梦"), cls, s("9787020002207")));
    // Titles 1 and 2 already hold serials 1 and 2 in this class, so this new ISBN makes a new
    // title with the next serial, 3.
    QCOMPARE(ed.record.value(s("索书号")).toString(), s("I247.5/3"));
    QVERIFY(addBook(ed, s("红楼梦"), s("K825"), s("9787020002207")));
    QCOMPARE(ed.record.value(s("索书号")).toString(), s("K825/1"));

    // Typed with blanks around the class, the title and the ISBN: the same
    // title, stored trimmed, so the next copy finds it again.
    QVERIFY(addBook(ed, s(" 水浒传 "), s("I247.5 "), s(" 7-111-07127-1")));
    // Once trimmed, the values match the 水浒传 copy saved earlier, so this copy reuses serial 2; the
    // count query proves both rows hold the trimmed text.
    QCOMPARE(ed.record.value(s("索书号")).toString(), s("I247.5/2"));
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料 where 图书名称=? and 分类号=? and 标准ISBN=?"),
                           {s("水浒传"), s("I247.5"), s("7-111-07127-1")})
                 .toInt(),
             2);

    // An empty class is no error: serial 0, no call number.
    ed.beginAdd();
    ed.record.insert(s("分类号"), s("   "));
    ed.classNoLeft();
    QCOMPARE(ed.record.value(s("种次号")).toInt(), 0);
    QVERIFY(ed.record.value(s("索书号")).toString().isEmpty());
    // Not even a warning is raised for the blank class.
    QVERIFY(t.sink.entries.isEmpty());
}

void TestBookEditor::sequenceBoxAndEditModeClass()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    QVERIFY(addBook(ed, s("围城"), s("I246.5"), QString()));
    QVERIFY(addBook(ed, s("边城"), s("I246.5"), QString()));
    // The last save was 边城, the second title in I246.5, so the copy being edited below has serial
    // 2.
    const qint64 id = ed.lastSavedIds().value(0);

    ed.beginAdd();
    ed.record.insert(s("分类号"), s("I247.5"));
    // seqNoLeft takes the typed serial text itself; surrounding blanks are ignored, giving class,
    // "/" and 7.
    ed.seqNoLeft(s(" 7 "));
    QCOMPARE(ed.record.value(s("索书号")).toString(), s("I247.5/7"));
    ed.record.insert(s("分类号"), QString());
    // Without a class there is no call number, even though the serial is valid.
    ed.seqNoLeft(s("7"));
    QVERIFY(ed.record.value(s("索书号")).toString().isEmpty());

    // Edit mode: changing the class and changing it back restores the
    // copy's own serial and call number.
    QVERIFY(ed.beginEdit(id));
    // EditStartSeqNo holds the serial the copy had when editing began; it is what returning to the
    // original class restores.
    QCOMPARE(ed.EditStartSeqNo, 2);
    ed.record.insert(s("分类号"), s("K825"));
    ed.classNoLeft();
    // K825 holds no titles yet, so serial 1 is proposed.
    QCOMPARE(ed.record.value(s("索书号")).toString(), s("K825/1"));
    ed.record.insert(s("分类号"), s("I246.5"));
    ed.classNoLeft();
    QCOMPARE(ed.record.value(s("种次号")).toInt(), 2);
    QCOMPARE(ed.record.value(s("索书号")).toString(), s("I246.5/2"));
    // The restored serial counts as the copy's own rather than an automatic one.
    QVERIFY(!ed.serialIsAutomatic());
    // Saving the edit rewrites the same row, nothing added.
    QVERIFY(ed.save());
    // Still two rows: saving an edit updates row id in place.
    QCOMPARE(bookCount(t), 2);
    QCOMPARE(t.db().scalar(s("select 索书号 from 图书资料 where ID=?"), {id}).toString(), s("I246.5/2"));
}

void TestBookEditor::serialBoxTakesPositiveNumbers_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("call");
    // Each row gives the class, the typed serial, whether seqNoLeft accepts it and the call number
    // left afterwards. A refused entry leaves the serial 1 proposed by classNoLeft, and with no
    // class even a blank serial is accepted.
    QTest::newRow("plain") << s("I247") << s("7") << true << s("I247/7");
    QTest::newRow("leading zeros") << s("I247") << s("007") << true << s("I247/7");
    QTest::newRow("blanks around") << s("I247") << s(" 12 ") << true << s("I247/12");
    QTest::newRow("letters") << s("I247") << s("7a") << false << s("I247/1");
    QTest::newRow("blank with a class") << s("I247") << s("") << false << s("I247/1");
    QTest::newRow("zero") << s("I247") << s("0") << false << s("I247/1");
    QTest::newRow("negative") << s("I247") << s("-3") << false << s("I247/1");
    QTest::newRow("blank without a class") << s("") << s("") << true << s("");
}

void TestBookEditor::serialBoxTakesPositiveNumbers()
{
    QFETCH(QString, cls);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, call);
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    ed.beginAdd();
    ed.record.insert(s("图书名称"), s("围城"));
    ed.record.insert(s("分类号"), cls);
    ed.classNoLeft();
    QCOMPARE(ed.seqNoLeft(typed), accepted);
    QCOMPARE(ed.record.value(s("索书号")).toString(), call);
    // Each refusal raises a warning, and each acceptance raises no message.
    QCOMPARE(t.sink.lastKind(), accepted ? RecordingSink::Nothing : RecordingSink::Warning);
}

void TestBookEditor::saveWithoutLeavingTheClassBox()
{
    // A key that saves while the class box still has the focus: the call
    // number is made all the same.
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    QVERIFY(addBook(ed, s("围城"), s("I246.5"), QString()));
    ed.beginAdd();
    ed.record.insert(s("图书名称"), s("边城"));
    ed.record.insert(s("分类号"), s("I246.5"));
    // No classNoLeft call precedes this save, so save must work out the call number itself; 边城
    // follows 围城 with serial 2.
    QVERIFY(ed.save());
    QCOMPARE(t.db().scalar(s("select 索书号 from 图书资料 where 图书名称=?"), {s("边城")}).toString(), s("I246.5/2"));
}

void TestBookEditor::serialTakenAtAnotherDeskMeanwhile()
{
    // Two desks cataloguing two new titles of one class: both proposed
    // serial 2 when the class box was left; the second save takes 3 and says so.
    QANDOR_TESTDB(t);
    t.createDelivered();
    // A second connection to the same database plays the other desk.
    std::unique_ptr<Database> other = t.openSecondConnection();
    QVERIFY(other);
    RecordingSink otherSink;
    BookEditorLogic desk1(t.db(), t.sink, {true, 5});
    BookEditorLogic desk2(*other, otherSink, {true, 5});
    QVERIFY(addBook(desk1, s("围城"), s("I246.5"), QString()));
    // Neither desk has saved yet, so both see only 围城 in the class and propose serial 2.
    for (BookEditorLogic *ed : {&desk1, &desk2}) {
        ed->beginAdd();
        ed->record.insert(s("图书编号"), ed == &desk1 ? s("B0101") : s("B0102"));
        ed->record.insert(s("图书名称"), ed == &desk1 ? s("边城") : s("呐喊"));
        ed->record.insert(s("分类号"), s("I246.5"));
        ed->classNoLeft();
        QCOMPARE(ed->record.value(s("索书号")).toString(), s("I246.5/2"));
    }
    // desk2 saves first and takes serial 2; desk1 then finds it taken and moves to 3, with an
    // information message naming the new call number. The three distinct call numbers are /1, /2
    // and /3.
    QVERIFY(desk2.save());
    t.sink.clear();
    QVERIFY(desk1.save());
    QCOMPARE(desk1.record.value(s("索书号")).toString(), s("I246.5/3"));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Information);
    QVERIFY(t.sink.lastText().contains(s("I246.5/3")));
    QCOMPARE(t.db().scalar(s("select count(distinct 索书号) from 图书资料")).toInt(), 3);

    // A typed serial that another title already has is saved only when the
    // operator agrees.
    desk1.beginAdd();
    desk1.record.insert(s("图书编号"), s("B0103"));
    desk1.record.insert(s("图书名称"), s("彷徨"));
    desk1.record.insert(s("分类号"), s("I246.5"));
    desk1.classNoLeft();
    QVERIFY(desk1.seqNoLeft(s("2")));
    t.sink.clear();
    // The queued false answers the yes/no question that save raises about the taken serial, so
    // nothing is written; the question names 呐喊, the title that holds serial 2.
    t.sink.answers.enqueue(false);
    QVERIFY(!desk1.save());
    QCOMPARE(t.sink.lastKind(), RecordingSink::YesNo);
    QVERIFY(t.sink.lastText().contains(s("呐喊")));
    QCOMPARE(bookCount(t), 3);
}

void TestBookEditor::automaticNumberAndCopyPrior()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    // setToday fixes the date so the entry date and the batch are predictable; the batch is the
    // year and month digits of that date run together.
    ed.setToday(QDate(2024, 3, 9));
    QVERIFY(ed.beginAdd());
    QCOMPARE(ed.record.value(s("图书编号")).toString(), s("00001"));
    QCOMPARE(ed.record.value(s("入库时间")).toDate(), QDate(2024, 3, 9));
    QCOMPARE(ed.record.value(s("批次")).toString(), s("202403"));
    // Leaving the number box with only blanks refills it with the proposed number.
    ed.record.insert(s("图书编号"), s("  "));
    ed.bookNoLeft();
    QCOMPARE(ed.record.value(s("图书编号")).toString(), s("00001"));

    // Nothing saved yet: copy-previous leaves the record alone.
    ed.record.insert(s("图书名称"), s("围城"));
    // copyPrior returns false and changes nothing while this editor has no saved book to copy
    // from.
    QVERIFY(!ed.copyPrior());
    QCOMPARE(ed.record.value(s("图书名称")).toString(), s("围城"));

    ed.record.insert(s("分类号"), s("I246.5"));
    ed.record.insert(s("出版社"), s("人民文学出版社"));
    ed.classNoLeft();
    QVERIFY(ed.save());
    // continueAfterSave prepares the next record: the number steps to 00002 and the typed fields
    // are cleared.
    QVERIFY(ed.continueAfterSave());
    QCOMPARE(ed.record.value(s("图书编号")).toString(), s("00002"));
    QVERIFY(ed.record.value(s("图书名称")).toString().isEmpty());
    // The copy brings over the previous book's fields, including its call number, but keeps the
    // new book number.
    QVERIFY(ed.copyPrior());
    QCOMPARE(ed.record.value(s("图书名称")).toString(), s("围城"));
    QCOMPARE(ed.record.value(s("出版社")).toString(), s("人民文学出版社"));
    QCOMPARE(ed.record.value(s("索书号")).toString(), s("I246.5/1"));
    QCOMPARE(ed.record.value(s("图书编号")).toString(), s("00002"));

    // Rule off: no number is proposed.
    BookEditorLogic manual(t.db(), t.sink, {false, 5});
    QVERIFY(!manual.beginAdd());
    QVERIFY(manual.record.value(s("图书编号")).toString().isEmpty());
}

void TestBookEditor::recallByIsbn()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    const QByteArray pic = samplePicture(24, 30);
    // The standard ISBN is typed in 10-digit form, and save stores the 13-digit form in the ISBN
    // column: the 978 prefix plus a recomputed check digit.
    QVERIFY(addBook(ed, s("红楼梦"), s("I242.4"), s("7-5063-2512-8"), pic));
    QCOMPARE(t.db().scalar(s("select ISBN from 图书资料")).toString(), s("9787506325127"));

    BookEditorLogic next(t.db(), t.sink, {true, 5});
    next.beginAdd();
    // "No": nothing changes, and the question comes again next time.
    t.sink.answers.enqueue(false);
    next.record.insert(s("标准ISBN"), s("9787506325127"));
    QCOMPARE(next.recallByIsbn(), BookEditorLogic::Recall::Nothing);
    QVERIFY(next.record.value(s("图书名称")).toString().isEmpty());
    // The single entry is the declined question.
    QCOMPARE(t.sink.entries.size(), 1);
    // The 13-digit form finds the copy through its ISBN column.
    QCOMPARE(next.recallByIsbn(), BookEditorLogic::Recall::Recalled);
    QCOMPARE(t.sink.entries.size(), 2);
    QCOMPARE(t.sink.lastText(), s("从库中检索到拥有相同ISBN号的图书资料，是否调用其相关信息？"));
    QCOMPARE(next.record.value(s("图书名称")).toString(), s("红楼梦"));
    QCOMPARE(next.record.value(s("标准ISBN")).toString(), s("7-5063-2512-8"));
    QCOMPARE(next.record.value(s("作者信息")).toString(), s("曹雪芹"));
    QCOMPARE(next.record.value(s("定价")).value<Money>(), Money::fromFen(4550));
    QCOMPARE(next.record.value(s("图片")).toByteArray(), pic);
    // Same title, class and standard ISBN: the stored call number.
    QCOMPARE(next.record.value(s("索书号")).toString(), s("I242.4/1"));
    // LastRecalledTitle stores the recalled title so that the title recall which follows can
    // recognise it and stay silent.
    QCOMPARE(next.LastRecalledTitle, s("红楼梦"));

    // After a recall the title recall stays quiet.
    QCOMPARE(next.recallByTitle(), BookEditorLogic::Recall::Nothing);
    QCOMPARE(t.sink.entries.size(), 2);
}

void TestBookEditor::recallByTitleSuppressesIsbnRecall()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    QVERIFY(addBook(ed, s("围城"), s("I246.5"), s("7-111-07127-1")));
    QVERIFY(addBook(ed, s("边城"), s("I246.5"), s("9787020002207")));

    BookEditorLogic next(t.db(), t.sink, {true, 5});
    next.beginAdd();
    next.record.insert(s("图书名称"), s("围城"));
    QCOMPARE(next.recallByTitle(), BookEditorLogic::Recall::Recalled);
    QCOMPARE(t.sink.lastText(), s("从库中检索到拥有相同名称的图书资料，是否调用其相关信息？"));
    // The title recall also copies the stored copy's standard ISBN.
    QCOMPARE(next.record.value(s("标准ISBN")).toString(), s("7-111-07127-1"));
    QCOMPARE(next.record.value(s("索书号")).toString(), s("I246.5/1"));
    // The title recall does not copy the 13-digit form.
    QVERIFY(next.record.value(s("ISBN")).toString().isEmpty());
    const int asked = t.sink.entries.size();
    // Leaving the ISBN box with the recalled ISBN restores the previous
    // book (none yet) instead of asking again.
    QCOMPARE(next.recallByIsbn(), BookEditorLogic::Recall::Nothing);
    QCOMPARE(t.sink.entries.size(), asked);
    // A title not in the catalogue says nothing.
    next.record.insert(s("图书名称"), s("不存在的书"));
    QCOMPARE(next.recallByTitle(), BookEditorLogic::Recall::Nothing);
    QCOMPARE(t.sink.entries.size(), asked);
}

void TestBookEditor::isbnWarningCanBeOverridden()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    ed.beginAdd();
    ed.record.insert(s("标准ISBN"), s("7-111-07127-1"));
    // 7-111-07127-1 has a correct ISBN-10 check digit and passes silently; the next number ends in
    // a wrong check digit and raises a question.
    QVERIFY(ed.confirmIsbn());
    QVERIFY(t.sink.entries.isEmpty());

    ed.record.insert(s("标准ISBN"), s("7-111-07127-2"));
    t.sink.answers.enqueue(false);
    // After the declined question, the next call asks again and is accepted, and from then on that
    // number is not questioned.
    QVERIFY(!ed.confirmIsbn());
    QCOMPARE(t.sink.entries.size(), 1);
    QVERIFY(t.sink.lastText().contains(s("7-111-07127-2")));
    QCOMPARE(t.sink.lastKind(), RecordingSink::YesNo);
    QVERIFY(ed.confirmIsbn()); // the operator keeps it
    QVERIFY(ed.confirmIsbn()); // and is not asked again for it
    QCOMPARE(t.sink.entries.size(), 2);
    // The typed number is stored as typed.
    ed.record.insert(s("图书名称"), s("某书"));
    // save does not ask about the ISBN again and stores it exactly as typed.
    QVERIFY(ed.save());
    QCOMPARE(t.db().scalar(s("select 标准ISBN from 图书资料")).toString(), s("7-111-07127-2"));
}

void TestBookEditor::volumesSaveInOneGo_data()
{
    // mode is a Volumes value, and count feeds both numSet and samesSet; numbers and titles are
    // the expected rows in number order. Two and Three add 上/中/下卷, Num adds 第n卷, Sames repeats the
    // title, and a count of 1 is raised to 2.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("titles");
    using V = BookEditorLogic::Volumes;
    QTest::newRow("two volumes") << int(V::Two) << 0 << QStringList{s("00007"), s("00008")}
                                 << QStringList{s("史记(上卷)"), s("史记(下卷)")};
    QTest::newRow("three volumes") << int(V::Three) << 0 << QStringList{s("00007"), s("00008"), s("00009")}
                                   << QStringList{s("史记(上卷)"), s("史记(中卷)"), s("史记(下卷)")};
    QTest::newRow("four volumes") << int(V::Num) << 4
                                  << QStringList{s("00007"), s("00008"), s("00009"), s("00010")}
                                  << QStringList{s("史记(第1卷)"), s("史记(第2卷)"), s("史记(第3卷)"), s("史记(第4卷)")};
    QTest::newRow("three copies") << int(V::Sames) << 3
                                                            << QStringList{s("00007"), s("00008"), s("00009")}
                                                            << QStringList{s("史记"), s("史记"), s("史记")};
    QTest::newRow("count below 2 becomes 2") << int(V::Sames) << 1 << QStringList{s("00007"), s("00008")}
                                             << QStringList{s("史记"), s("史记")};
}

void TestBookEditor::volumesSaveInOneGo()
{
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, titles);
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    ed.beginAdd();
    ed.record.insert(s("图书编号"), s("00007"));
    ed.record.insert(s("图书名称"), s("史记"));
    ed.record.insert(s("分类号"), s("K204.2"));
    ed.classNoLeft();
    ed.volumes = BookEditorLogic::Volumes(mode);
    ed.numSet = count;
    ed.samesSet = count;
    // One save writes every row, numbered on from 00007, all with the call number K204.2/1 and the
    // state 在馆.
    QVERIFY(ed.save());
    QCOMPARE(ed.lastSavedIds().size(), numbers.size());
    QSqlQuery q = t.db().exec(s("select 图书编号,图书名称,索书号,状态 from 图书资料 order by 图书编号"));
    for (int i = 0; i < numbers.size(); ++i) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), numbers.at(i));
        QCOMPARE(q.value(1).toString(), titles.at(i));
        QCOMPARE(q.value(2).toString(), s("K204.2/1"));
        QCOMPARE(q.value(3).toString(), s("在馆"));
    }
    QVERIFY(!q.next());
}

void TestBookEditor::takenNumberRefusesWholeSeries()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    // An empty class and ISBN are accepted; this book takes 00001.
    QVERIFY(addBook(ed, s("甲"), QString(), QString())); // 00001
    // This row is inserted directly, bypassing the editor, and the next proposal steps past the
    // highest number to 00004.
    t.db().exec(s("insert into 图书资料 (图书编号,图书名称) values (?,?)"), {s("00003"), s("乙")});

    ed.beginAdd();
    QCOMPARE(ed.record.value(s("图书编号")).toString(), s("00004"));
    ed.record.insert(s("图书编号"), s("00002"));
    ed.record.insert(s("图书名称"), s("丙"));
    ed.volumes = BookEditorLogic::Volumes::Three; // 00002, 00003 (taken), 00004
    // Three volumes from 00002 need 00002 to 00004; 00003 is taken, so none of them is written and
    // the count stays 2.
    QVERIFY(!ed.save());
    QCOMPARE(t.sink.lastText(), s("图书编号为[00003]的图书已经存在，请重新输入！"));
    QCOMPARE(bookCount(t), 2);

    // A number that cannot be stepped is refused before anything is written.
    ed.record.insert(s("图书编号"), s("A-1"));
    // Three volumes are still selected, and "A-1" is not all digits, so it cannot be stepped to
    // make the following numbers.
    QVERIFY(!ed.save());
    QVERIFY(t.sink.lastText().contains(s("不是纯数字")));
    QCOMPARE(bookCount(t), 2);

    // Required fields.
    ed.volumes = BookEditorLogic::Volumes::Single;
    // A number made only of blanks counts as empty; the title check follows it.
    ed.record.insert(s("图书编号"), s(" "));
    QVERIFY(!ed.save());
    QCOMPARE(t.sink.lastText(), s("图书编号不能为空值!"));
    ed.record.insert(s("图书编号"), s("00009"));
    ed.record.insert(s("图书名称"), s("  "));
    QVERIFY(!ed.save());
    QCOMPARE(t.sink.lastText(), s("图书名称不能为空值!"));
    QCOMPARE(bookCount(t), 2);
}

void TestBookEditor::hostileTextInEveryField_data()
{
    // Each row carries quotes, a percent sign, an underscore, an SQL comment or backslashes, to
    // show the texts are stored and matched literally.
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << s("O'Brien");
    QTest::newRow("double quote and percent") << s("\"100%\" 中_文");
    QTest::newRow("comment and statement") << s("x'; drop table 图书资料; --");
    QTest::newRow("backslash") << s("C:\\书\\'");
}

void TestBookEditor::hostileTextInEveryField()
{
    QFETCH(QString, text);
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    ed.beginAdd();
    const QString number = ed.record.value(s("图书编号")).toString();
    // Dates, money, integers, pictures and the book number are skipped; every other column gets
    // the text with its own name appended, so each column's value is distinct.
    for (const QString &c : BookEditorLogic::columns()) {
        if (EditorRecords::isDateColumn(c) || EditorRecords::isMoneyColumn(c) || EditorRecords::isIntColumn(c)
            || EditorRecords::isPictureColumn(c) || c == s("图书编号"))
            continue;
        ed.record.insert(c, QString(text + c));
    }
    ed.classNoLeft();
    QVERIFY(ed.save());
    QCOMPARE(bookCount(t), 1);
    QSqlQuery q = t.db().exec(s("select * from 图书资料 where 图书编号=?"), {number});
    QVERIFY(q.next());
    const EditorRecord back = EditorRecords::readRow(q, BookEditorLogic::columns());
    // Every column reads back equal to the record, including the columns filled by beginAdd and
    // classNoLeft.
    for (const QString &c : BookEditorLogic::columns())
        QCOMPARE(back.value(c), ed.record.value(c));

    // The recalls find the hostile texts again.
    BookEditorLogic next(t.db(), t.sink, {true, 5});
    next.beginAdd();
    next.record.insert(s("图书名称"), QString(text + s("图书名称")));
    // A title recall with the hostile title matches the stored copy exactly.
    QCOMPARE(next.recallByTitle(), BookEditorLogic::Recall::Recalled);
    QCOMPARE(next.record.value(s("索书号")).toString(), ed.record.value(s("索书号")).toString());
}

void TestBookEditor::editorDialogPictureRoundTrip()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    const QString file = dir.filePath(s("封面.jpg"));
    // The 480×500 cover is stored at 240×300, as the check after the save shows.
    QImage big(480, 500, QImage::Format_RGB32);
    big.fill(Qt::red);
    QVERIFY(big.save(file, "JPG"));

    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    ctx.treeFile = dir.filePath(s("BFA.dat"));
    {
        BookEditorDialog dlg(ctx);
        QVERIFY(dlg.startAdd());
        QCOMPARE(dlg.windowTitle(), s("添加图书信息"));
        QCOMPARE(dlg.findChild<QLineEdit *>(s("Book_NO"))->text(), s("00001"));
        QVERIFY(dlg.loadPictureFile(file));
        dlg.findChild<QLineEdit *>(s("Book_ISBN"))->setText(s("7-111-07127-1"));
        // The Exit handlers are called directly, as leaving each box would call them; the class
        // goes last, so the call number TP393/1 reflects the ISBN and title already set.
        dlg.Book_ISBNExit();
        dlg.findChild<QLineEdit *>(s("Book_Name"))->setText(s("计算机网络"));
        dlg.Book_NameExit();
        dlg.findChild<QLineEdit *>(s("Book_TypeNO"))->setText(s("TP393"));
        dlg.Book_TypeNOExit();
        QCOMPARE(dlg.findChild<QLineEdit *>(s("Book_Index"))->text(), s("TP393/1"));
        // The price text "39.80" is stored as 3980 fen.
        dlg.findChild<QLineEdit *>(s("Book_Price"))->setText(s("39.80"));
        QVERIFY(dlg.saveAndContinue());
        // The next record is prepared as on opening.
        QCOMPARE(dlg.findChild<QLineEdit *>(s("Book_NO"))->text(), s("00002"));
        QVERIFY(dlg.findChild<QLineEdit *>(s("Book_Name"))->text().isEmpty());
    }
    // The whole add ran without a single message.
    QVERIFY(t.sink.entries.isEmpty());
    QSqlQuery q = t.db().exec(s("select 图片,定价,索书号 from 图书资料"));
    QVERIFY(q.next());
    QImage stored;
    QVERIFY(stored.loadFromData(q.value(0).toByteArray()));
    // The stored picture is 240×300, half the loaded cover's size in each direction.
    QCOMPARE(stored.size(), QSize(240, 300));
    QCOMPARE(Money::fromVariant(q.value(1)), Money::fromFen(3980));

    // A second copy recalled by ISBN brings the cover along.
    BookEditorDialog dlg(ctx);
    dlg.startAdd();
    dlg.findChild<QLineEdit *>(s("Book_ISBN"))->setText(s("7-111-07127-1"));
    dlg.Book_ISBNExit();
    QCOMPARE(dlg.findChild<QLineEdit *>(s("Book_Name"))->text(), s("计算机网络"));
    // The ISBN recall copied the cover too, so the second copy is saved with a picture.
    QVERIFY(dlg.logic().hasPicture());
    QVERIFY(dlg.saveAndClose());
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料 where 索书号=?"), {s("TP393/1")}).toInt(), 2);
    QCOMPARE(t.db().scalar(s("select count(*) from 图书资料 where 图片 is not null")).toInt(), 2);
    dlg.clearPicture();
    QVERIFY(!dlg.logic().hasPicture());
    // Clearing a picture that is already empty reports a message instead of doing nothing
    // silently.
    dlg.clearPicture();
    QCOMPARE(t.sink.lastText(), s("当前图片已经为已经为空！"));
}

void TestBookEditor::editModeHidesAddOnlyControls()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    QVERIFY(addBook(ed, s("围城"), s("I246.5"), QString()));
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    BookEditorDialog dlg(ctx);
    QVERIFY(dlg.startEdit(ed.lastSavedIds().value(0)));
    QCOMPARE(dlg.windowTitle(), s("修改当前选中的图书信息"));
    // In edit mode the volume and parameter groups and the save-and-continue button are hidden,
    // since they only apply when adding.
    QVERIFY(dlg.findChild<QGroupBox *>(s("NumGroup"))->isHidden());
    QVERIFY(dlg.findChild<QGroupBox *>(s("ParameterGroup"))->isHidden());
    QVERIFY(dlg.findChild<QPushButton *>(s("SaveAndContinu"))->isHidden());
    QCOMPARE(dlg.findChild<QLineEdit *>(s("Book_Name"))->text(), s("围城"));
    // The online lookup is offered in edit mode too.
    QVERIFY(dlg.findChild<QPushButton *>(s("FindButton"))->isEnabled());
    QVERIFY(dlg.findChild<QPushButton *>(s("FindPicButton"))->isEnabled());
    // Spin boxes hold 2..99.
    auto *numSet = dlg.findChild<QSpinBox *>(s("NumSet"));
    // Values outside the range are clamped to 2 and 99.
    numSet->setValue(1);
    QCOMPARE(numSet->value(), 2);
    numSet->setValue(150);
    QCOMPARE(numSet->value(), 99);
    // The volume boxes exclude each other.
    dlg.findChild<QCheckBox *>(s("CheckTwo"))->setChecked(true);
    // Checking CheckNum unchecks CheckTwo and enables NumSet; unchecking it disables NumSet and
    // resets it to 2 from the clamped 99.
    dlg.findChild<QCheckBox *>(s("CheckNum"))->setChecked(true);
    QVERIFY(!dlg.findChild<QCheckBox *>(s("CheckTwo"))->isChecked());
    QVERIFY(numSet->isEnabled());
    dlg.findChild<QCheckBox *>(s("CheckNum"))->setChecked(false);
    QVERIFY(!numSet->isEnabled());
    QCOMPARE(numSet->value(), 2);
}

void TestBookEditor::closingWithFocusInABox()
{
    // The box holding the focus reports leaving while the window is being
    // destroyed; that must reach no handler.
    QANDOR_TESTDB(t);
    t.createDelivered();
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    auto *dlg = new BookEditorDialog(ctx);
    dlg->startAdd();
    dlg->show();
    // The window must be active for setFocus to take effect, and processEvents delivers the focus
    // change before the text is typed.
    QApplication::setActiveWindow(dlg);
    auto *name = dlg->findChild<QLineEdit *>(s("Book_Name"));
    name->setFocus();
    QCoreApplication::processEvents();
    name->setText(s("围城"));
    // Deleting with the focus in the name box sends a focus-out during destruction; the checks
    // show it raised no message and saved no book.
    delete dlg;
    QVERIFY(t.sink.entries.isEmpty());
    QCOMPARE(bookCount(t), 0);
}

void TestBookEditor::isbnFollowsTheStandardNumber()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    t.sink.defaultAnswer = true;
    QVERIFY(addBook(ed, s("红楼梦"), s("I242"), s("7-5063-2512-8")));
    auto isbnOf = [&] { return t.db().scalar(s("select ISBN from 图书资料")).toString(); };
    QCOMPARE(isbnOf(), s("9787506325127"));
    // Edited: the desk finds the book under its new number only.
    const qint64 id = t.db().scalar(s("select id from 图书资料")).toLongLong();
    QVERIFY(ed.beginEdit(id));
    ed.record.insert(s("标准ISBN"), s("7-111-07127-1"));
    QVERIFY(ed.save());
    // Saving an edited standard ISBN recomputes the ISBN column from it.
    QCOMPARE(isbnOf(), s("9787111071273"));
    // Cleared: no stale number left behind.
    QVERIFY(ed.beginEdit(id));
    ed.record.insert(s("标准ISBN"), QString());
    QVERIFY(ed.save());
    // A cleared standard ISBN leaves the ISBN column empty too.
    QCOMPARE(isbnOf(), QString());
}

void TestBookEditor::typedPricesAndDates_data()
{
    // A unit is a ten-thousandth of a yuan: 12.5 becomes 125000 and 0.1250 becomes 1250.
    // Full-width digits, 元 and ￥ are accepted, and dates may use "-", "/" or 年月日. A refused row
    // names the field that is rejected.
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("inDate");
    QTest::addColumn<QString>("refusedField"); // empty: saved
    QTest::addColumn<qint64>("storedUnits");
    QTest::addColumn<QDate>("storedDate");
    QTest::newRow("yuan sign after") << s("12.5元") << s("2024-1-5") << QString() << qint64(125000) << QDate(2024, 1, 5);
    QTest::newRow("slashes, four decimals") << s("￥0.1250") << s("2024/01/05") << QString() << qint64(1250) << QDate(2024, 1, 5);
    QTest::newRow("chinese date") << s("３９.８") << s("2024年3月1日") << QString() << qint64(398000) << QDate(2024, 3, 1);
    QTest::newRow("price unreadable") << s("十二元") << s("2024-01-05") << s("定价") << qint64(0) << QDate();
    QTest::newRow("date unreadable") << s("12") << s("2024-13-45") << s("入库时间") << qint64(0) << QDate();
}

void TestBookEditor::typedPricesAndDates()
{
    QFETCH(QString, price);
    QFETCH(QString, inDate);
    QFETCH(QString, refusedField);
    QFETCH(qint64, storedUnits);
    QFETCH(QDate, storedDate);
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    ctx.treeFile = dir.filePath(s("BFA.dat"));
    BookEditorDialog dlg(ctx);
    QVERIFY(dlg.startAdd());
    dlg.findChild<QLineEdit *>(s("Book_Name"))->setText(s("围城"));
    dlg.findChild<QLineEdit *>(s("Book_Price"))->setText(price);
    dlg.findChild<QLineEdit *>(s("Book_InDate"))->setText(inDate);
    if (!refusedField.isEmpty()) {
        QVERIFY(!dlg.saveAndClose());
        // The refusal message puts the field's name in square brackets.
        QVERIFY2(t.sink.lastText().contains(s("[") + refusedField + s("]")), qPrintable(t.sink.lastText()));
        QCOMPARE(bookCount(t), 0);
        // What was typed stays for the operator to mend.
        QCOMPARE(dlg.findChild<QLineEdit *>(s("Book_Price"))->text(), price);
        return;
    }
    QVERIFY2(dlg.saveAndClose(), qPrintable(t.sink.lastText()));
    QSqlQuery q = t.db().exec(s("select 定价,入库时间,id from 图书资料"));
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(0)).units(), storedUnits);
    QCOMPARE(toDate(q.value(1)), storedDate);
    const qint64 id = q.value(2).toLongLong();
    // finish releases the query before the edit dialog uses the database.
    q.finish();

    // Opened again and saved unchanged: the price is exactly what it was.
    BookEditorDialog edit(ctx);
    QVERIFY(edit.startEdit(id));
    QVERIFY(edit.saveAndClose());
    // Loading and saving again loses none of the four decimals; for example, 0.1250 stays 1250
    // units.
    QCOMPARE(Money::fromVariant(t.db().scalar(s("select 定价 from 图书资料"))).units(), storedUnits);
}

void TestBookEditor::escapeAsksOnlyAfterChanges_data()
{
    // The columns are those fetched below: editing, the box to type into (none when empty), the
    // answer to give, whether a question is expected and whether the window closes. An untouched
    // window closes without asking, and after typing a "no" keeps it open.
    addEscapeColumns();
    QTest::newRow("new, untouched") << false << QString() << true << false << true;
    QTest::newRow("existing, untouched") << true << QString() << true << false << true;
    QTest::newRow("title typed, kept") << false << s("Book_Name") << false << true << false;
    QTest::newRow("title typed, thrown away") << false << s("Book_Name") << true << true << true;
    QTest::newRow("date typed, kept") << true << s("Book_InDate") << false << true << false;
}

void TestBookEditor::escapeAsksOnlyAfterChanges()
{
    QFETCH(bool, editing);
    QFETCH(QString, typeInto);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    ctx.treeFile = dir.filePath(s("BFA.dat"));
    BookEditorLogic ed(t.db(), t.sink, {true, 5});
    QVERIFY(addBook(ed, s("红楼梦"), s("I242"), QString()));
    const qint64 id = t.db().scalar(s("select id from 图书资料")).toLongLong();
    t.sink.clear();

    BookEditorDialog dlg(ctx);
    QVERIFY(editing ? dlg.startEdit(id) : dlg.startAdd());
    pressEscape(dlg, t.sink, typeInto, answer, asked, closed);
    // pressEscape checks with QtTest macros of its own, so its failure has to end this slot here.
    if (QTest::currentTestFailed())
        return;
    // No path writes a row: only the book added above remains.
    QCOMPARE(bookCount(t), 1);
}

void TestBookEditor::numberedAfterImportedNumbers()
{
    // Books came in with numbers of another form: 新增图书 still proposes
    // the next number of the rule's form, without an error.
    QANDOR_TESTDB(t);
    t.createDelivered();
    QTemporaryDir dir;
    CatalogueContext ctx;
    ctx.database = &t.db();
    ctx.sink = &t.sink;
    ctx.treeFile = dir.filePath(s("BFA.dat"));
    // U0001 and U0002 are not all digits, so the proposal steps from 00041, the highest numeric
    // number, to 00042.
    for (const QString &n : {s("00041"), s("U0001"), s("U0002")})
        t.db().exec(s("insert into 图书资料 (图书编号,图书名称) values (?,?)"), {n, s("旧书")});
    BookEditorDialog dlg(ctx);
    QVERIFY(dlg.startAdd());
    QCOMPARE(dlg.findChild<QLineEdit *>(s("Book_NO"))->text(), s("00042"));
    // Not a single message is raised, not even a warning about the non-numeric numbers.
    QCOMPARE(t.sink.texts(), QStringList{});
}

QTEST_MAIN(TestBookEditor)
#include "tst_bookeditor.moc"
