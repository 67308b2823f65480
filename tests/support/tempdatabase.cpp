/*
 * Makes an SQLite file test.db in m_dir, with the program's full schema when no statements are
 * given and with exactly those statements otherwise, then hands out connection strings and open
 * connections to it for a given catalog.
 */
#include "tempdatabase.h"

#include "admin/adminconnection.h"
#include "admin/schemabuilder.h"
#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"

#include <stdexcept>

TempDatabase::TempDatabase(const QStringList &sqliteStatements)
{
    m_file = m_dir.filePath(QStringLiteral("test.db"));
    jl::admin::AdminConnection db(m_file, jl::admin::AdminConnection::Mode::Create);
    try {
        if (sqliteStatements.isEmpty()) {
            jl::admin::createOrMigrateSchema(db.database());
        } else {
            for (const QString &statement : sqliteStatements)
                db.exec(statement);
        }
    } catch (const EDatabaseError &error) {
        // Database errors are rethrown as std::runtime_error, the type the other test helpers
        // throw.
        throw std::runtime_error(error.what());
    }
}

QString TempDatabase::connectionString(const QString &catalog) const
{
    // The catalog CFG gives "Driver=SQLITE;Database=<m_dir>/test.db;Initial Catalog=CFG".
    return QStringLiteral("Driver=SQLITE;Database=%1;Initial Catalog=%2").arg(m_file, catalog);
}

std::unique_ptr<TQvSQLDatabase> TempDatabase::connect(const QString &catalog) const
{
    auto db = std::make_unique<TQvSQLDatabase>();
    db->setConnectString(connectionString(catalog));
    db->open();
    return db;
}
