// The program's Qt Multimedia device against a real audio server: a
// PulseAudio of the test's own whose only speaker is a null sink and whose
// default microphone hears that sink. What the player plays, the recorder
// records. And with no server at all, both say so plainly.

#include "gui/audio/audiodevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kCheck = QStringLiteral(JL_TEST_HELPERS_DIR "/audiodevicecheck");

class PulseAudioServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        socket = dir.filePath(QStringLiteral("native"));
        QDir(dir.path()).mkpath(QStringLiteral("run"));
        // A client that finds no server must not start one of its own.
        writeFile(QStringLiteral("client.conf"), QStringLiteral("autospawn = no\n"));
    }

    // Empty when the server listens; otherwise why it could not start.
    std::string startServer()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            return "pulseaudio is not installed (scripts/install-deps.sh installs it)";
        writeFile(QStringLiteral("notes.pa"),
                  QStringLiteral("load-module module-null-sink sink_name=notes\n"
                                 "load-module module-remap-source source_name=heard "
                                 "master=notes.monitor\n"
                                 "load-module module-native-protocol-unix socket=%1 "
                                 "auth-anonymous=1\n"
                                 "set-default-sink notes\n"
                                 "set-default-source heard\n")
                      .arg(socket));

        server.setProcessEnvironment(environment(QString()));
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(program, {QStringLiteral("-n"), QStringLiteral("-F"),
                               dir.filePath(QStringLiteral("notes.pa")),
                               QStringLiteral("--daemonize=no"),
                               QStringLiteral("--exit-idle-time=-1"),
                               QStringLiteral("--system=no"), QStringLiteral("--disallow-exit"),
                               QStringLiteral("--use-pid-file=no")});
        const bool listening = QTest::qWaitFor(
            [this] {
                return QFileInfo(socket).exists() || server.state() == QProcess::NotRunning;
            },
            15000);
        if (!listening || !QFileInfo(socket).exists())
            return "the audio server could not start here: " + server.readAll().toStdString();
        return {};
    }

    void TearDown() override
    {
        if (server.state() == QProcess::NotRunning)
            return;
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished(5000);
    }

    void writeFile(const QString &name, const QString &text)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    QProcessEnvironment environment(const QString &pulseServer) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("PULSE_CLIENTCONFIG"),
                   dir.filePath(QStringLiteral("client.conf")));
        env.remove(QStringLiteral("PULSE_SERVER"));
        if (!pulseServer.isEmpty())
            env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + pulseServer);
        return env;
    }

    // Runs the check against the server at `pulseServer`; its "key value" lines.
    QMap<QString, QString> runCheck(const QString &pulseServer)
    {
        QProcess check;
        check.setProcessEnvironment(environment(pulseServer));
        check.start(kCheck, {});
        EXPECT_TRUE(check.waitForFinished(40000)) << "the check did not end";
        const QString out = QString::fromUtf8(check.readAllStandardOutput());
        EXPECT_EQ(check.exitCode(), 0) << out.toStdString()
                                       << check.readAllStandardError().toStdString();
        QMap<QString, QString> lines;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            lines.insert(line.left(space), line.mid(space + 1));
        }
        return lines;
    }

    QTemporaryDir dir;
    QString socket;
    QProcess server;
};

} // namespace

TEST_F(PulseAudioServer, WhatIsPlayedIsRecordedAsANote)
{
    if (const std::string why = startServer(); !why.empty())
        GTEST_SKIP() << why;
    const QMap<QString, QString> result = runCheck(socket);
    EXPECT_EQ(result.value("playing"), "2000");
    EXPECT_EQ(result.value("recording"), "yes");
    EXPECT_EQ(result.value("recorded-rate"), "11025");
    EXPECT_EQ(result.value("recorded-channels"), "2");
    EXPECT_GE(result.value("recorded-ms").toInt(), 1000);
    // The tone plays at half of full scale; the input hears it through the sink.
    EXPECT_GE(result.value("recorded-peak").toInt(), 30);
    EXPECT_GT(result.value("played-ticks").toInt(), 0) << "level events while playing";
    EXPECT_FALSE(result.contains("timeout"));
}

TEST_F(PulseAudioServer, WithoutAServerBothSaySo)
{
    const QMap<QString, QString> result = runCheck(dir.filePath(QStringLiteral("nobody")));
    EXPECT_EQ(result.value("play-refused"), kNoAudioOutput);
    EXPECT_EQ(result.value("record-refused"), kNoAudioInput);
}
