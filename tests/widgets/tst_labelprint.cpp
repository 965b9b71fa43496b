/*
 * Qt Test cases for label printing. They check which texts the Code 128 encoder accepts, that
 * painted symbols scan back to their text, and how the module width shrinks to fit. They also
 * check that labels land in their template cells, that every template keeps a 4 mm page margin,
 * and that the chosen sheet and printer offset round-trip through the desk's ini file. The PDF
 * checks render a LabelDocument into a temporary file, rasterise one page at 600 dpi with external
 * tools, then decode barcodes or measure dark boxes in millimetres.
 */
#include "data/inifile.h"
#include "support/pdfcheck.h"
#include "widgets/barcode.h"
#include "widgets/labelpage.h"

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

class TestLabelPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textsThatCanBeBarcodes_data();
    void textsThatCanBeBarcodes();
    void everySymbolDecodesToItsText();
    void moduleWidthShrinksToFitThenGivesUp_data();
    void moduleWidthShrinksToFitThenGivesUp();
    void labelsSitWhereTheTemplateSays_data();
    void labelsSitWhereTheTemplateSays();
    void templatesFitTheirPage();
    void printerOffsetIsKeptInTheDesksIni();
};

void TestLabelPrint::initTestCase()
{
    // When initTestCase fails, Qt Test runs no other function, so a machine without the external
    // tools gets one clear message instead of a string of decoding failures.
    QVERIFY2(pdfToolsPresent(), "poppler-utils and zbar-tools are needed (tools/deps.sh)");
}

void TestLabelPrint::textsThatCanBeBarcodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("digits") << "0001" << true;
    // Lower case, space, hyphen, underscore and tilde are all accepted, so the encoder covers
    // printable ASCII beyond digits and capitals.
    QTest::newRow("lower case and symbols") << "r2023-abc_~ Z" << true;
    // The rejected rows are CJK, a full-width digit, a control character, a Latin-1 letter and the
    // empty string.
    QTest::newRow("chinese") << "读者01" << false;
    QTest::newRow("full-width digit") << "A０1" << false;
    QTest::newRow("tab") << "A\t1" << false;
    QTest::newRow("latin-1 letter") << "caf\u00e9" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLabelPrint::textsThatCanBeBarcodes()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(isCode128Text(text), ok);
    // The encoder is also called on rejected texts; it must then return an invalid symbol that
    // carries a non-empty error text.
    const Code128 c = encodeCode128(text);
    QCOMPARE(c.isValid(), ok);
    if (ok) {
        // Start, data, check character and stop: 11 modules a character, 13 the stop.
        QCOMPARE((c.width() - 13) % 11, 0);
        // Whatever the text, the first and last entries of the module list must be set, so a valid
        // symbol starts and ends with a bar.
        QVERIFY(c.modules.first() && c.modules.last());
    } else {
        QVERIFY(!c.error.isEmpty());
    }
}

void TestLabelPrint::everySymbolDecodesToItsText()
{
    // Texts that force set changes (digit runs, lower case after upper case)
    // painted at the smallest module the labels use, at two printer
    // resolutions.
    const QStringList texts{QStringLiteral("0001"), QStringLiteral("A08"), QStringLiteral("r2023-abc"),
                            QStringLiteral("Hello World ~"), QStringLiteral("123456789012"), QStringLiteral("aB3cD4eF")};
    // The symbols must scan at both printer resolutions, even though the PDF is always rendered
    // back at 600 dpi.
    for (const int dpi : {300, 1200}) {
        LabelDocument doc;
        doc.sheet.columns = 2;
        doc.sheet.rows = 6;
        doc.sheet.labelMm = QSizeF(90, 40);
        doc.sheet.firstMm = QPointF(10, 10);
        // cellCount equals the number of texts, so the index handed to paintCell stays within
        // texts.
        doc.cellCount = int(texts.size());
        doc.paintCell = [&](QPainter &p, const QRectF &cell, int i, double k) {
            const Code128 c = encodeCode128(texts.at(i));
            // The bars get the cell minus 5·k at the top and bottom. The module width 0.25 is
            // passed unscaled together with k, while the other lengths are multiplied by k here.
            paintCode128(p, c, cell.adjusted(0, 5 * k, 0, -5 * k), 0.25, k, 3 * k);
        };
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("codes.pdf"));
        QVERIFY(doc.writePdf(pdf, dpi));
        // Setting QANDOR_KEEP_PDF copies each PDF out before the temporary directory is removed at
        // the end of the loop body. The copy is named by the variable's value followed by the dpi,
        // e.g. "/tmp/codes" gives /tmp/codes300.pdf.
        if (qEnvironmentVariableIsSet("QANDOR_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("QANDOR_KEEP_PDF") + QString::number(dpi) + QStringLiteral(".pdf"));
        QStringList expected = texts;
        expected.sort();
        // The expected list is sorted, so decodeBarcodes has to report its findings in sorted
        // order rather than page order.
        QCOMPARE(decodeBarcodes(rasterisePage(pdf, 1, 600)), expected);
        // The human-readable line is printed under the bars.
        const QString text = pdfText(pdf);
        for (const QString &t : texts)
            QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" in ") + text));
    }
}

