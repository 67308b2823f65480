#pragma once

#include "helparchive.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class TfrmHelpViewer;

// What the viewer is asked to show.
enum class HelpViewerCommand {
    DisplayTopic,    // the topic of the context number passed along
    DisplayContents  // the table of contents
};

// Opens help files in viewer windows; the handle names the window, and is null
// when nothing could be shown.
class HelpViewerHost
{
public:
    virtual ~HelpViewerHost() = default;

    virtual QPointer<QWidget> open(QWidget *owner, const QString &helpFile,
                                   HelpViewerCommand command, qint64 data) = 0;
};

// The help windows of the program: one per help file, reused while it is open.
// Windows still open when the host goes are closed.
class WindowHelpViewerHost : public HelpViewerHost
{
public:
    using BookOpener = std::function<HelpBook(const QString &helpFile)>;

    explicit WindowHelpViewerHost(BookOpener opener = openHelpBook);
    ~WindowHelpViewerHost() override;

    // Shows a help file's failure to open in an error box.
    QPointer<QWidget> open(QWidget *owner, const QString &helpFile, HelpViewerCommand command,
                           qint64 data) override;

    QList<TfrmHelpViewer *> windows() const;

private:
    BookOpener m_opener;
    QList<QPointer<TfrmHelpViewer>> m_windows;
};
