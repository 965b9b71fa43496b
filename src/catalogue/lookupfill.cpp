/*
 * Copies a found catalogue record into an editor record column by column. The book and magazine
 * variants share copy() and then derive the plain ISBN or ISSN from the standard one.
 */
#include "catalogue/lookupfill.h"
#include "catalogue/catalogueservices.h"
#include "data/money.h"

namespace qandor::LookupFill {

namespace {
// Writes each named column from found into record, even when it is empty. 定价 is parsed as money,
// and a price that does not parse becomes a default Money rather than text.
void copy(EditorRecord &record, const CatalogueRecord &found, std::initializer_list<const char *> columns)
{
    for (const char *c : columns) {
        const QString col = QString::fromUtf8(c);
        if (col == QStringLiteral("定价"))
            record.insert(col, QVariant::fromValue(Money::parse(found.value(col)).value_or(Money())));
        else
            record.insert(col, found.value(col));
    }
}
} // namespace

void book(EditorRecord &record, const CatalogueRecord &found)
{
    copy(record, found,
         {"标准ISBN", "定价", "语种", "图书名称", "作者信息", "出版地", "出版社", "出版年", "页码", "开本", "配送物品",
          "所属丛书", "内容简介", "分类名", "分类号"});
    QString isbn = found.value(QStringLiteral("标准ISBN")).trimmed();
    // Dashes are left out of the count, so a 10-character number written with three dashes still
    // counts 10 and goes through isbnTo13. Any other length is stored as the trimmed text.
    const qsizetype digits = QString(isbn).remove(QLatin1Char('-')).size();
    record.insert(QStringLiteral("ISBN"), digits == 10 || digits == 13 ? isbnTo13(isbn) : isbn);
    // A MARC 21 record's class numbers other than the Chinese one.
    if (const QString notes = found.value(QStringLiteral("备注信息")); !notes.isEmpty())
        record.insert(QStringLiteral("备注信息"), notes);
}

void magazine(EditorRecord &record, const CatalogueRecord &found)
{
    copy(record, found,
         {"标准ISSN", "主编信息", "定价", "语种", "期刊名称", "出版地", "出版社", "开本", "刊期类别", "分类名", "分类号"});
    // For a magazine, the dashes are removed first and then the text is trimmed; no length check
    // applies.
    record.insert(QStringLiteral("ISSN"), found.value(QStringLiteral("标准ISSN")).remove(QLatin1Char('-')).trimmed());
}

} // namespace qandor::LookupFill
