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

QString corpusFile();
QList<CorpusStatement> loadCorpus(const QString &path = corpusFile());
