#include "jailinifile.h"

#include "inifile.h"
#include "settingspaths.h"

#include <optional>

namespace jl::settings {

namespace {

std::optional<IniFile> loadIfPresent(const QString &folder, const QString &fileName,
                                     const FileSystemProbe &probe)
{
    const QString path = resolveFile(probe, absoluteCleanPath(joinPath(folder, fileName),
                                                              probe.currentFolder()));
    if (path.isEmpty())
        return std::nullopt;
    return IniFile::load(path, probe);
}

} // namespace

QString ReadJailIniFileStr(const QString &folder, const QString &fileName,
                           const QString &section, const QString &key,
                           const QString &defaultValue, const FileSystemProbe &probe)
{
    const std::optional<IniFile> ini = loadIfPresent(folder, fileName, probe);
    return ini ? ini->readString(section, key, defaultValue) : defaultValue;
}

bool ReadJailIniFileBol(const QString &folder, const QString &fileName,
                        const QString &section, const QString &key, bool defaultValue,
                        const FileSystemProbe &probe)
{
    const std::optional<IniFile> ini = loadIfPresent(folder, fileName, probe);
    return ini ? ini->readBool(section, key, defaultValue) : defaultValue;
}

int ReadJailIniFileInt(const QString &folder, const QString &fileName,
                       const QString &section, const QString &key, int defaultValue,
                       const FileSystemProbe &probe)
{
    const std::optional<IniFile> ini = loadIfPresent(folder, fileName, probe);
    return ini ? ini->readInteger(section, key, defaultValue) : defaultValue;
}

} // namespace jl::settings
