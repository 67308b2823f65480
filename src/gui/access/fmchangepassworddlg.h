#pragma once

#include "gui/shell/themeforms.h"

#include <exception>

class PasswordChecks;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the old password (when required) and the new one twice; the
// server judges the new password, the dialog only that both entries match.
class TfrmChangePasswordDlg : public TVekThemeForm
{
    Q_OBJECT

public:
    explicit TfrmChangePasswordDlg(PasswordChecks &checks, QWidget *parent = nullptr);

    QString UserName() const { return FUserName; }
    // Fails with "User 'X' does not exist." for a name the access module lacks.
    void SetUserName(const QString &userName);

    QString PasswordMessage() const { return FPasswordMessage; }
    void SetPasswordMessage(const QString &message);

    bool RequireOldPassword() const { return FRequireOldPassword; }
    void SetRequireOldPassword(bool require);

    // A failure of the access module while OK was handled; it closed the dialog.
    std::exception_ptr pendingError() const { return m_pendingError; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void btnOKClick();
    void checkAndUpdate();
    void clearNewPasswords();
    void focusFirstPassword();

    PasswordChecks &m_checks;
    QString FUserName;
    QString FPasswordMessage;
    bool FRequireOldPassword = true;
    std::exception_ptr m_pendingError;

    QFrame *pnlMessage;
    QLabel *lblMessage;
    QFrame *pnlUserName;
    QLineEdit *edtUserName;
    QFrame *pnlOldPassword;
    QLineEdit *edtOldPassword;
    QFrame *pnlNewPassword;
    QLineEdit *edtNewPassword;
    QLineEdit *edtConfirmNewPassword;
    QFrame *pnlButtons;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};

// Shows the dialog for the user; true when the password was changed. Fails
// before showing anything when the user does not exist, and passes on
// failures of the access module.
bool ShowChangePasswordDialog(PasswordChecks &checks, const QString &userName,
                              bool requireOldPassword, const QString &message);
