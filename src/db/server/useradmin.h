#pragma once

#include "loginclient.h"

#include <QString>

class TQvSQLDatabase;

// Writing users' passwords and rights: the one implementation behind the access
// module and the administration command line.
namespace jl::server {

struct AccessGrant
{
    QString suite;
    QString module;
    QString section;
    QString level;
    QString perNo;
};

// Gives the person the level for the suite, module and section: an existing
// grant takes the new level, otherwise a row is added with a new unique key.
void grantAccess(TQvSQLDatabase &db, const AccessGrant &grant);

// The server encrypts the password and stores it, dated now, and lifts any
// lockout. False when there is no user of that name.
bool storePassword(TQvSQLDatabase &db, const QString &userName, const QString &password,
                   bool changeAtNextLogin);

// Records in the login history that an administrator set the user's password;
// such an entry ends a lockout. Written as the login procedures write theirs,
// at the server's time.
void recordPasswordSet(TQvSQLDatabase &db, const QString &userName,
                       const QString &workstation, const LoginModule &module);

} // namespace jl::server
