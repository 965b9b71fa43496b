/*
 * Describes the tag tables that turn MARC records into list columns: one for Chinese MARC books,
 * one for Chinese MARC magazines, and MARC 21 versions of each. Every profile is a function-local
 * static, built on its first call, and handed out by reference, so callers can keep the reference.
 * Each rule's column is an index into that profile's own column list. The four trailing numbers
 * fill titleColumn, standardNumberColumn, priceColumn and classColumn, in that order.
 * marcPriceText turns a price subfield into the text the list shows.
 */
#include "import/marcprofile.h"
#include "data/pricetext.h"

namespace qandor {

namespace {
// Turns UTF-8 literals into a QStringList, so column names written as plain string literals arrive
// as proper Unicode text.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromUtf8(n);
    return out;
}
} // namespace

const MarcProfile &bookMarcProfile()
{
    using K = MarcValueKind;
    // Example: {"010", 'd', 5, K::Price} puts the amount of 010 $d into column 5, and 0, 1, 5, 2
    // marks title, standard number, price and class as columns 0, 1, 5 and 2.
    static const MarcProfile p{
        MarcProfile::Kind::Books,
        names({"图书名称", "标准ISBN", "分类号", "分类名", "作者信息", "定价", "出版社", "出版地", "出版年", "页码", "开本",
               "语种", "配送物品", "内容简介"}),
        {
            {"010", 'a', 1},
            {"010", 'd', 5, K::Price},
            {"101", 'a', 11},
            {"200", 'a', 0},
            {"200", 'f', 4},
            {"210", 'a', 7},
            {"210", 'c', 6},
            {"210", 'd', 8},
            {"215", 'a', 9},
            {"215", 'd', 10},
            {"215", 'e', 12},
            {"330", 'a', 13},
            {"606", 'a', 3, K::Subject},
            {"690", 'a', 2},
        },
        0, 1, 5, 2};
    return p;
}

const MarcProfile &magazineMarcProfile()
{
    using K = MarcValueKind;
    // These column indexes differ from the book profile, so the trailing numbers change too: price
    // is column 6 and class is column 3 here.
    static const MarcProfile p{
        MarcProfile::Kind::Magazines,
        names({"期刊名称", "标准ISSN", "刊期类别", "分类号", "分类名", "主编信息", "定价", "出版社", "出版地", "出版时间",
               "开本", "语种", "附件"}),
        {
            {"011", 'a', 1},
            {"011", 'd', 6, K::Price},
            {"101", 'a', 11},
            {"200", 'a', 0},
            {"200", 'f', 5},
            {"210", 'a', 8},
            {"210", 'c', 7},
            {"210", 'd', 9},
            {"215", 'd', 10},
            {"215", 'e', 12},
            {"336", 'a', 2},
            {"606", 'a', 4, K::Subject},
            {"690", 'a', 3},
        },
        0, 1, 6, 3};
    return p;
}

const MarcProfile &marc21BookMarcProfile()
{
    using K = MarcValueKind;
    // Both 050 and 082 go to column 15 as notes, each with its own label, and 260 and 264 fill the
    // same three columns. The trailing "245" replaces the default title tag used in the message
    // for a record without a title.
    static const MarcProfile p{
        MarcProfile::Kind::Books,
        names({"图书名称", "标准ISBN", "分类号", "分类名", "作者信息", "定价", "出版社", "出版地", "出版年", "页码", "开本",
               "语种", "配送物品", "内容简介", "所属丛书", "备注信息"}),
        {
            {"020", 'a', 1, K::Number},
            {"020", 'c', 5, K::Price},
            {"041", 'a', 11},
            {"050", 'a', 15, K::Note, nullptr, "国会图书馆分类号 "},
            {"082", 'a', 15, K::Note, nullptr, "杜威分类号 "},
            {"084", 'a', 2, K::Text, "2clc"},
            {"100", 'a', 4, K::Isbd},
            {"245", 'a', 0, K::Isbd},
            {"260", 'a', 7, K::Isbd},
            {"260", 'b', 6, K::Isbd},
            {"260", 'c', 8, K::Isbd},
            {"264", 'a', 7, K::Isbd},
            {"264", 'b', 6, K::Isbd},
            {"264", 'c', 8, K::Isbd},
            {"300", 'a', 9, K::Isbd},
            {"300", 'c', 10, K::Isbd},
            {"300", 'e', 12, K::Isbd},
            {"490", 'a', 14, K::Isbd},
            {"520", 'a', 13},
            {"650", 'a', 3, K::Subject},
            {"700", 'a', 4, K::Isbd},
        },
        0, 1, 5, 2, "245"};
    return p;
}

const MarcProfile &marc21MagazineMarcProfile()
{
    using K = MarcValueKind;
    static const MarcProfile p{
        MarcProfile::Kind::Magazines,
        magazineMarcProfile().columns,
        {
            {"022", 'a', 1, K::Number},
            {"041", 'a', 11},
            {"084", 'a', 3, K::Text, "2clc"},
            {"245", 'a', 0, K::Isbd},
            {"245", 'c', 5, K::Isbd},
            {"260", 'a', 8, K::Isbd},
            {"260", 'b', 7, K::Isbd},
            {"260", 'c', 9, K::Isbd},
            {"264", 'a', 8, K::Isbd},
            {"264", 'b', 7, K::Isbd},
            {"264", 'c', 9, K::Isbd},
            {"300", 'c', 10, K::Isbd},
            {"310", 'a', 2, K::Isbd},
            {"650", 'a', 4, K::Subject},
        },
        0, 1, 6, 3, "245"};
    return p;
}

QString marcPriceText(const QString &text, bool *isNumber)
{
    // If readPrice gives an amount, the list shows it in the Money type's own form. Otherwise the
    // text is kept with its outer blanks trimmed, and *isNumber is set only when a pointer was
    // given.
    const std::optional<Money> price = readPrice(text);
    if (isNumber)
        *isNumber = price.has_value();
    return price ? price->toString() : text.trimmed();
}

} // namespace qandor
