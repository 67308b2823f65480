#pragma once

#include "core/audio/wavenote.h"
#include "db/errors.h"

#include <QObject>

#include <functional>
#include <memory>

// The workstation has no sound card, microphone or speaker to use.
class EAudioUnavailable : public EQvError
{
public:
    using EQvError::EQvError;
};

extern const QString kNoAudioInput;
extern const QString kNoAudioOutput;

// One capture or one playback at a time, kept in memory: a spoken note never
// lands in a file on the workstation. The Qt Multimedia one is the program's;
// tests feed a generated tone through one of their own.
class TAudioDevice : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Throws EAudioUnavailable when there is nothing to capture from.
    virtual void startCapture(const TPcmFormat &format) = 0;
    // Throws EAudioUnavailable when there is nothing to play into.
    virtual void startPlayback(const TPcmFormat &format, const QByteArray &pcm) = 0;
    // Ends what runs; stopped() follows.
    virtual void stop() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual bool isPaused() const = 0;
    virtual bool isActive() const = 0;
    // Milliseconds captured or played so far.
    virtual qint64 positionMs() const = 0;
    // The loudest of the latest samples, 0 to 100.
    virtual int level() const = 0;
    // Everything captured since startCapture, as 16-bit PCM of its format.
    virtual QByteArray takeCaptured() = 0;

signals:
    // Every tenth of a second or so while capturing or playing.
    void tick();
    // The capture or playback ended: stopped, played to the end, or the device failed.
    void stopped();
};

using TAudioDeviceFactory = std::function<std::unique_ptr<TAudioDevice>()>;

// The installed factory's device; Qt Multimedia's when none is installed.
std::unique_ptr<TAudioDevice> createAudioDevice();
// Tests install theirs; an empty one restores the program's.
void setAudioDeviceFactory(TAudioDeviceFactory factory);
