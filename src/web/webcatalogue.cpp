/*
 * Reads the catalogue for the web pages, always restricted by the Public condition. A search
 * builds a condition for one field, groups up to MaxCopiesScanned matching copies by the key
 * keyExpr builds, and can keep the ordered keys in a SearchCache shared by workers. titlesOfKeys
 * then loads one page of those titles with their copies. details, and through it titlesByCopies,
 * newArrivals and mostBorrowed, reach a title from one copy number and gather its copies with
 * fillCopies. Both paths end in addCopies, which counts statuses and collects call numbers,
 * locations and due dates.
 */
#include "web/webcatalogue.h"

#include "data/statuswords.h"
#include "data/titleindex.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace qandor::web {

namespace {

// A copy readers may see: no security level, or "公开".
const QString Public = QStringLiteral("(密级 is null or trim(密级)='' or 密级='公开')");
// Cap on copies listed under one title, applied in SQL by fillCopies and after sorting in
// titlesOfKeys.
constexpr int MaxCopiesShown = 200;

// Table and column names for one item kind. plainCode is the ISBN or ISSN column used for grouping
// and copy lookups; loanTable is where due dates are read.
struct Terms {
    QString table, number, title, author, plainCode, loanTable;
};

// Both sets are built once as function statics; any kind other than Magazine gets the book names.
const Terms &terms(ItemKind kind)
{
    static const Terms book{QStringLiteral("图书资料"), QStringLiteral("图书编号"), QStringLiteral("图书名称"), QStringLiteral("作者信息"),
                            QStringLiteral("ISBN"), QStringLiteral("图书借阅信息")};
    static const Terms magazine{QStringLiteral("期刊资料"), QStringLiteral("期刊编号"), QStringLiteral("期刊名称"),
                                QStringLiteral("主编信息"), QStringLiteral("ISSN"), QStringLiteral("期刊借阅信息")};
    return kind == ItemKind::Magazine ? magazine : book;
}

// The grouping key of a copy (see WebTitle).
QString keyExpr(ItemKind kind)
{
    const Terms &t = terms(kind);
    const QString sep = QStringLiteral("||'|'||");
    const QString issue = kind == ItemKind::Magazine ? QString(sep + QStringLiteral("coalesce(刊次,'')")) : QString();
    // Example keys: a book with ISBN X gives 'i'+X, and a book without one, titled A by B with no
    // publisher, gives 'tA|B|'. A magazine appends '|' and its 刊次 to either form. The 'i'/'t'
    // prefix keeps a code key from equalling a title key, and coalesce makes NULL and empty fields
    // group together.
    return QStringLiteral("case when ") + t.plainCode + QStringLiteral(" is not null and ") + t.plainCode + QStringLiteral("<>'' then 'i'||")
           + t.plainCode + issue + QStringLiteral(" else 't'||coalesce(") + t.title + QStringLiteral(",'')") + sep + QStringLiteral("coalesce(")
           + t.author + QStringLiteral(",'')") + sep + QStringLiteral("coalesce(出版社,'')") + issue + QStringLiteral(" end");
}

// A blank or whitespace-only status counts as Status::Copy::OnShelf; any other word becomes its
// own bucket, trimmed.
QString bucketOf(const QString &status)
{
    const QString s = status.trimmed();
    return s.isEmpty() ? Status::Copy::OnShelf : s;
}

// The linear lookup keeps buckets in order of first appearance until sortCounts reorders them; a
// new bucket starts at 1.
void addCount(StatusCounts &counts, const QString &bucket)
{
    for (auto &c : counts)
        if (c.first == bucket) {
            ++c.second;
            return;
        }
    counts.append({bucket, 1});
}

// On shelf, lent and reserved rank 0, 1 and 2; every other status shares rank 3.
int bucketRank(const QString &b)
{
    if (b == Status::Copy::OnShelf)
        return 0;
    if (b == Status::Copy::Lent)
        return 1;
    if (b == Status::Copy::Reserved)
        return 2;
    return 3;
}

// Stable sort by rank, then by status word within rank 3. For example, [(lent,2),(W,1),(on
// shelf,3)] becomes [(on shelf,3),(lent,2),(W,1)].
void sortCounts(StatusCounts &counts)
{
    std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
        const int ra = bucketRank(a.first), rb = bucketRank(b.first);
        return ra != rb ? ra < rb : a.first < b.first;
    });
}

