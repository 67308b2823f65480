#include "installation.h"

#include "adminconnection.h"
#include "installationbuild.h"
#include "demo/bulkinsert.h"
#include "demo/demogenerator.h"
#include "demo/demologins.h"
#include "demo/demosound.h"
#include "postgres/pgadminconnection.h"
#include "postgres/postgrescopy.h"
#include "postgres/postgresschema.h"
#include "schemabuilder.h"

#include "db/errors.h"
#include "db/settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>


namespace jl::admin {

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

// The load runs without a journal and with the secondary indexes and the
// triggers dropped; the schema builder puts them back afterwards and sets the
// derived columns, which is much faster than keeping them up to date row by row.
void loadDemo(AdminConnection &connection, const DemoOptions &options, const QString &serverKey)
{
    sqlite3 *db = connection.handle();
    QStringList drops;
    {
        const auto query = connection.query(
            QStringLiteral("SELECT type, name FROM sqlite_master WHERE "
                           "(type = 'index' AND name LIKE 'IX!_%' ESCAPE '!') OR "
                           "(type = 'trigger' AND name LIKE 'TR!_%' ESCAPE '!')"));
        while (query->next())
            drops << QStringLiteral("DROP %1 \"%2\"").arg(query->text(0).toUpper(), query->text(1));
    }
    for (const QString &drop : drops)
        connection.exec(drop);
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
        try {
            connection.exec(QStringLiteral("ROLLBACK"));
        } catch (const EDatabaseError &) {
            // The load's own failure is the one to report.
        }
        throw;
    }
    // Also writes the planner's statistics of the loaded jail.
    createOrMigrateSchema(connection.database());
}

// The warning sound lies in the installation's program folder. The setting
// names it by its full path, as the program started from a build folder looks
// for a relative name beside itself, not in the installation.
void writeWarningSound(const QString &stagedFolder)
{
    QSaveFile file(stagedFolder + QStringLiteral("/Tessaryn.App/WatchWarning.wav"));
    const QByteArray wave = demo::warningSoundWave();
    if (!file.open(QIODevice::WriteOnly) || file.write(wave) != wave.size() || !file.commit()) {
        throw EQvError(QStringLiteral("Could not write the file '%1': %2")
                           .arg(file.fileName(), file.errorString()));
    }
}

void installWarningSound(AdminConnection &connection, const QString &stagedFolder,
                         const QString &finalFolder)
{
    const QString name = QStringLiteral("Tessaryn.App/WatchWarning.wav");
    writeWarningSound(stagedFolder);
    try {
        const auto update = connection.database().prepare(
            QStringLiteral("UPDATE SharedINI SET VariableValue = ?1 WHERE VariableGroup = "
                           "'JailLog' AND VariableId = 'WatchExpireWarningSound'"));
        update->bindText(1, finalFolder + QLatin1Char('/') + name);
        update->run();
    } catch (const jl::db::EEngineError &error) {
        throw EDatabaseError(QStringLiteral("Could not set the warning sound: %1")
                                 .arg(error.engineText()));
    }
}

QString serverKeyOf(const InstallationPaths &staged)
{
    return settings::IniFile::load(staged.settingsFile)
        .readString(QStringLiteral("Server"), QStringLiteral("ServerKey"), QString());
}

// The server's hashes are its own: the demo users get theirs from the
// passwords the demo documents.
pg::CopyOptions demoPasswords()
{
    QHash<QString, QString> passwords;
    for (const auto &login : demo::demoLogins())
        passwords.insert(QString::fromStdString(login.userName).toUpper(),
                         QString::fromStdString(login.password));
    pg::CopyOptions options;
    options.passwordOf = [passwords](const QString &userName) -> std::optional<QString> {
        const auto found = passwords.constFind(userName.trimmed().toUpper());
        if (found == passwords.constEnd())
            return std::nullopt;
        return *found;
    };
    return options;
}

// The same demo as an embedded installation gets, generated into a file in the
// staging folder, copied to the server and deleted.
void loadServerDemo(const InstallationPaths &staged, pg::AdminConnection &conn,
                    const DemoOptions &options, const QString &finalFolder)
{
    const QString file = staged.folder + QStringLiteral("/.demo-staging.db");
    auto removeFile = [&file] {
        for (const QString &suffix : {QString(), QStringLiteral("-journal"),
                                      QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(file + suffix);
    };
    try {
        createEmbeddedDatabase(file);
        {
            AdminConnection connection(file);
            loadDemo(connection, options, serverKeyOf(staged));
        }
        pg::copyEmbeddedDatabase(file, conn, demoPasswords());
    } catch (...) {
        removeFile();
        throw;
    }
    removeFile();
    const QString sound = finalFolder + QStringLiteral("/Tessaryn.App/WatchWarning.wav");
    writeWarningSound(staged.folder);
    conn.exec(QStringLiteral("UPDATE %1.sharedini SET variablevalue = $1 WHERE variablegroup = "
                             "'JailLog' AND variableid = 'WatchExpireWarningSound'")
                  .arg(QString::fromLatin1(pg::kSchemaName)),
              {sound});
}

} // namespace

InstallationPaths createDemoInstallation(const QString &folder, const DemoOptions &options)
{
    demoSize(options);  // refuse bad sizes before anything is made
    if (!options.postgres.isEmpty()) {
        const QString finalFolder = QDir::cleanPath(QDir(folder).absolutePath());
        return buildServerInstallation(
            folder, options.group, options.postgres,
            [&](const InstallationPaths &staged, pg::AdminConnection &conn) {
                loadServerDemo(staged, conn, options, finalFolder);
            });
    }
    return buildInstallation(folder, options.group, [&](const InstallationPaths &staged) {
        const QString serverKey = settings::IniFile::load(staged.settingsFile)
                                      .readString(QStringLiteral("Server"),
                                                  QStringLiteral("ServerKey"), QString());
        AdminConnection connection(staged.databaseFile);
        loadDemo(connection, options, serverKey);
        installWarningSound(connection, staged.folder,
                            QDir::cleanPath(QDir(folder).absolutePath()));
    });
}

} // namespace jl::admin
