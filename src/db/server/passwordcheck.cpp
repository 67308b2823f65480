#include "passwordcheck.h"

#include "passwordhash.h"

#include <QMutex>
#include <QMutexLocker>

namespace jl::server {

namespace {

QMutex tallyMutex;
PasswordCheckTally tally;

bool isHash(const QString &stored)
{
    return stored.trimmed().startsWith(QLatin1String("$argon2id$"));
}

// "$argon2id$v=19$m=65536,t=2,p=1$salt$hash": the fourth field.
QString costOf(const QString &hash)
{
    return hash.trimmed().section(QLatin1Char('$'), 3, 3);
}

} // namespace

bool checkLoginPassword(const QString *stored, const QString &typed)
{
    const bool real = stored && isHash(*stored);
    const QString hash = real ? *stored : dummyPasswordHash();
    {
        QMutexLocker lock(&tallyMutex);
        ++tally.checks;
        tally.lastCost = costOf(hash);
    }
    const bool ok = verifyPassword(hash, typed);
    return real && ok;
}

PasswordCheckTally passwordCheckTally()
{
    QMutexLocker lock(&tallyMutex);
    return tally;
}

} // namespace jl::server