// Trims first, so blank values and repeats differing only in surrounding spaces are dropped;
// first-appearance order is kept.
void addUnique(QStringList &list, const QString &value)
{
    const QString v = value.trimmed();
    if (!v.isEmpty() && !list.contains(v))
        list.append(v);
}

} // namespace

// Strips hyphens and whitespace and upper-cases the rest, so a trailing x is treated as X.
QString WebCatalogue::isbn13(const QString &text)
{
    QString s;
    for (const QChar c : text)
        if (c != QLatin1Char('-') && !c.isSpace())
            s += c.toUpper();
    // For an ISBN-10, the check digit is only tested to be a digit or X and is then dropped. 978
    // is prefixed to the first nine digits, and a new check digit is computed with weights
    // 1,3,1,3… For 0-306-40615-2, the digits 978030640615 sum to 93, which gives (10-3)%10 = 7 and
    // the result 9780306406157.
    if (s.size() == 10) {
        for (int i = 0; i < 9; ++i)
            if (!s.at(i).isDigit())
                return {};
        if (!s.at(9).isDigit() && s.at(9) != QLatin1Char('X'))
            return {};
        s = QStringLiteral("978") + s.left(9);
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += (s.at(i).unicode() - '0') * (i % 2 == 0 ? 1 : 3);
        return s + QString::number((10 - sum % 10) % 10);
    }
    // Thirteen digits are returned as they are, with no check-digit test; any other length or a
    // non-digit gives an empty string.
    if (s.size() == 13 && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); }))
        return s;
    return {};
}

