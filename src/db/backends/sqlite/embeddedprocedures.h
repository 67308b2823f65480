#pragma once

#include "db/connection/serverclock.h"

struct sqlite3;

struct StoredProcCall;

// The server procedures of the suite, run by the embedded engine's connection
// layer in place of the server. Each sets its outputs and its result code.
namespace jl::server {

struct ProcedureContext
{
    sqlite3 *db;
    const ServerClock &clock;
    bool inTransaction;   // the caller already holds a transaction open
};

using EmbeddedProcedure = void (*)(ProcedureContext &context, StoredProcCall &call);

// The procedure of that base name (no database, owner or ";1"), or nullptr.
EmbeddedProcedure findEmbeddedProcedure(const QString &baseName);

} // namespace jl::server
