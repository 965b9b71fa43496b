/*
 * Wraps one named Qt SQL connection, either to a SQLite file or to a PostgreSQL server. The open
 * functions register the connection, apply per-session settings and remember them so reconnect()
 * can replay them. Statements go through exec(), or on the server through a cache of prepared
 * statements keyed by SQL text, and every failure is raised as a DbError whose kind comes from the
 * dialect. Transactions nest by depth: only the outermost level begins or ends the real
 * transaction, and a rollback inside makes the outer commit undo everything. Free helpers convert
 * values read back from either database.
 */
#include "data/database.h"
#include "data/sharedfolder.h"
#include "data/messagesink.h"
#include "data/money.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace qandor {

namespace {
// QSqlDatabase registers connections by name for the whole process, so each Database gets its own
// number. The counter is atomic, so opens on different threads never take the same name.
QAtomicInt g_connectionCounter;

QString newConnectionName()
{
    return QStringLiteral("qandor-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
}

// Builds one message from the database and driver texts. An empty database text gives the driver
// text alone, and the driver text is appended in parentheses only when it adds something: database
// "x" with driver "y" gives "x (y)", but with driver "x" gives just "x".
QString errorText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    if (t.isEmpty())
        return d;
    if (!d.isEmpty() && !t.contains(d))
        t += QStringLiteral(" (") + d + QLatin1Char(')');
    return t;
}
} // namespace

// The what() text reads "where: driverText [sql]"; the parts are also kept separately for
// userMessage() and details().
DbError::DbError(QString where, QString sql, QString driverText, DbErrorKind kind)
    : std::runtime_error(QString(where + QStringLiteral(": ") + driverText + QStringLiteral(" [") + sql + QLatin1Char(']')).toStdString())
    , m_where(std::move(where)), m_sql(std::move(sql)), m_driverText(std::move(driverText)), m_kind(kind)
{
}

// Busy and ConnectionLost each get a fixed message saying nothing was written or completed. A
// unique violation or any other error falls through to the driver text behind a general prefix.
QString DbError::userMessage() const
{
    switch (m_kind) {
    case DbErrorKind::Busy:
        return QStringLiteral("其他操作台正在处理相同的数据，本次操作没有写入任何内容，请稍后再试！");
    case DbErrorKind::ConnectionLost:
        return QStringLiteral("与数据库的连接已断开，本次操作没有完成，请检查网络或数据库服务器后再试！");
    case DbErrorKind::UniqueViolation:
    case DbErrorKind::Other:
        break;
    }
    return QStringLiteral("数据库操作失败：") + m_driverText;
}

// The native error code is used both for the dialect's classification and as the SQL state kept on
// the error.
DbError Database::failure(const QString &where, const QString &sql, const QSqlError &e) const
{
    const QString text = errorText(e);
    DbError out(where, sql, text, m_dialect.classifyError(e.nativeErrorCode(), text));
    out.setSqlState(e.nativeErrorCode());
    return out;
}

QString DbError::details() const
{
    return QStringLiteral("位置：") + m_where + QStringLiteral("\nSQL：") + m_sql + QStringLiteral("\n错误：") + m_driverText;
}

Database::Database(const QString &name, DbKind kind) : m_name(name), m_dialect(kind) {}

// Cached statements are cleared first, since they are queries on this connection. The handle lives
// in an inner block so it is gone before removeDatabase(), and an open transaction is rolled back
// before the close.
Database::~Database()
{
    m_statements.clear(); // before the connection goes
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            if (m_txDepth > 0)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
}

std::unique_ptr<Database> Database::openFile(const QString &path, QString *error)
{
    return openSqliteFile(path, false, error);
}

std::unique_ptr<Database> Database::openFileReadOnly(const QString &path, QString *error)
{
    return openSqliteFile(path, true, error);
}

