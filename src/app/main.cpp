// The Jail Log program. Until the log windows land it logs the officer in and
// says what the officer may do; it never pretends to show a log.

#include "core/access/dmaccess.h"
#include "core/ui/userinteraction.h"
#include "db/errors.h"
#include "gui/errorreport/errorreporting.h"
#include "gui/access/accesspasswordchecks.h"
#include "gui/access/dialogloginprompts.h"
#include "gui/ui/widgetuserinteraction.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Jail Log"));
    WidgetUserInteraction interaction;
    setUserInteraction(&interaction);
    // After the seam: errors that are not reported show through it.
    ErrorReportingInstallation errorReporting;

    try {
        TdtmAccess access;
        dtmAccess = &access;
        AccessPasswordChecks checks(&access);
        DialogLoginPrompts prompts(checks);
        access.setLoginPrompts(&prompts);
        access.setErrorReporter([](const EQvError &e) { jl::errorreport::reportError(e); });

        const QStringList args = QApplication::arguments();
        const QString user = args.size() > 1 ? access.SetUserName(args.at(1), true)
                                             : access.Login(QStringLiteral("Jail Log"), true);
        if (user.isEmpty()) {
            dtmAccess = nullptr;
            return 1;
        }
        const QString run = access.GetAccessLevel(user, QStringLiteral("JAIL"),
                                                  QStringLiteral("JAILLOG"), QStringLiteral("RUN"));
        if (run.isEmpty() || run == QLatin1String("XX")) {
            userInteraction().error(QStringLiteral("You have insufficient rights to access this module. "
                                                 "Contact your System Administrator."));
            dtmAccess = nullptr;
            return 1;
        }
        userInteraction().information(
            QStringLiteral("Logged in as %1 (%2), access %3.\n\nThe log windows are not part of "
                           "this version yet.")
                .arg(user, access.GetLoginOFFNAME(user), run));
        dtmAccess = nullptr;
        return 0;
    } catch (...) {
        // One report for whatever ended the start-up; the process then ends.
        dtmAccess = nullptr;
        jl::errorreport::reportCurrentError();
        return 1;
    }
}
