#pragma once

#include <QMap>
#include <QString>
#include <optional>

namespace qandor {

// One catalogue record read from the library catalogue's record page: the
// columns of the cache table (Book or Magazine) with their texts; 定价 is a
// plain decimal ("39.00", "0" when the page gives no readable price).
using CatalogueRecord = QMap<QString, QString>;

// Reading the catalogue's pages as a browser shows them (PageText::text()).
namespace CataloguePages {

// The catalogue's answers for a search without hits.
bool isNotFound(const QString &text);
// A short list of hits ("记录 1 - 10 of 37") rather than one record.
bool isResultList(const QString &text);

// "第 3 条记录(共 9 条)"; a page without it is record 1 of 1.
struct Position {
    int current = 1;
    int total = 1;
};
Position recordPosition(const QString &text);

// A record page in the field-name display ("题名责任者项" ...).
bool isFieldNamePage(const QString &text);

// A book's record page. Nothing for the record of a magazine or a sound
// recording ("ISSN/价格", "ISRC/价格"). Values are cut to the widths of the
// Book cache columns. 图书名称 is empty when the page has no title.
std::optional<CatalogueRecord> parseBook(const QString &text);
// A magazine's record page, cut to the widths of the Magazine cache.
CatalogueRecord parseMagazine(const QString &text);

} // namespace CataloguePages
} // namespace qandor