SearchResult WebCatalogue::search(ItemKind kind, SearchField field, const QString &rawText, int page)
{
    SearchResult r;
    const QString text = rawText.trimmed();
    // A blank query returns an empty result with neither titles nor refusal.
    if (text.isEmpty())
        return r;
    if (text.size() > MaxQueryLength) {
        r.refusal = QStringLiteral("检索词太长，请不超过%1个字。").arg(MaxQueryLength);
        return r;
    }
    // page is zero-based, so the last page served is MaxPage-1.
    if (page < 0 || page >= MaxPage) {
        r.refusal = QStringLiteral("只能翻到第%1页，请输入更具体的检索词。").arg(MaxPage);
        return r;
    }
    const Terms &t = terms(kind);
    const Dialect &d = m_db.dialect();
    QVariantList binds;
    QString cond;
    // The rows searched: the title index drives a title search, so that the
    // scan stops at the cap instead of gathering every match first.
    QString source = t.table;
    // Each case sets cond and appends its bind values in placeholder order. A refusal returns
    // before any query runs.
    switch (field) {
    case SearchField::Title: {
        // For a title search, TitleIndex::matching supplies both the FROM source and the WHERE
        // clause and appends its own binds.
        const TitleIndex::Source src = TitleIndex::matching(d, t.table, t.title, text, binds, TitleIndex::Reading::Capped);
        source = src.from;
        cond = src.where;
        break;
    }
    case SearchField::Author:
        cond = t.author + d.likeBound();
        binds << d.likePattern(text);
        break;
    case SearchField::Publisher:
        cond = QStringLiteral("出版社") + d.likeBound();
        binds << d.likePattern(text);
        break;
    case SearchField::ClassNumber:
        cond = d.startsWith(QStringLiteral("分类号"), text);
        break;
    case SearchField::Isbn: {
        // The input is normalised to ISBN-13, so ten- and thirteen-digit input are compared as the
        // same string.
        const QString isbn = isbn13(text);
        if (isbn.isEmpty()) {
            r.refusal = QStringLiteral("ISBN应为10位或13位数字（可带连字符）。");
            return r;
        }
        cond = QStringLiteral("ISBN=?");
        binds << isbn;
        break;
    }
    case SearchField::Issn: {
        // Upper-cased so a final x matches X. After hyphens and spaces are removed, exactly eight
        // characters must remain; they are not checked to be digits.
        QString issn = text.toUpper();
        issn.remove(QLatin1Char('-'));
        issn.remove(QLatin1Char(' '));
        if (issn.size() != 8) {
            r.refusal = QStringLiteral("ISSN应为8位（可带连字符）。");
            return r;
        }
        // The plain ISSN column holds it without the hyphen.
        cond = QStringLiteral("ISSN=?");
        binds << issn;
        break;
    }
    }
    // One statement groups the copies found (at most MaxCopiesScanned) by
    // title in the page order, and says whether there were more.
    const QString cacheKey = QString::number(int(kind)) + QLatin1Char('|') + QString::number(int(field)) + QLatin1Char('|') + text;
    // Without a cache, every call regroups.
    std::shared_ptr<const SearchCache::Grouped> grouped = m_cache ? m_cache->find(cacheKey) : nullptr;
    if (!grouped) {
        auto g = std::make_shared<SearchCache::Grouped>();
        // The inner scan stops at MaxCopiesScanned+1 rows; that one extra row is how a cut-off
        // scan is detected.
        const QString scanned = QStringLiteral("select ") + keyExpr(kind) + QStringLiteral(" as k,") + t.title + QStringLiteral(" as t,")
                                + t.number + QStringLiteral(" as n from ") + source + QStringLiteral(" where ") + cond + QStringLiteral(" and ")
                                + Public + d.limit(MaxCopiesScanned + 1);
        // Groups by key, keeps the smallest copy number as the first copy, and orders groups by
        // smallest title and then key, so pages keep a fixed order. sum(count(*)) over () totals
        // the group sizes, that is, the copies scanned, and repeats the total on every row. The
        // outer limit fetches one group past the last servable page, so that page can still report
        // more.
        QSqlQuery q = m_db.exec(QStringLiteral("select k,min(n),sum(count(*)) over () from (") + scanned
                                    + QStringLiteral(") s group by k order by ") + d.textOrder(QStringLiteral("min(t)")) + QStringLiteral(",k")
                                    + d.limit(MaxPage * PageSize + 1),
                                binds, "WebCatalogue::search");
        while (q.next()) {
            g->keys.append({q.value(0).toString(), q.value(1).toString()});
            // Every row carries the same total, so assigning it per row is enough; with no rows,
            // truncated stays false.
            g->truncated = q.value(2).toLongLong() > MaxCopiesScanned;
        }
        q.finish();
        grouped = g;
        if (m_cache)
            m_cache->insert(cacheKey, grouped);
    }
    r.truncated = grouped->truncated;
    // Slices the page from the shared list. Page 2 takes keys 40 to 59, and more is set when the
    // list holds more than 60 entries.
    const QList<std::pair<QString, QString>> keys = grouped->keys.mid(qsizetype(page) * PageSize, PageSize);
    r.more = grouped->keys.size() > qsizetype(page + 1) * PageSize;
    // Copies and statuses are read fresh here even when the grouping came from the cache.
    r.titles = titlesOfKeys(kind, keys);
    return r;
}

// Returns null for a missing entry or one older than m_keepMs. An expired entry stays in the map
// until insert clears it.
std::shared_ptr<const SearchCache::Grouped> SearchCache::find(const QString &key)
{
    const QMutexLocker locker(&m_lock);
    const auto it = m_kept.constFind(key);
    if (it == m_kept.constEnd() || m_clock.elapsed() - it->atMs > m_keepMs)
        return nullptr;
    return it->grouped;
}

