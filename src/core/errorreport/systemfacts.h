#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace jl::errorreport {

using Fact = QPair<QString, QString>;  // label, value

// When the program started (set at installation; the first call otherwise).
QDateTime programStartTime();
void markProgramStart();

// The application, computer, operating system and network facts of a report.
QList<Fact> collectSystemFacts();

// Every entry of the main settings file as "[Section] Key=Value" with passwords
// masked: connection strings keep their other entries, secret keys lose their
// whole value. Empty when there is no such file.
QStringList settingsFacts(const QString &settingsFilePath);

} // namespace jl::errorreport
