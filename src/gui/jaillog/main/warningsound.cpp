#include "warningsound.h"

#include <QAudioDevice>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <utility>

namespace {

class TSystemWarningSound : public TWarningSound
{
public:
    explicit TSystemWarningSound(TWarningSoundParts parts)
        : m_parts(std::move(parts))
    {}

    void play(const QString &fileName) override
    {
        const QFileInfo file(fileName);
        if (!file.isFile() || !file.isReadable() || file.size() > WarningSoundMaxBytes)
            return;
        // A headless machine has no output to open.
        if (!m_parts.hasOutput())
            return;
        const QString path = file.absoluteFilePath();
        // An effect that failed stays failed; a new one reads the file again,
        // which may have been mended since.
        if (!m_effect || m_file != path || m_effect->status() == QSoundEffect::Error) {
            // The effect decodes the file in the background and starts once
            // it is loaded; a file it cannot decode ends in its error state.
            m_effect.reset();
            m_effect = m_parts.makeEffect();
            m_effect->setSource(QUrl::fromLocalFile(path));
            m_file = path;
        }
        m_effect->play();
    }

private:
    TWarningSoundParts m_parts;
    std::unique_ptr<QSoundEffect> m_effect;
    QString m_file;
};

} // namespace

std::unique_ptr<TWarningSound> makeSystemWarningSound()
{
    return makeSystemWarningSound(
        {[] { return !QMediaDevices::defaultAudioOutput().isNull(); },
         [] { return std::make_unique<QSoundEffect>(); }});
}

std::unique_ptr<TWarningSound> makeSystemWarningSound(TWarningSoundParts parts)
{
    return std::make_unique<TSystemWarningSound>(std::move(parts));
}

QString WatchWarningSoundFile(const QString &setting, const QString &programFolder)
{
    if (!setting.isEmpty() && QDir::isAbsolutePath(setting))
        return QDir::cleanPath(setting);
    QString folder = programFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + setting;
}
