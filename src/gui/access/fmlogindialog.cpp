#include "fmlogindialog.h"

#include "gui/shell/productartwork.h"
#include "gui/ui/upperlineedit.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int NameAndPasswordHeight = 89;
constexpr int RequestChangePasswordHeight = 30;

QFrame *panel(QWidget *parent, const char *name, QFrame::Shape shape = QFrame::Panel,
              QFrame::Shadow shadow = QFrame::Raised)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameStyle(shape | shadow);
    frame->setLineWidth(1);
    return frame;
}

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

TfrmLoginDialog::TfrmLoginDialog()
    : TVekStartupForm(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmLoginDialog"));
    setWindowTitle(QStringLiteral("Vekorum Login"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(5, 5, 5, 5);
    formLayout->setSpacing(0);
    formLayout->setSizeConstraint(QLayout::SetFixedSize);

    pnlLogin = panel(this, "pnlLogin");
    auto *loginLayout = new QVBoxLayout(pnlLogin);
    loginLayout->setContentsMargins(0, 0, 0, 0);
    loginLayout->setSpacing(0);

    pnlNameAndPassword = panel(pnlLogin, "pnlNameAndPassword", QFrame::NoFrame);
    pnlNameAndPassword->setFixedHeight(NameAndPasswordHeight);
    lblUserName = new QLabel(QStringLiteral("&User Name:"), pnlNameAndPassword);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    edtUserName = new QLineEdit(pnlNameAndPassword);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    lblPassword = new QLabel(QStringLiteral("&Password:"), pnlNameAndPassword);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    edtPassword = new QLineEdit(pnlNameAndPassword);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    for (QLabel *label : {lblUserName, lblPassword})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblUserName->setBuddy(edtUserName);
    lblPassword->setBuddy(edtPassword);
    edtUserName->setFixedWidth(175);
    edtPassword->setFixedWidth(175);
    makeUpperCase(edtUserName);
    makePasswordEdit(edtPassword);

    pnlImage = panel(pnlNameAndPassword, "pnlImage", QFrame::Panel, QFrame::Sunken);
    pnlImage->setFixedSize(133, 70);
    pnlImage->setAutoFillBackground(true);
    QPalette black = pnlImage->palette();
    black.setColor(QPalette::Window, Qt::black);
    pnlImage->setPalette(black);
    imgTessaryn = new QLabel(pnlImage);
    imgTessaryn->setObjectName(QStringLiteral("imgTessaryn"));
    imgTessaryn->setGeometry(1, 1, 131, 68);
    imgTessaryn->setPixmap(productArtwork(QSize(131, 68)));

    auto *nameLayout = new QGridLayout(pnlNameAndPassword);
    nameLayout->setContentsMargins(8, 6, 8, 6);
    nameLayout->setHorizontalSpacing(6);
    nameLayout->addWidget(lblUserName, 0, 0);
    nameLayout->addWidget(edtUserName, 0, 1);
    nameLayout->addWidget(lblPassword, 1, 0);
    nameLayout->addWidget(edtPassword, 1, 1);
    nameLayout->addWidget(pnlImage, 0, 2, 2, 1, Qt::AlignVCenter);
    nameLayout->setColumnMinimumWidth(2, 133 + 8);
    loginLayout->addWidget(pnlNameAndPassword);

    pnlRequestChangePassword = panel(pnlLogin, "pnlRequestChangePassword", QFrame::NoFrame);
    pnlRequestChangePassword->setFixedHeight(RequestChangePasswordHeight);
    ckRequestChangePassword = new QCheckBox(QStringLiteral("&Change password after login"),
                                            pnlRequestChangePassword);
    ckRequestChangePassword->setObjectName(QStringLiteral("ckRequestChangePassword"));
    auto *requestLayout = new QHBoxLayout(pnlRequestChangePassword);
    requestLayout->setContentsMargins(8, 0, 8, 4);
    requestLayout->addWidget(ckRequestChangePassword);
    loginLayout->addWidget(pnlRequestChangePassword);
    formLayout->addWidget(pnlLogin);

    pnlButtons = panel(this, "pnlButtons");
    btnLogin = new QPushButton(QStringLiteral("&Login"), pnlButtons);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttonLayout = new QHBoxLayout(pnlButtons);
    buttonLayout->setContentsMargins(6, 6, 6, 6);
    buttonLayout->addStretch();
    for (QPushButton *button : {btnLogin, btnCancel}) {
        button->setFixedSize(75, 23);
        buttonLayout->addWidget(button);
    }
    formLayout->addWidget(pnlButtons);

    setTabOrder(edtUserName, edtPassword);
    setTabOrder(edtPassword, ckRequestChangePassword);
    setTabOrder(ckRequestChangePassword, btnLogin);
    setTabOrder(btnLogin, btnCancel);

    // The form sees these keys before the controls do.
    for (QWidget *watched : {static_cast<QWidget *>(edtUserName),
                             static_cast<QWidget *>(edtPassword),
                             static_cast<QWidget *>(ckRequestChangePassword)})
        watched->installEventFilter(this);

    connect(btnLogin, &QPushButton::clicked, this, &TfrmLoginDialog::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    SetAllowChangePassword(false);
}

TfrmLoginDialog::~TfrmLoginDialog()
{
    restoreMainWindow();
}

void TfrmLoginDialog::SetAllowChangePassword(bool allow)
{
    FAllowChangePassword = allow;
    pnlRequestChangePassword->setVisible(allow);
    pnlLogin->setFixedHeight(NameAndPasswordHeight + (allow ? RequestChangePasswordHeight : 0)
                             + 2 * pnlLogin->frameWidth());
}

void TfrmLoginDialog::SetUserName(const QString &userName)
{
    edtUserName->setText(userName.toUpper());
}

QString TfrmLoginDialog::sUserName() const
{
    return edtUserName->text().toUpper();
}

QString TfrmLoginDialog::sPassword() const
{
    return edtPassword->text().toUpper();
}

bool TfrmLoginDialog::changePasswordAfterLogin() const
{
    return ckRequestChangePassword->isChecked();
}

bool TfrmLoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return TVekStartupForm::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == edtUserName && isEnter(key)) {
        focusNextChild();
        return true;
    }
    if ((watched == edtPassword || watched == ckRequestChangePassword) && isEnter(key)) {
        btnLoginClick();
        return true;
    }
    if (watched == edtPassword && key->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return TVekStartupForm::eventFilter(watched, event);
}

void TfrmLoginDialog::showEvent(QShowEvent *event)
{
    // Nothing of the main window may be used until somebody is logged in.
    TVekMainThemeForm *main = TVekMainThemeForm::current();
    if (main && main->isEnabled()) {
        main->setEnabled(false);
        m_disabledMainWindow = main;
    }
    xbModalResult = false;
    if (edtUserName->text().isEmpty())
        edtUserName->setFocus();
    else
        edtPassword->setFocus();
    TVekStartupForm::showEvent(event);
}

void TfrmLoginDialog::done(int result)
{
    restoreMainWindow();
    TVekStartupForm::done(result);
}

bool TfrmLoginDialog::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        update();
    return TVekStartupForm::event(event);
}

void TfrmLoginDialog::restoreMainWindow()
{
    if (m_disabledMainWindow)
        m_disabledMainWindow->setEnabled(true);
    m_disabledMainWindow = nullptr;
}

void TfrmLoginDialog::btnLoginClick()
{
    xbModalResult = true;
    accept();
}

bool ShowLoginDialog(const QString &caption, bool allowChangePassword,
                     LoginDialogAnswer &answer, const QString &userName)
{
    TfrmLoginDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Vekorum Login: ") + caption);
    dialog.SetAllowChangePassword(allowChangePassword);
    dialog.SetUserName(userName);
    dialog.exec();
    answer.userName = dialog.sUserName();
    answer.password = dialog.sPassword();
    answer.changePassword = dialog.changePasswordAfterLogin();
    return dialog.ModalResult();
}
