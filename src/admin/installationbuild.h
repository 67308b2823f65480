#pragma once

#include "installation.h"

#include <functional>

namespace jl::admin {

namespace pg { class AdminConnection; }

// Puts data into a new installation before it is moved into place; gets the
// paths of the files as they are while it is built.
using InstallationFill = std::function<void(const InstallationPaths &staged)>;

// Builds an installation for that folder in a staging folder beside it, checks
// that its schema is complete, gives it its modes and only then moves it into
// place. Answers the paths at the target. Throws EQvError.
InstallationPaths buildInstallation(const QString &folder, const QString &group,
                                    const InstallationFill &fill);

} // namespace jl::admin

namespace jl::admin {

// Puts data into the database of a new server installation; the ConnectLib
// rows are written after it.
using ServerInstallationFill =
    std::function<void(const InstallationPaths &staged, pg::AdminConnection &conn)>;

// buildInstallation() on the server that `conninfo` names. Throws EQvError.
InstallationPaths buildServerInstallation(const QString &folder, const QString &group,
                                          const QString &conninfo,
                                          const ServerInstallationFill &fill);

// A new embedded database file with the current schema, for the owner alone.
void createEmbeddedDatabase(const QString &databaseFile);

} // namespace jl::admin
