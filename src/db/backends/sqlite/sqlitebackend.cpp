#include "sqlitebackend.h"

#include "db/backends/sqlite/databasefilecheck.h"
#include "db/backends/sqlite/embeddedprocedures.h"
#include "db/backends/sqlite/filerecordlocker.h"
#include "db/backends/sqlite/sqlitefunctions.h"
#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"
#include "db/privatefiles.h"
#include "db/schema/catalog.h"
#include "db/serialdate.h"
#include "db/server/storedproccall.h"

#include <QDir>

#include <sqlite3.h>

namespace {

// Long enough for a writer elsewhere to finish, short enough for a person to wait.
constexpr int kDefaultBusyTimeoutMs = 5000;

// Stops a statement once its deadline has passed. The engine calls it every
// few thousand steps, so the clock is read rarely enough to cost nothing.
int stopAtDeadline(void *limit)
{
    auto *timeLimit = static_cast<SqliteBackend::TimeLimit *>(limit);
    // Returning 0 lets the statement go on; the nonzero return below makes the engine abort it
    // with SQLITE_INTERRUPT, and hit records why.
    if (!timeLimit->armed || std::chrono::steady_clock::now() < timeLimit->deadline)
        return 0;
    timeLimit->hit = true;
    return 1;
}

} // namespace

SqliteBackend::SqliteBackend(const QString &databaseFile, const QString &catalog)
    : m_file(databaseFile)
    , m_catalog(catalog)
    , m_dialect(&jl::schema::Catalog::instance())
{
    jl::db::checkDatabaseFile(databaseFile);
    // Every connection of every program ID opens here, so this is where an
    // installation open to all accounts is refused.
    jl::privatefiles::checkDatabaseFileIsPrivate(databaseFile);
    jl::privatefiles::shareNewFilesLike(databaseFile);

    // A failure to open or to read the catalogue is the file's or its disk's,
    // unless another writer simply holds the file.
    auto fail = [&](const QString &message, int code) {
        m_connection.reset();
        // The low byte of an extended code is its primary code, so SQLITE_BUSY_SNAPSHOT, for
        // example, counts as SQLITE_BUSY; a held lock is reported as a database error, not blamed
        // on the file.
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
            throw EDatabaseError(message);
        const QString cause = jl::db::environmentCause(databaseFile);
        // A non-empty cause from environmentCause() replaces the engine's message.
        throw EConfigurationError(cause.isEmpty() ? message : cause);
    };
    try {
        // Never create a missing file.
        m_connection = std::make_unique<jl::sqlite::SqliteConnection>(
            databaseFile, jl::sqlite::SqliteConnection::Mode::OpenExisting);
    } catch (const jl::db::EEngineError &error) {
        fail(QStringLiteral("The database file '%1' cannot be opened: %2")
                 .arg(databaseFile, error.engineText()),
             error.code());
    }
    sqlite3 *db = m_connection->handle();
    // Set before the probe so that reading the catalogue waits for another writer instead of
    // failing at once.
    sqlite3_busy_timeout(db, kDefaultBusyTimeoutMs);
    try {
        // Opening does not read the file, so a foreign or damaged file first shows itself here, on
        // the first read of the catalogue.
        auto probe = m_connection->prepare(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        probe->run();
    } catch (const jl::db::EEngineError &error) {
        if ((error.code() & 0xff) == SQLITE_NOTADB)
            fail(QStringLiteral("The file '%1' is not a database of this program: it is "
                                "not an SQLite database file.").arg(databaseFile),
                 error.code());
        fail(QStringLiteral("The database file '%1' is damaged or not a database of "
                            "this program: %2")
                 .arg(databaseFile, error.engineText()),
             error.code());
    }
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // The engine leaves foreign key enforcement off on each connection unless this is set.
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    // The default 2 MB page cache holds less than one watch list requery
    // reads (bookings of every open watch); 32 MB keeps them between refreshes.
    sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    // The functions keep the address of m_clock, so when setServerClock() replaces its value they
    // see the new clock without being installed again.
    registerSqliteFunctions(db, &m_clock);
}

SqliteBackend::~SqliteBackend()
{
    close();
}

sqlite3 *SqliteBackend::handle() const
{
    return m_connection ? m_connection->handle() : nullptr;
}

void SqliteBackend::close()
{
    m_locker.reset();
    m_connection.reset();
}

jl::db::StatementHandle SqliteBackend::prepare(const QString &sql)
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("The database connection is closed."));
    return m_connection->prepare(sql);
}

