#include "settings_fakefilesystem.h"

#include "db/settings/filesystemprobe.h"
#include "db/settings/settingspaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace jl::settings;

namespace {

TEST(MountTable, readsEntriesInOrderWithEscapesDecoded)
{
    const QByteArray text =
        "overlay / overlay rw,relatime,lowerdir=/a:/b 0 0\n"
        "proc /proc proc rw,nosuid 0 0\n"
        "/dev/sdb1 /media/officer/USB\\040STICK vfat rw 0 0\n"
        "//srv/jail /mnt/jail\\134share cifs rw 0 0\n"
        "\n";
    const QList<MountPoint> mounts = parseMountTable(text);
    ASSERT_EQ(mounts.size(), 4);
    EXPECT_EQ(mounts.at(0), (MountPoint{"/", "overlay", "overlay", MountKind::Fixed}));
    EXPECT_EQ(mounts.at(1).kind, MountKind::NoDrive);
    EXPECT_EQ(mounts.at(2).path, "/media/officer/USB STICK");
    EXPECT_EQ(mounts.at(2).source, "/dev/sdb1");
    EXPECT_EQ(mounts.at(3).path, "/mnt/jail\\share");
    EXPECT_EQ(mounts.at(3).kind, MountKind::Network);
}

struct KindCase
{
    const char *type;
    const char *source;
    MountKind kind;
};

void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.type;
}

class MountKindTest : public ::testing::TestWithParam<KindCase>
{};

