/*
 * Opens the database a connection string names straight through the engine's C library, libsqlite3
 * for the embedded file or libpq for a server, behind EngineConnection. open parses the string and
 * chooses the server only when Driver is POSTGRESQL; any other driver goes to the file named by
 * Database. A connection prepares statements whose parameters are bound from a name-to-value map,
 * and readAll runs one, touches every value and answers the row count. Statements keep the
 * connection's raw handle, so they must not outlive it. Failures throw std::runtime_error carrying
 * the engine's message.
 */
#include "enginedirect.h"

#include "db/backends/postgresql/pgbackend.h"
#include "db/backends/postgresql/pgplaceholders.h"
#include "db/backends/sqlite/sqlitefunctions.h"
#include "db/errors.h"
#include "db/settings/connectionstring.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <stdexcept>
#include <vector>

namespace jl::bench {

namespace {

// As long as the program's connections wait for another writer.
constexpr int kBusyTimeoutMs = 5000;

// Scans the map linearly and compares names without case, so ":facility" takes the value stored
// under "Facility"; if two keys differ only by case, whichever the hash yields first wins.
QString valueOf(const EngineStatement::Params &params, const QString &name)
{
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    // A name with no value throws rather than binding NULL, so a misspelt parameter stops the run.
    throw std::runtime_error("No value for parameter " + name.toStdString());
}

// --- the embedded engine

[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    // Joins the caller's context to the handle's latest error text.
    throw std::runtime_error(
        (what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

class SqliteStatement : public EngineStatement
{
public:
    SqliteStatement(sqlite3 *db, const QString &sql, const Params &params)
        : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        // Prepared once with the persistent hint, because the same statement is stepped again on
        // every pass.
        if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                               &m_stmt, nullptr)
            != SQLITE_OK) {
            // Only the first 200 characters of the whitespace-collapsed text go into the message.
            fail(db, sql.simplified().left(200));
        }
        // Binding indexes start at 1; name + 1 drops the ":" so ":WatchLogFKey" is looked up as
        // "WatchLogFKey", and a nameless parameter is looked up as an empty name.
        for (int i = 1; i <= sqlite3_bind_parameter_count(m_stmt); ++i) {
            const char *name = sqlite3_bind_parameter_name(m_stmt, i);
            const QByteArray value
                = valueOf(params, name ? QString::fromUtf8(name + 1) : QString()).toUtf8();
            // SQLITE_TRANSIENT makes the engine copy the bytes, needed because value is destroyed
            // at the end of each iteration; every value is bound as text.
            sqlite3_bind_text(m_stmt, i, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
    }
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    int readAll() override
    {
        int rows = 0;
        const int columns = sqlite3_column_count(m_stmt);
        int step = SQLITE_ROW;
        // Asking each column for text forces the engine to convert every value, as the layer's
        // read does.
        while ((step = sqlite3_step(m_stmt)) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(m_stmt, i));
            ++rows;
        }
        // Reset comes before the error check so the statement can run again on the next pass even
        // after a failure.
        sqlite3_reset(m_stmt);
        if (step != SQLITE_DONE)
            fail(m_db, QStringLiteral("Reading the rows"));
        return rows;
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class SqliteConnection : public EngineConnection
{
public:
    SqliteConnection(const QString &databaseFile, const ServerClock *clock)
    {
        const QByteArray path = databaseFile.toUtf8();
        // Opened as the program opens its connections.
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK) {
            // The message is taken before closing, since the error text belongs to the handle
            // being closed.
            const std::string message
                = "The engine cannot open '" + path.toStdString() + "': " + sqlite3_errmsg(m_db);
            sqlite3_close(m_db);
            throw std::runtime_error(message);
        }
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        // The page cache the program's connections have: a smaller one would
        // make the engine, not the layer, read the file again.
        for (const char *pragma :
             {"PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON", "PRAGMA cache_size=-32768"}) {
            // The constructor throws before it completes, so the destructor never runs and the
            // handle is closed here instead; cache_size -32768 means 32768 KiB.
            if (sqlite3_exec(m_db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
                const std::string message = sqlite3_errmsg(m_db);
                sqlite3_close(m_db);
                throw std::runtime_error(message);
            }
        }
        // Installs the program's server functions, GETDATE() answering from the clock, which must
        // outlive this connection.
        registerSqliteFunctions(m_db, clock);
    }
    ~SqliteConnection() override { sqlite3_close(m_db); }

    // Prepared afresh on each call; only the first statement of the text and the first row are
    // read, and no row or NULL gives an empty string.
    QString firstValue(const QString &sql) override
    {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr)
            != SQLITE_OK)
            fail(m_db, sql);
        QString value;
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return value;
    }

    std::unique_ptr<EngineStatement> prepare(const QString &sql,
                                             const EngineStatement::Params &params) override
    {
        return std::make_unique<SqliteStatement>(m_db, sql, params);
    }

private:
    sqlite3 *m_db = nullptr;
};

// --- a server

struct ResultDeleter
{
    // Clears the result on every path out, including the throws below.
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PostgresStatement : public EngineStatement
{
public:
    PostgresStatement(PGconn *conn, const QString &sql, const Params &params)
        : m_conn(conn)
    {
        // Numbered as the server wants them, the names kept to bind by.
        const jl::pg::NumberedStatement numbered = jl::pg::numberParameters(sql);
        // m_values follows the order of numbered.names, so value k is sent for $k.
        m_text = numbered.text;
        for (const QString &name : numbered.names)
            m_values.push_back(valueOf(params, name).toUtf8());
        // Gathered only after every value is stored; m_values must stay unchanged afterwards,
        // since m_pointers points into its buffers.
        for (const QByteArray &v : m_values)
            m_pointers.push_back(v.constData());
    }

    int readAll() override
    {
        // As the layer runs it: unnamed, planned with its values, whole result.
        Result result(PQexecParams(m_conn, m_text.constData(), int(m_pointers.size()), nullptr,
                                   m_pointers.data(), nullptr, nullptr, 0));
        // Any other status, including a command that returns no rows, throws.
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
            throw std::runtime_error(PQresultErrorMessage(result.get()));
        const int rows = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        for (int row = 0; row < rows; ++row) {
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(PQgetvalue(result.get(), row, i));
        }
        return rows;
    }

private:
    PGconn *m_conn;
    QByteArray m_text;
    std::vector<QByteArray> m_values;
    std::vector<const char *> m_pointers;
};

class PostgresConnection : public EngineConnection
{
public:
    explicit PostgresConnection(const jl::settings::ConnectionString &connectionString)
    {
        jl::pg::ConnectionParameters parameters;
        try {
            // The layer's error type is turned into std::runtime_error, the only one this file's
            // callers are told to expect.
            parameters = PostgresBackend::connectionParameters(connectionString);
        } catch (const EQvError &e) {
            throw std::runtime_error(e.message().toStdString());
        }
        std::vector<const char *> keys;
        std::vector<const char *> values;
        for (const auto &[key, value] : parameters) {
            keys.push_back(key.constData());
            values.push_back(value.constData());
        }
        // PQconnectdbParams reads both arrays up to a null entry; expand_dbname 0 takes the
        // database value literally.
        keys.push_back(nullptr);
        values.push_back(nullptr);
        m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const std::string message = PQerrorMessage(m_conn);
            // A failed connection still has to be freed with PQfinish.
            PQfinish(m_conn);
            throw std::runtime_error("The server cannot be reached: " + message);
        }
        // The schema the program's sessions use.
        Result set(PQexec(m_conn, "SET search_path = jaillog"));
        if (PQresultStatus(set.get()) != PGRES_COMMAND_OK)
            throw std::runtime_error(PQresultErrorMessage(set.get()));
    }
    ~PostgresConnection() override { PQfinish(m_conn); }

    QString firstValue(const QString &sql) override
    {
        Result result(PQexec(m_conn, sql.toUtf8().constData()));
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
            throw std::runtime_error(PQresultErrorMessage(result.get()));
        // No row or a NULL first value both give an empty string.
        if (PQntuples(result.get()) == 0 || PQgetisnull(result.get(), 0, 0))
            return {};
        return QString::fromUtf8(PQgetvalue(result.get(), 0, 0));
    }

    std::unique_ptr<EngineStatement> prepare(const QString &sql,
                                             const EngineStatement::Params &params) override
    {
        return std::make_unique<PostgresStatement>(m_conn, sql, params);
    }

private:
    PGconn *m_conn = nullptr;
};

} // namespace

std::unique_ptr<EngineConnection> EngineConnection::open(const QString &connectionString,
                                                         const ServerClock *clock)
{
    const auto cs = jl::settings::ConnectionString::parse(connectionString);
    const QString driver = cs.value(QStringLiteral("Driver"));
    // "Driver=PostgreSQL" matches because case is ignored; the clock is passed only to the
    // embedded engine, since a server keeps its own time.
    if (driver.compare(QLatin1String("POSTGRESQL"), Qt::CaseInsensitive) == 0)
        return std::make_unique<PostgresConnection>(cs);
    return std::make_unique<SqliteConnection>(cs.value(QStringLiteral("Database")), clock);
}

} // namespace jl::bench
