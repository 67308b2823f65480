#include "settings_fakefilesystem.h"

#include "db/errors.h"
#include "db/settings/jailinifile.h"

#include <gtest/gtest.h>

using namespace jl::settings;

namespace {

class JailIniFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs.addFile("/srv/apps/Tessaryn.Cfg/JailConfig.Ini",
                   "[Formats]\nDateFormat=MM/dd/yyyy, ddd\nShowSeconds=0\nWidth=120\n");
        fs.addUnreadableFile("/srv/apps/Tessaryn.Cfg/JailBookUISettings.ini");
    }

    FakeFileSystem fs;
};

struct FolderCase
{
    const char *folder;
    const char *fileName;
};

TEST_F(JailIniFileTest, readsTheFileWhateverTheSpellingOfItsPath)
{
    const FolderCase cases[] = {{"/srv/apps/Tessaryn.Cfg/", "JailConfig.Ini"},
                                {"/srv/apps/Tessaryn.Cfg", "JailConfig.Ini"},
                                {"\\srv\\apps\\TESSARYN.CFG\\", "jailconfig.ini"}};
    for (const FolderCase &c : cases) {
        EXPECT_EQ(ReadJailIniFileStr(c.folder, c.fileName, "formats", "dateformat", "x", fs),
                  "MM/dd/yyyy, ddd")
            << c.folder;
        EXPECT_FALSE(ReadJailIniFileBol(c.folder, c.fileName, "Formats", "ShowSeconds", true, fs));
        EXPECT_EQ(ReadJailIniFileInt(c.folder, c.fileName, "Formats", "Width", 0, fs), 120);
        EXPECT_EQ(ReadJailIniFileInt(c.folder, c.fileName, "Formats", "DateFormat", 7, fs), 7);
    }
}

TEST_F(JailIniFileTest, missingFileGivesTheDefault)
{
    EXPECT_EQ(ReadJailIniFileStr("/srv/apps/Tessaryn.Cfg/", "Missing.ini", "S", "K", "d", fs),
              "d");
    EXPECT_TRUE(ReadJailIniFileBol("/nowhere/", "JailConfig.Ini", "S", "K", true, fs));
    EXPECT_EQ(ReadJailIniFileInt("/srv/apps/", "JailConfig.Ini", "S", "K", 5, fs), 5);
}

TEST_F(JailIniFileTest, unreadableFileIsAnError)
{
    EXPECT_THROW(ReadJailIniFileStr("/srv/apps/Tessaryn.Cfg/", "JailBookUISettings.ini", "S",
                                    "K", "d", fs),
                 ESettingsFileError);
}

} // namespace
