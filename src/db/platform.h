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

// Makes the C library read the workstation's time zone once. Without TZ it
// looks at the zone file again on every local-time conversion, which every
// date read from or written to the database is. Call first in main().
void readTimeZoneOnce();

} // namespace jl::platform
