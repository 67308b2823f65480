#pragma once

#include "db/connection/statement.h"

#include <QString>

#include <memory>

struct sqlite3;

namespace jl::sqlite {

class StatementCache;

// One handle of the engine with its prepared statements kept by text: the
// program runs the same few statements again and again.
class SqliteConnection
{
public:
    enum class Mode { OpenExisting, Create };

    // Throws jl::db::EEngineError with the engine's code and text.
    SqliteConnection(const QString &file, Mode mode);
    // Uses a handle someone else opened and closes; its statements are still
    // cached here and finalised with this object.
    explicit SqliteConnection(sqlite3 *borrowed);
    ~SqliteConnection();

    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    sqlite3 *handle() const { return m_db; }
    const QString &file() const { return m_file; }

    // A statement of the cache, or a new one when the cached one is in use.
    // Throws jl::db::EEngineError when the text does not compile.
    jl::db::StatementHandle prepare(const QString &sql);
    // Runs a statement that returns no rows.
    void execute(const QString &sql);
    // How long a statement waits for another connection's lock.
    void setBusyTimeout(int milliseconds);

    // The engine's last failure on this handle as an exception.
    [[noreturn]] void fail(int code) const;

private:
    QString m_file;
    sqlite3 *m_db = nullptr;
    bool m_owned = true;
    std::shared_ptr<StatementCache> m_cache;
};

} // namespace jl::sqlite
