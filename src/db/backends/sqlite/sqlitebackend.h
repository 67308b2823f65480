#pragma once

#include "db/backends/sqlite/sqliteconnection.h"
#include "db/connection/databasebackend.h"
#include "db/dialect/sqlitedialect.h"

#include <memory>

// The embedded engine: one SQLite file holds every logical database.
class SqliteBackend : public DatabaseBackend
{
public:
    // Opens the file; throws EConfigurationError naming the file and the cause
    // when it is missing, empty, not ours, unreadable, read-only, in a read-only
    // folder or on a full disk.
    SqliteBackend(const QString &databaseFile, const QString &catalog);
    ~SqliteBackend() override;

    const SqlDialect &dialect() const override { return m_dialect; }
    QString currentDatabaseName() const override { return m_catalog; }
    QString location() const override { return m_file; }
    bool hasTable(const QString &name) override;
    jl::db::StatementHandle prepare(const QString &sql) override;
    RecordLocker &recordLocker() override;
    // The busy timeout of the connection.
    void setLockTimeout(int milliseconds) override;
    void callProcedure(TQvSQLDatabase &connection, StoredProcCall &call) override;
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    bool transactionActive() override;
    QString environmentFailureMessage(int engineCode, const QString &engineText) const override;
    void close() override;

    void setServerClock(ServerClock clock) override { m_clock = std::move(clock); }
    void setStatementTimeLimit(std::chrono::milliseconds limit) override;
    void startStatementClock() override;
    bool statementTimeLimitHit() const override { return m_timeLimit.hit; }

    // The engine's handle, for work only the engine's own interface does fast
    // (bulk loading the demo). Null once closed.
    sqlite3 *handle() const;

    struct TimeLimit
    {
        std::chrono::milliseconds limit{0};
        std::chrono::steady_clock::time_point deadline;
        // Only statements whose clock was started are timed; others (the
        // catalogue, record locks) run on the same handle untouched.
        bool armed = false;
        bool hit = false;
    };

private:
    // Runs a transaction statement; a failure gets the user's message.
    void transactionStatement(const QString &sql);

    QString m_file;
    QString m_catalog;
    SqliteDialect m_dialect;
    ServerClock m_clock;
    std::unique_ptr<jl::sqlite::SqliteConnection> m_connection;
    std::unique_ptr<RecordLocker> m_locker;
    TimeLimit m_timeLimit;
};
