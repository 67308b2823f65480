#pragma once

#include "db/errors.h"

#include <QByteArray>

// A stored audio note that is not a wave file this program can play.
class EAudioNoteError : public EQvError
{
public:
    using EQvError::EQvError;
};

// Interleaved signed 16-bit little-endian samples at a rate and channel count.
struct TPcmFormat
{
    int sampleRate = 11025;
    int channels = 2;

    int bytesPerFrame() const { return channels * 2; }
    qint64 durationMs(qint64 bytes) const;
    // Whole frames for the time.
    qint64 bytesFor(qint64 ms) const;
    bool operator==(const TPcmFormat &) const = default;
};

// Notes are recorded stereo, 16 bit, 11,025 samples a second.
inline constexpr TPcmFormat kNoteFormat{};

// The samples of the longest note played: two hours at the note format.
inline constexpr qint64 kMaxNotePcmBytes = 2LL * 60 * 60 * 11025 * 4;

// A RIFF WAVE file (PCM, 16 bit) holding the samples; a trailing partial
// frame is dropped.
QByteArray WaveFromPcm(const QByteArray &pcm, const TPcmFormat &format = kNoteFormat);

// A wave file read from its bytes, for playing and measuring.
class TWaveNote
{
public:
    // Throws EAudioNoteError when the bytes are not a readable wave file, or
    // its samples would take more than maxPcmBytes.
    explicit TWaveNote(const QByteArray &bytes, qint64 maxPcmBytes = kMaxNotePcmBytes);

    const TPcmFormat &format() const { return m_format; }
    qint64 frames() const { return m_frames; }
    qint64 lengthMs() const;
    // The samples as 16-bit, whatever the file stores them as.
    const QByteArray &pcm() const { return m_pcm; }

private:
    TPcmFormat m_format;
    qint64 m_frames = 0;
    QByteArray m_pcm;
};

// The loudest sample of 16-bit PCM as a percentage of full scale.
int PeakPercent(const char *data, qint64 bytes);
