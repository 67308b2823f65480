#include "accesspasswordchecks.h"

#include "core/access/dmaccess.h"

AccessPasswordChecks::AccessPasswordChecks(TdtmAccess *access)
    : m_access(access)
{
}

AccessPasswordChecks::~AccessPasswordChecks() = default;

TdtmAccess &AccessPasswordChecks::access()
{
    if (m_access)
        return *m_access;
    if (dtmAccess)
        return *dtmAccess;
    if (!m_own)
        m_own = std::make_unique<TdtmAccess>();
    return *m_own;
}

bool AccessPasswordChecks::CheckUserExists(const QString &userName)
{
    return access().CheckUserExists(userName);
}

bool AccessPasswordChecks::CheckUserPassWord(const QString &userName, const QString &password)
{
    return access().CheckUserPassWord(userName, password);
}

PasswordChecks::PasswordUpdate AccessPasswordChecks::UpdateUserPassword(
    const QString &userName, const QString &, const QString &newPassword)
{
    // The old password was checked already; the server takes only the new one.
    PasswordUpdate update;
    update.success = access().UpdateUserPassword(userName, newPassword, update.message);
    return update;
}
