#pragma once

#include <QString>

class TQvSQLDatabase;

// The client side of the login procedures, the same on every backend.
namespace jl::server {

struct LoginModule
{
    QString name;     // the program file without folder
    QString version;
};

struct LoginReply
{
    bool accepted = false;
    bool passwordExpired = false;
    QString errorMessage;
    QString sessionKey;
};

// qvsp_Login. The password goes to the server as typed and is not kept.
LoginReply callLogin(TQvSQLDatabase &db, const QString &userName, const QString &password,
                     bool primaryLogin, const LoginModule &module);
// qvsp_Login for the user of an open session at a locked workstation. The
// reply's session key is empty when the session can no longer be unlocked
// (the account is locked out): only logging out is left.
LoginReply callUnlock(TQvSQLDatabase &db, const QString &userName, const QString &password,
                      const QString &sessionKey, const LoginModule &module);
// qvsp_Logout; true when an open session was ended.
bool callLogout(TQvSQLDatabase &db, const QString &sessionKey);
// qvsp_WriteLoginHistory; the session key issued (primary successful logins only).
QString callWriteLoginHistory(TQvSQLDatabase &db, const QString &userName, bool success,
                              bool primaryLogin, const LoginModule &module);
// qvsp_WriteLoginHistory for an open session going behind the lock screen;
// true when recorded.
bool callWriteLockHistory(TQvSQLDatabase &db, const QString &userName,
                          const QString &sessionKey, const LoginModule &module);
// qvsp_CheckPasswordStrength; true when acceptable, else the message says why.
bool callCheckPasswordStrength(TQvSQLDatabase &db, const QString &userName,
                               const QString &password, QString *errorMessage);

} // namespace jl::server
