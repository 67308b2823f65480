#include "stagingfolder.h"

#include "db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace jl::admin {

namespace {

// Makes the target's parent folder when it is missing.
QString stagingTemplate(const QString &target)
{
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        throw EQvError(QStringLiteral("Could not create the folder '%1'.")
                           .arg(info.absolutePath()));
    return info.absolutePath() + QStringLiteral("/.") + info.fileName()
           + QStringLiteral(".incomplete-XXXXXX");
}

} // namespace

StagingFolder::StagingFolder(const QString &target)
    : m_target(target)
    , m_dir(stagingTemplate(target))
{
    if (!m_dir.isValid()) {
        throw EQvError(QStringLiteral("Could not create a folder beside '%1' to build the "
                                      "installation in: %2")
                           .arg(target, m_dir.errorString()));
    }
}

StagingFolder::~StagingFolder() = default;

void StagingFolder::moveIntoPlace()
{
    // rename(2) itself, not QDir::rename: it must replace an empty target folder,
    // and it fails when someone put something into that folder meanwhile.
    if (std::rename(QFile::encodeName(m_dir.path()).constData(),
                    QFile::encodeName(m_target).constData()) != 0) {
        throw EQvError(QStringLiteral("Could not move the new installation into '%1': %2")
                           .arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
    }
    m_dir.setAutoRemove(false);
}

} // namespace jl::admin
