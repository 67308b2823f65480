/*
 * Tests the login dialog by typing into it, pressing keys and clicking it while it is shown
 * modally, then checking what ShowLoginDialog and the prompts wrapper return. ModalDriver runs
 * each queued lambda on the dialog once it appears, so every lambda must end by closing the
 * dialog: submitting it, rejecting it or cancelling it. The tests cover the upper-cased user name
 * and password, the change-password request, the ways the dialog can close, focus order, the
 * change-password panel's height, and the main window being disabled while the dialog is up.
 */
#include "fakepasswordchecks.h"
#include "modaldriver.h"

#include "gui/access/dialogloginprompts.h"
#include "gui/access/fmlogindialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Finds a named child widget of type T. A missing widget is reported as a non-fatal failure and
// nullptr is returned, so the rest of the test still runs.
template<class T = QWidget>
T *part(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(name);
    if (!found)
        ADD_FAILURE() << "no " << name;
    return found;
}

class LoginDialog : public testing::Test
{
protected:
    ModalDriver driver;
    // Filled in by ShowLoginDialog. Each test gets a fresh fixture, so fields start empty.
    LoginDialogAnswer answer;
};

TEST_F(LoginDialog, LowerCaseTypingLogsInInUpperCaseWithEnterInThePassword)
{
    QString caption;
    driver.whenModal<TfrmLoginDialog>([&](TfrmLoginDialog *dialog) {
        caption = dialog->windowTitle();
        QTest::keyClicks(part(dialog, "edtUserName"), "jdoe");
        QTest::keyClicks(part(dialog, "edtPassword"), "s3cret");
        part<QCheckBox>(dialog, "ckRequestChangePassword")->setChecked(true);
        // Return in the password field submits the dialog; nothing clicks the login button.
        QTest::keyClick(part(dialog, "edtPassword"), Qt::Key_Return);
    });
    ASSERT_TRUE(ShowLoginDialog("Jail Log", true, answer));
    // The title is a fixed prefix followed by the name passed in.
    EXPECT_EQ(caption, "Vekorum Login: Jail Log");
    EXPECT_EQ(answer.userName, "JDOE");
    EXPECT_EQ(answer.password, "S3CRET");
    EXPECT_TRUE(answer.changePassword);
}

TEST_F(LoginDialog, APassphraseOfSixtyFourCharactersReachesTheLoginWhole)
{
    // The assertion below pins the length at 64, so a changed phrase cannot silently test a
    // shorter password. The answer must be the whole phrase upper-cased.
    const QString passphrase = "four grey herons stand in the river by the old stone mill, waits";
    ASSERT_EQ(passphrase.size(), 64);
    driver.whenModal<TfrmLoginDialog>([&](TfrmLoginDialog *dialog) {
        QTest::keyClicks(part(dialog, "edtUserName"), "jdoe");
        QTest::keyClicks(part(dialog, "edtPassword"), passphrase);
        QTest::keyClick(part(dialog, "edtPassword"), Qt::Key_Return);
    });
    ASSERT_TRUE(ShowLoginDialog("Jail Log", false, answer));
    EXPECT_EQ(answer.password, passphrase.toUpper());
}

struct CloseCase
{
    const char *name;
    const char *widget;
    Qt::Key key;  // Qt::Key_unknown: click the widget
    bool loggedIn;
};

// Lets gtest print a case by its name instead of dumping raw bytes.
void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoginDialogClosing : public LoginDialog, public testing::WithParamInterface<CloseCase>
{};

