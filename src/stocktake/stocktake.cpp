/*
 * Implements stocktakes of book and magazine copies. It has a scope that filters copies both in
 * C++ and as SQL, the Stocktakes functions that create and read the stocktake rows, the
 * StocktakeScanner that records scans, and per-location counts. A scan goes through scanMany:
 * numbers are trimmed and deduplicated, find looks them up in the copy tables in chunks, and
 * decide picks one copy and a result for each line. One transaction then inserts the first line of
 * each kind and number while ignoring conflicts, turns rows that were already stored into repeats,
 * and puts found lost copies back on the shelf. The scanner caches prepared statements by their
 * SQL text and asks for durable commits while it exists.
 */
#include "stocktake/stocktake.h"
#include "data/statuswords.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <tuple>

namespace qandor {

namespace {

struct KindTable {
    QString table, number, title;
};
// Every kind other than Book maps to the magazine table.
KindTable kindTable(StockKind k)
{
    if (k == StockKind::Book)
        return {QStringLiteral("图书资料"), QStringLiteral("图书编号"), QStringLiteral("图书名称")};
    return {QStringLiteral("期刊资料"), QStringLiteral("期刊编号"), QStringLiteral("期刊名称")};
}

// Adds the table alias when one is given, so the same scope SQL works both on a bare table and on
// an aliased one in a join.
QString col(const QString &alias, const char *name)
{
    return alias.isEmpty() ? QString::fromUtf8(name) : QString(alias + QLatin1Char('.') + QString::fromUtf8(name));
}

// The values are quoted into the SQL text by the dialect rather than bound. The column is trimmed
// and a null reads as '', so it compares like the trimmed entries that splitList produces.
QString inList(const Dialect &d, const QString &column, const QStringList &values)
{
    QString out = QStringLiteral("trim(coalesce(") + column + QStringLiteral(",'')) in (");
    for (int i = 0; i < values.size(); ++i)
        out += (i ? QStringLiteral(",") : QString()) + d.quote(values.at(i));
    return out + QLatin1Char(')');
}

// Field indexes follow the order of InfoColumns. Only the status word for an ended stocktake
// closes it; any other status, including an empty one, counts as open.
StocktakeInfo readInfo(const QSqlQuery &q)
{
    StocktakeInfo i;
    i.id = q.value(0).toLongLong();
    i.name = q.value(1).toString().trimmed();
    i.open = q.value(2).toString().trimmed() != QStringLiteral("结束");
    i.scope.books = toBool(q.value(3));
    i.scope.magazines = toBool(q.value(4));
    i.scope.classPrefixes = StocktakeScope::splitList(q.value(5).toString());
    i.scope.locations = StocktakeScope::splitList(q.value(6).toString());
    i.scope.batches = StocktakeScope::splitList(q.value(7).toString());
    i.scope.enteredFrom = toDate(q.value(8));
    i.scope.enteredTo = toDate(q.value(9));
    i.openedBy = q.value(10).toString().trimmed();
    i.openedAt = toDateTime(q.value(11));
    i.closedBy = q.value(12).toString().trimmed();
    i.closedAt = toDateTime(q.value(13));
    i.lostCount = q.value(14).toInt();
    return i;
}

const QString InfoColumns = QStringLiteral("ID,名称,状态,图书,期刊,分类号,存放位置,批次,入库起,入库止,开始操作员,开始时间,结束操作员,结束时间,遗失数量");

} // namespace

QString stockKindWord(StockKind kind) { return kind == StockKind::Book ? QStringLiteral("图书") : QStringLiteral("期刊"); }

std::optional<StockKind> stockKindFromWord(const QString &word)
{
    if (word.trimmed() == QStringLiteral("图书"))
        return StockKind::Book;
    if (word.trimmed() == QStringLiteral("期刊"))
        return StockKind::Magazine;
    return std::nullopt;
}

QStringList StocktakeScope::splitList(const QString &text)
{
    QString t = text;
    // Fullwidth commas, ideographic commas and semicolons all separate entries. Parts are trimmed,
    // empty ones dropped, and a repeated entry is kept once. For example, "A，B;A、 " gives A and B.
    t.replace(QChar(0xFF0C), QLatin1Char(',')).replace(QChar(0x3001), QLatin1Char(',')).replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList out;
    for (const QString &p : t.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty() && !out.contains(p.trimmed()))
            out << p.trimmed();
    return out;
}

bool StocktakeScope::covers(StockKind kind) const
{
    if (kind == StockKind::Book)
        return books;
    // Magazines are covered only when no batch filter is set, because find gives magazine copies
    // an empty batch, which no batch list could match.
    return magazines && batches.isEmpty();
}

// Every filter that is set must hold: the class number starts with one of the prefixes, the
// trimmed location and batch are in their lists, and the entry date lies within the bounds, both
// ends included. A copy without an entry date fails as soon as either bound is set.
bool StocktakeScope::coversCopy(StockKind kind, const QString &classNumber, const QString &location, const QString &batch,
                                const QDate &entered) const
{
    if (!covers(kind))
        return false;
    if (!classPrefixes.isEmpty()) {
        const QString c = classNumber.trimmed();
        if (std::none_of(classPrefixes.begin(), classPrefixes.end(), [&](const QString &p) { return c.startsWith(p); }))
            return false;
    }
    if (!locations.isEmpty() && !locations.contains(location.trimmed()))
        return false;
    if (!batches.isEmpty() && !batches.contains(batch.trimmed()))
        return false;
    if (enteredFrom.isValid() && (!entered.isValid() || entered < enteredFrom))
        return false;
    if (enteredTo.isValid() && (!entered.isValid() || entered > enteredTo))
        return false;
    return true;
}

// Expresses the coversCopy filters as SQL over the alias a. An uncovered kind gives "1=0", and a
// scope with nothing to narrow gives "1=1", so callers can always append the result after "where"
// or "and".
QString StocktakeScope::sql(StockKind kind, const Dialect &d, const QString &a) const
{
    if (!covers(kind))
        return QStringLiteral("1=0");
    QStringList parts;
    if (!classPrefixes.isEmpty()) {
        QStringList any;
        for (const QString &p : classPrefixes)
            any << d.startsWith(col(a, "分类号"), p);
        parts << QLatin1Char('(') + any.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    if (!locations.isEmpty())
        parts << inList(d, col(a, "存放位置"), locations);
    if (!batches.isEmpty())
        parts << inList(d, col(a, "批次"), batches);
    if (enteredFrom.isValid())
        parts << col(a, "入库时间") + QStringLiteral(" >= ") + d.dateLiteral(enteredFrom);
    // The upper bound is "before the next day", so a timestamp at any time on the last day still
    // matches.
    if (enteredTo.isValid())
        parts << col(a, "入库时间") + QStringLiteral(" < ") + d.dateLiteral(enteredTo.addDays(1));
    return parts.isEmpty() ? QStringLiteral("1=1") : parts.join(QStringLiteral(" and "));
}

QString StocktakeScope::describe() const
{
    QStringList parts;
    parts << (books && magazines ? QStringLiteral("图书和期刊") : books ? QStringLiteral("图书") : QStringLiteral("期刊"));
    if (!classPrefixes.isEmpty())
        parts << QStringLiteral("分类号 ") + classPrefixes.join(QLatin1Char(','));
    if (!locations.isEmpty())
        parts << QStringLiteral("存放位置 ") + locations.join(QLatin1Char(','));
    if (!batches.isEmpty())
        parts << QStringLiteral("批次 ") + batches.join(QLatin1Char(','));
    // An unset bound prints as an empty string, so a range with one open end shows nothing on that
    // side of the ～.
    if (enteredFrom.isValid() || enteredTo.isValid())
        parts << QStringLiteral("入库 ") + enteredFrom.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("～")
                + enteredTo.toString(QStringLiteral("yyyy-MM-dd"));
    return parts.join(QStringLiteral("；"));
}

namespace Stocktakes {

// Checks run in order, and the first failure writes its message to *refusal and returns 0; success
// returns the new ID. A new stocktake starts as running with a lost count of 0, and unset entry
// dates are stored as null.
qint64 create(Database &db, const QString &name, const StocktakeScope &scope, const QString &operatorName, QString *refusal)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) {
        *refusal = QStringLiteral("请输入盘点名称！");
        return 0;
    }
    if (!scope.books && !scope.magazines) {
        *refusal = QStringLiteral("请至少选择图书或期刊之一！");
        return 0;
    }
    if (scope.enteredFrom.isValid() && scope.enteredTo.isValid() && scope.enteredFrom > scope.enteredTo) {
        *refusal = QStringLiteral("入库日期的起始日期不能晚于截止日期！");
        return 0;
    }
    // This query catches the usual duplicate name; a unique-violation error raised by the insert
    // itself is turned into the same refusal below.
    if (db.scalar(QStringLiteral("select ID from 图书盘点 where 名称=?"), {n}, "Stocktakes::create").isValid()) {
        *refusal = QStringLiteral("已有名为“") + n + QStringLiteral("”的盘点，请换一个名称！");
        return 0;
    }
    try {
        return db.insertReturningId(
            QStringLiteral("insert into 图书盘点 (名称,状态,图书,期刊,分类号,存放位置,批次,入库起,入库止,开始操作员,开始时间,遗失数量) "
                           "values (?,?,?,?,?,?,?,?,?,?,?,0)"),
            {n, QStringLiteral("进行"), scope.books, scope.magazines, scope.classPrefixes.join(QLatin1Char(',')),
             scope.locations.join(QLatin1Char(',')), scope.batches.join(QLatin1Char(',')),
             scope.enteredFrom.isValid() ? QVariant(scope.enteredFrom) : QVariant(),
             scope.enteredTo.isValid() ? QVariant(scope.enteredTo) : QVariant(), operatorName, QDateTime::currentDateTime()},
            QStringLiteral("ID"));
    } catch (const DbError &e) {
        // Any other database error goes to the caller unchanged.
        if (!e.isUniqueViolation())
            throw;
        *refusal = QStringLiteral("已有名为“") + n + QStringLiteral("”的盘点，请换一个名称！");
        return 0;
    }
}

QList<StocktakeInfo> list(Database &db)
{
    QList<StocktakeInfo> out;
    // Newest stocktake first, by descending ID.
    QSqlQuery q = db.exec(QStringLiteral("select ") + InfoColumns + QStringLiteral(" from 图书盘点 order by ID desc"), {}, "Stocktakes::list");
    while (q.next())
        out << readInfo(q);
    return out;
}

std::optional<StocktakeInfo> byName(Database &db, const QString &name)
{
    // The name is trimmed, the same way create stored it.
    QSqlQuery q = db.exec(QStringLiteral("select ") + InfoColumns + QStringLiteral(" from 图书盘点 where 名称=?"), {name.trimmed()},
                          "Stocktakes::byName");
    if (q.next())
        return readInfo(q);
    return std::nullopt;
}

std::optional<StocktakeInfo> byId(Database &db, qint64 id)
{
    QSqlQuery q = db.exec(QStringLiteral("select ") + InfoColumns + QStringLiteral(" from 图书盘点 where ID=?"), {id}, "Stocktakes::byId");
    if (q.next())
        return readInfo(q);
    return std::nullopt;
}

} // namespace Stocktakes

