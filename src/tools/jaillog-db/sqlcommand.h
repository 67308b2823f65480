#pragma once

#include <QString>
#include <QTextStream>

// Runs one T-SQL statement through the program's own connection layer for a
// program ID of the installation in folder, printing the rows as
// tab-separated text with a header line. Answers the exit code.
int runSqlCommand(const QString &folder, const QString &programId, const QString &statement,
                  QTextStream &out, QTextStream &err);
