#include "privatefiles.h"

#include "db/errors.h"

#include <QFile>

#include <sys/stat.h>

namespace jl::privatefiles {

void restrictNewFiles()
{
    ::umask(0077);
}

void checkDatabaseFileIsPrivate(const QString &databaseFile)
{
    struct stat status {};
    if (::stat(QFile::encodeName(databaseFile).constData(), &status) != 0)
        return;  // the opening reports a missing file in its own words
    if ((status.st_mode & S_IRWXO) == 0)
        return;
    throw EConfigurationError(
        QStringLiteral("The database file '%1' is open to every account on this computer "
                       "(mode %2); it holds password hashes and every log entry, so it is not "
                       "opened. Make it private with 'jaillog-db migrate' on its installation "
                       "folder (or chmod o-rwx on the file) and start again.")
            .arg(databaseFile)
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0')));
}

void shareNewFilesLike(const QString &databaseFile)
{
    struct stat status {};
    if (::stat(QFile::encodeName(databaseFile).constData(), &status) != 0)
        return;
    const bool groupShared = (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    ::umask(groupShared ? 0007 : 0077);
}

} // namespace jl::privatefiles
