/*
 * Paints a ReportPage onto any paged device, and wraps that for PDF output and print preview.
 * render lays the page out from top to bottom with a running y: the optional library name, the
 * title, the optional subtitle, each band of framed sections, then the chart filling the room that
 * is left. The print date is pinned to the bottom right. Every size derives from the body font's
 * line height on the target device. writePdf and preview only configure their device and call
 * render.
 */
#include "reports/reportpage.h"
#include "widgets/gridprint.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <QPrinter>

namespace qandor {

namespace {

} // namespace

bool ReportPage::render(QPagedPaintDevice &device) const
{
    QPainter p;
    // Returns false before drawing anything when the device refuses a painter.
    if (!p.begin(&device))
        return false;
    const QFont titleFont = printFont(20, true), subFont = printFont(14, true);
    const QFont headFont = printFont(11, true), bodyFont = printFont(11, false);
    const qreal w = device.width(), h = device.height();
    // All spacing below is a multiple of this line height, measured on the device itself, so the
    // proportions hold at any resolution.
    const qreal line = QFontMetrics(bodyFont, &device).height();
    const qreal gap = line * 0.6;
    qreal y = 0;

    p.setPen(Qt::black);
    // The library's name heads the page when one is set.
    if (const QString name = printedLibraryName(); !name.isEmpty()) {
        const QFont nameFont = printFont(12, true);
        p.setFont(nameFont);
        const qreal nameH = QFontMetrics(nameFont, &device).height() * 1.4;
        p.drawText(QRectF(0, y, w, nameH), Qt::AlignCenter, name);
        y += nameH;
    }
    p.setFont(titleFont);
    const qreal titleH = QFontMetrics(titleFont, &device).height() * 1.6;
    p.drawText(QRectF(0, y, w, titleH), Qt::AlignCenter, title);
    y += titleH;
    if (!subtitle.isEmpty()) {
        p.setFont(subFont);
        const qreal subH = QFontMetrics(subFont, &device).height() * 1.5;
        p.drawText(QRectF(0, y, w, subH), Qt::AlignCenter, subtitle);
        y += subH;
    }

    // Empty bands are skipped, which also keeps band.size() from being zero in the width division.
    for (const QList<Section> &band : bands) {
        if (band.isEmpty())
            continue;
        const qreal colW = w / band.size();
        qreal bandH = 0;
        for (int i = 0; i < band.size(); ++i) {
            const Section &s = band.at(i);
            const qreal x = colW * i;
            // A framed box: heading, then the fields in one row when they
            // fit, otherwise one per line.
            const QRectF box(x + gap / 2, y, colW - gap, 0);
            const qreal headH = line * 1.5;
            p.setFont(bodyFont);
            const QFontMetrics fm(bodyFont, &device);
            qreal rowW = 0;
            for (const Field &f : s.fields)
                rowW += fm.horizontalAdvance(f.caption + f.value) + line * 2;
            const bool oneRow = rowW <= box.width();
            const int rows = oneRow ? 1 : int(s.fields.size());
            const qreal boxH = headH + rows * line * 1.6 + gap;
            const QRectF frame(box.x(), y, box.width(), boxH);
            p.drawRect(frame);
            p.setFont(headFont);
            p.drawText(QRectF(frame.x() + gap, y, frame.width() - 2 * gap, headH), Qt::AlignVCenter | Qt::AlignLeft, s.heading);
            p.setFont(bodyFont);
            const qreal cellW = oneRow ? (frame.width() - 2 * gap) / std::max<qsizetype>(1, s.fields.size()) : frame.width() - 2 * gap;
            for (int k = 0; k < s.fields.size(); ++k) {
                const Field &f = s.fields.at(k);
                const QRectF cell(frame.x() + gap + (oneRow ? cellW * k : 0), y + headH + (oneRow ? 0 : k * line * 1.6), cellW, line * 1.6);
                p.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, f.caption + f.value);
            }
            // The band is as tall as its tallest box, so the next band starts below both
            // side-by-side sections.
            bandH = std::max(bandH, boxH);
        }
        y += bandH + gap;
    }

    const qreal footH = line * 2;
    if (chart) {
        const qreal headH = line * 1.5;
        p.setFont(headFont);
        if (!chartHeading.isEmpty()) {
            p.drawText(QRectF(gap, y, w - 2 * gap, headH), Qt::AlignVCenter | Qt::AlignLeft, chartHeading);
            y += headH;
        }
        // The chart gets the rest of the page above the two-line footer, but never less than one
        // line, even when the bands have used up the page.
        const QRectF area(gap, y, w - 2 * gap, std::max<qreal>(line, h - footH - y - gap));
        // save and restore keep any pen, font or transform change made by the chart from reaching
        // the footer text.
        p.save();
        chart(p, area);
        p.restore();
    }
    p.setFont(bodyFont);
    p.drawText(QRectF(0, h - footH, w, footH), Qt::AlignVCenter | Qt::AlignRight,
               QStringLiteral("打印日期：") + printDate.toString(QStringLiteral("yyyy年MM月dd日")));
    p.end();
    return true;
}

bool ReportPage::writePdf(const QString &path) const
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    // With A4, 15 mm margins and 300 dpi, render measures the printable area in device pixels.
    writer.setResolution(300);
    writer.setTitle(title);
    return render(writer);
}

void ReportPage::preview(QWidget *parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setColorMode(QPrinter::Color);
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    // Each repaint the preview asks for renders the page again; the flag render returns is not
    // used here.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter *pr) { render(*pr); });
    dialog.exec();
}

void addPrintAndReturnButtons(QDialog *dialog, QBoxLayout *row, std::function<void()> print)
{
    auto *printButton = new QPushButton(QStringLiteral("打印(&P)"), dialog);
    printButton->setObjectName(QStringLiteral("RzBitBtn1"));
    auto *close = new QPushButton(QStringLiteral("返回(&Q)"), dialog);
    close->setObjectName(QStringLiteral("RzBitBtn2"));
    row->addWidget(printButton);
    row->addWidget(close);
    // The dialog is the connection's context, so the print function is disconnected when the
    // dialog is destroyed.
    QObject::connect(printButton, &QPushButton::clicked, dialog, std::move(print));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace qandor
