/*
 * Chooses and constructs the database backend from a parsed connection string, matching the Driver
 * entry without regard to case, and supplies the base class's time-limit default, which refuses
 * any positive limit.
 */
#include "databasebackend.h"

#include "db/backends/postgresql/pgbackend.h"
#include "db/backends/sqlite/sqlitebackend.h"
#include "db/errors.h"
#include "db/settings/connectionstring.h"

void DatabaseBackend::setStatementTimeLimit(std::chrono::milliseconds limit)
{
    // A zero or negative limit means no limit, so it is accepted silently; only a real limit needs
    // a backend able to stop a statement.
    if (limit.count() > 0)
        throw EDatabaseError(QStringLiteral("This database backend cannot limit the running "
                                            "time of a statement."));
}

std::unique_ptr<DatabaseBackend> openBackend(const QString &connectionString)
{
    const auto entries = jl::settings::ConnectionString::parse(connectionString);
    const QString driver = entries.value(QStringLiteral("Driver")).trimmed();
    if (driver.compare(QLatin1String("SQLITE"), Qt::CaseInsensitive) == 0) {
        // The catalog is passed uppercased, so 'jail' and 'JAIL' reach SqliteBackend alike.
        QString catalog = entries.value(QStringLiteral("Initial Catalog")).trimmed();
        return std::make_unique<SqliteBackend>(entries.value(QStringLiteral("Database")).trimmed(),
                                               catalog.toUpper());
    }
    if (driver.compare(QLatin1String("POSTGRESQL"), Qt::CaseInsensitive) == 0)
        return std::make_unique<PostgresBackend>(entries);
    if (driver.isEmpty()) {
        throw EConfigurationError(QStringLiteral(
            "The connection string names no backend (Driver=SQLITE;Database=...)."));
    }
    throw EConfigurationError(QStringLiteral("The database backend '%1' is not supported.")
                             .arg(driver));
}
