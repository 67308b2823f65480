#include "core/suite/jblib.h"
#include "core/ui/recordinginteraction.h"
#include "db/settings/qvconfiginfo.h"
#include "db/settings_fakefilesystem.h"
#include "support/tempinstallation.h"
#include "admin/adminconnection.h"

#include <gtest/gtest.h>

namespace {

TEST(JailIniReaders, AnUnreadableFileIsShownAndGivesTheDefault)
{
    ScopedRecordingInteraction ui;
    FakeFileSystem fs;
    const QString folder = "/srv/apps/Tessaryn.Cfg/";
    fs.addFile(folder + "JailConfig.Ini", "[Formats]\nShowSeconds=0\nWidth=120\nName=x\n");
    fs.addUnreadableFile(folder + "JailBookUISettings.ini");

    EXPECT_EQ(ReadJailIniFileStr(folder, "JailConfig.Ini", "Formats", "Name", "d", fs), "x");
    EXPECT_FALSE(ReadJailIniFileBol(folder, "JailConfig.Ini", "Formats", "ShowSeconds", true, fs));
    EXPECT_EQ(ReadJailIniFileInt(folder, "JailConfig.Ini", "Formats", "Width", 0, fs), 120);
    EXPECT_EQ(ReadJailIniFileInt(folder, "Missing.ini", "Formats", "Width", 9, fs), 9);
    EXPECT_TRUE(ui.prompts().isEmpty());

    const QString unreadable = "JailBookUISettings.ini";
    EXPECT_EQ(ReadJailIniFileStr(folder, unreadable, "S", "K", "d", fs), "d");
    EXPECT_TRUE(ReadJailIniFileBol(folder, unreadable, "S", "K", true, fs));
    EXPECT_EQ(ReadJailIniFileInt(folder, unreadable, "S", "K", 4, fs), 4);
    const QStringList shown = ui.texts();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].endsWith(" On: TfrmJBInmRecView.ReadJailIniFileStr()"));
    EXPECT_TRUE(shown[1].endsWith(" On: TfrmJBInmRecView.ReadJailIniFileBol()"));
    EXPECT_TRUE(shown[2].endsWith(" On: TfrmJBInmRecView.ReadJailIniFileInt()"));
    EXPECT_TRUE(shown[0].contains("JailBookUISettings.ini", Qt::CaseInsensitive))
        << shown[0].toStdString();
}

class RunningCountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        paths = install.create();
        setJailLibConfigInfoFactory([this] {
            auto config = TQvConfigInfo::forSettingsFile(paths.settingsFile);
            return std::unique_ptr<TQvCustomConfigInfo>(std::move(config));
        });
    }
    void TearDown() override { setJailLibConfigInfoFactory(nullptr); }

    void entry(const char *key, const char *facility, const char *dorm, double serialDay,
               const char *count)
    {
        install.connection().exec(
            QStringLiteral("INSERT INTO JBLOG (JAILLOGNO, FACICODE, DOORMSCODE, EntryDateTime, "
                           "RUNNINGCOUNT, UNIQUEKEY) VALUES ('%1', '%2', '%3', %4, %5, '%1')")
                .arg(key, facility, dorm).arg(serialDay).arg(count));
    }

    TempInstallation install;
    jl::admin::InstallationPaths paths;
};

TEST_F(RunningCountTest, TheNewestEntryOfTheDormGivesTheCount)
{
    ScopedRecordingInteraction ui;
    entry("A1", "MAIN", "D1", 46000.5, "12");
    entry("A2", "MAIN", "D1", 46001.25, "14");  // newest of MAIN/D1
    entry("A3", "MAIN", "D1", 45999.0, "3");
    entry("A4", "MAIN", "D2", 46002.0, "40");
    entry("A5", "ANNEX", "D1", 46003.0, "50");
    entry("A6", "MAIN", "D3", 46003.0, "NULL");

    const std::tuple<const char *, const char *, int> cases[] = {
        {"MAIN", "D1", 14}, {"MAIN", "D2", 40}, {"ANNEX", "D1", 50},
        {"MAIN", "D3", 0},  {"MAIN", "D9", 0},  {"O'HARE", "D1", 0},
    };
    for (const auto &[facility, dorm, count] : cases)
        EXPECT_EQ(GetLastJailLogRunningCountForSpecificFacilityDorm(facility, dorm), count)
            << facility << "/" << dorm;
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(RunningCountTest, AFailureIsShownAndCountsAsZero)
{
    ScopedRecordingInteraction ui;
    install.connection().exec("DROP TABLE JBLOG");
    EXPECT_EQ(GetLastJailLogRunningCountForSpecificFacilityDorm("MAIN", "D1"), 0);
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].endsWith(
        " On utJB_Lib - Funtion: GetLastJailLogRunningCountForSpecificFacilityDorm"));

    ui.clear();
    setJailLibConfigInfoFactory([]() -> std::unique_ptr<TQvCustomConfigInfo> {
        return TQvConfigInfo::forSettingsFile("/nowhere/Tessaryn.ini");  // throws: no file
    });
    EXPECT_EQ(GetLastJailLogRunningCountForSpecificFacilityDorm("MAIN", "D1"), 0);
    EXPECT_EQ(ui.texts().size(), 1);
}

TEST(HelpOpener, MakesTheJoinedPathTheHelpFileWhenAFolderIsGiven)
{
    QStringList opened;
    setHelpViewer([&opened](const QString &file) { opened << file; });
    OpenHelpContents("", "Morvantel_Booking.chm");
    EXPECT_TRUE(opened.isEmpty());
    OpenHelpContents("/srv/help", "Morvantel_Booking.chm");
    OpenHelpContents("/srv/help/", "Morvantel_Booking.chm");
    EXPECT_EQ(opened, QStringList({"/srv/help/Morvantel_Booking.chm",
                                   "/srv/help/Morvantel_Booking.chm"}));
    EXPECT_EQ(applicationHelpFile(), "/srv/help/Morvantel_Booking.chm");
    setHelpViewer(nullptr);
}

} // namespace
