/*
 * Takes row locks on the server through a session of its own, opened at the first acquire, by
 * calling jl_lock_take and reading its one result row as either a grant or the current holder.
 * Each grant comes back as a PgRecordLock, which shares the Session through a weak pointer and
 * calls jl_lock_release when destroyed. The Session's held map mirrors the locks this process
 * owns, so a second request for the same row from this program is refused even though the server
 * would grant it. The reopenings counter ties that map to one server session: after the connection
 * is reopened, the map is cleared.
 */
#include "pgrecordlocker.h"

#include "pgstatement.h"

#include "db/backends/sqlite/filerecordlocker.h"
#include "db/errors.h"
#include "db/locks/lockerror.h"
#include "db/serialdate.h"

#include <libpq-fe.h>

namespace {

class PgRecordLock : public RecordLock
{
public:
    PgRecordLock(std::weak_ptr<PgRecordLocker::Session> session, QString serverName, QString name,
                 int reopenings)
        : m_session(std::move(session))
        , m_serverName(std::move(serverName))
        , m_name(std::move(name))
        , m_reopenings(reopenings)
    {}

    ~PgRecordLock() override
    {
        const auto session = m_session.lock();
        if (!session || !session->connection)
            return; // the session closed, and the server let the lock go with it
        // Taken by a session the server has lost: the lock went with it, and
        // the row may be held by a newer lock of this locker now.
        if (session->connection->reopenings() != m_reopenings)
            return;
        // The entry is removed before the server call, so the row counts as free locally even when
        // the release fails.
        session->held.remove(m_serverName);
        try {
            const QByteArray name = m_serverName.toUtf8();
            const char *values[] = {name.constData()};
            session->connection->run(
                QByteArrayLiteral("SELECT jaillog.jl_lock_release($1)"), 1, values);
        } catch (const EQvError &) {
            // A session the server lost holds nothing any more.
        }
    }

    QString name() const override { return m_name; }

private:
    // Weak, so an outstanding lock neither keeps the locker's session alive nor touches it after
    // the locker is gone.
    std::weak_ptr<PgRecordLocker::Session> m_session;
    QString m_serverName;
    QString m_name;
    // The connection's reopenings count at the time the lock was granted, compared in the
    // destructor.
    int m_reopenings;
};

} // namespace

PgRecordLocker::PgRecordLocker(jl::pg::ConnectionParameters parameters)
    : m_session(std::make_shared<Session>())
{
    // Only the parameters are kept here; acquire creates the connection.
    m_session->parameters = std::move(parameters);
}

PgRecordLocker::~PgRecordLocker() = default;

QString PgRecordLocker::serverLockName(const QString &databaseName, const QString &tableName,
                                       const QString &uniqueKey)
{
    // The file locks' names already tell every row apart, escape their parts
    // and stay short; the server's locks use the same.
    QString name = FileRecordLocker::lockFileName(databaseName, tableName, uniqueKey);
    name.chop(5); // ".lock"
    return name;
}

int PgRecordLocker::sessionProcessId() const
{
    // 0 while no connection exists; otherwise libpq's backend process id for the locks' session.
    return m_session->connection ? PQbackendPID(m_session->connection->handle()) : 0;
}

std::unique_ptr<RecordLock> PgRecordLocker::acquire(const LockHolder &holder)
{
    // The row from storedLockRow supplies the user, computer and program names sent as $2 to $4.
    const LockHolder row = storedLockRow(holder);
    const QString serverName = serverLockName(holder.databaseName, holder.tableName,
                                              holder.uniqueKey);
    // A reopened connection lost every lock of the earlier session, so the local map is emptied
    // before it is consulted.
    if (m_session->connection && m_session->connection->reopenings() != m_session->reopenings) {
        m_session->held.clear();
        m_session->reopenings = m_session->connection->reopenings();
    }
    // The server grants a session's own lock to it again, so a lock this locker already holds is
    // refused here, naming the holder stored with it.
    const auto mine = m_session->held.constFind(serverName);
    if (mine != m_session->held.constEnd())
        throw lockRefusedError(*mine);

    jl::pg::ResultPtr result;
    try {
        // The first acquire opens the session; a failure to connect is reported below as an
        // EDatabaseError like any other engine error.
        if (!m_session->connection) {
            m_session->connection = std::make_unique<jl::pg::PgConnection>(
                m_session->parameters);
        }
        const QByteArray values[] = {serverName.toUtf8(), row.userName.toUtf8(),
                                     row.computerName.toUtf8(), row.programName.toUtf8()};
        const char *pointers[] = {values[0].constData(), values[1].constData(),
                                  values[2].constData(), values[3].constData()};
        result = m_session->connection->run(
            QByteArrayLiteral("SELECT * FROM jaillog.jl_lock_take($1, $2, $3, $4)"), 4,
            pointers);
    } catch (const jl::db::EEngineError &error) {
        throw EDatabaseError(QStringLiteral("The record lock could not be taken: %1")
                                 .arg(error.engineText()));
    }
    PGresult *rows = result.get();
    if (PQntuples(rows) < 1)
        throw EDatabaseError(QStringLiteral("The record lock could not be taken: the server "
                                            "answered no row."));
    // Reads one column of the first row by name; an absent column and SQL NULL both give nullopt.
    auto text = [rows](const char *column) -> std::optional<QString> {
        const int c = PQfnumber(rows, column);
        if (c < 0 || PQgetisnull(rows, 0, c))
            return std::nullopt;
        return QString::fromUtf8(PQgetvalue(rows, 0, c), PQgetlength(rows, 0, c));
    };
    // run may have reopened a lost session while taking this lock, so the map is reset again after
    // the call, before the new lock is recorded.
    if (m_session->connection->reopenings() != m_session->reopenings) {
        m_session->held.clear(); // reopened to take this one
        m_session->reopenings = m_session->connection->reopenings();
    }
    // The boolean comes back as text, and only 't' counts as granted.
    if (text("taken").value_or(QString()) == QLatin1String("t")) {
        m_session->held.insert(serverName, row);
        return std::make_unique<PgRecordLock>(
            m_session, serverName,
            recordLockTableName(holder.databaseName, holder.tableName, holder.uniqueKey),
            m_session->reopenings);
    }
    const std::optional<QString> user = text("user_name");
    if (!user)
        throw lockRefusedError(std::nullopt); // its holder let go meanwhile
    // taken_at is read as serial days and then turned into a date time; a value that does not
    // parse leaves taken invalid.
    QDateTime taken;
    if (const auto takenAt = text("taken_at")) {
        if (const auto serial = jl::pg::serialDaysOfTimestamp(takenAt->toUtf8()))
            taken = jl::serialdate::toDateTime(*serial);
    }
    // The refusal names the holder the server reported, together with this request's database,
    // table and key.
    throw lockRefusedError(LockHolder{row.databaseName, row.tableName, row.uniqueKey,
                                      text("computer_name").value_or(QString()), *user,
                                      text("program_name").value_or(QString()), taken});
}
