#include "jaillogapplication.h"

#include "core/errorreport/errorreporter.h"
#include "db/waitcursor.h"

TJailLogApplication::TJailLogApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    WaitCursor::setHandler([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

TJailLogApplication::~TJailLogApplication()
{
    WaitCursor::setHandler({});
}

bool TJailLogApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ++m_handlerErrors;
        // Reported inside the handler's own delivery: its window is still the
        // active one. The reporting itself never escapes into Qt.
        try {
            jl::errorreport::reportCurrentError();
        } catch (...) {
        }
        return false;
    }
}
