#include "filesystemprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace jl::settings {

namespace {

// /proc/self/mounts writes space, tab, newline and backslash as \ooo.
QString decodeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int code = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3 && code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QFile::decodeName(out);
}

bool isOneOf(const QString &type, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (type == QLatin1String(name))
            return true;
    }
    return false;
}

// The whole-disk device of a block device node, looked up in sysfs; "removable"
// is only present on whole disks.
bool isRemovableBlockDevice(const QString &source)
{
    if (!source.startsWith(QLatin1String("/dev/")))
        return false;
    const QString device = QFileInfo(source).canonicalFilePath();
    if (device.isEmpty())
        return false;
    QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/")
                                + QFileInfo(device).fileName()).canonicalFilePath();
    if (sysPath.isEmpty())
        return false;
    if (QFileInfo::exists(sysPath + QStringLiteral("/partition")))
        sysPath = QFileInfo(sysPath).path();
    QFile removable(sysPath + QStringLiteral("/removable"));
    if (!removable.open(QIODevice::ReadOnly))
        return false;
    return removable.readAll().trimmed() == "1";
}

class RealFileSystem final : public FileSystemProbe
{
public:
    bool fileExists(const QString &path) const override { return QFileInfo(path).isFile(); }
    bool folderExists(const QString &path) const override { return QFileInfo(path).isDir(); }

    QStringList entries(const QString &folder) const override
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                          | QDir::System,
                                      QDir::Name);
    }

    bool readFile(const QString &path, QByteArray *data, QString *error) const override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = file.errorString();
            return false;
        }
        *data = file.readAll();
        return true;
    }

    QList<MountPoint> mounts() const override
    {
        QFile table(QStringLiteral("/proc/self/mounts"));
        if (!table.open(QIODevice::ReadOnly))
            return {};
        QList<MountPoint> result = parseMountTable(table.readAll());
        for (MountPoint &mount : result) {
            if (mount.kind == MountKind::Fixed && isRemovableBlockDevice(mount.source))
                mount.kind = MountKind::Removable;
        }
        return result;
    }

    QString currentFolder() const override { return QDir::currentPath(); }

    QString programFilePath() const override
    {
        if (QCoreApplication::instance())
            return QCoreApplication::applicationFilePath();
        return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    }

    QByteArray environment(const char *name) const override { return qgetenv(name); }
};

} // namespace

std::shared_ptr<const FileSystemProbe> FileSystemProbe::real()
{
    static const auto instance = std::make_shared<const RealFileSystem>();
    return instance;
}

QList<MountPoint> parseMountTable(const QByteArray &text)
{
    QList<MountPoint> result;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        MountPoint mount;
        mount.source = decodeMountField(fields.at(0));
        mount.path = decodeMountField(fields.at(1));
        mount.type = decodeMountField(fields.at(2));
        mount.kind = mountKindOf(mount.type, mount.source);
        result.append(mount);
    }
    return result;
}

MountKind mountKindOf(const QString &type, const QString &source)
{
    if (isOneOf(type, {"tmpfs", "ramfs"}))
        return MountKind::Ram;
    if (isOneOf(type, {"iso9660", "udf"}))
        return MountKind::Optical;
    if (isOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "9p",
                       "virtiofs", "glusterfs", "lustre", "gpfs", "beegfs", "davfs",
                       "fuse.sshfs", "fuse.glusterfs", "fuse.rclone", "fuse.s3fs",
                       "fuse.davfs2", "fuse.cephfs", "fuse.smbnetfs"}))
        return MountKind::Network;
    // A container's root is an overlay; it is the local disk of that machine.
    if (isOneOf(type, {"ext2", "ext3", "ext4", "xfs", "btrfs", "zfs", "f2fs", "jfs",
                       "reiserfs", "bcachefs", "nilfs2", "ntfs", "ntfs3", "fuseblk", "vfat",
                       "msdos", "exfat", "hfsplus", "apfs", "overlay", "aufs"}))
        return MountKind::Fixed;
    // Kernel and virtual file systems (proc, sysfs, devtmpfs, cgroup, ...), read-only
    // images (squashfs) and the automounter's placeholders have no drive.
    if (isOneOf(type, {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "mqueue",
                       "securityfs", "debugfs", "tracefs", "pstore", "bpf", "configfs",
                       "fusectl", "hugetlbfs", "binfmt_misc", "autofs", "rpc_pipefs", "nsfs",
                       "efivarfs", "selinuxfs", "squashfs", "nfsd"}))
        return MountKind::NoDrive;
    // An unknown file system on a device node is some local disk.
    return source.startsWith(QLatin1String("/dev/")) ? MountKind::Fixed : MountKind::NoDrive;
}

} // namespace jl::settings
