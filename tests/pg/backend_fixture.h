/*
 * Shared set-up for the PostgreSQL backend tests. Each test owns a fresh ScopedDatabase. SetUp
 * installs the jaillog schema at the program's current version, the lock holder table and its two
 * functions, then installs session support through a PgSession. Tests change the database as the
 * administrator through exec and open backends with the administrator's connection string, each
 * open() giving a new session.
 */
#pragma once

#include "support/pgcluster.h"
#include "support/pgsession.h"

#include "db/connection/databasebackend.h"
#include "db/schema/schemadef.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace pgback {

// What an installation holds that the backend relies on: its schema, the
// schema version, and the record locks' table and functions.
inline QString installationSql(int schemaVersion)
{
    // jl_lock_take tries a session-level advisory lock keyed by a hash of the name. On success it
    // upserts the holder row with this session's pid and reports taken. Otherwise it returns the
    // stored holder, and the LEFT JOIN from a single-row select yields exactly one row, of nulls
    // if no holder row exists. jl_lock_release deletes only a row this session wrote, then
    // unlocks.
    return QStringLiteral(R"sql(
CREATE SCHEMA jaillog;
CREATE TABLE jaillog.schemaversion (version integer NOT NULL, appliedat timestamp(3));
INSERT INTO jaillog.schemaversion VALUES (%1, localtimestamp);
CREATE TABLE jaillog.jl_lock_holders (
    lock_name varchar(255) PRIMARY KEY, user_name varchar(30), computer_name varchar(30),
    program_name varchar(30), backend_pid integer, taken_at timestamp(3));
CREATE FUNCTION jaillog.jl_lock_take(p_lock_name varchar, p_user varchar,
                                     p_computer varchar, p_program varchar)
RETURNS TABLE(taken boolean, user_name varchar, computer_name varchar, program_name varchar)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = jaillog, pg_temp AS $f$
#variable_conflict use_column
DECLARE
    wanted varchar := $1;
BEGIN
    IF pg_try_advisory_lock(hashtextextended(wanted, 0)) THEN
        INSERT INTO jl_lock_holders AS h
        VALUES (wanted, $2, $3, $4, pg_backend_pid(), localtimestamp)
        ON CONFLICT (lock_name) DO UPDATE
        SET user_name = excluded.user_name, computer_name = excluded.computer_name,
            program_name = excluded.program_name, backend_pid = excluded.backend_pid,
            taken_at = excluded.taken_at;
        RETURN QUERY SELECT true, $2, $3, $4;
    ELSE
        RETURN QUERY SELECT false, h.user_name, h.computer_name, h.program_name
                     FROM (SELECT 1) one
                     LEFT JOIN jl_lock_holders h ON h.lock_name = wanted;
    END IF;
END
$f$;
CREATE FUNCTION jaillog.jl_lock_release(p_lock_name varchar) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = jaillog, pg_temp AS $f$
BEGIN
    DELETE FROM jl_lock_holders h WHERE h.lock_name = $1 AND h.backend_pid = pg_backend_pid();
    PERFORM pg_advisory_unlock(hashtextextended($1, 0));
END
$f$;
)sql").arg(schemaVersion);
}

// Database, user and password go in one multi-argument arg() call, so a "%" inside one value is
// never taken as a later marker.
inline QString connectionString(const QString &database,
                                const QString &user = pgtest::Cluster::shared().adminUser(),
                                const QString &password =
                                    pgtest::Cluster::shared().adminPassword())
{
    const pgtest::Cluster &cluster = pgtest::Cluster::shared();
    return QStringLiteral("Driver=POSTGRESQL;host=%1;port=%2;dbname=%3;user=%4;password=%5")
        .arg(cluster.host())
        .arg(cluster.port())
        .arg(database, user, password);
}

// A fresh database holding an installation, and backends opened on it.
class PgBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The installation SQL runs first on the empty database; installSupport then runs through
        // a separate session on the same database.
        exec(installationSql(jl::schema::currentSchema().version));
        PgSession(pgtest::Cluster::shared().conninfo(m_db.name())).installSupport();
    }

    // Runs statements as the administrator.
    void exec(const QString &sql) { pgtest::Cluster::shared().exec(m_db.name(), sql); }

    // The administrator's credentials come from connectionString's defaults.
    QString connectionString() const { return pgback::connectionString(m_db.name()); }
    // Each call opens a new backend, and so a new server session.
    std::unique_ptr<DatabaseBackend> open() const { return openBackend(connectionString()); }

    // A database made fresh for each test; its name feeds exec, the connection strings and the
    // expected messages.
    pgtest::ScopedDatabase m_db;
};

} // namespace pgback
