#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace jl::server {

// One prepared statement on the engine's own handle, for server code that runs
// inside a function or procedure of that same connection. Finalised on scope exit.
class RawStatement
{
public:
    RawStatement(sqlite3 *db, const char *sql);
    ~RawStatement();

    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    RawStatement &bind(int index, const QString &text);
    RawStatement &bind(int index, double value);
    RawStatement &bind(int index, int value);
    RawStatement &bindNull(int index);

    // Steps once: true while a row is there. Throws EDatabaseError on failure.
    bool step();
    // Runs a statement that returns no rows.
    void exec();

    bool isNull(int column) const;
    QString text(int column) const;
    double real(int column) const;
    int integer(int column) const;
    qint64 integer64(int column) const;

private:
    [[noreturn]] void fail() const;

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

// Runs a block atomically: its own immediate transaction, or the savepoint of
// that name inside the caller's transaction. Rolled back unless committed.
class AtomicScope
{
public:
    AtomicScope(sqlite3 *db, bool nested, const char *savepoint);
    ~AtomicScope();

    AtomicScope(const AtomicScope &) = delete;
    AtomicScope &operator=(const AtomicScope &) = delete;

    void commit();

private:
    QByteArray statement(const char *verb) const;

    sqlite3 *m_db;
    bool m_nested;
    const char *m_savepoint;
    bool m_done = false;
};

} // namespace jl::server
