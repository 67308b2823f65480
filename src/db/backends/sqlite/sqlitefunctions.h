#pragma once

#include "db/connection/serverclock.h"

struct sqlite3;

namespace jl::schema { class Catalog; }

// Installs the server functions (JustTheDate, JustTheTime, GETDATE, SOUNDEX,
// fnqv_GetUniqueID, ...) on one connection. The clock must outlive the handle.
void registerSqliteFunctions(sqlite3 *db, const ServerClock *clock);
// The same, with COLUMNPROPERTY answering from the given catalogue (which must
// outlive the handle) instead of the one of the current schema.
void registerSqliteFunctions(sqlite3 *db, const ServerClock *clock,
                             const jl::schema::Catalog *catalog);
