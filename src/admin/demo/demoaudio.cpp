#include "demoaudio.h"

#include "demomodel.h"
#include "demorandom.h"

#include "db/errors.h"

#include <sndfile.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace jl::admin::demo {

namespace {

constexpr int kRate = 11025;
constexpr int kChannels = 2;

// A murmured sentence: a gliding pitch with its harmonics, in syllables and
// now and then a pause between words.
std::vector<short> murmur(double seconds, Random &random)
{
    const size_t frames = size_t(seconds * kRate);
    std::vector<short> samples(frames * kChannels, 0);
    double phase = 0.0;
    size_t frame = 0;
    while (frame < frames) {
        const size_t syllable = size_t((0.12 + 0.18 * random.uniform(0, 1)) * kRate);
        const double pitchFrom = 95.0 + 60.0 * random.uniform(0, 1);
        const double pitchTo = pitchFrom * (0.85 + 0.3 * random.uniform(0, 1));
        const double brightness = 0.3 + 0.6 * random.uniform(0, 1);
        for (size_t i = 0; i < syllable && frame < frames; ++i, ++frame) {
            const double t = double(i) / double(syllable);
            phase += 2.0 * std::numbers::pi * (pitchFrom + (pitchTo - pitchFrom) * t) / kRate;
            double value = 0.0;
            double weight = 1.0;
            for (int harmonic = 1; harmonic <= 8; ++harmonic, weight *= brightness)
                value += std::sin(phase * harmonic) * weight / harmonic;
            const auto sample =
                short(std::lround(std::clamp(0.35 * std::sin(std::numbers::pi * t) * value,
                                             -1.0, 1.0) * 32767.0));
            std::fill_n(samples.begin() + std::ptrdiff_t(frame * kChannels), kChannels, sample);
        }
        if (random.uniform(0, 1) < 0.3)
            frame += size_t((0.1 + 0.25 * random.uniform(0, 1)) * kRate);
    }
    return samples;
}

// The samples as a RIFF WAVE file (PCM 16-bit stereo, 11,025 a second), as
// the program records them. Written to memory: the demo leaves no files.
std::string waveFile(const std::vector<short> &samples)
{
    struct Memory
    {
        std::string bytes;
        sf_count_t position = 0;
    } memory;
    SF_VIRTUAL_IO io{
        [](void *m) -> sf_count_t { return sf_count_t(static_cast<Memory *>(m)->bytes.size()); },
        [](sf_count_t offset, int whence, void *m) -> sf_count_t {
            auto *mem = static_cast<Memory *>(m);
            const sf_count_t base = whence == SEEK_SET   ? 0
                                    : whence == SEEK_CUR ? mem->position
                                                         : sf_count_t(mem->bytes.size());
            mem->position = base + offset;
            return mem->position;
        },
        [](void *to, sf_count_t count, void *m) -> sf_count_t {
            auto *mem = static_cast<Memory *>(m);
            const sf_count_t n = std::clamp<sf_count_t>(
                sf_count_t(mem->bytes.size()) - mem->position, 0, count);
            std::memcpy(to, mem->bytes.data() + mem->position, size_t(n));
            mem->position += n;
            return n;
        },
        [](const void *from, sf_count_t count, void *m) -> sf_count_t {
            auto *mem = static_cast<Memory *>(m);
            if (size_t(mem->position + count) > mem->bytes.size())
                mem->bytes.resize(size_t(mem->position + count));
            std::memcpy(mem->bytes.data() + mem->position, from, size_t(count));
            mem->position += count;
            return count;
        },
        [](void *m) -> sf_count_t { return static_cast<Memory *>(m)->position; },
    };
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *out = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!out)
        throw EDatabaseError(QStringLiteral("The demo's audio notes could not be made: %1")
                                 .arg(QString::fromUtf8(sf_strerror(nullptr))));
    sf_writef_short(out, samples.data(), sf_count_t(samples.size() / kChannels));
    sf_close(out);
    return memory.bytes;
}

struct StatementCloser
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

Statement prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("%1\nStatement: %2")
                                 .arg(QString::fromUtf8(sqlite3_errmsg(db)),
                                      QString::fromUtf8(sql)));
    return Statement(statement);
}

} // namespace

void writeAudioNotes(DemoJail &jail)
{
    // The newest activity entries; the first of each dorm gets a note.
    Statement newest = prepare(jail.db,
                               "SELECT JAILLOGNO, DOORMSCODE FROM JBLOG "
                               "WHERE WatchLogFKey = '' AND SupervisorLog = 0 "
                               "ORDER BY EntryDateTime DESC LIMIT 2000");
    std::set<std::string> dorms;
    std::vector<std::string> numbers;
    while (sqlite3_step(newest.get()) == SQLITE_ROW) {
        const auto text = [&](int column) {
            const auto *value = sqlite3_column_text(newest.get(), column);
            return value ? std::string(reinterpret_cast<const char *>(value)) : std::string();
        };
        if (dorms.insert(text(1)).second)
            numbers.push_back(text(0));
    }
    newest.reset();

    // A generator of its own: the notes never change the rest of the demo.
    Random random(0xA0D10u);
    Statement update = prepare(jail.db,
                               "UPDATE JBLOG SET LogAudioEntry = ? WHERE JAILLOGNO = ?");
    for (const std::string &number : numbers) {
        const std::string wave = waveFile(murmur(random.uniform(4.0, 9.0), random));
        sqlite3_bind_blob(update.get(), 1, wave.data(), int(wave.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update.get(), 2, number.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(update.get()) != SQLITE_DONE)
            throw EDatabaseError(QStringLiteral("Could not store a demo audio note: %1")
                                     .arg(QString::fromUtf8(sqlite3_errmsg(jail.db))));
        sqlite3_reset(update.get());
    }
}

} // namespace jl::admin::demo
