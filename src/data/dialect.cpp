/*
 * Turns the program's database needs into SQL text for the back end in use: PostgreSQL when
 * isServer() is true, SQLite otherwise. Most methods return a fragment or a whole statement
 * (literals, LIKE patterns, aggregates, maintenance, lock and catalogue queries) for callers to
 * splice into their own SQL. columnType and primaryKeyColumn map column types written in the
 * schema's own terms (nvarchar, money, bit, memo and the like) onto each back end. classifyError
 * goes the other way and sorts a driver's error code and text into DbErrorKind groups.
 */
#include "data/dialect.h"

#include <QDate>
#include <QRegularExpression>

namespace qandor {

QString Dialect::trueValue() const
{
    // The file stores bit columns as integers (see columnType), so its boolean literal is 1.
    return isServer() ? QStringLiteral("true") : QStringLiteral("1");
}

QStringList Dialect::compactStatements(const QStringList &tables) const
{
    // On the file a plain VACUUM rebuilds the whole database and the table list is ignored. The
    // TRUNCATE checkpoint then also empties the write-ahead log.
    if (!isServer())
        return {QStringLiteral("vacuum"), QStringLiteral("pragma wal_checkpoint(TRUNCATE)")};
    // On the server only the named tables are vacuumed. An empty list gives no statement at all,
    // not a VACUUM of every table.
    if (tables.isEmpty())
        return {};
    QStringList names;
    for (const QString &t : tables)
        names << identifier(t);
    // One statement vacuums and analyses every named table, each quoted as an identifier.
    return {QStringLiteral("vacuum (analyze) ") + names.join(QLatin1Char(','))};
}

QString Dialect::otherSessionsQuery(const QString &ownApplication) const
{
    if (!isServer())
        return {};
    // Counts client sessions on the same database other than this connection and other than those
    // whose application name is ownApplication; a null name counts as empty. Empty on the file,
    // where the query has nothing to count.
    return QStringLiteral("select count(*) from pg_stat_activity where datname=current_database() "
                          "and pid<>pg_backend_pid() and backend_type='client backend' "
                          "and coalesce(application_name,'')<>")
        + quote(ownApplication);
}

// The double quotes keep the name's case and characters, and an embedded quote is doubled: a"b
// becomes "a""b".
QString Dialect::identifier(const QString &name) const
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString Dialect::falseValue() const
{
    return isServer() ? QStringLiteral("false") : QStringLiteral("0");
}

QString Dialect::quote(const QString &value) const
{
    QString v = value;
    // Single quotes are doubled, so O'Neil becomes 'O''Neil'.
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    // A NUL would cut the statement short in the client libraries.
    v.remove(QChar(0));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Builds a text-array literal whose elements are all double-quoted, so commas, braces, spaces and
// the word NULL stay literal. For example, a and x"y give {"a","x\"y"}. The method is static and
// does not depend on the back end.
QString Dialect::arrayValue(const QStringList &values)
{
    // The reserve counts the two braces plus, per element, its length, two quotes and a comma;
    // escapes can still grow the string past it.
    qsizetype size = 2;
    for (const QString &v : values)
        size += v.size() + 3;
    QString out;
    out.reserve(size);
    out += QLatin1Char('{');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QLatin1Char('"');
        for (const QChar c : values.at(i)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            if (!c.isNull()) // a NUL would cut the value short in the client library
                out += c;
        }
        out += QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

// Backslash, % and _ are each prefixed with a backslash so they match literally, which needs
// escape '\' in the statement, as like() and startsWith add. For example, 50%_off with Contains
// gives %50\%\_off%.
QString Dialect::likePattern(const QString &value, LikeMode mode) const
{
    QString v;
    v.reserve(value.size() + 4);
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            v += QLatin1Char('\\');
        v += c;
    }
    switch (mode) {
    case LikeMode::Contains: v = QLatin1Char('%') + v + QLatin1Char('%'); break;
    case LikeMode::StartsWith: v = v + QLatin1Char('%'); break;
    case LikeMode::EndsWith: v = QLatin1Char('%') + v; break;
    case LikeMode::Exact: break;
    }
    return v;
}

QString Dialect::like(const QString &value, LikeMode mode) const
{
    // ilike makes the server ignore case, as the file's like already does for ASCII, so both back
    // ends match alike.
    return (isServer() ? QStringLiteral(" ilike ") : QStringLiteral(" like ")) + quote(likePattern(value, mode))
        + QStringLiteral(" escape '\\'");
}

QString Dialect::likeBound() const
{
    // Same as like(), but the pattern is a bound parameter, which the caller has to escape with
    // likePattern.
    return isServer() ? QStringLiteral(" ilike ? escape '\\'") : QStringLiteral(" like ? escape '\\'");
}

QString Dialect::equalsIgnoringCase(const QString &column) const
{
    // Both sides are lowered, so a bound ABC matches a stored abc.
    return lower(column) + QStringLiteral("=lower(?)");
}

QString Dialect::startsWith(const QString &column, const QString &prefix) const
{
    // An empty prefix matches every row, so the method returns a condition that is always true and
    // the caller's where clause stays whole.
    if (prefix.isEmpty())
        return QStringLiteral("1=1");
    if (isServer()) // case-sensitive, so the prefix index serves it
        return column + QStringLiteral(" like ") + quote(likePattern(prefix, LikeMode::StartsWith)) + QStringLiteral(" escape '\\'");
    // The file's LIKE ignores case and, with an escape, no index serves it;
    // text compares by code point, so [prefix, prefix with its last
    // character stepped) holds exactly the texts starting with it.
    QList<uint> upper = prefix.toUcs4();
    // U+10FFFF has no successor, so a trailing one is dropped and the character before it is
    // stepped. For a followed by U+10FFFF the upper bound is b, and everything from the lower
    // bound up to b still starts with the prefix.
    while (!upper.isEmpty() && upper.last() >= 0x10FFFF)
        upper.removeLast();
    const QString low = column + QStringLiteral(" >= ") + quote(prefix);
    // A prefix made only of U+10FFFF has no upper bound; the lower bound alone then holds exactly
    // the texts that start with it.
    if (upper.isEmpty())
        return QLatin1Char('(') + low + QLatin1Char(')');
    // For example, prefix ab gives col >= 'ab' and col < 'ac'.
    ++upper.last();
    // A step from U+D7FF lands on a surrogate, which text cannot hold, so the bound moves to
    // U+E000, the next code point that can be held.
    if (upper.last() >= 0xD800 && upper.last() <= 0xDFFF)
        upper.last() = 0xE000; // no surrogate code points in text
    return QLatin1Char('(') + low + QStringLiteral(" and ") + column + QStringLiteral(" < ")
        + quote(QString::fromUcs4(reinterpret_cast<const char32_t *>(upper.constData()), upper.size())) + QLatin1Char(')');
}

QString Dialect::prefixIndexColumn(const QString &column) const
{
    // The server's ordinary index follows the collation, which LIKE
    // prefixes cannot use; the pattern operator class compares bytes.
    return isServer() ? column + QStringLiteral(" text_pattern_ops") : column;
}

QString Dialect::dateLiteral(const QDate &date) const
{
    // The date is always written as zero-padded year-month-day between two dateMark() strings,
    // matching the ISO text the file stores.
    return dateMark() + date.toString(QStringLiteral("yyyy-MM-dd")) + dateMark();
}

QString Dialect::sumOrZero(const QString &expr) const
{
    // coalesce turns the null that sum gives over no rows into 0; countOrZero wraps count the same
    // way.
    return QStringLiteral("coalesce(sum(") + expr.trimmed() + QStringLiteral("),0)");
}

QString Dialect::countOrZero(const QString &expr) const
{
    return QStringLiteral("coalesce(count(") + expr.trimmed() + QStringLiteral("),0)");
}

QString Dialect::moneySumOrZero(const QString &expr) const
{
    if (isServer())
        return sumOrZero(expr);
    // File sums of money are floating values, so they are rounded to four places, the server's
    // numeric(19,4) scale. This way 0.1 plus 0.2 gives 0.3.
    return QStringLiteral("round(coalesce(sum(") + expr.trimmed() + QStringLiteral("),0),4)");
}

QString Dialect::subStrExpr(const QString &expr, int start, int length) const
{
    // substr counts from 1 on both back ends.
    return QStringLiteral("substr(") + expr.trimmed() + QLatin1Char(',') + QString::number(start)
        + QLatin1Char(',') + QString::number(length) + QLatin1Char(')');
}

QString Dialect::durableCommitsSql(bool full) const
{
    if (isServer())
        return {};
    // full makes the file sync its log at every commit. normal syncs less often, so a power loss
    // can lose the last commits without damaging the file. The server keeps its own setting, so
    // nothing is returned there.
    return full ? QStringLiteral("pragma synchronous=full") : QStringLiteral("pragma synchronous=normal");
}

QString Dialect::limit(int n) const
{
    return QStringLiteral(" limit ") + QString::number(n);
}

QString Dialect::indexNamesQuery() const
{
    // Only indexes in the current schema are listed. The file's list also includes the indexes
    // SQLite makes for unique constraints.
    return isServer() ? QStringLiteral("select c.relname from pg_class c join pg_namespace n on n.oid=c.relnamespace "
                                       "where c.relkind='i' and n.nspname=current_schema()")
                      : QStringLiteral("select name from sqlite_master where type='index'");
}

QString Dialect::triggerNamesQuery() const
{
    // tgisinternal leaves out the triggers the server makes for constraints, so both queries list
    // only declared triggers.
    return isServer() ? QStringLiteral("select t.tgname from pg_trigger t join pg_class c on c.oid=t.tgrelid "
                                       "join pg_namespace n on n.oid=c.relnamespace where not t.tgisinternal and n.nspname=current_schema()")
                      : QStringLiteral("select name from sqlite_master where type='trigger'");
}

QString Dialect::serverDateSql() const
{
    // Local time without a time zone, in whole seconds, under the column name SDate; empty on the
    // file.
    if (isServer())
        return QStringLiteral("select localtimestamp(0) as SDate");
    return {};
}

QString Dialect::joinedUpdate(const QString &target, const QString &assignments,
                              const QString &other, const QString &where) const
{
    // Both kinds take the "update ... from ..." form (SQLite since 3.33).
    return QStringLiteral("update ") + target + QStringLiteral(" set ") + assignments
        + QStringLiteral(" from ") + other + QStringLiteral(" where ") + where;
}

QString Dialect::lower(const QString &expr) const
{
    return QStringLiteral("lower(") + expr + QLatin1Char(')');
}

QString Dialect::concat(const QString &a, const QString &b) const
{
    return a + QStringLiteral(" || ") + b;
}

QString Dialect::textOrder(const QString &expr) const
{
    // collate "C" orders the server's text by byte, as the file's default binary collation does,
    // so both back ends sort alike.
    return isServer() ? expr + QStringLiteral(" collate \"C\"") : expr;
}

QString Dialect::percentOf(const QString &part, const QString &whole) const
{
    // The server's round() takes two places only for numeric.
    const QString real = isServer() ? QStringLiteral("numeric") : QStringLiteral("real");
    // nullif turns a zero whole into null, so the result is null instead of a division error. For
    // example, 1 of 3 gives 33.33.
    return QStringLiteral("round(cast(") + part + QStringLiteral(" as ") + real + QStringLiteral(")*100/nullif(") + whole
        + QStringLiteral(",0),2)");
}

namespace {

// Splits "nvarchar(50) NULL" into the base type "nvarchar(50)" and the rest.
std::pair<QString, QString> splitType(const QString &systemType)
{
    // For any seed and step, the base becomes int identity(1,1) and the rest is kept: int
    // identity(100, 5) not null gives int identity(1,1) and not null.
    static const QRegularExpression identity(QStringLiteral(R"(^\s*int\s+identity\s*\(\s*\d+\s*,\s*\d+\s*\)\s*(.*)$)"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = identity.match(systemType); m.hasMatch())
        return {QStringLiteral("int identity(1,1)"), m.captured(1).trimmed()};
    // Otherwise the base is a word with an optional (n) or (n,m), so nvarchar(50) NULL splits into
    // nvarchar(50) and NULL. Inner spaces stay in the base.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*([A-Za-z]+(?:\s*\(\s*[0-9]+\s*(?:,\s*[0-9]+\s*)?\))?)\s*(.*)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(systemType);
    // Text that does not start with a letter, including empty text, becomes the whole trimmed base
    // with no rest.
    if (!m.hasMatch())
        return {systemType.trimmed(), QString()};
    return {m.captured(1), m.captured(2).trimmed()};
}

QString translateDefaults(const QString &rest, bool server)
{
    // Boolean defaults are written with either kind's literals by callers
    // ("default False", "default 0"); normalise them.
    QString r = rest;
    static const QRegularExpression t(QStringLiteral(R"(\bdefault\s+true\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression f(QStringLiteral(R"(\bdefault\s+false\b)"), QRegularExpression::CaseInsensitiveOption);
    // Case is ignored, so both default TRUE and default False match. On the file they become 1 and
    // 0, the integers a bit column holds.
    r.replace(t, server ? QStringLiteral("default true") : QStringLiteral("default 1"));
    r.replace(f, server ? QStringLiteral("default false") : QStringLiteral("default 0"));
    return r;
}

} // namespace

// Maps a schema type with its trailing clauses. nvarchar(50) NOT NULL gives varchar(50) NOT NULL
// on the server and text NOT NULL on the file; money gives numeric(19,4) or numeric. An unknown
// base passes through as written.
QString Dialect::columnType(const QString &systemType) const
{
    auto [base, rest] = splitType(systemType);
    // Spaces are removed so that int identity compares as intidentity; base keeps its own case for
    // the pass-through.
    const QString lowerBase = base.toLower().remove(QLatin1Char(' '));
    const bool server = isServer();
    QString type;
    bool isBit = false;
    if (lowerBase.startsWith(QLatin1String("intidentity")) || lowerBase == QLatin1String("identity")) {
        // On the file this is a plain integer; only primaryKeyColumn makes it an autoincrement key
        // there.
        type = server ? QStringLiteral("integer generated by default as identity")
                      : QStringLiteral("integer");
    } else if (lowerBase.startsWith(QLatin1String("nvarchar")) || lowerBase.startsWith(QLatin1String("varchar"))) {
        const int open = lowerBase.indexOf(QLatin1Char('('));
        if (server)
            type = open >= 0 ? QStringLiteral("varchar") + lowerBase.mid(open) : QStringLiteral("varchar");
        else
            type = QStringLiteral("text");
    } else if (lowerBase == QLatin1String("money") || lowerBase == QLatin1String("currency")) {
        type = server ? QStringLiteral("numeric(19,4)") : QStringLiteral("numeric");
    } else if (lowerBase == QLatin1String("bit")) {
        type = server ? QStringLiteral("boolean") : QStringLiteral("integer");
        isBit = true;
    } else if (lowerBase == QLatin1String("datetime")) {
        // The file keeps dates as ISO text so they compare as written.
        type = server ? QStringLiteral("timestamp(0)") : QStringLiteral("text");
    } else if (lowerBase == QLatin1String("text") || lowerBase == QLatin1String("memo") || lowerBase == QLatin1String("ntext")) {
        type = QStringLiteral("text");
    } else if (lowerBase == QLatin1String("image") || lowerBase == QLatin1String("oleobject")) {
        type = server ? QStringLiteral("bytea") : QStringLiteral("blob");
    } else if (lowerBase == QLatin1String("int") || lowerBase == QLatin1String("integer") || lowerBase == QLatin1String("long")) {
        type = QStringLiteral("integer");
    } else {
        type = base;
    }
    // This runs before translateDefaults. On the server, default 1 and default 0 on a bit column
    // have to become true and false; on the file they already fit the integer column.
    if (isBit && server) {
        // A bit default written as 0/1 must become a boolean literal.
        static const QRegularExpression d1(QStringLiteral(R"(\bdefault\s+1\b)"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression d0(QStringLiteral(R"(\bdefault\s+0\b)"), QRegularExpression::CaseInsensitiveOption);
        rest.replace(d1, QStringLiteral("default true"));
        rest.replace(d0, QStringLiteral("default false"));
    }
    rest = translateDefaults(rest, server);
    // When there are no clauses, no trailing space is added.
    return rest.isEmpty() ? type : type + QLatin1Char(' ') + rest;
}

QString Dialect::primaryKeyColumn(const QString &name, const QString &systemType) const
{
    const auto base = splitType(systemType).first.toLower().remove(QLatin1Char(' '));
    if (base.startsWith(QLatin1String("intidentity"))) {
        // The identity key is declared inline. On the file, integer primary key autoincrement
        // makes the column the rowid and never reuses a deleted id.
        if (isServer())
            return name + QStringLiteral(" integer generated by default as identity primary key");
        return name + QStringLiteral(" integer primary key autoincrement");
    }
    // Other types go through columnType, with primary key appended.
    return name + QLatin1Char(' ') + columnType(systemType) + QStringLiteral(" primary key");
}

DbErrorKind Dialect::classifyError(const QString &nativeCode, const QString &text) const
{
    const QString code = nativeCode.trimmed();
    if (isServer()) {
        if (code == QLatin1String("23505"))
            return DbErrorKind::UniqueViolation;
        // lock_not_available, deadlock_detected, serialization_failure
        if (code == QLatin1String("55P03") || code == QLatin1String("40P01") || code == QLatin1String("40001"))
            return DbErrorKind::Busy;
        // connection_exception class, admin shutdown, crash shutdown
        if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
            || code == QLatin1String("57P03"))
            return DbErrorKind::ConnectionLost;
        // With no code, a lost connection is recognised only by the client library's message text.
        if (code.isEmpty()
            && (text.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive)
                || text.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive)
                || text.contains(QLatin1String("connection to server"), Qt::CaseInsensitive)))
            return DbErrorKind::ConnectionLost;
        return DbErrorKind::Other;
    }
    // SQLite: the primary result code is the low byte of an extended one.
    bool ok = false;
    const int n = code.toInt(&ok);
    // A code that is not a number leaves primary at -1, so only the message text can classify the
    // error.
    const int primary = ok ? (n & 0xff) : -1;
    // The UNIQUE constraint message alone is enough, whatever the code.
    if (n == 2067 || n == 1555 || (primary == 19 && text.contains(QLatin1String("UNIQUE constraint failed")))
        || text.contains(QLatin1String("UNIQUE constraint failed")))
        return DbErrorKind::UniqueViolation;
    if (primary == 5 || primary == 6 || text.contains(QLatin1String("database is locked"))
        || text.contains(QLatin1String("database table is locked")))
        return DbErrorKind::Busy;
    return DbErrorKind::Other;
}

QString Dialect::lockTimeoutSql(int milliseconds) const
{
    // Zero or less becomes 1 ms, because 0 would turn the server's lock timeout off.
    const QString ms = QString::number(qMax(1, milliseconds));
    return isServer() ? QStringLiteral("set lock_timeout = ") + ms : QStringLiteral("pragma busy_timeout = ") + ms;
}

QString Dialect::lockTableSql(const QString &table) const
{
    // On the server, share row exclusive blocks other writers but allows reads until the
    // transaction ends. The file has no table locks; a delete that matches nothing still makes the
    // transaction a writer, which takes the database's write lock.
    return isServer() ? QStringLiteral("lock table ") + table + QStringLiteral(" in share row exclusive mode")
                      : QStringLiteral("delete from ") + table + QStringLiteral(" where 1=0");
}

} // namespace qandor
