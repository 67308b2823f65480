#include "installation.h"

#include "adminconnection.h"
#include "installationbuild.h"
#include "installationmodes.h"
#include "postgres/pgadminconnection.h"
#include "postgres/postgresroles.h"
#include "postgres/postgresschema.h"
#include "schemabuilder.h"
#include "serverinstallation.h"
#include "stagingfolder.h"

#include "db/errors.h"
#include "db/settings/connectionstring.h"
#include "db/settings/inifile.h"
#include "db/uniqueid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jl::admin {

namespace {

const QString kSettingsFolder = QStringLiteral("Tessaryn.Cfg");
const QString kSettingsFile = QStringLiteral("Tessaryn.ini");
const QString kProgramFolder = QStringLiteral("Tessaryn.App");

QString databaseFileOf(const QString &folder)
{
    return folder + QStringLiteral("/Data/jaillog.db");
}

QString helpFolderOf(const QString &folder)
{
    // The program appends the help file's name directly.
    return folder + QStringLiteral("/Help/");
}

QString logFolderOf(const QString &folder)
{
    return folder + QStringLiteral("/Logs/");
}

QString connectionString(const QString &databaseFile, const QString &catalog)
{
    return QStringLiteral("Driver=SQLITE;Database=%1;Initial Catalog=%2")
        .arg(databaseFile, catalog);
}

QString absoluteFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        throw EQvError(QStringLiteral("No installation folder was given."));
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// The folder ends up in connection strings and in the settings file, and the
// program finds its settings by the first "Tessaryn.App" in its own path.
void checkUsableFolder(const QString &folder)
{
    if (folder.contains(QLatin1Char(';')) || folder.contains(QLatin1Char('\n'))
        || folder.contains(QLatin1Char('\r'))) {
        throw EQvError(QStringLiteral("The installation folder '%1' cannot be used: its path "
                                      "must not contain ';' or line breaks.").arg(folder));
    }
    if (folder.toUpper().contains(kProgramFolder.toUpper())) {
        throw EQvError(QStringLiteral("The installation folder '%1' cannot be used: its path "
                                      "must not contain '%2'.").arg(folder, kProgramFolder));
    }
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw EQvError(QStringLiteral("Could not create the folder '%1'.").arg(path));
}

void writeTextFile(const QString &path, const QString &contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)
        || file.write(contents.toUtf8()) < 0 || !file.commit()) {
        throw EQvError(QStringLiteral("Could not write the file '%1': %2")
                           .arg(path, file.errorString()));
    }
}

QString settingsFileText(const QString &folder, const QString &connStr,
                         const QString &serverKey)
{
    return QStringLiteral(
               "; Settings of the Jail Log installation in %1\n"
               "[DataProvider]\n"
               "ConnStr=%2\n"
               "\n"
               "[Paths]\n"
               "HelpPath=%3\n"
               "LogPath=%4\n"
               "\n"
               "[Server]\n"
               "ServerKey=%5\n")
        .arg(folder, connStr, helpFolderOf(folder), logFolderOf(folder), serverKey);
}

// Crash reports of a local installation stay on the workstation.
QString errorReportingText()
{
    return QStringLiteral("[ErrorReporting]\nMethod=0\n");
}

void insertConnectLibRows(AdminConnection &connection, const QString &folder,
                          const QString &databaseFile)
{
    const auto insert = connection.database().prepare(QStringLiteral(
        "INSERT INTO ConnectLib (ProgramID, ConnString, HelpFile, LogFile, UseInitial, "
        "UNIQUEKEY) VALUES (?1, ?2, ?3, ?4, 0, ?5)"));
    for (const QString &id : installationProgramIds()) {
        insert->bindText(1, id);
        insert->bindText(2, connectionString(databaseFile, id));
        insert->bindText(3, helpFolderOf(folder));
        insert->bindText(4, logFolderOf(folder));
        insert->bindText(5, NewUniqueKey());
        try {
            insert->run();
        } catch (const jl::db::EEngineError &error) {
            throw EDatabaseError(QStringLiteral("Could not register the program ID %1: %2")
                                     .arg(id, error.engineText()));
        }
    }
}

QStringList installationFolders()
{
    return {kSettingsFolder, kProgramFolder, QStringLiteral("Data"), QStringLiteral("Help"),
            QStringLiteral("Logs")};
}

InstallationPaths pathsAt(const QString &root)
{
    InstallationPaths paths;
    paths.folder = root;
    paths.settingsFile = root + QLatin1Char('/') + kSettingsFolder + QLatin1Char('/')
                         + kSettingsFile;
    paths.databaseFile = databaseFileOf(root);
    return paths;
}

