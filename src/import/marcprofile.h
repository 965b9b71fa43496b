#pragma once

#include "import/marcreader.h"

#include <QStringList>

namespace qandor {

// How a subfield's value is taken.
enum class MarcValueKind {
    Text,    // the subfield's text
    Price,   // the amount after a currency code or sign
    Subject, // $a with its subdivisions ($j $x $y $z) joined by "--"
    Isbd,    // text without the trailing punctuation of MARC 21 (" /", " :", ",")
    Number,  // the first word ("0262033844 (hardcover)" gives the number)
    Note,    // appended to the column after `label`, "；" between notes
};

// One line of a tag table: subfield `code` of field `tag` fills `column`.
struct MarcRule {
    const char *tag;
    char code;
    int column;
    MarcValueKind kind = MarcValueKind::Text;
    // Only fields that hold this subfield with this value ("2clc": $2 is
    // "clc", any case).
    const char *when = nullptr;
    const char *label = nullptr; // of a Note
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
    const char *titleTag = "200"; // named in the message of a record without a title

    int column(const QString &name) const { return int(columns.indexOf(name)); }
};

const MarcProfile &bookMarcProfile();
const MarcProfile &magazineMarcProfile();
// MARC 21 records into the same columns (books: and 所属丛书 from 490, 备注信息
// with the 082/050 class numbers): the Chinese Library Classification from
// 084 with $2 clc.
const MarcProfile &marc21BookMarcProfile();
const MarcProfile &marc21MagazineMarcProfile();

// The price of 010/011 $d as the list shows it: the amount read by
// readPrice() ("CNY1,280.00" gives "1280.00"). A price that cannot be read
// is kept as it is and *isNumber is false.
QString marcPriceText(const QString &text, bool *isNumber = nullptr);

} // namespace qandor
