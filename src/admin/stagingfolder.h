#pragma once

#include <QString>
#include <QTemporaryDir>

namespace jl::admin {

// A new installation is built in a folder of its own beside its target, on the
// same file system, and renamed into place only when it is complete: a creation
// that fails or is killed part-way leaves nothing at the target. What a killed
// one leaves is the hidden ".NAME.incomplete-XXXXXX" folder beside it.
class StagingFolder
{
public:
    // Throws EQvError when the folder cannot be made.
    explicit StagingFolder(const QString &target);
    ~StagingFolder();

    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    QString path() const { return m_dir.path(); }

    // Renames the folder to the target (replacing an empty one). Throws EQvError.
    void moveIntoPlace();

private:
    QString m_target;
    QTemporaryDir m_dir;
};

} // namespace jl::admin
