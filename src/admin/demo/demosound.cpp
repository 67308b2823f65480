#include "demosound.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jl::admin::demo {

namespace {

constexpr int kRate = 22050;
constexpr double kPitch = 880.0;
constexpr double kBeep = 0.18;   // seconds
constexpr double kGap = 0.12;
constexpr double kRamp = 0.005;  // fades keep the beeps from clicking

void appendLE32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLE16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

QByteArray samples()
{
    const int beep = int(kBeep * kRate);
    const int gap = int(kGap * kRate);
    const int ramp = int(kRamp * kRate);
    QByteArray pcm;
    for (int b = 0; b < 2; ++b) {
        for (int i = 0; i < beep; ++i) {
            const double fade = std::min({1.0, double(i) / ramp, double(beep - 1 - i) / ramp});
            const double v = 0.5 * fade * std::sin(2 * std::numbers::pi * kPitch * i / kRate);
            appendLE16(pcm, quint16(qint16(std::lround(v * 32767))));
        }
        for (int i = 0; i < gap; ++i)
            appendLE16(pcm, 0);
    }
    return pcm;
}

} // namespace

QByteArray warningSoundWave()
{
    const QByteArray pcm = samples();
    const quint16 channels = 1;
    const quint16 bits = 16;
    QByteArray wave;
    wave.append("RIFF", 4);
    appendLE32(wave, quint32(36 + pcm.size()));
    wave.append("WAVE", 4);
    wave.append("fmt ", 4);
    appendLE32(wave, 16);
    appendLE16(wave, 1);  // PCM
    appendLE16(wave, channels);
    appendLE32(wave, kRate);
    appendLE32(wave, kRate * channels * bits / 8);
    appendLE16(wave, channels * bits / 8);
    appendLE16(wave, bits);
    wave.append("data", 4);
    appendLE32(wave, quint32(pcm.size()));
    wave.append(pcm);
    return wave;
}

} // namespace jl::admin::demo
