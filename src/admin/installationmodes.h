#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace jl::admin {

// Who may use the files of an installation: its owner alone, or the owner and
// one group of officers' accounts. No other account may read anything.
class InstallationModes
{
public:
    static InstallationModes ownerOnly();
    // Throws EQvError when there is no such group.
    static InstallationModes forGroup(const QString &groupName);
    // How the installation with that database is shared now: with the group of
    // the database's folder when the folder passes its group on (set-group-ID),
    // else with no one.
    static InstallationModes of(const QString &databaseFile);

    bool shared() const { return m_shared; }
    QString groupName() const;
    // "owner only" or "owner and group NAME", for messages.
    QString description() const;

    // Gives the folder and everything in it (or the folder alone, or the one file)
    // these modes and the group; symbolic links are left alone. Answers the paths
    // it changed. Throws EQvError.
    QStringList apply(const QString &root, bool withContents = true) const;

private:
    InstallationModes(bool shared, gid_t group) : m_shared(shared), m_group(group) {}
    bool applyTo(const QString &path, bool folder, QStringList &changed) const;

    bool m_shared = false;
    gid_t m_group = 0;
};

} // namespace jl::admin
