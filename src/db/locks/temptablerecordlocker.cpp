#include "temptablerecordlocker.h"

#include "lockerror.h"

#include "db/dialect/sqltext.h"
#include "db/errors.h"

namespace {

class TempTableRecordLock : public RecordLock
{
public:
    TempTableRecordLock(std::shared_ptr<LockStatementRunner> runner, const QString &name)
        : m_runner(std::move(runner)), m_name(name)
    {}
    ~TempTableRecordLock() override
    {
        // A table that is already gone (lost session) is given back anyway.
        try {
            m_runner->exec(lockDropStatement(m_name));
        } catch (...) {
        }
    }

    QString name() const override { return m_name; }

private:
    std::shared_ptr<LockStatementRunner> m_runner;
    QString m_name;
};

std::optional<LockHolder> currentHolder(LockStatementRunner &runner, const QString &name)
{
    try {
        return runner.readHolder(lockSelectStatement(name));
    } catch (const EQvError &) {
        return std::nullopt;
    }
}

} // namespace

TempTableRecordLocker::TempTableRecordLocker(std::shared_ptr<LockStatementRunner> runner)
    : m_runner(std::move(runner))
{}

std::unique_ptr<RecordLock> TempTableRecordLocker::acquire(const LockHolder &holder)
{
    const QString name = recordLockTableName(holder.databaseName, holder.tableName,
                                             holder.uniqueKey);
    try {
        m_runner->exec(lockCreateStatement(name));
    } catch (const EQvError &) {
        throw lockRefusedError(currentHolder(*m_runner, name));
    }
    // Dropped again by its destructor when the insert fails.
    auto lock = std::make_unique<TempTableRecordLock>(m_runner, name);
    m_runner->exec(lockInsertStatement(name, storedLockRow(holder)));
    return lock;
}

QString lockCreateStatement(const QString &lockTableName)
{
    return QStringLiteral("CREATE TABLE ") + lockTableName + QStringLiteral("(")
           + QStringLiteral("  DatabaseName VARCHAR(%1),").arg(kLockDatabaseNameWidth)
           + QStringLiteral("  TableName    VARCHAR(%1),").arg(kLockTableNameWidth)
           + QStringLiteral("  UniqueKey    VARCHAR(%1),").arg(kLockUniqueKeyWidth)
           + QStringLiteral("  ComputerName VARCHAR(%1),").arg(kLockComputerNameWidth)
           + QStringLiteral("  UserName     VARCHAR(%1),").arg(kLockUserNameWidth)
           + QStringLiteral("  ProgramName  VARCHAR(%1),").arg(kLockProgramNameWidth)
           + QStringLiteral("  TimeLocked   DateTime") + QStringLiteral(")");
}

QString lockInsertStatement(const QString &lockTableName, const LockHolder &row)
{
    using jl::sql::quotedString;
    const QString time = row.timeLocked.toLocalTime().toString(
        QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    return QStringLiteral("INSERT INTO ") + lockTableName
           + QStringLiteral("  (DatabaseName, TableName, UniqueKey, ComputerName, ")
           + QStringLiteral("UserName, ProgramName, TimeLocked) ") + QStringLiteral("VALUES ")
           + QStringLiteral("  (%1, %2, %3, %4, %5, %6, %7)")
                 .arg(quotedString(row.databaseName), quotedString(row.tableName),
                      quotedString(row.uniqueKey), quotedString(row.computerName),
                      quotedString(row.userName), quotedString(row.programName),
                      quotedString(time));
}

QString lockSelectStatement(const QString &lockTableName)
{
    return QStringLiteral("SELECT * FROM ") + lockTableName;
}

QString lockDropStatement(const QString &lockTableName)
{
    return QStringLiteral("DROP TABLE ") + lockTableName;
}
