#include "databasefilecheck.h"

#include "db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace jl::db {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool diskFull(const QString &folder)
{
    struct statvfs fs{};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    return fs.f_bavail == 0;
}

} // namespace

void checkDatabaseFile(const QString &databaseFile)
{
    if (databaseFile.isEmpty())
        throw EConfigurationError(QStringLiteral(
            "The connection string names no database file (Database=...)."));
    const QFileInfo info(databaseFile);
    if (!info.exists())
        throw EConfigurationError(QStringLiteral("The database file '%1' does not exist.")
                                      .arg(databaseFile));
    if (!info.isFile())
        throw EConfigurationError(QStringLiteral(
            "The database file '%1' cannot be read: it is not a file.").arg(databaseFile));
    // Only names and stat here: closing any descriptor of the file would drop
    // the engine's locks of this process's open connections on it, and another
    // workstation would then take the journal away under them. The engine
    // itself tells a file that is no SQLite database (SqliteBackend).
    const QByteArray path = QFile::encodeName(databaseFile);
    if (::access(path.constData(), R_OK) != 0)
        throw EConfigurationError(QStringLiteral("The database file '%1' cannot be read: %2")
                                      .arg(databaseFile, systemError(errno)));
    if (info.size() == 0)
        throw EConfigurationError(QStringLiteral(
            "The database file '%1' is empty (0 bytes): it is not a database of this "
            "program. Restore it from a backup or create the installation again.")
                                      .arg(databaseFile));
    if (::access(path.constData(), W_OK) != 0)
        throw EConfigurationError(QStringLiteral(
            "The database file '%1' is read-only (%2); the program needs to write to it.")
                                      .arg(databaseFile, systemError(errno)));
    // The engine keeps its journal (-wal, -shm) beside the file, even to read.
    const QString folder = info.absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        throw EConfigurationError(QStringLiteral(
            "The folder '%1' of the database file '%2' is read-only (%3): the program "
            "must create its journal files (-wal, -shm) beside the database file.")
                                      .arg(QDir::toNativeSeparators(folder), databaseFile,
                                           systemError(errno)));
}

QString environmentCause(const QString &databaseFile)
{
    if (diskFull(QFileInfo(databaseFile).absolutePath()))
        return QStringLiteral("The disk holding the database file '%1' is full: the program "
                              "cannot write its journal files there. Free some space on it "
                              "and start again.").arg(databaseFile);
    return {};
}

} // namespace jl::db
