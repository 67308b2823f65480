#pragma once

#include <QString>

// An installation's files hold password hashes and every log entry: they stay
// with their owner, or with the officers' group on a shared workstation.
namespace jl::privatefiles {

// Files and folders made from now on are for their owner only. Call early in
// main(), before anything is written.
void restrictNewFiles();

// Throws EDatabaseError naming the file when every account on the workstation
// may read or change it.
void checkDatabaseFileIsPrivate(const QString &databaseFile);

// Files made beside the database later (record locks, logs) are shared the way
// the database is: with its group when the group may write it, else with no one.
void shareNewFilesLike(const QString &databaseFile);

} // namespace jl::privatefiles
