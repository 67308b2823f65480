#pragma once

#include "helpviewerhost.h"

#include "db/settings/filesystemprobe.h"

#include <QMap>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

// A local copy of a help file that lies on a network share, and the viewer
// window last opened on it.
struct TQvTempHelpInfo
{
    TQvTempHelpInfo() = default;
    TQvTempHelpInfo(const QString &ATempHelpFileName, QPointer<QWidget> AHelpWindowHandle)
        : TempFileName(ATempHelpFileName)
        , HelpWindowHandle(std::move(AHelpWindowHandle))
    {}

    QString TempFileName;
    QPointer<QWidget> HelpWindowHandle;
};

// Answers the program's help requests. Compiled help on a network share is shown
// from a copy in the temporary folder, because a viewer holding a share's file
// open keeps the share busy; the copies and their viewers go with this object.
class TQvHtmlHelp
{
public:
    // The help request numbers of the help engines.
    static constexpr int HelpContext = 1;
    static constexpr int HelpContents = 3;

    explicit TQvHtmlHelp(std::shared_ptr<HelpViewerHost> viewer =
                             std::make_shared<WindowHelpViewerHost>(),
                         std::shared_ptr<const jl::settings::FileSystemProbe> probe =
                             jl::settings::FileSystemProbe::real(),
                         const QString &tempFolder = QString());
    ~TQvHtmlHelp();
    TQvHtmlHelp(const TQvHtmlHelp &) = delete;
    TQvHtmlHelp &operator=(const TQvHtmlHelp &) = delete;

    // Becomes the application's help handler, until destroyed.
    void install();

    // A request for the application's help file. An ".hlp" file is left to the
    // older help engine (callHelp true); anything else opens in the viewer.
    bool ApplicationOnHelp(int Command, qint64 Data, bool &CallHelp);
    void OpenHTMLHelpFile(QWidget *AOwner, const QString &AHelpFileName,
                          HelpViewerCommand ACommand, qint64 AData);

    static HelpViewerCommand viewerCommand(int command);

    // The local copies made, by the full path of the help file copied.
    const QMap<QString, TQvTempHelpInfo> &tempFiles() const { return slTempFiles; }

private:
    bool isOnNetworkShare(const QString &path) const;
    QString freeTempName(const QString &source) const;
    static bool copyFile(const QString &source, const QString &target);

    std::shared_ptr<HelpViewerHost> m_viewer;
    std::shared_ptr<const jl::settings::FileSystemProbe> m_probe;
    QString m_tempFolder;
    QMap<QString, TQvTempHelpInfo> slTempFiles;
    bool m_installed = false;
};
