#include "sqllockstatementrunner.h"

#include "db/errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

SqlLockStatementRunner::SqlLockStatementRunner(const QSqlDatabase &database)
    : m_database(database)
{}

void SqlLockStatementRunner::exec(const QString &statement)
{
    QSqlQuery query(m_database);
    if (!query.exec(statement))
        throw EDatabaseError(query.lastError().text());
}

std::optional<LockHolder> SqlLockStatementRunner::readHolder(const QString &selectStatement)
{
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    if (!query.exec(selectStatement) || !query.next())
        return std::nullopt;
    const QSqlRecord row = query.record();
    return LockHolder{row.value(QStringLiteral("DatabaseName")).toString(),
                      row.value(QStringLiteral("TableName")).toString(),
                      row.value(QStringLiteral("UniqueKey")).toString(),
                      row.value(QStringLiteral("ComputerName")).toString(),
                      row.value(QStringLiteral("UserName")).toString(),
                      row.value(QStringLiteral("ProgramName")).toString(),
                      row.value(QStringLiteral("TimeLocked")).toDateTime()};
}
