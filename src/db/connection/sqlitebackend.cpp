#include "sqlitebackend.h"

#include "db/connection/databasefilecheck.h"
#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"
#include "db/locks/filerecordlocker.h"
#include "db/privatefiles.h"
#include "db/schema/catalog.h"
#include "db/serialdate.h"
#include "db/server/embeddedprocedures.h"
#include "db/server/storedproccall.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

// Long enough for a writer elsewhere to finish, short enough for a person to wait.
constexpr int kDefaultBusyTimeoutMs = 5000;

sqlite3 *nativeHandle(QSqlDatabase &db)
{
    // The driver hands its handle over in a QVariant; the type name is checked before the cast, so
    // any other type gives nullptr instead of a wrong pointer.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Stops a statement once its deadline has passed. The engine calls it every
// few thousand steps, so the clock is read rarely enough to cost nothing.
int stopAtDeadline(void *limit)
{
    auto *timeLimit = static_cast<SqliteBackend::TimeLimit *>(limit);
    // A nonzero return makes SQLite interrupt the running statement; an unarmed limit never stops
    // anything.
    if (!timeLimit->armed || std::chrono::steady_clock::now() < timeLimit->deadline)
        return 0;
    // hit lets the caller tell a time-limit stop from any other failure.
    timeLimit->hit = true;
    return 1;
}

} // namespace

SqliteBackend::SqliteBackend(const QString &databaseFile, const QString &catalog,
                             const QString &connectionName)
    : m_file(databaseFile)
    , m_catalog(catalog)
    , m_connectionName(connectionName)
    , m_dialect(&jl::schema::Catalog::instance())
{
    jl::db::checkDatabaseFile(databaseFile);
    // Every connection of every program ID opens here, so this is where an
    // installation open to all accounts is refused.
    jl::privatefiles::checkDatabaseFileIsPrivate(databaseFile);
    jl::privatefiles::shareNewFilesLike(databaseFile);

    // The connection is registered under connectionName, so close and fail remove it by that name.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    m_db.setDatabaseName(databaseFile);
    // Never create a missing file.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READWRITE_NO_CREATE;"
                                          "QSQLITE_BUSY_TIMEOUT=%1")
                               .arg(kDefaultBusyTimeoutMs));
    // A failure to open or to read the catalogue is the file's or its disk's,
    // unless another writer simply holds the file.
    auto fail = [&](const QString &message, const QSqlError &error) {
        // The handle is dropped before removeDatabase, since Qt warns when a connection is removed
        // while a QSqlDatabase still refers to it.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        const QString code = error.nativeErrorCode();
        // A file another writer holds is not a configuration problem, so it raises EDatabaseError;
        // any other code asks environmentCause for a file or disk cause and falls back to the
        // message.
        if (code == QLatin1String("5") || code == QLatin1String("6"))
            throw EDatabaseError(message);
        const QString cause = jl::db::environmentCause(databaseFile);
        throw EConfigurationError(cause.isEmpty() ? message : cause);
    };
    if (!m_db.open())
        fail(QStringLiteral("The database file '%1' cannot be opened: %2")
                 .arg(databaseFile, m_db.lastError().text()),
             m_db.lastError());

    sqlite3 *handle = nativeHandle(m_db);
    // Without the native handle, neither the time limit, the busy timeout nor the functions could
    // work, so the connection is refused.
    if (!handle) {
        close();
        throw EDatabaseError(QStringLiteral("The SQLite driver gives no native handle."));
    }
    {
        QSqlQuery probe(m_db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const QSqlError error = probe.lastError();
            // The probe is released before fail removes the connection, so no query still uses it.
            probe = QSqlQuery();
            if (error.nativeErrorCode() == QLatin1String("26"))  // SQLITE_NOTADB
                fail(QStringLiteral("The file '%1' is not a database of this program: it is "
                                    "not an SQLite database file.").arg(databaseFile),
                     error);
            // fail always throws, so this runs only for errors other than the not-a-database code.
            fail(QStringLiteral("The database file '%1' is damaged or not a database of "
                                "this program: %2")
                     .arg(databaseFile, error.databaseText()),
                 error);
        }
        // synchronous=FULL syncs at each commit, and foreign key enforcement is off in SQLite
        // unless set per connection.
        probe.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        probe.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        // The default 2 MB page cache holds less than one watch list requery
        // reads (bookings of every open watch); 32 MB keeps them between refreshes.
        probe.exec(QStringLiteral("PRAGMA cache_size=-32768"));
    }
    // The functions get a pointer to m_clock, so they read the backend's clock as it stands when
    // they run.
    registerSqliteFunctions(handle, &m_clock);
}