// Any open failure removes the named connection again and reports through error, so the caller
// gets either nullptr or a working Database.
std::unique_ptr<Database> Database::openSqliteFile(const QString &path, bool readOnly, QString *error)
{
    const QString name = newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // The same wait as setLockTimeout() below, already for the pragmas that open the file.
        db.setConnectOptions((readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;") : QString()) + QStringLiteral("QSQLITE_BUSY_TIMEOUT=")
                             + QString::number(DefaultLockTimeoutMs));
        if (!db.open()) {
            if (error)
                *error = errorText(db.lastError());
            // The local handle is reset before removeDatabase(), so the connection is not still in
            // use when it is removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return nullptr;
        }
    }
    // Before the journal files are made: they take the database's mode.
    if (!readOnly)
        letGroupWriteIfShared(path);
    std::unique_ptr<Database> d(new Database(name, DbKind::SqliteFile));
    try {
        if (!readOnly) {
            // WAL lets a backup or a second reader run beside the desk; NORMAL
            // sync is still safe against a crash of the program in WAL mode.
            // A reading connection leaves the journal mode as it finds it.
            d->exec(QStringLiteral("pragma journal_mode=wal"));
            d->setForSession(QStringLiteral("pragma synchronous=normal"));
        }
        d->setForSession(QStringLiteral("pragma foreign_keys=off"));
        // The lock time-out is kept with the session settings, so reconnect() restores the default
        // wait.
        d->setForSession(d->m_dialect.lockTimeoutSql(DefaultLockTimeoutMs));
        // A file that is not a database fails here rather than later.
        d->exec(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const DbError &e) {
        if (error)
            *error = e.driverText();
        // Returning here destroys d, and its destructor closes and removes the connection.
        return nullptr;
    }
    return d;
}

std::unique_ptr<Database> Database::openServer(const ServerParams &p, QString *error)
{
    const QString name = newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setDatabaseName(p.database);
        if (!p.host.isEmpty())
            db.setHostName(p.host);
        if (p.port > 0)
            db.setPort(p.port);
        if (!p.user.isEmpty())
            db.setUserName(p.user);
        if (!p.password.isEmpty())
            db.setPassword(p.password);
        // Opening gives up after ten seconds; extra options from the parameters are appended after
        // a ';'.
        QString opts = QStringLiteral("connect_timeout=10");
        if (!p.options.isEmpty())
            opts += QLatin1Char(';') + p.options;
        db.setConnectOptions(opts);
        if (!db.open()) {
            if (error)
                *error = errorText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return nullptr;
        }
    }
    std::unique_ptr<Database> d(new Database(name, DbKind::PostgresServer));
    try {
        d->setForSession(QStringLiteral("set client_min_messages to warning"));
        d->setForSession(QStringLiteral("set datestyle to iso, ymd"));
        // Quoting doubles apostrophes and leaves backslashes alone: that holds
        // only with standard strings, whatever the server's default.
        d->setForSession(QStringLiteral("set standard_conforming_strings to on"));
        // A desk that hangs inside a transaction (a frozen machine, a
        // debugger) must not hold the others for ever: waits end as "busy",
        // and a session left idle inside a transaction is ended by the server.
        d->setForSession(d->m_dialect.lockTimeoutSql(DefaultLockTimeoutMs));
        // Together with the lock time-out, this keeps one stalled session from holding locks
        // longer than two minutes while it sits idle in a transaction.
        d->setForSession(QStringLiteral("set idle_in_transaction_session_timeout = '2min'"));
    } catch (const DbError &e) {
        if (error)
            *error = e.driverText();
        return nullptr;
    }
    return d;
}

// The statement runs now and is remembered only if it succeeds, because exec() throws first.
// reconnect() replays the remembered statements in the same order.
void Database::setForSession(const QString &sql)
{
    exec(sql, {}, "Database::setForSession");
    m_sessionSettings << sql;
}

bool Database::reconnect(QString *error)
{
    // The statement cache is cleared before the connection is reopened, because each cached query
    // belongs to the closed connection.
    m_statements.clear(); // prepared on the connection that is gone
    countTrips(1); // the new connection
    QSqlDatabase db = connection();
    db.close();
    // The transaction state is reset, because closing the connection ends any transaction it had;
    // a later commit() or rollback() then sees depth 0 and does nothing.
    m_txDepth = 0;
    m_rollbackOnly = false;
    if (!db.open()) {
        if (error)
            *error = errorText(db.lastError());
        return false;
    }
    try {
        for (const QString &sql : std::as_const(m_sessionSettings))
            exec(sql, {}, "Database::reconnect");
    } catch (const DbError &e) {
        if (error)
            *error = e.driverText();
        return false;
    }
    return true;
}

