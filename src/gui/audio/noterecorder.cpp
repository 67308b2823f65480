#include "noterecorder.h"

TNoteRecorder::TNoteRecorder(TAudioDevice &device, QObject *parent)
    : QObject(parent)
    , m_device(device)
{
    connect(&m_device, &TAudioDevice::tick, this, [this] {
        if (m_active)
            emit levelEvent();
    });
    connect(&m_device, &TAudioDevice::stopped, this, &TNoteRecorder::onStopped);
}

void TNoteRecorder::start()
{
    m_device.startCapture(kNoteFormat);
    m_active = true;
}

void TNoteRecorder::stop()
{
    if (m_active)
        m_device.stop();
}

void TNoteRecorder::togglePaused()
{
    if (m_active)
        m_device.setPaused(!m_device.isPaused());
}

void TNoteRecorder::onStopped()
{
    if (!m_active)
        return;
    m_active = false;
    emit finished(WaveFromPcm(m_device.takeCaptured(), kNoteFormat));
}
