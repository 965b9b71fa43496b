#pragma once

#include "data/database.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace qandor {

// The substring index of the two item title columns (图书资料.图书名称,
// 期刊资料.期刊名称), so that "title contains …" at the desk reads the
// copies that hold the text instead of every copy.
//
// The file: an FTS5 trigram table over the item table (external content,
// kept by triggers) answers texts of three characters or more; a second,
// contentless FTS5 table holds every pair of neighbouring characters of
// the lower-cased title (the last character alone) as hex tokens and
// answers texts of one and two characters, by prefix. Titles longer than
// the numbers table (ft_序数, 255) are marked and always read.
// The server: a GIN index on the pairs (function 标题片段) answers one and
// two characters; a pg_trgm GIN index answers ILIKE of three or more, where
// the extension can be made and the server's locale cuts Chinese text into
// trigrams. Without it the search reads every copy, as before.
//
// Either way the search keeps the plain LIKE/ILIKE condition, so the rows
// found are exactly those of a plain scan: the index only narrows.
namespace TitleIndex {

struct Column {
    const char *table;
    const char *column;
};
// The indexed title columns.
const QList<Column> &columns();

// Creates what is missing for every indexed column whose table exists and
// fills a new index from the rows already there. Safe to run again; returns
// how many indexes were made. Throws DbError (never for the server's
// optional trigram index, which is silently left out).
int create(Database &db);
// Drops the indexes and their triggers: a bulk load into empty tables builds
// them once afterwards (create) instead of row by row.
void drop(Database &db);

// The condition "`column` of `table` contains `text`", every character
// taken literally, with the case rules of Dialect::likeBound; the values
// are appended to `binds`. Served by the index when the column is indexed.
QString contains(const Dialect &dialect, const QString &table, const QString &column, const QString &text,
                 QVariantList &binds);

// The rows of `table` whose `column` contains `text` (the condition of
// contains), as the text after "from" and the condition after "where",
// plus the key the rows are ordered by: the row ID. On the file the index
// table drives a join and hands its row IDs over one by one in ID order,
// so "order by <order> limit n" stops after n rows instead of reading every
// match first; the server's plan is the planner's. The columns of `table`
// stay unambiguous in the select list; add "<order> > ?" to go on after a
// row. The values are appended to `binds` for the from, then the where.
struct Source {
    QString from, where, order;
};
// Ordered: the caller reads the rows in `order` (the desk's pages). Capped:
// the caller takes any rows up to a cap, in no order (the web's grouping);
// on the server the exact ilike of one or two characters is then kept off
// the trigram index, whose scan of such a short pattern reads every entry
// of it, and the pair index alone narrows the rows.
enum class Reading { Ordered, Capped };
Source matching(const Dialect &dialect, const QString &table, const QString &column, const QString &text,
                QVariantList &binds, Reading reading = Reading::Ordered);

// The same condition with the values quoted into the text (Dialect::quote),
// for conditions kept as text: the search builder's.
QString containsQuoted(const Dialect &dialect, const QString &table, const QString &column, const QString &text);
// Whether the column of the table has the substring index.
bool isIndexed(const QString &table, const QString &column);

// The names the file kind uses (for checks and maintenance).
QString trigramTable(const QString &table);
QString pairTable(const QString &table);
// The server's objects of the index, as a restore meets them in an archive:
// the pair function and the index names.
QString pairFunction();
bool isServerIndex(const QString &name);

} // namespace TitleIndex
} // namespace qandor