// This value is not added to the session settings, so after reconnect() the wait returns to the
// one set at open.
void Database::setLockTimeout(int milliseconds)
{
    exec(m_dialect.lockTimeoutSql(milliseconds), {}, "Database::setLockTimeout");
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

// Converts a value to what the driver should bind. Money uses its own database form for each kind.
// A null QString is bound as empty text, and this check runs before the general isNull() test,
// which would otherwise pass the null through as SQL NULL. Other nulls stay NULL. SQLite gets
// dates as "yyyy-MM-dd" text, a datetime at 00:00 as the date text alone and any other time with
// hh:mm:ss, and booleans as 1 or 0. The server gets all of these unchanged.
QVariant Database::toBind(const QVariant &value) const
{
    if (!value.isValid())
        return value;
    const int type = value.typeId();
    if (type == qMetaTypeId<Money>())
        return value.value<Money>().toDbValue(isServer());
    if (type == QMetaType::QString)
        // A text field left empty is an empty text, not NULL; NULL is bound as QVariant().
        return value.toString().isNull() ? QVariant(QStringLiteral("")) : value;
    if (value.isNull())
        return value;
    switch (type) {
    case QMetaType::QDate:
        if (!isServer())
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return value;
    case QMetaType::QDateTime:
        if (!isServer()) {
            const QDateTime dt = value.toDateTime();
            if (dt.time() == QTime(0, 0))
                return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
            return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
        return value;
    case QMetaType::Bool:
        if (!isServer())
            return value.toBool() ? 1 : 0;
        return value;
    default:
        return value;
    }
}

void Database::bindAll(QSqlQuery &q, const QVariantList &binds) const
{
    // Binds are positional: the i-th value fills the i-th placeholder.
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, toBind(binds.at(i)));
}

// Returns a forward-only query positioned before its first row. Without binds the SQL runs
// directly as one trip; with binds it is prepared, bound and run, counted as three trips. Any
// failure throws a DbError named by where.
QSqlQuery Database::exec(const QString &sql, const QVariantList &binds, const char *where)
{
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    const QString w = where ? QString::fromUtf8(where) : QStringLiteral("Database::exec");
    if (binds.isEmpty()) {
        countTrips(1);
        if (!q.exec(sql))
            throw failure(w, sql, q.lastError());
        return q;
    }
    // Prepare, execute, and the deallocation when the last copy of q goes.
    countTrips(3);
    if (!q.prepare(sql))
        throw failure(w, sql, q.lastError());
    bindAll(q, binds);
    if (!q.exec())
        throw failure(w, sql, q.lastError());
    return q;
}

// Only server statements with binds are cached; any other statement returns nullptr so the caller
// uses exec(). Once 256 distinct SQL texts are cached, the whole cache is dropped, counting a trip
// for each deallocation, and then the new statement is prepared. The pointer returned points into
// the cache, so it is used at once.
QSqlQuery *Database::keptStatement(const QString &sql, const QVariantList &binds, const char *where)
{
    if (!isServer() || binds.isEmpty())
        return nullptr;
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        // Statements built with literal text (searches) would grow the
        // cache without end: a full cache starts again.
        if (m_statements.size() >= 256) {
            countTrips(int(m_statements.size()));
            m_statements.clear();
        }
        countTrips(1);
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw failure(where ? QString::fromUtf8(where) : QStringLiteral("Database::exec"), sql, q.lastError());
        it = m_statements.insert(sql, q);
    }
    return &it.value();
}

// The DbError is built before the entry is removed, because removing it destroys the query whose
// lastError() is read. The removed statement is prepared again on its next use.
QSqlQuery *Database::runKept(const QString &sql, const QVariantList &binds, const char *where)
{
    QSqlQuery *kept = keptStatement(sql, binds, where);
    if (!kept)
        return nullptr;
    bindAll(*kept, binds);
    countTrips(1);
    if (!kept->exec()) {
        const DbError e = failure(where ? QString::fromUtf8(where) : QStringLiteral("Database::exec"), sql, kept->lastError());
        m_statements.remove(sql); // prepared again next time
        countTrips(1);
        throw e;
    }
    return kept;
}

void Database::clearStatementCache()
{
    countTrips(int(m_statements.size()));
    m_statements.clear();
}

int Database::execAffected(const QString &sql, const QVariantList &binds, const char *where)
{
    if (QSqlQuery *kept = runKept(sql, binds, where)) {
        const int n = kept->numRowsAffected();
        // finish() releases the result, so the cached statement can be run again with new binds.
        kept->finish();
        return n;
    }
    QSqlQuery q = exec(sql, binds, where);
    return q.numRowsAffected();
}

