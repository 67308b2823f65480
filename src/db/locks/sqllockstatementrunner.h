#pragma once

#include "temptablerecordlocker.h"

#include <QSqlDatabase>

// Runs the lock statements unchanged on a Qt SQL connection (SQL Server via ODBC).
class SqlLockStatementRunner : public LockStatementRunner
{
public:
    explicit SqlLockStatementRunner(const QSqlDatabase &database);

    void exec(const QString &statement) override;
    std::optional<LockHolder> readHolder(const QString &selectStatement) override;

private:
    QSqlDatabase m_database;
};
