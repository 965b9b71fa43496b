#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

class QPainter;

namespace qandor {

// How a text is set into a box on a printed label or card without losing
// any of it: first one line at the largest size that fits (down to the
// smallest readable size), then wrapped over more lines, breaking after
// separators (space . - / ,) or between Chinese characters before anywhere
// else. When even that does not fit, the size goes below the smallest
// readable one (the whole text printed small, `readable` false) so the
// caller can warn; a part of the text is never left out.
struct FittedText {
    QStringList lines;
    double emMm = 0;       // the font's pixel size in millimetres
    double lineMm = 0;     // the height of one line in millimetres
    bool readable = true;

    double heightMm() const { return lineMm * lines.size(); }
};

FittedText fitText(const QFont &font, const QString &text, const QSizeF &boxMm, double maxEmMm, double minEmMm,
                   int maxLines);

// Paints `fitted` centred vertically in `box` (device units, `pxPerMm`),
// each line placed by `align` horizontally.
void paintFittedText(QPainter &p, const QRectF &box, const QFont &font, const FittedText &fitted, double pxPerMm,
                     Qt::Alignment align = Qt::AlignHCenter);

} // namespace qandor