bool SqliteBackend::hasTable(const QString &name)
{
    auto query = prepare(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    query->bindText(1, name);
    query->run();
    return query->next();
}

void SqliteBackend::setLockTimeout(int milliseconds)
{
    if (sqlite3 *db = handle())
        sqlite3_busy_timeout(db, milliseconds < 0 ? kDefaultBusyTimeoutMs : milliseconds);
}

void SqliteBackend::setStatementTimeLimit(std::chrono::milliseconds limit)
{
    m_timeLimit.limit = limit;
    m_timeLimit.hit = false;
    sqlite3 *db = handle();
    if (!db)
        return;
    // The engine calls the handler about every 4000 instructions with the address of m_timeLimit,
    // which lives as long as this backend; a limit of zero or less removes the handler.
    if (limit.count() > 0)
        sqlite3_progress_handler(db, 4000, &stopAtDeadline, &m_timeLimit);
    else
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
}

void SqliteBackend::startStatementClock()
{
    m_timeLimit.hit = false;
    // For example, a 3000 ms limit gives a deadline three seconds from now; hit is cleared so that
    // an earlier statement's timeout is not reported again.
    m_timeLimit.armed = m_timeLimit.limit.count() > 0;
    if (m_timeLimit.armed)
        m_timeLimit.deadline = std::chrono::steady_clock::now() + m_timeLimit.limit;
}

void SqliteBackend::transactionStatement(const QString &sql)
{
    try {
        prepare(sql)->run();
    } catch (const jl::db::EEngineError &error) {
        // An empty message means the code is not one of the environment cases, so the engine's own
        // text is used.
        const QString message = environmentFailureMessage(error.code(), error.engineText());
        throw EDatabaseError(message.isEmpty() ? error.engineText() : message);
    }
}

void SqliteBackend::beginTransaction()
{
    // Take the write lock at once: a deferred transaction that read first
    // fails on its first write when another connection wrote meanwhile.
    transactionStatement(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteBackend::commitTransaction()
{
    transactionStatement(QStringLiteral("COMMIT"));
}

void SqliteBackend::rollbackTransaction()
{
    // Guarded so that a call outside a transaction, for example after the engine has already ended
    // one, does nothing.
    if (transactionActive())
        sqlite3_exec(handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteBackend::transactionActive()
{
    sqlite3 *db = handle();
    return db && sqlite3_get_autocommit(db) == 0;
}

QString SqliteBackend::environmentFailureMessage(int engineCode, const QString &engineText) const
{
    // Compared on the primary code, so every extended variant of a case maps to the same message;
    // any other code returns an empty string.
    switch (engineCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("The database is busy: another workstation is saving and did "
                              "not finish in time. The changes were not saved; please try "
                              "again.");
    case SQLITE_FULL:
        return QStringLiteral("The disk of the database is full. The changes were not saved.");
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return QStringLiteral("The database file \"%1\" cannot be written. The changes were "
                              "not saved.").arg(QDir::toNativeSeparators(m_file));
    case SQLITE_IOERR:
        return QStringLiteral("The database file \"%1\" could not be written (%2). The "
                              "changes were not saved.")
            .arg(QDir::toNativeSeparators(m_file), engineText);
    default:
        return {};
    }
}

RecordLocker &SqliteBackend::recordLocker()
{
    // Created on first use, with its lock folder derived from the database file.
    if (!m_locker)
        m_locker = std::make_unique<FileRecordLocker>(FileRecordLocker::lockFolderFor(m_file));
    return *m_locker;
}

void SqliteBackend::callProcedure(TQvSQLDatabase &connection, StoredProcCall &call)
{
    const auto procedure = jl::server::findEmbeddedProcedure(call.baseName());
    if (!procedure)
        throw EDatabaseError(QStringLiteral("Could not find stored procedure '%1'.")
                                 .arg(call.procedureName));
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("The database connection is closed."));
    // The procedure runs on this backend's own handle and clock and is told whether the calling
    // connection is already in a transaction.
    jl::server::ProcedureContext context{m_connection->handle(), m_clock,
                                         connection.inTransaction()};
    procedure(context, call);
}
