#pragma once

// Reading printed output back from the PDF itself: pages rasterised with
// poppler's pdftoppm, barcodes decoded with zbar's zbarimg, text read with
// pdftotext. Each returns empty output when the tool is missing, which the
// tests report as a failure (tools/deps.sh installs them).

#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRectF>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace qandor::test {

inline bool pdfToolsPresent()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline QByteArray runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {};
    return p.readAllStandardOutput();
}

// Page `page` (1-based) as a grey picture at `dpi`.
inline QImage rasterisePage(const QString &pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                         QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), pdf, base});
    QImageReader::setAllocationLimit(0); // a page at 600 dpi is larger than the default limit
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Every barcode zbar finds on the picture, as decoded text, sorted.
inline QStringList decodeBarcodes(const QImage &image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.png"));
    image.save(file);
    const QByteArray out = runTool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"),
                                                               QStringLiteral("-Sdisable"), QStringLiteral("-Scode128.enable"), file});
    QStringList codes = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

// The text of page `page` (0: all pages), in reading order with layout kept.
inline QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    // Some CJK glyphs come back as their compatibility characters (the
    // Kangxi radical "⽚" for "片"): folded back to the ideographs.
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), args)).normalized(QString::NormalizationForm_KC);
}

// The text inside `areaMm` of page `page`, read as one block (labels side
// by side would otherwise have their lines interleaved).
inline QString pdfTextInMm(const QString &pdf, int page, const QRectF &areaMm)
{
    // pdftotext crops in pixels at the resolution given: 720 dpi, so a
    // pixel is 1/720 inch.
    const double k = 720 / 25.4;
    const QStringList args{QStringLiteral("-r"), QStringLiteral("720"), QStringLiteral("-f"), QString::number(page),
                           QStringLiteral("-l"), QString::number(page), QStringLiteral("-x"), QString::number(int(areaMm.left() * k)),
                           QStringLiteral("-y"), QString::number(int(areaMm.top() * k)), QStringLiteral("-W"),
                           QString::number(int(areaMm.width() * k)), QStringLiteral("-H"), QString::number(int(areaMm.height() * k)),
                           pdf, QStringLiteral("-")};
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), args)).normalized(QString::NormalizationForm_KC);
}

inline int pdfPageCount(const QString &pdf)
{
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}));
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// The bounding box (millimetres) of the dark pixels inside `areaMm` of a
// page rasterised at `dpi`; empty when there are none.
inline QRectF darkBoxMm(const QImage &page, const QRectF &areaMm, int dpi, int threshold = 100)
{
    const double k = dpi / 25.4;
    const int x0 = std::max(0, int(areaMm.left() * k)), x1 = std::min(page.width() - 1, int(areaMm.right() * k));
    const int y0 = std::max(0, int(areaMm.top() * k)), y1 = std::min(page.height() - 1, int(areaMm.bottom() * k));
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = y0; y <= y1; ++y) {
        const uchar *line = page.constScanLine(y);
        for (int x = x0; x <= x1; ++x) {
            if (line[x] < threshold) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0)
        return {};
    return QRectF(minX / k, minY / k, (maxX + 1 - minX) / k, (maxY + 1 - minY) / k);
}

} // namespace qandor::test