void SearchCache::insert(const QString &key, std::shared_ptr<const Grouped> grouped)
{
    const QMutexLocker locker(&m_lock);
    const qint64 now = m_clock.elapsed();
    // Eviction runs only when the map is full.
    if (m_kept.size() >= m_max) {
        // Forget the stale ones; when all are fresh, all of them.
        for (auto it = m_kept.begin(); it != m_kept.end();)
            it = now - it->atMs > m_keepMs ? m_kept.erase(it) : std::next(it);
        if (m_kept.size() >= m_max)
            m_kept.clear();
    }
    // Inserting an existing key replaces its entry and restamps the time.
    m_kept.insert(key, {std::move(grouped), now});
}

QList<WebTitle> WebCatalogue::titlesOfKeys(ItemKind kind, const QList<std::pair<QString, QString>> &keys)
{
    QList<WebTitle> out;
    if (keys.isEmpty())
        return out;
    const Terms &t = terms(kind);
    const bool magazine = kind == ItemKind::Magazine;
    // The first copies' fields, in one statement.
    QString marks;
    QVariantList numbers;
    for (const auto &k : keys) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        numbers << k.second;
    }
    QHash<QString, TitleDetails> firsts;
    QVariantList codes, titles;
    bool untitled = false;
    {
        // Columns 0–14 are the detail columns, then the copy number at 15 and the title at 16;
        // index 7 is the plain code column. First copies no longer public or present simply don't
        // come back.
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + detailColumns(kind) + QStringLiteral(",") + t.number + QStringLiteral(",") + t.title
                                    + QStringLiteral(" from ") + t.table + QStringLiteral(" where ") + t.number + QStringLiteral(" in (") + marks
                                    + QStringLiteral(") and ") + Public,
                                numbers, "WebCatalogue::titles");
        while (q.next()) {
            TitleDetails d;
            readDetails(q, kind, d);
            d.firstCopy = q.value(15).toString();
            const QVariant code = q.value(7), title = q.value(16);
            // Each first copy contributes its code if non-empty, otherwise its title. A NULL title
            // is flagged separately because IN (...) never matches NULL.
            if (!code.toString().isEmpty())
                codes << code;
            else if (title.isNull())
                untitled = true;
            else
                titles << title;
            firsts.insert(d.firstCopy, d);
        }
    }
    // The copies of all of them in one more: by the plain code, else by the
    // title (both indexed), then kept by the grouping key.
    QStringList any;
    // These two binds fill the due-date case expression, which precedes the WHERE placeholders in
    // the statement text, so they must stay first.
    QVariantList binds{Status::Copy::Lent, Status::Loan::Open};
    auto list = [](const QVariantList &values) {
        QString m;
        for (qsizetype i = 0; i < values.size(); ++i)
            m += i ? QStringLiteral(",?") : QStringLiteral("?");
        return m;
    };
    // The filter ORs the code list, the title list and the NULL-title test, as needed. This can
    // select extra copies, for example ones sharing a title but not the author.
    if (!codes.isEmpty()) {
        any << QStringLiteral("c.") + t.plainCode + QStringLiteral(" in (") + list(codes) + QLatin1Char(')');
        binds << codes;
    }
    if (!titles.isEmpty()) {
        any << QStringLiteral("c.") + t.title + QStringLiteral(" in (") + list(titles) + QLatin1Char(')');
        binds << titles;
    }
    if (untitled)
        any << QStringLiteral("c.") + t.title + QStringLiteral(" is null");
    QHash<QString, QList<WebCopy>> copies;
    if (!any.isEmpty()) {
        // The due date is looked up only for the lent copies.
        QSqlQuery q = m_db.exec(QStringLiteral("select ") + keyExpr(kind) + QStringLiteral(",c.") + t.number + QStringLiteral(",c.状态,")
                                    + (magazine ? QStringLiteral("''") : QStringLiteral("c.索书号"))
                                    + QStringLiteral(",c.存放位置,case when trim(c.状态)=? then (select max(l.应还日期) from ") + t.loanTable
                                    + QStringLiteral(" l where l.") + t.number + QStringLiteral("=c.") + t.number
                                    + QStringLiteral(" and l.状态=?) end from ") + t.table + QStringLiteral(" c where (") + any.join(QStringLiteral(" or "))
                                    + QStringLiteral(") and ") + Public,
                                binds, "WebCatalogue::copies");
        // Only copies whose grouping key is one of this page's keys are kept, which drops the
        // extra rows.
        QSet<QString> wanted;
        for (const auto &k : keys)
            wanted.insert(k.first);
        while (q.next()) {
            const QString key = q.value(0).toString();
            if (!wanted.contains(key))
                continue;
            WebCopy c;
            c.number = q.value(1).toString().trimmed();
            c.status = bucketOf(q.value(2).toString());
            c.callNumber = q.value(3).toString().trimmed();
            c.location = q.value(4).toString().trimmed();
            // The due date is stored only for copies in the lent bucket.
            if (c.status == Status::Copy::Lent)
                c.due = toDate(q.value(5));
            copies[key].append(c);
        }
    }
    // Output follows the cached key order. A missing first copy is skipped, so a page can hold
    // fewer than PageSize titles.
    for (const auto &[key, first] : keys) {
        const auto it = firsts.constFind(first);
        if (it == firsts.constEnd())
            continue; // gone since the search
        WebTitle w = *it;
        QList<WebCopy> &mine = copies[key];
        // Sorting by copy number before the MaxCopiesShown cut means the lowest-numbered copies
        // are the ones listed.
        std::sort(mine.begin(), mine.end(), [](const WebCopy &a, const WebCopy &b) { return a.number < b.number; });
        addCopies(w, mine.mid(0, MaxCopiesShown));
        out.append(w);
    }
    return out;
}

