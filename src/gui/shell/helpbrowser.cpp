#include "helpbrowser.h"

#include <QDesktopServices>

namespace {

const QString Scheme = QStringLiteral("help");

} // namespace

THelpBrowser::THelpBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &THelpBrowser::followLink);
}

void THelpBrowser::setArchive(std::shared_ptr<const HelpArchive> archive)
{
    m_archive = std::move(archive);
    clearHistory();
    clear();
}

void THelpBrowser::showPage(const QString &archivePath)
{
    setSource(pageUrl(archivePath));
}

QString THelpBrowser::currentPage() const
{
    return source().isEmpty() ? QString() : helpArchivePath(source().toString());
}

QUrl THelpBrowser::pageUrl(const QString &archivePath)
{
    const QString path = archivePath.section(QLatin1Char('#'), 0, 0);
    const QString anchor = archivePath.section(QLatin1Char('#'), 1);
    QUrl url;
    url.setScheme(Scheme);
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

QVariant THelpBrowser::loadResource(int type, const QUrl &name)
{
    if (!m_archive)
        return QVariant();
    Q_UNUSED(type)
    // Pages and pictures both come out of the archive as bytes; the text
    // browser works out the encoding and the picture format itself.
    if (const auto data = m_archive->read(helpArchivePath(name.toString())))
        return *data;
    return QVariant();
}

void THelpBrowser::followLink(const QUrl &link)
{
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto")) {
        QDesktopServices::openUrl(link);
        return;
    }
    if (scheme == Scheme) {
        setSource(link);
        return;
    }
    showPage(helpArchivePath(link.toString())
             + (link.hasFragment() ? QLatin1Char('#') + link.fragment() : QString()));
}
