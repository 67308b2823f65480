#pragma once

#include "pgconnection.h"

#include "db/locks/recordlocker.h"

#include <QHash>

#include <memory>

// Row locks shared by every workstation on one server: a session-level
// advisory lock, which the server gives back when the holding session ends
// however it ends, and a holder row naming who holds it. Both are taken and
// given back by the installation's functions jl_lock_take / jl_lock_release.
// The locks live in a session of their own, so the program's transactions,
// their rollbacks and their errors never take a lock or its row with them.
class PgRecordLocker : public RecordLocker
{
public:
    // The session opens at the first acquire.
    explicit PgRecordLocker(jl::pg::ConnectionParameters parameters);
    ~PgRecordLocker() override;

    std::unique_ptr<RecordLock> acquire(const LockHolder &holder) override;

    // The server process of the locks' session; 0 before it opens.
    int sessionProcessId() const;

    // The name the server keeps a row's lock under: database and table names
    // without regard to case, the key as it is; at most 255 characters.
    static QString serverLockName(const QString &databaseName, const QString &tableName,
                                  const QString &uniqueKey);

    struct Session
    {
        jl::pg::ConnectionParameters parameters;
        std::unique_ptr<jl::pg::PgConnection> connection;
        // This locker's own locks: the server grants a session's lock to the
        // same session again, a window of this program must still be refused.
        QHash<QString, LockHolder> held;
        // The connection's reopenings when `held` was last true: a session the
        // server lost took its locks with it.
        int reopenings = 0;
    };

private:
    std::shared_ptr<Session> m_session;
};