StocktakeScanner::StocktakeScanner(Database &db, StocktakeInfo info, QString operatorName)
    : m_db(db), m_info(std::move(info)), m_operator(std::move(operatorName))
{
    // A scan the screen has answered must survive a power cut, not only a
    // crash of the program: the file commits through to the disk while
    // scanning (the server always does).
    const QString durable = m_db.dialect().durableCommitsSql(true);
    // The durable setting is applied only when the dialect has SQL for it, and is left alone while
    // a transaction is open.
    if (!durable.isEmpty() && !m_db.inTransaction())
        m_db.exec(durable, {}, "StocktakeScanner");
}

StocktakeScanner::~StocktakeScanner()
{
    const QString usual = m_db.dialect().durableCommitsSql(false);
    // Restores the usual commit mode under the same conditions as the constructor; errors are
    // swallowed so that the destructor never throws.
    if (usual.isEmpty() || m_db.inTransaction())
        return;
    try {
        m_db.exec(usual, {}, "StocktakeScanner");
    } catch (const DbError &) {
        // The usual setting comes back with the next connection anyway.
    }
}

// Statements are prepared once per distinct SQL text. Texts that differ only in their count of ?
// marks are separate entries, so each chunk size reuses its own prepared statement.
QSqlQuery &StocktakeScanner::statement(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.insert(sql, m_db.prepare(sql, "StocktakeScanner"));
    return it.value();
}

