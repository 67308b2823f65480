#pragma once

// A second workstation: the writer helper (tests/helpers/jaillogwriter.cpp)
// on the same installation, driven a step at a time. Test programs that use
// it define JL_TEST_HELPERS_DIR.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/types.h>

class Workstation
{
public:
    static constexpr int kWaitMs = 60000;

    // `program`: a copy of the writer under another name, so a workstation
    // can tell which of two holds a lock; empty: the writer itself.
    Workstation(const QString &settingsFile, const QString &user, int lockTimeoutMs = -1,
                const QString &program = QString())
    {
        QStringList args{settingsFile, user};
        if (lockTimeoutMs >= 0)
            args << QString::number(lockTimeoutMs);
        m_process.start(program.isEmpty() ? QStringLiteral(JL_TEST_HELPERS_DIR "/jaillogwriter")
                                          : program,
                        args);
        m_ready = readLine() == QLatin1String("READY");
    }
    ~Workstation()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(kWaitMs))
                m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    bool ready() const { return m_ready; }

    // Sends a step without waiting for its answer.
    void send(const QString &step)
    {
        m_process.write(step.toUtf8() + '\n');
        m_process.waitForBytesWritten(kWaitMs);
    }
    // The answer of the step sent last: "OK [value]", or the decoded error
    // after "ERR ".
    QString readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kWaitMs))
                return QStringLiteral("NO ANSWER: ") + m_process.readAllStandardError();
        }
        const QString line = QString::fromUtf8(m_process.readLine()).chopped(1);
        if (line.startsWith(QLatin1String("ERR ")))
            return QStringLiteral("ERR ")
                   + QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(4).toLatin1()));
        return line;
    }
    QString step(const QString &step)
    {
        send(step);
        return readLine();
    }
    void killHard()
    {
        ASSERT_EQ(::kill(pid_t(m_process.processId()), SIGKILL), 0);
        ASSERT_TRUE(m_process.waitForFinished(kWaitMs));
    }

private:
    QProcess m_process;
    bool m_ready = false;
};
