#include "settingspaths.h"

#include <QDir>

namespace jl::settings {

namespace {

constexpr int DriveLetterCount = 24; // C: to Z:

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool contains(const QString &mountPath, const QString &path)
{
    if (mountPath == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == mountPath
           || (path.startsWith(mountPath) && path.at(mountPath.size()) == QLatin1Char('/'));
}

QString resolve(const FileSystemProbe &probe, const QString &absolutePath, bool wantFolder)
{
    if (!absolutePath.startsWith(QLatin1Char('/')))
        return {};
    if (wantFolder ? probe.folderExists(absolutePath) : probe.fileExists(absolutePath))
        return absolutePath;

    const QStringList parts = absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return wantFolder && probe.folderExists(QStringLiteral("/")) ? QStringLiteral("/")
                                                                      : QString();
    QString current = QStringLiteral("/");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        const bool needFolder = !last || wantFolder;
        auto fits = [&](const QString &candidate) {
            return needFolder ? probe.folderExists(candidate) : probe.fileExists(candidate);
        };
        QString next = joinPath(current, parts.at(i));
        if (!fits(next)) {
            next.clear();
            for (const QString &name : probe.entries(current)) {
                if (name.compare(parts.at(i), Qt::CaseInsensitive) == 0
                    && fits(joinPath(current, name))) {
                    next = joinPath(current, name);
                    break;
                }
            }
            if (next.isEmpty())
                return {};
        }
        current = next;
    }
    return current;
}

bool isWindowsForm(const QString &path)
{
    return path.size() >= 2
           && (path.at(1) == QLatin1Char(':') || path.startsWith(QLatin1String("\\\\")));
}

// "D:" of "D:\x\y", "\\server\share" of "\\server\share\x".
QString windowsDrive(const QString &path)
{
    if (path.at(1) == QLatin1Char(':'))
        return path.left(2);
    const qsizetype serverEnd = path.indexOf(QLatin1Char('\\'), 2);
    if (serverEnd < 0)
        return path;
    const qsizetype shareEnd = path.indexOf(QLatin1Char('\\'), serverEnd + 1);
    return shareEnd < 0 ? path : path.left(shareEnd);
}

// Resolves "." and ".." below the drive, keeping backslashes.
QString cleanWindowsPath(const QString &path)
{
    const QString drive = windowsDrive(path);
    QString rest = QDir::cleanPath(QLatin1Char('/') + withSlashes(path.mid(drive.size())));
    while (rest == QLatin1String("/..") || rest.startsWith(QLatin1String("/../")))
        rest = rest.mid(3);
    if (rest.isEmpty() || rest == QLatin1String("/"))
        rest = QStringLiteral("/");
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return drive + rest;
}

} // namespace

QString withSlashes(const QString &path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString folderPart(const QString &fileName)
{
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        if (isSeparator(fileName.at(i)))
            return fileName.left(i + 1);
    }
    return {};
}

QString absoluteCleanPath(const QString &path, const QString &base)
{
    QString full = withSlashes(path);
    if (!full.startsWith(QLatin1Char('/')))
        full = withSlashes(base) + QLatin1Char('/') + full;
    QString clean = QDir::cleanPath(full);
    // Nothing lies above the root.
    while (clean == QLatin1String("/..") || clean.startsWith(QLatin1String("/../")))
        clean = clean.mid(3);
    if (!clean.startsWith(QLatin1Char('/')))
        clean.prepend(QLatin1Char('/'));
    return clean;
}

QString resolveFile(const FileSystemProbe &probe, const QString &absolutePath)
{
    return resolve(probe, absolutePath, false);
}

QString resolveFolder(const FileSystemProbe &probe, const QString &absolutePath)
{
    return resolve(probe, absolutePath, true);
}

QString driveOf(const QString &absolutePath, const QList<MountPoint> &mounts)
{
    QString best = QStringLiteral("/");
    for (const MountPoint &mount : mounts) {
        const QString mountPath = QDir::cleanPath(mount.path);
        if (mountPath.size() > best.size() && contains(mountPath, absolutePath))
            best = mountPath;
    }
    return best;
}

QStringList driveRoots(const QList<MountPoint> &mounts)
{
    QStringList paths;
    QList<MountKind> kinds;
    for (const MountPoint &mount : mounts) {
        const QString mountPath = QDir::cleanPath(mount.path);
        const qsizetype seen = paths.indexOf(mountPath);
        if (seen >= 0) {
            kinds[seen] = mount.kind;
        } else {
            paths.append(mountPath);
            kinds.append(mount.kind);
        }
    }
    QStringList roots;
    for (qsizetype i = 0; i < paths.size() && roots.size() < DriveLetterCount; ++i) {
        if (kinds.at(i) == MountKind::Fixed || kinds.at(i) == MountKind::Network)
            roots.append(paths.at(i));
    }
    return roots;
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    QString result = folder;
    while (result.size() > 1 && isSeparator(result.back()))
        result.chop(1);
    if (!isSeparator(result.back()))
        result.append(QLatin1Char('/'));
    qsizetype start = 0;
    while (start < name.size() && isSeparator(name.at(start)))
        ++start;
    return result + name.mid(start);
}

QString expandLibPath(const QString &lib, const QString &settingsFile,
                      const QList<MountPoint> &mounts, const QString &currentFolder)
{
    if (lib.startsWith(QLatin1Char('/'))
        || (lib.size() >= 2
            && (lib.startsWith(QLatin1String("\\\\")) || lib.at(1) == QLatin1Char(':'))))
        return lib;

    if (isWindowsForm(settingsFile)) {
        if (lib.startsWith(QLatin1Char('\\')))
            return windowsDrive(settingsFile) + lib;
        return cleanWindowsPath(folderPart(settingsFile) + lib);
    }

    if (lib.startsWith(QLatin1Char('\\'))) {
        const QString drive = driveOf(absoluteCleanPath(settingsFile, currentFolder), mounts);
        return absoluteCleanPath(joinPath(drive, withSlashes(lib)), currentFolder);
    }
    return absoluteCleanPath(folderPart(settingsFile) + withSlashes(lib), currentFolder);
}

} // namespace jl::settings
