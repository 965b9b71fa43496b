#include "widgets/textfit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qandor {

namespace {
// Widths are measured once at this pixel size and scaled: text width grows
// with the font size, and the plan then does not depend on the device.
constexpr double RefPx = 200;
// Room kept for the device's own rounding of glyph positions.
constexpr double WidthReserve = 1.04;

bool isSeparator(QChar c)
{
    return c.isSpace() || QStringLiteral(".-/,;:_，、；：").contains(c);
}

bool isWide(QChar c)
{
    return c.unicode() >= 0x2E80;
}

// Where a line may end: after position i (0 < i < size).
bool softBreakAfter(const QString &t, int i)
{
    return isSeparator(t.at(i - 1)) || isWide(t.at(i - 1)) || isWide(t.at(i));
}

struct Measure {
    QFontMetricsF fm;
    double width(const QString &s) const { return fm.horizontalAdvance(s) * WidthReserve; }
};

// Packs the text into lines no wider than `limit` (reference pixels),
// breaking only where `soft` allows unless `anywhere`. Empty when a piece
// between two break places is itself too wide.
QStringList pack(const Measure &m, const QString &text, double limit, bool anywhere)
{
    QStringList lines;
    int start = 0;
    while (start < text.size()) {
        int lastBreak = -1;
        int end = start + 1;
        for (; end <= text.size(); ++end) {
            if (m.width(text.mid(start, end - start).trimmed()) > limit)
                break;
            if (end == text.size() || anywhere || softBreakAfter(text, end))
                lastBreak = end;
        }
        if (end > text.size())
            lastBreak = int(text.size());
        if (lastBreak <= start)
            return {};
        lines << text.mid(start, lastBreak - start).trimmed();
        start = lastBreak;
        while (start < text.size() && text.at(start).isSpace())
            ++start;
    }
    return lines;
}

QFont sized(const QFont &font, double px)
{
    QFont f = font;
    f.setPixelSize(std::max(1, int(std::floor(px))));
    return f;
}
} // namespace

FittedText fitText(const QFont &font, const QString &text, const QSizeF &boxMm, double maxEmMm, double minEmMm, int maxLines)
{
    const Measure m{QFontMetricsF(sized(font, RefPx))};
    const double lineFactor = m.fm.height() / RefPx; // line height per em
    FittedText out;
    const QString t = text.trimmed();
    if (t.isEmpty() || boxMm.width() <= 0 || boxMm.height() <= 0)
        return out;
    auto tryAt = [&](double em, int lines, bool anywhere) -> bool {
        if (lines * em * lineFactor > boxMm.height() + 1e-9)
            return false;
        const double limit = boxMm.width() / em * RefPx;
        const QStringList packed = lines == 1 ? (m.width(t) <= limit ? QStringList{t} : QStringList{}) : pack(m, t, limit, anywhere);
        if (packed.isEmpty() || packed.size() > lines)
            return false;
        out.lines = packed;
        out.emMm = em;
        out.lineMm = em * lineFactor;
        return true;
    };
    const double step = std::max(0.02, maxEmMm / 100);
    // Smaller first, then wrapped at places a reader expects, then anywhere.
    for (const auto &[lines, anywhere] : {std::pair{1, false}, std::pair{maxLines, false}, std::pair{maxLines, true}}) {
        if (lines < 1 || (lines == 1 && anywhere))
            continue;
        for (double em = maxEmMm; em >= minEmMm - 1e-9; em -= step) {
            if (tryAt(em, lines, anywhere))
                return out;
        }
    }
    // Below the readable size: the whole text, small.
    out.readable = false;
    for (double em = minEmMm; em > 0.05; em *= 0.95) {
        if (tryAt(em, std::max(1, maxLines), true))
            return out;
    }
    return out;
}

void paintFittedText(QPainter &p, const QRectF &box, const QFont &font, const FittedText &fitted, double pxPerMm,
                     Qt::Alignment align)
{
    if (fitted.lines.isEmpty())
        return;
    const double lineH = fitted.lineMm * pxPerMm;
    double y = box.center().y() - lineH * fitted.lines.size() / 2;
    p.save();
    p.setFont(sized(font, fitted.emMm * pxPerMm));
    p.setPen(Qt::black);
    for (const QString &line : fitted.lines) {
        // The line's own box is as wide as the label, so centring and
        // alignment never push a glyph outside.
        p.drawText(QRectF(box.left(), y, box.width(), lineH), int(align | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        y += lineH;
    }
    p.restore();
}

} // namespace qandor
