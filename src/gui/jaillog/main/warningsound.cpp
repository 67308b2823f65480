#include "warningsound.h"

#include <QAudioDevice>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {

class TSystemWarningSound : public TWarningSound
{
public:
    void play(const QString &fileName) override
    {
        const QFileInfo file(fileName);
        if (!file.isFile() || !file.isReadable())
            return;
        // A headless machine has no output to open.
        if (QMediaDevices::defaultAudioOutput().isNull())
            return;
        const QString path = file.absoluteFilePath();
        if (!m_effect || m_file != path) {
            // The effect decodes the file in the background and starts once
            // it is loaded; a file it cannot decode ends in its error state.
            m_effect = std::make_unique<QSoundEffect>();
            m_effect->setSource(QUrl::fromLocalFile(path));
            m_file = path;
        }
        if (m_effect->status() == QSoundEffect::Error)
            return;
        m_effect->play();
    }

private:
    std::unique_ptr<QSoundEffect> m_effect;
    QString m_file;
};

} // namespace

std::unique_ptr<TWarningSound> makeSystemWarningSound()
{
    return std::make_unique<TSystemWarningSound>();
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
