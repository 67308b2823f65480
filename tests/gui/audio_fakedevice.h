#pragma once

// An audio device for the tests: capture hears a generated tone, playback
// plays into nothing, and time moves only when the test says so.

#include "core/audio/tonegenerator.h"
#include "gui/audio/audiodevice.h"

#include <QPointer>

class ToneAudioDevice : public TAudioDevice
{
public:
    bool hasInput = true;
    bool hasOutput = true;

    void startCapture(const TPcmFormat &format) override
    {
        if (!hasInput)
            throw EAudioUnavailable(kNoAudioInput);
        begin(Mode::Capture, format);
        m_samples.clear();
    }

    void startPlayback(const TPcmFormat &format, const QByteArray &pcm) override
    {
        if (!hasOutput)
            throw EAudioUnavailable(kNoAudioOutput);
        begin(Mode::Playback, format);
        m_samples = pcm;
        m_lengthMs = format.durationMs(pcm.size());
    }

    void stop() override
    {
        if (m_mode == Mode::Idle)
            return;
        m_mode = Mode::Idle;
        m_paused = false;
        emit stopped();
    }

    void setPaused(bool paused) override { m_paused = isActive() && paused; }
    bool isPaused() const override { return m_paused; }
    bool isActive() const override { return m_mode != Mode::Idle; }
    qint64 positionMs() const override { return m_positionMs; }
    int level() const override { return m_level; }

    QByteArray takeCaptured() override
    {
        QByteArray captured;
        if (m_mode != Mode::Capture)
            captured.swap(m_samples);
        return captured;
    }

    // The device's clock moves on by `ms`; one level event follows. A
    // playback that reaches its end stops after it.
    void advance(qint64 ms)
    {
        if (m_mode == Mode::Idle)
            return;
        if (!m_paused) {
            if (m_mode == Mode::Capture) {
                const QByteArray tone = TonePcm(m_positionMs, ms, 440.0, 0.5, m_format);
                m_samples += tone;
                m_level = PeakPercent(tone.constData(), tone.size());
                m_positionMs += ms;
            } else {
                m_positionMs = qMin(m_positionMs + ms, m_lengthMs);
            }
        }
        emit tick();
        if (m_mode == Mode::Playback && m_positionMs >= m_lengthMs)
            stop();
    }

private:
    enum class Mode { Idle, Capture, Playback };

    void begin(Mode mode, const TPcmFormat &format)
    {
        m_mode = mode;
        m_format = format;
        m_positionMs = 0;
        m_level = 0;
        m_paused = false;
    }

    Mode m_mode = Mode::Idle;
    TPcmFormat m_format;
    QByteArray m_samples;
    qint64 m_positionMs = 0;
    qint64 m_lengthMs = 0;
    int m_level = 0;
    bool m_paused = false;
};

// Hands the program tone devices for the scope of a test; `device` is the
// last one made.
class ScopedToneDevices
{
public:
    ScopedToneDevices()
    {
        setAudioDeviceFactory([this] {
            auto made = std::make_unique<ToneAudioDevice>();
            made->hasInput = hasInput;
            made->hasOutput = hasOutput;
            m_device = made.get();
            return made;
        });
    }
    ~ScopedToneDevices() { setAudioDeviceFactory({}); }

    ToneAudioDevice &device() { return *m_device; }
    // A device still alive and capturing or playing.
    bool running() const { return m_device && m_device->isActive(); }

    bool hasInput = true;
    bool hasOutput = true;

private:
    QPointer<ToneAudioDevice> m_device;
};
