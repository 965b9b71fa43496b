#pragma once

#include "catalogue/cataloguemanager.h"
#include "catalogue/labelsheet.h"
#include "data/pagequery.h"
#include "widgets/labelpage.h"

#include <QStringList>

namespace qandor {

// What the manager's label reports print of one copy.
struct ItemLabel {
    QString number;    // 图书编号 / 期刊编号
    QString title;     // 图书名称 / 期刊名称
    QString classCode; // 分类号
    QString serial;    // 种次号 (magazines: 刊次)
};

// The copies of the page shown, in the order shown.
QList<ItemLabel> itemLabelsFromPage(const PageRows &page, const CatalogueManager::Kind &kind);

// Preferred and smallest module width of printed labels (mm).
inline constexpr double LabelModuleMm = 0.33;
inline constexpr double SmallestModuleMm = 0.25;

// A label sheet: each real label holds the barcode of its text with the
// text under the bars and the name under it; fillers stay blank. The
// texts whose barcode does not fit the label even at the smallest module
// are printed as plain text and listed in `textOnly`; names that only fit
// (smaller, on two lines) below a readable size are listed in `smallNames`.
LabelDocument barcodeSheetDocument(const QList<LabelCell> &cells, const LabelTemplate &sheet, const PrintOffset &offset,
                                   QStringList *textOnly = nullptr, QStringList *smallNames = nullptr);
// "打印条形码": the copy's number as a barcode with the title beside it.
LabelDocument itemBarcodeDocument(const QList<ItemLabel> &items, const PrintOffset &offset, QStringList *textOnly = nullptr);
// "打印书标": three centred lines, number, class number and serial, each
// whole: set smaller or wrapped to fit; the texts that only fit below a
// readable size are listed in `tooSmall`.
LabelDocument spineLabelDocument(const QList<ItemLabel> &items, const PrintOffset &offset, QStringList *tooSmall = nullptr);

} // namespace qandor
