#pragma once

#include "data/dialect.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

namespace qandor {

// A database error with what the operator needs to read and what a
// developer needs to find it: where it happened, the statement and the
// database's own text.
class DbError : public std::runtime_error {
public:
    DbError(QString where, QString sql, QString driverText, DbErrorKind kind = DbErrorKind::Other);
    DbErrorKind kind() const { return m_kind; }
    bool isUniqueViolation() const { return m_kind == DbErrorKind::UniqueViolation; }
    bool isBusy() const { return m_kind == DbErrorKind::Busy; }
    bool isConnectionLost() const { return m_kind == DbErrorKind::ConnectionLost; }
    const QString &where() const { return m_where; }
    const QString &sql() const { return m_sql; }
    const QString &driverText() const { return m_driverText; }
    // The database's own code for the error (SQLSTATE on the server).
    const QString &sqlState() const { return m_sqlState; }
    void setSqlState(const QString &code) { m_sqlState = code; }
    // Short text for a message box, in the operator's language.
    QString userMessage() const;
    // Everything, for the box's details.
    QString details() const;

private:
    QString m_where, m_sql, m_driverText, m_sqlState;
    DbErrorKind m_kind = DbErrorKind::Other;
};

// Where the server database lives (the DF section of set.ini).
struct ServerParams {
    QString host;        // empty: the local socket
    int port = 0;        // 0: the server's default
    QString user;        // empty: the operating system user
    QString password;    // used as written, never trimmed
    QString database = QStringLiteral("dbdat");
    QString options;     // extra connect options for the driver
};

// One connection to one database, with its dialect. Values always travel
// as bound parameters ('?' placeholders); errors are thrown as DbError.
class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens (creating when missing) the stand-alone database file.
    static std::unique_ptr<Database> openFile(const QString &path, QString *error);
    // Opens an existing database file for reading only: the journal mode is
    // left as it is and nothing is written (a backup from an account that
    // may only read the database folder).
    static std::unique_ptr<Database> openFileReadOnly(const QString &path, QString *error);
    static std::unique_ptr<Database> openServer(const ServerParams &params, QString *error);

    const Dialect &dialect() const { return m_dialect; }
    // How long a statement waits for rows another desk holds before it
    // fails with a busy error (DefaultLockTimeoutMs on a new connection).
    void setLockTimeout(int milliseconds);
    static constexpr int DefaultLockTimeoutMs = 10000;
    DbKind kind() const { return m_dialect.kind(); }
    bool isServer() const { return m_dialect.isServer(); }
    QSqlDatabase connection() const;
    QString connectionName() const { return m_name; }

    // Runs a statement; returns the active query positioned before the first row.
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {}, const char *where = nullptr);
    // Runs a statement and returns the number of rows it changed.
    int execAffected(const QString &sql, const QVariantList &binds = {}, const char *where = nullptr);
    // First column of the first row, or an invalid QVariant when no row.
    QVariant scalar(const QString &sql, const QVariantList &binds = {}, const char *where = nullptr);
    // Every row of a reading statement, read at once. On the server the
    // statement is kept (one round trip a run instead of three), so the
    // desk's look-ups cost one trip each.
    QList<QVariantList> rows(const QString &sql, const QVariantList &binds = {}, const char *where = nullptr);
    // Inserts one row and returns the new identity value of column idColumn.
    qint64 insertReturningId(const QString &insertSql, const QVariantList &binds,
                             const QString &idColumn = QStringLiteral("id"));
    // Prepares a statement for repeated execution (see execPrepared).
    QSqlQuery prepare(const QString &sql, const char *where = nullptr);
    void execPrepared(QSqlQuery &query, const QVariantList &binds, const char *where = nullptr);

    // Table and column names as the database reports them.
    QStringList tables() const;
    QStringList columns(const QString &table) const;
    bool hasTable(const QString &table) const;
    // Names of the indexes of the database, in lower case.
    QSet<QString> indexNames();

    // A value ready for binding: dates as ISO text on the file, money as
    // the column representation, booleans as the kind's own.
    QVariant toBind(const QVariant &value) const;

    // Transactions nest: only the outermost begin/commit reach the database.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }
    // Statements that execAffected and scalar run with values are kept
    // prepared on the server connection and reused (one round trip a run
    // instead of three). Cleared on a reconnect; clear it after replacing
    // the schema under a live connection.
    void clearStatementCache();
    int cachedStatementCount() const { return int(m_statements.size()); }

    // Round trips to the server so far, as the driver makes them: a statement
    // with values 3 (prepare, execute, and the deallocation when the query
    // goes), one without values 1, a kept statement 1 (+1 the first time),
    // begin, commit and rollback 1 each. Always 0 on the file, which has no
    // network between the desk and the data.
    qint64 roundTrips() const { return m_roundTrips; }

    // Runs a session setting now and again after every reconnect.
    void setForSession(const QString &sql);
    // Opens the connection again after the server dropped it (a restart, an
    // idle connection cut by the network) and restores the session's
    // settings. Any transaction in progress is gone with the old connection.
    // False (the reason in *error) when the server cannot be reached.
    bool reconnect(QString *error = nullptr);

    // Inside a transaction: waits until no other desk holds `key`, then
    // holds it until this transaction ends. For values read and then taken
    // that no single row stands for (the next serial of a class). The file
    // database needs nothing: its transactions hold the write lock.
    void lockKey(const QString &key, const char *where);

private:
    // A DbError for what the driver reported, classified by the dialect.
    DbError failure(const QString &where, const QString &sql, const QSqlError &e) const;

    Database(const QString &name, DbKind kind);
    static std::unique_ptr<Database> openSqliteFile(const QString &path, bool readOnly, QString *error);
    void bindAll(QSqlQuery &q, const QVariantList &binds) const;
    // Commits or rolls back the outermost transaction; false (the error in
    // m_lastEndError) when the database refused.
    bool endTransaction(bool commit);

    QString m_name;
    Dialect m_dialect;
    int m_txDepth = 0;
    bool m_rollbackOnly = false;
    QSqlError m_lastEndError;
    QStringList m_sessionSettings;
    QHash<QString, QSqlQuery> m_statements;
    mutable qint64 m_roundTrips = 0;
    void countTrips(int n) const { if (isServer()) m_roundTrips += n; }
    // The kept statement for `sql`, prepared on first use; nullptr where
    // statements are not kept (the file kind, or no values to bind).
    QSqlQuery *keptStatement(const QString &sql, const QVariantList &binds, const char *where);
    // Runs the kept statement for `sql` with `binds`; nullptr when none is kept.
    QSqlQuery *runKept(const QString &sql, const QVariantList &binds, const char *where);
};

// Rolls back unless commit() is called: every desk action that writes
// several rows holds one of these.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};

// Reading helpers that accept what either kind returns.
QDate toDate(const QVariant &v);
QDateTime toDateTime(const QVariant &v);
bool toBool(const QVariant &v);

} // namespace qandor