void SqliteBackend::setLockTimeout(int milliseconds)
{
    // A negative timeout restores the 5000 ms default; without a native handle the call does
    // nothing.
    if (sqlite3 *handle = nativeHandle(m_db))
        sqlite3_busy_timeout(handle, milliseconds < 0 ? kDefaultBusyTimeoutMs : milliseconds);
}

SqliteBackend::~SqliteBackend()
{
    close();
}

void SqliteBackend::close()
{
    // The record locker goes first; recordLocker creates a new one on demand.
    m_locker.reset();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QVariant SqliteBackend::fromBackend(const QVariant &raw,
                                    std::optional<jl::schema::ColumnType> type) const
{
    // A null value, or one whose column type is unknown, passes through unconverted.
    if (raw.isNull() || !type)
        return raw;
    const int id = raw.metaType().id();
    const bool numeric = id == QMetaType::Double || id == QMetaType::LongLong
                         || id == QMetaType::Int;
    switch (*type) {
    case jl::schema::ColumnType::DateTime:
        // A date stored as a number is read as a serial date; one stored as text passes as it is.
        return numeric ? QVariant(jl::serialdate::toDateTime(raw.toDouble())) : raw;
    case jl::schema::ColumnType::Bit: {
        // Only 0 and 1 are flags; anything else is passed on as it is.
        const qint64 n = numeric ? raw.toLongLong() : -1;
        // For example, 1 becomes true and 0 false, while 2 or the text '1' stays as read.
        return (n == 0 || n == 1) ? QVariant(n == 1) : raw;
    }
    default:
        return raw;
    }
}

void SqliteBackend::setStatementTimeLimit(std::chrono::milliseconds limit)
{
    m_timeLimit.limit = limit;
    m_timeLimit.hit = false;
    sqlite3 *handle = nativeHandle(m_db);
    if (!handle)
        return;
    // The handler runs every 4000 virtual machine instructions; a zero limit removes it entirely.
    if (limit.count() > 0)
        sqlite3_progress_handler(handle, 4000, &stopAtDeadline, &m_timeLimit);
    else
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
}

void SqliteBackend::startStatementClock()
{
    m_timeLimit.hit = false;
    // Each call clears hit and, with a limit, sets a fresh deadline, e.g. 2000 ms from this
    // statement's start.
    m_timeLimit.armed = m_timeLimit.limit.count() > 0;
    if (m_timeLimit.armed)
        m_timeLimit.deadline = std::chrono::steady_clock::now() + m_timeLimit.limit;
}

void SqliteBackend::beginTransaction()
{
    // Take the write lock at once: a deferred transaction that read first
    // fails on its first write when another connection wrote meanwhile.
    QSqlQuery begin(m_db);
    // A lock held elsewhere past the busy timeout fails here with the busy message, before
    // anything is written.
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        const QString message = environmentFailureMessage(begin.lastError());
        throw EDatabaseError(message.isEmpty() ? begin.lastError().text() : message);
    }
}

bool SqliteBackend::transactionActive()
{
    sqlite3 *handle = nativeHandle(m_db);
    // SQLite is in autocommit mode outside a transaction, so zero means one is open; it turns
    // nonzero once SQLite rolls back on its own, as after a full disk.
    return handle && sqlite3_get_autocommit(handle) == 0;
}

QString SqliteBackend::environmentFailureMessage(const QSqlError &error) const
{
    bool known = false;
    // Masking with 0xff reduces an extended result code to its primary code, so every extended I/O
    // error still matches SQLITE_IOERR; a code that is not a number gives no message.
    const int code = error.nativeErrorCode().toInt(&known) & 0xff;
    if (!known)
        return {};
    switch (code) {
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
            .arg(QDir::toNativeSeparators(m_file), error.databaseText());
    default:
        return {};
    }
}

RecordLocker &SqliteBackend::recordLocker()
{
    if (!m_locker)
        m_locker = std::make_unique<FileRecordLocker>(FileRecordLocker::lockFolderFor(m_file));
    return *m_locker;
}

void SqliteBackend::callProcedure(TQvSQLDatabase &connection, StoredProcCall &call)
{
    // The procedure is looked up by base name; an unknown one fails naming the full procedure
    // name.
    const auto procedure = jl::server::findEmbeddedProcedure(call.baseName());
    if (!procedure)
        throw EDatabaseError(QStringLiteral("Could not find stored procedure '%1'.")
                                 .arg(call.procedureName));
    // The procedure gets the Qt connection, the clock, and whether the program has a transaction
    // open, whether or not the engine's has begun.
    jl::server::ProcedureContext context{m_db, m_clock, connection.inTransaction()};
    procedure(context, call);
}
