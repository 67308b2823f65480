#pragma once

#include "gui/access/passwordchecks.h"

#include <QStringList>

#include <functional>

// Answers the change-password dialog's questions and records each one.
class FakePasswordChecks : public PasswordChecks
{
public:
    bool CheckUserExists(const QString &userName) override
    {
        calls << QStringLiteral("exists %1").arg(userName);
        return userExists;
    }
    bool CheckUserPassWord(const QString &userName, const QString &password) override
    {
        calls << QStringLiteral("check %1 %2").arg(userName, password);
        return password == currentPassword;
    }
    PasswordUpdate UpdateUserPassword(const QString &userName, const QString &oldPassword,
                                      const QString &newPassword) override
    {
        calls << QStringLiteral("update %1 %2 %3").arg(userName, oldPassword, newPassword);
        if (onUpdate)
            onUpdate();
        return update;
    }

    bool userExists = true;
    QString currentPassword = QStringLiteral("OLDPW");
    PasswordUpdate update{true, QString()};
    std::function<void()> onUpdate;
    QStringList calls;
};
