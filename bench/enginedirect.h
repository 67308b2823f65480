#pragma once

#include "db/connection/serverclock.h"

#include <QHash>
#include <QString>

#include <memory>

// The engine on its own, through its C library: the yardstick the program's
// layer is measured against. Same database, same server functions, and
// nothing of the layer in between: the embedded engine through libsqlite3
// (same page cache as the layer's connections), a server through libpq.
namespace jl::bench {

// One statement in the engine's own language, run as often as asked.
class EngineStatement
{
public:
    // Values of the statement's ":Name" parameters by name, without the colon.
    using Params = QHash<QString, QString>;

    virtual ~EngineStatement() = default;
    // Runs the statement and reads every value of every row as text; answers
    // the rows.
    virtual int readAll() = 0;
};

class EngineConnection
{
public:
    // Opens the database the program's connection string names, as the
    // program opens it; the clock must outlive the connection (the embedded
    // engine's GETDATE(); a server keeps its own). Throws std::runtime_error.
    static std::unique_ptr<EngineConnection> open(const QString &connectionString,
                                                  const ServerClock *clock);

    virtual ~EngineConnection() = default;

    // The first column of the first row as text; empty when there is none.
    virtual QString firstValue(const QString &sql) = 0;
    // A statement in the engine's language with its ":Name" parameters bound
    // from the values (names compared without case, as the layer binds them).
    virtual std::unique_ptr<EngineStatement> prepare(const QString &sql,
                                                     const EngineStatement::Params &params)
        = 0;
};

} // namespace jl::bench
