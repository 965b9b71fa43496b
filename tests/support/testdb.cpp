/*
 * Provides the per-test database fixture and a helper that plays a second desk. The QANDOR_TEST_*
 * environment variables choose between a PostgreSQL server and a file database in a temporary
 * directory. On the server, each fixture gets its own uniquely named schema, set as the search
 * path of its connection and dropped in the destructor. openSecondConnection reaches the same
 * database again, and DeskHoldingRows uses it on a worker thread. That thread runs `work` inside a
 * transaction, lets the constructor return, and commits only after a pause. finish then joins the
 * thread and hands back any error.
 */
#include "support/testdb.h"
#include "data/schema.h"

#include <QAtomicInt>
#include <QCoreApplication>

namespace qandor::test {

namespace {
// Shared by every fixture in the process; together with the pid it gives each fixture alive at the
// same time its own schema name.
QAtomicInt g_counter;
}

bool TestDb::wantsServer()
{
    return qEnvironmentVariable("QANDOR_TEST_BACKEND") == QLatin1String("postgres");
}

bool TestDb::serverConfigured()
{
    return !qEnvironmentVariable("QANDOR_TEST_PGDATABASE").isEmpty();
}

ServerParams TestDb::serverParams()
{
    ServerParams p;
    p.host = qEnvironmentVariable("QANDOR_TEST_PGHOST");
    // An unset or non-numeric variable gives port 0 here.
    p.port = qEnvironmentVariableIntValue("QANDOR_TEST_PGPORT");
    p.user = qEnvironmentVariable("QANDOR_TEST_PGUSER");
    p.database = qEnvironmentVariable("QANDOR_TEST_PGDATABASE");
    return p;
}

TestDb::TestDb()
{
    m_server = wantsServer();
    if (m_server) {
        if (!serverConfigured()) {
            m_error = QStringLiteral("未配置测试用 PostgreSQL（QANDOR_TEST_PGDATABASE）");
            // A missing server configuration skips the test, unless QANDOR_REQUIRE_PG is exactly
            // "1", in which case QANDOR_TESTDB fails it. m_db stays null, so ok() is false.
            m_skip = qEnvironmentVariable("QANDOR_REQUIRE_PG") != QLatin1String("1");
            return;
        }
        auto db = Database::openServer(serverParams(), &m_error);
        if (!db)
            return;
        // fetchAndAddRelaxed returns the old value, so process 4321's first fixture is t_4321_0
        // and its third is t_4321_2.
        m_schema = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_counter.fetchAndAddRelaxed(1));
        try {
            // Dropping first clears a schema with the same name left behind by an earlier run
            // whose pid happened to match.
            db->exec(QStringLiteral("drop schema if exists ") + m_schema + QStringLiteral(" cascade"));
            db->exec(QStringLiteral("create schema ") + m_schema);
            db->setForSession(QStringLiteral("set search_path to ") + m_schema);
        } catch (const DbError &e) {
            m_error = QString::fromUtf8(e.what());
            return;
        }
        // m_db is set only after every schema step succeeded. If any step fails, ok() is false and
        // the destructor does not try to drop the schema.
        m_db = std::move(db);
    } else {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("无法建立临时目录");
            return;
        }
        m_file = m_dir.filePath(QStringLiteral("db.dat"));
        // The file lives in m_dir, so it is removed together with the fixture.
        m_db = Database::openFile(m_file, &m_error);
    }
}

TestDb::~TestDb()
{
    if (m_db && m_server && !m_schema.isEmpty()) {
        try {
            // An open transaction left by a failed test is rolled back first, since PostgreSQL
            // refuses further statements in an aborted transaction. Errors are swallowed so the
            // destructor never throws.
            if (m_db->inTransaction())
                m_db->rollback();
            m_db->exec(QStringLiteral("drop schema if exists ") + m_schema + QStringLiteral(" cascade"));
        } catch (const DbError &) {
        }
    }
    // Members are destroyed in reverse order, which puts m_dir before m_db. Closing the database
    // here ensures the file is closed before its directory is removed.
    m_db.reset();
}

void TestDb::createDelivered()
{
    Schema::createDelivered(*m_db);
}

std::unique_ptr<Database> TestDb::openSecondConnection()
{
    QString err;
    if (m_server) {
        auto db = Database::openServer(serverParams(), &err);
        if (db)
            db->setForSession(QStringLiteral("set search_path to ") + m_schema);
        return db;
    }
    // The error text is dropped; callers see only a null pointer.
    return Database::openFile(m_file, &err);
}

DeskHoldingRows::DeskHoldingRows(TestDb &t, std::function<void(Database &)> work, int holdMs)
{
    // `t` is captured by reference, so the TestDb must outlive this object.
    m_thread = std::thread([this, &t, work = std::move(work), holdMs] {
        std::unique_ptr<Database> db = t.openSecondConnection();
        if (!db) {
            m_error = QStringLiteral("no second connection");
            // m_step becomes 1 on every path, failures included; otherwise the constructor's wait
            // loop would never end.
            m_step = 1;
            return;
        }
        try {
            Transaction tx(*db);
            work(*db);
            // Set before the sleep, so the constructor returns while this transaction still holds
            // what `work` claimed.
            m_step = 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            tx.commit();
        } catch (const DbError &e) {
            m_error = e.details();
            m_step = 1;
        }
    });
    // Polls every 5 ms until the worker has run `work` or failed.
    while (m_step == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

DeskHoldingRows::~DeskHoldingRows()
{
    // Joining is required, because destroying a joinable std::thread calls std::terminate.
    if (m_thread.joinable())
        m_thread.join();
}

QString DeskHoldingRows::finish()
{
    // Reading m_error only after the join keeps it free of races. A second call finds the thread
    // not joinable and returns the same text.
    if (m_thread.joinable())
        m_thread.join();
    return m_error;
}

} // namespace qandor::test
