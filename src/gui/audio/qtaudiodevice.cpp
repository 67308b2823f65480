#include "qtaudiodevice.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>

namespace {

QAudioFormat qtFormat(const TPcmFormat &format)
{
    QAudioFormat qt;
    qt.setSampleRate(format.sampleRate);
    qt.setChannelCount(format.channels);
    qt.setSampleFormat(QAudioFormat::Int16);
    return qt;
}

// The device's own buffer: a tenth of a second.
constexpr qint64 kBufferMs = 100;

} // namespace

TQtAudioDevice::TQtAudioDevice(QObject *parent)
    : TAudioDevice(parent)
{
    m_timer.setInterval(int(kBufferMs));
    connect(&m_timer, &QTimer::timeout, this, &TQtAudioDevice::onTick);
}

TQtAudioDevice::~TQtAudioDevice()
{
    release();
}

void TQtAudioDevice::startCapture(const TPcmFormat &format)
{
    release();
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    const QAudioFormat wanted = qtFormat(format);
    if (input.isNull() || !input.isFormatSupported(wanted))
        throw EAudioUnavailable(kNoAudioInput);
    m_format = format;
    m_samples.clear();
    m_buffer.setBuffer(&m_samples);
    m_buffer.open(QIODevice::WriteOnly);
    m_source = new QAudioSource(input, wanted, this);
    m_source->setBufferSize(qsizetype(format.bytesFor(kBufferMs)));
    connect(m_source, &QAudioSource::stateChanged, this, &TQtAudioDevice::onStateChanged);
    m_source->start(&m_buffer);
    if (m_source->error() != QAudio::NoError) {
        release();
        throw EAudioUnavailable(kNoAudioInput);
    }
    m_levelFrom = 0;
    m_paused = false;
    m_timer.start();
}

void TQtAudioDevice::startPlayback(const TPcmFormat &format, const QByteArray &pcm)
{
    release();
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    const QAudioFormat wanted = qtFormat(format);
    if (output.isNull() || !output.isFormatSupported(wanted))
        throw EAudioUnavailable(kNoAudioOutput);
    m_format = format;
    m_samples = pcm;
    m_buffer.setBuffer(&m_samples);
    m_buffer.open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(output, wanted, this);
    m_sink->setBufferSize(qsizetype(format.bytesFor(kBufferMs)));
    connect(m_sink, &QAudioSink::stateChanged, this, &TQtAudioDevice::onStateChanged);
    m_sink->start(&m_buffer);
    if (m_sink->error() != QAudio::NoError) {
        release();
        throw EAudioUnavailable(kNoAudioOutput);
    }
    m_paused = false;
    m_timer.start();
}

void TQtAudioDevice::stop()
{
    if (release())
        emit stopped();
}

void TQtAudioDevice::setPaused(bool paused)
{
    if (!isActive() || paused == m_paused)
        return;
    m_paused = paused;
    if (m_source)
        paused ? m_source->suspend() : m_source->resume();
    if (m_sink)
        paused ? m_sink->suspend() : m_sink->resume();
}

qint64 TQtAudioDevice::positionMs() const
{
    if (m_source)
        return m_format.durationMs(m_samples.size());
    if (m_sink)
        return qMin(m_sink->processedUSecs() / 1000, m_format.durationMs(m_samples.size()));
    return 0;
}

QByteArray TQtAudioDevice::takeCaptured()
{
    QByteArray captured;
    if (!m_source)
        captured.swap(m_samples);
    return captured;
}

void TQtAudioDevice::onTick()
{
    // The level of what came in, or of what is being heard, since the last tick.
    qint64 from = m_levelFrom;
    qint64 to = m_samples.size();
    if (m_sink) {
        to = qMin<qint64>(m_samples.size(), m_format.bytesFor(positionMs()));
        from = qMax<qint64>(0, to - m_format.bytesFor(kBufferMs));
    }
    m_level = PeakPercent(m_samples.constData() + from, to - from);
    m_levelFrom = to;
    emit tick();
    // The sink reports idle late, if at all, once the last bytes are out.
    if (m_sink && m_buffer.atEnd()
        && positionMs() >= m_format.durationMs(m_samples.size()))
        stop();
}

void TQtAudioDevice::onStateChanged()
{
    // A sink that has played everything goes idle; a failed device stops.
    const bool drained = m_sink && m_sink->state() == QAudio::IdleState
                         && m_buffer.atEnd();
    const bool failed = (m_sink && m_sink->state() == QAudio::StoppedState
                         && m_sink->error() != QAudio::NoError)
                        || (m_source && m_source->state() == QAudio::StoppedState
                            && m_source->error() != QAudio::NoError);
    if (drained || failed)
        QMetaObject::invokeMethod(this, [this] { stop(); }, Qt::QueuedConnection);
}

bool TQtAudioDevice::release()
{
    m_timer.stop();
    const bool running = isActive();
    // The source and sink are let go of later: this may run inside their own signal.
    if (m_source) {
        m_source->disconnect(this);
        m_source->stop();
        m_source->deleteLater();
        m_source = nullptr;
    }
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    m_buffer.close();
    m_paused = false;
    m_level = 0;
    return running;
}
