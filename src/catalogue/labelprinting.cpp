#include "catalogue/labelprinting.h"
#include "widgets/barcode.h"

#include <QFontMetricsF>
#include <QPainter>
#include <memory>

namespace qandor {

namespace {
constexpr double Pad = 1.5;         // free border inside a label (mm)
constexpr double CodeTextMm = 3.0;  // human-readable line under the bars
constexpr double NameLineMm = 3.5;  // the name under the barcode

// A text in a device rectangle with a font sized in millimetres.
void drawTextMm(QPainter &p, const QRectF &r, double heightMm, double k, bool bold, int flags, const QString &text)
{
    QFont f = labelFont(bold);
    f.setPixelSize(std::max(1, int(heightMm * k)));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(r, flags, text);
}

QRectF inset(const QRectF &r, double mm, double k)
{
    return r.adjusted(mm * k, mm * k, -mm * k, -mm * k);
}

// Encodes each distinct text once; the module width that fits `widthMm`.
struct Symbols {
    QHash<QString, Code128> byText;
    const Code128 &get(const QString &text)
    {
        auto it = byText.find(text);
        if (it == byText.end())
            it = byText.insert(text, encodeCode128(text));
        return *it;
    }
};

double moduleFor(const Code128 &c, double widthMm)
{
    return c.isValid() ? fitModuleWidth(c.width(), widthMm, LabelModuleMm, SmallestModuleMm) : 0.0;
}

int findColumn(const PageRows &page, const QString &field)
{
    for (int i = 0; i < page.columns.size(); ++i) {
        if (page.columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
} // namespace

QList<ItemLabel> itemLabelsFromPage(const PageRows &page, const CatalogueManager::Kind &kind)
{
    const bool books = kind.table == CatalogueManager::Kind::books().table;
    const int num = findColumn(page, kind.numCol), title = findColumn(page, kind.titleCol);
    const int cls = findColumn(page, QStringLiteral("分类号"));
    const int serial = findColumn(page, books ? QStringLiteral("种次号") : QStringLiteral("刊次"));
    auto text = [](const QVariantList &row, int col) -> QString { return col < 0 ? QString() : row.value(col).toString().trimmed(); };
    QList<ItemLabel> out;
    for (const QVariantList &row : page.rows)
        out.append({text(row, num), text(row, title), text(row, cls), text(row, serial)});
    return out;
}

LabelDocument barcodeSheetDocument(const QList<LabelCell> &cells, const LabelTemplate &sheet, const PrintOffset &offset,
                                   QStringList *textOnly)
{
    auto symbols = std::make_shared<Symbols>();
    const double barWidthMm = sheet.labelMm.width() - 2 * Pad;
    if (textOnly) {
        for (const LabelCell &c : cells) {
            if (!c.filler && !c.code.isEmpty() && moduleFor(symbols->get(c.code), barWidthMm) <= 0 && !textOnly->contains(c.code))
                textOnly->append(c.code);
        }
    }
    LabelDocument doc;
    doc.sheet = sheet;
    doc.offset = offset;
    doc.cellCount = int(cells.size());
    doc.paintCell = [cells, symbols, barWidthMm](QPainter &p, const QRectF &cell, int index, double k) {
        const LabelCell &c = cells.at(index);
        if (c.filler || c.code.isEmpty())
            return;
        const QRectF inner = inset(cell, Pad, k);
        const double nameH = c.name.isEmpty() ? 0.0 : NameLineMm * k;
        const QRectF codeBox(inner.left(), inner.top(), inner.width(), inner.height() - nameH);
        const Code128 &sym = symbols->get(c.code);
        const double module = moduleFor(sym, barWidthMm);
        if (module > 0)
            paintCode128(p, sym, codeBox, module, k, CodeTextMm * k);
        else
            drawTextMm(p, codeBox, 3.5, k, true, Qt::AlignCenter | Qt::TextWrapAnywhere, c.code);
        if (nameH > 0)
            drawTextMm(p, QRectF(inner.left(), codeBox.bottom(), inner.width(), nameH), 2.6, k, false, Qt::AlignCenter,
                       c.name);
    };
    return doc;
}

LabelDocument itemBarcodeDocument(const QList<ItemLabel> &items, const PrintOffset &offset, QStringList *textOnly)
{
    const LabelTemplate sheet = itemBarcodeTemplate();
    auto symbols = std::make_shared<Symbols>();
    // The barcode takes the left 55 %, the title the rest.
    const double barWidthMm = sheet.labelMm.width() * 0.55 - Pad;
    if (textOnly) {
        for (const ItemLabel &it : items) {
            if (moduleFor(symbols->get(it.number), barWidthMm) <= 0 && !textOnly->contains(it.number))
                textOnly->append(it.number);
        }
    }
    LabelDocument doc;
    doc.sheet = sheet;
    doc.offset = offset;
    doc.cellCount = int(items.size());
    doc.paintCell = [items, symbols, barWidthMm](QPainter &p, const QRectF &cell, int index, double k) {
        const ItemLabel &it = items.at(index);
        const QRectF inner = inset(cell, Pad, k);
        const QRectF codeBox(inner.left(), inner.top() + 2 * k, barWidthMm * k, inner.height() - 4 * k);
        const QRectF titleBox(codeBox.right() + 2 * k, inner.top(), inner.right() - codeBox.right() - 2 * k, inner.height());
        const Code128 &sym = symbols->get(it.number);
        const double module = moduleFor(sym, barWidthMm);
        if (module > 0)
            paintCode128(p, sym, codeBox, module, k, CodeTextMm * k);
        else
            drawTextMm(p, codeBox, 3.5, k, true, Qt::AlignCenter | Qt::TextWrapAnywhere, it.number);
        drawTextMm(p, titleBox, 3.4, k, false, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, it.title);
    };
    return doc;
}

LabelDocument spineLabelDocument(const QList<ItemLabel> &items, const PrintOffset &offset)
{
    LabelDocument doc;
    doc.sheet = spineLabelTemplate();
    doc.offset = offset;
    doc.cellCount = int(items.size());
    doc.paintCell = [items](QPainter &p, const QRectF &cell, int index, double k) {
        const ItemLabel &it = items.at(index);
        const QRectF inner = inset(cell, 2.0, k);
        const double lineH = inner.height() / 3;
        const QStringList lines{it.number, it.classCode, it.serial};
        for (int i = 0; i < 3; ++i)
            drawTextMm(p, QRectF(inner.left(), inner.top() + i * lineH, inner.width(), lineH), std::min(4.2, lineH / k * 0.7),
                       k, i == 0, Qt::AlignCenter, lines.at(i));
    };
    return doc;
}

} // namespace qandor
