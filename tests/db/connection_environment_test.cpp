// A database or settings file the installation got wrong is a configuration
// error naming the file and the cause, never a database fault to report.

#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"
#include "db/settings/qvconfiginfo.h"
#include "support/tempdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A settings file whose connection string leads to the given database file.
QString settingsFor(const QTemporaryDir &dir, const QString &databaseFile)
{
    const QString path = dir.filePath("Tessaryn.Cfg/Tessaryn.ini");
    writeFile(path, "[DataProvider]\nConnStr=Driver=SQLITE;Database="
                        + databaseFile.toUtf8() + "\n");
    return path;
}

struct EnvironmentCase
{
    const char *name;
    // Lays out the case in the folder; answers the file the message must name.
    std::function<QString(const QTemporaryDir &)> prepare;
    // How the program meets it: opens a connection or looks a program up.
    bool throughSettings;
    QString cause;
};

class ConfigurationErrors : public ::testing::TestWithParam<EnvironmentCase>
{};

TEST_P(ConfigurationErrors, NameTheFileAndTheCause)
{
    const EnvironmentCase &c = GetParam();
    QTemporaryDir dir;
    const QString file = c.prepare(dir);
    const QString database = dir.filePath("Data/jaillog.db");
    try {
        if (c.throughSettings) {
            const auto config = TQvConfigInfo::forSettingsFile(settingsFor(dir, database));
            config->GetConnectString("JAIL");
        } else {
            TQvSQLDatabase db;
            db.setConnectString("Driver=SQLITE;Database=" + database);
            db.open();
        }
        ADD_FAILURE() << "no error";
    } catch (const EConfigurationError &e) {
        EXPECT_TRUE(e.message().contains("'" + file + "'")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(c.cause)) << e.message().toStdString();
    }
}

QString emptyFile(const QTemporaryDir &dir)
{
    writeFile(dir.filePath("Data/jaillog.db"), {});
    return dir.filePath("Data/jaillog.db");
}

QString textFile(const QTemporaryDir &dir)
{
    writeFile(dir.filePath("Data/jaillog.db"), "Officer roster, typed by hand.\n");
    return dir.filePath("Data/jaillog.db");
}

QString missingFile(const QTemporaryDir &dir)
{
    QDir().mkpath(dir.filePath("Data"));
    return dir.filePath("Data/jaillog.db");
}

// An SQLite database of some other program: no ConnectLib.
QString foreignDatabase(const QTemporaryDir &dir)
{
    TempDatabase other({"CREATE TABLE Recipes (Name TEXT)"});
    QDir().mkpath(dir.filePath("Data"));
    EXPECT_TRUE(QFile::copy(other.file(), dir.filePath("Data/jaillog.db")));
    return dir.filePath("Data/jaillog.db");
}

QString aFolder(const QTemporaryDir &dir)
{
    QDir().mkpath(dir.filePath("Data/jaillog.db"));
    return dir.filePath("Data/jaillog.db");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigurationErrors,
    ::testing::Values(
        EnvironmentCase{"ZeroLengthDatabase", emptyFile, false, "is empty (0 bytes)"},
        EnvironmentCase{"ZeroLengthDatabaseThroughTheSettingsFile", emptyFile, true,
                        "is empty (0 bytes)"},
        EnvironmentCase{"TextFileAsDatabase", textFile, false,
                        "is not a database of this program: it is not an SQLite"},
        EnvironmentCase{"MissingDatabase", missingFile, false, "does not exist"},
        EnvironmentCase{"MissingDatabaseThroughTheSettingsFile", missingFile, true,
                        "does not exist"},
        EnvironmentCase{"FolderInsteadOfDatabase", aFolder, false, "it is not a file"},
        EnvironmentCase{"SomeOtherProgramsDatabase", foreignDatabase, true,
                        "has no ConnectLib table"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ConfigurationErrorsOfTheSettingsFile, MissingOrUnreadableNamesIt)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("Tessaryn.Cfg/Tessaryn.ini");
    const QString folder = dir.filePath("Other/Tessaryn.ini");
    QDir().mkpath(folder);
    for (const QString &path : {missing, folder}) {
        try {
            TQvConfigInfo::forSettingsFile(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const EConfigurationError &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }
}

// --- environments that need their own mounts ---------------------------------

struct ProcessRun
{
    int exitCode = -1;
    QString err;
};

// Runs a shell script in a mount namespace of its own, so what it mounts goes
// when it ends. Arguments: $1 the data folder, $2 the database file, $3 a spare
// folder, $4 jaillog-db, $5 the installation.
ProcessRun inOwnMounts(const QString &script, const QStringList &arguments)
{
    QProcess process;
    process.start("unshare", QStringList{"--mount", "--propagation", "private", "sh", "-ec",
                                         script, "sh"} + arguments);
    ProcessRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

bool canMount()
{
    return inOwnMounts("mount -t tmpfs tmpfs \"$1\"", {QDir::tempPath()}).exitCode == 0;
}

class MountedEnvironments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Root ignores permission bits; only a read-only or full mount shows these.
        if (!canMount())
            GTEST_SKIP() << "needs mount namespaces (unshare --mount)";
        QProcess init;
        init.start(JL_JAILLOG_DB, {"init", m_dir.filePath("inst")});
        ASSERT_TRUE(init.waitForFinished(60000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
    }

    QString dataFolder() const { return m_dir.filePath("inst/Data"); }
    QString database() const { return m_dir.filePath("inst/Data/jaillog.db"); }

    ProcessRun sql(const QString &preparation)
    {
        return inOwnMounts(preparation + "\nexec \"$4\" sql \"$5\" JAIL 'SELECT 1 AS N'",
                           {dataFolder(), database(), m_dir.filePath("spare"), JL_JAILLOG_DB,
                            m_dir.filePath("inst")});
    }

    QTemporaryDir m_dir;
};

// The database file can be written, its folder cannot: no journal files.
TEST_F(MountedEnvironments, ReadOnlyFolderNamesTheFolder)
{
    const ProcessRun run = sql("mkdir -p \"$3\" && cp \"$2\" \"$3/jaillog.db\"\n"
                        "mount --bind \"$1\" \"$1\"\n"
                        "mount -o remount,bind,ro \"$1\"\n"
                        "mount --bind \"$3/jaillog.db\" \"$2\"");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("The folder '" + dataFolder() + "' of the database file '"
                                 + database() + "' is read-only"))
        << run.err.toStdString();
}

TEST_F(MountedEnvironments, FullDiskNamesTheDatabaseFile)
{
    const ProcessRun run = sql("mkdir -p \"$3\" && cp -a \"$1/.\" \"$3/\"\n"
                        "mount -t tmpfs -o size=4m tmpfs \"$1\"\n"
                        "cp -a \"$3/.\" \"$1/\"\n"
                        "dd if=/dev/zero of=\"$1/filler\" bs=4k 2>/dev/null || true");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("The disk holding the database file '" + database()
                                 + "' is full"))
        << run.err.toStdString();
}

} // namespace
