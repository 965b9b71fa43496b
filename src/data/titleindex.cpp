#include "data/titleindex.h"

namespace qandor::TitleIndex {

namespace {

// The numbers table that cuts a title into its pairs on the file (a trigger
// cannot hold a recursive query); titles longer than this are marked.
const QString Numbers = QStringLiteral("ft_序数");
constexpr int NumberCount = 255;
// The token of a title longer than NumberCount, read by every short search.
const QString LongMark = QStringLiteral("zz");
// The server's function from a title to its pairs.
const QString PairFunction = QStringLiteral("标题片段");

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

const Column *find(const QString &table, const QString &column)
{
    for (const Column &c : columns())
        if (table.compare(s(c.table), Qt::CaseInsensitive) == 0 && column.compare(s(c.column), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

qsizetype characterCount(const QString &text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

// --- the file -------------------------------------------------------------

bool sqliteHas(Database &db, const QString &type, const QString &name)
{
    return db.scalar(QStringLiteral("select count(*) from sqlite_master where type=? and name=?"), {type, name},
                     "TitleIndex::sqliteHas")
               .toInt()
        > 0;
}

// The pair tokens of `title` (an SQL expression): hex of every two
// neighbouring characters of the lower-cased title and of the last one
// alone, blank-separated; the mark first when the title is too long to cut
// whole. lower() folds what the file's LIKE folds (ASCII letters).
QString pairTokens(const QString &title)
{
    return QStringLiteral("(select case when length(l)>") + QString::number(NumberCount) + QStringLiteral(" then '")
        + LongMark + QStringLiteral(" ' else '' end || group_concat(hex(substr(l,i,2)),' ') from (select lower(") + title
        + QStringLiteral(") as l), ") + Numbers + QStringLiteral(" where i<=length(l))");
}

QString triggerName(const QString &table, const char *what)
{
    return QStringLiteral("tg_") + table + QStringLiteral("_名称_") + QString::fromLatin1(what);
}

int createFile(Database &db, const QString &table, const QString &column)
{
    int made = 0;
    if (!sqliteHas(db, QStringLiteral("table"), Numbers)) {
        db.exec(QStringLiteral("create table ") + Numbers + QStringLiteral(" (i integer primary key)"), {}, "TitleIndex::create");
        db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<") + QString::number(NumberCount)
                    + QStringLiteral(") insert into ") + Numbers + QStringLiteral(" select i from n"),
                {}, "TitleIndex::create");
    }
    const QString tri = trigramTable(table);
    const QString pairs = pairTable(table);
    const bool triMissing = !sqliteHas(db, QStringLiteral("table"), tri);
    const bool pairsMissing = !sqliteHas(db, QStringLiteral("table"), pairs);
    // The triggers write both tables: they go while either is missing, or
    // every write of the item table would fail.
    if (triMissing || pairsMissing)
        for (const char *what : {"insert", "delete", "update"})
            db.exec(QStringLiteral("drop trigger if exists ") + triggerName(table, what), {}, "TitleIndex::create");
    if (triMissing) {
        // case_sensitive 0 folds every letter with a case, more than LIKE
        // does: the index may offer a row LIKE then refuses, never the reverse.
        db.exec(QStringLiteral("create virtual table ") + tri + QStringLiteral(" using fts5(") + column + QStringLiteral(", content='")
                    + table + QStringLiteral("', content_rowid='ID', tokenize='trigram case_sensitive 0', columnsize=0)"),
                {}, "TitleIndex::create");
        db.exec(QStringLiteral("insert into ") + tri + QLatin1Char('(') + tri + QStringLiteral(") values('rebuild')"), {},
                "TitleIndex::create");
        ++made;
    }
    if (pairsMissing) {
        db.exec(QStringLiteral("create virtual table ") + pairs
                    + QStringLiteral(" using fts5(片段, content='', detail=none, columnsize=0)"),
                {}, "TitleIndex::create");
        db.exec(QStringLiteral("insert into ") + pairs + QStringLiteral("(rowid,片段) select ID,") + pairTokens(column)
                    + QStringLiteral(" from ") + table,
                {}, "TitleIndex::create");
        ++made;
    }
    const QString addNew = QStringLiteral("insert into ") + tri + QStringLiteral("(rowid,") + column + QStringLiteral(") values (new.ID,new.")
        + column + QStringLiteral("); insert into ") + pairs + QStringLiteral("(rowid,片段) values (new.ID,") + pairTokens(QStringLiteral("new.") + column)
        + QStringLiteral(");");
    // External content and contentless tables forget a row only when told
    // exactly what was indexed for it: the old title.
    const QString dropOld = QStringLiteral("insert into ") + tri + QLatin1Char('(') + tri + QStringLiteral(",rowid,") + column
        + QStringLiteral(") values ('delete',old.ID,old.") + column + QStringLiteral("); insert into ") + pairs + QLatin1Char('(') + pairs
        + QStringLiteral(",rowid,片段) values ('delete',old.ID,") + pairTokens(QStringLiteral("old.") + column) + QStringLiteral(");");
    db.exec(QStringLiteral("create trigger if not exists ") + triggerName(table, "insert") + QStringLiteral(" after insert on ") + table
                + QStringLiteral(" begin ") + addNew + QStringLiteral(" end"),
            {}, "TitleIndex::create");
    db.exec(QStringLiteral("create trigger if not exists ") + triggerName(table, "delete") + QStringLiteral(" after delete on ") + table
                + QStringLiteral(" begin ") + dropOld + QStringLiteral(" end"),
            {}, "TitleIndex::create");
    db.exec(QStringLiteral("create trigger if not exists ") + triggerName(table, "update") + QStringLiteral(" after update of ID,") + column
                + QStringLiteral(" on ") + table + QStringLiteral(" when old.ID is not new.ID or old.") + column
                + QStringLiteral(" is not new.") + column + QStringLiteral(" begin ") + dropOld + addNew + QStringLiteral(" end"),
            {}, "TitleIndex::create");
    return made;
}

void dropFile(Database &db, const QString &table)
{
    for (const char *what : {"insert", "delete", "update"})
        db.exec(QStringLiteral("drop trigger if exists ") + triggerName(table, what), {}, "TitleIndex::drop");
    db.exec(QStringLiteral("drop table if exists ") + trigramTable(table), {}, "TitleIndex::drop");
    db.exec(QStringLiteral("drop table if exists ") + pairTable(table), {}, "TitleIndex::drop");
}

// --- the server -----------------------------------------------------------

QString pairIndex(const QString &table, const QString &column)
{
    return QStringLiteral("ix_") + table + QLatin1Char('_') + column + QStringLiteral("_片段");
}

QString trigramIndex(const QString &table, const QString &column)
{
    return QStringLiteral("ix_") + table + QLatin1Char('_') + column + QStringLiteral("_三字");
}

void createPairFunction(Database &db)
{
    if (!db.scalar(QStringLiteral("select cast(to_regprocedure(?) as text)"), {QVariant(PairFunction + QStringLiteral("(text)"))}, "TitleIndex::create").isNull())
        return;
    // Every two neighbouring characters of the lower-cased title and the
    // last one alone: ILIKE compares lower(title) with lower(pattern), so a
    // text of one or two characters is in the title exactly when its
    // lower-cased form is one of these (or the start of one).
    db.exec(QStringLiteral("create function ") + PairFunction
                + QStringLiteral("(t text) returns text[] language plpgsql immutable strict parallel safe as $$ "
                                 "declare l text := lower(t); n int := char_length(l); r text[] := '{}'; "
                                 "begin for i in 1..n loop r := r || substr(l, i, 2); r := r || substr(l, i, 1); end loop; "
                                 "return r; end $$"),
            {}, "TitleIndex::create");
}

// The schema pg_trgm lives in, made first when missing and this user may;
// empty when it is not there (no right, not installed on the server).
QString trigramSchema(Database &db)
{
    const QString lookup = QStringLiteral("select n.nspname from pg_extension e join pg_namespace n on n.oid=e.extnamespace "
                                          "where e.extname='pg_trgm'");
    QString schema = db.scalar(lookup, {}, "TitleIndex::create").toString();
    if (!schema.isEmpty())
        return schema;
    // Tried only where it can work, so the server's log stays quiet: a
    // trusted extension needs the right to create in the database and in
    // the schema it goes to.
    const bool allowed = db.scalar(QStringLiteral(
                                       "select exists (select 1 from pg_available_extension_versions where name='pg_trgm' "
                                       "and (trusted or (select rolsuper from pg_roles where rolname=current_user))) "
                                       "and has_database_privilege(current_database(),'CREATE') "
                                       "and has_schema_privilege(current_schema(),'CREATE')"),
                                   {}, "TitleIndex::create")
                             .toBool();
    if (!allowed)
        return {};
    db.exec(QStringLiteral("create extension if not exists pg_trgm"), {}, "TitleIndex::create");
    return db.scalar(lookup, {}, "TitleIndex::create").toString();
}

int createServer(Database &db, const QString &table, const QString &column)
{
    int made = 0;
    const QSet<QString> existing = db.indexNames();
    createPairFunction(db);
    const QString pairs = pairIndex(table, column);
    if (!existing.contains(pairs.toLower())) {
        db.exec(QStringLiteral("create index ") + pairs + QStringLiteral(" on ") + table + QStringLiteral(" using gin (")
                    + PairFunction + QLatin1Char('(') + column + QStringLiteral("))"),
                {}, "TitleIndex::create");
        ++made;
    }
    const QString tri = trigramIndex(table, column);
    if (existing.contains(tri.toLower()))
        return made;
    // Optional: a failure here costs speed, never the start. The savepoint
    // keeps the transaction around it usable.
    db.exec(QStringLiteral("savepoint title_trigrams"), {}, "TitleIndex::create");
    try {
        const QString schema = trigramSchema(db);
        // Under a locale whose character classes leave Chinese out (LC_CTYPE
        // C) the titles give no trigrams and the index would help nobody.
        const bool cuts = !schema.isEmpty()
            && db.scalar(QStringLiteral("select coalesce(array_length(") + db.dialect().identifier(schema)
                             + QStringLiteral(".show_trgm('中文书名'),1),0)"),
                         {}, "TitleIndex::create")
                       .toInt()
                > 0;
        if (cuts) {
            db.exec(QStringLiteral("create index ") + tri + QStringLiteral(" on ") + table + QStringLiteral(" using gin (") + column
                        + QLatin1Char(' ') + db.dialect().identifier(schema) + QStringLiteral(".gin_trgm_ops)"),
                    {}, "TitleIndex::create");
            ++made;
        }
        db.exec(QStringLiteral("release savepoint title_trigrams"), {}, "TitleIndex::create");
    } catch (const DbError &) {
        db.exec(QStringLiteral("rollback to savepoint title_trigrams"), {}, "TitleIndex::create");
        db.exec(QStringLiteral("release savepoint title_trigrams"), {}, "TitleIndex::create");
    }
    return made;
}

} // namespace

const QList<Column> &columns()
{
    static const QList<Column> all{{"图书资料", "图书名称"}, {"期刊资料", "期刊名称"}};
    return all;
}

QString trigramTable(const QString &table)
{
    return QStringLiteral("ft_") + table + QStringLiteral("_名称");
}

QString pairTable(const QString &table)
{
    return QStringLiteral("ft_") + table + QStringLiteral("_片段");
}

QString pairFunction()
{
    return PairFunction;
}

bool isServerIndex(const QString &name)
{
    for (const Column &c : columns())
        for (const QString &ix : {pairIndex(s(c.table), s(c.column)), trigramIndex(s(c.table), s(c.column))})
            if (name.compare(ix, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

int create(Database &db)
{
    // On the server the optional part runs under a savepoint, which needs a
    // transaction; on the file the index and its triggers come together.
    Transaction tx(db);
    QSet<QString> tables;
    for (const QString &t : db.tables())
        tables.insert(t.toLower());
    int made = 0;
    for (const Column &c : columns()) {
        const QString table = s(c.table);
        if (!tables.contains(table.toLower()) || !db.columns(table).contains(s(c.column), Qt::CaseInsensitive))
            continue; // an older table without the column waits for it
        made += db.isServer() ? createServer(db, table, s(c.column)) : createFile(db, table, s(c.column));
    }
    tx.commit();
    return made;
}

void drop(Database &db)
{
    for (const Column &c : columns()) {
        const QString table = s(c.table);
        if (db.isServer()) {
            db.exec(QStringLiteral("drop index if exists ") + pairIndex(table, s(c.column)), {}, "TitleIndex::drop");
            db.exec(QStringLiteral("drop index if exists ") + trigramIndex(table, s(c.column)), {}, "TitleIndex::drop");
        } else {
            dropFile(db, table);
        }
    }
}

QString contains(const Dialect &dialect, const QString &table, const QString &column, const QString &text, QVariantList &binds)
{
    const QString like = column + dialect.likeBound();
    const qsizetype n = characterCount(text);
    const Column *indexed = find(table, column);
    // A NUL cannot be handed to the full-text query; such a text reads every row.
    if (!indexed || n == 0 || text.contains(QChar(0))) {
        binds << dialect.likePattern(text);
        return like;
    }
    QString narrow;
    if (dialect.isServer()) {
        // Three characters and more: the trigram index serves ILIKE itself.
        // U+0130 lower-cases to two characters and would miss its pair.
        if (n <= 2 && !text.contains(QChar(0x130))) {
            narrow = PairFunction + QLatin1Char('(') + column + QStringLiteral(") @> array[lower(cast(? as text))] and ");
            binds << text;
        }
    } else if (n >= 3) {
        // A quoted phrase on the trigram table matches a substring.
        QString phrase = text;
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        narrow = QStringLiteral("ID in (select rowid from ") + trigramTable(table) + QStringLiteral(" where ") + trigramTable(table)
            + QStringLiteral(" match ?) and ");
        binds << QString(QLatin1Char('"') + phrase + QLatin1Char('"'));
    } else {
        // One or two characters: the pair tokens that start with them, made
        // by the same lower() and hex() as the triggers', or a long title.
        narrow = QStringLiteral("ID in (select rowid from ") + pairTable(table) + QStringLiteral(" where ") + pairTable(table)
            + QStringLiteral(" match '\"'||hex(lower(?))||'\"* OR ") + LongMark + QStringLiteral("') and ");
        binds << text;
    }
    binds << dialect.likePattern(text);
    return QLatin1Char('(') + narrow + like + QLatin1Char(')');
}

Source matching(const Dialect &dialect, const QString &table, const QString &column, const QString &text, QVariantList &binds,
                Reading reading)
{
    const qsizetype n = characterCount(text);
    if (dialect.isServer() && reading == Reading::Capped && find(table, column) && n > 0 && n <= 2 && !text.contains(QChar(0))
        && !text.contains(QChar(0x130))) {
        // The planner would otherwise AND the pair index with a trigram scan
        // of the ilike that, for a pattern without a trigram, returns every
        // row (a third of a second at a million copies). `||''` is the same
        // text to ilike, but no longer the indexed column.
        binds << text << dialect.likePattern(text);
        return {table,
                QStringLiteral("(") + PairFunction + QLatin1Char('(') + column + QStringLiteral(") @> array[lower(cast(? as text))] and (")
                    + column + QStringLiteral("||'')") + dialect.likeBound() + QLatin1Char(')'),
                QStringLiteral("ID")};
    }
    if (dialect.isServer() || !find(table, column) || n == 0 || text.contains(QChar(0)))
        return {table, contains(dialect, table, column, text, binds), QStringLiteral("ID")};
    // The index table in a subquery that shows only the row ID, so that the
    // trigram table's own title column does not clash with the item table's.
    // The file flattens it into a join driven by the index in row ID order.
    QString ft, match;
    if (n >= 3) {
        ft = trigramTable(table);
        QString phrase = text;
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        match = QStringLiteral("?");
        binds << QString(QLatin1Char('"') + phrase + QLatin1Char('"'));
    } else {
        // Two characters are one whole token: an exact term reads only its
        // own rows, where a prefix term would first gather every match.
        ft = pairTable(table);
        match = QStringLiteral("'\"'||hex(lower(?))||'\"") + (n == 1 ? QStringLiteral("*") : QString()) + QStringLiteral(" OR ")
            + LongMark + QLatin1Char('\'');
        binds << text;
    }
    binds << dialect.likePattern(text);
    const QString order = QStringLiteral("索.序");
    return {QStringLiteral("(select rowid as 序 from ") + ft + QStringLiteral(" where ") + ft + QStringLiteral(" match ") + match
                + QStringLiteral(") 索 join ") + table + QStringLiteral(" on ") + table + QStringLiteral(".ID=") + order,
            table + QLatin1Char('.') + column + dialect.likeBound(), order};
}

QString containsQuoted(const Dialect &dialect, const QString &table, const QString &column, const QString &text)
{
    QVariantList binds;
    const QString bound = contains(dialect, table, column, text, binds);
    // Each placeholder in turn takes its value; the condition's own text has
    // no other question mark (its one literal, the long-title token, has none).
    QString out;
    qsizetype next = 0;
    for (const QChar ch : bound) {
        if (ch == QLatin1Char('?') && next < binds.size())
            out += dialect.quote(binds.at(next++).toString());
        else
            out += ch;
    }
    return out;
}

bool isIndexed(const QString &table, const QString &column) { return find(table, column) != nullptr; }

} // namespace qandor::TitleIndex