// The finished installation replaces the target by a rename, which only an
// empty folder allows.
void checkTargetIsFree(const InstallationPaths &paths)
{
    for (const QString &existing : {paths.databaseFile, paths.settingsFile}) {
        if (QFileInfo::exists(existing)) {
            throw EQvError(QStringLiteral("'%1' already holds an installation (%2 exists); it "
                                          "is left as it is. Choose another folder.")
                               .arg(paths.folder, existing));
        }
    }
    const QFileInfo target(paths.folder);
    if (!target.exists() && !target.isSymLink())
        return;
    if (!target.isDir() || target.isSymLink()) {
        throw EQvError(QStringLiteral("'%1' exists and is not a folder. Choose another folder.")
                           .arg(paths.folder));
    }
    if (!QDir(paths.folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System
                                    | QDir::NoDotAndDotDot)) {
        throw EQvError(QStringLiteral("'%1' is not empty; a new installation needs a new or "
                                      "empty folder.").arg(paths.folder));
    }
}

// Made before SQLite opens it, so that no moment exists in which others may read
// it; the journal files take its mode.
void createPrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw EQvError(QStringLiteral("Could not create the file '%1': %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
}

void checkSchemaComplete(const QString &databaseFile)
{
    AdminConnection connection(databaseFile);
    const QStringList missing = missingSchemaObjects(connection.database());
    if (!missing.isEmpty()) {
        throw EQvError(QStringLiteral("The new database lacks %1 object(s) of the schema: %2")
                           .arg(missing.size())
                           .arg(missing.join(QStringLiteral(", "))));
    }
}

QString settingsFolderOf(const QString &folder)
{
    return folder + QLatin1Char('/') + kSettingsFolder;
}

void insertServerConnectLibRows(pg::AdminConnection &conn, const ServerConninfo &conninfo,
                                const QString &role, const QString &folder)
{
    const QString passwordFile = workstationPasswordFile(settingsFolderOf(folder));
    pg::Transaction transaction(conn);
    for (const QString &id : installationProgramIds()) {
        conn.exec(QStringLiteral("INSERT INTO %1.connectlib (programid, connstring, helpfile, "
                                 "logfile, useinitial, uniquekey) VALUES ($1, $2, $3, $4, 0, $5)")
                      .arg(QString::fromLatin1(pg::kSchemaName)),
                  {id, workstationConnectionString(conn, conninfo, role, passwordFile, id),
                   helpFolderOf(folder), logFolderOf(folder), NewUniqueKey()});
    }
    transaction.commit();
}

void checkServerSchemaComplete(pg::AdminConnection &conn)
{
    const QStringList missing = pg::missingSchemaObjects(conn);
    if (!missing.isEmpty()) {
        throw EQvError(QStringLiteral("The new database lacks %1 object(s) of the schema: %2")
                           .arg(missing.size())
                           .arg(missing.join(QStringLiteral(", "))));
    }
}

// The folder of a server installation: no database file; the workstations'
// password beside the settings, readable by whoever may use the installation.
void buildServerFolder(const StagingFolder &staging, const QString &root,
                       pg::AdminConnection &conn, const ServerConninfo &conninfo,
                       const pg::WorkstationRole &role)
{
    const InstallationPaths staged = pathsAt(staging.path());
    for (const QString &sub : installationFolders()) {
        if (sub != QLatin1String("Data"))
            makeFolder(staging.path() + QLatin1Char('/') + sub);
    }
    const QString stagedSettings = settingsFolderOf(staging.path());
    const QString finalSettings = settingsFolderOf(root);
    writeOwnerOnlyFile(workstationPasswordFile(stagedSettings),
                       (role.password + QLatin1Char('\n')).toUtf8());
    writeAdministrationFiles(stagedSettings, finalSettings, conninfo);
    writeTextFile(staged.settingsFile,
                  settingsFileText(root,
                                   workstationConnectionString(
                                       conn, conninfo, role.name,
                                       workstationPasswordFile(finalSettings),
                                       QStringLiteral("CFG")),
                                   NewUniqueKey()));
    writeTextFile(stagedSettings + QStringLiteral("/ErrorReporting.ini"), errorReportingText());
}

QString serverOf(const QString &connStr)
{
    const auto entries = settings::ConnectionString::parse(connStr);
    return QStringLiteral("%1:%2/%3").arg(entries.value(QStringLiteral("host")),
                                          entries.value(QStringLiteral("port")),
                                          entries.value(QStringLiteral("dbname")));
}

QString settingsConnStr(const QString &settingsFile)
{
    return settings::IniFile::load(settingsFile)
        .readString(QStringLiteral("DataProvider"), QStringLiteral("ConnStr"), QString());
}

bool namesDriver(const settings::ConnectionString &entries, const char *driver)
{
    return entries.value(QStringLiteral("Driver")).trimmed().compare(
               QLatin1String(driver), Qt::CaseInsensitive) == 0;
}

// The installation's folder and the folders it is made of, not whatever else
// lies in it; answers what was changed.
QStringList applyToFolders(const InstallationModes &modes, const QString &folder)
{
    QStringList fixed = modes.apply(folder, false);
    for (const QString &sub : installationFolders()) {
        const QString path = folder + QLatin1Char('/') + sub;
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            fixed << modes.apply(path);
    }
    return fixed;
}

MigrationReport repairServerInstallation(const InstallationPaths &paths, const QString &group)
{
    // Shared as the settings folder passes its group on, when no group is given.
    const InstallationModes modes = group.isEmpty() ? InstallationModes::of(paths.settingsFile)
                                                    : InstallationModes::forGroup(group);
    MigrationReport report;
    report.modesFixed = applyToFolders(modes, paths.folder);
    report.access = modes.description();

    const ServerConninfo conninfo = readAdministrationConninfo(paths.settingsFolder());
    const auto conn = connectAdministrator(conninfo);
    report.versionBefore = pg::schemaVersion(*conn);
    report.repaired = pg::missingSchemaObjects(*conn);
    pg::createOrMigrateSchema(*conn);
    const QString role = settings::ConnectionString::parse(settingsConnStr(paths.settingsFile))
                             .value(QStringLiteral("user"));
    if (!role.isEmpty())
        pg::grantWorkstationRights(*conn, role);
    const QStringList stillMissing = pg::missingSchemaObjects(*conn);
    if (!stillMissing.isEmpty()) {
        throw EQvError(QStringLiteral("The database %1 still lacks %2 object(s) of the schema "
                                      "after the migration: %3")
                           .arg(paths.server)
                           .arg(stillMissing.size())
                           .arg(stillMissing.join(QStringLiteral(", "))));
    }
    return report;
}

} // namespace

