#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace qandor {

class IniFile;

// A sheet of equal labels (or cards) in millimetres: the page, the first
// label's top-left corner, the label size, the gaps between labels, and
// how many columns and rows one page holds.
struct LabelTemplate {
    QString name;
    QSizeF pageMm{210, 297};
    int columns = 5;
    int rows = 12;
    QSizeF labelMm;
    QPointF firstMm;   // top-left corner of the first label
    QSizeF gapMm{0, 0};

    int perPage() const { return std::max(1, columns * rows); }
    // The label at `index` on its page (0 = top left, row by row).
    QRectF cellMm(int index) const;
};

// The sheets the label screen offers; the first is the default.
QList<LabelTemplate> labelSheetTemplates();
// The sheet of "打印条形码" (item barcode with the title beside it).
LabelTemplate itemBarcodeTemplate();
// The sheet of "打印书标" (spine labels, three lines).
LabelTemplate spineLabelTemplate();

// Where this desk's printer puts a page relative to where it is asked to:
// every label is moved by this much (millimetres, right and down).
struct PrintOffset {
    double xMm = 0;
    double yMm = 0;
};

// The desk's label printing settings, kept in its own set.ini (section
// LABELPRINT): the chosen sheet and the printer offset.
struct LabelPrintSettings {
    QString templateName;
    PrintOffset offset;

    static LabelPrintSettings load(const IniFile &ini);
    // False when the file cannot be written.
    bool save(IniFile &ini) const;
};

// A printable run of labels laid on a template: cell i is painted by
// `paintCell` (device rectangle, index, device units per millimetre).
// Pages follow each other; a label never spans two pages.
class LabelDocument {
public:
    LabelTemplate sheet;
    PrintOffset offset;
    int cellCount = 0;
    std::function<void(QPainter &, const QRectF &cell, int index, double pxPerMm)> paintCell;

    int pageCount() const;
    // The rectangle of cell `index` on its page, offset included.
    QRectF cellMm(int index) const;

    // Lays the printer's page out as the template's (full page, no
    // margins) and paints every page; false when it cannot be painted on.
    bool render(QPrinter &printer) const;
    bool writePdf(const QString &path, int dpi = 600) const;
    // Print preview with the printer choice and a "保存为PDF" command.
    void preview(QWidget *parent, const QString &title) const;
};

} // namespace qandor
