#pragma once

#include "audiodevice.h"

#include <QBuffer>
#include <QTimer>

class QAudioSink;
class QAudioSource;

// Capture from the default audio input into memory and playback of samples
// in memory to the default output, through Qt Multimedia.
class TQtAudioDevice : public TAudioDevice
{
    Q_OBJECT

public:
    explicit TQtAudioDevice(QObject *parent = nullptr);
    ~TQtAudioDevice() override;

    void startCapture(const TPcmFormat &format) override;
    void startPlayback(const TPcmFormat &format, const QByteArray &pcm) override;
    void stop() override;
    void setPaused(bool paused) override;
    bool isPaused() const override { return m_paused; }
    bool isActive() const override { return m_source || m_sink; }
    qint64 positionMs() const override;
    int level() const override { return m_level; }
    QByteArray takeCaptured() override;

private:
    void onTick();
    void onStateChanged();
    // Releases the source or sink; true when something was running.
    bool release();

    TPcmFormat m_format;
    QAudioSource *m_source = nullptr;
    QAudioSink *m_sink = nullptr;
    QByteArray m_samples;
    QBuffer m_buffer;
    QTimer m_timer;
    qint64 m_levelFrom = 0;
    int m_level = 0;
    bool m_paused = false;
};
