#include "support/tempinstallation.h"

#include "admin/adminconnection.h"
#include "admin/installation.h"
#include "admin/schemabuilder.h"
#include "db/errors.h"
#include "db/schema/schemadef.h"
#include "db/settings/inifile.h"
#include "db/settings/qvconfiginfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using jl::admin::InstallationPaths;

namespace {

TEST(Installation, LaysOutSettingsDatabaseAndFolders)
{
    TempInstallation installation;
    const InstallationPaths paths = installation.create();
    const QString root = installation.folder();

    EXPECT_EQ(paths.folder, root);
    EXPECT_EQ(paths.settingsFile, root + QStringLiteral("/Tessaryn.Cfg/Tessaryn.ini"));
    EXPECT_EQ(paths.databaseFile, root + QStringLiteral("/Data/jaillog.db"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Tessaryn.App")).isDir());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Help")).isDir());

    const auto settings = jl::settings::IniFile::load(paths.settingsFile);
    EXPECT_EQ(settings.readString(QStringLiteral("DataProvider"), QStringLiteral("ConnStr"), {}),
              QStringLiteral("Driver=SQLITE;Database=%1;Initial Catalog=CFG")
                  .arg(paths.databaseFile));
    EXPECT_EQ(settings.readString(QStringLiteral("Paths"), QStringLiteral("HelpPath"), {}),
              root + QStringLiteral("/Help/"));
    static const QRegularExpression key(QStringLiteral("^[0-9A-Za-z{|]{22}$"));
    EXPECT_TRUE(key.match(settings.readString(QStringLiteral("Server"),
                                              QStringLiteral("ServerKey"), {}))
                    .hasMatch());

    jl::admin::AdminConnection &connection = installation.connection();
    EXPECT_EQ(jl::admin::schemaVersion(connection.database()),
              jl::schema::currentSchema().version);
}

// The program, started from the installation's program folder, finds the
// settings file by its own search and every connection string by program ID,
// spelled as the program's modules spell them.
TEST(Installation, ProgramInItsFolderFindsEveryProgramId)
{
    TempInstallation installation;
    const InstallationPaths paths = installation.create();

    TQvConfigInfo config(TTessarynIni::Initialization::Now, nullptr,
                         installation.folder() + QStringLiteral("/Tessaryn.App/jaillog"));
    EXPECT_EQ(QFileInfo(config.tessarynIni()).canonicalFilePath(),
              QFileInfo(paths.settingsFile).canonicalFilePath());

    const char *const spellings[] = {"Cfg", "CFG", "EmpMast", "EMPMAST", "UserAccess", "CAD",
                                     "MCT_WEB", "OFFENSE", "JAIL", "MNI", "qvadmin"};
    for (const char *id : spellings) {
        const QString catalog = QString::fromLatin1(id).toUpper();
        EXPECT_EQ(config.GetConnectString(QLatin1String(id)),
                  QStringLiteral("Driver=SQLITE;Database=%1;Initial Catalog=%2")
                      .arg(paths.databaseFile, catalog))
            << id;
        EXPECT_EQ(config.GetHelpPath(QLatin1String(id)),
                  installation.folder() + QStringLiteral("/Help/"));
    }
    QStringList programs;
    config.GetProgramList(programs);
    QStringList expected = jl::admin::installationProgramIds();
    expected.sort();
    EXPECT_EQ(programs, expected);
}

TEST(Installation, KeepsAnExistingInstallation)
{
    TempInstallation installation;
    const InstallationPaths paths = installation.create();
    const QByteArray settingsBefore = [&] {
        QFile file(paths.settingsFile);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    installation.scalar(QStringLiteral("INSERT INTO SharedINI (VariableGroup, VariableId, "
                                       "UniqueKey) VALUES ('G', 'I', 'K')"));

    try {
        jl::admin::createInstallation(installation.folder());
        FAIL() << "no error";
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().contains(paths.databaseFile)) << e.what();
    }
    QFile file(paths.settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), settingsBefore);
    EXPECT_EQ(installation.scalar(QStringLiteral("SELECT COUNT(*) FROM SharedINI")).toInt(), 1);
}

TEST(Installation, RefusesFoldersThatCannotWork)
{
    QTemporaryDir dir;
    const QString bad[] = {
        QString(),
        dir.filePath(QStringLiteral("semi;colon")),
        dir.filePath(QStringLiteral("Tessaryn.App/inside")),
    };
    for (const QString &folder : bad) {
        EXPECT_THROW(jl::admin::createInstallation(folder), EQvError) << folder.toStdString();
        if (!folder.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
        }
    }
}

TEST(Installation, MigrationNeedsAnInstallation)
{
    QTemporaryDir dir;
    try {
        jl::admin::migrateInstallation(dir.path());
        FAIL() << "no error";
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().contains(dir.path())) << e.what();
    }

    TempInstallation installation;
    installation.create();
    EXPECT_EQ(jl::admin::migrateInstallation(installation.folder()),
              jl::schema::currentSchema().version);
}

} // namespace
