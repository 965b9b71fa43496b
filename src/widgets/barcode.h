#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QFont;
class QPainter;

namespace qandor {

// One Code 128 symbol: the modules from the first bar to the end of the
// stop pattern (true = bar). The start set and the switches between sets
// are chosen for the narrowest symbol; the mandatory check character is
// part of the modules. Quiet zones are not included.
struct Code128 {
    QString text;
    QList<bool> modules;
    QString error; // why the text was refused; empty when encoded

    bool isValid() const { return error.isEmpty() && !modules.isEmpty(); }
    int width() const { return int(modules.size()); }
};

// The characters a printed label barcode may carry: printable ASCII
// (space to "~"). Anything else (Chinese, control characters) is refused.
bool isCode128Text(const QString &text);
// The operator's message for a text that cannot be a barcode.
QString code128RefusalText(const QString &text);

Code128 encodeCode128(const QString &text);

// The font of printed labels and cards: 宋体 where installed; elsewhere a
// Latin family for letters and digits with a CJK family for the rest
// (so the numbers keep their own glyphs and are found again as text).
QFont labelFont(bool bold = false);

// Modules of quiet zone left and right of every printed symbol.
inline constexpr int QuietZoneModules = 10;

// The module width (mm) that puts the symbol and its quiet zones into
// `availableMm`: `preferredMm` when it fits, otherwise smaller down to
// `minimumMm`; 0 when even that does not fit.
double fitModuleWidth(int modules, double availableMm, double preferredMm, double minimumMm);

// Paints a symbol into `box` (device units): bars `moduleMm` wide centred
// horizontally (the quiet zones are the free space either side), the
// human-readable text under the bars when `textHeight` > 0 (device
// units, taken from the bottom of the box). `pxPerMm` converts millimetres
// into device units. Returns the rectangle the bars occupy.
QRectF paintCode128(QPainter &p, const Code128 &symbol, const QRectF &box, double moduleMm, double pxPerMm,
                    double textHeight);

} // namespace qandor
