#pragma once

#include "admin/postgres/pgadminconnection.h"
#include "admin/postgres/postgresroles.h"
#include "admin/postgres/postgresschema.h"
#include "support/pgcluster.h"

#include "db/schema/schemadef.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A database of the shared test server with the installation's schema and
// server code, and an administrator's connection to it.
namespace pgschematest {

// A fresh database with the current schema; hashes at bcrypt's lowest cost.
class InstalledDatabase
{
public:
    InstalledDatabase()
        : admin(std::make_unique<jl::admin::pg::AdminConnection>(database.conninfo()))
    {
        jl::admin::pg::createOrMigrateSchema(*admin, jl::schema::currentSchema(),
                                             jl::admin::pg::defaultSchemaOptions());
        admin->runScript(QStringLiteral(
            "UPDATE jaillog.jl_settings SET value = '4' WHERE name = 'PasswordHashCost'"));
        admin->runScript(QStringLiteral("SET search_path = jaillog"));
    }

    // A connection of its own with the program's search path.
    std::unique_ptr<jl::admin::pg::AdminConnection> connect(const QString &conninfo = {}) const
    {
        auto conn = std::make_unique<jl::admin::pg::AdminConnection>(
            conninfo.isEmpty() ? database.conninfo() : conninfo);
        conn->runScript(QStringLiteral("SET search_path = jaillog"));
        return conn;
    }

    // The workstation role, created on first use, and its connection string
    // (its password only in the pgpass file).
    QString workstationConninfo()
    {
        if (m_workstation.isEmpty()) {
            const auto role = jl::admin::pg::createWorkstationRole(
                *admin, database.name() + QStringLiteral("_workstation"));
            const QString passfile = m_folder.filePath(QStringLiteral("pgpass"));
            const auto &cluster = pgtest::Cluster::shared();
            jl::admin::pg::writePgpassFile(passfile, cluster.host(), cluster.port(),
                                           database.name(), role);
            m_workstation = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 passfile=%5")
                                .arg(cluster.host()).arg(cluster.port())
                                .arg(database.name(), role.name, passfile);
        }
        return m_workstation;
    }

    pgtest::ScopedDatabase database;
    std::unique_ptr<jl::admin::pg::AdminConnection> admin;

private:
    QTemporaryDir m_folder;
    QString m_workstation;
};

} // namespace pgschematest
