#pragma once

#include "db/dialect/sqlitedialect.h"

#include <QSqlDatabase>
#include <QString>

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

    QSqlDatabase &database() { return m_db; }
    sqlite3 *handle() const { return m_handle; }

    // Runs a statement that returns no rows; throws EDatabaseError on failure.
    void exec(const QString &sql);

private:
    QString m_connectionName;
    ServerClock m_clock;
    QSqlDatabase m_db;
    sqlite3 *m_handle = nullptr;
};

} // namespace jl::admin
