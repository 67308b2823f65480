#pragma once

#include "db/settings/filesystemprobe.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// An invented machine for the settings search: files, folders, mounts, current folder,
// running program and environment, all in memory.
class FakeFileSystem : public jl::settings::FileSystemProbe
{
public:
    FakeFileSystem()
    {
        m_folders.insert(QStringLiteral("/"));
        addFolder(m_currentFolder);
        addMount(QStringLiteral("/"), QStringLiteral("ext4"), jl::settings::MountKind::Fixed);
    }

    FakeFileSystem &addFile(const QString &path, const QByteArray &content = QByteArray())
    {
        addFolder(parentOf(path));
        m_files.insert(path, content);
        return *this;
    }
    FakeFileSystem &addUnreadableFile(const QString &path)
    {
        addFile(path);
        m_unreadable.insert(path);
        return *this;
    }
    FakeFileSystem &addFolder(const QString &path)
    {
        for (QString folder = path; !m_folders.contains(folder); folder = parentOf(folder))
            m_folders.insert(folder);
        return *this;
    }
    // Replaces the default table, which has only "/" as a fixed disk.
    FakeFileSystem &setMounts(const QList<jl::settings::MountPoint> &mounts)
    {
        m_mounts = mounts;
        return *this;
    }
    FakeFileSystem &addMount(const QString &path, const QString &type,
                             jl::settings::MountKind kind)
    {
        m_mounts.append({path, type, QStringLiteral("/dev/fake"), kind});
        addFolder(path);
        return *this;
    }
    FakeFileSystem &setCurrentFolder(const QString &path)
    {
        m_currentFolder = path;
        addFolder(path);
        return *this;
    }
    FakeFileSystem &setProgram(const QString &path)
    {
        m_program = path;
        return *this;
    }
    FakeFileSystem &setEnvironment(const QByteArray &name, const QByteArray &value)
    {
        m_environment.insert(name, value);
        return *this;
    }

    // A file that is seen once and is gone when looked at again.
    FakeFileSystem &addVanishingFile(const QString &path)
    {
        addFile(path);
        m_vanishing.insert(path);
        return *this;
    }

    bool fileExists(const QString &path) const override
    {
        if (m_vanishing.contains(path) && m_seen.contains(path))
            return false;
        m_seen.insert(path);
        return m_files.contains(path);
    }
    bool folderExists(const QString &path) const override { return m_folders.contains(path); }

    QStringList entries(const QString &folder) const override
    {
        QStringList names;
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder
                                                                 : folder + QLatin1Char('/');
        auto collect = [&](const QString &path) {
            if (path != QLatin1String("/") && parentOf(path) == folder)
                names.append(path.mid(prefix.size()));
        };
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
            collect(it.key());
        for (const QString &path : m_folders)
            collect(path);
        names.sort();
        return names;
    }

    bool readFile(const QString &path, QByteArray *data, QString *error) const override
    {
        if (!m_files.contains(path) || m_unreadable.contains(path)) {
            *error = QStringLiteral("Permission denied");
            return false;
        }
        *data = m_files.value(path);
        return true;
    }

    QList<jl::settings::MountPoint> mounts() const override { return m_mounts; }
    QString currentFolder() const override { return m_currentFolder; }
    QString programFilePath() const override { return m_program; }
    QByteArray environment(const char *name) const override
    {
        return m_environment.value(QByteArray(name));
    }

private:
    static QString parentOf(const QString &path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }

    QMap<QString, QByteArray> m_files;
    QSet<QString> m_unreadable;
    QSet<QString> m_folders;
    QList<jl::settings::MountPoint> m_mounts;
    QString m_currentFolder = QStringLiteral("/home/officer");
    QString m_program = QStringLiteral("/opt/jail/jaillog");
    QHash<QByteArray, QByteArray> m_environment;
    QSet<QString> m_vanishing;
    mutable QSet<QString> m_seen;
};
