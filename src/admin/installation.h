#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace jl::admin {

struct InstallationPaths
{
    QString folder;        // the installation folder
    QString settingsFile;  // <folder>/Tessaryn.Cfg/Tessaryn.ini
    QString databaseFile;  // the embedded database
};

// A new empty installation: settings file, database with the current schema,
// a ConnectLib row for every program ID. Throws EQvError when it cannot.
InstallationPaths createInstallation(const QString &folder);

// The program IDs that get a ConnectLib row, each distinct without regard to case.
QStringList installationProgramIds();

// The installation in that folder: its settings file and the embedded database
// that the file's connection string names. Throws EQvError when there is none.
InstallationPaths findInstallation(const QString &folder);

// Brings the database of the installation in that folder to the current schema.
// Returns the schema version it had before.
int migrateInstallation(const QString &folder);

struct DemoOptions
{
    quint32 seed = 20261216;
    int entries = 0;       // 0: the default demo size
    int inmates = 0;
    int watches = 0;
    QDateTime now;         // invalid: the current time
};

// createInstallation() filled with a generated demo jail.
InstallationPaths createDemoInstallation(const QString &folder, const DemoOptions &options);

} // namespace jl::admin
