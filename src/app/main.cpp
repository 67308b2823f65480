// The Jail Log program: the data modules and the main window come up behind
// the splash. An error escaping a handler is reported where it happens and the
// program goes on; what escapes the whole sequence is reported once and ends it.

#include "appversion.h"

#include "core/ui/userinteraction.h"
#include "db/platform.h"
#include "db/privatefiles.h"
#include "gui/errorreport/errorreporting.h"
#include "gui/shell/helphtmlhelp.h"
#include "gui/startup/applicationinfo.h"
#include "gui/startup/jaillogapplication.h"
#include "gui/startup/jaillogstartup.h"
#include "gui/ui/widgetuserinteraction.h"


int main(int argc, char **argv)
{
    jl::platform::readTimeZoneOnce();
    jl::privatefiles::restrictNewFiles();
    TJailLogApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Jail Log"));
    QApplication::setApplicationVersion(QStringLiteral(JL_FILE_VERSION));
    TQvVersionInfo::registerResource(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral(JL_FILE_DESCRIPTION),
                                      QStringLiteral(JL_FILE_VERSION),
                                      QStringLiteral(JL_PRODUCT_NAME)});
    WidgetUserInteraction interaction;
    setUserInteraction(&interaction);
    // After the seam: errors that are not reported show through it.
    ErrorReportingInstallation errorReporting;
    TQvHtmlHelp help;
    help.install();

    try {
        TJailLogStartup startup;
        return startup.Run();
    } catch (...) {
        // Escapes outside any handler; the start-up reports its own.
        jl::errorreport::reportCurrentError();
        return 1;
    }
}
