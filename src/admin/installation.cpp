#include "installation.h"

#include "adminconnection.h"
#include "demo/bulkinsert.h"
#include "demo/demogenerator.h"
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

#include <sqlite3.h>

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

// Removes what a failed creation left behind, so that it can be tried again.
class CreationGuard
{
public:
    explicit CreationGuard(const InstallationPaths &paths) : m_paths(paths) {}
    ~CreationGuard()
    {
        if (m_kept)
            return;
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_paths.databaseFile + suffix);
        QFile::remove(m_paths.settingsFile);
        QFile::remove(QFileInfo(m_paths.settingsFile).dir().filePath(
            QStringLiteral("ErrorReporting.ini")));
    }
    void keep() { m_kept = true; }

private:
    InstallationPaths m_paths;
    bool m_kept = false;
};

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
    writeTextFile(QFileInfo(paths.settingsFile).dir().filePath(QStringLiteral("ErrorReporting.ini")),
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

namespace {

demo::DemoSize demoSize(const DemoOptions &options)
{
    if (options.entries < 0 || options.inmates < 0 || options.watches < 0)
        throw EQvError(QStringLiteral("The demo sizes must not be negative."));
    demo::DemoSize size;
    if (options.entries > 0)
        size.entries = options.entries;
    if (options.inmates > 0)
        size.inmates = options.inmates;
    if (options.watches > 0)
        size.watches = options.watches;
    return size;
}

// The load runs without a journal and with the secondary indexes dropped; the
// schema builder puts the indexes back afterwards, which is much faster than
// keeping them up to date row by row.
void loadDemo(AdminConnection &connection, const DemoOptions &options, const QString &serverKey)
{
    sqlite3 *db = connection.handle();
    QStringList indexes;
    {
        QSqlQuery query(connection.database());
        query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                  "AND name LIKE 'IX!_%' ESCAPE '!'"));
        while (query.next())
            indexes << query.value(0).toString();
    }
    for (const QString &name : indexes)
        connection.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
    for (const char *pragma : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF",
                               "PRAGMA cache_size=-262144", "PRAGMA temp_store=MEMORY"}) {
        demo::execRaw(db, pragma);
    }

    QDateTime now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    demo::DemoGenerator generator(db, options.seed, now, demoSize(options), serverKey);
    demo::execRaw(db, "BEGIN");
    try {
        generator.generate();
        demo::execRaw(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    createOrMigrateSchema(connection.database());
    demo::execRaw(db, "PRAGMA analysis_limit=1000");
    demo::execRaw(db, "ANALYZE");
}

} // namespace

InstallationPaths createDemoInstallation(const QString &folder, const DemoOptions &options)
{
    demoSize(options);  // refuse bad sizes before anything is made
    const InstallationPaths paths = createInstallation(folder);
    CreationGuard guard(paths);
    const QString serverKey = settings::IniFile::load(paths.settingsFile)
                                  .readString(QStringLiteral("Server"),
                                              QStringLiteral("ServerKey"), QString());
    {
        AdminConnection connection(paths.databaseFile);
        loadDemo(connection, options, serverKey);
    }
    guard.keep();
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
