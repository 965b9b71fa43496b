/*
 * Checks the reader-card feature: the settings logic and dialog that keep the card title and back
 * text in the one SysParameter row, and printReaderCards, which lays the readers of a grid page
 * onto a sheet of cards. The helpers in the anonymous namespace insert readers with various photo
 * bytes, build the page a grid would hand over, and move a card part given in millimetres to where
 * card N sits on the sheet. Each print test writes the LabelDocument handed to its callback as a
 * PDF. It then checks that PDF by rasterised pixels, decoded barcodes and extracted text, so it
 * first requires the PDF tools.
 */
#include "readers/cardsettings.h"
#include "readers/readercards.h"
#include "readers/readermanagerscreen.h"
#include "support/pdfcheck.h"
#include "support/testdb.h"
#include "widgets/datagrid.h"

#include <QAction>
#include <QBuffer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

namespace {
// Every SQL string and expected text here holds Chinese, so each literal goes through UTF-8
// decoding.
QString s(const char *t) { return QString::fromUtf8(t); }

// The settings logic is meant to keep exactly one row; this count is what the tests compare
// against 1. It reads the first result row without checking next().
int parameterRows(Database &db)
{
    QSqlQuery q = db.exec(s("select count(*) from SysParameter"));
    q.next();
    return q.value(0).toInt();
}

// A solid dark picture, so the printed photo area samples dark (grey below 120), unlike the white
// placeholder. It is encoded as JPEG bytes, as a stored photo column would hold them.
QByteArray redJpeg()
{
    QImage img(100, 125, QImage::Format_RGB32);
    img.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return bytes;
}

// Every reader is inserted as active and of the student type. The photo argument varies so that
// each case can be hit: real image bytes, a null byte array, bytes that are no picture, or an
// empty array.
void addReader(Database &db, const QString &number, const QString &name, const QVariant &photo)
{
    db.exec(s("insert into 读者资料 (状态,编号,姓名,性别,类型,照片) values (?,?,?,?,?,?)"),
            {s("正常"), number, name, s("男"), s("学生"), photo});
}

// The page lists five columns with ID first and keyColumn 0, in ID order, so cards print in
// insertion order.
PageRows readerPage(Database &db)
{
    PageRows page;
    page.columns = QStringList{s("ID"), s("编号"), s("姓名"), s("性别"), s("类型")};
    QSqlQuery q = db.exec(s("select ID,编号,姓名,性别,类型 from 读者资料 order by ID"));
    while (q.next())
        page.rows.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
    page.keyColumn = 0;
    return page;
}

// The card of `index` on its page, moved to the band it is printed in.
QRectF onCard(const QRectF &partMm, int index)
{
    // Only y moves: card i sits i label heights below firstMm, so index 4 is four heights down and
    // every card shares firstMm's x.
    const LabelTemplate t = CardLayout::page();
    return partMm.translated(t.firstMm.x(), t.firstMm.y() + index * t.labelMm.height());
}
} // namespace

// Each slot builds its own database through QANDOR_TESTDB, so no slot sees rows another wrote.
class TestReaderCards : public QObject {
    Q_OBJECT
private slots:
    void emptyParameterTableGetsOneRowWithDefaults();
    void saveTrimsTitleKeepsBackTextAndReloads();
    void saveOfAVanishedRowFails();
    void settingsDialogShowsTheRow();
    void cardsPrintWithPhotosPlaceholdersAndScannableNumbers();
    void fiveCardsAPageNoneSplit();
    void longNumbersNamesAndTheLibraryNamePrintWhole();
    void queryModeListPrintsTheSameCards();
};

