/*
 * Builds and runs keyset-paged SELECTs for list screens, and splits SELECT texts into their parts.
 * openPage works on a copy of the caller's PageState and may recount rows, from RowCounts for an
 * unfiltered table or else with a count query. It then narrows the filter with a bound taken from
 * the highKey/lowKey of the page shown and reads at most one page ordered by the key. Pages are
 * held newest first, so ascending reads are reversed after fetching, and the copy is written back
 * only after a successful read. parseSelectSql finds keywords at parenthesis depth zero, outside
 * quoted literals, and cuts the text between them.
 */
#include "data/pagequery.h"
#include "data/rowcounts.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace qandor {

// Any value below 1, including 0 and negatives, falls back to 100 rows.
int effectivePageSize(int pageSize)
{
    return pageSize < 1 ? 100 : pageSize;
}

QString pageLabel(int currentPage, int pageCount)
{
    // A page count below 1 (nothing counted yet) shows as 1, so a fresh state with currentPage 0
    // reads 第0页/共1页.
    return QStringLiteral("页数:第") + QString::number(currentPage) + QStringLiteral("页/共")
        + QString::number(pageCount >= 1 ? pageCount : 1) + QStringLiteral("页");
}

namespace {

bool isWordChar(QChar c)
{
    // Letters and digits of any script count, so Chinese characters are word characters too;
    // wordAt uses this to refuse matches inside longer identifiers.
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Whether `text` at `pos` starts with the whole word `word` (case-insensitive).
bool wordAt(const QString &text, qsizetype pos, QLatin1StringView word)
{
    // A word character just before pos means pos is in the middle of an identifier, as 'from'
    // inside 'datefrom'.
    if (pos > 0 && isWordChar(text.at(pos - 1)))
        return false;
    if (pos + word.size() > text.size())
        return false;
    if (QStringView(text).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype end = pos + word.size();
    // The match must also end at a word boundary, so 'where' does not match 'whereas'.
    return end == text.size() || !isWordChar(text.at(end));
}

// Top-level keyword positions of a SELECT text: outside literals and
// parentheses. `end` receives the position just after the keyword.
struct Keyword {
    qsizetype pos = -1;
    qsizetype end = -1;
    bool found() const { return pos >= 0; }
};

// Finds the first top-level occurrence at or after `from` of `first`
// (optionally followed by whitespace and `second`, as in "group by").
Keyword findTopLevel(const QString &text, qsizetype from, QLatin1StringView first,
                     QLatin1StringView second = {})
{
    // depth counts open parentheses; keywords inside sub-queries or function calls are never
    // reported.
    int depth = 0;
    // The scan starts at 0 rather than at `from` so that literals and parentheses before `from`
    // are tracked; matches before `from` are only ignored.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Skip the literal; a doubled quote stays inside it.
            const QChar q = c;
            ++i;
            while (i < text.size()) {
                if (text.at(i) == q) {
                    // Two quotes in a row are an escaped quote: both are skipped and the literal
                    // goes on. An unterminated literal runs to the end of the text.
                    if (i + 1 < text.size() && text.at(i + 1) == q) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // An unmatched ')' never drives depth below zero, so later top-level keywords are
            // still found.
            depth = std::max(0, depth - 1);
            continue;
        }
        if (depth != 0 || i < from || !wordAt(text, i, first))
            continue;
        qsizetype end = i + first.size();
        if (!second.isEmpty()) {
            qsizetype j = end;
            while (j < text.size() && text.at(j).isSpace())
                ++j;
            // At least one whitespace character must separate the two words: 'group   by' matches,
            // 'groupby' does not.
            if (j == end || !wordAt(text, j, second))
                continue;
            end = j + second.size();
        }
        return {i, end};
    }
    return {};
}

QString between(const QString &text, qsizetype from, qsizetype to)
{
    return text.mid(from, to - from).trimmed();
}

// Returns the smallest position among the keywords found, or the fallback (the text length) when
// none is found; this is where the preceding part ends.
qsizetype firstOf(std::initializer_list<Keyword> kws, qsizetype fallback)
{
    qsizetype best = fallback;
    for (const Keyword &k : kws)
        if (k.found() && k.pos < best)
            best = k.pos;
    return best;
}

QString andJoin(const QString &a, const QString &b)
{
    if (a.trimmed().isEmpty())
        return b;
    if (b.trimmed().isEmpty())
        return a;
    // Blank sides drop out; otherwise 'a or b' joined with 'c' gives '(a or b) and (c)', keeping
    // the or inside its own side.
    return QLatin1Char('(') + a.trimmed() + QStringLiteral(") and (") + b.trimmed() + QLatin1Char(')');
}

} // namespace

bool parseSelectSql(const QString &sqlIn, SelectParts &parts)
{
    QString sql = sqlIn.trimmed();
    // Trailing semicolons, with any blanks between them, are removed so they do not end up in the
    // last part.
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    const Keyword select = findTopLevel(sql, 0, QLatin1StringView("select"));
    if (!select.found())
        return false;
    // Each search starts after the end of the keyword before it, so every part is looked for only
    // after the parts that precede it.
    const Keyword from = findTopLevel(sql, select.end, QLatin1StringView("from"));
    if (!from.found())
        return false;
    const Keyword where = findTopLevel(sql, from.end, QLatin1StringView("where"));
    const Keyword group = findTopLevel(sql, where.found() ? where.end : from.end,
                                       QLatin1StringView("group"), QLatin1StringView("by"));
    const Keyword order = findTopLevel(sql, group.found() ? group.end : (where.found() ? where.end : from.end),
                                       QLatin1StringView("order"), QLatin1StringView("by"));
    const qsizetype n = sql.size();

    SelectParts p;
    p.fields = between(sql, select.end, from.pos);
    // The table runs to the first of where, group by and order by found, or to the end: 'select *
    // from a join b on a.x=b.x where a.y=1' gives 'a join b on a.x=b.x'.
    p.table = between(sql, from.end, firstOf({where, group, order}, n));
    if (where.found())
        p.where = between(sql, where.end, firstOf({group, order}, n));
    if (group.found()) {
        // The group part runs up to order by or the end, so a having clause stays inside it.
        const QString g = between(sql, group.end, firstOf({order}, n));
        if (!g.isEmpty())
            p.groupBy = QStringLiteral(" group by ") + g;
    }
    if (order.found())
        p.orderBy = between(sql, order.end, n);
    // parts is assigned only on success, so a false return leaves it as it was.
    parts = p;
    return true;
}

bool parseSelectSql(const QString &sql, QString &table, QString &groupBy, QString &where, QString &fields)
{
    SelectParts p;
    if (!parseSelectSql(sql, p))
        return false;
    // table, groupBy and fields are overwritten; groupBy becomes empty when the text has none.
    // where is instead combined with the caller's value.
    table = p.table;
    groupBy = p.groupBy;
    fields = p.fields;
    // Without a where part the caller's text stays as it was.
    if (!p.where.isEmpty())
        where = andJoin(where, p.where);
    return true;
}

bool splitSql(const QString &sql, QString &condition, QString &groupBy)
{
    QString table, fields;
    // table and fields are discarded; condition collects the where part through andJoin.
    return parseSelectSql(sql, table, groupBy, condition, fields);
}

QString filterClause(const QString &condition)
{
    const QString c = condition.trimmed();
    if (c.isEmpty())
        return {};
    // Only a leading "where" counts as already present: a value or a column
    // holding the letters "where" must not suppress the keyword.
    if (wordAt(c, 0, QLatin1StringView("where")))
        return QLatin1Char(' ') + c;
    // 'a=1' gives ' where a=1', and 'WHERE a=1' gives ' WHERE a=1'.
    return QStringLiteral(" where ") + c;
}

namespace {

// The result column holding the key: the part after the first ".".
int keyIndex(const QSqlRecord &rec, const QString &keyField)
{
    // For 'a.ID' the column looked for is 'ID', matched case-insensitively against the driver's
    // field names; -1 when none matches.
    const qsizetype dot = keyField.indexOf(QLatin1Char('.'));
    const QString name = (dot >= 0 ? keyField.mid(dot + 1) : keyField).trimmed();
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Keys go into the SQL as bare integers; anything else is refused rather
// than pasted.
QString keyLiteral(const QString &key, const QString &sql)
{
    bool ok = false;
    // Any key that does not parse, including an empty one, is refused. The parsed value is written
    // out again, so only digits and an optional minus sign reach the SQL.
    const qlonglong v = key.trimmed().toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("OpenPage"), sql, QStringLiteral("翻页键值不是整数: ") + key);
    return QString::number(v);
}

} // namespace

PageOutcome openPage(Database &db, MessageSink &messages, bool recount, PageAction action, const PageSource &source,
                     PageState &stateInOut, int pageSize, PageRows &rowsOut)
{

    // Work on a copy: the caller's state moves only when the page is read.
    PageState st = stateInOut;
    const int p = effectivePageSize(pageSize);
    const QString table = source.table.trimmed();
    const QString key = source.keyField.trimmed();
    // w starts as the user filter; andTest later appends the key bound to it.
    QString w = filterClause(st.condition);

    if (recount) {
        // A whole large table's number of rows is kept by the database
        // itself; a filtered list is counted.
        std::optional<qint64> n;
        // RowCounts is asked only when there is no filter; when it has no figure, the counting
        // query runs instead.
        if (w.isEmpty())
            n = RowCounts::rows(db, table);
        if (!n)
            n = db.scalar(QStringLiteral("select ") + db.dialect().countOrZero(key) + QStringLiteral(" as DataCount from ") + table + w,
                          {}, "OpenPage count")
                    .toLongLong();
        // 250 rows at page size 100 give lastPageSize 50 and pageCount 3. 200 rows leave no
        // remainder, giving pageCount 2 and lastPageSize 100. 0 rows give pageCount 0.
        st.lastPageSize = int(*n % p);
        st.pageCount = int(*n / p);
        if (st.lastPageSize != 0)
            ++st.pageCount;
        else
            st.lastPageSize = p;
    }

    auto refuse = [&](const char *text) {
        messages.show(QString::fromUtf8(text), MessageKind::Information);
        PageOutcome o;
        // The label is taken from the caller's state, not the copy, because nothing was read; a
        // recount done above is dropped with it.
        o.label = pageLabel(stateInOut.currentPage, stateInOut.pageCount);
        return o;
    };
    const char *firstMsg = "已是首页!    ";
    const char *lastMsg = "已是尾页!    ";

    auto andTest = [&](const QString &test) {
        w += (w.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + test;
    };

    // The default is a full page, newest first. Previous and Last read ascending so the limit
    // keeps the rows nearest the bound (or the oldest rows); they are flipped afterwards.
    int count = p;
    bool descending = true;
    int newPage = st.currentPage;
    switch (action) {
    case PageAction::First:
        // With recount, First goes ahead even on page 1, so the fresh count and rows get shown.
        if (st.currentPage == 1 && !recount)
            return refuse(firstMsg);
        newPage = 1;
        break;
    case PageAction::Previous:
        if (st.currentPage <= 1)
            return refuse(firstMsg);
        // The p rows just above the highest key shown, read ascending, are the previous page once
        // reversed.
        andTest(key + QStringLiteral(" > ") + keyLiteral(st.highKey, table));
        descending = false;
        newPage = st.currentPage - 1;
        break;
    case PageAction::Next:
        // Next is refused on the last page and when nothing was counted.
        if (st.pageCount == 0 || st.currentPage >= st.pageCount)
            return refuse(lastMsg);
        if (st.currentPage < 1) {
            newPage = 1;   // nothing shown yet: the next page is the first
        } else {
            // The rows below the lowest key shown, read descending, form the next page.
            andTest(key + QStringLiteral(" < ") + keyLiteral(st.lowKey, table));
            newPage = st.currentPage + 1;
        }
        break;
    case PageAction::Last:
        if (st.pageCount == 0 || (st.currentPage == st.pageCount && !recount))
            return refuse(lastMsg);
        // Last has no key bound; it reads the oldest lastPageSize rows ascending. With 250 rows at
        // page size 100 it fetches 50.
        count = st.lastPageSize > 0 ? st.lastPageSize : p;
        descending = false;
        newPage = st.pageCount;
        break;
    case PageAction::Reread:
        // Reread reads from the highest key shown downward, so the page keeps its start and a
        // deleted row is replaced by the next lower one.
        if (st.currentPage < 1 || st.highKey.isEmpty()) {
            newPage = 1;   // nothing shown yet: the first page
            break;
        }
        andTest(key + QStringLiteral(" <= ") + keyLiteral(st.highKey, table));
        // The clamp keeps the page number within 1..pageCount after a recount has shrunk the list;
        // max keeps the range valid when pageCount is 0.
        newPage = std::clamp(st.currentPage, 1, std::max(1, st.pageCount));
        break;
    }

    QString group = st.groupClause.trimmed();
    if (!group.isEmpty())
        group.prepend(QLatin1Char(' '));
    // Filter, then group, then order by key, then the dialect's limit. Condition 'a=1' with Next
    // from low key 90 gives ' from T where a=1 and ID < 90 order by ID desc' plus the limit.
    const QString sql = QStringLiteral("select ") + source.fields + QStringLiteral(" from ") + table + w + group
        + QStringLiteral(" order by ") + key + (descending ? QStringLiteral(" desc") : QStringLiteral(" asc"))
        + db.dialect().limit(count);
    // A failing statement throws here, before the copy is written back, so the caller's state and
    // rows stay untouched.
    QSqlQuery q = db.exec(sql, {}, "OpenPage");

    PageRows rows;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        rows.columns << rec.fieldName(i);
    // Without the key column the bounds for the next command could not be taken, so the result is
    // refused.
    rows.keyColumn = keyIndex(rec, key);
    if (rows.keyColumn < 0)
        throw DbError(QStringLiteral("OpenPage"), sql, QStringLiteral("结果中没有翻页键列 ") + key);
    while (q.next()) {
        QVariantList r;
        r.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            r << q.value(i);
        rows.rows << r;
    }
    // Every page is shown newest first.
    if (!descending)
        std::reverse(rows.rows.begin(), rows.rows.end());

    // An empty Reread while rows were counted means every row of the shown page is gone. The Last
    // call runs on a copy without recount; its currentPage of 0 keeps Last from refusing.
    if (rows.rows.isEmpty() && action == PageAction::Reread && st.pageCount > 0) {
        // Every row from the page shown on has gone: the last page instead.
        PageState last = st;
        last.currentPage = 0;
        const PageOutcome o = openPage(db, messages, false, PageAction::Last, source, last, pageSize, rowsOut);
        // The caller's state takes the copy only when Last read a page; rowsOut was already filled
        // by the inner call.
        if (o.shown)
            stateInOut = last;
        return o;
    }
    if (rows.rows.isEmpty()) {
        // An empty result resets to an empty first page. Clearing the keys makes a later Reread
        // start again from page 1.
        st.currentPage = 1;
        st.pageCount = 0;
        st.highKey.clear();
        st.lowKey.clear();
    } else {
        st.currentPage = newPage;
        // The rows are newest first here, so the first row holds the highest key and the last row
        // the lowest; these bound the next Previous and Next.
        st.highKey = rows.rows.first().at(rows.keyColumn).toString();
        st.lowKey = rows.rows.last().at(rows.keyColumn).toString();
    }

    stateInOut = st;
    rowsOut = std::move(rows);
    PageOutcome o;
    o.shown = true;
    o.label = pageLabel(st.currentPage, st.pageCount);
    return o;
}

} // namespace qandor
