#pragma once

#include <QString>

// Facts about the workstation the program runs on.
namespace jl::platform {

// The operating-system account of this process (never an environment variable).
QString osUserName();
// The host name standing in for the Windows computer name.
QString computerName();
// The running program's file name without its folder.
QString programFileName();

} // namespace jl::platform
