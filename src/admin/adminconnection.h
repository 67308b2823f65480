#pragma once

#include "db/backends/sqlite/sqliteconnection.h"
#include "db/connection/serverclock.h"

#include <QString>

#include <memory>

struct sqlite3;

namespace jl::admin {

// A connection of the administration tools to an embedded database file, with
// the server functions and the text collation registered. Closed on destruction.
class AdminConnection
{
public:
    enum class Mode { OpenExisting, Create };

    // Throws EDatabaseError naming the file when it cannot be opened.
    explicit AdminConnection(const QString &databaseFile, Mode mode = Mode::OpenExisting);
    ~AdminConnection();

    AdminConnection(const AdminConnection &) = delete;
    AdminConnection &operator=(const AdminConnection &) = delete;

    jl::sqlite::SqliteConnection &database() { return *m_connection; }
    sqlite3 *handle() const { return m_connection->handle(); }

    // Runs a statement that returns no rows; throws EDatabaseError on failure.
    void exec(const QString &sql);
    // Runs a statement; its rows are read next. Throws EDatabaseError.
    jl::db::StatementHandle query(const QString &sql);

private:
    ServerClock m_clock;
    std::unique_ptr<jl::sqlite::SqliteConnection> m_connection;
};

} // namespace jl::admin
