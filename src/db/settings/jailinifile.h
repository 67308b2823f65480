#pragma once

#include "filesystemprobe.h"

#include <QString>

// Single values of the jail's own settings files (JailConfig.Ini and the like), which
// lie in the settings folder. A missing file gives the default; a file that exists
// but cannot be read throws ESettingsFileError.
namespace jl::settings {

QString ReadJailIniFileStr(const QString &folder, const QString &fileName,
                           const QString &section, const QString &key,
                           const QString &defaultValue,
                           const FileSystemProbe &probe = *FileSystemProbe::real());
// Stored as an integer: 0 is false, any other integer true.
bool ReadJailIniFileBol(const QString &folder, const QString &fileName,
                        const QString &section, const QString &key, bool defaultValue,
                        const FileSystemProbe &probe = *FileSystemProbe::real());
int ReadJailIniFileInt(const QString &folder, const QString &fileName,
                       const QString &section, const QString &key, int defaultValue,
                       const FileSystemProbe &probe = *FileSystemProbe::real());

} // namespace jl::settings
