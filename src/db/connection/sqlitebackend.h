#pragma once

#include "databasebackend.h"
#include "db/dialect/sqlitedialect.h"

#include <memory>

// The embedded engine: one SQLite file holds every logical database.
class SqliteBackend : public DatabaseBackend
{
public:
    // Opens the file; throws EConfigurationError naming the file and the cause
    // when it is missing, empty, not ours, unreadable, read-only, in a read-only
    // folder or on a full disk.
    SqliteBackend(const QString &databaseFile, const QString &catalog,
                  const QString &connectionName);
    ~SqliteBackend() override;

    const SqlDialect &dialect() const override { return m_dialect; }
    QSqlDatabase &database() override { return m_db; }
    QString currentDatabaseName() const override { return m_catalog; }
    QVariant fromBackend(const QVariant &raw,
                         std::optional<jl::schema::ColumnType> type) const override;
    RecordLocker &recordLocker() override;
    // The busy timeout of the connection.
    void setLockTimeout(int milliseconds) override;
    void callProcedure(TQvSQLDatabase &connection, StoredProcCall &call) override;
    void beginTransaction() override;
    bool transactionActive() override;
    QString environmentFailureMessage(const QSqlError &error) const override;
    void close() override;

    void setServerClock(ServerClock clock) override { m_clock = std::move(clock); }
    void setStatementTimeLimit(std::chrono::milliseconds limit) override;
    void startStatementClock() override;
    bool statementTimeLimitHit() const override { return m_timeLimit.hit; }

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
    QString m_file;
    QString m_catalog;
    QString m_connectionName;
    SqliteDialect m_dialect;
    ServerClock m_clock;
    QSqlDatabase m_db;
    std::unique_ptr<RecordLocker> m_locker;
    TimeLimit m_timeLimit;
};