// Appends to whatever the title already holds, then re-sorts the status counts and the due dates.
// A due date shared by several copies is listed once.
void WebCatalogue::addCopies(WebTitle &w, const QList<WebCopy> &copies)
{
    for (const WebCopy &c : copies) {
        addCount(w.counts, c.status);
        addUnique(w.callNumbers, c.callNumber);
        addUnique(w.locations, c.location);
        if (c.due.isValid() && !w.dueDates.contains(c.due))
            w.dueDates.append(c.due);
        w.copies.append(c);
    }
    sortCounts(w.counts);
    std::sort(w.dueDates.begin(), w.dueDates.end());
}

// where must use the alias c, and binds must match its placeholders. The two status binds are
// prepended for the due-date expression that precedes where in the text. The database orders by
// copy number and stops at MaxCopiesShown.
void WebCatalogue::fillCopies(WebTitle &w, const QString &where, const QVariantList &binds)
{
    const Terms &t = terms(w.kind);
    const bool magazine = w.kind == ItemKind::Magazine;
    QSqlQuery q = m_db.exec(QStringLiteral("select c.") + t.number + QStringLiteral(",c.状态,") + (magazine ? QStringLiteral("''") : QStringLiteral("c.索书号"))
                                + QStringLiteral(",c.存放位置,case when trim(c.状态)=? then (select max(l.应还日期) from ") + t.loanTable
                                + QStringLiteral(" l where l.") + t.number + QStringLiteral("=c.") + t.number + QStringLiteral(" and l.状态=?) end from ")
                                + t.table + QStringLiteral(" c where ") + where + QStringLiteral(" and ") + Public + QStringLiteral(" order by c.")
                                + t.number + m_db.dialect().limit(MaxCopiesShown),
                            QVariantList{Status::Copy::Lent, Status::Loan::Open} + binds, "WebCatalogue::copies");
    QList<WebCopy> copies;
    while (q.next()) {
        WebCopy c;
        c.number = q.value(0).toString().trimmed();
        c.status = bucketOf(q.value(1).toString());
        c.callNumber = q.value(2).toString().trimmed();
        c.location = q.value(3).toString().trimmed();
        if (c.status == Status::Copy::Lent)
            c.due = toDate(q.value(4));
        copies.append(c);
    }
    addCopies(w, copies);
}

