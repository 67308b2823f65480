#include "sqlitebackend.h"

#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"
#include "db/locks/filerecordlocker.h"
#include "db/privatefiles.h"
#include "db/schema/catalog.h"
#include "db/serialdate.h"
#include "db/server/embeddedprocedures.h"
#include "db/server/storedproccall.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

sqlite3 *nativeHandle(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

SqliteBackend::SqliteBackend(const QString &databaseFile, const QString &catalog,
                             const QString &connectionName)
    : m_file(databaseFile)
    , m_catalog(catalog)
    , m_connectionName(connectionName)
    , m_dialect(&jl::schema::Catalog::instance())
{
    const QFileInfo info(databaseFile);
    if (databaseFile.isEmpty())
        throw EDatabaseError(QStringLiteral(
            "The connection string names no database file (Database=...)."));
    if (!info.exists())
        throw EDatabaseError(QStringLiteral("The database file '%1' does not exist.")
                                 .arg(databaseFile));
    if (!info.isFile() || !info.isReadable())
        throw EDatabaseError(QStringLiteral("The database file '%1' cannot be read.")
                                 .arg(databaseFile));
    if (!info.isWritable())
        throw EDatabaseError(QStringLiteral(
            "The database file '%1' is read-only; the program needs to write to it.")
                                 .arg(databaseFile));
    // Every connection of every program ID opens here, so this is where an
    // installation open to all accounts is refused.
    jl::privatefiles::checkDatabaseFileIsPrivate(databaseFile);
    jl::privatefiles::shareNewFilesLike(databaseFile);

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    m_db.setDatabaseName(databaseFile);
    // Never create a missing file; wait a few seconds for a writer elsewhere, not
    // longer, as the user interface waits too.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READWRITE_NO_CREATE;"
                                          "QSQLITE_BUSY_TIMEOUT=5000"));
    auto fail = [&](const QString &message) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw EDatabaseError(message);
    };
    if (!m_db.open())
        fail(QStringLiteral("The database file '%1' cannot be opened: %2")
                 .arg(databaseFile, m_db.lastError().text()));

    sqlite3 *handle = nativeHandle(m_db);
    if (!handle)
        fail(QStringLiteral("The SQLite driver gives no native handle."));
    {
        QSqlQuery probe(m_db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            fail(QStringLiteral("The file '%1' is not a database of this program: %2")
                     .arg(databaseFile, probe.lastError().databaseText()));
        probe.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        probe.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        // The default 2 MB page cache holds less than one watch list requery
        // reads (bookings of every open watch); 32 MB keeps them between refreshes.
        probe.exec(QStringLiteral("PRAGMA cache_size=-32768"));
    }
    registerSqliteFunctions(handle, &m_clock);
}

SqliteBackend::~SqliteBackend()
{
    close();
}

void SqliteBackend::close()
{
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
    if (raw.isNull() || !type)
        return raw;
    const int id = raw.metaType().id();
    const bool numeric = id == QMetaType::Double || id == QMetaType::LongLong
                         || id == QMetaType::Int;
    switch (*type) {
    case jl::schema::ColumnType::DateTime:
        return numeric ? QVariant(jl::serialdate::toDateTime(raw.toDouble())) : raw;
    case jl::schema::ColumnType::Bit: {
        // Only 0 and 1 are flags; anything else is passed on as it is.
        const qint64 n = numeric ? raw.toLongLong() : -1;
        return (n == 0 || n == 1) ? QVariant(n == 1) : raw;
    }
    default:
        return raw;
    }
}

void SqliteBackend::beginTransaction()
{
    // Take the write lock at once: a deferred transaction that read first
    // fails on its first write when another connection wrote meanwhile.
    QSqlQuery begin(m_db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw EDatabaseError(begin.lastError().text());
}

RecordLocker &SqliteBackend::recordLocker()
{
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
    jl::server::ProcedureContext context{m_db, m_clock, connection.inTransaction()};
    procedure(context, call);
}