TEST_P(LoginDialogClosing, OnlyLoginGivesTheResult)
{
    const CloseCase &c = GetParam();
    driver.whenModal<TfrmLoginDialog>([&](TfrmLoginDialog *dialog) {
        QTest::keyClicks(part(dialog, "edtUserName"), "jdoe");
        QWidget *target = part(dialog, c.widget);
        // Focus is set first so a key press lands where a user's would.
        target->setFocus();
        if (c.key == Qt::Key_unknown)
            QTest::mouseClick(target, Qt::LeftButton);
        else
            QTest::keyClick(target, c.key);
    });
    // Only submitting returns true, but the typed user name is filled into the answer even when
    // the dialog is cancelled.
    EXPECT_EQ(ShowLoginDialog("Jail Log", true, answer), c.loggedIn);
    EXPECT_EQ(answer.userName, "JDOE");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LoginDialogClosing,
    testing::Values(CloseCase{"EscapeInUserName", "edtUserName", Qt::Key_Escape, false},
                    CloseCase{"EscapeInPassword", "edtPassword", Qt::Key_Escape, false},
                    CloseCase{"CancelButton", "btnCancel", Qt::Key_unknown, false},
                    CloseCase{"LoginButton", "btnLogin", Qt::Key_unknown, true},
                    CloseCase{"EnterOnCheckBox", "ckRequestChangePassword", Qt::Key_Return,
                              true},
                    CloseCase{"EnterInPassword", "edtPassword", Qt::Key_Enter, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LoginDialog, EnterInTheUserNameMovesToThePassword)
{
    TfrmLoginDialog dialog;
    // The dialog is opened without the modal driver, so the test keeps control and can check it
    // while it stays open.
    dialog.open();
    EXPECT_EQ(dialog.focusWidget(), part(&dialog, "edtUserName"));
    QTest::keyClick(part(&dialog, "edtUserName"), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // Return in the user name field must neither close the dialog nor set a result; it only moves
    // focus.
    EXPECT_FALSE(dialog.ModalResult());
    EXPECT_EQ(dialog.focusWidget(), part(&dialog, "edtPassword"));
}

TEST_F(LoginDialog, MasksThePasswordAndOffersTheChangeOnlyWhenAllowed)
{
    TfrmLoginDialog dialog;
    EXPECT_EQ(part<QLineEdit>(&dialog, "edtPassword")->echoMode(), QLineEdit::Password);
    auto *login = part<QFrame>(&dialog, "pnlLogin");
    QWidget *request = part(&dialog, "pnlRequestChangePassword");
    // The change-password panel starts hidden, so the login frame is its base height of 89 plus
    // the frame borders on both sides.
    EXPECT_FALSE(dialog.AllowChangePassword());
    EXPECT_FALSE(request->isVisibleTo(&dialog));
    EXPECT_EQ(login->height(), 89 + 2 * login->frameWidth());
    // Allowing the change adds the 30-pixel panel to the frame's height. Disallowing it removes
    // the panel again, and the frame returns to its base height.
    dialog.SetAllowChangePassword(true);
    dialog.show();
    EXPECT_TRUE(request->isVisible());
    EXPECT_EQ(login->height(), 89 + 30 + 2 * login->frameWidth());
    dialog.SetAllowChangePassword(false);
    EXPECT_FALSE(request->isVisible());
    EXPECT_EQ(login->height(), 89 + 2 * login->frameWidth());
}

TEST_F(LoginDialog, DisablesTheMainWindowWhileShown)
{
    TVekMainThemeForm main;
    main.show();
    bool enabledMeanwhile = true;
    driver.whenModal<TfrmLoginDialog>([&](TfrmLoginDialog *dialog) {
        // Read while the dialog is still up: a modal login must disable the main window, and it
        // must be enabled again after the dialog closes.
        enabledMeanwhile = main.isEnabled();
        dialog->reject();
    });
    EXPECT_FALSE(ShowLoginDialog("Jail Log", false, answer));
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(LoginDialog, PromptsOfTheAccessModuleAnswerWhatWasTyped)
{
    FakePasswordChecks checks;
    DialogLoginPrompts prompts(checks);
    // The user name is submitted with Return first, which moves focus to the password, as the
    // focus test above shows.
    driver.whenModal<TfrmLoginDialog>([](TfrmLoginDialog *dialog) {
        QTest::keyClicks(part(dialog, "edtUserName"), "ann");
        QTest::keyClick(part(dialog, "edtUserName"), Qt::Key_Return);
        QTest::keyClicks(part(dialog, "edtPassword"), "pw");
        QTest::keyClick(part(dialog, "edtPassword"), Qt::Key_Return);
    });
    const auto result = prompts.showLoginDialog("Jail Log", false);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->userName, "ANN");
    EXPECT_EQ(result->password, "PW");
    // The wrapper returns an optional, and a rejected dialog gives std::nullopt.
    EXPECT_FALSE(result->changePasswordAfterLogin);

    driver.whenModal<TfrmLoginDialog>([](TfrmLoginDialog *dialog) { dialog->reject(); });
    EXPECT_EQ(prompts.showLoginDialog("Jail Log", false), std::nullopt);
}

TEST_F(LoginDialog, NameFromTheCommandLineIsFilledInAndThePasswordAskedFirst)
{
    FakePasswordChecks checks;
    DialogLoginPrompts prompts(checks);
    QWidget *focus = nullptr;
    driver.whenModal<TfrmLoginDialog>([&](TfrmLoginDialog *dialog) {
        // When a name is supplied, focus starts in the password field, so the user name field is
        // never typed into here.
        focus = dialog->focusWidget();
        EXPECT_EQ(focus, part(dialog, "edtPassword"));
        QTest::keyClicks(focus, "pw");
        QTest::keyClick(focus, Qt::Key_Return);
    });
    const auto result = prompts.showLoginDialogFor("Jail Log", true, "jdoe");
    ASSERT_TRUE(result.has_value());
    // The supplied lower-case name comes back upper-cased, the same as a typed one.
    EXPECT_EQ(result->userName, "JDOE");
    EXPECT_EQ(result->password, "PW");
}

} // namespace
