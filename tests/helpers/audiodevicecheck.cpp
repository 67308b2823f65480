// Plays a generated tone through the program's Qt Multimedia device and
// records what the default input hears while it plays, as the editor does.
// Run by the tests against an audio server of their own; prints what
// happened, one "key value" a line. Ends by itself after 20 seconds at most.

#include "core/audio/tonegenerator.h"
#include "core/audio/wavenote.h"
#include "gui/audio/noteplayer.h"
#include "gui/audio/noterecorder.h"
#include "gui/audio/qtaudiodevice.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void say(const char *key, const QString &value)
{
    std::printf("%s %s\n", key, qPrintable(value));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 toneMs = 2000;
    const qint64 recordMs = 1000;

    TQtAudioDevice output;
    TQtAudioDevice input;
    TNotePlayer player(output);
    TNoteRecorder recorder(input);
    int playerTicks = 0;
    bool recordStarted = false;
    bool recorded = false;
    bool played = false;
    const auto finishWhenDone = [&] {
        if (recorded && played)
            app.quit();
    };
    const auto startRecording = [&] {
        if (recordStarted)
            return;
        recordStarted = true;
        try {
            recorder.start();
            say("recording", QStringLiteral("yes"));
        } catch (const std::exception &e) {
            say("record-refused", errorMessage(e));
            recorded = true;
        }
    };
    // The capture ends once the tone has ended and it is long enough, so it
    // spans all of the tone after playback began, however late the server is.
    const auto stopWhenHeardEnough = [&] {
        if (played && recorder.isActive() && recorder.positionMs() >= recordMs)
            recorder.stop();
    };

    // Capture starts once the player is running: the two starting together
    // could see the microphone open before the tone reaches the speaker.
    QObject::connect(&player, &TNotePlayer::levelEvent, [&] {
        ++playerTicks;
        startRecording();
    });
    QObject::connect(&player, &TNotePlayer::finished, [&] {
        say("played-ticks", QString::number(playerTicks));
        played = true;
        startRecording();
        stopWhenHeardEnough();
        finishWhenDone();
    });
    QObject::connect(&recorder, &TNoteRecorder::levelEvent, stopWhenHeardEnough);
    QObject::connect(&recorder, &TNoteRecorder::finished, [&](const QByteArray &wave) {
        const TWaveNote note(wave);
        say("recorded-rate", QString::number(note.format().sampleRate));
        say("recorded-channels", QString::number(note.format().channels));
        say("recorded-ms", QString::number(note.lengthMs()));
        const QByteArray &pcm = note.pcm();
        say("recorded-peak", QString::number(PeakPercent(pcm.constData(), pcm.size())));
        recorded = true;
        finishWhenDone();
    });

    try {
        player.play(WaveFromPcm(TonePcm(0, toneMs, 440.0, 0.5)));
        say("playing", QString::number(player.lengthMs()));
    } catch (const std::exception &e) {
        say("play-refused", errorMessage(e));
        played = true;
        startRecording();
    }
    if (recorded && played)
        return 0;
    QTimer::singleShot(20000, &app, [&] {
        say("timeout", QStringLiteral("yes"));
        app.exit(1);
    });
    return app.exec();
}
