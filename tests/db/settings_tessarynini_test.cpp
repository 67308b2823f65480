#include "settings_fakefilesystem.h"

#include "db/errors.h"
#include "db/settings/settingspaths.h"
#include "db/settings/tessarynini.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

const QString Program = QStringLiteral("/srv/apps/Tessaryn.App/Jail/jaillog");
const QString SettingsPath = QStringLiteral("/srv/apps/Tessaryn.Cfg/Tessaryn.ini");

const QByteArray FullFile = "[Paths]\n"
                            "HelpPath=/srv/help\n"
                            "LogPath=/var/log/jail\n"
                            "LibPath=Lib\n"
                            "[Paging]\n"
                            "Enabled=1\n"
                            "[Server]\n"
                            "ServerKey=K7\n"
                            "[DataProvider]\n"
                            "ConnStr=Provider=X;Integrated Security=SSPI;User ID=old\n";

class TessarynIniTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeFileSystem> fs = std::make_shared<FakeFileSystem>();

    std::unique_ptr<TTessarynIni> create(
        TTessarynIni::Initialization init = TTessarynIni::Initialization::Now)
    {
        return std::make_unique<TTessarynIni>(init, fs, Program);
    }
};

TEST_F(TessarynIniTest, readsTheSixEntriesOfTheFoundFile)
{
    fs->addFile(SettingsPath, FullFile);
    const auto ini = create();
    EXPECT_EQ(ini->tessarynIni(), SettingsPath);
    EXPECT_FALSE(ini->isMobile());
    EXPECT_EQ(ini->helpFilePath(), "/srv/help");
    EXPECT_EQ(ini->logFilePath(), "/var/log/jail");
    EXPECT_TRUE(ini->pagingEnabled());
    EXPECT_EQ(ini->serverKey(), "K7");
    EXPECT_EQ(ini->libPathUnexpanded(), "Lib");
    EXPECT_EQ(ini->libPath(), "/srv/apps/Tessaryn.Cfg/Lib");
    EXPECT_EQ(ini->connectionString(), "Provider=X;Integrated Security=SSPI;User ID=old");
}

TEST_F(TessarynIniTest, connectionStringCarriesTheOverlay)
{
    fs->addFile(SettingsPath, FullFile);
    const auto ini = create();
    ini->setConnectionStringOverlay("User ID=abc;Integrated Security=");
    EXPECT_EQ(ini->connectionString(), "Provider=X;User ID=abc");
}

TEST_F(TessarynIniTest, mobileFileBesideProgramIsTheSettingsFile)
{
    fs->addFile("/srv/apps/Tessaryn.App/Jail/Pellimar.ini",
                "[DataProvider]\nConnStr=Provider=Mobile\n");
    fs->addFile(SettingsPath, FullFile);
    const auto ini = create();
    EXPECT_TRUE(ini->isMobile());
    EXPECT_EQ(ini->tessarynIni(), "/srv/apps/Tessaryn.App/Jail/Pellimar.ini");
    EXPECT_EQ(ini->connectionString(), "Provider=Mobile");
}

TEST_F(TessarynIniTest, missingConnectionStringNamesTheFullPathAndKeepsEarlierValues)
{
    for (const QByteArray &content :
         {QByteArray("[Paths]\nHelpPath=/h\n[Server]\nServerKey=K1\n"),
          QByteArray("[Server]\nServerKey=K1\n[DataProvider]\nConnStr=   \n")}) {
        fs->addFile(SettingsPath, content);
        const auto ini = create(TTessarynIni::Initialization::Deferred);
        try {
            ini->initialize();
            FAIL() << "no error";
        } catch (const ESettingsFileError &e) {
            EXPECT_EQ(e.message(), "Database connection information not found in "
                                   "/srv/apps/Tessaryn.Cfg/Tessaryn.ini (DataProvider.ConnStr)");
        }
        EXPECT_EQ(ini->serverKey(), "K1");
    }
}

TEST_F(TessarynIniTest, noSettingsFileFailsTheConstruction)
{
    try {
        create();
        FAIL() << "no error";
    } catch (const ESettingsFileError &e) {
        EXPECT_EQ(e.message(), "Tessaryn.ini not found.");
    }
}

