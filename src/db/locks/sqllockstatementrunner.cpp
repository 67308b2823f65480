#include "sqllockstatementrunner.h"

#include "db/connection/databasebackend.h"
#include "db/errors.h"

SqlLockStatementRunner::SqlLockStatementRunner(DatabaseBackend &backend)
    : m_backend(backend)
{}

void SqlLockStatementRunner::exec(const QString &statement)
{
    m_backend.execute(statement);
}

std::optional<LockHolder> SqlLockStatementRunner::readHolder(const QString &selectStatement)
{
    jl::db::StatementHandle query;
    try {
        query = m_backend.prepare(selectStatement);
        query->run();
        if (!query->next())
            return std::nullopt;
    } catch (const EDatabaseError &) {
        return std::nullopt;
    }
    auto column = [&](const char *name) {
        for (int i = 0; i < query->columnCount(); ++i) {
            if (query->columnName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return query->value(i);
        }
        return QVariant();
    };
    return LockHolder{column("DatabaseName").toString(),
                      column("TableName").toString(),
                      column("UniqueKey").toString(),
                      column("ComputerName").toString(),
                      column("UserName").toString(),
                      column("ProgramName").toString(),
                      column("TimeLocked").toDateTime()};
}
