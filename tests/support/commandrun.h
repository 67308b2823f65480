#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A command-line program run to its end as a separate process, as an
// administrator would run it.
struct CommandRun
{
    bool finished = false; // ended by itself within the wait
    int exitCode = -1;
    QString out;
    QString err;
};

inline CommandRun runCommand(const QString &program, const QStringList &arguments,
                             const QByteArray &input = {}, int waitMs = 120000)
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    CommandRun run;
    run.finished = process.waitForFinished(waitMs) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