QString WebCatalogue::detailColumns(ItemKind kind)
{
    // Both lists have fifteen columns in matching positions, so readDetails reads either one.
    // Magazines put '' in the edition, series and summary slots and books put '' in the issue
    // slot; index 7 is ISSN or ISBN.
    return kind == ItemKind::Magazine ? QStringLiteral("期刊名称,主编信息,出版社,标准ISBN,分类号,分类名,刊次,ISSN,出版地,出版日期,页码,'','','',图片")
                                      : QStringLiteral("图书名称,作者信息,出版社,标准ISBN,分类号,分类名,'',ISBN,出版地,出版年,页码,版次,所属丛书,内容简介,图片");
}

void WebCatalogue::readDetails(const QSqlQuery &q, ItemKind kind, TitleDetails &out)
{
    // Resets out first, so every field not read here, firstCopy included, starts empty; index 7 is
    // left to the callers.
    out = TitleDetails{};
    out.kind = kind;
    out.title = q.value(0).toString().trimmed();
    out.author = q.value(1).toString().trimmed();
    out.publisher = q.value(2).toString().trimmed();
    out.isbn = q.value(3).toString().trimmed();
    out.classNumber = q.value(4).toString().trimmed();
    out.className = q.value(5).toString().trimmed();
    out.issue = q.value(6).toString().trimmed();
    out.place = q.value(8).toString().trimmed();
    // A magazine's column 9 goes through toDate and is formatted as a date; a book's is kept as
    // trimmed text.
    out.year = kind == ItemKind::Magazine ? toDate(q.value(9)).toString(QStringLiteral("yyyy-MM-dd")) : q.value(9).toString().trimmed();
    out.pages = q.value(10).toString().trimmed();
    out.edition = q.value(11).toString().trimmed();
    out.series = q.value(12).toString().trimmed();
    out.summary = q.value(13).toString().trimmed();
    out.hasCover = !q.value(14).toByteArray().isEmpty();
}

bool WebCatalogue::details(ItemKind kind, const QString &number, TitleDetails &out)
{
    const Terms &t = terms(kind);
    const bool magazine = kind == ItemKind::Magazine;
    QSqlQuery q = m_db.exec(QStringLiteral("select ") + detailColumns(kind) + QStringLiteral(" from ") + t.table + QStringLiteral(" where ") + t.number
                                + QStringLiteral("=? and ") + Public,
                            {number}, "WebCatalogue::details");
    // When no public copy has that number, the function returns false before anything else is
    // read.
    if (!q.next())
        return false;
    readDetails(q, kind, out);
    out.firstCopy = number;
    // The code is read before finish() releases the row.
    const QString code = q.value(7).toString().trimmed();
    q.finish();
    // The copies of the same title, by the grouping key, compared with the
    // values as stored.
    QString where;
    QVariantList binds;
    // A second read of the same row returns the stored title, author, publisher, issue and code
    // without trimming, so the copy filter compares the values as stored.
    QSqlQuery raw = m_db.exec(QStringLiteral("select ") + t.title + QStringLiteral(",coalesce(") + t.author
                                  + QStringLiteral(",''),coalesce(出版社,''),coalesce(") + (magazine ? QStringLiteral("刊次") : QStringLiteral("''"))
                                  + QStringLiteral(",''),") + t.plainCode + QStringLiteral(" from ") + t.table + QStringLiteral(" where ") + t.number
                                  + QStringLiteral("=?"),
                              {number}, "WebCatalogue::details");
    // If the row is gone by the second statement, the function also returns false, with out
    // already partly filled.
    if (!raw.next())
        return false;
    if (!code.isEmpty()) {
        where = QStringLiteral("c.") + t.plainCode + QStringLiteral("=?");
        // The code test used the trimmed value, but the bind is the stored one.
        binds << raw.value(4);
    } else {
        // The title by equality, so its index serves; an untitled copy
        // groups with the other untitled ones.
        const bool untitled = raw.value(0).isNull();
        where = QStringLiteral("c.") + t.title + (untitled ? QStringLiteral(" is null") : QStringLiteral("=?")) + QStringLiteral(" and coalesce(c.")
                + t.author + QStringLiteral(",'')=? and coalesce(c.出版社,'')=? and (c.") + t.plainCode + QStringLiteral(" is null or c.")
                + t.plainCode + QStringLiteral("='')");
        // No title bind for an untitled copy: its condition is IS NULL, which has no placeholder.
        if (!untitled)
            binds << raw.value(0);
        binds << raw.value(1).toString() << raw.value(2).toString();
    }
    // A magazine also matches on issue, as keyExpr does.
    if (magazine) {
        where += QStringLiteral(" and coalesce(c.刊次,'')=?");
        binds << raw.value(3).toString();
    }
    raw.finish();
    fillCopies(out, where, binds);
    return true;
}

