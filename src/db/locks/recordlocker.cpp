#include "recordlocker.h"

#include "db/platform.h"

QString recordLockTableName(const QString &databaseName, const QString &tableName,
                            const QString &uniqueKey)
{
    return QStringLiteral("[tempdb].[dbo].[##LOCK-") + databaseName + QLatin1Char('.')
           + tableName + QLatin1Char('.') + uniqueKey + QLatin1Char(']');
}

LockHolder localLockHolder(const QString &databaseName, const QString &tableName,
                           const QString &uniqueKey, const QDateTime &timeLocked)
{
    return LockHolder{databaseName,
                      tableName,
                      uniqueKey,
                      jl::platform::computerName(),
                      jl::platform::osUserName(),
                      jl::platform::programFileName(),
                      timeLocked};
}

LockHolder storedLockRow(const LockHolder &holder)
{
    return LockHolder{holder.databaseName.left(kLockDatabaseNameWidth),
                      holder.tableName.left(kLockTableNameWidth),
                      holder.uniqueKey.left(kLockUniqueKeyWidth),
                      holder.computerName.left(kLockComputerNameWidth),
                      holder.userName.left(kLockUserNameWidth),
                      holder.programName.left(kLockProgramNameWidth),
                      holder.timeLocked.isValid() ? holder.timeLocked
                                                  : QDateTime::currentDateTime()};
}
