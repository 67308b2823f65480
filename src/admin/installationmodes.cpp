/*
 * Decides who may use an installation's files and puts that on disk with POSIX calls. A value is
 * made owner-only, for a group looked up by name, or from how the database's folder is shared now;
 * apply() then walks the tree depth-first with its own stack and has applyTo() set each regular
 * file and folder, group first and permission bits second. Files for which isAdministrationFile()
 * answers true keep owner-only bits even when the installation is shared. Every failure is thrown
 * as EQvError, and the paths that were changed come back for reporting.
 */
#include "installationmodes.h"

#include "serverinstallation.h"

#include "db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace jl::admin {

namespace {

// Turns an errno value into the C library's message in the local encoding, for the texts of
// EQvError.
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

InstallationModes InstallationModes::ownerOnly()
{
    return InstallationModes(false, 0);
}

InstallationModes InstallationModes::forGroup(const QString &groupName)
{
    const QByteArray name = groupName.toLocal8Bit();
    std::vector<char> buffer(16384);
    group entry {};
    group *found = nullptr;
    // An empty name skips the lookup, and found stays null, so an empty group name is reported as
    // a missing group; getgrnam_r also answers 0 with found null when no group has that name.
    const int error = name.isEmpty() ? 0
                                     : ::getgrnam_r(name.constData(), &entry, buffer.data(),
                                                    buffer.size(), &found);
    if (error != 0 || !found) {
        throw EQvError(QStringLiteral("There is no group '%1' on this computer. Create the "
                                      "group of the officers' accounts first (groupadd), or "
                                      "leave out --group for an installation of its owner only.")
                           .arg(groupName));
    }
    return InstallationModes(true, found->gr_gid);
}

InstallationModes InstallationModes::of(const QString &databaseFile)
{
    struct stat status {};
    // The folder holding the database decides, not the file: set-group-ID on it means shared with
    // the folder's group; a folder that cannot be stat'ed counts as owner only.
    const QString folder = QFileInfo(databaseFile).absolutePath();
    if (::stat(QFile::encodeName(folder).constData(), &status) == 0
        && (status.st_mode & S_ISGID) != 0) {
        return InstallationModes(true, status.st_gid);
    }
    return ownerOnly();
}

QString InstallationModes::groupName() const
{
    if (!m_shared)
        return QString();
    std::vector<char> buffer(16384);
    group entry {};
    group *found = nullptr;
    // A group ID with no entry in the group database is shown as its number, e.g. "1005".
    if (::getgrgid_r(m_group, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(m_group);
}

QString InstallationModes::description() const
{
    return m_shared ? QStringLiteral("owner and group %1").arg(groupName())
                    : QStringLiteral("owner only");
}

QStringList InstallationModes::apply(const QString &root, bool withContents) const
{
    QStringList changed;
    std::vector<QString> folders;
    // The root is handled first and tells whether it is a folder; only then, and only with
    // withContents, are its entries visited. A root that is a plain file or a symbolic link is
    // never descended.
    if (applyTo(QDir::cleanPath(root), true, changed) && withContents)
        folders.push_back(QDir::cleanPath(root));
    // Depth-first with an explicit stack, so deep trees need no recursion; the order of the
    // answered paths follows this walk.
    while (!folders.empty()) {
        const QString folder = folders.back();
        folders.pop_back();
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            // Skipping links keeps the walk inside the tree and leaves the links' targets
            // unchanged.
            if (entry.isSymLink())
                continue;
            if (applyTo(entry.filePath(), entry.isDir(), changed))
                folders.push_back(entry.filePath());
        }
    }
    return changed;
}

// Answers whether the path is a folder to descend into.
bool InstallationModes::applyTo(const QString &path, bool folder, QStringList &changed) const
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0)
        throw EQvError(QStringLiteral("Could not read the modes of '%1': %2")
                           .arg(path, systemError(errno)));
    // Symbolic links, sockets, devices and FIFOs are left as they are and not descended.
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
        return false;
    // The caller's hint is replaced by what lstat saw, so the answer follows the file system.
    folder = S_ISDIR(status.st_mode);

    bool touched = false;
    // The group first: changing it clears the set-group-ID bit.
    if (m_shared && status.st_gid != m_group) {
        // A uid of -1 keeps the owner; only the group changes.
        if (::lchown(name.constData(), static_cast<uid_t>(-1), m_group) != 0) {
            throw EQvError(QStringLiteral("Could not give '%1' to the group %2: %3. The "
                                          "account that makes the installation must belong "
                                          "to the group.")
                               .arg(path, groupName(), systemError(errno)));
        }
        touched = true;
    }
    // Folders pass the group on to the files the program makes in them later.
    mode_t wanted = 0;
    if (folder) {
        // Shared folders get 02770, private ones 0700.
        wanted = m_shared ? (S_ISGID | S_IRWXU | S_IRWXG) : S_IRWXU;
    } else {
        // Execute is kept only where the owner has it: a shared 0755 script becomes 0770, a shared
        // 0644 file 0660, an administration file 0700 or 0600.
        const bool executable = (status.st_mode & S_IXUSR) != 0;
        wanted = S_IRUSR | S_IWUSR | (executable ? S_IXUSR : 0);
        // The administrator's connection is not the officers' to use.
        if (m_shared && !isAdministrationFile(path))
            wanted |= S_IRGRP | S_IWGRP | (executable ? S_IXGRP : 0);
    }
    // 07777 also compares set-ID and sticky bits. After a group change chmod runs even when the
    // earlier lstat saw the right bits.
    if (touched || (status.st_mode & 07777) != wanted) {
        if (::chmod(name.constData(), wanted) != 0)
            throw EQvError(QStringLiteral("Could not set the modes of '%1': %2")
                               .arg(path, systemError(errno)));
        touched = true;
    }
    // A path is listed once, even when both its group and its modes changed.
    if (touched)
        changed << path;
    return folder;
}

} // namespace jl::admin
