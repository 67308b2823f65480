#pragma once

#include "db/connection/serverclock.h"

struct sqlite3;

namespace jl::server {

// Installs fnqv_EncryptPassword (Password) and fnqv_CheckPassword (UserName,
// Password) on one connection of the embedded engine. The clock decides whether
// an account is locked; it must outlive the handle.
void registerPasswordFunctions(sqlite3 *db, const ServerClock *clock);

} // namespace jl::server
