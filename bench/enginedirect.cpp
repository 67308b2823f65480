#include "enginedirect.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>

namespace jl::bench {

namespace {

// As long as the program's connections wait for another writer.
constexpr int kBusyTimeoutMs = 5000;

[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw std::runtime_error(
        (what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

} // namespace

EngineConnection::EngineConnection(const QString &databaseFile, const ServerClock *clock)
{
    const QByteArray path = databaseFile.toUtf8();
    // Opened as the program opens its connections.
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        const std::string message = "The engine cannot open '" + path.toStdString()
                                    + "': " + sqlite3_errmsg(m_db);
        sqlite3_close(m_db);
        throw std::runtime_error(message);
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // The page cache the program's connections have: a smaller one would
    // make the engine, not the layer, read the file again.
    for (const char *pragma : {"PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON",
                               "PRAGMA cache_size=-32768"}) {
        if (sqlite3_exec(m_db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(m_db);
            sqlite3_close(m_db);
            throw std::runtime_error(message);
        }
    }
    registerSqliteFunctions(m_db, clock);
}

EngineConnection::~EngineConnection()
{
    sqlite3_close(m_db);
}

QString EngineConnection::firstValue(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        fail(m_db, sql);
    QString value;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return value;
}

EngineStatement::EngineStatement(EngineConnection &connection, const QString &sql,
                                 const Params &params)
    : m_connection(connection)
{
    sqlite3 *db = connection.handle();
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                           &m_stmt, nullptr)
        != SQLITE_OK) {
        fail(db, sql.simplified().left(200));
    }
    for (int i = 1; i <= sqlite3_bind_parameter_count(m_stmt); ++i) {
        const char *name = sqlite3_bind_parameter_name(m_stmt, i);
        // Names match without regard to case, as the layer binds them.
        const QString key = name ? QString::fromUtf8(name + 1) : QString();
        auto it = params.constBegin();
        while (it != params.constEnd() && it.key().compare(key, Qt::CaseInsensitive) != 0)
            ++it;
        if (it == params.constEnd()) {
            sqlite3_finalize(m_stmt);
            throw std::runtime_error("No value for parameter " + key.toStdString());
        }
        const QByteArray value = it.value().toUtf8();
        sqlite3_bind_text(m_stmt, i, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
}

EngineStatement::~EngineStatement()
{
    sqlite3_finalize(m_stmt);
}

int EngineStatement::readAll()
{
    int rows = 0;
    const int columns = sqlite3_column_count(m_stmt);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(m_stmt)) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(m_stmt, i));
        ++rows;
    }
    sqlite3_reset(m_stmt);
    if (step != SQLITE_DONE)
        fail(m_connection.handle(), QStringLiteral("Reading the rows"));
    return rows;
}

} // namespace jl::bench
