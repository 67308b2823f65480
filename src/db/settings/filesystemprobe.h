#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace jl::settings {

// What a Windows drive of the same file system would report as its type.
enum class MountKind {
    Fixed,      // local disk, including a container's overlay root
    Network,    // NFS, SMB and the like
    Removable,  // a block device the kernel marks removable
    Optical,    // iso9660, udf
    Ram,        // tmpfs, ramfs
    NoDrive     // kernel, virtual and image file systems
};

struct MountPoint
{
    QString path;    // where it is mounted, as in the mount table
    QString type;    // file system type, e.g. "ext4"
    QString source;  // device or share
    MountKind kind = MountKind::NoDrive;

    bool operator==(const MountPoint &) const = default;
};

// The only way the settings layer looks at files, folders, mounts and the process
// environment, so that the search can be exercised on an invented file system.
// Paths are absolute Linux paths with "/" separators.
class FileSystemProbe
{
public:
    virtual ~FileSystemProbe() = default;

    // True for a file (after following links), false for folders.
    virtual bool fileExists(const QString &path) const = 0;
    virtual bool folderExists(const QString &path) const = 0;
    // Names of the files and folders directly in a folder, sorted; empty when unreadable.
    virtual QStringList entries(const QString &folder) const = 0;
    // Whole contents; false with a reason when the file cannot be read.
    virtual bool readFile(const QString &path, QByteArray *data, QString *error) const = 0;
    // The mount table in its own order.
    virtual QList<MountPoint> mounts() const = 0;
    virtual QString currentFolder() const = 0;
    // Full file name of the running program.
    virtual QString programFilePath() const = 0;
    virtual QByteArray environment(const char *name) const = 0;

    // The machine's own file system and environment.
    static std::shared_ptr<const FileSystemProbe> real();
};

// The entries of a /proc/self/mounts text, octal escapes decoded, kind from the
// file system type alone (removable media are told apart by the real probe).
QList<MountPoint> parseMountTable(const QByteArray &text);
MountKind mountKindOf(const QString &type, const QString &source);

} // namespace jl::settings