namespace {

// For example, marks(3) gives "?,?,?".
QString marks(qsizetype n)
{
    QString m;
    m.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        m += i ? QStringLiteral(",?") : QStringLiteral("?");
    return m;
}

// Numbers a look-up statement takes at once, rows an insert writes at once:
// far under the bound values either kind allows.
constexpr qsizetype LookupChunk = 500;
constexpr qsizetype InsertChunk = 100;
// On the server a batch goes as arrays, bounded only to keep a statement's
// size reasonable.
constexpr qsizetype ServerChunk = 5000;

// A time as the server's driver sends it: UTC with its zone, so a column
// without a zone gets the server's local time, as a bound value does.
QString serverTime(const QDateTime &at)
{
    // Milliseconds are kept, and the trailing Z marks the text as UTC for the timestamptz cast.
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace

QHash<QString, QList<StocktakeScanner::Copy>> StocktakeScanner::find(const QStringList &numbers)
{
    QHash<QString, QList<Copy>> out;
    // The kinds the stocktake covers are looked up for every number. A kind
    // it does not cover only matters for a number none of those has: where
    // both exist, the covered copy is the one scanned (see decide()).
    QList<StockKind> covered, others;
    for (StockKind kind : {StockKind::Book, StockKind::Magazine})
        (m_info.scope.covers(kind) ? covered : others) << kind;
    // Covered kinds are looked up first, so that an uncovered kind can skip the numbers they
    // already matched.
    for (StockKind kind : covered + others) {
        const KindTable t = kindTable(kind);
        QStringList wanted;
        // In a books-only stocktake, for example, the magazine table is queried only for the
        // numbers that no book has.
        if (covered.contains(kind)) {
            wanted = numbers;
        } else {
            for (const QString &n : numbers)
                if (!out.contains(n))
                    wanted << n;
        }
        // The server takes a whole batch as one array value: one statement
        // of one text, whatever the batch's size.
        const bool server = m_db.isServer();
        const qsizetype chunk = server ? ServerChunk : LookupChunk;
        for (qsizetype start = 0; start < wanted.size(); start += chunk) {
            const QStringList part = wanted.mid(start, chunk);
            // Column positions: 0 number, 1 status, 2 location, 3 class number, 4 batch ('' for
            // magazines), 5 entry time, 6 title. The Copy built below reads them in its own field
            // order, with the title before the entry date.
            QSqlQuery &q = statement(QStringLiteral("select ") + t.number + QStringLiteral(",状态,存放位置,分类号,")
                                     + (kind == StockKind::Book ? QStringLiteral("批次") : QStringLiteral("''")) + QStringLiteral(",入库时间,")
                                     + t.title + QStringLiteral(" from ") + t.table + QStringLiteral(" where ") + t.number
                                     + (server ? QStringLiteral("=any(?::text[])") : QStringLiteral(" in (") + marks(part.size()) + QLatin1Char(')')));
            QVariantList binds;
            if (server) {
                binds << Dialect::arrayValue(part);
            } else {
                binds.reserve(part.size());
                for (const QString &n : part)
                    binds << n;
            }
            m_db.execPrepared(q, binds, "StocktakeScanner::find");
            while (q.next()) {
                Copy c{kind, q.value(1).toString().trimmed(), q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                       q.value(4).toString().trimmed(), q.value(6).toString().trimmed(), toDate(q.value(5))};
                c.inScope = m_info.scope.coversCopy(kind, c.classNumber, c.location, c.batch, c.entered);
                // A number maps to a list, because the same number can exist both as a book and as
                // a magazine.
                out[q.value(0).toString().trimmed()] << c;
            }
            // finish releases the result set so that the cached statement can run again for the
            // next chunk.
            q.finish();
        }
    }
    return out;
}

// Picks one copy in three passes: first the first copy in scope, then the first of a kind the
// stocktake covers, then simply the first copy found. A lent or lost status wins over scope. An
// out-of-scope copy is misplaced only when the scope lists locations and the copy's location is
// not one of them; otherwise it is out of scope. The returned word is the one stored in the scan
// row.
QString StocktakeScanner::decide(ScanOutcome &o, const QList<Copy> &found) const
{
    // A number that is both a book and a magazine: the copy in this
    // stocktake's scope is the one on this shelf; when both are (or
    // neither), the kind the stocktake covers first, books before magazines.
    const Copy *copy = nullptr;
    for (const Copy &c : found)
        if (!copy && c.inScope)
            copy = &c;
    for (const Copy &c : found)
        if (!copy && m_info.scope.covers(c.kind))
            copy = &c;
    if (!copy && !found.isEmpty())
        copy = &found.first();

    // The number matched no copy table, so the outcome keeps no kind, title or location.
    if (!copy) {
        o.result = ScanResult::Unknown;
        return ScanWord::Unknown;
    }
    o.kind = copy->kind;
    o.title = copy->title;
    o.location = copy->location;
    o.classNumber = copy->classNumber;
    o.statusSeen = copy->status;
    o.inScope = copy->inScope;
    if (copy->status == Status::Copy::Lent) {
        o.result = ScanResult::LentFound;
        return ScanWord::LentFound;
    }
    if (copy->status == Status::Copy::Lost) {
        o.result = ScanResult::LostFound;
        return ScanWord::LostFound;
    }
    if (copy->inScope) {
        o.result = ScanResult::Counted;
        return ScanWord::Counted;
    }
    if (!m_info.scope.locations.isEmpty() && !m_info.scope.locations.contains(copy->location)) {
        o.result = ScanResult::Misplaced;
        return ScanWord::Misplaced;
    }
    o.result = ScanResult::OutOfScope;
    return ScanWord::OutOfScope;
}

ScanOutcome StocktakeScanner::scan(const QString &typed, const QDateTime &at)
{
    return scanMany({Typed{typed, at}}).first();
}

QList<ScanOutcome> StocktakeScanner::scanMany(const QList<Typed> &typed)
{
    // One outcome per input line, in the same order. A line that is empty after trimming keeps its
    // default result and gets no display text.
    QList<ScanOutcome> out(typed.size());
    QStringList numbers;
    QSet<QString> seen;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        out[i].number = typed.at(i).number.trimmed();
        // Each distinct number is looked up only once, however many lines carry it.
        if (!out[i].number.isEmpty() && !seen.contains(out[i].number)) {
            seen.insert(out[i].number);
            numbers << out[i].number;
        }
    }
    // A batch of blank lines writes nothing and opens no transaction.
    if (numbers.isEmpty())
        return out;
    const QHash<QString, QList<Copy>> found = find(numbers);

    // Each line decided; the first line of a copy is written, a later one
    // is a repeat of it.
    struct Row {
        qsizetype line;
        QString kindWord, word;
    };
    QList<Row> rows;
    QHash<QString, qsizetype> firstLine; // kind word | number -> line
    QList<std::pair<qsizetype, qsizetype>> sameBatch; // line, its first line
    QList<QString> words(typed.size());
    const QDateTime now = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < typed.size(); ++i) {
        ScanOutcome &o = out[i];
        if (o.number.isEmpty())
            continue;
        words[i] = decide(o, found.value(o.number));
        // An unknown number has no kind, so its key starts with an empty kind word, as in "|X123";
        // unknown numbers are still written as scan rows.
        const QString kindWord = o.kind ? stockKindWord(*o.kind) : QString();
        const QString key = kindWord + QLatin1Char('|') + o.number;
        // A later line with the same key is only noted next to its first line; it is resolved
        // after the commit, once the first line's final result is known.
        if (const auto it = firstLine.constFind(key); it != firstLine.constEnd()) {
            sameBatch.append({i, it.value()});
            continue;
        }
        firstLine.insert(key, i);
        rows.append({i, kindWord, words[i]});
    }

