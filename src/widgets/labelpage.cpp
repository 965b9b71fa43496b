/*
 * Describes label sheets in millimetres and prints runs of labels on them. LabelTemplate maps a
 * running index to a cell on its page. LabelDocument shifts that cell by the desk's printer
 * offset, splits the indices into pages of perPage cells and calls paintCell with each cell's
 * device rectangle. The same render serves the printer, PDF output and the preview dialog.
 * LabelPrintSettings reads and writes the chosen sheet name and the offsets in one IniFile
 * section.
 */
#include "widgets/labelpage.h"
#include "data/inifile.h"

#include <QAction>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace qandor {

namespace {
const QString Section = QStringLiteral("LABELPRINT");

// The arguments are the label width and height, the first label's left and top, and the horizontal
// and vertical gaps, all in millimetres.
LabelTemplate sheet(const char *name, int columns, int rows, double w, double h, double left, double top, double gapX,
                    double gapY)
{
    LabelTemplate t;
    t.name = QString::fromUtf8(name);
    t.columns = columns;
    t.rows = rows;
    t.labelMm = QSizeF(w, h);
    t.firstMm = QPointF(left, top);
    t.gapMm = QSizeF(gapX, gapY);
    return t;
}

double readMm(const IniFile &ini, const QString &key)
{
    bool ok = false;
    const double v = ini.readString(Section, key).trimmed().toDouble(&ok);
    // Text that is not a number, or an offset beyond ±50 mm, reads as 0: "1.5" gives 1.5, while
    // "80" and "abc" both give 0.
    return ok && std::abs(v) <= 50 ? v : 0.0;
}
} // namespace

QRectF LabelTemplate::cellMm(int index) const
{
    // A column count of zero or less is treated as one, which keeps the divisions below away from
    // zero.
    const int cols = std::max(1, columns);
    // The index wraps per page. On the 5×12 sheet, 60 labels fit a page, so index 62 becomes 2,
    // which is row 0 and column 2, at x = 8.5 + 2·(38 + 1) = 86.5 mm and y = 16.5 mm.
    const int i = index % perPage();
    const int row = i / cols, col = i % cols;
    return QRectF(firstMm.x() + col * (labelMm.width() + gapMm.width()), firstMm.y() + row * (labelMm.height() + gapMm.height()),
                  labelMm.width(), labelMm.height());
}

QList<LabelTemplate> labelSheetTemplates()
{
    return {
        sheet("A4 5列×12行 (38×22毫米)", 5, 12, 38.0, 22.0, 8.5, 16.5, 1.0, 0.0),
        sheet("A4 5列×13行 (38.1×21.2毫米)", 5, 13, 38.1, 21.2, 4.7, 10.7, 2.5, 0.0),
        sheet("A4 4列×10行 (48.5×25.4毫米)", 4, 10, 48.5, 25.4, 8.0, 21.5, 0.0, 0.0),
        sheet("A4 3列×8行 (63.5×33.9毫米)", 3, 8, 63.5, 33.9, 7.2, 12.9, 2.5, 0.0),
    };
}

LabelTemplate itemBarcodeTemplate()
{
    return sheet("A4 2列×10行 (95×27毫米)", 2, 10, 95.0, 27.0, 10.0, 13.5, 0.0, 0.0);
}

LabelTemplate spineLabelTemplate()
{
    return sheet("A4 6列×10行 书标 (30×25毫米)", 6, 10, 30.0, 25.0, 15.0, 23.5, 0.0, 0.0);
}

LabelPrintSettings LabelPrintSettings::load(const IniFile &ini)
{
    LabelPrintSettings s;
    // Without the file, the defaults apply: no template name and zero offsets.
    if (!ini.iniFileExists())
        return s;
    s.templateName = ini.readString(Section, QStringLiteral("TEMPLATE"));
    // A stored "NULL" means no sheet was chosen.
    if (s.templateName == QLatin1String("NULL"))
        s.templateName.clear();
    s.offset.xMm = readMm(ini, QStringLiteral("OFFSETX"));
    s.offset.yMm = readMm(ini, QStringLiteral("OFFSETY"));
    return s;
}

