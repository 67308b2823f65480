#pragma once

#include "passwordchecks.h"

#include <memory>

class TdtmAccess;

// The change-password dialog's questions answered by the access module: the
// running program's, or one made for the duration when none exists yet.
class AccessPasswordChecks : public PasswordChecks
{
public:
    explicit AccessPasswordChecks(TdtmAccess *access = nullptr);
    ~AccessPasswordChecks() override;

    bool CheckUserExists(const QString &userName) override;
    bool CheckUserPassWord(const QString &userName, const QString &password) override;
    PasswordUpdate UpdateUserPassword(const QString &userName, const QString &oldPassword,
                                      const QString &newPassword) override;

private:
    TdtmAccess &access();

    TdtmAccess *m_access;
    std::unique_ptr<TdtmAccess> m_own;
};
