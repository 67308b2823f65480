#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The statements the program runs, as kept in tests/db/corpus/statements.txt.
struct CorpusStatement
{
    QString name;
    QString tsql;
    bool execute = false;
    QList<QPair<QString, int>> functions; // installed by other modules
};

struct sqlite3;

QString corpusFile();
QList<CorpusStatement> loadCorpus(const QString &path = corpusFile());

// Stands in a function answering null for each server function the statement
// needs from a module that installs it later.
void installPlaceholderFunctions(sqlite3 *handle, const CorpusStatement &statement);
