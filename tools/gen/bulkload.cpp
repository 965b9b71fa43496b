#include "gen/bulkload.h"

#include <QSqlDriver>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <libpq-fe.h>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace qandor::gen {

namespace {

// The database's side of the load runs on a thread of its own: while the
// connection writes one block, the caller makes the rows of the next. Every
// use of a connection's handle, from whichever load, goes through its lock,
// so several loads on one connection take turns, and the caller itself only
// touches the connection when no load has work in flight (open, finish).
std::mutex &connectionLock(const void *handle)
{
    static std::mutex registry;
    static std::map<const void *, std::unique_ptr<std::mutex>> locks;
    std::lock_guard guard(registry);
    auto &lock = locks[handle];
    if (!lock)
        lock = std::make_unique<std::mutex>();
    return *lock;
}

class Writer {
public:
    explicit Writer(std::mutex &connection) : m_connection(connection), m_thread([this] { run(); }) {}

    // Stops after the block being written; blocks not yet begun are dropped
    // (the caller is unwinding and will roll back).
    ~Writer()
    {
        {
            std::lock_guard guard(m_mutex);
            m_stop = true;
            m_jobs.clear();
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Queues a block; waits while enough are queued already. Throws the
    // error of an earlier block.
    void post(std::function<void()> job)
    {
        std::unique_lock guard(m_mutex);
        m_done.wait(guard, [this] { return m_jobs.size() < MaxQueued || m_error; });
        if (m_error)
            throw *m_error;
        m_jobs.push_back(std::move(job));
        m_wake.notify_all();
    }

    // Waits until every queued block is written; throws the first error.
    void drain()
    {
        std::unique_lock guard(m_mutex);
        m_done.wait(guard, [this] { return (m_jobs.empty() && !m_busy) || m_error; });
        if (m_error)
            throw *m_error;
    }

    // For the caller's own use of the connection while no block is in flight.
    std::mutex &connection() { return m_connection; }

private:
    static constexpr size_t MaxQueued = 3;

    void run()
    {
        std::unique_lock guard(m_mutex);
        for (;;) {
            m_wake.wait(guard, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
            guard.unlock();
            std::optional<DbError> error;
            try {
                std::lock_guard use(m_connection);
                job();
            } catch (const DbError &e) {
                error = e;
            }
            guard.lock();
            m_busy = false;
            if (error && !m_error) {
                m_error = std::move(error);
                m_jobs.clear();
            }
            m_done.notify_all();
        }
    }

    std::mutex &m_connection;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false, m_busy = false;
    std::optional<DbError> m_error;
    std::thread m_thread; // last: started once everything above is ready
};

// The native handle behind the Qt connection, checked by its type name so a
// driver of another kind is never mistaken for this one.
template<typename Handle>
Handle *nativeHandle(Database &db, std::initializer_list<const char *> typeNames)
{
    const QVariant v = db.connection().driver()->handle();
    const bool known = v.isValid()
        && std::any_of(typeNames.begin(), typeNames.end(), [&](const char *n) { return qstrcmp(v.typeName(), n) == 0; });
    if (!known)
        throw DbError(QStringLiteral("BulkLoad"), QString(), QStringLiteral("数据库驱动未提供连接句柄 (%1)").arg(QString::fromLatin1(v.typeName())));
    Handle *h = *static_cast<Handle *const *>(v.constData());
    if (!h)
        throw DbError(QStringLiteral("BulkLoad"), QString(), QStringLiteral("数据库连接未打开"));
    return h;
}

bool isWholeNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Char:
        return true;
    default:
        return false;
    }
}

QString insertSql(const QString &table, const QStringList &columns)
{
    QString marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    return QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(','))
        + QStringLiteral(") values (") + marks + QLatin1Char(')');
}

// The rows of a block are turned into plain values (numbers, UTF-8 text) by
// the caller; the writer only binds them and steps the prepared insert.
class SqliteLoad final : public BulkLoad {
public:
    static constexpr int BlockRows = 4096;

