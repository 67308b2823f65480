// crash <folder>: installs the fatal signal handler with its crash files in the
// folder, then touches memory it does not own.
// record-args <file> <args...>: writes each argument on a line of the file, and
// after an argument naming an existing file, that file's text.

#include "core/errorreport/crashhandler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Kept out of line so the stack names it.
[[gnu::noinline]] void crashNow(volatile int *target)
{
    *target = 42;
}

[[gnu::noinline]] int crashHelperMain(const QString &folder)
{
    jl::errorreport::installFatalSignalHandler(folder, QStringLiteral("jl_crash_helper"));
    volatile int *nowhere = nullptr;
    crashNow(nowhere);
    return 0;
}

int recordArguments(const QStringList &args)
{
    QFile out(args.value(0));
    if (!out.open(QIODevice::WriteOnly))
        return 2;
    for (const QString &arg : args.mid(1)) {
        out.write(arg.toUtf8() + '\n');
        QFile attached(arg);
        if (QFileInfo(arg).isFile() && attached.open(QIODevice::ReadOnly))
            out.write("<<" + attached.readAll() + ">>\n");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("crash"))
        return crashHelperMain(args.value(2));
    if (args.value(1) == QLatin1String("record-args"))
        return recordArguments(args.mid(2));
    return 2;
}
