#pragma once

#include "db/settings/filesystemprobe.h"

#include <QString>

#include <functional>
#include <memory>

class TQvCustomConfigInfo;

// Plain routines the jail programs share. Each shows its own failures in an
// error box and answers the default.

QString ReadJailIniFileStr(const QString &folder, const QString &fileName,
                           const QString &section, const QString &key,
                           const QString &defaultValue,
                           const jl::settings::FileSystemProbe &probe =
                               *jl::settings::FileSystemProbe::real());
// Stored as an integer: 0 is false.
bool ReadJailIniFileBol(const QString &folder, const QString &fileName,
                        const QString &section, const QString &key, bool defaultValue,
                        const jl::settings::FileSystemProbe &probe =
                            *jl::settings::FileSystemProbe::real());
int ReadJailIniFileInt(const QString &folder, const QString &fileName,
                       const QString &section, const QString &key, int defaultValue,
                       const jl::settings::FileSystemProbe &probe =
                           *jl::settings::FileSystemProbe::real());

// RUNNINGCOUNT of the newest log entry of that facility and dorm; 0 when none.
// Reads the settings file and opens a connection of its own on every call.
int GetLastJailLogRunningCountForSpecificFacilityDorm(const QString &facilityCode,
                                                      const QString &dormCode);

// Where the routine above gets its settings; the default searches for the
// settings file. Tests and other hosts may replace it (nullptr restores it).
using ConfigInfoFactory = std::function<std::unique_ptr<TQvCustomConfigInfo>()>;
void setJailLibConfigInfoFactory(ConfigInfoFactory factory);

// Makes folder + fileName the application's help file and opens its contents
// page, when the folder is not empty. The user interface installs the viewer.
using HelpViewer = std::function<void(const QString &helpFile)>;
void setHelpViewer(HelpViewer viewer);
QString applicationHelpFile();
void OpenHelpContents(const QString &folder, const QString &fileName);
