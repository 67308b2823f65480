#pragma once

#include <QString>

#include <optional>

// The dialogs the access module shows while logging in. The windows supply
// them (the core has no widgets); tests answer them directly.
struct LoginDialogResult
{
    QString userName;                 // as typed, upper case
    QString password;                 // as typed, upper case
    bool changePasswordAfterLogin = false;
};

class LoginPrompts
{
public:
    virtual ~LoginPrompts() = default;

    // The login dialog captioned "Vekorum Login: " + caption; nothing when cancelled.
    virtual std::optional<LoginDialogResult> showLoginDialog(const QString &caption,
                                                             bool allowChangePassword) = 0;
    // The change-password dialog; true when the password was changed.
    virtual bool showChangePasswordDialog(const QString &userName, bool requireOldPassword,
                                          const QString &message) = 0;

    // The login dialog with the user name already filled in (a name given on
    // the command line that was not trusted on its own).
    virtual std::optional<LoginDialogResult> showLoginDialogFor(const QString &caption,
                                                                bool allowChangePassword,
                                                                const QString &userName)
    {
        Q_UNUSED(userName)
        return showLoginDialog(caption, allowChangePassword);
    }
};
