#include "wavenote.h"

#include <sndfile.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const QString kNotAWave =
    QStringLiteral("The audio note of this entry is not a wave file and cannot be played");

// libsndfile reads and writes the bytes in memory: a note never touches the disk.
struct MemoryFile
{
    QByteArray bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void *user)
{
    return static_cast<MemoryFile *>(user)->bytes.size();
}

sf_count_t memorySeek(sf_count_t offset, int whence, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target += file->position;
    else if (whence == SEEK_END)
        target += file->bytes.size();
    if (target < 0)
        return -1;
    file->position = target;
    return target;
}

sf_count_t memoryRead(void *to, sf_count_t count, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    const sf_count_t available = std::max<sf_count_t>(0, file->bytes.size() - file->position);
    const sf_count_t n = std::min(count, available);
    if (n > 0)
        std::memcpy(to, file->bytes.constData() + file->position, size_t(n));
    file->position += n;
    return n;
}

sf_count_t memoryWrite(const void *from, sf_count_t count, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    const sf_count_t end = file->position + count;
    if (end > file->bytes.size())
        file->bytes.resize(qsizetype(end));
    std::memcpy(file->bytes.data() + file->position, from, size_t(count));
    file->position = end;
    return count;
}

sf_count_t memoryTell(void *user)
{
    return static_cast<MemoryFile *>(user)->position;
}

SF_VIRTUAL_IO memoryIo()
{
    return {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
}

struct SndfileCloser
{
    void operator()(SNDFILE *file) const { sf_close(file); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileCloser>;

} // namespace

qint64 TPcmFormat::durationMs(qint64 bytes) const
{
    // To the nearest millisecond: 75.5 s at 11,025 a second is 832,387 whole
    // frames, and must still read as 75.50 s.
    const qint64 frames = bytes / bytesPerFrame();
    return (frames * 1000 + sampleRate / 2) / sampleRate;
}

qint64 TPcmFormat::bytesFor(qint64 ms) const
{
    return ms * sampleRate / 1000 * bytesPerFrame();
}

QByteArray WaveFromPcm(const QByteArray &pcm, const TPcmFormat &format)
{
    MemoryFile file;
    file.bytes.reserve(pcm.size() + 1024);
    SF_VIRTUAL_IO io = memoryIo();
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    {
        const Sndfile out(sf_open_virtual(&io, SFM_WRITE, &info, &file));
        if (!out)
            throw EQvError(QStringLiteral("The audio note could not be made: %1")
                               .arg(QString::fromLocal8Bit(sf_strerror(nullptr))));
        const qint64 frames = pcm.size() / format.bytesPerFrame();
        // In pieces: a half-hour note is large enough without a second copy.
        constexpr qint64 kPiece = 65536;
        std::vector<short> samples(size_t(kPiece * format.channels));
        for (qint64 done = 0; done < frames; done += kPiece) {
            const qint64 n = std::min(kPiece, frames - done);
            const char *from = pcm.constData() + done * format.bytesPerFrame();
            for (qint64 i = 0; i < n * format.channels; ++i)
                samples[size_t(i)] = qFromLittleEndian<qint16>(from + i * 2);
            if (sf_writef_short(out.get(), samples.data(), n) != n)
                throw EQvError(QStringLiteral("The audio note could not be made: %1")
                                   .arg(QString::fromLocal8Bit(sf_strerror(out.get()))));
        }
    }
    return file.bytes;
}

TWaveNote::TWaveNote(const QByteArray &bytes, qint64 maxPcmBytes)
{
    MemoryFile file{bytes, 0};
    SF_VIRTUAL_IO io = memoryIo();
    SF_INFO info{};
    const Sndfile in(sf_open_virtual(&io, SFM_READ, &info, &file));
    if (!in)
        throw EAudioNoteError(kNotAWave + QStringLiteral(" (%1).")
                                              .arg(QString::fromLocal8Bit(sf_strerror(nullptr))));
    // libsndfile reads other containers too; a note is a RIFF WAVE file.
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        || !bytes.startsWith("RIFF"))
        throw EAudioNoteError(kNotAWave + QStringLiteral(" (it holds another kind of audio)."));
    // Only plain 16-bit samples: compressed encodings decode to many times
    // their stored size.
    if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16)
        throw EAudioNoteError(kNotAWave + QStringLiteral(" (its samples are not 16-bit PCM)."));
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 1000
        || info.samplerate > 192000)
        throw EAudioNoteError(kNotAWave
                              + QStringLiteral(" (%1 channels at %2 samples a second).")
                                    .arg(info.channels)
                                    .arg(info.samplerate));
    m_format = {info.samplerate, info.channels};
    // Read to the end rather than trusting the header's count: a damaged
    // header must not make us reserve gigabytes.
    std::vector<short> chunk(size_t(65536 * info.channels));
    for (;;) {
        const sf_count_t read = sf_readf_short(in.get(), chunk.data(), 65536);
        if (read <= 0)
            break;
        const qsizetype at = m_pcm.size();
        if (at + read * info.channels * 2 > maxPcmBytes)
            throw EAudioNoteError(kNotAWave
                                  + QStringLiteral(" (it is longer than a note can be)."));
        m_pcm.resize(at + qsizetype(read * info.channels * 2));
        for (sf_count_t i = 0; i < read * info.channels; ++i)
            qToLittleEndian<qint16>(chunk[size_t(i)], m_pcm.data() + at + i * 2);
        m_frames += read;
    }
}

qint64 TWaveNote::lengthMs() const
{
    return m_format.durationMs(m_frames * m_format.bytesPerFrame());
}

int PeakPercent(const char *data, qint64 bytes)
{
    int peak = 0;
    for (qint64 i = 0; i + 1 < bytes; i += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(data + i))));
    return std::min(100, peak * 100 / 32767);
}
