#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSoundEffect;

// Plays the watch warning sound and returns at once.
class TWarningSound
{
public:
    virtual ~TWarningSound() = default;

    // A missing or unreadable file, one that is no sound, or a machine without
    // an audio device makes no sound and no message.
    virtual void play(const QString &fileName) = 0;
};

// Through Qt Multimedia, on the default audio output.
std::unique_ptr<TWarningSound> makeSystemWarningSound();

// The same with its parts given: whether an output exists, and the effects it
// makes (one per file, made again after an effect failed).
struct TWarningSoundParts
{
    std::function<bool()> hasOutput;
    std::function<std::unique_ptr<QSoundEffect>()> makeEffect;
};
std::unique_ptr<TWarningSound> makeSystemWarningSound(TWarningSoundParts parts);

// Larger files are not loaded: a warning is a short sound.
inline constexpr qint64 WarningSoundMaxBytes = 10 * 1024 * 1024;

// The file the "WatchExpireWarningSound" setting names. An absolute path
// stands as it is; anything else follows the program's folder, so an empty
// setting names the folder itself, which plays nothing.
QString WatchWarningSoundFile(const QString &setting, const QString &programFolder);
