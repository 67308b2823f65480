#include "helparchive.h"

#include "helpchmarchive.h"

#include "db/errors.h"
#include "db/routines/stringroutines.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

namespace {

QString archivePath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

// The first of the paths (ignoring letter case) that the archive holds.
QString firstHeld(const QStringList &held, const QStringList &wanted)
{
    for (const QString &w : wanted) {
        for (const QString &h : held) {
            if (h.compare(w, Qt::CaseInsensitive) == 0)
                return h;
        }
    }
    return QString();
}

QString firstWithSuffix(const QStringList &held, const QStringList &suffixes)
{
    for (const QString &suffix : suffixes) {
        for (const QString &h : held) {
            if (h.endsWith(suffix, Qt::CaseInsensitive) && !h.startsWith(QLatin1String("/#"))
                && !h.startsWith(QLatin1String("/$")))
                return h;
        }
    }
    return QString();
}

} // namespace

FolderHelpArchive::FolderHelpArchive(const QString &folder)
    : m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{}

std::optional<QByteArray> FolderHelpArchive::read(const QString &path) const
{
    // Links must not lead out of the help folder.
    const QString full = QDir::cleanPath(m_folder + archivePath(path));
    if (!full.startsWith(m_folder + QLatin1Char('/')))
        return std::nullopt;
    QFile file(full);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QStringList FolderHelpArchive::paths() const
{
    QStringList result;
    QDirIterator it(m_folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        result << it.next().mid(m_folder.size());
    result.sort();
    return result;
}

ChmSystemInfo parseChmSystem(const QByteArray &data)
{
    // A version (4 bytes), then records of a code, a length (2 bytes each, little
    // endian) and that many bytes; text records end with a zero byte.
    ChmSystemInfo info;
    qsizetype at = 4;
    while (at + 4 <= data.size()) {
        const auto code = qFromLittleEndian<quint16>(data.constData() + at);
        const auto length = qFromLittleEndian<quint16>(data.constData() + at + 2);
        at += 4;
        if (at + length > data.size())
            break;
        QByteArray value = data.mid(at, length);
        const qsizetype zero = value.indexOf('\0');
        if (zero >= 0)
            value.truncate(zero);
        const QString text = QString::fromLatin1(value).trimmed();
        switch (code) {
        case 0:
            info.contentsFile = text.isEmpty() ? text : archivePath(text);
            break;
        case 2:
            info.defaultTopic = text.isEmpty() ? text : archivePath(text);
            break;
        case 3:
            info.title = text;
            break;
        default:
            break;
        }
        at += length;
    }
    return info;
}

HelpBook helpBookFromArchive(const QString &fileName, std::shared_ptr<const HelpArchive> archive)
{
    HelpBook book;
    book.fileName = fileName;
    const QStringList held = archive->paths();
    ChmSystemInfo info;
    if (const auto system = archive->read(QStringLiteral("/#SYSTEM")))
        info = parseChmSystem(*system);

    book.contentsFile = info.contentsFile;
    if (book.contentsFile.isEmpty() || !archive->read(book.contentsFile))
        book.contentsFile = firstWithSuffix(held, {QStringLiteral(".hhc")});
    book.defaultTopic = info.defaultTopic;
    if (book.defaultTopic.isEmpty()) {
        book.defaultTopic = firstHeld(held, {QStringLiteral("/index.htm"),
                                             QStringLiteral("/index.html"),
                                             QStringLiteral("/default.htm"),
                                             QStringLiteral("/default.html")});
    }
    if (book.defaultTopic.isEmpty())
        book.defaultTopic =
            firstWithSuffix(held, {QStringLiteral(".htm"), QStringLiteral(".html")});
    book.title = info.title.isEmpty() ? QFileInfo(fileName).completeBaseName() : info.title;
    book.archive = std::move(archive);
    return book;
}

HelpBook openHelpBook(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (file.suffix().compare(QLatin1String("chm"), Qt::CaseInsensitive) == 0)
        return helpBookFromArchive(fileName, std::make_shared<ChmHelpArchive>(fileName));

    if (!file.isFile())
        throw EQvError(QStringLiteral("Help file %1 not found.").arg(QuotedText(fileName)));
    HelpBook book;
    book.fileName = fileName;
    book.archive = std::make_shared<FolderHelpArchive>(file.absolutePath());
    book.defaultTopic = archivePath(file.fileName());
    const QString sitemap = file.completeBaseName() + QStringLiteral(".hhc");
    if (QFileInfo::exists(file.absolutePath() + QLatin1Char('/') + sitemap))
        book.contentsFile = archivePath(sitemap);
    book.title = file.completeBaseName();
    return book;
}

QString helpArchivePath(const QString &link)
{
    // "ms-its:file.chm::/page.htm" and "mk:@MSITStore:file.chm::/page.htm"
    const qsizetype separator = link.indexOf(QLatin1String("::"));
    if (separator >= 0)
        return archivePath(QUrl::fromPercentEncoding(
            link.mid(separator + 2).section(QLatin1Char('#'), 0, 0).toUtf8()));
    const QUrl url(link);
    return archivePath(url.path());
}
