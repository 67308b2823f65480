#include "tonegenerator.h"

#include <QtEndian>

#include <cmath>
#include <numbers>
#include <random>

namespace {

void putFrame(QByteArray &pcm, qint64 frame, double value, const TPcmFormat &format)
{
    const auto sample = qint16(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
    char *at = pcm.data() + frame * format.bytesPerFrame();
    for (int c = 0; c < format.channels; ++c)
        qToLittleEndian<qint16>(sample, at + c * 2);
}

} // namespace

QByteArray TonePcm(qint64 fromMs, qint64 ms, double hertz, double loudness,
                   const TPcmFormat &format)
{
    const qint64 first = fromMs * format.sampleRate / 1000;
    const qint64 frames = (fromMs + ms) * format.sampleRate / 1000 - first;
    QByteArray pcm(qsizetype(frames * format.bytesPerFrame()), Qt::Uninitialized);
    const double step = 2.0 * std::numbers::pi * hertz / format.sampleRate;
    for (qint64 i = 0; i < frames; ++i)
        putFrame(pcm, i, loudness * std::sin(step * double(first + i)), format);
    return pcm;
}

QByteArray SpeechLikePcm(qint64 ms, unsigned seed, const TPcmFormat &format)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const qint64 frames = ms * format.sampleRate / 1000;
    QByteArray pcm(qsizetype(frames * format.bytesPerFrame()), Qt::Uninitialized);
    const double rate = format.sampleRate;
    double phase = 0.0;
    qint64 frame = 0;
    while (frame < frames) {
        // A syllable of 120-300 ms, then now and then a pause between words.
        const qint64 syllable = qint64((0.12 + 0.18 * unit(random)) * rate);
        const double pitchFrom = 95.0 + 60.0 * unit(random);
        const double pitchTo = pitchFrom * (0.85 + 0.3 * unit(random));
        const double brightness = 0.3 + 0.6 * unit(random);
        for (qint64 i = 0; i < syllable && frame < frames; ++i, ++frame) {
            const double t = double(i) / double(syllable);
            const double pitch = pitchFrom + (pitchTo - pitchFrom) * t;
            phase += 2.0 * std::numbers::pi * pitch / rate;
            double value = 0.0;
            for (int harmonic = 1; harmonic <= 8; ++harmonic)
                value += std::sin(phase * harmonic) * std::pow(brightness, harmonic - 1)
                         / harmonic;
            const double envelope = std::sin(std::numbers::pi * t);
            putFrame(pcm, frame, 0.35 * envelope * value, format);
        }
        const qint64 pause = unit(random) < 0.3 ? qint64((0.1 + 0.25 * unit(random)) * rate) : 0;
        for (qint64 i = 0; i < pause && frame < frames; ++i, ++frame)
            putFrame(pcm, frame, 0.0, format);
    }
    return pcm;
}
