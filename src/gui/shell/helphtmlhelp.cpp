#include "helphtmlhelp.h"

#include "core/suite/jblib.h"
#include "core/ui/userinteraction.h"
#include "db/routines/stringroutines.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool hasSuffix(const QString &path, const char *suffix)
{
    return QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

} // namespace

TQvHtmlHelp::TQvHtmlHelp(std::shared_ptr<HelpViewerHost> viewer,
                         std::shared_ptr<const jl::settings::FileSystemProbe> probe,
                         const QString &tempFolder)
    : m_viewer(std::move(viewer))
    , m_probe(std::move(probe))
    , m_tempFolder(tempFolder.isEmpty() ? QDir::tempPath() : tempFolder)
{}

TQvHtmlHelp::~TQvHtmlHelp()
{
    if (m_installed)
        setHelpViewer(nullptr);
    // The viewers go first: they hold the copies open.
    for (const TQvTempHelpInfo &info : std::as_const(slTempFiles)) {
        if (info.HelpWindowHandle)
            info.HelpWindowHandle->close();
    }
    for (const TQvTempHelpInfo &info : std::as_const(slTempFiles))
        QFile::remove(info.TempFileName);
    slTempFiles.clear();
}

void TQvHtmlHelp::install()
{
    setHelpViewer([this](const QString &) {
        bool callHelp = false;
        ApplicationOnHelp(HelpContents, 0, callHelp);
    });
    m_installed = true;
}

HelpViewerCommand TQvHtmlHelp::viewerCommand(int command)
{
    return command == HelpContext ? HelpViewerCommand::DisplayTopic
                                  : HelpViewerCommand::DisplayContents;
}

bool TQvHtmlHelp::ApplicationOnHelp(int Command, qint64 Data, bool &CallHelp)
{
    const QString helpFile = applicationHelpFile();
    CallHelp = hasSuffix(helpFile, "hlp");
    if (!CallHelp)
        OpenHTMLHelpFile(QApplication::activeWindow(), helpFile, viewerCommand(Command), Data);
    return true;
}

void TQvHtmlHelp::OpenHTMLHelpFile(QWidget *AOwner, const QString &AHelpFileName,
                                   HelpViewerCommand ACommand, qint64 AData)
{
    QString name = AHelpFileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    if (!m_probe->fileExists(path)) {
        userInteraction().error(QStringLiteral("Help file %1 not found.").arg(QuotedText(path)));
        return;
    }

    auto known = slTempFiles.find(path);
    if (known != slTempFiles.end()) {
        if (QFileInfo::exists(known->TempFileName)) {
            known->HelpWindowHandle = m_viewer->open(AOwner, known->TempFileName, ACommand, AData);
            return;
        }
        slTempFiles.erase(known);
    }

    if (hasSuffix(path, "chm") && isOnNetworkShare(path)) {
        const QString copy = freeTempName(path);
        if (copyFile(path, copy)) {
            QPointer<QWidget> window = m_viewer->open(AOwner, copy, ACommand, AData);
            slTempFiles.insert(path, TQvTempHelpInfo(copy, window));
            return;
        }
    }
    m_viewer->open(nullptr, path, ACommand, AData);
}

bool TQvHtmlHelp::isOnNetworkShare(const QString &path) const
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString file = canonical.isEmpty() ? path : canonical;
    // The file lies on the mount with the longest mount point above it.
    const jl::settings::MountPoint *best = nullptr;
    const QList<jl::settings::MountPoint> mounts = m_probe->mounts();
    for (const jl::settings::MountPoint &mount : mounts) {
        const QString root =
            mount.path.endsWith(QLatin1Char('/')) ? mount.path : mount.path + QLatin1Char('/');
        if (!file.startsWith(root))
            continue;
        // A later mount on the same point hides the earlier one.
        if (!best || mount.path.size() >= best->path.size())
            best = &mount;
    }
    return best && best->kind == jl::settings::MountKind::Network;
}

QString TQvHtmlHelp::freeTempName(const QString &source) const
{
    const QFileInfo file(source);
    const QString folder = m_tempFolder + QLatin1Char('/');
    QString name = folder + file.fileName();
    for (int number = 0; QFileInfo::exists(name); ++number)
        name = folder + file.completeBaseName() + QString::number(number) + QStringLiteral(".CHM");
    return name;
}

bool TQvHtmlHelp::copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    QFile out(target);
    bool copied = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    if (copied) {
        char block[4096];
        for (;;) {
            const qint64 got = in.read(block, sizeof block);
            if (got < 0 || (got > 0 && out.write(block, got) != got)) {
                copied = false;
                break;
            }
            if (got == 0)
                break;
        }
    }
    if (copied) {
        copied = out.flush();
        // The copy keeps the source's date and permissions.
        out.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
        out.setPermissions(in.permissions());
    }
    out.close();
    if (!copied && out.exists())
        out.remove();
    return copied;
}