// An emptied parameter table must get back exactly one row holding every default. The reload
// callback fires once for that, and later loads from this or a second connection add no row, call
// no reload and post no message.
void TestReaderCards::emptyParameterTableGetsOneRowWithDefaults()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    t.db().exec(s("delete from SysParameter"));
    int reloads = 0;
    // The third argument counts reloads; the counts below show it fires only when load lays the
    // missing row.
    CardSettingsLogic logic(t.db(), t.sink, [&] { ++reloads; });
    const auto texts = logic.load();
    QVERIFY(texts);
    QCOMPARE(texts->title, s("借书证"));
    QCOMPARE(texts->back, Schema::defaultCardBackInfor());
    QCOMPARE(parameterRows(t.db()), 1);
    QCOMPARE(reloads, 1);
    // Every other default is laid too.
    QSqlQuery q = t.db().exec(s("select PageSize,B_Length,AutoCreateReaderNum from SysParameter"));
    QVERIFY(q.next());
    // These columns are none of the card's texts; they show that load lays the full row, not just
    // the title and back text.
    QCOMPARE(q.value(0).toInt(), 100);
    QCOMPARE(q.value(1).toInt(), 5);
    QCOMPARE(q.value(2).toBool(), false);
    // Opened again (here or at another desk): still one row.
    auto other = t.openSecondConnection();
    QVERIFY(other);
    // This second logic has no reload callback, so only the first logic can move the counter.
    CardSettingsLogic again(*other, t.sink);
    QVERIFY(again.load());
    QVERIFY(logic.load());
    QCOMPARE(parameterRows(t.db()), 1);
    QCOMPARE(reloads, 1);
    QVERIFY(t.sink.entries.isEmpty());
}

// Save trims the title but keeps the back text byte for byte, including the leading spaces and the
// CRLF pairs. It reports success as Information and calls the reload once.
void TestReaderCards::saveTrimsTitleKeepsBackTextAndReloads()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    int reloads = 0;
    CardSettingsLogic logic(t.db(), t.sink, [&] { ++reloads; });
    QVERIFY(logic.load());
    // The leading and trailing blanks and the blank line are there to show that the back text,
    // unlike the title, is not trimmed.
    const QString back = s("   读者须知\r\n\r\n1．凭证借书。 ");
    QVERIFY(logic.save(s("  城东图书室借书证 "), back));
    QCOMPARE(t.sink.lastText(), s("数据保存成功！"));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Information);
    QCOMPARE(reloads, 1);
    const CardTexts stored = readCardTexts(t.db());
    QCOMPARE(stored.title, s("城东图书室借书证"));
    QCOMPARE(stored.back, back);
    QCOMPARE(parameterRows(t.db()), 1);
}

// When the row vanishes between load and save, save must fail with the error message. It must not
// lay a new row, and it must not call the reload.
void TestReaderCards::saveOfAVanishedRowFails()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    int reloads = 0;
    CardSettingsLogic logic(t.db(), t.sink, [&] { ++reloads; });
    QVERIFY(logic.load());
    t.db().exec(s("delete from SysParameter"));
    QVERIFY(!logic.save(s("新标题"), QString()));
    QCOMPARE(t.sink.lastText(), s("数据保存时发生错误，请检查数据输入是否合法！"));
    QCOMPARE(t.sink.lastKind(), RecordingSink::Error);
    QCOMPARE(reloads, 0);
    // Zero rows shows that the failed save inserted nothing in its place.
    QCOMPARE(parameterRows(t.db()), 0);
}

// Opening the dialog on an empty table shows the defaults, and Cancel saves nothing. Saving stores
// the edited title and the back text with its line ends as CRLF, and still keeps a single row.
void TestReaderCards::settingsDialogShowsTheRow()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    t.db().exec(s("delete from SysParameter"));
    {
        CardSettingsDialog dialog(t.db(), t.sink, {});
        QCOMPARE(dialog.objectName(), s("frmRentCardPrintInforSet"));
        QCOMPARE(dialog.windowTitle(), s("借书证打印相关信息设置"));
        QCOMPARE(dialog.findChild<QLineEdit *>(s("TitleEdit"))->text(), s("借书证"));
        // The back text shows its lines and the leading spaces.
        QVERIFY(dialog.findChild<QPlainTextEdit *>(s("BackInforEdit"))->toPlainText().contains(s("\n                 使用说明\n")));
        dialog.reject(); // cancel writes nothing
    }
    QCOMPARE(readCardTexts(t.db()).title, s("借书证"));
    CardSettingsDialog dialog(t.db(), t.sink, {});
    dialog.findChild<QLineEdit *>(s("TitleEdit"))->setText(s("新馆借书证"));
    dialog.findChild<QPlainTextEdit *>(s("BackInforEdit"))->setPlainText(s("第一行\n  第二行"));
    // save() both writes and accepts the dialog, as the result check shows.
    dialog.save();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(readCardTexts(t.db()).title, s("新馆借书证"));
    // The plain-text editor gives "\n"; storage holds "\r\n", so save converts each line end.
    QCOMPARE(readCardTexts(t.db()).back, s("第一行\r\n  第二行"));
    QCOMPARE(parameterRows(t.db()), 1);
}