TEST_P(MountKindTest, classifiesLikeAWindowsDriveType)
{
    EXPECT_EQ(mountKindOf(GetParam().type, GetParam().source), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Types, MountKindTest,
    ::testing::Values(KindCase{"ext4", "/dev/sda1", MountKind::Fixed},
                      KindCase{"btrfs", "/dev/nvme0n1p2", MountKind::Fixed},
                      KindCase{"overlay", "overlay", MountKind::Fixed},
                      KindCase{"zfs", "rpool/home", MountKind::Fixed},
                      KindCase{"nfs4", "srv:/jail", MountKind::Network},
                      KindCase{"cifs", "//srv/jail", MountKind::Network},
                      KindCase{"fuse.sshfs", "officer@srv:", MountKind::Network},
                      KindCase{"iso9660", "/dev/sr0", MountKind::Optical},
                      KindCase{"udf", "/dev/sr0", MountKind::Optical},
                      KindCase{"tmpfs", "tmpfs", MountKind::Ram},
                      KindCase{"ramfs", "none", MountKind::Ram},
                      KindCase{"proc", "proc", MountKind::NoDrive},
                      KindCase{"sysfs", "sysfs", MountKind::NoDrive},
                      KindCase{"devtmpfs", "udev", MountKind::NoDrive},
                      KindCase{"cgroup2", "cgroup2", MountKind::NoDrive},
                      KindCase{"squashfs", "/dev/loop3", MountKind::NoDrive},
                      KindCase{"autofs", "systemd-1", MountKind::NoDrive},
                      KindCase{"fuse.portal", "portal", MountKind::NoDrive},
                      KindCase{"somefs", "/dev/sdc1", MountKind::Fixed}));

TEST(DriveRoots, fixedAndNetworkOnlyEachPathOnceTopmostMountDecides)
{
    const QList<MountPoint> mounts{
        {"/", "ext4", "/dev/sda1", MountKind::Fixed},
        {"/run", "tmpfs", "tmpfs", MountKind::Ram},
        {"/data", "xfs", "/dev/sdb1", MountKind::Fixed},
        {"/share", "nfs", "srv:/x", MountKind::Network},
        {"/cache", "ext4", "/dev/sdc1", MountKind::Fixed},
        {"/cache", "tmpfs", "tmpfs", MountKind::Ram},  // mounted over it
        {"/data", "xfs", "/dev/sdb1", MountKind::Fixed}, // bind mounted again
    };
    EXPECT_EQ(driveRoots(mounts), (QStringList{"/", "/data", "/share"}));
}

struct DriveCase
{
    const char *path;
    const char *drive;
};

void PrintTo(const DriveCase &c, std::ostream *os)
{
    *os << c.path;
}

class DriveOfTest : public ::testing::TestWithParam<DriveCase>
{};

TEST_P(DriveOfTest, isTheLongestMountHoldingThePath)
{
    const QList<MountPoint> mounts{{"/", "ext4", "", MountKind::Fixed},
                                   {"/srv", "xfs", "", MountKind::Fixed},
                                   {"/srv/apps", "nfs", "", MountKind::Network},
                                   {"/proc", "proc", "", MountKind::NoDrive}};
    EXPECT_EQ(driveOf(GetParam().path, mounts), GetParam().drive);
}

INSTANTIATE_TEST_SUITE_P(Paths, DriveOfTest,
                         ::testing::Values(DriveCase{"/srv/apps/Tessaryn.App/Jail", "/srv/apps"},
                                           DriveCase{"/srv/apps", "/srv/apps"},
                                           DriveCase{"/srv/appsold/x", "/srv"},
                                           DriveCase{"/srv", "/srv"},
                                           DriveCase{"/opt/jail", "/"},
                                           DriveCase{"/", "/"}));

struct CleanCase
{
    const char *path;
    const char *base;
    const char *expected;
};

void PrintTo(const CleanCase &c, std::ostream *os)
{
    *os << c.path;
}

class AbsoluteCleanPathTest : public ::testing::TestWithParam<CleanCase>
{};

TEST_P(AbsoluteCleanPathTest, acceptsBothSeparators)
{
    EXPECT_EQ(absoluteCleanPath(GetParam().path, GetParam().base), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AbsoluteCleanPathTest,
    ::testing::Values(CleanCase{"\\\\srv\\apps\\Tessaryn.Cfg\\", "/x", "/srv/apps/Tessaryn.Cfg"},
                      CleanCase{"Tessaryn.Cfg\\Tessaryn.ini", "/home/o",
                                "/home/o/Tessaryn.Cfg/Tessaryn.ini"},
                      CleanCase{"../cfg/./a.ini", "/opt/jail", "/opt/cfg/a.ini"},
                      CleanCase{"/../../etc", "/x", "/etc"},
                      CleanCase{"/..hidden/a", "/x", "/..hidden/a"}));

TEST(ResolveFile, matchesEachComponentWithoutCaseWhenTheExactNameIsMissing)
{
    FakeFileSystem fs;
    fs.addFile("/srv/Apps/Tessaryn.Cfg/Tessaryn.ini");
    fs.addFile("/srv/Apps/Tessaryn.Cfg/TESSARYN.INI"); // the exact spelling is preferred
    fs.addFile("/srv/apps"); // a file cannot stand for a folder

    EXPECT_EQ(resolveFile(fs, "/SRV/APPS/TESSARYN.CFG/tessaryn.ini"),
              "/srv/Apps/Tessaryn.Cfg/TESSARYN.INI");
    EXPECT_EQ(resolveFile(fs, "/srv/apps/Tessaryn.Cfg/TESSARYN.INI"),
              "/srv/Apps/Tessaryn.Cfg/TESSARYN.INI");
    EXPECT_EQ(resolveFile(fs, "/srv/Apps/Tessaryn.Cfg/Tessaryn.ini"),
              "/srv/Apps/Tessaryn.Cfg/Tessaryn.ini");
    EXPECT_EQ(resolveFile(fs, "/srv/Apps/Tessaryn.Cfg"), QString()); // a folder is no file
    EXPECT_EQ(resolveFolder(fs, "/SRV/apps/tessaryn.cfg"), "/srv/Apps/Tessaryn.Cfg");
    EXPECT_EQ(resolveFile(fs, "/srv/Apps/Missing/Tessaryn.ini"), QString());
}

TEST(RealFileSystem, resolvesWithoutCaseOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("Tessaryn.Cfg"));
    QFile file(dir.filePath("Tessaryn.Cfg/Tessaryn.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const auto fs = FileSystemProbe::real();
    EXPECT_EQ(resolveFile(*fs, dir.path() + "/TESSARYN.CFG/TESSARYN.INI"), file.fileName());
    EXPECT_EQ(resolveFile(*fs, dir.path() + "/TESSARYN.CFG"), QString());
    EXPECT_EQ(resolveFolder(*fs, dir.path() + "/tessaryn.cfg"), dir.filePath("Tessaryn.Cfg"));
}

TEST(RealFileSystem, readsTheMountTableAndKnowsTheProgram)
{
    const auto fs = FileSystemProbe::real();
    const QList<MountPoint> mounts = fs->mounts();
    EXPECT_TRUE(std::any_of(mounts.cbegin(), mounts.cend(),
                            [](const MountPoint &m) { return m.path == "/"; }));
    EXPECT_TRUE(fs->fileExists(fs->programFilePath()));
}

} // namespace
