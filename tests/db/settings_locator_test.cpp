#include "settings_fakefilesystem.h"

#include "db/errors.h"
#include "db/settings/settingslocator.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using jl::settings::LocateSettingsFile;
using jl::settings::LocateSettingsFolder;
using jl::settings::MountKind;
using jl::settings::MountPoint;

namespace {

MountPoint mount(const char *path, const char *type, MountKind kind)
{
    return {QString::fromLatin1(path), QString::fromLatin1(type), QStringLiteral("/dev/x"), kind};
}

// A workstation with a local disk, a USB stick, a CD, a RAM disk, a second disk and
// a network share, in that mount order.
void workstationMounts(FakeFileSystem &fs)
{
    fs.setMounts({mount("/", "ext4", MountKind::Fixed),
                  mount("/proc", "proc", MountKind::NoDrive),
                  mount("/media/usb", "vfat", MountKind::Removable),
                  mount("/mnt/cdrom", "iso9660", MountKind::Optical),
                  mount("/run", "tmpfs", MountKind::Ram),
                  mount("/mnt/e", "xfs", MountKind::Fixed),
                  mount("/net/share", "nfs4", MountKind::Network)});
}

struct LocateCase
{
    const char *name;
    QString program;
    QStringList files;
    QString expected = {}; // empty: the error below is expected
    QString error = {};
    std::function<void(FakeFileSystem &)> setup = nullptr;
};

void PrintTo(const LocateCase &c, std::ostream *os)
{
    *os << c.name;
}

class LocateSettingsFileTest : public ::testing::TestWithParam<LocateCase>
{};

TEST_P(LocateSettingsFileTest, findsTheFileOrFailsWithTheUsersMessage)
{
    const LocateCase &c = GetParam();
    FakeFileSystem fs;
    workstationMounts(fs);
    for (const QString &file : c.files)
        fs.addFile(file);
    if (c.setup)
        c.setup(fs);

    if (c.error.isEmpty()) {
        EXPECT_EQ(LocateSettingsFile(c.program, fs), c.expected);
    } else {
        try {
            const QString found = LocateSettingsFile(c.program, fs);
            FAIL() << "found " << found.toStdString();
        } catch (const ESettingsFileError &e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
}

const QString AppProgram = QStringLiteral("/srv/apps/Tessaryn.App/Jail/jaillog");
const QString AppSettings = QStringLiteral("/srv/apps/Tessaryn.Cfg/Tessaryn.ini");
const QString RootSettings = QStringLiteral("/Tessaryn.Cfg/Tessaryn.ini");

INSTANTIATE_TEST_SUITE_P(
    Search, LocateSettingsFileTest,
    ::testing::Values(
        LocateCase{"MobileFileBesideProgramWinsOverEverything", AppProgram,
                   {"/srv/apps/Tessaryn.App/Jail/Pellimar.ini", AppSettings, RootSettings},
                   "/srv/apps/Tessaryn.App/Jail/Pellimar.ini"},
        LocateCase{"MobileFileMatchedWithoutCase", AppProgram,
                   {"/srv/apps/Tessaryn.App/Jail/PELLIMAR.INI", AppSettings},
                   "/srv/apps/Tessaryn.App/Jail/PELLIMAR.INI"},
        LocateCase{"MobileFileGoneWhenOpened", AppProgram, {}, {}, "Pellimar.ini not found",
                   [](FakeFileSystem &fs) {
                       fs.addVanishingFile("/srv/apps/Tessaryn.App/Jail/Pellimar.ini");
                   }},
        LocateCase{"CfgFolderBesideAppFolder", AppProgram, {AppSettings, RootSettings},
                   AppSettings},
        LocateCase{"AppFolderMatchedWithoutCase", "/srv/apps/TESSARYN.APP/Jail/jaillog",
                   {AppSettings}, AppSettings},
        LocateCase{"CfgPathMatchedWithoutCaseGivesDiskSpelling", AppProgram,
                   {"/srv/APPS/tessaryn.cfg/TESSARYN.INI"}, "/srv/APPS/tessaryn.cfg/TESSARYN.INI"},
        LocateCase{"FileNamedLikeTheCfgFolderIsPassedOver", AppProgram,
                   {"/srv/apps/tessaryn.cfg", "/srv/apps/Tessaryn.CFG/Tessaryn.ini"},
                   "/srv/apps/Tessaryn.CFG/Tessaryn.ini"},
        LocateCase{"BackslashesReadAsSlashes", "\\\\srv\\apps\\Tessaryn.App\\Jail\\jaillog",
                   {AppSettings, RootSettings}, AppSettings},
        LocateCase{"MixedSeparators", "/srv/apps\\Tessaryn.App/Jail\\jaillog",
                   {AppSettings, RootSettings}, AppSettings},
        LocateCase{"FirstAppFolderCounts", "/a/Tessaryn.App/b/Tessaryn.App/jaillog",
                   {"/a/Tessaryn.Cfg/Tessaryn.ini", "/a/Tessaryn.App/b/Tessaryn.Cfg/Tessaryn.ini"},
                   "/a/Tessaryn.Cfg/Tessaryn.ini"},
        LocateCase{"SpacesAroundTheNameIgnored", "  " + AppProgram + "  ", {AppSettings},
                   AppSettings},
        LocateCase{"WithoutAppFolderTheCurrentFolderIsTried", "/usr/local/bin/jaillog",
                   {"/home/officer/Tessaryn.Cfg/Tessaryn.ini", RootSettings},
                   "/home/officer/Tessaryn.Cfg/Tessaryn.ini",
                   {},
                   [](FakeFileSystem &fs) { fs.setCurrentFolder("/home/officer"); }},
        LocateCase{"ProgramsOwnDriveBeforeTheDriveScan", "/mnt/e/apps/jaillog",
                   {RootSettings, "/mnt/e/Tessaryn.Cfg/Tessaryn.ini"},
                   "/mnt/e/Tessaryn.Cfg/Tessaryn.ini"},
        LocateCase{"OwnDriveMayBeRemovable", "/media/usb/jail/jaillog",
                   {"/media/usb/Tessaryn.Cfg/Tessaryn.ini", RootSettings},
                   "/media/usb/Tessaryn.Cfg/Tessaryn.ini"},
        LocateCase{"DriveScanTakesFirstFixedDriveInMountOrder", "/opt/jail/jaillog",
                   {"/mnt/e/Tessaryn.Cfg/Tessaryn.ini", "/net/share/Tessaryn.Cfg/Tessaryn.ini"},
                   "/mnt/e/Tessaryn.Cfg/Tessaryn.ini"},
        LocateCase{"DriveScanSkipsRemovableOpticalAndRam", "/opt/jail/jaillog",
                   {"/media/usb/Tessaryn.Cfg/Tessaryn.ini", "/mnt/cdrom/Tessaryn.Cfg/Tessaryn.ini",
                    "/run/Tessaryn.Cfg/Tessaryn.ini", "/proc/Tessaryn.Cfg/Tessaryn.ini",
                    "/net/share/Tessaryn.Cfg/Tessaryn.ini"},
                   "/net/share/Tessaryn.Cfg/Tessaryn.ini"},
        LocateCase{"NothingFound", "/opt/jail/jaillog",
                   {"/media/usb/Tessaryn.Cfg/Tessaryn.ini", "/opt/Tessaryn.Cfg/Other.ini"}, {},
                   "Tessaryn.ini not found."},
        LocateCase{"EmptyNameMeansTheRunningProgram", "", {AppSettings}, AppSettings, {},
                   [](FakeFileSystem &fs) { fs.setProgram(AppProgram); }},
        LocateCase{"VariableReplacesTheSearch", AppProgram,
                   {"/srv/apps/Tessaryn.App/Jail/Pellimar.ini", AppSettings, "/tmp/demo/demo.ini"},
                   "/tmp/demo/demo.ini", {},
                   [](FakeFileSystem &fs) {
                       fs.setEnvironment("TESSARYN_INI", "/tmp/demo/demo.ini");
                   }},
        LocateCase{"VariableRelativeToCurrentFolder", AppProgram, {"/work/demo/jail.ini"},
                   "/work/demo/jail.ini", {},
                   [](FakeFileSystem &fs) {
                       fs.setCurrentFolder("/work");
                       fs.setEnvironment("TESSARYN_INI", "demo/jail.ini");
                   }},
        LocateCase{"EmptyVariableIgnored", AppProgram, {AppSettings}, AppSettings, {},
                   [](FakeFileSystem &fs) { fs.setEnvironment("TESSARYN_INI", ""); }},
        LocateCase{"VariableNamingMissingFile", AppProgram, {AppSettings}, {},
                   "Tessaryn.ini not found. (TESSARYN_INI=/tmp/none.ini)",
                   [](FakeFileSystem &fs) {
                       fs.setEnvironment("TESSARYN_INI", "/tmp/none.ini");
                   }}),
    [](const ::testing::TestParamInfo<LocateCase> &info) { return info.param.name; });

// Drive letters end at Z:, so only the first 24 fixed or network mounts are drives.
TEST(LocateSettingsFile, searchesAtMostTwentyFourDrives)
{
    FakeFileSystem fs;
    QList<MountPoint> mounts;
    for (int i = 0; i < 25; ++i) {
        mounts.append({QStringLiteral("/d%1").arg(i), QStringLiteral("ext4"),
                       QStringLiteral("/dev/x"), MountKind::Fixed});
    }
    fs.setMounts(mounts);
    fs.addFile("/d23/Tessaryn.Cfg/Tessaryn.ini");
    EXPECT_EQ(LocateSettingsFile("/opt/jaillog", fs), "/d23/Tessaryn.Cfg/Tessaryn.ini");

    FakeFileSystem beyond;
    beyond.setMounts(mounts);
    beyond.addFile("/d24/Tessaryn.Cfg/Tessaryn.ini");
    EXPECT_THROW(LocateSettingsFile("/opt/jaillog", beyond), ESettingsFileError);
}

struct FolderCase
{
    const char *name;
    QString folder;
    QStringList files;
    QString expected = {};
    QString error = {};
    QByteArray variable = {};
};

void PrintTo(const FolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class LocateSettingsFolderTest : public ::testing::TestWithParam<FolderCase>
{};

TEST_P(LocateSettingsFolderTest, givesTheFolderOfTheSettingsFile)
{
    const FolderCase &c = GetParam();
    FakeFileSystem fs;
    workstationMounts(fs);
    for (const QString &file : c.files)
        fs.addFile(file);
    fs.setEnvironment("TESSARYN_INI", c.variable);
    if (c.error.isEmpty()) {
        EXPECT_EQ(LocateSettingsFolder(c.folder, fs), c.expected);
    } else {
        try {
            LocateSettingsFolder(c.folder, fs);
            FAIL() << "no error";
        } catch (const ESettingsFileError &e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Search, LocateSettingsFolderTest,
    ::testing::Values(
        FolderCase{"MobileFolder", "/srv/apps/Tessaryn.App/Jail/",
                   {"/srv/apps/Tessaryn.App/Jail/Pellimar.ini", AppSettings},
                   "/srv/apps/Tessaryn.App/Jail/"},
        FolderCase{"CfgFolderOnDiskSpelling", "/srv/apps/tessaryn.app/jail/",
                   {"/srv/apps/Tessaryn.Cfg/Tessaryn.ini"}, "/srv/apps/Tessaryn.Cfg/"},
        FolderCase{"FolderWithoutTrailingSeparator", "\\srv\\apps\\Tessaryn.App\\Jail",
                   {AppSettings}, "/srv/apps/Tessaryn.Cfg/"},
        FolderCase{"DriveScan", "/opt/jail/", {"/net/share/Tessaryn.Cfg/TESSARYN.INI"},
                   "/net/share/Tessaryn.Cfg/"},
        FolderCase{"NothingFound", "/opt/jail/", {}, {}, "TESSARYN.INI not found."},
        FolderCase{"Variable", "/opt/jail/", {"/tmp/demo/Tessaryn.ini"}, "/tmp/demo/", {},
                   "/tmp/demo/Tessaryn.ini"},
        FolderCase{"VariableNamingMissingFile", "/opt/jail/", {AppSettings}, {},
                   "TESSARYN.INI not found. (TESSARYN_INI=/tmp/gone.ini)", "/tmp/gone.ini"}),
    [](const ::testing::TestParamInfo<FolderCase> &info) { return info.param.name; });

} // namespace
