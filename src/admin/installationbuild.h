#pragma once

#include "installation.h"

#include <functional>

namespace jl::admin {

// Puts data into a new installation before it is moved into place; gets the
// paths of the files as they are while it is built.
using InstallationFill = std::function<void(const InstallationPaths &staged)>;

// Builds an installation for that folder in a staging folder beside it, checks
// that its schema is complete, gives it its modes and only then moves it into
// place. Answers the paths at the target. Throws EQvError.
InstallationPaths buildInstallation(const QString &folder, const QString &group,
                                    const InstallationFill &fill);

} // namespace jl::admin
