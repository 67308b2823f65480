// Audio notes as wave files: what the program writes is a RIFF WAVE file that
// libsndfile reads back as the same samples; what is not one is refused with
// a message, never a crash.

#include "core/audio/tonegenerator.h"
#include "core/audio/wavenote.h"

#include <sndfile.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Reads the file libsndfile's own way, from disk, as another program would.
SF_INFO infoFromDisk(const QByteArray &wave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.wav"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wave);
    file.close();
    SF_INFO info{};
    SNDFILE *in = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    EXPECT_NE(in, nullptr) << sf_strerror(nullptr);
    if (in)
        sf_close(in);
    return info;
}

// A second of silence in another format, written by libsndfile itself.
QByteArray writtenBySndfile(int format, int channels = 2)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("n.snd")));
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = channels;
    info.format = format;
    SNDFILE *out = sf_open(path.constData(), SFM_WRITE, &info);
    EXPECT_NE(out, nullptr) << sf_strerror(nullptr);
    if (!out)
        return {};
    const std::vector<short> silence(size_t(11025 * channels), 0);
    sf_writef_short(out, silence.data(), 11025);
    sf_close(out);
    QFile file(QString::fromLocal8Bit(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

struct RoundTrip
{
    qint64 ms;
    TPcmFormat format;
};

class WaveRoundTrip : public ::testing::TestWithParam<RoundTrip>
{};

} // namespace

TEST_P(WaveRoundTrip, IsRiffWavePcm16WithTheSamplesAndLength)
{
    const RoundTrip c = GetParam();
    const QByteArray pcm = TonePcm(0, c.ms, 440.0, 0.5, c.format);
    const QByteArray wave = WaveFromPcm(pcm, c.format);

    EXPECT_EQ(wave.left(4), "RIFF");
    EXPECT_EQ(wave.mid(8, 4), "WAVE");
    const SF_INFO info = infoFromDisk(wave);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.channels, c.format.channels);
    EXPECT_EQ(info.samplerate, c.format.sampleRate);
    EXPECT_EQ(info.frames, c.ms * c.format.sampleRate / 1000);

    const TWaveNote note(wave);
    EXPECT_EQ(note.format(), c.format);
    EXPECT_EQ(note.lengthMs(), c.ms);
    EXPECT_EQ(note.pcm(), pcm);
}

INSTANTIATE_TEST_SUITE_P(Notes, WaveRoundTrip,
                         ::testing::Values(RoundTrip{2000, kNoteFormat},
                                           RoundTrip{0, kNoteFormat},
                                           RoundTrip{75500, kNoteFormat},
                                           // A mono note of another program still plays.
                                           RoundTrip{1000, TPcmFormat{8000, 1}}));

TEST(WaveNote, ThirtyMinutesAreStoredWhole)
{
    const qint64 ms = 30 * 60 * 1000;
    const QByteArray wave = WaveFromPcm(TonePcm(0, ms, 300.0));
    EXPECT_EQ(wave.size(), 44 + ms * 11025 / 1000 * 4);
    const TWaveNote note(wave);
    EXPECT_EQ(note.lengthMs(), ms);
}

TEST(WaveNote, WhatIsNotAWaveIsRefusedWithAMessage)
{
    const QByteArray good = WaveFromPcm(TonePcm(0, 500, 440.0));
    QByteArray badHeader = good;
    badHeader.replace(8, 4, "WAVX");
    // The data chunk claims far more than the file holds.
    QByteArray lyingLength = good;
    lyingLength.replace(40, 4, QByteArray("\xff\xff\xff\x7f", 4));

    // Another container libsndfile reads: not a note.
    const QByteArray aiff = writtenBySndfile(SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    // Wave files this program never writes: compressed samples would decode to
    // many times their size, and big-endian RIFX is not RIFF.
    const QByteArray ulaw = writtenBySndfile(SF_FORMAT_WAV | SF_FORMAT_ULAW);
    const QByteArray adpcm = writtenBySndfile(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
    const QByteArray gsm = writtenBySndfile(SF_FORMAT_WAV | SF_FORMAT_GSM610, 1);
    const QByteArray pcm8 = writtenBySndfile(SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    const QByteArray rifx =
        writtenBySndfile(SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG);
    ASSERT_EQ(rifx.left(4), "RIFX");

    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("Inmate refused breakfast.")},
        {"header only", good.left(12)},
        {"not WAVE", badHeader},
        {"aiff", aiff},
        {"u-law", ulaw},
        {"IMA ADPCM", adpcm},
        {"GSM 6.10", gsm},
        {"8-bit", pcm8},
        {"RIFX", rifx},
    };
    for (const auto &c : cases) {
        try {
            const TWaveNote note(c.bytes);
            ADD_FAILURE() << c.name << ": read as a note";
        } catch (const EAudioNoteError &e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("The audio note of this entry is not a wave file")))
                << c.name << ": " << e.message().toStdString();
        }
    }

    // A damaged length reads what is there and no more.
    const TWaveNote note(lyingLength);
    EXPECT_EQ(note.lengthMs(), 500);
}

TEST(WaveNote, ANoteLongerThanTheLimitIsRefused)
{
    // Two hours of samples are too many to build in a test: the limit is
    // lowered instead, and the real one is the default.
    const QByteArray wave = WaveFromPcm(TonePcm(0, 500, 440.0));
    const qint64 samples = kNoteFormat.bytesFor(500);
    EXPECT_EQ(TWaveNote(wave, samples).lengthMs(), 500) << "exactly at the limit";
    try {
        const TWaveNote note(wave, samples - kNoteFormat.bytesPerFrame());
        ADD_FAILURE() << "a note over the limit was read";
    } catch (const EAudioNoteError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("The audio note of this entry is not a wave file")))
            << e.message().toStdString();
    }
    EXPECT_EQ(kMaxNotePcmBytes, kNoteFormat.bytesFor(2 * 60 * 60 * 1000));
}

TEST(WaveNote, PeakIsAPercentageOfFullScale)
{
    EXPECT_EQ(PeakPercent(nullptr, 0), 0);
    const QByteArray silence(400, '\0');
    EXPECT_EQ(PeakPercent(silence.constData(), silence.size()), 0);
    const QByteArray half = TonePcm(0, 100, 440.0, 0.5);
    EXPECT_EQ(PeakPercent(half.constData(), half.size()), 49);
    const QByteArray full = TonePcm(0, 100, 440.0, 1.0);
    EXPECT_EQ(PeakPercent(full.constData(), full.size()), 100);
}