    // Written in the order of the key: two desks loading files with the same
    // copies wait for each other instead of locking crosswise.
    std::sort(rows.begin(), rows.end(), [&out](const Row &a, const Row &b) {
        return std::tie(a.kindWord, out.at(a.line).number) < std::tie(b.kindWord, out.at(b.line).number);
    });
    // The scan rows and, for a lost copy, its return to the shelf and the
    // note of it: all or nothing. Another desk's row for the same copy
    // makes this one a repeat.
    Transaction tx(m_db);
    // Holds the keys the database returned from the insert, so a row skipped by "on conflict do
    // nothing" is missing from it.
    QSet<QString> written; // kind word | number
    const auto readWritten = [&written](QSqlQuery &q) {
        while (q.next())
            written.insert(q.value(0).toString().trimmed() + QLatin1Char('|') + q.value(1).toString().trimmed());
        q.finish();
    };
    // The server takes the rows as one array per column (in the key order
    // of the list, which unnest keeps).
    for (qsizetype start = 0; m_db.isServer() && start < rows.size(); start += ServerChunk) {
        // Two scalars (stocktake ID and operator) are bound together with seven arrays, one per
        // column, whatever the chunk's size.
        const qsizetype n = std::min(ServerChunk, rows.size() - start);
        QStringList columns[7];
        for (QStringList &c : columns)
            c.reserve(n);
        for (qsizetype r = start; r < start + n; ++r) {
            const Row &row = rows.at(r);
            const ScanOutcome &o = out.at(row.line);
            const QDateTime &at = typed.at(row.line).at;
            columns[0] << row.kindWord;
            columns[1] << o.number;
            columns[2] << row.word;
            columns[3] << o.statusSeen;
            columns[4] << o.location;
            columns[5] << o.classNumber;
            // A line without a valid time gets `now`, one time for the whole batch.
            columns[6] << serverTime(at.isValid() ? at : now);
        }
        QSqlQuery &q = statement(QStringLiteral(
            "insert into 盘点扫描 (盘点ID,种类,编号,结果,扫描时状态,存放位置,分类号,扫描时间,操作员) "
            "select ?::integer,u.k,u.n,u.r,u.s,u.l,u.c,u.t,?::text from unnest(?::text[],?::text[],?::text[],?::text[],?::text[],?::text[],"
            "?::timestamptz[]) as u(k,n,r,s,l,c,t) on conflict do nothing returning 种类,编号"));
        QVariantList binds{m_info.id, m_operator};
        for (const QStringList &c : columns)
            binds << Dialect::arrayValue(c);
        m_db.execPrepared(q, binds, "StocktakeScanner::scan");
        readWritten(q);
    }
    // Each statement writes up to 100 rows of nine bound values, so at most 900 values.
    for (qsizetype start = 0; !m_db.isServer() && start < rows.size(); start += InsertChunk) {
        const qsizetype n = std::min(InsertChunk, rows.size() - start);
        QString values;
        QVariantList binds;
        binds.reserve(n * 9);
        for (qsizetype r = start; r < start + n; ++r) {
            const Row &row = rows.at(r);
            const ScanOutcome &o = out.at(row.line);
            values += (r > start ? QStringLiteral(",") : QString()) + QStringLiteral("(?,?,?,?,?,?,?,?,?)");
            const QDateTime &at = typed.at(row.line).at;
            binds << m_info.id << row.kindWord << o.number << row.word << o.statusSeen << o.location << o.classNumber
                  << (at.isValid() ? at : now) << m_operator;
        }
        QSqlQuery &q = statement(QStringLiteral("insert into 盘点扫描 (盘点ID,种类,编号,结果,扫描时状态,存放位置,分类号,扫描时间,操作员) values ") + values
                                 + QStringLiteral(" on conflict do nothing returning 种类,编号"));
        m_db.execPrepared(q, binds, "StocktakeScanner::scan");
        readWritten(q);
    }
    // Rows another desk (or an earlier load) wrote first: what they found.
    QStringList earlierNumbers;
    for (const Row &row : std::as_const(rows))
        if (!written.contains(row.kindWord + QLatin1Char('|') + out.at(row.line).number))
            earlierNumbers << out.at(row.line).number;
    QHash<QString, QString> earlier; // kind word | number -> result word
    // Only the numbers are filtered in SQL; the kind comes back with each row and is part of the
    // key, so a row of the other kind with the same number is never matched.
    for (qsizetype start = 0; start < earlierNumbers.size(); start += LookupChunk) {
        const QStringList part = earlierNumbers.mid(start, LookupChunk);
        QVariantList binds{m_info.id};
        for (const QString &n : part)
            binds << n;
        QSqlQuery &q = statement(QStringLiteral("select 种类,编号,结果 from 盘点扫描 where 盘点ID=? and 编号 in (") + marks(part.size())
                                 + QLatin1Char(')'));
        m_db.execPrepared(q, binds, "StocktakeScanner::scan");
        while (q.next())
            earlier.insert(q.value(0).toString().trimmed() + QLatin1Char('|') + q.value(1).toString().trimmed(), q.value(2).toString().trimmed());
        q.finish();
    }
    for (const Row &row : std::as_const(rows)) {
        ScanOutcome &o = out[row.line];
        const QString key = row.kindWord + QLatin1Char('|') + o.number;
        // A row the insert did not return was already stored, so this line becomes a repeat that
        // carries the earlier row's result in place of its own decision.
        if (!written.contains(key)) {
            o.earlier = earlier.value(key);
            o.result = ScanResult::Repeat;
            continue;
        }
        // Only a newly written lost-found row changes the copy.
        if (o.result != ScanResult::LostFound)
            continue;
        const KindTable t = kindTable(*o.kind);
        // The update also requires the status still to be lost, so if the copy was already set
        // back to the shelf no row is affected and no log entry is written.
        const int back = m_db.execAffected(QStringLiteral("update ") + t.table + QStringLiteral(" set 状态=? where ") + t.number
                                               + QStringLiteral("=? and 状态=?"),
                                           {Status::Copy::OnShelf, o.number, Status::Copy::Lost}, "StocktakeScanner::scan");
        if (back == 1)
            m_db.exec(QStringLiteral("insert into 盘点日志 (盘点ID,动作,种类,编号,数量,备注,操作员,时间) values (?,?,?,?,1,?,?,?)"),
                      {m_info.id, QStringLiteral("找回"), row.kindWord, o.number,
                       QString(QStringLiteral("盘点“") + m_info.name + QStringLiteral("”扫描到遗失的") + row.kindWord + QStringLiteral("，状态改为在馆")),
                       m_operator, now},
                      "StocktakeScanner::scan");
    }
    // One commit covers the scan rows, the status changes and the log entries.
    tx.commit();
    // A number twice in one batch: the second is a repeat of the first.
    for (const auto &[line, first] : std::as_const(sameBatch)) {
        ScanOutcome &o = out[line];
        const ScanOutcome &f = out.at(first);
        // If the first line turned out to be a repeat, the later line shows what the stored row
        // found; otherwise it shows the first line's own word.
        o.earlier = f.result == ScanResult::Repeat ? f.earlier : words.at(first);
        o.result = ScanResult::Repeat;
    }
    // Display text is built last, so it reflects each final result, repeats included.
    for (ScanOutcome &o : out)
        if (!o.number.isEmpty())
            o.line = lineFor(o);
    return out;
}

