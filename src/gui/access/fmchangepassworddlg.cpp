#include "fmchangepassworddlg.h"

#include "core/ui/userinteraction.h"
#include "db/errors.h"
#include "passwordchecks.h"
#include "gui/ui/upperlineedit.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int PasswordWidth = 200;

QFrame *panel(QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameStyle(QFrame::NoFrame);
    return frame;
}

// A row of a panel: the caption on the left, the edit aligned on the right.
QLineEdit *addRow(QGridLayout *layout, int row, const QString &caption, const char *name)
{
    auto *label = new QLabel(caption, layout->parentWidget());
    auto *edit = new QLineEdit(layout->parentWidget());
    edit->setObjectName(QLatin1String(name));
    edit->setFixedWidth(PasswordWidth);
    label->setBuddy(edit);
    layout->addWidget(label, row, 0);
    layout->addWidget(edit, row, 1);
    return edit;
}

QGridLayout *panelGrid(QFrame *panel)
{
    auto *layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setHorizontalSpacing(12);
    layout->setColumnStretch(0, 1);
    return layout;
}

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

TfrmChangePasswordDlg::TfrmChangePasswordDlg(PasswordChecks &checks, QWidget *parent)
    : TVekThemeForm(parent)
    , m_checks(checks)
{
    setObjectName(QStringLiteral("frmChangePasswordDlg"));
    setWindowTitle(QStringLiteral("Change Password"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(8, 8, 8, 8);
    formLayout->setSpacing(0);
    formLayout->setSizeConstraint(QLayout::SetFixedSize);

    pnlMessage = panel(this, "pnlMessage");
    lblMessage = new QLabel(QStringLiteral("Your password has expired. Please enter a new one."),
                            pnlMessage);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setTextFormat(Qt::PlainText);
    auto *messageLayout = new QVBoxLayout(pnlMessage);
    messageLayout->setContentsMargins(0, 0, 0, 8);
    messageLayout->addWidget(lblMessage);
    formLayout->addWidget(pnlMessage);

    pnlUserName = panel(this, "pnlUserName");
    edtUserName = addRow(panelGrid(pnlUserName), 0, QStringLiteral("User Name"), "edtUserName");
    edtUserName->setReadOnly(true);
    edtUserName->setFocusPolicy(Qt::ClickFocus);
    QPalette panelColour = edtUserName->palette();
    panelColour.setColor(QPalette::Base, panelColour.color(QPalette::Window));
    edtUserName->setPalette(panelColour);
    formLayout->addWidget(pnlUserName);

    pnlOldPassword = panel(this, "pnlOldPassword");
    edtOldPassword = addRow(panelGrid(pnlOldPassword), 0, QStringLiteral("&Old Password"),
                            "edtOldPassword");
    formLayout->addWidget(pnlOldPassword);

    pnlNewPassword = panel(this, "pnlNewPassword");
    QGridLayout *newLayout = panelGrid(pnlNewPassword);
    edtNewPassword = addRow(newLayout, 0, QStringLiteral("&New Password"), "edtNewPassword");
    edtConfirmNewPassword = addRow(newLayout, 1, QStringLiteral("&Confirm New Password"),
                                   "edtConfirmNewPassword");
    formLayout->addWidget(pnlNewPassword);

    for (QLineEdit *edit : {edtOldPassword, edtNewPassword, edtConfirmNewPassword}) {
        makePasswordEdit(edit);
        edit->installEventFilter(this);
    }

    pnlButtons = panel(this, "pnlButtons");
    btnOK = new QPushButton(QStringLiteral("OK"), pnlButtons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttonLayout = new QHBoxLayout(pnlButtons);
    buttonLayout->setContentsMargins(0, 8, 0, 0);
    buttonLayout->addStretch();
    for (QPushButton *button : {btnOK, btnCancel}) {
        button->setFixedSize(81, 25);
        buttonLayout->addWidget(button);
    }
    formLayout->addWidget(pnlButtons);

    setTabOrder(edtOldPassword, edtNewPassword);
    setTabOrder(edtNewPassword, edtConfirmNewPassword);
    setTabOrder(edtConfirmNewPassword, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, &TfrmChangePasswordDlg::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    SetPasswordMessage(QString());
    SetRequireOldPassword(true);
}

void TfrmChangePasswordDlg::SetUserName(const QString &userName)
{
    if (!m_checks.CheckUserExists(userName))
        throw EQvError(QStringLiteral("User '") + userName.toUpper()
                       + QStringLiteral("' does not exist."));
    FUserName = userName.toUpper();
    edtUserName->setText(FUserName);
}

void TfrmChangePasswordDlg::SetPasswordMessage(const QString &message)
{
    FPasswordMessage = message;
    lblMessage->setText(message);
    pnlMessage->setVisible(!message.isEmpty());
}

void TfrmChangePasswordDlg::SetRequireOldPassword(bool require)
{
    FRequireOldPassword = require;
    pnlOldPassword->setVisible(require);
}

bool TfrmChangePasswordDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event))) {
        if (watched == edtOldPassword) {
            edtNewPassword->setFocus();
            return true;
        }
        if (watched == edtNewPassword) {
            edtConfirmNewPassword->setFocus();
            return true;
        }
        if (watched == edtConfirmNewPassword) {
            btnOK->click();
            return true;
        }
    }
    return TVekThemeForm::eventFilter(watched, event);
}