    SqliteLoad(Database &db, const QString &table, const QStringList &columns)
        : m_db(db), m_columns(int(columns.size())), m_sql(insertSql(table, columns))
    {
        m_handle = nativeHandle<sqlite3>(db, {"sqlite3*"});
        std::lock_guard use(connectionLock(m_handle));
        const QByteArray sql = m_sql.toUtf8();
        if (sqlite3_prepare_v2(m_handle, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail();
        m_writer.emplace(connectionLock(m_handle));
    }
    ~SqliteLoad() override
    {
        m_writer.reset();
        std::lock_guard use(connectionLock(m_handle));
        sqlite3_finalize(m_stmt);
    }

    void add(const QVariantList &row) override
    {
        Q_ASSERT(row.size() == m_columns);
        for (int i = 0; i < m_columns; ++i)
            encode(m_db.toBind(row.at(i)));
        ++m_rows;
        if (++m_block.rows == BlockRows)
            send();
    }

    void finish() override
    {
        if (m_block.rows)
            send();
        m_writer->drain();
    }

private:
    struct Cell {
        enum Kind : quint8 { Null, Int, Real, Text, Blob } kind;
        qint64 number = 0; // Int; for Text and Blob the offset into the block's bytes
        double real = 0;
        qsizetype size = 0;
    };
    struct Block {
        std::vector<Cell> cells;
        QByteArray bytes;
        int rows = 0;
    };

    void encode(const QVariant &v)
    {
        auto bytes = [this](Cell::Kind kind, const QByteArray &b) {
            m_block.cells.push_back({kind, m_block.bytes.size(), 0, b.size()});
            m_block.bytes += b;
        };
        if (v.isNull()) {
            if (v.typeId() == QMetaType::QString)
                bytes(Cell::Text, QByteArray());
            else
                m_block.cells.push_back({Cell::Null});
        } else if (isWholeNumber(v)) {
            m_block.cells.push_back({Cell::Int, v.toLongLong()});
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool: m_block.cells.push_back({Cell::Int, v.toBool() ? 1 : 0}); break;
            case QMetaType::Double:
            case QMetaType::Float:
                m_block.cells.push_back({Cell::Real, 0, v.toDouble()});
                break;
            case QMetaType::QByteArray: bytes(Cell::Blob, v.toByteArray()); break;
            default: bytes(Cell::Text, v.toString().toUtf8()); break;
            }
        }
    }

    void send()
    {
        auto block = std::make_shared<Block>(std::move(m_block));
        m_block = Block{};
        m_block.cells.reserve(block->cells.size());
        m_block.bytes.reserve(block->bytes.size());
        m_writer->post([this, block] { write(*block); });
    }

    // On the writer's thread, holding the connection.
    void write(const Block &block)
    {
        const char *base = block.bytes.constData();
        size_t c = 0;
        for (int r = 0; r < block.rows; ++r) {
            for (int i = 1; i <= m_columns; ++i, ++c) {
                const Cell &cell = block.cells[c];
                int rc = SQLITE_OK;
                switch (cell.kind) {
                case Cell::Null: rc = sqlite3_bind_null(m_stmt, i); break;
                case Cell::Int: rc = sqlite3_bind_int64(m_stmt, i, cell.number); break;
                case Cell::Real: rc = sqlite3_bind_double(m_stmt, i, cell.real); break;
                // An empty text is "", never a null pointer (that would bind NULL).
                case Cell::Text: rc = sqlite3_bind_text(m_stmt, i, cell.size ? base + cell.number : "", int(cell.size), SQLITE_STATIC); break;
                case Cell::Blob:
                    rc = sqlite3_bind_blob64(m_stmt, i, cell.size ? base + cell.number : "", sqlite3_uint64(cell.size), SQLITE_STATIC);
                    break;
                }
                if (rc != SQLITE_OK)
                    fail();
            }
            if (sqlite3_step(m_stmt) != SQLITE_DONE) {
                sqlite3_reset(m_stmt);
                fail();
            }
            sqlite3_reset(m_stmt);
        }
        sqlite3_clear_bindings(m_stmt);
    }

    [[noreturn]] void fail()
    {
        throw DbError(QStringLiteral("BulkLoad"), m_sql, QString::fromUtf8(sqlite3_errmsg(m_handle)));
    }

    Database &m_db;
    int m_columns;
    QString m_sql;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    Block m_block;
    std::optional<Writer> m_writer; // last: gone before the statement it writes with
};

// COPY text format: one line a row, columns separated by TAB, NULL as \N,
// backslash, TAB, CR and LF escaped. Rows are gathered into blocks; each
// block is one COPY statement, so several tables can be filled side by side
// on one connection (only one COPY may be open on it at a time).
class PostgresCopy final : public BulkLoad {
public:
    static constexpr qsizetype BlockBytes = 8 * 1024 * 1024;