// Five readers go to print. The one whose number holds non-Latin characters cannot be a barcode;
// it is skipped and named, which leaves four cards. The photo area shows the picture or a
// placeholder, barcodes decode to the numbers, and a changed title applies on the next print.
void TestReaderCards::cardsPrintWithPhotosPlaceholdersAndScannableNumbers()
{
    QVERIFY(pdfToolsPresent());
    QANDOR_TESTDB(t);
    t.createDelivered();
    addReader(t.db(), s("0001"), s("张三"), redJpeg());
    // A typed null QByteArray, as against the empty QByteArray at the last reader and the
    // non-picture bytes at the third.
    addReader(t.db(), s("r2026-abc"), s("李四"), QVariant(QMetaType(QMetaType::QByteArray)));
    addReader(t.db(), s("0003"), s("王五"), QByteArray("not a picture"));
    addReader(t.db(), s("读者4"), s("赵六"), redJpeg());
    addReader(t.db(), s("R2026-0000123456"), s("钱七"), QByteArray());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(s("cards.pdf"));
    // The print is kept as a lambda because it runs again after the settings change. Its callback
    // insists on four cells before writing the PDF.
    auto print = [&] {
        return printReaderCards(t.db(), t.sink, readerPage(t.db()), {}, [&](const LabelDocument &doc) {
            QCOMPARE(doc.cellCount, 4);
            QVERIFY(doc.writePdf(pdf));
        });
    };
    QVERIFY(print());
    // Setting QANDOR_KEEP_PDF keeps a copy of the printed PDF for a look by eye; the temporary
    // directory is removed with the test.
    if (qEnvironmentVariableIsSet("QANDOR_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("QANDOR_KEEP_PDF"));
    // The reader whose number cannot be a barcode is left out and named.
    QCOMPARE(t.sink.entries.size(), 1);
    QVERIFY(t.sink.lastText().contains(s("读者4（赵六）")));

    // Millimetres become pixels as mm × dpi / 25.4; at 400 dpi, 25.4 mm is 400 pixels.
    const int dpi = 400;
    const QImage page = rasterisePage(pdf, 1, dpi);
    QCOMPARE(decodeBarcodes(page), (QStringList{s("0001"), s("0003"), s("R2026-0000123456"), s("r2026-abc")}));
    const QString text = pdfText(pdf);
    // The title and two mentions in the default back text, on each card.
    QCOMPARE(text.count(s("借书证")), 4 * 3);
    QCOMPARE(text.count(s("照片")), 3); // no photo, an unreadable one, an empty one
    QCOMPARE(text.count(s("使用说明")), 4);
    // The extracted text is compared in NFKC form. The full-width digit and full stop in the
    // notice are expected in their compatibility form.
    QVERIFY(text.contains(s("2．借书证如若丢失，请及时到图书馆办理挂失。").normalized(QString::NormalizationForm_KC)));
    // The back speaks to the reader, not to the operator.
    QVERIFY(!text.contains(s("系统管理")));
    for (const char *name : {"张三", "李四", "王五", "钱七"})
        QVERIFY2(text.contains(s(name)), name);
    // The skipped reader's name must appear nowhere, so no partial card was laid for it.
    QVERIFY(!text.contains(s("赵六")));

    // The photo prints on its own card only; the next card shows the placeholder.
    auto grey = [&](int card) {
        // The sample point is moved 12 mm down from the photo's centre so it misses the
        // placeholder's own text. Card 0 has a real photo; cards 1 and 2 hold a null photo and
        // non-picture bytes.
        const QPointF c = onCard(CardLayout::photo(), card).center() + QPointF(0, 12); // below the placeholder text
        return qGray(page.pixel(int(c.x() * dpi / 25.4), int(c.y() * dpi / 25.4)));
    };
    QVERIFY(grey(0) < 120);
    QVERIFY(grey(1) > 230);
    QVERIFY(grey(2) > 230);
    // No bar runs under the photo: nothing dark in the photo's columns at
    // the barcode's height.
    for (int card = 0; card < 4; ++card) {
        const QRectF strip = onCard(CardLayout::barcodeStrip(), card), photo = onCard(CardLayout::photo(), card);
        // The box is inset by 0.5 mm on each side so the photo frame's edge is not counted as ink.
        const QRectF under(photo.left() + 0.5, strip.top(), photo.width() - 1, strip.height());
        if (card != 0)
            QVERIFY2(darkBoxMm(page, under, dpi).isEmpty(), qPrintable(QString::number(card)));
        const QRectF bars = darkBoxMm(page, strip, dpi);
        QVERIFY(!bars.isEmpty());
        QVERIFY(bars.right() < photo.left());
    }

    // A new title counts on the next print, without a restart.
    CardSettingsLogic settings(t.db(), t.sink);
    QVERIFY(settings.load());
    QVERIFY(settings.save(s("城西阅览室借书证"), s("只此一行")));
    // This clears the skip notice from the first print, so the second print's messages start
    // fresh.
    t.sink.clear();
    QVERIFY(print());
    const QString again = pdfText(pdf);
    QCOMPARE(again.count(s("城西阅览室借书证")), 4);
    QCOMPARE(again.count(s("只此一行")), 4);
    QVERIFY(!again.contains(s("使用说明")));
}

// A number far too long for a barcode is reported by the sink yet printed whole as text in the
// barcode strip. The heading becomes the library name followed by the default title. The ink of
// the long number and long name stays inside their own areas.
void TestReaderCards::longNumbersNamesAndTheLibraryNamePrintWhole()
{
    QVERIFY(pdfToolsPresent());
    QANDOR_TESTDB(t);
    t.createDelivered();
    // The library's name makes the default heading; a number far too long
    // for the barcode strip, and a long name.
    t.db().exec(s("update SysParameter set LibraryName=?"), {s("城东区少年儿童图书馆")});
    // Its characters are all Latin and fit a barcode; only its length rules the barcode out.
    const QString number = s("READER-ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString name = s("欧阳纳兰·阿卜杜热合曼·买买提明");
    addReader(t.db(), number, name, QVariant(QMetaType(QMetaType::QByteArray)));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(s("long.pdf"));
    QVERIFY(printReaderCards(t.db(), t.sink, readerPage(t.db()), {}, [&](const LabelDocument &doc) { QVERIFY(doc.writePdf(pdf)); }));
    if (qEnvironmentVariableIsSet("QANDOR_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("QANDOR_KEEP_PDF") + s("long.pdf"));
    QCOMPARE(t.sink.entries.size(), 1);
    QVERIFY(t.sink.lastText().contains(number));
    // Each part read from its own place on the card's front.
    auto textIn = [&](const QRectF &part) { return pdfTextInMm(pdf, 1, onCard(part, 0)).remove(QRegularExpression(s("\\s"))); };
    // The title box is widened so the read region takes in the whole heading. The check is that
    // the heading comes out whole.
    QCOMPARE(textIn(CardLayout::title().adjusted(-8, -1.5, 8, 1.5)), s("城东区少年儿童图书馆借书证"));
    QCOMPARE(textIn(CardLayout::barcodeStrip()), number);
    QCOMPARE(textIn(CardLayout::field(0).adjusted(0, -1, 0, 1)), name.normalized(QString::NormalizationForm_KC));
    // Text cut at an edge would still be in the PDF's text: the ink must
    // stay inside the number's strip and the name's field, clear of the
    // card's edge and of the photo.
    const int dpi = 400;
    const QImage page = rasterisePage(pdf, 1, dpi);
    const QRectF strip = onCard(CardLayout::barcodeStrip(), 0), photo = onCard(CardLayout::photo(), 0);
    const QRectF front = onCard(CardLayout::front(), 0);
    // The band runs from just inside the card's left edge to the photo's left edge, at the strip's
    // height: the only room the number's ink may use.
    const QRectF band(front.left() + 0.4, strip.top(), photo.left() - front.left() - 0.4, strip.height());
    const QRectF numberInk = darkBoxMm(page, band, dpi);
    QVERIFY(!numberInk.isEmpty());
    // The ink must keep 0.8 mm off the card edge and 0.5 mm off the photo; the message gives the
    // measured ends.
    QVERIFY2(numberInk.left() > front.left() + 0.8 && numberInk.right() < photo.left() - 0.5,
             qPrintable(s("%1 .. %2").arg(numberInk.left()).arg(numberInk.right())));
    const QRectF field = onCard(CardLayout::field(0), 0);
    // The gap between the name field's right end and the photo must be blank, so the long name was
    // fitted inside its field and not left to run over.
    QVERIFY(darkBoxMm(page, QRectF(field.right() + 0.3, field.top(), photo.left() - field.right() - 0.6, field.height()), dpi).isEmpty());
}

// Seven readers with no photo give five cards on the first page and two on the second, and no card
// is split across pages. The fifth card's bottom stays more than 5 mm above the sheet's bottom.
void TestReaderCards::fiveCardsAPageNoneSplit()
{
    QVERIFY(pdfToolsPresent());
    QANDOR_TESTDB(t);
    t.createDelivered();
    for (int i = 1; i <= 7; ++i)
        addReader(t.db(), QString::number(i).rightJustified(4, QLatin1Char('0')), s("读者%1").arg(i), QVariant());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(s("cards.pdf"));
    QVERIFY(printReaderCards(t.db(), t.sink, readerPage(t.db()), {}, [&](const LabelDocument &doc) { QVERIFY(doc.writePdf(pdf)); }));
    QCOMPARE(pdfPageCount(pdf), 2);
    QCOMPARE(decodeBarcodes(rasterisePage(pdf, 1, 300)).size(), 5);
    QCOMPARE(decodeBarcodes(rasterisePage(pdf, 2, 300)), (QStringList{s("0006"), s("0007")}));
    // The card front is 350 × 190 report pixels: about 92.6 × 50.3 mm.
    QVERIFY(qAbs(CardLayout::front().width() - 92.6) < 0.1 && qAbs(CardLayout::front().height() - 50.3) < 0.1);
    const LabelTemplate sheet = CardLayout::page();
    // Index 4 is the fifth and last card on a page.
    QVERIFY(onCard(CardLayout::front(), 4).bottom() < sheet.pageMm.height() - 5);
}

// In both list mode and look-up mode, the Print_Cards action prints only the page on screen. Three
// readers with a page of two rows give two cards, and no message is posted.
void TestReaderCards::queryModeListPrintsTheSameCards()
{
    QANDOR_TESTDB(t);
    t.createDelivered();
    for (int i = 1; i <= 3; ++i)
        addReader(t.db(), QString::number(i).rightJustified(4, QLatin1Char('0')), s("读者%1").arg(i), QVariant());
    for (const bool lookup : {false, true}) {
        // The last argument is 2, and three readers leave two rows on the first page.
        ReaderManagerScreen screen(t.db(), t.sink, NumberRule{false, 4}, 2);
        screen.setLookupMode(lookup);
        QVERIFY(screen.showAll());
        int cards = -1;
        // Replacing showDocument keeps a preview from opening and captures the cell count of the
        // document that would show.
        screen.showDocument = [&](const LabelDocument &doc) { cards = doc.cellCount; };
        QAction *print = screen.findChild<QAction *>(s("Print_Cards"));
        QVERIFY(print && print->isEnabled());
        print->trigger();
        QCOMPARE(cards, 2); // the page shown
    }
    QVERIFY(t.sink.entries.isEmpty());
}

QTEST_MAIN(TestReaderCards)
#include "tst_readercards.moc"
