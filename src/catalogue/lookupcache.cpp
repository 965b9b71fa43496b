/*
 * Reads and writes the local Book and Magazine tables behind the catalogue lookup. The two static
 * column lists fix the order of every select and insert: rows maps result column 0 to "id" and
 * column i+1 to the list's entry i, turning prices into Money text. books and magazines search by
 * number or title. store refuses a record without a title, checks contains inside its own error
 * handler, then inserts the listed columns plus a normalized plain number.
 */
#include "catalogue/lookupcache.h"
#include "catalogue/catalogueservices.h"
#include "data/money.h"

#include <QSqlQuery>

namespace qandor {

namespace {
QString withoutDashes(QString s) { return s.remove(QLatin1Char('-')).trimmed(); }

// The 13-digit form of a key that is an ISBN-10 or -13; other keys as they are.
QString isbn13Of(const QString &key)
{
    // Only the length after removing hyphens decides the case. The original key goes to isbnTo13,
    // and any other length is returned untouched, hyphens and spaces included.
    const qsizetype n = withoutDashes(key).size();
    return n == 10 || n == 13 ? isbnTo13(key) : key;
}
} // namespace

const QStringList &LookupCache::bookColumns()
{
    // Function-local statics are built once; their order is the select order in rows and the
    // insert order in store.
    static const QStringList c{QStringLiteral("图书名称"), QStringLiteral("标准ISBN"), QStringLiteral("分类号"),
                               QStringLiteral("分类名"),   QStringLiteral("作者信息"), QStringLiteral("定价"),
                               QStringLiteral("出版社"),   QStringLiteral("出版地"),   QStringLiteral("出版年"),
                               QStringLiteral("页码"),     QStringLiteral("开本"),     QStringLiteral("语种"),
                               QStringLiteral("配送物品"), QStringLiteral("所属丛书"), QStringLiteral("内容简介")};
    return c;
}

const QStringList &LookupCache::magazineColumns()
{
    static const QStringList c{QStringLiteral("期刊名称"), QStringLiteral("标准ISSN"), QStringLiteral("刊期类别"),
                               QStringLiteral("分类号"),   QStringLiteral("分类名"),   QStringLiteral("主编信息"),
                               QStringLiteral("定价"),     QStringLiteral("出版社"),   QStringLiteral("出版地"),
                               QStringLiteral("开本"),     QStringLiteral("语种")};
    return c;
}

QList<CatalogueRecord> LookupCache::rows(const QString &sql, const QVariantList &binds, const QStringList &columns,
                                         const char *where)
{
    QList<CatalogueRecord> out;
    try {
        QSqlQuery q = m_db.exec(sql, binds, where);
        while (q.next()) {
            CatalogueRecord r;
            r.insert(QStringLiteral("id"), q.value(0).toString());
            // Columns are read by position, so the select must list id followed by exactly these
            // columns in this order.
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = q.value(i + 1);
                r.insert(columns.at(i), columns.at(i) == QStringLiteral("定价") ? Money::fromVariant(v).toString()
                                                                                : v.toString());
            }
            out << r;
        }
    } catch (const DbError &e) {
        // Rows read before the error are dropped, so a failure gives an empty list.
        m_messages.showDbError(e);
        out.clear();
    }
    return out;
}

QList<CatalogueRecord> LookupCache::books(const QString &key, bool byTitle)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return {};
    const QString select = QStringLiteral("select id,") + bookColumns().join(QLatin1Char(',')) + QStringLiteral(" from Book where ");
    // The title equal to the key is bound; the containing match is the SQL fragment the dialect
    // builds from the key.
    if (byTitle)
        return rows(select + QStringLiteral("图书名称=? or 图书名称 ") + m_db.dialect().like(k) + QStringLiteral(" order by id"),
                    {k}, bookColumns(), "LookupCache::books");
    // The typed key is tried against the standard and plain columns, and its 13-digit form against
    // the plain column.
    return rows(select + QStringLiteral("标准ISBN=? or ISBN=? or ISBN=? order by id"), {k, k, isbn13Of(k)}, bookColumns(),
                "LookupCache::books");
}

QList<CatalogueRecord> LookupCache::magazines(const QString &key)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return {};
    // Both the key as typed and the key without hyphens are tried, so "1234-5678" also finds a
    // plain ISSN stored as "12345678".
    return rows(QStringLiteral("select id,") + magazineColumns().join(QLatin1Char(','))
                    + QStringLiteral(" from Magazine where 标准ISSN=? or ISSN=? or ISSN=? order by id"),
                {k, k, withoutDashes(k)}, magazineColumns(), "LookupCache::magazines");
}

bool LookupCache::contains(Kind kind, const CatalogueRecord &record)
{
    const bool book = kind == Kind::Book;
    const QString table = book ? QStringLiteral("Book") : QStringLiteral("Magazine");
    const QString stdCol = book ? QStringLiteral("标准ISBN") : QStringLiteral("标准ISSN");
    const QString plainCol = book ? QStringLiteral("ISBN") : QStringLiteral("ISSN");
    const QString titleCol = book ? QStringLiteral("图书名称") : QStringLiteral("期刊名称");
    const QString number = record.value(stdCol).trimmed();
    const QString title = record.value(titleCol);
    QString sql = QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + titleCol + QStringLiteral("=?");
    QVariantList binds{title};
    // Without a standard number only the title is compared, so any stored row with that title
    // counts.
    if (!number.isEmpty()) {
        sql += QStringLiteral(" and (") + stdCol + QStringLiteral("=? or ") + plainCol + QStringLiteral("=?)");
        binds << number << number;
    }
    // There is no try here, so a DbError reaches the caller; store catches it.
    return m_db.scalar(sql, binds, "LookupCache::contains").toInt() > 0;
}

bool LookupCache::store(Kind kind, const CatalogueRecord &record)
{
    const bool book = kind == Kind::Book;
    const QString titleCol = book ? QStringLiteral("图书名称") : QStringLiteral("期刊名称");
    if (record.value(titleCol).trimmed().isEmpty())
        return false;
    const QStringList &cols = book ? bookColumns() : magazineColumns();
    const QString stdNumber = record.value(book ? QStringLiteral("标准ISBN") : QStringLiteral("标准ISSN"));
    QVariantList binds;
    for (const QString &c : cols) {
        // An unparsable or empty price is stored as a default Money.
        if (c == QStringLiteral("定价"))
            binds << QVariant::fromValue(Money::parse(record.value(c)).value_or(Money()));
        else
            binds << record.value(c);
    }
    // The plain number column gets the normalized form: 13 digits for ISBN-10 and ISBN-13 books,
    // hyphen-free for magazines. This is what the lookups' last bind matches.
    binds << (book ? isbn13Of(stdNumber) : withoutDashes(stdNumber));
    // One placeholder per column plus one for the plain number: 15 + 1 = 16 for books, 11 + 1 = 12
    // for magazines.
    const QString sql = QStringLiteral("insert into ") + (book ? QStringLiteral("Book") : QStringLiteral("Magazine"))
        + QStringLiteral(" (") + cols.join(QLatin1Char(',')) + (book ? QStringLiteral(",ISBN") : QStringLiteral(",ISSN"))
        + QStringLiteral(") values (") + QStringLiteral("?,").repeated(cols.size()) + QStringLiteral("?)");
    try {
        // Checking inside the try lets a failing contains be shown like a failing insert.
        if (contains(kind, record))
            return false;
        m_db.exec(sql, binds, "LookupCache::store");
        return true;
    } catch (const DbError &e) {
        m_messages.showDbError(e);
        return false;
    }
}

} // namespace qandor
