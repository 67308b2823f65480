#include "adminconnection.h"

#include "db/backends/sqlite/sqlitefunctions.h"
#include "db/errors.h"
#include "db/privatefiles.h"

#include <QDateTime>
#include <QFileInfo>

namespace jl::admin {

AdminConnection::AdminConnection(const QString &databaseFile, Mode mode)
    : m_clock([] { return QDateTime::currentDateTime(); })
{
    if (mode == Mode::OpenExisting && !QFileInfo(databaseFile).isFile())
        throw EDatabaseError(QStringLiteral("The database file '%1' does not exist.")
                                 .arg(databaseFile));
    if (mode == Mode::OpenExisting)
        jl::privatefiles::checkDatabaseFileIsPrivate(databaseFile);

    using Connection = jl::sqlite::SqliteConnection;
    try {
        m_connection = std::make_unique<Connection>(databaseFile,
                                                    mode == Mode::Create
                                                        ? Connection::Mode::Create
                                                        : Connection::Mode::OpenExisting);
    } catch (const jl::db::EEngineError &error) {
        throw EDatabaseError(QStringLiteral("The database file '%1' cannot be opened: %2")
                                 .arg(databaseFile, error.engineText()));
    }
    m_connection->setBusyTimeout(30000);
    try {
        m_connection->execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const jl::db::EEngineError &error) {
        m_connection.reset();
        throw EDatabaseError(QStringLiteral("The file '%1' is not a database: %2")
                                 .arg(databaseFile, error.engineText()));
    }
    registerSqliteFunctions(m_connection->handle(), &m_clock);
}

AdminConnection::~AdminConnection() = default;

void AdminConnection::exec(const QString &sql)
{
    query(sql);
}

jl::db::StatementHandle AdminConnection::query(const QString &sql)
{
    try {
        auto statement = m_connection->prepare(sql);
        statement->run();
        return statement;
    } catch (const jl::db::EEngineError &error) {
        throw EDatabaseError(QStringLiteral("%1\nStatement: %2").arg(error.engineText(), sql));
    }
}

} // namespace jl::admin
