#pragma once

#include "audiodevice.h"

#include <QObject>

// Records a spoken note through a device into a wave file in memory.
class TNoteRecorder : public QObject
{
    Q_OBJECT

public:
    explicit TNoteRecorder(TAudioDevice &device, QObject *parent = nullptr);

    // Throws EAudioUnavailable when the workstation cannot record.
    void start();
    void stop();
    void togglePaused();
    bool isActive() const { return m_active; }
    bool isPaused() const { return m_active && m_device.isPaused(); }
    qint64 positionMs() const { return m_active ? m_device.positionMs() : 0; }
    int level() const { return m_device.level(); }

signals:
    // While recording, as the device reports.
    void levelEvent();
    // The recording ended; the note as RIFF WAVE bytes.
    void finished(const QByteArray &wave);

private:
    void onStopped();

    TAudioDevice &m_device;
    bool m_active = false;
};
