// Plays a generated tone through the program's Qt Multimedia device and, at
// the same time, records what the default input hears, as the editor does.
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
    bool recorded = false;
    bool played = false;
    const auto finishWhenDone = [&] {
        if (recorded && played)
            app.quit();
    };

    QObject::connect(&player, &TNotePlayer::levelEvent, [&] { ++playerTicks; });
    QObject::connect(&player, &TNotePlayer::finished, [&] {
        say("played-ticks", QString::number(playerTicks));
        played = true;
        finishWhenDone();
    });
    QObject::connect(&recorder, &TNoteRecorder::levelEvent, [&] {
        if (recorder.positionMs() >= recordMs)
            recorder.stop();
    });
    QObject::connect(&recorder, &TNoteRecorder::finished, [&](const QByteArray &wave) {
        const TWaveNote note(wave);
        say("recorded-rate", QString::number(note.format().sampleRate));
        say("recorded-channels", QString::number(note.format().channels));
        say("recorded-ms", QString::number(note.lengthMs()));
        // The second half: the tone has reached the input by then.
        const QByteArray &pcm = note.pcm();
        say("recorded-peak",
            QString::number(PeakPercent(pcm.constData() + pcm.size() / 2, pcm.size() / 2)));
        recorded = true;
        finishWhenDone();
    });

    try {
        player.play(WaveFromPcm(TonePcm(0, toneMs, 440.0, 0.5)));
        say("playing", QString::number(player.lengthMs()));
    } catch (const std::exception &e) {
        say("play-refused", errorMessage(e));
        played = true;
    }
    try {
        recorder.start();
        say("recording", QStringLiteral("yes"));
    } catch (const std::exception &e) {
        say("record-refused", errorMessage(e));
        recorded = true;
    }
    if (recorded && played)
        return 0;
    QTimer::singleShot(20000, &app, [&] {
        say("timeout", QStringLiteral("yes"));
        app.exit(1);
    });
    return app.exec();
}
