#pragma once

#include <QStringList>
#include <QTextStream>

namespace jaillogdb {

// Exit codes of the command.
enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

// Runs one command line (without the program name); answers the exit code.
// Results go to out, errors and usage to err.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

// The value of the option at arguments[i], written "--name=value" (argument
// becomes "--name") or "--name value" (i moves to the value); false when
// neither holds one.
bool takeOptionValue(const QStringList &arguments, qsizetype &i, QString &argument, QString &value);

} // namespace jaillogdb
