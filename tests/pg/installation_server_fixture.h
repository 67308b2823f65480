#pragma once

// Installations on the test server, made and used through the jaillog-db
// command as an administrator does.

#include "support/commandrun.h"
#include "support/pgcluster.h"

#include "admin/postgres/pgadminconnection.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/settings/connectionstring.h"
#include "db/settings/inifile.h"
#include "db/settings/qvconfiginfo.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

namespace pginstall {

inline CommandRun jaillogDb(const QStringList &arguments, const QByteArray &input = {})
{
    return runCommand(QStringLiteral(JL_JAILLOG_DB), arguments, input);
}

// A database name no test used yet, and that does not exist.
inline QString freshDatabaseName()
{
    static int made = 0;
    return QStringLiteral("jl_site_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
}

inline std::unique_ptr<jl::admin::pg::AdminConnection> administrator(
    const QString &database = QStringLiteral("postgres"))
{
    return std::make_unique<jl::admin::pg::AdminConnection>(
        pgtest::Cluster::shared().conninfo(database));
}

inline bool databaseExists(const QString &name)
{
    return administrator()->value(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = $1"),
                                  {name}).has_value();
}

inline bool roleExists(const QString &name)
{
    return administrator()->value(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"),
                                  {name}).has_value();
}

inline bool schemaExists(const QString &database)
{
    return administrator(database)
        ->value(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'jaillog'"))
        .has_value();
}

inline QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline int modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0
               ? int(status.st_mode & 07777)
               : -1;
}

inline QString settingsConnStr(const QString &settingsFile)
{
    return jl::settings::IniFile::load(settingsFile)
        .readString(QStringLiteral("DataProvider"), QStringLiteral("ConnStr"), QString());
}

// The installation's settings file opened as the program opens it; a view's rows
// counted through the program's layer, as that program ID.
inline int viewRows(const QString &settingsFile, const QString &programId = QStringLiteral("JAIL"))
{
    const auto config = TQvConfigInfo::forSettingsFile(settingsFile);
    TQvSQLDatabase db;
    db.setQvConfigInfo(config.get());
    db.setProgramName(programId);
    auto query = db.CreateDataSet();
    query->setSQLText(QStringLiteral("SELECT BOOKNO FROM JAILBOOK_JBHISTO_VIEW"));
    query->open();
    return query->recordCount();
}

// A statement run through the program's layer as the installation's
// workstations; answers the error's message, empty when it ran.
inline QString workstationRefusal(const QString &settingsFile, const QString &statement)
{
    const auto config = TQvConfigInfo::forSettingsFile(settingsFile);
    TQvSQLDatabase db;
    db.setQvConfigInfo(config.get());
    db.setProgramName(QStringLiteral("JAIL"));
    try {
        db.execSql(statement);
    } catch (const EQvError &error) {
        return error.message();
    }
    return {};
}

} // namespace pginstall