TEST_F(TessarynIniTest, overrideSettingsSkipsReadingUntilSwitchedBack)
{
    fs->addFile(SettingsPath, "[Server]\nServerKey=K1\n");  // no connection string
    const auto ini = create(TTessarynIni::Initialization::Deferred);
    ini->setOverrideSettings(true);
    ini->initialize();
    EXPECT_EQ(ini->tessarynIni(), SettingsPath);
    EXPECT_EQ(ini->serverKey(), "");

    ini->setConnectionString("Driver=SQLITE;Database=/x.db");
    ini->setServerKey("HOST");
    EXPECT_EQ(ini->connectionString(), "Driver=SQLITE;Database=/x.db");

    fs->addFile(SettingsPath, FullFile);
    ini->setOverrideSettings(false);
    EXPECT_EQ(ini->serverKey(), "K7");
    EXPECT_EQ(ini->connectionString(), "Provider=X;Integrated Security=SSPI;User ID=old");
}

TEST_F(TessarynIniTest, overrideIniFileNameLetsTheOwnerNameTheFile)
{
    fs->addFile(SettingsPath, FullFile);
    fs->addFile("/home/officer/Training.INI", "[DataProvider]\nConnStr=Provider=Training\n");
    const auto ini = create(TTessarynIni::Initialization::Deferred);
    ini->setOverrideIniFileName(true);
    ini->setTessarynIni("training.ini"); // current folder, any case
    EXPECT_EQ(ini->tessarynIni(), "/home/officer/Training.INI");
    EXPECT_EQ(ini->connectionString(), "Provider=Training");

    try {
        ini->setTessarynIni("/nowhere/Tessaryn.ini");
        FAIL() << "no error";
    } catch (const ESettingsFileError &e) {
        EXPECT_EQ(e.message(), "File not found: '/nowhere/Tessaryn.ini'");
    }

    // Switching back searches and reads again.
    ini->setOverrideIniFileName(false);
    EXPECT_EQ(ini->tessarynIni(), SettingsPath);
    EXPECT_EQ(ini->serverKey(), "K7");
}

TEST_F(TessarynIniTest, settingsFileCannotBeNamedWithoutOverride)
{
    fs->addFile(SettingsPath, FullFile);
    const auto ini = create();
    try {
        ini->setTessarynIni(SettingsPath);
        FAIL() << "no error";
    } catch (const ESettingsFileError &) {
        FAIL() << "wrong kind of error";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), "Cannot set TessarynIni when OverrideIniFileName is False");
    }
}

struct GuardedSetter
{
    const char *property;
    std::function<void(TTessarynIni &)> set;
    std::function<bool(const TTessarynIni &)> wasSet;
};

void PrintTo(const GuardedSetter &c, std::ostream *os)
{
    *os << c.property;
}

class GuardedSetterTest : public ::testing::TestWithParam<GuardedSetter>
{};

TEST_P(GuardedSetterTest, needsOverrideSettings)
{
    auto fs = std::make_shared<FakeFileSystem>();
    fs->addFile(SettingsPath, FullFile);
    TTessarynIni ini(TTessarynIni::Initialization::Now, fs, Program);
    try {
        GetParam().set(ini);
        FAIL() << "no error";
    } catch (const ESettingsFileError &) {
        FAIL() << "wrong kind of error";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot set %1 when OverrideSettings is False")
                                   .arg(GetParam().property));
    }
    EXPECT_FALSE(GetParam().wasSet(ini));

    ini.setOverrideSettings(true);
    GetParam().set(ini);
    EXPECT_TRUE(GetParam().wasSet(ini));
}

INSTANTIATE_TEST_SUITE_P(
    Properties, GuardedSetterTest,
    ::testing::Values(
        GuardedSetter{"ConnectionString", [](TTessarynIni &i) { i.setConnectionString("A=1"); },
                      [](const TTessarynIni &i) { return i.connectionString() == "A=1"; }},
        GuardedSetter{"HelpFilePath", [](TTessarynIni &i) { i.setHelpFilePath("/h"); },
                      [](const TTessarynIni &i) { return i.helpFilePath() == "/h"; }},
        GuardedSetter{"IsMobile", [](TTessarynIni &i) { i.setIsMobile(true); },
                      [](const TTessarynIni &i) { return i.isMobile(); }},
        GuardedSetter{"LogFilePath", [](TTessarynIni &i) { i.setLogFilePath("/l"); },
                      [](const TTessarynIni &i) { return i.logFilePath() == "/l"; }},
        GuardedSetter{"PagingEnabled", [](TTessarynIni &i) { i.setPagingEnabled(false); },
                      [](const TTessarynIni &i) { return !i.pagingEnabled(); }},
        GuardedSetter{"ServerKey", [](TTessarynIni &i) { i.setServerKey("S"); },
                      [](const TTessarynIni &i) { return i.serverKey() == "S"; }},
        GuardedSetter{"LibPathUnexpanded", [](TTessarynIni &i) { i.setLibPathUnexpanded("L"); },
                      [](const TTessarynIni &i) { return i.libPathUnexpanded() == "L"; }}),
    [](const ::testing::TestParamInfo<GuardedSetter> &info) { return info.param.property; });

