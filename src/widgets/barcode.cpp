/*
 * Encodes printable-ASCII text as a Code 128 symbol through the zint library and paints it with
 * QPainter. encodeCode128 first screens the text with isCode128Text, then unpacks the first row of
 * zint's packed output into one bool per module. fitModuleWidth picks a module width in
 * millimetres for a given space, counting the quiet zones, and paintCode128 draws the modules at
 * that width. A refused or failed encoding carries its message in error and has no modules, and
 * paintCode128 then draws nothing.
 */
#include "widgets/barcode.h"

#include <QFont>
#include <QPainter>

#include <zint.h>

#include <cmath>
#include <memory>

namespace qandor {

bool isCode128Text(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // The range 0x20..0x7E runs from space to tilde. Any other code unit refuses the whole
        // text, including each half of a surrogate pair.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

QFont labelFont(bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("DejaVu Serif"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    f.setPointSize(10);
    f.setBold(bold);
    return f;
}

QString code128RefusalText(const QString &text)
{
    return QStringLiteral("“") + text
        + QStringLiteral("”不能印成条形码：条形码只能包含英文字母、数字、空格和半角符号，不能含有汉字或全角字符！");
}

Code128 encodeCode128(const QString &text)
{
    Code128 out;
    out.text = text;
    if (!isCode128Text(text)) {
        out.error = code128RefusalText(text);
        return out;
    }
    // The deleter ZBarcode_Delete frees the zint symbol on every return path below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) {
        out.error = QStringLiteral("条形码生成失败！");
        return out;
    }
    sym->symbology = BARCODE_CODE128;
    sym->input_mode = DATA_MODE;
    // Latin-1 is exact here because isCode128Text has already limited the text to ASCII, so each
    // character becomes one byte.
    const QByteArray data = text.toLatin1();
    const int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    // Codes at or above ZINT_ERROR are failures. Lower nonzero codes are warnings, and the symbol
    // is still used.
    if (rc >= ZINT_ERROR || sym->width <= 0) {
        out.error = code128RefusalText(text);
        return out;
    }
    out.modules.reserve(sym->width);
    for (int x = 0; x < sym->width; ++x)
        out.modules.append(((sym->encoded_data[0][x >> 3] >> (x & 7)) & 1) != 0);
    return out;
}

double fitModuleWidth(int modules, double availableMm, double preferredMm, double minimumMm)
{
    // The quiet zones count toward the width: a 68-module symbol needs 68 + 20 = 88 module widths.
    const int total = modules + 2 * QuietZoneModules;
    if (total <= 0 || availableMm <= 0)
        return 0;
    // Example: 88 module widths in 30 mm give a fit of about 0.34 mm. With a preferred width of
    // 0.5 and a minimum of 0.25, that fit is returned; with a minimum of 0.4, the result is 0.
    const double fit = availableMm / total;
    if (fit >= preferredMm)
        return preferredMm;
    return fit >= minimumMm ? fit : 0;
}

QRectF paintCode128(QPainter &p, const Code128 &symbol, const QRectF &box, double moduleMm, double pxPerMm,
                    double textHeight)
{
    if (!symbol.isValid() || moduleMm <= 0)
        return {};
    const double module = moduleMm * pxPerMm;
    const double barsW = module * symbol.width();
    const double x0 = box.center().x() - barsW / 2;
    // The bars take the box height minus the text strip, but never less than one device unit.
    const double barsH = std::max(1.0, box.height() - textHeight);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Runs of bars are painted as one rectangle each, from exact edges, so
    // no rounding accumulates across the symbol.
    for (int i = 0; i < symbol.width();) {
        if (!symbol.modules.at(i)) {
            ++i;
            continue;
        }
        // j scans to the end of this run of bars, and run i..j-1 is painted as a single rectangle.
        int j = i;
        while (j < symbol.width() && symbol.modules.at(j))
            ++j;
        p.drawRect(QRectF(x0 + i * module, box.top(), (j - i) * module, barsH));
        i = j;
    }
    if (textHeight > 0) {
        QFont f;
        f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
        // The text is 80% of the strip height, e.g. a textHeight of 20 gives 16 px.
        f.setPixelSize(std::max(1, int(std::lround(textHeight * 0.8))));
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRectF(box.left(), box.top() + barsH, box.width(), textHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                   symbol.text);
    }
    p.restore();
    // Only the bars are covered, not the text below them or the quiet zones.
    return QRectF(x0, box.top(), barsW, barsH);
}

} // namespace qandor
