// jaillog-db: creates, fills and migrates installations of the jail log,
// runs single statements against them and prints their log reports to PDF.

#include "commands.h"
#include "reportcommand.h"

#include "db/platform.h"
#include "db/privatefiles.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    jl::platform::readTimeZoneOnce();
    jl::privatefiles::restrictNewFiles();
    // Reports lay pages out with fonts, which needs a GUI application; no
    // display is needed for that, and the other commands need neither.
    std::unique_ptr<QCoreApplication> app;
    if (jaillogdb::isReportCommand(argc, argv)) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("jaillog-db"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int code = jaillogdb::run(arguments, out, err);
    out.flush();
    err.flush();
    return code;
}
