#pragma once

#include "rawstack.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace jl::errorreport {

// A fatal signal leaves the process in no state to build a report, so the
// handler only writes the raw frames and the memory map to a crash file (open,
// write and close, nothing else) and lets the signal end the process. The next
// start finds the file, names the frames and reports it.
//
// Catches SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. Creates the folder.
// Calling it again moves the crash file to the new folder.
void installFatalSignalHandler(const QString &crashFolder, const QString &productName);

struct SavedCrash
{
    QString path;
    int signal = 0;
    qint64 pid = 0;
    QString productName;
    QDateTime time;
    RawStack stack;

    QString signalName() const;
};

// The crash files in the folder, read and removed. A file that cannot be read
// is removed too, so a broken file is not met at every start.
QList<SavedCrash> takeSavedCrashes(const QString &crashFolder);

// Reads one crash file without removing it; false when it is not one.
bool readSavedCrash(const QString &path, SavedCrash &crash);

} // namespace jl::errorreport
