#pragma once

#include <QString>

// What the change-password dialog asks of the access module.
class PasswordChecks
{
public:
    struct PasswordUpdate
    {
        bool success = false;
        QString message;  // why the server refused the new password
    };

    virtual ~PasswordChecks() = default;

    virtual bool CheckUserExists(const QString &userName) = 0;
    virtual bool CheckUserPassWord(const QString &userName, const QString &password) = 0;
    virtual PasswordUpdate UpdateUserPassword(const QString &userName,
                                              const QString &oldPassword,
                                              const QString &newPassword) = 0;
};
