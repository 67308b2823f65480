#include "personalwordlist.h"

#include "db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Longest encoded login name; file systems allow 255 bytes for a name.
constexpr qsizetype kMaximumEncodedName = 200;

} // namespace

TPersonalWordList::TPersonalWordList(const QString &loginName)
    : m_fileName(fileFor(loginName))
{
    load();
}

QString TPersonalWordList::folder()
{
    const QString config = QStandardPaths::writableLocation(
        QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return {};
    return QDir(config).filePath(QStringLiteral("Tessaryn.CFG"));
}

QString TPersonalWordList::fileFor(const QString &loginName)
{
    // Login names are kept in upper case; any spelling of one is one officer.
    const QString login = loginName.trimmed().toUpper();
    const QString place = folder();
    if (login.isEmpty() || place.isEmpty())
        return {};
    // Only ASCII letters, digits, '-' and '_' stay as they are: '/', '.', '%'
    // and the rest are encoded.
    const QByteArray encoded = QUrl::toPercentEncoding(login, {}, ".~");
    if (encoded.size() > kMaximumEncodedName)
        return {};
    return QDir(place).filePath(QString::fromLatin1(encoded) + QStringLiteral(".dic"));
}

void TPersonalWordList::load()
{
    if (m_fileName.isEmpty())
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;  // none yet
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &line : lines) {
        const QString word = line.trimmed();
        if (!word.isEmpty() && !m_known.contains(word)) {
            m_known.insert(word);
            m_words.append(word);
        }
    }
}

void TPersonalWordList::add(const QString &word)
{
    const QString plain = word.trimmed();
    if (plain.isEmpty() || plain.contains(u'\n') || m_known.contains(plain))
        return;
    if (m_fileName.isEmpty())
        throw EConfigurationError(QStringLiteral(
            "The word cannot be kept: there is no personal word list for this login."));
    const QString place = QFileInfo(m_fileName).absolutePath();
    QSaveFile file(m_fileName);
    if (!QDir().mkpath(place) || !file.open(QIODevice::WriteOnly)) {
        throw EConfigurationError(
            QStringLiteral("The word could not be added to your personal word list \"%1\": %2")
                .arg(QDir::toNativeSeparators(m_fileName), file.errorString()));
    }
    QStringList words = m_words;
    words.append(plain);
    file.write((words.join(u'\n') + u'\n').toUtf8());
    if (!file.commit()) {
        throw EConfigurationError(
            QStringLiteral("The word could not be added to your personal word list \"%1\": %2")
                .arg(QDir::toNativeSeparators(m_fileName), file.errorString()));
    }
    m_words = words;
    m_known.insert(plain);
}