QString InstallationPaths::settingsFolder() const
{
    return settingsFolderOf(folder);
}

void createEmbeddedDatabase(const QString &databaseFile)
{
    createPrivateFile(databaseFile);
    AdminConnection connection(databaseFile, AdminConnection::Mode::Create);
    createOrMigrateSchema(connection.database());
}

InstallationPaths buildServerInstallation(const QString &folder, const QString &group,
                                          const QString &conninfoText,
                                          const ServerInstallationFill &fill)
{
    const QString root = absoluteFolder(folder);
    checkUsableFolder(root);
    InstallationPaths paths = pathsAt(root);
    paths.databaseFile.clear();
    checkTargetIsFree(paths);
    const InstallationModes modes = group.isEmpty() ? InstallationModes::ownerOnly()
                                                    : InstallationModes::forGroup(group);
    const ServerConninfo conninfo = ServerConninfo::parse(conninfoText);
    StagingFolder staging(root);

    ServerTarget target(conninfo);
    pg::AdminConnection &conn = target.connection();
    paths.server = conn.serverName();
    try {
        pg::createOrMigrateSchema(conn);
        target.noteWorkstationRole();
        const pg::WorkstationRole role = pg::createWorkstationRole(conn,
                                                                   target.workstationRoleName());
        buildServerFolder(staging, root, conn, conninfo, role);
        InstallationPaths staged = pathsAt(staging.path());
        staged.databaseFile.clear();
        staged.server = paths.server;
        if (fill)
            fill(staged, conn);
        insertServerConnectLibRows(conn, conninfo, role.name, root);
        checkServerSchemaComplete(conn);
        modes.apply(staging.path());
        staging.moveIntoPlace();
    } catch (const EQvError &error) {
        const QString problem = target.rollBack();
        throw EQvError(problem.isEmpty() ? error.message()
                                         : error.message() + QLatin1Char('\n') + problem);
    } catch (const std::exception &error) {
        const QString problem = target.rollBack();
        throw EQvError(QString::fromLocal8Bit(error.what())
                       + (problem.isEmpty() ? QString() : QLatin1Char('\n') + problem));
    }
    return paths;
}