// Returns the first column of the first row, or an invalid QVariant when there is no row.
QVariant Database::scalar(const QString &sql, const QVariantList &binds, const char *where)
{
    if (QSqlQuery *kept = runKept(sql, binds, where)) {
        const QVariant v = kept->next() ? kept->value(0) : QVariant();
        kept->finish();
        return v;
    }
    QSqlQuery q = exec(sql, binds, where);
    if (q.next())
        return q.value(0);
    return {};
}

QList<QVariantList> Database::rows(const QString &sql, const QVariantList &binds, const char *where)
{
    QList<QVariantList> out;
    auto readAll = [&out](QSqlQuery &q) {
        // The column count is read once from the result record; each row is copied out, so the
        // returned list does not depend on the query.
        const int columns = q.record().count();
        while (q.next()) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row << q.value(i);
            out.append(row);
        }
    };
    if (QSqlQuery *kept = runKept(sql, binds, where)) {
        readAll(*kept);
        kept->finish();
        return out;
    }
    QSqlQuery q = exec(sql, binds, where);
    readAll(q);
    return out;
}

// On the server the new key comes from " returning idColumn". On SQLite it comes from the driver's
// lastInsertId(), and idColumn is not used.
qint64 Database::insertReturningId(const QString &insertSql, const QVariantList &binds, const QString &idColumn)
{
    if (isServer()) {
        QSqlQuery q = exec(insertSql + QStringLiteral(" returning ") + idColumn, binds, "Database::insertReturningId");
        if (!q.next())
            throw DbError(QStringLiteral("Database::insertReturningId"), insertSql, QStringLiteral("没有返回新记录的编号"));
        return q.value(0).toLongLong();
    }
    QSqlQuery q = exec(insertSql, binds, "Database::insertReturningId");
    return q.lastInsertId().toLongLong();
}

// The caller owns the returned statement and runs it any number of times through execPrepared();
// unlike keptStatement(), this works on both database kinds.
QSqlQuery Database::prepare(const QString &sql, const char *where)
{
    countTrips(2); // the prepare, and the deallocation when q goes
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failure(where ? QString::fromUtf8(where) : QStringLiteral("Database::prepare"), sql, q.lastError());
    return q;
}

void Database::execPrepared(QSqlQuery &q, const QVariantList &binds, const char *where)
{
    bindAll(q, binds);
    countTrips(1);
    if (!q.exec())
        throw failure(where ? QString::fromUtf8(where) : QStringLiteral("Database::execPrepared"), q.lastQuery(), q.lastError());
}

