#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace jl::admin {

struct InstallationPaths
{
    QString folder;        // the installation folder
    QString settingsFile;  // <folder>/Tessaryn.Cfg/Tessaryn.ini
    QString databaseFile;  // the embedded database; empty on a server
    QString server;        // on a PostgreSQL server: "host:port/database"; else empty

    bool onServer() const { return !server.isEmpty(); }
    QString settingsFolder() const;
    // The embedded database file or the server's database, for messages.
    QString databaseName() const { return onServer() ? server : databaseFile; }
};

// A new empty installation: settings file, database with the current schema,
// a ConnectLib row for every program ID. Built beside the folder and moved in
// when complete; the folder must not exist or be empty. Its files are for the
// owner alone, or also for the group of that name (which must exist).
// With `postgres` (a libpq connection string or URI of an administrative role)
// the database is that server's: created when missing, with a role for the
// workstations; the folder keeps the settings and the administrator's
// connection. What it made on the server goes again when it fails.
// Throws EQvError when it cannot.
InstallationPaths createInstallation(const QString &folder, const QString &group = QString(),
                                     const QString &postgres = QString());

// The program IDs that get a ConnectLib row, each distinct without regard to case.
QStringList installationProgramIds();

// The installation in that folder: its settings file and the embedded database
// or the server that the file's connection string names. Throws EQvError when
// there is none.
InstallationPaths findInstallation(const QString &folder);

// Brings the database of the installation in that folder to the current schema.
// Returns the schema version it had before.
int migrateInstallation(const QString &folder);

struct MigrationReport
{
    int versionBefore = 0;
    QStringList repaired;    // objects of the schema that were missing and were made
    QStringList modesFixed;  // files and folders whose modes or group were changed
    QString access;          // who may use the installation's files now
};

// migrateInstallation() that also makes the installation's files private again
// (shared with the group of that name when one is given; else as they are
// shared now, with the group that its database folder passes on, or with no one)
// and makes every missing table, column, index and view of the schema.
MigrationReport repairInstallation(const QString &folder, const QString &group = QString());

struct DemoOptions
{
    quint32 seed = 20261216;
    int entries = 0;       // 0: the default demo size
    int inmates = 0;
    int watches = 0;
    QDateTime now;         // invalid: the current time
    QString group;         // empty: the files are for their owner alone
    QString postgres;      // empty: embedded; else as createInstallation()'s
};

// createInstallation() filled with a generated demo jail.
InstallationPaths createDemoInstallation(const QString &folder, const DemoOptions &options);

} // namespace jl::admin