// Builds the screen line from the kind word, the number in brackets and, when known, the title in
// 《》. Empty and Failed results give an empty string.
QString StocktakeScanner::lineFor(const ScanOutcome &o)
{
    const QString what = (o.kind ? stockKindWord(*o.kind) : QString()) + QStringLiteral("[") + o.number + QStringLiteral("]")
        + (o.title.isEmpty() ? QString() : QString(QStringLiteral("《") + o.title + QStringLiteral("》")));
    switch (o.result) {
    case ScanResult::Counted:
        return QStringLiteral("已盘：") + what;
    case ScanResult::LentFound:
        return QStringLiteral("借出在架：") + what + QStringLiteral("登记为借出，却在架上——按F5免费归还，或记下待查");
    case ScanResult::LostFound:
        return QStringLiteral("遗失找回：") + what + QStringLiteral("原登记为遗失，已改为在馆");
    case ScanResult::Misplaced:
        // The copy's recorded location is shown, or a placeholder when it has none.
        return QStringLiteral("错架：") + what + QStringLiteral("应放在“") + (o.location.isEmpty() ? QStringLiteral("（未定）") : o.location)
            + QStringLiteral("”");
    case ScanResult::OutOfScope:
        return QStringLiteral("不在本次盘点范围：") + what;
    case ScanResult::Repeat:
        return QStringLiteral("重复扫描：") + what + QStringLiteral("已扫描过（") + o.earlier + QStringLiteral("），只计一次");
    case ScanResult::Unknown:
        return QStringLiteral("未知编号：[") + o.number + QStringLiteral("]馆藏中没有此编号");
    case ScanResult::Empty:
    case ScanResult::Failed:
        break;
    }
    return {};
}