void TestLabelPrint::moduleWidthShrinksToFitThenGivesUp_data()
{
    QTest::addColumn<int>("modules");
    QTest::addColumn<double>("available");
    QTest::addColumn<double>("expected");
    // 80 modules + 20 of quiet zone = 100.
    QTest::newRow("room for the preferred width") << 80 << 60.0 << 0.5;
    // 30 / 100 = 0.3 lies between the preferred and the smallest width, so the width shrinks to
    // fit exactly.
    QTest::newRow("shrunk to fit") << 80 << 30.0 << 0.3;
    // 25 / 100 = 0.25 equals the smallest width and is still accepted.
    QTest::newRow("just the smallest") << 80 << 25.0 << 0.25;
    // 24 / 100 = 0.24 is below the smallest width 0.25, so 0.0 is returned to mean it cannot fit.
    QTest::newRow("too narrow") << 80 << 24.0 << 0.0;
}

void TestLabelPrint::moduleWidthShrinksToFitThenGivesUp()
{
    QFETCH(int, modules);
    QFETCH(double, available);
    QFETCH(double, expected);
    // A tolerance is used because results such as 30.0 / 100 are not exact in binary floating
    // point.
    QVERIFY(qAbs(fitModuleWidth(modules, available, 0.5, 0.25) - expected) < 1e-9);
}

void TestLabelPrint::labelsSitWhereTheTemplateSays_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("offsetX");
    QTest::addColumn<double>("offsetY");
    QTest::newRow("screen resolution") << 72 << 0.0 << 0.0;
    // 203 dpi does not divide a millimetre into whole dots. The offset moves every cell by +1.5 in
    // x and −0.5 in y; these are added directly to the expected positions below.
    QTest::newRow("odd resolution, offset") << 203 << 1.5 << -0.5;
    QTest::newRow("high resolution") << 1200 << 0.0 << 0.0;
}

void TestLabelPrint::labelsSitWhereTheTemplateSays()
{
    QFETCH(int, dpi);
    QFETCH(double, offsetX);
    QFETCH(double, offsetY);
    // Every label of the 5 × 12 sheet painted solid: the first and the
    // twelfth row must fill exactly their template cells.
    LabelDocument doc;
    doc.sheet = labelSheetTemplates().first();
    // The index arithmetic below (row = index / 5) depends on this sheet being 5 × 12.
    QCOMPARE(doc.sheet.columns, 5);
    QCOMPARE(doc.sheet.rows, 12);
    doc.offset = {offsetX, offsetY};
    // 60 = 5 × 12 fills every cell of the sheet, and pdfPageCount then requires all of them on one
    // page.
    doc.cellCount = 60;
    doc.paintCell = [](QPainter &p, const QRectF &cell, int, double) { p.fillRect(cell, Qt::black); };
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QVERIFY(doc.writePdf(pdf, dpi));
    QCOMPARE(pdfPageCount(pdf), 1);
    const int raster = 600;
    const QImage page = rasterisePage(pdf, 1, raster);
    QVERIFY(!page.isNull());
    const LabelTemplate &t = doc.sheet;
    // These are the sheet's corners: 0 and 4 end the first row, and 55 and 59 end the twelfth. For
    // example, 59 gives row 11, column 4.
    for (const int index : {0, 4, 55, 59}) {
        const int row = index / 5, col = index % 5;
        // Columns advance by label width plus the horizontal gap, while rows advance by label
        // height alone because they touch.
        const QRectF expected(t.firstMm.x() + col * (t.labelMm.width() + t.gapMm.width()) + offsetX,
                              t.firstMm.y() + row * t.labelMm.height() + offsetY, t.labelMm.width(), t.labelMm.height());
        // Look a little beyond the cell; the neighbours are separated by the
        // gap horizontally, and rows touch, so only the cell's own columns count.
        const QRectF box = darkBoxMm(page, expected.adjusted(-0.4, 1, 0.4, -1), raster);
        // At 600 dpi one pixel is 25.4 / 600 ≈ 0.042 mm, so 0.2 mm allows about five pixels of
        // error.
        const double tol = 0.2;
        QVERIFY2(qAbs(box.left() - expected.left()) < tol, qPrintable(QString::number(box.left()) + QStringLiteral(" vs ") + QString::number(expected.left())));
        QVERIFY2(qAbs(box.right() - expected.right()) < tol, qPrintable(QString::number(box.right()) + QStringLiteral(" vs ") + QString::number(expected.right())));
        // The top and bottom edges: the rows are found where the dark run
        // of the column starts and ends in a window around the edge.
        const QRectF top = darkBoxMm(page, QRectF(expected.center().x(), expected.top() - 0.5, 0.5, 1.0), raster);
        const QRectF bottom = darkBoxMm(page, QRectF(expected.center().x(), expected.bottom() - 0.5, 0.5, 1.0), raster);
        // Only the outer edges are checked, since at inner edges the dark run carries on into the
        // neighbouring row.
        if (row == 0)
            QVERIFY2(qAbs(top.top() - expected.top()) < tol, qPrintable(QString::number(top.top())));
        if (row == 11)
            QVERIFY2(qAbs(bottom.bottom() - expected.bottom()) < tol, qPrintable(QString::number(bottom.bottom()) + QStringLiteral(" vs ") + QString::number(expected.bottom())));
    }
}

