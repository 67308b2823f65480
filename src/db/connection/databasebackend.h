#pragma once

#include "db/connection/serverclock.h"
#include "db/connection/statement.h"
#include "db/schema/schemadef.h"

#include <QString>
#include <QVariant>

#include <chrono>
#include <memory>
#include <optional>

class SqlDialect;
class RecordLocker;
class TQvSQLDatabase;
struct StoredProcCall;

// What differs between the database engines the program runs on. Code above
// the connection layer never sees it.
class DatabaseBackend
{
public:
    virtual ~DatabaseBackend() = default;

    virtual const SqlDialect &dialect() const = 0;

    // The current logical database of the connection (JAIL, CFG, ...).
    virtual QString currentDatabaseName() const = 0;
    // Where the data lives, for messages (a file, a server and database).
    virtual QString location() const = 0;
    virtual bool hasTable(const QString &name) = 0;

    // A statement in the backend's own language, prepared (or taken from the
    // connection's cache) and not yet run. Throws EEngineError.
    virtual jl::db::StatementHandle prepare(const QString &sql) = 0;
    // Runs a statement in the backend's language that returns no rows.
    void execute(const QString &sql) { prepare(sql)->run(); }

    virtual RecordLocker &recordLocker() = 0;
    // How long a statement waits for a lock another connection holds, in
    // milliseconds; 0 does not wait, -1 restores the backend's own default.
    virtual void setLockTimeout(int milliseconds) = 0;

    // Runs a server procedure; sets the output parameters and the result.
    virtual void callProcedure(TQvSQLDatabase &connection, StoredProcCall &call) = 0;

    // Starts, commits and rolls back a transaction; throw EDatabaseError.
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;
    // Whether the backend still has the transaction open; some end it
    // themselves after an error (full disk, I/O error).
    virtual bool transactionActive() = 0;
    // The user's message for a failure that is the database's situation, not
    // the statement's (another writer holds it, the disk is full, the file
    // cannot be written); empty for any other failure.
    virtual QString environmentFailureMessage(int engineCode, const QString &engineText) const
    {
        Q_UNUSED(engineCode);
        Q_UNUSED(engineText);
        return {};
    }

    // The time GETDATE() answers where the backend computes it itself.
    virtual void setServerClock(ServerClock clock) { Q_UNUSED(clock); }

    // Each statement may run this long (0: no limit); one that runs longer is
    // stopped and fails. Throws EDatabaseError where the backend cannot stop one.
    virtual void setStatementTimeLimit(std::chrono::milliseconds limit);
    // A statement starts now; its time limit counts from here.
    virtual void startStatementClock() {}
    // Whether the last statement was stopped by its time limit.
    virtual bool statementTimeLimitHit() const { return false; }

    virtual void close() = 0;
};

// Opens the backend that a connection string names ("Driver=SQLITE;...").
// Throws EConfigurationError naming the file and the cause when the connection
// string or the database file is not usable, EDatabaseError otherwise.
std::unique_ptr<DatabaseBackend> openBackend(const QString &connectionString);
