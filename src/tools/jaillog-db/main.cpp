// jaillog-db: creates, fills and migrates installations of the jail log and
// runs single statements against them.

#include "commands.h"

#include "db/platform.h"
#include "db/privatefiles.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    jl::platform::readTimeZoneOnce();
    jl::privatefiles::restrictNewFiles();
    QCoreApplication app(argc, argv);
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
