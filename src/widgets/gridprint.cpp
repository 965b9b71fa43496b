#include "widgets/gridprint.h"

#include "widgets/datagrid.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace qandor {

namespace {

constexpr int TextFlags = Qt::TextWordWrap | Qt::AlignVCenter;

// Word wrap, or wrap anywhere when a word (a long number, a web address)
// is wider than the cell: nothing is ever cut off.
int wrapFlags(const QFontMetrics &fm, int width, const QString &text)
{
    const QRect words = fm.boundingRect(QRect(0, 0, width, 1000000), TextFlags, text);
    return words.width() > width ? (Qt::TextWrapAnywhere | Qt::AlignVCenter) : TextFlags;
}

struct Layout {
    QList<int> cols;
    QList<int> x;
    int pad = 2;
    QStringList captions;
    struct Line {
        QStringList cells;
        bool footer;
    };
    QList<Line> lines;
    int titleH = 0, footH = 0, headH = 0;
    GridPrintPlan plan;
};

Layout layOut(const GridModel &model, QPaintDevice &device)
{
    Layout l;
    const QFont titleFont = printFont(20, true), footFont = printFont(10, true);
    const QFont bodyFont = printFont(9, false), headFont = printFont(9, true);
    const int pageW = device.width(), pageH = device.height();
    l.pad = std::max(2, device.logicalDpiX() / 48);

    // Columns fitted to the page width in proportion to their grid widths.
    l.cols = model.visibleColumns();
    int total = 0;
    for (int c : l.cols)
        total += std::max(1, model.column(c).width);
    l.x << 0;
    for (int i = 0, acc = 0; i < l.cols.size(); ++i) {
        acc += std::max(1, model.column(l.cols.at(i)).width);
        l.x << int(qint64(pageW - 1) * acc / std::max(1, total));
    }

    // The lines to print: data rows, then footer rows.
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c : l.cols)
            cells << model.text(r, c);
        l.lines << Layout::Line{cells, false};
    }
    for (int f = 0; f < model.footerRowCount(); ++f) {
        QStringList cells;
        for (int c : l.cols)
            cells << model.footerText(f, c);
        l.lines << Layout::Line{cells, true};
    }
    for (int c : l.cols)
        l.captions << model.headerData(c, Qt::Horizontal).toString();

    auto heightOf = [&](const QStringList &cells, const QFont &font) {
        const QFontMetrics fm(font, &device);
        int h = fm.height();
        for (int i = 0; i < cells.size(); ++i) {
            const int w = std::max(1, l.x.at(i + 1) - l.x.at(i) - 2 * l.pad);
            h = std::max(h, fm.boundingRect(QRect(0, 0, w, 1000000), wrapFlags(fm, w, cells.at(i)), cells.at(i)).height());
        }
        return h + 2 * l.pad;
    };
    l.titleH = QFontMetrics(titleFont, &device).height() * 3 / 2;
    l.footH = QFontMetrics(footFont, &device).height() * 3 / 2;
    l.headH = heightOf(l.captions, headFont);
    const int bodyH = std::max(1, pageH - l.titleH - l.footH - l.headH);
    l.plan.bodyHeight = bodyH;

    // Page breaks first: the footer needs the page count. A row taller than
    // the room on a page starts a page and goes on over the next ones.
    l.plan.pages << QList<GridPrintPlan::Piece>();
    int used = 0;
    auto newPage = [&] {
        l.plan.pages << QList<GridPrintPlan::Piece>();
        used = 0;
    };
    for (int i = 0; i < l.lines.size(); ++i) {
        const int h = heightOf(l.lines.at(i).cells, l.lines.at(i).footer ? headFont : bodyFont);
        l.plan.lineHeights << h;
        if (h <= bodyH) {
            if (used + h > bodyH && used > 0)
                newPage();
            l.plan.pages.last() << GridPrintPlan::Piece{i, 0, h};
            used += h;
            continue;
        }
        if (used > 0)
            newPage();
        for (int off = 0; off < h; off += bodyH) {
            if (off > 0)
                newPage();
            l.plan.pages.last() << GridPrintPlan::Piece{i, off, std::min(bodyH, h - off)};
            used = std::min(bodyH, h - off);
        }
    }
    return l;
}

} // namespace

GridPrintPlan planGridPrint(const GridModel &model, QPaintDevice &device)
{
    return layOut(model, device).plan;
}

int renderGrid(const GridModel &model, QPagedPaintDevice &device, const QString &title)
{
    const Layout l = layOut(model, device);
    QPainter p;
    if (!p.begin(&device))
        return 0;
    const QFont titleFont = printFont(20, true), footFont = printFont(10, true);
    const QFont bodyFont = printFont(9, false), headFont = printFont(9, true);
    const int pageW = device.width(), pageH = device.height();
    const int pages = int(l.plan.pages.size());

    auto drawRow = [&](int y, int h, const QStringList &cells, const QFont &font, bool header) {
        p.setFont(font);
        const QFontMetrics fm(font, &device);
        for (int i = 0; i < cells.size(); ++i) {
            const QRect cell(l.x.at(i), y, l.x.at(i + 1) - l.x.at(i), h);
            if (header)
                p.fillRect(cell, QColor(0xE8, 0xE8, 0xE8));
            p.drawRect(cell);
            const bool right = !header && model.isNumeric(l.cols.at(i));
            const QRect inner = cell.adjusted(l.pad, l.pad, -l.pad, -l.pad);
            p.drawText(inner,
                       wrapFlags(fm, inner.width(), cells.at(i)) | (header ? Qt::AlignHCenter : (right ? Qt::AlignRight : Qt::AlignLeft)),
                       cells.at(i));
        }
    };

    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device.newPage()) {
            p.end();
            return 0;
        }
        p.setPen(Qt::black);
        p.setFont(titleFont);
        p.drawText(QRect(0, 0, pageW, l.titleH), Qt::AlignCenter, title.trimmed());
        int y = l.titleH;
        drawRow(y, l.headH, l.captions, headFont, true);
        y += l.headH;
        for (const GridPrintPlan::Piece &piece : l.plan.pages.at(page)) {
            const auto &line = l.lines.at(piece.line);
            // A piece of a tall row: the whole row drawn shifted up, seen
            // through this page's part of it.
            p.save();
            p.setClipRect(QRect(0, y, pageW, piece.height + 1));
            drawRow(y - piece.offset, l.plan.lineHeights.at(piece.line), line.cells, line.footer ? headFont : bodyFont, false);
            p.restore();
            y += piece.height;
        }
        p.setFont(footFont);
        p.drawText(QRect(0, pageH - l.footH, pageW, l.footH), Qt::AlignCenter,
                   QStringLiteral("第%1页 共%2页").arg(page + 1).arg(pages));
    }
    p.end();
    return pages;
}

void printGrid(DataGrid &grid, bool landscape, const QString &title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setColorMode(QPrinter::Color);
    printer.setDocName(title.trimmed());
    QPrintPreviewDialog preview(&printer, grid.window());
    preview.setWindowTitle(title.trimmed());
    const GridModel *model = grid.model();
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [model, title](QPrinter *pr) { renderGrid(*model, *pr, title); });
    preview.exec();
}

QFont printFont(int points, bool bold)
{
    QFont f;
    // 宋体 where installed; the other families carry the same characters elsewhere.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

} // namespace qandor
