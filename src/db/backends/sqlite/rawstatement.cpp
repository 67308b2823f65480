/*
 * Wraps one prepared statement on a raw engine handle, and a transaction or savepoint scope on
 * that handle. RawStatement prepares in its constructor, binds by index, steps, reads columns and
 * finalises on destruction; an engine failure becomes an exception carrying the extended code and
 * message. AtomicScope opens its transaction or savepoint when built, and ends it with commit() or
 * else by rolling back in its destructor.
 */
#include "rawstatement.h"

#include "db/connection/statement.h"
#include "db/errors.h"

#include <sqlite3.h>

namespace jl::server {

RawStatement::RawStatement(sqlite3 *db, const char *sql)
    : m_db(db)
{
    // A length of -1 makes the engine read the SQL up to its terminating NUL.
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
        fail();
}

RawStatement::~RawStatement()
{
    sqlite3_finalize(m_statement);
}

RawStatement &RawStatement::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because utf8 is destroyed
    // when this method returns.
    sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

RawStatement &RawStatement::bind(int index, double value)
{
    sqlite3_bind_double(m_statement, index, value);
    return *this;
}

RawStatement &RawStatement::bind(int index, int value)
{
    sqlite3_bind_int(m_statement, index, value);
    return *this;
}

RawStatement &RawStatement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
    return *this;
}

bool RawStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail();
}

void RawStatement::exec()
{
    while (step()) {
    }
}

bool RawStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QString RawStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // A NULL column yields a null pointer and so a null QString; the byte count is read after the
    // text call so that it measures the UTF-8 form.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column)) : QString();
}

double RawStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

int RawStatement::integer(int column) const
{
    return sqlite3_column_int(m_statement, column);
}

qint64 RawStatement::integer64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

void RawStatement::fail() const
{
    throw jl::db::EEngineError(sqlite3_extended_errcode(m_db),
                               QString::fromUtf8(sqlite3_errmsg(m_db)));
}

AtomicScope::AtomicScope(sqlite3 *db, bool nested, const char *savepoint)
    : m_db(db)
    , m_nested(nested)
    , m_savepoint(savepoint)
{
    RawStatement(m_db, m_nested ? statement("SAVEPOINT").constData() : "BEGIN IMMEDIATE").exec();
}

AtomicScope::~AtomicScope()
{
    if (m_done)
        return;
    try {
        // ROLLBACK TO undoes the work but leaves the savepoint on the stack, so RELEASE follows to
        // remove it.
        RawStatement(m_db, m_nested ? statement("ROLLBACK TO").constData() : "ROLLBACK").exec();
        if (m_nested)
            RawStatement(m_db, statement("RELEASE").constData()).exec();
    } catch (const EQvError &) {
        // The engine ended the transaction itself; the failure that brought us
        // here is the one to report.
    }
}

void AtomicScope::commit()
{
    RawStatement(m_db, m_nested ? statement("RELEASE").constData() : "COMMIT").exec();
    // Set only after the statement succeeds, so a failed commit still rolls back in the
    // destructor.
    m_done = true;
}

QByteArray AtomicScope::statement(const char *verb) const
{
    // For example, statement("RELEASE") with savepoint sp gives "RELEASE sp".
    return QByteArray(verb) + ' ' + m_savepoint;
}

} // namespace jl::server
