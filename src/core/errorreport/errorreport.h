#pragma once

#include "systemfacts.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace jl::errorreport {

// One report: what failed, who was working, on what, and where in the code.
struct ErrorReport
{
    QString productName;
    QDateTime errorTime;
    QString errorType;     // the error's class, or the signal
    QString errorMessage;
    QStringList customData;  // "QVPerNo=..." in report order
    QList<Fact> facts;
    QStringList settings;    // masked
    QStringList stack;       // named frames, innermost first
    QByteArray memoryMap;    // kept for a crash named after the fact
    QString reproduceText;   // what the user says they were doing
    // Passwords known to the program; removed from the text wherever they appear.
    QStringList secrets;

    QString text() const;
    // "<product>_<yyyy-MM-dd_HH-mm-ss>.txt": report files carry the error's date.
    QString fileName(const QString &extension = QStringLiteral("txt")) const;
};

} // namespace jl::errorreport
