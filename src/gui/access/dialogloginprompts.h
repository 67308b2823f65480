#pragma once

#include "core/access/loginprompts.h"

class PasswordChecks;

// The login prompts of the access module, shown with the real dialogs.
class DialogLoginPrompts : public LoginPrompts
{
public:
    explicit DialogLoginPrompts(PasswordChecks &checks);

    std::optional<LoginDialogResult> showLoginDialog(const QString &caption,
                                                     bool allowChangePassword) override;
    std::optional<LoginDialogResult> showLoginDialogFor(const QString &caption,
                                                        bool allowChangePassword,
                                                        const QString &userName) override;
    bool showChangePasswordDialog(const QString &userName, bool requireOldPassword,
                                  const QString &message) override;

private:
    PasswordChecks &m_checks;
};