void TfrmChangePasswordDlg::showEvent(QShowEvent *event)
{
    edtOldPassword->clear();
    clearNewPasswords();
    focusFirstPassword();
    TVekThemeForm::showEvent(event);
}

void TfrmChangePasswordDlg::clearNewPasswords()
{
    edtNewPassword->clear();
    edtConfirmNewPassword->clear();
}

void TfrmChangePasswordDlg::focusFirstPassword()
{
    if (FRequireOldPassword)
        edtOldPassword->setFocus();
    else
        edtNewPassword->setFocus();
}

void TfrmChangePasswordDlg::btnOKClick()
{
    // An exception cannot cross the event loop; it is handed to whoever
    // showed the dialog.
    try {
        checkAndUpdate();
    } catch (...) {
        m_pendingError = std::current_exception();
        reject();
    }
}

void TfrmChangePasswordDlg::checkAndUpdate()
{
    const QString oldPassword = edtOldPassword->text().toUpper();
    const QString newPassword = edtNewPassword->text().toUpper();
    if (FRequireOldPassword && !m_checks.CheckUserPassWord(FUserName, oldPassword)) {
        userInteraction().warning(QStringLiteral("The old password is incorrect."));
        edtOldPassword->clear();
        clearNewPasswords();
        focusFirstPassword();
        return;
    }
    if (newPassword != edtConfirmNewPassword->text().toUpper()) {
        userInteraction().warning(QStringLiteral("The passwords you typed do not match. "
                                                 "Type the same \r\npassword in both text "
                                                 "boxes."));
        clearNewPasswords();
        edtNewPassword->setFocus();
        return;
    }
    const PasswordChecks::PasswordUpdate update =
        m_checks.UpdateUserPassword(FUserName, oldPassword, newPassword);
    if (update.success) {
        accept();
        return;
    }
    userInteraction().warning(update.message);
    clearNewPasswords();
    edtNewPassword->setFocus();
}

bool ShowChangePasswordDialog(PasswordChecks &checks, const QString &userName,
                              bool requireOldPassword, const QString &message)
{
    TfrmChangePasswordDlg dialog(checks);
    dialog.SetPasswordMessage(message);
    dialog.SetRequireOldPassword(requireOldPassword);
    dialog.SetUserName(userName);
    const bool changed = dialog.exec() == QDialog::Accepted;
    if (dialog.pendingError())
        std::rethrow_exception(dialog.pendingError());
    return changed;
}
