#pragma once

#include "filesystemprobe.h"

#include <QString>

namespace jl::settings {

// When set and not empty, names the settings file and replaces the search
// (development, demonstrations, tests).
inline constexpr char SettingsFileVariable[] = "TESSARYN_INI";

// The settings file for a program file: "Pellimar.ini" beside the program, else
// Tessaryn.Cfg/Tessaryn.ini next to the "Tessaryn.App" part of the program's folder
// (or under the current folder), else on the program's own drive, else on the first
// fixed or network drive that has one. An empty name stands for the running program.
// Throws ESettingsFileError "Tessaryn.ini not found." when there is none.
QString LocateSettingsFile(const QString &programFileName,
                           const FileSystemProbe &probe = *FileSystemProbe::real());

// The folder (ending in "/") of the settings file for a program folder, found the same
// way; its failure text is "TESSARYN.INI not found.". An empty folder stands for the
// running program's folder.
QString LocateSettingsFolder(const QString &programFolder,
                             const FileSystemProbe &probe = *FileSystemProbe::real());

} // namespace jl::settings