bool LabelPrintSettings::save(IniFile &ini) const
{
    // Any exception thrown while writing is turned into a false result.
    try {
        ini.writeString(Section, QStringLiteral("TEMPLATE"), templateName);
        // Offsets are stored with one decimal, so finer values come back rounded to a tenth of a
        // millimetre.
        ini.writeString(Section, QStringLiteral("OFFSETX"), QString::number(offset.xMm, 'f', 1));
        ini.writeString(Section, QStringLiteral("OFFSETY"), QString::number(offset.yMm, 'f', 1));
        return true;
    } catch (...) {
        return false;
    }
}

int LabelDocument::pageCount() const
{
    // Ceiling division: 61 cells on a 60-per-page sheet need 2 pages, and a count of zero or less
    // needs none.
    return cellCount <= 0 ? 0 : (cellCount + sheet.perPage() - 1) / sheet.perPage();
}

QRectF LabelDocument::cellMm(int index) const
{
    // The offset is added after the template position, so it moves every label by the same amount.
    return sheet.cellMm(index).translated(offset.xMm, offset.yMm);
}

bool LabelDocument::render(QPrinter &printer) const
{
    // Full-page mode measures coordinates from the paper's corner, which is how the template's
    // millimetres are given.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(sheet.pageMm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(),
                                      QPageLayout::Millimeter));
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // Device units per millimetre from the page itself, so every position
    // is computed from the template and nothing accumulates down a sheet.
    const double k = printer.pageLayout().fullRectPixels(printer.resolution()).width() / sheet.pageMm.width();
    // Even an empty document produces one blank page.
    const int pages = std::max(1, pageCount());
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        const int first = page * sheet.perPage();
        const int last = std::min(cellCount, first + sheet.perPage());
        for (int i = first; i < last; ++i) {
            const QRectF mm = cellMm(i);
            // At 600 dpi, a 210 mm wide page is about 4961 device units, so k is about 23.62, and
            // a 38 mm label is about 898 units wide.
            const QRectF px(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
            if (paintCell) {
                p.save();
                // The clip keeps each label's drawing inside its own cell, and restore drops the
                // clip before the next cell.
                p.setClipRect(px);
                paintCell(p, px, i, k);
                p.restore();
            }
        }
    }
    p.end();
    return true;
}

bool LabelDocument::writePdf(const QString &path, int dpi) const
{
    QPrinter printer(QPrinter::HighResolution);
    // The resolution sets the number of device units per millimetre that render derives.
    printer.setResolution(dpi);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return render(printer);
}

void LabelDocument::preview(QWidget *parent, const QString &title) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageLayout(QPageLayout(QPageSize(sheet.pageMm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(),
                                      QPageLayout::Millimeter));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    // Capturing this is valid because exec below blocks until the dialog closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter *pr) { render(*pr); });
    // The PDF command goes on the first toolbar found in the dialog; without one, the command is
    // not offered.
    if (QToolBar *bar = dialog.findChild<QToolBar *>()) {
        QAction *pdf = bar->addAction(QStringLiteral("保存为PDF"));
        pdf->setObjectName(QStringLiteral("SavePdf"));
        QObject::connect(pdf, &QAction::triggered, &dialog, [this, &dialog, title] {
            const QString path = QFileDialog::getSaveFileName(&dialog, QStringLiteral("保存为PDF"), title + QStringLiteral(".pdf"),
                                                              QStringLiteral("PDF文件 (*.pdf)"));
            // A cancelled file dialog returns an empty path, and then nothing is written.
            if (!path.isEmpty())
                writePdf(path);
        });
    }
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.exec();
}

} // namespace qandor
