#pragma once

#include "gui/shell/themeforms.h"

#include <QPointer>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for user name and password, and offers to change the password after
// logging in.
class TfrmLoginDialog : public TVekStartupForm
{
    Q_OBJECT

public:
    TfrmLoginDialog();
    ~TfrmLoginDialog() override;

    bool AllowChangePassword() const { return FAllowChangePassword; }
    void SetUserName(const QString &userName);
    void SetAllowChangePassword(bool allow);

    // True only when the dialog was closed through Login.
    bool ModalResult() const { return xbModalResult; }

    QString sUserName() const;
    QString sPassword() const;
    bool changePasswordAfterLogin() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool event(QEvent *event) override;

private:
    void btnLoginClick();
    void restoreMainWindow();

    bool xbModalResult = false;
    bool FAllowChangePassword = false;
    QPointer<QWidget> m_disabledMainWindow;

    QFrame *pnlLogin;
    QFrame *pnlNameAndPassword;
    QLabel *lblUserName;
    QLineEdit *edtUserName;
    QLabel *lblPassword;
    QLineEdit *edtPassword;
    QFrame *pnlImage;
    QLabel *imgTessaryn;
    QFrame *pnlRequestChangePassword;
    QCheckBox *ckRequestChangePassword;
    QFrame *pnlButtons;
    QPushButton *btnLogin;
    QPushButton *btnCancel;
};

struct LoginDialogAnswer
{
    QString userName;
    QString password;
    bool changePassword = false;
};

// Shows the login dialog captioned "Vekorum Login: " + caption; true when the
// user pressed Login, with what was typed in `answer`. A user name given is
// filled in, and the password is asked for first.
bool ShowLoginDialog(const QString &caption, bool allowChangePassword,
                     LoginDialogAnswer &answer, const QString &userName = QString());