struct LibPathCase
{
    const char *name;
    const char *settingsFile;
    const char *lib;
    const char *expected;
};

void PrintTo(const LibPathCase &c, std::ostream *os)
{
    *os << c.name;
}

class LibPathTest : public ::testing::TestWithParam<LibPathCase>
{};

TEST_P(LibPathTest, expandsAgainstTheSettingsFile)
{
    auto fs = std::make_shared<FakeFileSystem>();
    fs->addMount("/mnt/d", "ext4", jl::settings::MountKind::Fixed);
    TTessarynIni ini(TTessarynIni::Initialization::Deferred, fs, Program);
    ini.setOverrideSettings(true);
    ini.setOverrideIniFileName(true);
    fs->addFile(GetParam().settingsFile);
    ini.setTessarynIni(GetParam().settingsFile);
    ini.setLibPathUnexpanded(GetParam().lib);
    EXPECT_EQ(ini.GetLibPath(), QString(GetParam().expected));
    EXPECT_EQ(ini.libPath(), QString(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LibPathTest,
    ::testing::Values(
        LibPathCase{"RelativeBesideTheFile", "/srv/cfg/Tessaryn.ini", "Lib", "/srv/cfg/Lib"},
        LibPathCase{"RelativeResolved", "/srv/cfg/Tessaryn.ini", "..\\Shared/./Lib\\",
                    "/srv/Shared/Lib"},
        LibPathCase{"RootedOnTheFilesDrive", "/mnt/d/Tessaryn.Cfg/Tessaryn.ini", "\\Lib",
                    "/mnt/d/Lib"},
        LibPathCase{"RootedOnTheRootDrive", "/srv/cfg/Tessaryn.ini", "\\Lib", "/Lib"},
        LibPathCase{"AbsoluteUnchanged", "/srv/cfg/Tessaryn.ini", "/opt/lib/../Lib",
                    "/opt/lib/../Lib"},
        LibPathCase{"DriveLetterUnchanged", "/srv/cfg/Tessaryn.ini", "X:\\Lib", "X:\\Lib"},
        LibPathCase{"NetworkPathUnchanged", "/srv/cfg/Tessaryn.ini", "\\\\srv\\lib",
                    "\\\\srv\\lib"}),
    [](const ::testing::TestParamInfo<LibPathCase> &info) { return info.param.name; });

// The examples written the Windows way still expand as text.
struct WindowsLibPathCase
{
    const char *settingsFile;
    const char *lib;
    const char *expected;
};

void PrintTo(const WindowsLibPathCase &c, std::ostream *os)
{
    *os << c.lib << " beside " << c.settingsFile;
}

class WindowsFormLibPathTest : public ::testing::TestWithParam<WindowsLibPathCase>
{};

TEST_P(WindowsFormLibPathTest, expandsAsText)
{
    const WindowsLibPathCase &c = GetParam();
    EXPECT_EQ(jl::settings::expandLibPath(c.lib, c.settingsFile, {}, "/home/officer"),
              QString(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsFormLibPathTest,
    ::testing::Values(
        WindowsLibPathCase{"\\\\srv\\cfg\\Tessaryn.ini", "Lib", "\\\\srv\\cfg\\Lib"},
        WindowsLibPathCase{"D:\\Tessaryn.Cfg\\Tessaryn.ini", "\\Lib", "D:\\Lib"},
        WindowsLibPathCase{"D:\\Tessaryn.Cfg\\Tessaryn.ini", "X:\\Lib", "X:\\Lib"},
        WindowsLibPathCase{"\\\\srv\\cfg\\Tessaryn.Cfg\\Tessaryn.ini", "\\Lib",
                           "\\\\srv\\cfg\\Lib"},
        WindowsLibPathCase{"\\\\srv\\cfg\\Tessaryn.ini", "..\\..\\Lib", "\\\\srv\\cfg\\Lib"},
        WindowsLibPathCase{"D:\\Tessaryn.Cfg\\Tessaryn.ini", "Lib\\.\\x\\..",
                           "D:\\Tessaryn.Cfg\\Lib"}));

} // namespace
