#pragma once

#include "audiodevice.h"

#include <QObject>

// Plays a stored note (wave file bytes) through a device.
class TNotePlayer : public QObject
{
    Q_OBJECT

public:
    explicit TNotePlayer(TAudioDevice &device, QObject *parent = nullptr);

    // Reads and starts the note. Throws EAudioNoteError when the bytes are
    // not a wave file, EAudioUnavailable when the workstation cannot play.
    void play(const QByteArray &wave);
    void stop();
    void togglePaused();
    void setPaused(bool paused);
    bool isActive() const { return m_active; }
    bool isPaused() const { return m_active && m_device.isPaused(); }
    qint64 lengthMs() const { return m_lengthMs; }
    qint64 positionMs() const;

signals:
    // While playing, as the device reports.
    void levelEvent();
    void finished();

private:
    TAudioDevice &m_device;
    qint64 m_lengthMs = 0;
    bool m_active = false;
};