void TestLabelPrint::templatesFitTheirPage()
{
    QList<LabelTemplate> all = labelSheetTemplates();
    all << itemBarcodeTemplate() << spineLabelTemplate();
    for (const LabelTemplate &t : all) {
        // Only the first cell's origin and the last cell's far corner are measured against the 4
        // mm margins. This covers the whole sheet when cells advance right and down with their
        // index, as the 5 × 12 sheet above does.
        const QRectF last = t.cellMm(t.perPage() - 1);
        QVERIFY2(t.firstMm.x() >= 4 && t.firstMm.y() >= 4, qPrintable(t.name));
        QVERIFY2(last.right() <= t.pageMm.width() - 4 && last.bottom() <= t.pageMm.height() - 4, qPrintable(t.name));
    }
}

void TestLabelPrint::printerOffsetIsKeptInTheDesksIni()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ini"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // This is an existing section with CRLF line ends. It must survive the save unchanged,
        // which the DBKIND read below checks.
        f.write("[DF]\r\nDBKIND=0\r\n");
    }
    IniFile ini(path);
    // Nothing saved yet: the first sheet, no offset.
    LabelPrintSettings none = LabelPrintSettings::load(ini);
    QVERIFY(none.templateName.isEmpty());
    QCOMPARE(none.offset.xMm, 0.0);

    LabelPrintSettings s;
    // The third template is chosen so the saved name differs from the empty default.
    s.templateName = labelSheetTemplates().at(2).name;
    s.offset = {1.5, -0.5};
    QVERIFY(s.save(ini));
    // Loading through a new IniFile on the same path shows that the values reached the file, not
    // only the object in memory.
    const LabelPrintSettings back = LabelPrintSettings::load(IniFile(path));
    QCOMPARE(back.templateName, s.templateName);
    QCOMPARE(back.offset.xMm, 1.5);
    QCOMPARE(back.offset.yMm, -0.5);
    QCOMPARE(IniFile(path).readString(QStringLiteral("DF"), QStringLiteral("DBKIND")), QStringLiteral("0"));

    // A value typed by hand that is not a sensible offset counts as none.
    ini.writeString(QStringLiteral("LABELPRINT"), QStringLiteral("OFFSETX"), QStringLiteral("abc"));
    // "abc" does not parse, and 900 parses but still reads back as 0, so load applies a range
    // limit as well as parsing.
    ini.writeString(QStringLiteral("LABELPRINT"), QStringLiteral("OFFSETY"), QStringLiteral("900"));
    const LabelPrintSettings odd = LabelPrintSettings::load(IniFile(path));
    QCOMPARE(odd.offset.xMm, 0.0);
    QCOMPARE(odd.offset.yMm, 0.0);
    // No file: nothing is saved, and nothing is thrown.
    IniFile missing(dir.filePath(QStringLiteral("none.ini")));
    // save returns false for a file that does not exist.
    QVERIFY(!s.save(missing));
}

QTEST_MAIN(TestLabelPrint)
#include "tst_labelprint.moc"
