#include "dialogloginprompts.h"

#include "fmchangepassworddlg.h"
#include "fmlogindialog.h"

DialogLoginPrompts::DialogLoginPrompts(PasswordChecks &checks)
    : m_checks(checks)
{}

std::optional<LoginDialogResult> DialogLoginPrompts::showLoginDialog(const QString &caption,
                                                                     bool allowChangePassword)
{
    return showLoginDialogFor(caption, allowChangePassword, QString());
}

std::optional<LoginDialogResult> DialogLoginPrompts::showLoginDialogFor(
    const QString &caption, bool allowChangePassword, const QString &userName)
{
    LoginDialogAnswer answer;
    if (!ShowLoginDialog(caption, allowChangePassword, answer, userName))
        return std::nullopt;
    return LoginDialogResult{answer.userName, answer.password, answer.changePassword};
}

bool DialogLoginPrompts::showChangePasswordDialog(const QString &userName,
                                                  bool requireOldPassword,
                                                  const QString &message)
{
    return ShowChangePasswordDialog(m_checks, userName, requireOldPassword, message);
}