    PostgresCopy(Database &db, const QString &table, const QStringList &columns)
        : m_db(db), m_columns(int(columns.size()))
    {
        m_handle = nativeHandle<PGconn>(db, {"PGconn*", "pg_conn*"});
        m_copySql = QStringLiteral("copy ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(','))
            + QStringLiteral(") from stdin");
        m_block.reserve(BlockBytes + 64 * 1024);
        m_writer.emplace(connectionLock(m_handle));
    }

    void add(const QVariantList &row) override
    {
        Q_ASSERT(row.size() == m_columns);
        for (int i = 0; i < m_columns; ++i) {
            if (i)
                m_block += '\t';
            append(m_db.toBind(row.at(i)));
        }
        m_block += '\n';
        ++m_held;
        ++m_rows;
        if (m_block.size() >= BlockBytes)
            send();
    }

    void finish() override
    {
        if (m_held)
            send();
        m_writer->drain();
    }

private:
    void append(const QVariant &v)
    {
        if (v.isNull() && v.typeId() != QMetaType::QString) {
            m_block += "\\N";
            return;
        }
        if (isWholeNumber(v)) {
            m_block += QByteArray::number(v.toLongLong());
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Bool: m_block += v.toBool() ? 't' : 'f'; return;
        case QMetaType::QDate: m_block += v.toDate().toString(Qt::ISODate).toLatin1(); return;
        case QMetaType::QDateTime:
            m_block += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
            return;
        case QMetaType::QByteArray: {
            // bytea hex form; its backslash doubled for the COPY text format.
            m_block += "\\\\x";
            m_block += v.toByteArray().toHex();
            return;
        }
        default: break;
        }
        const QByteArray text = v.toString().toUtf8();
        for (const char c : text) {
            switch (c) {
            case '\\': m_block += "\\\\"; break;
            case '\t': m_block += "\\t"; break;
            case '\n': m_block += "\\n"; break;
            case '\r': m_block += "\\r"; break;
            default: m_block += c;
            }
        }
    }

    void send()
    {
        auto block = std::make_shared<QByteArray>(std::move(m_block));
        m_block = QByteArray();
        m_block.reserve(BlockBytes + 64 * 1024);
        m_held = 0;
        m_writer->post([this, block] { write(*block); });
    }

    // On the writer's thread, holding the connection: one COPY statement.
    void write(const QByteArray &block)
    {
        const QByteArray sql = m_copySql.toUtf8();
        PGresult *res = PQexec(m_handle, sql.constData());
        const bool started = PQresultStatus(res) == PGRES_COPY_IN;
        PQclear(res);
        if (!started)
            fail();
        const bool sent = PQputCopyData(m_handle, block.constData(), int(block.size())) == 1;
        if (PQputCopyEnd(m_handle, sent ? nullptr : "BulkLoad") != 1)
            fail();
        bool ok = sent;
        QString error;
        while (PGresult *r = PQgetResult(m_handle)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                ok = false;
                error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            }
            PQclear(r);
        }
        if (!ok)
            throw DbError(QStringLiteral("BulkLoad"), m_copySql, error.isEmpty() ? lastError() : error);
    }

    QString lastError() const { return QString::fromUtf8(PQerrorMessage(m_handle)).trimmed(); }
    [[noreturn]] void fail() { throw DbError(QStringLiteral("BulkLoad"), m_copySql, lastError()); }

    Database &m_db;
    int m_columns;
    QString m_copySql;
    PGconn *m_handle = nullptr;
    QByteArray m_block;
    qint64 m_held = 0;
    std::optional<Writer> m_writer; // last: gone before the handle's users
};

} // namespace

std::unique_ptr<BulkLoad> BulkLoad::open(Database &db, const QString &table, const QStringList &columns)
{
    if (db.isServer())
        return std::make_unique<PostgresCopy>(db, table, columns);
    return std::make_unique<SqliteLoad>(db, table, columns);
}

} // namespace qandor::gen