// For each location, expected is the number of on-shelf copies in scope, and scanned is the number
// of counted or lost-found scans whose copy is in scope today. Scans are grouped by the copy's
// current location in the table, not by the location stored in the scan. Both kinds add into one
// entry per location, an empty location is grouped as '', and the result is sorted by location
// text.
QList<LocationCount> locationCounts(Database &db, const StocktakeInfo &info)
{
    QHash<QString, LocationCount> byPlace;
    for (StockKind kind : {StockKind::Book, StockKind::Magazine}) {
        if (!info.scope.covers(kind))
            continue;
        const KindTable t = kindTable(kind);
        const QString scope = info.scope.sql(kind, db.dialect(), QStringLiteral("C"));
        QSqlQuery q = db.exec(QStringLiteral("select trim(coalesce(C.存放位置,'')),count(*) from ") + t.table + QStringLiteral(" C where ") + scope
                                  + QStringLiteral(" and ") + Status::Copy::onShelfSql(QStringLiteral("C.状态"))
                                  + QStringLiteral(" group by trim(coalesce(C.存放位置,''))"),
                              {}, "locationCounts");
        while (q.next()) {
            // operator[] creates the entry on first use, so a location that has scans but no
            // expected copies still appears, with expected 0.
            LocationCount &c = byPlace[q.value(0).toString()];
            c.location = q.value(0).toString();
            c.expected += q.value(1).toInt();
        }
        q.finish();
        QSqlQuery s = db.exec(QStringLiteral("select trim(coalesce(C.存放位置,'')),count(*) from 盘点扫描 S,") + t.table + QStringLiteral(" C where S.盘点ID=? and S.种类=? and S.结果 in (?,?) and C.")
                                  + t.number + QStringLiteral("=S.编号 and ") + scope + QStringLiteral(" group by trim(coalesce(C.存放位置,''))"),
                              {info.id, stockKindWord(kind), ScanWord::Counted, ScanWord::LostFound}, "locationCounts");
        while (s.next()) {
            LocationCount &c = byPlace[s.value(0).toString()];
            c.location = s.value(0).toString();
            c.scanned += s.value(1).toInt();
        }
    }
    QList<LocationCount> out = byPlace.values();
    std::sort(out.begin(), out.end(), [](const LocationCount &a, const LocationCount &b) { return a.location < b.location; });
    return out;
}

} // namespace qandor