QByteArray WebCatalogue::cover(ItemKind kind, const QString &number)
{
    const Terms &t = terms(kind);
    // Image bytes of one public copy, looked up by copy number.
    return m_db.scalar(QStringLiteral("select 图片 from ") + t.table + QStringLiteral(" where ") + t.number + QStringLiteral("=? and ") + Public,
                       {number}, "WebCatalogue::cover")
        .toByteArray();
}

QList<Announcement> WebCatalogue::announcements(int limit)
{
    QList<Announcement> list;
    // Newest first, with ties broken by the higher id; limit goes through the dialect's limit
    // clause.
    QSqlQuery q = m_db.exec(QStringLiteral("select 公告内容,公告时间 from placard order by 公告时间 desc,id desc") + m_db.dialect().limit(limit), {},
                            "WebCatalogue::announcements");
    while (q.next())
        list.append({q.value(0).toString(), toDate(q.value(1))});
    return list;
}

// The sql's first column must be a copy number. Each copy is loaded with details, which runs
// several statements per copy, and only the first copy of each ISBN, title, author and publisher
// combination is kept, in the sql's order.
QList<WebTitle> WebCatalogue::titlesByCopies(ItemKind kind, const QString &sql, const QVariantList &binds)
{
    QStringList numbers;
    QSqlQuery q = m_db.exec(sql, binds, "WebCatalogue::titles");
    while (q.next())
        numbers << q.value(0).toString();
    q.finish();
    QList<WebTitle> list;
    QSet<QString> seen;
    for (const QString &n : std::as_const(numbers)) {
        TitleDetails one;
        if (!details(kind, n, one))
            continue;
        const QString key = one.isbn + QLatin1Char('|') + one.title + QLatin1Char('|') + one.author + QLatin1Char('|') + one.publisher;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        list.append(one);
    }
    return list;
}

QList<WebTitle> WebCatalogue::newArrivals(const QDate &today, int limit)
{
    // Fetches three times limit copies received within 30 days of today, newest first, because
    // several copies can collapse into one title. The list is then cut to limit, and fewer titles
    // come back when copies repeat more than that.
    return titlesByCopies(ItemKind::Book,
                          QStringLiteral("select 图书编号 from 图书资料 where 入库时间>=? and ") + Public
                              + QStringLiteral(" order by 入库时间 desc,ID desc") + m_db.dialect().limit(limit * 3),
                          {today.addDays(-30)})
        .mid(0, limit);
}

QList<WebTitle> WebCatalogue::mostBorrowed(int limit)
{
    // Same pattern, ordered by 借出次数 and skipping copies never lent; ties go by ascending ID.
    return titlesByCopies(ItemKind::Book,
                          QStringLiteral("select 图书编号 from 图书资料 where 借出次数>0 and ") + Public
                              + QStringLiteral(" order by 借出次数 desc,ID") + m_db.dialect().limit(limit * 3),
                          {})
        .mid(0, limit);
}

QList<ClassEntry> WebCatalogue::topClasses()
{
    QList<ClassEntry> list;
    // Top-level classes are those whose 父类 is 0, ordered by class number, with both fields
    // trimmed.
    QSqlQuery q = m_db.exec(QStringLiteral("select 分类号,分类名 from 书籍类别 where 父类=0 order by 分类号"), {}, "WebCatalogue::classes");
    while (q.next())
        list.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    return list;
}

} // namespace qandor::web
