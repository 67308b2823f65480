#pragma once

#include "installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace jl::admin {

// Removes what a failed creation left behind, so that it can be tried again.
class CreationGuard
{
public:
    explicit CreationGuard(const InstallationPaths &paths) : m_paths(paths) {}
    ~CreationGuard()
    {
        if (m_kept)
            return;
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_paths.databaseFile + suffix);
        QFile::remove(m_paths.settingsFile);
        QFile::remove(QFileInfo(m_paths.settingsFile).dir().filePath(
            QStringLiteral("ErrorReporting.ini")));
    }
    void keep() { m_kept = true; }

private:
    InstallationPaths m_paths;
    bool m_kept = false;
};

} // namespace jl::admin
