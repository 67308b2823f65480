#pragma once

#include <QString>

#include <memory>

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

// The file the "WatchExpireWarningSound" setting names. An absolute path
// stands as it is; anything else follows the program's folder, so an empty
// setting names the folder itself, which plays nothing.
QString WatchWarningSoundFile(const QString &setting, const QString &programFolder);
