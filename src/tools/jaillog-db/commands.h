#pragma once

#include <QStringList>
#include <QTextStream>

namespace jaillogdb {

// Exit codes of the command.
enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

// Runs one command line (without the program name); answers the exit code.
// Results go to out, errors and usage to err.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace jaillogdb
