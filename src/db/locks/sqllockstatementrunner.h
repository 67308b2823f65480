#pragma once

#include "temptablerecordlocker.h"

class DatabaseBackend;

// Runs the lock statements unchanged on a backend's own connection (the
// server's temporary tables).
class SqlLockStatementRunner : public LockStatementRunner
{
public:
    explicit SqlLockStatementRunner(DatabaseBackend &backend);

    void exec(const QString &statement) override;
    std::optional<LockHolder> readHolder(const QString &selectStatement) override;

private:
    DatabaseBackend &m_backend;
};
