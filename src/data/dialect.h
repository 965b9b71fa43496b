#pragma once

#include <QDate>
#include <QString>

namespace qandor {

// The two kinds of database the program can work on.
enum class DbKind {
    SqliteFile,   // the stand-alone database file database/db.dat
    PostgresServer // the shared server database dbdat
};

// What a database error means for the operator, whichever kind raised it.
enum class DbErrorKind {
    Other,
    UniqueViolation, // a unique key already holds the value
    Busy,            // another desk holds the rows: lock time-out, deadlock, serialisation failure
    ConnectionLost,  // the connection to the server is gone
};

// Every SQL difference between the two kinds lives here; the rest of the
// program writes plain SQL text with these fragments pasted in.
class Dialect {
public:
    explicit Dialect(DbKind kind = DbKind::SqliteFile) : m_kind(kind) {}

    DbKind kind() const { return m_kind; }
    bool isServer() const { return m_kind == DbKind::PostgresServer; }

    // Classifies an error from the driver's native code (SQLite result code,
    // PostgreSQL SQLSTATE) and the database's text.
    DbErrorKind classifyError(const QString &nativeCode, const QString &text) const;

    // How long a statement waits for rows another desk holds before it
    // fails as busy.
    QString lockTimeoutSql(int milliseconds) const;
    // Inside a transaction: keeps every other desk from writing `table`
    // until the transaction ends (one fixed table name of the system, not
    // operator text). Empty on the file, where the first write of a
    // transaction already locks the whole file.
    QString lockTableSql(const QString &table) const;

    // Literals.
    QString strMark() const { return QStringLiteral("'"); }
    QString dateMark() const { return QStringLiteral("'"); }
    QString trueValue() const;
    QString falseValue() const;

    // A text value as an SQL literal, quotes doubled. The only way operator
    // text may enter SQL that has to be built as text.
    QString quote(const QString &value) const;
    // The server's array input form of a list of texts ({"a","b\"c"}), to
    // be bound as ONE value and cast in the statement (?::text[]): a batch of
    // any size in one statement of one text.
    static QString arrayValue(const QStringList &values);
    // A LIKE pattern literal that matches `value` as a substring (or prefix,
    // suffix, exact); % _ and the escape character in `value` match themselves.
    enum class LikeMode { Contains, StartsWith, EndsWith, Exact };
    QString likePattern(const QString &value, LikeMode mode = LikeMode::Contains) const;
    // "like <pattern> escape '\'" for use after a column. Searches ignore
    // the case of Latin letters on both kinds ("ilike" on the server, where
    // LIKE would tell "Qt" from "qt").
    QString like(const QString &value, LikeMode mode = LikeMode::Contains) const;
    // The same with the pattern bound: " like ? escape '\'" (or ilike).
    QString likeBound() const;
    // A case-insensitive equality of a text column and a bound value.
    QString equalsIgnoringCase(const QString &column) const;
    // A test that `column` starts with `prefix`, every character taken
    // literally, in the form an index on the column serves: a LIKE prefix
    // on the server (with prefixIndexColumn), a case-sensitive key range on
    // the file. An empty prefix matches every row.
    QString startsWith(const QString &column, const QString &prefix) const;
    // The column as an index that serves startsWith lists it.
    QString prefixIndexColumn(const QString &column) const;
    // A date as literal 'yyyy-MM-dd'.
    QString dateLiteral(const QDate &date) const;

    // Fragments.
    QString sumOrZero(const QString &expr) const;
    QString countOrZero(const QString &expr) const;
    // Money sums: exact to the fen on both kinds (the file stores money in
    // binary floating point, so its sums are rounded back to 1/10000 yuan).
    QString moneySumOrZero(const QString &expr) const;
    QString subStrExpr(const QString &expr, int start, int length) const;
    // The statement that makes each commit reach the disk before it returns
    // (`full`) or restores the usual setting; empty where every commit
    // already does (the server).
    QString durableCommitsSql(bool full) const;
    // " limit n" — appended at the end of a select (replaces "select top n").
    QString limit(int n) const;
    // Names of the indexes of the database in use (one column).
    QString indexNamesQuery() const;
    // The names of the triggers of the current schema, one per row.
    QString triggerNamesQuery() const;
    // A query returning the server's current date and time as column SDate,
    // or an empty text when the database has no clock of its own.
    QString serverDateSql() const;
    // update <target> set <assignments> from <other> where <where>
    // (assignments must not qualify the target's columns).
    QString joinedUpdate(const QString &target, const QString &assignments,
                         const QString &other, const QString &where) const;
    // Case-insensitive comparison helper: lower(expr).
    QString lower(const QString &expr) const;
    // Concatenation of two text expressions.
    QString concat(const QString &a, const QString &b) const;
    // A text expression as an order-by key that sorts by code point on both
    // kinds (the server would otherwise use its locale's collation).
    QString textOrder(const QString &expr) const;
    // part * 100 / whole in real arithmetic, rounded to two decimals (both
    // kinds divide integers as integers); NULL when whole is 0.
    QString percentOf(const QString &part, const QString &whole) const;

    // Maintenance.
    // Statements that give the space of deleted rows back and refresh the
    // planner's statistics of `tables`, run outside any transaction. The file
    // is rebuilt and its write-ahead log emptied; the server reclaims space
    // in place (never a full rewrite, which would lock every desk out).
    QStringList compactStatements(const QStringList &tables) const;
    // A query counting the sessions on this database other than this one
    // and those whose application name is `ownApplication`; empty when the
    // kind has no such notion (the file).
    QString otherSessionsQuery(const QString &ownApplication) const;
    // A double-quoted identifier.
    QString identifier(const QString &name) const;

    // DDL: translates a column type written as the system writes it
    // ("int identity(1,1)", "nvarchar(50) NULL", "money default 0",
    // "bit default False", "datetime", "text", "Image") into this kind's type.
    QString columnType(const QString &systemType) const;
    // The full column definition for the first (primary key) column.
    QString primaryKeyColumn(const QString &name, const QString &systemType) const;

private:
    DbKind m_kind;
};

} // namespace qandor
