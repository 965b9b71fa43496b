#pragma once

#include "import/marcreader.h"

#include <QStringList>

namespace qandor {

// How a subfield's value is taken.
enum class MarcValueKind {
    Text,    // the subfield's text
    Price,   // the amount after a currency code or sign
    Subject, // $a with its subdivisions ($j $x $y $z) joined by "--"
};

// One line of a tag table: subfield `code` of field `tag` fills `column`.
struct MarcRule {
    const char *tag;
    char code;
    int column;
    MarcValueKind kind = MarcValueKind::Text;
};

// What the import reads from a kind of record: the list columns (named as
// the target table's columns, or as the list shows them) and the tag table.
struct MarcProfile {
    enum class Kind { Books, Magazines } kind;
    QStringList columns;
    QList<MarcRule> rules;
    int titleColumn;
    int standardNumberColumn;
    int priceColumn;
    int classColumn;

    int column(const QString &name) const { return int(columns.indexOf(name)); }
};

const MarcProfile &bookMarcProfile();
const MarcProfile &magazineMarcProfile();

// The price of 010/011 $d as the list shows it: the amount read by
// readPrice() ("CNY1,280.00" gives "1280.00"). A price that cannot be read
// is kept as it is and *isNumber is false.
QString marcPriceText(const QString &text, bool *isNumber = nullptr);

} // namespace qandor