InstallationPaths buildInstallation(const QString &folder, const QString &group,
                                    const InstallationFill &fill)
{
    const QString root = absoluteFolder(folder);
    checkUsableFolder(root);
    const InstallationPaths paths = pathsAt(root);
    checkTargetIsFree(paths);
    const InstallationModes modes = group.isEmpty() ? InstallationModes::ownerOnly()
                                                    : InstallationModes::forGroup(group);

    StagingFolder staging(root);
    // The files name the installation where it will be, not where it is built.
    const InstallationPaths staged = pathsAt(staging.path());
    for (const QString &sub : installationFolders())
        makeFolder(staging.path() + QLatin1Char('/') + sub);
    createPrivateFile(staged.databaseFile);
    {
        AdminConnection connection(staged.databaseFile, AdminConnection::Mode::Create);
        createOrMigrateSchema(connection.database());
        connection.exec(QStringLiteral("BEGIN"));
        insertConnectLibRows(connection, root, paths.databaseFile);
        connection.exec(QStringLiteral("COMMIT"));
    }
    writeTextFile(staged.settingsFile,
                  settingsFileText(root, connectionString(paths.databaseFile,
                                                          QStringLiteral("CFG")),
                                   NewUniqueKey()));
    const QDir settingsFolder = QFileInfo(staged.settingsFile).dir();
    writeTextFile(settingsFolder.filePath(QStringLiteral("ErrorReporting.ini")),
                  errorReportingText());
    if (fill)
        fill(staged);
    checkSchemaComplete(staged.databaseFile);
    modes.apply(staging.path());
    staging.moveIntoPlace();
    return paths;
}

QStringList installationProgramIds()
{
    return {QStringLiteral("CFG"),    QStringLiteral("EMPMAST"), QStringLiteral("USERACCESS"),
            QStringLiteral("CAD"),    QStringLiteral("MCT_WEB"), QStringLiteral("OFFENSE"),
            QStringLiteral("JAIL"),   QStringLiteral("MNI"),     QStringLiteral("QVADMIN")};
}

InstallationPaths createInstallation(const QString &folder, const QString &group,
                                     const QString &postgres)
{
    try {
        if (!postgres.isEmpty())
            return buildServerInstallation(folder, group, postgres, {});
        return buildInstallation(folder, group, {});
    } catch (const EQvError &) {
        throw;
    } catch (const std::exception &e) {
        throw EQvError(QStringLiteral("Could not create the installation in '%1': %2")
                           .arg(folder, QString::fromLocal8Bit(e.what())));
    }
}

InstallationPaths findInstallation(const QString &folder)
{
    const QString root = absoluteFolder(folder);
    InstallationPaths paths = pathsAt(root);
    if (!QFileInfo::exists(paths.settingsFile)) {
        throw EQvError(QStringLiteral("'%1' holds no installation: %2 does not exist.")
                           .arg(root, paths.settingsFile));
    }
    const QString connStr = settingsConnStr(paths.settingsFile);
    const auto entries = settings::ConnectionString::parse(connStr);
    if (namesDriver(entries, "POSTGRESQL")) {
        paths.databaseFile.clear();
        paths.server = serverOf(connStr);
        return paths;
    }
    if (!namesDriver(entries, "SQLITE")) {
        throw EQvError(QStringLiteral("The settings file %1 names neither an embedded database "
                                      "(Driver=SQLITE;Database=...) nor a PostgreSQL server "
                                      "(Driver=POSTGRESQL;host=...).").arg(paths.settingsFile));
    }
    paths.databaseFile = entries.value(QStringLiteral("Database")).trimmed();
    if (paths.databaseFile.isEmpty() || !QFileInfo(paths.databaseFile).isFile()) {
        throw EQvError(QStringLiteral("The database '%1' named by %2 does not exist.")
                           .arg(paths.databaseFile, paths.settingsFile));
    }
    return paths;
}

int migrateInstallation(const QString &folder)
{
    return repairInstallation(folder).versionBefore;
}

MigrationReport repairInstallation(const QString &folder, const QString &group)
{
    const InstallationPaths paths = findInstallation(folder);
    if (paths.onServer())
        return repairServerInstallation(paths, group);
    const InstallationModes modes = group.isEmpty() ? InstallationModes::of(paths.databaseFile)
                                                    : InstallationModes::forGroup(group);
    MigrationReport report;
    // Before the database opens: installations of older builds are open to all.
    // Then the database where the settings put it.
    report.modesFixed = applyToFolders(modes, paths.folder);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(paths.databaseFile + suffix))
            report.modesFixed << modes.apply(paths.databaseFile + suffix);
    }
    report.access = modes.description();

    AdminConnection connection(paths.databaseFile);
    report.versionBefore = schemaVersion(connection.database());
    report.repaired = missingSchemaObjects(connection.database());
    createOrMigrateSchema(connection.database());
    const QStringList stillMissing = missingSchemaObjects(connection.database());
    if (!stillMissing.isEmpty()) {
        throw EQvError(QStringLiteral("The database %1 still lacks %2 object(s) of the schema "
                                      "after the migration: %3")
                           .arg(paths.databaseFile)
                           .arg(stillMissing.size())
                           .arg(stillMissing.join(QStringLiteral(", "))));
    }
    return report;
}

} // namespace jl::admin
