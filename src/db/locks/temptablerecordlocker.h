#pragma once

#include "recordlocker.h"

#include <optional>

// Runs the lock statements on the connection whose session owns the locks.
class LockStatementRunner
{
public:
    virtual ~LockStatementRunner() = default;

    // Throws an EQvError (normally EDatabaseError) when the server refuses it.
    virtual void exec(const QString &statement) = 0;
    // The first row of a query over a lock table; empty when the query fails or
    // finds no row.
    virtual std::optional<LockHolder> readHolder(const QString &selectStatement) = 0;
};

// Row locks as global temporary tables: creating the table takes the lock, the
// server refuses a second one of the same name, and drops it when the session
// that made it ends.
class TempTableRecordLocker : public RecordLocker
{
public:
    // The runner must stay on the same session for as long as its locks live.
    explicit TempTableRecordLocker(std::shared_ptr<LockStatementRunner> runner);

    std::unique_ptr<RecordLock> acquire(const LockHolder &holder) override;

private:
    std::shared_ptr<LockStatementRunner> m_runner;
};

QString lockCreateStatement(const QString &lockTableName);
// Values are quoted literals; the time is ISO 8601, which the server reads the
// same whatever its language settings.
QString lockInsertStatement(const QString &lockTableName, const LockHolder &row);
QString lockSelectStatement(const QString &lockTableName);
QString lockDropStatement(const QString &lockTableName);