QStringList Database::tables() const
{
    if (isServer()) {
        // Only the tables visible on the search path (the first schema
        // holding the name), as an unqualified name would find them.
        countTrips(1);
        QSqlQuery q(connection());
        // relkind 'r', 'p' and 'v' cover tables, partitioned tables and views.
        // current_schemas(false) leaves out the implicit system schemas.
        if (!q.exec(QStringLiteral(
                "select c.relname from pg_class c join pg_namespace n on n.oid=c.relnamespace "
                "where c.relkind in ('r','p','v') and n.nspname = any (current_schemas(false)) order by 1")))
            throw failure(QStringLiteral("Database::tables"), q.lastQuery(), q.lastError());
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    return connection().tables(QSql::Tables);
}

QStringList Database::columns(const QString &table) const
{
    countTrips(1);
    QSqlQuery q(connection());
    // "where 1=0" returns no rows, but the record still carries the column names. The table name
    // is inserted as given, after trimming.
    const QString sql = QStringLiteral("select * from ") + table.trimmed() + QStringLiteral(" where 1=0");
    if (!q.exec(sql))
        throw failure(QStringLiteral("Database::columns"), sql, q.lastError());
    const QSqlRecord r = q.record();
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}

bool Database::hasTable(const QString &table) const
{
    const QString t = table.trimmed();
    const QStringList all = tables();
    // Names are matched case-insensitively, so "Books" and "books" count as the same table.
    for (const QString &n : all)
        if (n.compare(t, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QSet<QString> Database::indexNames()
{
    QSet<QString> names;
    QSqlQuery q = exec(m_dialect.indexNamesQuery(), {}, "Database::indexNames");
    // Names are lowercased, so callers compare against lowercase names.
    while (q.next())
        names.insert(q.value(0).toString().toLower());
    return names;
}

void Database::begin()
{
    // Only the first level opens a real transaction; inner begin() calls only raise the depth.
    if (m_txDepth++ > 0)
        return;
    m_rollbackOnly = false;
    QSqlDatabase db = connection();
    if (kind() == DbKind::SqliteFile) {
        // Every transaction here writes: take the file's write lock at once
        // (waiting the busy time-out for it). A transaction that read first
        // and then asked for the lock would be refused at once by SQLite when
        // another desk is writing, the deadlock it cannot wait out.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("begin immediate"))) {
            // On failure the depth goes back to 0, so a begin that failed leaves no level open for
            // commit() or rollback().
            m_txDepth = 0;
            throw failure(QStringLiteral("Database::begin"), QStringLiteral("begin immediate"), q.lastError());
        }
        return;
    }
    countTrips(1);
    if (!db.transaction()) {
        m_txDepth = 0;
        throw failure(QStringLiteral("Database::begin"), QStringLiteral("begin"), db.lastError());
    }
}

void Database::lockKey(const QString &key, const char *where)
{
    // On the server, this takes a lock on the key's hash that is held until the transaction ends.
    // On SQLite it does nothing, since begin immediate already serialises writers.
    if (kind() == DbKind::PostgresServer)
        exec(QStringLiteral("select pg_advisory_xact_lock(hashtext(?))"), {key}, where);
}

bool Database::endTransaction(bool commit)
{
    QSqlDatabase db = connection();
    if (kind() == DbKind::SqliteFile) {
        QSqlQuery q(db);
        if (q.exec(commit ? QStringLiteral("commit") : QStringLiteral("rollback")))
            return true;
        // The error is kept in m_lastEndError for commit() to report, because the query goes out
        // of scope when this returns.
        m_lastEndError = q.lastError();
        return false;
    }
    countTrips(1);
    if (commit ? db.commit() : db.rollback())
        return true;
    m_lastEndError = db.lastError();
    return false;
}

void Database::commit()
{
    // An unmatched commit is ignored, and an inner commit only lowers the depth. For example,
    // begin, begin, rollback, commit ends in a rollback and a DbError at the outer commit.
    if (m_txDepth <= 0)
        return;
    if (--m_txDepth > 0)
        return;
    if (m_rollbackOnly) {
        endTransaction(false);
        m_rollbackOnly = false;
        throw DbError(QStringLiteral("Database::commit"), QStringLiteral("commit"), QStringLiteral("内层操作失败，整个事务已撤销"));
    }
    if (!endTransaction(true)) {
        // The error is captured before the rollback attempt, which would otherwise replace
        // m_lastEndError with its own result.
        const DbError e = failure(QStringLiteral("Database::commit"), QStringLiteral("commit"), m_lastEndError);
        endTransaction(false);
        throw e;
    }
}

void Database::rollback()
{
    if (m_txDepth <= 0)
        return;
    // An inner rollback leaves the real transaction open and only marks it, so the outermost
    // commit() undoes it.
    if (--m_txDepth > 0) {
        // An inner failure dooms the whole transaction.
        m_rollbackOnly = true;
        return;
    }
    m_rollbackOnly = false;
    endTransaction(false);
}

Transaction::~Transaction()
{
    // A Transaction that was not committed rolls back its level when it goes out of scope,
    // including when an exception leaves the scope.
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    // m_done is set before the call, so a commit that throws is not followed by a second rollback
    // of the same level from the destructor.
    m_done = true;
    m_db.commit();
}

QDate toDate(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    default: break;
    }
    const QString s = v.toString().trimmed();
    // Only the first ten characters are parsed, so text such as "yyyy-MM-dd hh:mm:ss" gives its
    // day; text that does not parse gives an invalid QDate.
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}

QDateTime toDateTime(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().startOfDay();
    case QMetaType::QDateTime: return v.toDateTime();
    default: break;
    }
    const QString s = v.toString().trimmed();
    // Text of ten characters or fewer is read as a date at the start of the day. Longer text is
    // first tried as "yyyy-MM-dd hh:mm:ss" on its first 19 characters; text with a 'T' separator
    // fails that and is read as ISO 8601 instead.
    if (s.size() <= 10)
        return QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).startOfDay();
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    return dt;
}

bool toBool(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        // After trimming and lowercasing, only "1", "true", "t" and "-1" are true; any other
        // string, including "yes", is false. Values that are not strings use QVariant::toBool().
        return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("-1");
    }
    return v.toBool();
}

void MessageSink::showDbError(const DbError &e)
{
    // The user sees the message chosen by the error's kind, with the place, SQL and driver text as
    // details.
    showError(e.userMessage(), e.details());
}

} // namespace qandor
