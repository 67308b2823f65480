#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

// The report command of jaillog-db: a log report of an installation written
// to a PDF file without the program's window, audited as the window audits.
namespace jaillogdb {

// The options and their help, for the command's --help and the usage text.
extern const char kReportUsage[];

// Answers the exit code; a wrong command line throws std::invalid_argument
// with the message for the usage text. `now` ends the default range.
int reportCommand(const QStringList &arguments, QTextStream &out, QTextStream &err,
                  const std::function<QDateTime()> &now = {});

// Whether the command line runs the report command, which needs a
// QGuiApplication to lay pages out.
bool isReportCommand(int argc, char **argv);

} // namespace jaillogdb
