#include "installation.h"

#include "adminconnection.h"
#include "creationguard.h"
#include "schemabuilder.h"

#include "db/errors.h"
#include "db/settings/connectionstring.h"
#include "db/settings/inifile.h"
#include "db/uniqueid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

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

QString settingsFileText(const QString &folder, const QString &databaseFile,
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
        .arg(folder, connectionString(databaseFile, QStringLiteral("CFG")),
             helpFolderOf(folder), logFolderOf(folder), serverKey);
}

// Crash reports of a local installation stay on the workstation.
QString errorReportingText()
{
    return QStringLiteral("[ErrorReporting]\nMethod=0\n");
}

void insertConnectLibRows(AdminConnection &connection, const QString &folder,
                          const QString &databaseFile)
{
    QSqlQuery insert(connection.database());
    insert.prepare(QStringLiteral(
        "INSERT INTO ConnectLib (ProgramID, ConnString, HelpFile, LogFile, UseInitial, "
        "UNIQUEKEY) VALUES (?, ?, ?, ?, 0, ?)"));
    for (const QString &id : installationProgramIds()) {
        insert.addBindValue(id);
        insert.addBindValue(connectionString(databaseFile, id));
        insert.addBindValue(helpFolderOf(folder));
        insert.addBindValue(logFolderOf(folder));
        insert.addBindValue(NewUniqueKey());
        if (!insert.exec()) {
            throw EDatabaseError(QStringLiteral("Could not register the program ID %1: %2")
                                     .arg(id, insert.lastError().text()));
        }
    }
}

InstallationPaths createFiles(const QString &folder)
{
    const QString root = absoluteFolder(folder);
    checkUsableFolder(root);

    InstallationPaths paths;
    paths.folder = root;
    paths.settingsFile = root + QLatin1Char('/') + kSettingsFolder + QLatin1Char('/')
                         + kSettingsFile;
    paths.databaseFile = databaseFileOf(root);
    for (const QString &existing : {paths.databaseFile, paths.settingsFile}) {
        if (QFileInfo::exists(existing)) {
            throw EQvError(QStringLiteral("'%1' already holds an installation (%2 exists); it "
                                          "is left as it is. Choose another folder.")
                               .arg(root, existing));
        }
    }

    for (const QString &sub : {kSettingsFolder, kProgramFolder, QStringLiteral("Data"),
                               QStringLiteral("Help"), QStringLiteral("Logs")}) {
        makeFolder(root + QLatin1Char('/') + sub);
    }

    CreationGuard guard(paths);
    {
        AdminConnection connection(paths.databaseFile, AdminConnection::Mode::Create);
        createOrMigrateSchema(connection.database());
        connection.exec(QStringLiteral("BEGIN"));
        insertConnectLibRows(connection, root, paths.databaseFile);
        connection.exec(QStringLiteral("COMMIT"));
    }
    writeTextFile(paths.settingsFile, settingsFileText(root, paths.databaseFile, NewUniqueKey()));
    const QDir settingsFolder = QFileInfo(paths.settingsFile).dir();
    writeTextFile(settingsFolder.filePath(QStringLiteral("ErrorReporting.ini")),
                  errorReportingText());
    guard.keep();
    return paths;
}

} // namespace

QStringList installationProgramIds()
{
    return {QStringLiteral("CFG"),    QStringLiteral("EMPMAST"), QStringLiteral("USERACCESS"),
            QStringLiteral("CAD"),    QStringLiteral("MCT_WEB"), QStringLiteral("OFFENSE"),
            QStringLiteral("JAIL"),   QStringLiteral("MNI"),     QStringLiteral("QVADMIN")};
}

InstallationPaths createInstallation(const QString &folder)
{
    try {
        return createFiles(folder);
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
    InstallationPaths paths;
    paths.folder = root;
    paths.settingsFile = root + QLatin1Char('/') + kSettingsFolder + QLatin1Char('/')
                         + kSettingsFile;
    if (!QFileInfo::exists(paths.settingsFile)) {
        throw EQvError(QStringLiteral("'%1' holds no installation: %2 does not exist.")
                           .arg(root, paths.settingsFile));
    }
    const auto settings = settings::IniFile::load(paths.settingsFile);
    const QString connStr = settings.readString(QStringLiteral("DataProvider"),
                                                QStringLiteral("ConnStr"), QString());
    const auto entries = settings::ConnectionString::parse(connStr);
    if (entries.value(QStringLiteral("Driver")).trimmed().compare(
            QLatin1String("SQLITE"), Qt::CaseInsensitive) != 0) {
        throw EQvError(QStringLiteral("The settings file %1 does not name an embedded database "
                                      "(Driver=SQLITE;Database=...).").arg(paths.settingsFile));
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
    const InstallationPaths paths = findInstallation(folder);
    AdminConnection connection(paths.databaseFile);
    const int before = schemaVersion(connection.database());
    createOrMigrateSchema(connection.database());
    return before;
}

} // namespace jl::admin
