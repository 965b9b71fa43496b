#include "widgets/gridprint.h"

#include "widgets/datagrid.h"
#include "widgets/gridstyle.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace qandor {

namespace {

constexpr int TextFlags = Qt::TextWordWrap | Qt::AlignVCenter;

QString &libraryNameForPrint()
{
    static QString name;
    return name;
}

// Word wrap, or wrap anywhere when a word (a long memo word, a web address)
// is wider than the cell: nothing is ever cut off.
int wrapFlags(const QFontMetrics &fm, int width, const QString &text)
{
    const QRect words = fm.boundingRect(QRect(0, 0, width, 1000000), TextFlags, text);
    return words.width() > width ? (Qt::TextWrapAnywhere | Qt::AlignVCenter) : TextFlags;
}

// A date, a price, a count or a share is one value: its column is made
// wide enough for it, and it is never split over two lines.
bool isWholeValue(CellFormat f)
{
    return f == CellFormat::Count || f == CellFormat::Money || f == CellFormat::Date || f == CellFormat::Percent;
}

bool isWide(QChar c)
{
    return c.unicode() >= 0x2E80;
}

// The widest piece of a text cell a line may not break: a run of letters,
// digits and signs without spaces (an ISBN, a number, a word); Chinese
// characters break anywhere.
int widestWord(const QFontMetrics &fm, const QString &text)
{
    int widest = 0, start = -1;
    for (int i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && !text.at(i).isSpace() && !isWide(text.at(i));
        if (inWord && start < 0)
            start = i;
        if (!inWord && start >= 0) {
            widest = std::max(widest, fm.horizontalAdvance(text.mid(start, i - start)));
            start = -1;
        }
        if (i < text.size() && isWide(text.at(i)))
            widest = std::max(widest, fm.horizontalAdvance(text.at(i)));
    }
    return widest;
}

struct Layout {
    QFont bodyFont, headFont;
    QList<int> cols;
    QList<int> x;
    int pad = 2;
    QStringList captions;
    struct Line {
        QStringList cells;
        bool footer;
        int row; // the model's row; -1 for a footer
    };
    QList<Line> lines;
    int nameH = 0, titleH = 0, footH = 0, headH = 0;
    GridPrintPlan plan;
};

// Column widths that fill the page: every column first gets the room its
// values must have on one line (the whole of a date, price or number, the
// longest word of a text), then what is left goes to the columns whose
// texts would otherwise wrap, in proportion to what they lack. When even
// the whole values do not fit, the print font steps down.
QList<int> fitColumns(const GridModel &model, const Layout &l, const QPaintDevice &device, int pageW, bool *fits)
{
    const QFontMetrics body(l.bodyFont, &device), head(l.headFont, &device), foot(l.headFont, &device);
    const int n = int(l.cols.size());
    QList<qint64> need(n, 0), want(n, 0);
    const int longWord = pageW / 4; // longer words (web addresses) may break
    for (int i = 0; i < n; ++i) {
        const GridColumn &c = model.column(l.cols.at(i));
        const bool whole = isWholeValue(c.format);
        auto take = [&](const QFontMetrics &fm, const QString &text, bool value) {
            const int full = fm.horizontalAdvance(text);
            want[i] = std::max<qint64>(want[i], full);
            need[i] = std::max<qint64>(need[i], value ? full : std::min(longWord, widestWord(fm, text)));
        };
        take(head, l.captions.at(i), false);
        for (const Layout::Line &line : l.lines)
            take(line.footer ? foot : body, line.cells.at(i), whole);
        // A little air, as the screen's grid has, and the cell's padding.
        need[i] += 2 * l.pad + 2;
        want[i] = std::max(want[i] + 2 * l.pad + 2, need[i]);
    }
    qint64 sumNeed = 0, sumWant = 0;
    for (int i = 0; i < n; ++i) {
        sumNeed += need[i];
        sumWant += want[i];
    }
    *fits = sumNeed <= pageW;
    QList<int> widths(n, 0);
    if (n == 0)
        return widths;
    if (sumWant <= pageW) {
        // Everything on one line: the spare room shared out by width.
        for (int i = 0; i < n; ++i)
            widths[i] = int(want[i] + (pageW - sumWant) * want[i] / std::max<qint64>(1, sumWant));
    } else if (sumNeed <= pageW) {
        const qint64 lack = sumWant - sumNeed, spare = pageW - sumNeed;
        for (int i = 0; i < n; ++i)
            widths[i] = int(need[i] + spare * (want[i] - need[i]) / std::max<qint64>(1, lack));
    } else {
        for (int i = 0; i < n; ++i)
            widths[i] = int(qint64(pageW) * need[i] / std::max<qint64>(1, sumNeed));
    }
    return widths;
}

Layout layOut(const GridModel &model, QPaintDevice &device)
{
    Layout l;
    const QFont titleFont = printFont(20, true), footFont = printFont(10, true), nameFont = printFont(12, true);
    const int pageW = device.width(), pageH = device.height();
    l.pad = std::max(2, device.logicalDpiX() / 48);

    l.cols = model.visibleColumns();
    // The lines to print: data rows, then footer rows.
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c : l.cols)
            cells << model.text(r, c);
        l.lines << Layout::Line{cells, false, r};
    }
    for (int f = 0; f < model.footerRowCount(); ++f) {
        QStringList cells;
        for (int c : l.cols)
            cells << model.footerText(f, c);
        l.lines << Layout::Line{cells, true, -1};
    }
    for (int c : l.cols)
        l.captions << model.headerData(c, Qt::Horizontal).toString();

    // Columns fitted to the page width, the font made smaller (down to 6
    // points) while the values cannot stay whole.
    QList<int> widths;
    for (int points = 9; points >= 6; --points) {
        l.bodyFont = printFont(points, false);
        l.headFont = printFont(points, true);
        bool fits = false;
        widths = fitColumns(model, l, device, pageW - 1, &fits);
        if (fits)
            break;
    }
    l.x << 0;
    for (int i = 0, acc = 0; i < widths.size(); ++i) {
        acc += widths.at(i);
        l.x << std::min(acc, pageW - 1);
    }

    auto heightOf = [&](const QStringList &cells, const QFont &font) {
        const QFontMetrics fm(font, &device);
        int h = fm.height();
        for (int i = 0; i < cells.size(); ++i) {
            const int w = std::max(1, l.x.at(i + 1) - l.x.at(i) - 2 * l.pad);
            h = std::max(h, fm.boundingRect(QRect(0, 0, w, 1000000), wrapFlags(fm, w, cells.at(i)), cells.at(i)).height());
        }
        return h + 2 * l.pad;
    };
    l.nameH = libraryNameForPrint().isEmpty() ? 0 : QFontMetrics(nameFont, &device).height() * 3 / 2;
    l.titleH = QFontMetrics(titleFont, &device).height() * 3 / 2;
    l.footH = QFontMetrics(footFont, &device).height() * 3 / 2;
    l.headH = heightOf(l.captions, l.headFont);
    const int bodyH = std::max(1, pageH - l.nameH - l.titleH - l.footH - l.headH);
    l.plan.bodyHeight = bodyH;
    l.plan.columnWidths = widths;
    l.plan.bodyPoints = l.bodyFont.pointSize();

    // Page breaks first: the footer needs the page count. A row taller than
    // the room on a page starts a page and goes on over the next ones.
    l.plan.pages << QList<GridPrintPlan::Piece>();
    int used = 0;
    auto newPage = [&] {
        l.plan.pages << QList<GridPrintPlan::Piece>();
        used = 0;
    };
    for (int i = 0; i < l.lines.size(); ++i) {
        const int h = heightOf(l.lines.at(i).cells, l.lines.at(i).footer ? l.headFont : l.bodyFont);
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

void setPrintedLibraryName(const QString &name)
{
    libraryNameForPrint() = name.trimmed();
}

QString printedLibraryName()
{
    return libraryNameForPrint();
}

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
    const QFont titleFont = printFont(20, true), footFont = printFont(10, true), nameFont = printFont(12, true);
    const int pageW = device.width(), pageH = device.height();
    const int pages = int(l.plan.pages.size());

    // Rows as the grid shows them: the odd rows tinted, status cells in
    // their colour (and bold where the grid has them bold).
    auto drawRow = [&](int y, int h, const Layout::Line *line, const QStringList &cells, const QFont &font, bool header) {
        const int row = line ? line->row : -1;
        if (row >= 0 && row % 2 == 1)
            p.fillRect(QRect(l.x.first(), y, l.x.last() - l.x.first(), h), OddRowColor);
        for (int i = 0; i < cells.size(); ++i) {
            const QRect cell(l.x.at(i), y, l.x.at(i + 1) - l.x.at(i), h);
            if (header)
                p.fillRect(cell, QColor(0xE8, 0xE8, 0xE8));
            p.setPen(Qt::black);
            p.drawRect(cell);
            QFont f = font;
            if (row >= 0) {
                const GridColumn &c = model.column(l.cols.at(i));
                if (c.bold)
                    f.setBold(true);
                const QVariant color = model.data(model.index(row, l.cols.at(i)), Qt::ForegroundRole);
                if (color.canConvert<QColor>() && color.value<QColor>().isValid())
                    p.setPen(color.value<QColor>());
            }
            p.setFont(f);
            const QFontMetrics fm(f, &device);
            const bool right = !header && model.isNumeric(l.cols.at(i));
            const QRect inner = cell.adjusted(l.pad, l.pad, -l.pad, -l.pad);
            const bool whole = !header && isWholeValue(model.column(l.cols.at(i)).format) && fm.horizontalAdvance(cells.at(i)) <= inner.width();
            const int wrap = whole ? int(Qt::TextSingleLine | Qt::AlignVCenter) : wrapFlags(fm, inner.width(), cells.at(i));
            p.drawText(inner, wrap | (header ? Qt::AlignHCenter : (right ? Qt::AlignRight : Qt::AlignLeft)), cells.at(i));
        }
        p.setPen(Qt::black);
    };

    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device.newPage()) {
            p.end();
            return 0;
        }
        p.setPen(Qt::black);
        if (l.nameH > 0) {
            p.setFont(nameFont);
            p.drawText(QRect(0, 0, pageW, l.nameH), Qt::AlignCenter, printedLibraryName());
        }
        p.setFont(titleFont);
        p.drawText(QRect(0, l.nameH, pageW, l.titleH), Qt::AlignCenter, title.trimmed());
        int y = l.nameH + l.titleH;
        drawRow(y, l.headH, nullptr, l.captions, l.headFont, true);
        y += l.headH;
        for (const GridPrintPlan::Piece &piece : l.plan.pages.at(page)) {
            const auto &line = l.lines.at(piece.line);
            // A piece of a tall row: the whole row drawn shifted up, seen
            // through this page's part of it.
            p.save();
            p.setClipRect(QRect(0, y, pageW, piece.height + 1));
            drawRow(y - piece.offset, l.plan.lineHeights.at(piece.line), &line, line.cells, line.footer ? l.headFont : l.bodyFont,
                    false);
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
