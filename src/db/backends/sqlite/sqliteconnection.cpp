/*
 * Owns or borrows one engine handle and hands out statements from a cache keyed by SQL text.
 * prepare() reuses an idle cached statement or compiles a new one, and each SqliteStatement holds
 * a share of the cache so it can give its statement back.
 */
#include "sqliteconnection.h"

#include "sqlitestatement.h"

#include <sqlite3.h>

namespace jl::sqlite {

SqliteConnection::SqliteConnection(const QString &file, Mode mode)
    : m_file(file)
{
    // A connection is used by the thread that opened it alone, so the engine
    // need not lock it around every call (three calls per value read).
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX
                      | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    // The engine may allocate a handle even when opening fails, so its error is read from that
    // handle and the handle is closed.
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
        const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                  : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw jl::db::EEngineError(code, text);
    }
    // With extended codes on, errors carry detail in the upper bits; callers compare the low byte
    // to get the primary code.
    sqlite3_extended_result_codes(m_db, 1);
    m_cache = std::make_shared<StatementCache>(m_db);
}

SqliteConnection::SqliteConnection(sqlite3 *borrowed)
    : m_db(borrowed)
    , m_owned(false)
    , m_cache(std::make_shared<StatementCache>(borrowed))
{}

SqliteConnection::~SqliteConnection()
{
    // Statements still handed out are finalised when given back; the engine
    // closes the handle after the last of them.
    m_cache.reset();
    if (m_owned)
        sqlite3_close_v2(m_db);
}

jl::db::StatementHandle SqliteConnection::prepare(const QString &sql)
{
    IdleStatement idle = m_cache->take(sql);
    sqlite3_stmt *&statement = idle.statement;
    if (!statement) {
        const QByteArray utf8 = sql.toUtf8();
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()),
                                          SQLITE_PREPARE_PERSISTENT, &statement, &tail);
        if (rc != SQLITE_OK)
            fail(rc);
        // Text with only whitespace or comments compiles to no statement.
        if (!statement)
            throw jl::db::EEngineError(SQLITE_MISUSE, QStringLiteral("The statement is empty."));
        // Anything but whitespace after the first statement, as in "SELECT 1; SELECT 2", is
        // rejected.
        if (tail && !QByteArrayView(tail).trimmed().isEmpty()) {
            sqlite3_finalize(statement);
            throw jl::db::EEngineError(SQLITE_MISUSE,
                                       QStringLiteral("Only one statement runs at a time."));
        }
    }
    return std::make_unique<SqliteStatement>(std::move(idle), sql, m_cache);
}

void SqliteConnection::execute(const QString &sql)
{
    prepare(sql)->run();
}

void SqliteConnection::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

void SqliteConnection::fail(int code) const
{
    const int extended = sqlite3_extended_errcode(m_db);
    // Falls back to the given code when the handle reports none.
    throw jl::db::EEngineError(extended ? extended : code, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

} // namespace jl::sqlite
