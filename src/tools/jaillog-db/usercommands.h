#pragma once

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

// The user and rights commands of jaillog-db. Passwords are read from the
// password source (standard input), never from the command line, and never
// printed.
namespace jaillogdb {

// Answers the password, or nothing at end of input. The prompt is shown only
// when a person types it.
using PasswordSource = std::function<std::optional<QString>(const QString &prompt)>;

// The password from standard input: one line, echo off on a terminal.
std::optional<QString> passwordFromStdin(const QString &prompt);

// Each answers the exit code; a wrong command line throws std::invalid_argument
// with the message for the usage text.
int userAddCommand(const QStringList &arguments, const PasswordSource &password,
                   QTextStream &out, QTextStream &err);
int passwdCommand(const QStringList &arguments, const PasswordSource &password,
                  QTextStream &out, QTextStream &err);
int grantCommand(const QStringList &arguments, QTextStream &out, QTextStream &err);
int usersCommand(const QStringList &arguments, QTextStream &out, QTextStream &err);
int loginCommand(const QStringList &arguments, const PasswordSource &password,
                 QTextStream &out, QTextStream &err);

// The demo users and their passwords, for the demo command's report.
void printDemoLogins(QTextStream &out);

} // namespace jaillogdb
