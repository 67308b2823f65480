#pragma once

#include "db/locks/recordlocker.h"

// Row locks of the embedded backend: one file per lock in a folder beside the
// database, held with an open-file-description lock (flock) so that the kernel
// gives it back when the holder exits or is killed. The file carries the
// holder row; a refused acquirer reads it to name the holder.
class FileRecordLocker : public RecordLocker
{
public:
    // The folder is created when missing.
    explicit FileRecordLocker(const QString &lockFolder);

    // The lock folder of an embedded database file: "<file>.locks" beside it.
    static QString lockFolderFor(const QString &databaseFile);

    std::unique_ptr<RecordLock> acquire(const LockHolder &holder) override;

    QString lockFolder() const { return m_lockFolder; }
    QString lockFilePath(const QString &databaseName, const QString &tableName,
                         const QString &uniqueKey) const;

    // Database and table names compare without regard to case, as the engine's
    // identifiers do; the unique key is case-sensitive.
    static QString lockFileName(const QString &databaseName, const QString &tableName,
                                const QString &uniqueKey);

private:
    QString m_lockFolder;
};
