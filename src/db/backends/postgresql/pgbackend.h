#pragma once

#include "pgconnection.h"

#include "db/connection/databasebackend.h"

#include <QHash>

#include <memory>
#include <optional>

class PgRecordLocker;

namespace jl::settings { class ConnectionString; }

// A PostgreSQL server: every logical database of the suite lives in one
// server database, in the schema jaillog.
class PostgresBackend : public DatabaseBackend
{
public:
    // Connects with the libpq keywords of the connection string (every entry
    // but Driver and Initial Catalog) and checks the installation's schema
    // version. Throws EConfigurationError naming the server and the cause when
    // the string, the server, the login, the rights or the schema are not
    // usable.
    explicit PostgresBackend(const jl::settings::ConnectionString &connectionString);
    ~PostgresBackend() override;

    const SqlDialect &dialect() const override { return *m_dialect; }
    QString currentDatabaseName() const override { return m_catalog; }
    QString location() const override { return m_location; }
    bool hasTable(const QString &name) override;
    jl::db::StatementHandle prepare(const QString &sql) override;
    RecordLocker &recordLocker() override;
    void setLockTimeout(int milliseconds) override;
    void callProcedure(TQvSQLDatabase &connection, StoredProcCall &call) override;
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    bool transactionActive() override;
    QString environmentFailureMessage(int engineCode, const QString &engineText) const override;
    void close() override;

    // The server counts each statement's time itself.
    void setStatementTimeLimit(std::chrono::milliseconds limit) override;
    bool statementTimeLimitHit() const override;

    // The session, for work only libpq does fast (bulk loading). Null once closed.
    PGconn *handle() const;

    // The libpq keywords and values of a connection string; throws
    // EConfigurationError for an entry libpq does not know or a URI.
    static jl::pg::ConnectionParameters connectionParameters(
        const jl::settings::ConnectionString &connectionString);

private:
    struct ProcedureArguments
    {
        QStringList inputs; // lower case, in declaration order
    };
    const ProcedureArguments &procedureArguments(const QString &name);
    void checkSchemaVersion();
    jl::pg::PgConnection &connection();
    // Runs a transaction statement; a failure gets the user's message.
    jl::pg::ResultPtr transactionStatement(const QByteArray &sql);

    QString m_catalog;
    QString m_location;
    std::unique_ptr<SqlDialect> m_dialect;
    jl::pg::ConnectionParameters m_parameters;
    std::shared_ptr<jl::pg::PgConnection> m_connection;
    std::unique_ptr<PgRecordLocker> m_locker;
    QHash<QString, std::optional<ProcedureArguments>> m_procedures;
};
