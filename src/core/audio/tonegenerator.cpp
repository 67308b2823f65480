#include "tonegenerator.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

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

