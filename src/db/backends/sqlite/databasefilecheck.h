#pragma once

#include <QString>

namespace jl::db {

// Throws EConfigurationError naming the file and the cause when an embedded
// database file cannot serve as the program's database: missing, not a file,
// unreadable, empty, read-only, or in a folder where its journal files cannot
// be made. It never opens the file (the engine's opening tells an SQLite file).
void checkDatabaseFile(const QString &databaseFile);

// After the engine failed on a file that passed the check: the cause the file
// system shows (a full disk), or empty text when it shows none.
QString environmentCause(const QString &databaseFile);

} // namespace jl::db
