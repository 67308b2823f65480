#include "audiodevice.h"

#include "qtaudiodevice.h"

const QString kNoAudioInput = QStringLiteral(
    "This workstation has no audio input (microphone) that can be used. "
    "The note cannot be recorded here; the entry can still be written and saved.");
const QString kNoAudioOutput = QStringLiteral(
    "This workstation has no audio output (speaker or headset) that can be used. "
    "The note cannot be played here.");

namespace {

TAudioDeviceFactory &installedFactory()
{
    static TAudioDeviceFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<TAudioDevice> createAudioDevice()
{
    if (installedFactory())
        return installedFactory()();
    return std::make_unique<TQtAudioDevice>();
}

void setAudioDeviceFactory(TAudioDeviceFactory factory)
{
    installedFactory() = std::move(factory);
}
