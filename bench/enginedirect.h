#pragma once

#include "db/backends/sqlite/sqlitefunctions.h"

#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// The engine on its own, through its C library: the yardstick the program's
// layer is measured against. Same file, same server functions, same page
// cache as the layer's connections, and nothing of the layer in between.
namespace jl::bench {

class EngineConnection
{
public:
    // Opens an existing file read-write, as the program does; the clock must
    // outlive the connection. Throws std::runtime_error naming the file.
    EngineConnection(const QString &databaseFile, const ServerClock *clock);
    ~EngineConnection();
    EngineConnection(const EngineConnection &) = delete;
    EngineConnection &operator=(const EngineConnection &) = delete;

    sqlite3 *handle() const { return m_db; }

    // The first column of the first row as text; empty when there is none.
    QString firstValue(const QString &sql);

private:
    sqlite3 *m_db = nullptr;
};

// One statement, prepared once and run as often as asked.
class EngineStatement
{
public:
    // Values of the statement's ":Name" parameters by name, without the colon.
    using Params = QHash<QString, QString>;

    EngineStatement(EngineConnection &connection, const QString &sql,
                    const Params &params = {});
    ~EngineStatement();
    EngineStatement(const EngineStatement &) = delete;
    EngineStatement &operator=(const EngineStatement &) = delete;

    // Steps through every row reading each value as text; answers the rows.
    int readAll();

private:
    EngineConnection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace jl::bench
