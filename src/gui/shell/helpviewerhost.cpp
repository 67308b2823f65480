#include "helpviewerhost.h"

#include "helpwindow.h"

#include "core/ui/userinteraction.h"
#include "db/errors.h"

WindowHelpViewerHost::WindowHelpViewerHost(BookOpener opener)
    : m_opener(std::move(opener))
{}

WindowHelpViewerHost::~WindowHelpViewerHost()
{
    for (const QPointer<TfrmHelpViewer> &window : std::as_const(m_windows))
        delete window.data();
}

QPointer<QWidget> WindowHelpViewerHost::open(QWidget *owner, const QString &helpFile,
                                             HelpViewerCommand command, qint64 data)
{
    m_windows.removeAll(nullptr);
    TfrmHelpViewer *window = nullptr;
    for (const QPointer<TfrmHelpViewer> &open : std::as_const(m_windows)) {
        if (open->helpFile() == helpFile)
            window = open;
    }
    if (!window) {
        try {
            window = new TfrmHelpViewer(m_opener(helpFile), owner);
        } catch (const EQvError &e) {
            userInteraction().error(e.message());
            return nullptr;
        }
        window->setAttribute(Qt::WA_DeleteOnClose);
        m_windows.append(window);
    }
    if (command == HelpViewerCommand::DisplayTopic)
        window->showTopic(data);
    else
        window->showContents();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QList<TfrmHelpViewer *> WindowHelpViewerHost::windows() const
{
    QList<TfrmHelpViewer *> result;
    for (const QPointer<TfrmHelpViewer> &window : m_windows) {
        if (window)
            result << window.data();
    }
    return result;
}
