#pragma once

#include "filesystemprobe.h"

#include <QList>
#include <QString>
#include <QStringList>

// Windows path habits on Linux: "\" is a separator, names match without regard to
// case, and the "drive" of a path is the mount point that holds it.
namespace jl::settings {

QString withSlashes(const QString &path);

// Up to and including the last separator ("\" or "/"); empty without one.
QString folderPart(const QString &fileName);

// Absolute and lexically clean (no ".", "..", doubled or trailing "/"); a relative
// path is taken from `base`.
QString absoluteCleanPath(const QString &path, const QString &base);

// The existing file (or folder) that an absolute path names, on disk spelling. Each
// component is matched exactly first, then without regard to case; among several
// case-insensitive matches the first in name order wins. Empty when none exists.
QString resolveFile(const FileSystemProbe &probe, const QString &absolutePath);
QString resolveFolder(const FileSystemProbe &probe, const QString &absolutePath);

// The mount point holding an absolute path (the longest mount path that contains it).
QString driveOf(const QString &absolutePath, const QList<MountPoint> &mounts);

// The mount points that stand for the drive letters C: to Z:, in mount table order:
// fixed and network file systems only, each path once (the kind of its topmost
// mount counts), at most 24.
QStringList driveRoots(const QList<MountPoint> &mounts);

// Joins a folder and a name with exactly one "/" between them.
QString joinPath(const QString &folder, const QString &name);

// A library folder as the settings file gives it, made absolute. Kept as it is when
// absolute ("/x", "X:\x", "\\server\share"); a leading "\" roots it on the drive of
// the settings file; otherwise it lies in the settings file's folder. A settings path
// written the Windows way ("D:\x", "\\server\share\x") is expanded as text.
QString expandLibPath(const QString &lib, const QString &settingsFile,
                      const QList<MountPoint> &mounts, const QString &currentFolder);

} // namespace jl::settings
