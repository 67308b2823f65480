#include "noteplayer.h"

TNotePlayer::TNotePlayer(TAudioDevice &device, QObject *parent)
    : QObject(parent)
    , m_device(device)
{
    connect(&m_device, &TAudioDevice::tick, this, [this] {
        if (m_active)
            emit levelEvent();
    });
    connect(&m_device, &TAudioDevice::stopped, this, [this] {
        if (!m_active)
            return;
        m_active = false;
        emit finished();
    });
}

void TNotePlayer::play(const QByteArray &wave)
{
    const TWaveNote note(wave);
    m_lengthMs = note.lengthMs();
    m_device.startPlayback(note.format(), note.pcm());
    m_active = true;
}

void TNotePlayer::stop()
{
    if (m_active)
        m_device.stop();
}

void TNotePlayer::togglePaused()
{
    setPaused(!m_device.isPaused());
}

void TNotePlayer::setPaused(bool paused)
{
    if (m_active)
        m_device.setPaused(paused);
}

qint64 TNotePlayer::positionMs() const
{
    return m_active ? qMin(m_device.positionMs(), m_lengthMs) : 0;
}
