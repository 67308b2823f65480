#pragma once

#include "db/server/loginpolicy.h"

struct sqlite3;

// The login rules and records as the embedded engine keeps them.
namespace jl::server {

// The policy from the shared settings; defaults where a value is missing.
LoginPolicy readLoginPolicy(sqlite3 *db);

// The user's lockout as the Users row keeps it (FailedLogins, LockedUntil), at
// the server's time now. A lock whose time has passed is no lock and counts
// nothing. The login history plays no part: it is the audit, not the rule.
LockState lockStateOf(sqlite3 *db, const QString &userName, const QDateTime &now);

// For a name no user has: the replies mimic a lockout from the login history,
// so that a lock message does not tell which names exist. Protects nothing.
LockState unknownNameLockStateOf(sqlite3 *db, const QString &userName, const QDateTime &now,
                                 const LoginPolicy &policy);

void writeLoginHistory(sqlite3 *db, const LoginHistoryRow &row);

} // namespace jl::server
