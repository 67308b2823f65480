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

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

// The offscreen platform warns that a session has no runtime folder, which a
// scheduled job never has and the pages never need: its stderr is for the
// report's own messages.
void quietRuntimeFolder(QtMsgType type, const QMessageLogContext &context,
                        const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: "))
        && message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    qtDefaultHandler(type, context, message);
}

} // namespace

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
        qtDefaultHandler = qInstallMessageHandler(quietRuntimeFolder);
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
