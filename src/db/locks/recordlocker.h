#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

// Who holds (or asks for) the lock of one row.
struct LockHolder
{
    QString databaseName;   // first 30 characters are kept
    QString tableName;      // first 100
    QString uniqueKey;      // first 22
    QString computerName;   // first 30
    QString userName;       // first 30
    QString programName;    // first 30
    QDateTime timeLocked;
};

// Widths of the holder row's text columns.
inline constexpr int kLockDatabaseNameWidth = 30;
inline constexpr int kLockTableNameWidth = 100;
inline constexpr int kLockUniqueKeyWidth = 22;
inline constexpr int kLockComputerNameWidth = 30;
inline constexpr int kLockUserNameWidth = 30;
inline constexpr int kLockProgramNameWidth = 30;

// A lock that is held until the object is destroyed (or its process ends).
class RecordLock
{
public:
    virtual ~RecordLock() = default;
    virtual QString name() const = 0;
};

// Pessimistic row locks shared by every process on the same database.
class RecordLocker
{
public:
    virtual ~RecordLocker() = default;

    // Takes the lock for holder.databaseName/tableName/uniqueKey and records the
    // holder. Throws EQvDBLockError describing the current holder when taken.
    // A holder without a time is recorded with the current time.
    virtual std::unique_ptr<RecordLock> acquire(const LockHolder &holder) = 0;
};

// The lock name every backend uses: "[tempdb].[dbo].[##LOCK-db.table.key]".
QString recordLockTableName(const QString &databaseName, const QString &tableName,
                            const QString &uniqueKey);

// This workstation, user and program asking for the lock of one row.
LockHolder localLockHolder(const QString &databaseName, const QString &tableName,
                           const QString &uniqueKey,
                           const QDateTime &timeLocked = QDateTime::currentDateTime());

// The holder row as a locker stores it: texts cut to their column widths,
// a missing time replaced by the current time.
LockHolder storedLockRow(const LockHolder &holder);
