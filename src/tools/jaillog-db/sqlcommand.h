#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <chrono>

struct SqlCommandOptions
{
    // How long the statement may run, rows read included; 0: no limit.
    std::chrono::seconds timeout{60};
};

// The exit code of a statement stopped by its time limit, as timeout(1) has it.
inline constexpr int SqlTimedOut = 124;

// Takes "--timeout SECONDS" out of the sql command's arguments. Throws
// std::invalid_argument when the value is not a whole number of seconds.
SqlCommandOptions takeSqlCommandOptions(QStringList &arguments);

// Runs one T-SQL statement through the program's own connection layer for a
// program ID of the installation in folder, printing the rows as
// tab-separated text with a header line. Answers the exit code.
int runSqlCommand(const QString &folder, const QString &programId, const QString &statement,
                  QTextStream &out, QTextStream &err, const SqlCommandOptions &options = {});
