#include "catalogue/labelprinting.h"
#include "widgets/barcode.h"
#include "widgets/textfit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <array>
#include <memory>

namespace qandor {

namespace {
constexpr double Pad = 1.5;         // free border inside a label (mm)
constexpr double CodeTextMm = 3.0;  // human-readable line under the bars
constexpr double NameLineMm = 3.5;  // the name under the barcode, one line
constexpr double NameEmMm = 2.6;    // its size, and the smallest one read easily
constexpr double NameMinEmMm = 1.8;
constexpr double SpineEmMm = 4.2;   // spine label lines: the size, and the smallest
constexpr double SpineMinEmMm = 2.4;
constexpr double SpineInsetMm = 2.0;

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
                                   QStringList *textOnly, QStringList *smallNames)
{
    auto symbols = std::make_shared<Symbols>();
    // The quiet zones may lie in the label's border: a margin is blank paper
    // as a quiet zone is, and 38 mm then carries 13 digits at a module a
    // scanner reads.
    const double barWidthMm = sheet.labelMm.width();
    // A name is set once for all its labels: smaller, then on two lines
    // (the barcode gives up the height), never cut.
    auto names = std::make_shared<QHash<QString, FittedText>>();
    const QSizeF nameBox(sheet.labelMm.width() - 2 * Pad, 2 * NameLineMm);
    for (const LabelCell &c : cells) {
        if (c.filler || c.code.isEmpty())
            continue;
        if (textOnly && moduleFor(symbols->get(c.code), barWidthMm) <= 0 && !textOnly->contains(c.code))
            textOnly->append(c.code);
        if (!c.name.isEmpty() && !names->contains(c.name)) {
            const FittedText fit = fitText(labelFont(false), c.name, nameBox, NameEmMm, NameMinEmMm, 2);
            names->insert(c.name, fit);
            if (!fit.readable && smallNames)
                smallNames->append(c.name);
        }
    }
    LabelDocument doc;
    doc.sheet = sheet;
    doc.offset = offset;
    doc.cellCount = int(cells.size());
    doc.paintCell = [cells, symbols, names, barWidthMm](QPainter &p, const QRectF &cell, int index, double k) {
        const LabelCell &c = cells.at(index);
        if (c.filler || c.code.isEmpty())
            return;
        const QRectF inner = inset(cell, Pad, k);
        const FittedText name = names->value(c.name);
        const double nameH = name.lines.isEmpty() ? 0.0 : std::max(NameLineMm, name.heightMm()) * k;
        const QRectF codeBox(inner.left(), inner.top(), inner.width(), inner.height() - nameH);
        const Code128 &sym = symbols->get(c.code);
        const double module = moduleFor(sym, barWidthMm);
        if (module > 0)
            paintCode128(p, sym, codeBox, module, k, CodeTextMm * k);
        else
            paintFittedText(p, codeBox, labelFont(true),
                            fitText(labelFont(true), c.code, codeBox.size() / k, 3.5, 2.0, 3), k);
        if (nameH > 0)
            paintFittedText(p, QRectF(inner.left(), codeBox.bottom(), inner.width(), nameH), labelFont(false), name, k);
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
            paintFittedText(p, codeBox, labelFont(true), fitText(labelFont(true), it.number, codeBox.size() / k, 3.5, 2.0, 3), k);
        paintFittedText(p, titleBox, labelFont(false), fitText(labelFont(false), it.title, titleBox.size() / k, 3.4, 2.2, 5), k,
                        Qt::AlignLeft);
    };
    return doc;
}

LabelDocument spineLabelDocument(const QList<ItemLabel> &items, const PrintOffset &offset, QStringList *tooSmall)
{
    LabelDocument doc;
    doc.sheet = spineLabelTemplate();
    doc.offset = offset;
    doc.cellCount = int(items.size());
    // Each of the three lines gets a third of the label: a long number or
    // class number is set smaller, then over two lines, and never cut; the
    // ones that only fit below a readable size are named for a warning.
    const QSizeF inner = doc.sheet.labelMm - QSizeF(2 * SpineInsetMm, 2 * SpineInsetMm);
    const QSizeF slot(inner.width(), inner.height() / 3);
    auto fitted = std::make_shared<QList<std::array<FittedText, 3>>>();
    fitted->reserve(items.size());
    for (const ItemLabel &it : items) {
        const QString lines[3] = {it.number, it.classCode, it.serial};
        std::array<FittedText, 3> f;
        for (int i = 0; i < 3; ++i) {
            f[i] = fitText(labelFont(i == 0), lines[i], slot, std::min(SpineEmMm, slot.height() * 0.7), SpineMinEmMm, 2);
            if (!f[i].readable && tooSmall && !tooSmall->contains(lines[i]))
                tooSmall->append(lines[i]);
        }
        fitted->append(f);
    }
    doc.paintCell = [fitted](QPainter &p, const QRectF &cell, int index, double k) {
        const QRectF inner = inset(cell, SpineInsetMm, k);
        const double lineH = inner.height() / 3;
        for (int i = 0; i < 3; ++i)
            paintFittedText(p, QRectF(inner.left(), inner.top() + i * lineH, inner.width(), lineH), labelFont(i == 0),
                            fitted->at(index)[i], k);
    };
    return doc;
}

} // namespace qandor
