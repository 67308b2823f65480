#include "fakepasswordchecks.h"
#include "modaldriver.h"

#include "core/ui/recordinginteraction.h"
#include "db/errors.h"
#include "gui/access/dialogloginprompts.h"
#include "gui/access/fmchangepassworddlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString Mismatch = "The passwords you typed do not match. Type the same \r\n"
                         "password in both text boxes.";

QLineEdit *edit(QWidget *dialog, const char *name)
{
    auto *found = dialog->findChild<QLineEdit *>(name);
    if (!found)
        ADD_FAILURE() << "no " << name;
    return found;
}

class ChangePassword : public testing::Test
{
protected:
    ScopedRecordingInteraction ui;
    ModalDriver driver;
    FakePasswordChecks checks;
};

TEST_F(ChangePassword, UnknownUserFailsBeforeTheDialogShows)
{
    checks.userExists = false;
    try {
        ShowChangePasswordDialog(checks, "jdoe", true, QString());
        FAIL() << "no error";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), "User 'JDOE' does not exist.");
    }
    EXPECT_EQ(checks.calls, QStringList{"exists jdoe"});
}

struct OkCase
{
    const char *name;
    bool requireOld;
    const char *oldPassword;
    const char *newPassword;
    const char *confirmation;
    bool updateSucceeds;
    QStringList calls;
    QString warning;  // empty: none
    bool closed;
    QStringList fieldsLeft;  // old, new, confirmation after the OK
    const char *focus;
};

void PrintTo(const OkCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChangePasswordOk : public ChangePassword, public testing::WithParamInterface<OkCase>
{};

TEST_P(ChangePasswordOk, ChecksInOrderAndWarnsOnlyThroughTheSeam)
{
    const OkCase &c = GetParam();
    checks.update = {c.updateSucceeds, c.updateSucceeds ? QString() : "Password is too short."};
    TfrmChangePasswordDlg dialog(checks);
    dialog.SetRequireOldPassword(c.requireOld);
    dialog.SetUserName("jdoe");
    checks.calls.clear();
    dialog.open();
    EXPECT_EQ(dialog.findChild<QWidget *>("pnlOldPassword")->isVisible(), c.requireOld);
    EXPECT_EQ(dialog.focusWidget(),
              edit(&dialog, c.requireOld ? "edtOldPassword" : "edtNewPassword"));

    if (c.requireOld)
        QTest::keyClicks(edit(&dialog, "edtOldPassword"), c.oldPassword);
    QTest::keyClicks(edit(&dialog, "edtNewPassword"), c.newPassword);
    QTest::keyClicks(edit(&dialog, "edtConfirmNewPassword"), c.confirmation);
    QTest::mouseClick(dialog.findChild<QPushButton *>("btnOK"), Qt::LeftButton);

    EXPECT_EQ(checks.calls, c.calls);
    if (c.warning.isEmpty()) {
        EXPECT_TRUE(ui.prompts().isEmpty());
    } else {
        ASSERT_EQ(ui.prompts().size(), 1);
        EXPECT_EQ(ui.prompts()[0].messageKind, UserInteraction::MessageKind::Warning);
        EXPECT_EQ(ui.prompts()[0].text, c.warning);
    }
    EXPECT_EQ(!dialog.isVisible(), c.closed);
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.closed);
    EXPECT_EQ((QStringList{edit(&dialog, "edtOldPassword")->text(),
                           edit(&dialog, "edtNewPassword")->text(),
                           edit(&dialog, "edtConfirmNewPassword")->text()}),
              c.fieldsLeft);
    if (!c.closed) {
        EXPECT_EQ(dialog.focusWidget(), edit(&dialog, c.focus));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangePasswordOk,
    testing::Values(
        OkCase{"Changed", true, "oldpw", "newpw", "newpw", true,
               {"check JDOE OLDPW", "update JDOE OLDPW NEWPW"}, "", true,
               {"OLDPW", "NEWPW", "NEWPW"}, ""},
        OkCase{"OldPasswordNotRequiredSkipsItsCheck", false, "", "newpw", "newpw", true,
               {"update JDOE  NEWPW"}, "", true, {"", "NEWPW", "NEWPW"}, ""},
        OkCase{"WrongOldPasswordClearsAll", true, "guess", "newpw", "newpw", true,
               {"check JDOE GUESS"}, "The old password is incorrect.", false, {"", "", ""},
               "edtOldPassword"},
        OkCase{"MismatchNeverReachesTheServer", true, "oldpw", "newpw", "newpx", true,
               {"check JDOE OLDPW"}, Mismatch, false, {"OLDPW", "", ""}, "edtNewPassword"},
        OkCase{"MismatchWithoutOldPassword", false, "", "newpw", "", true, {}, Mismatch, false,
               {"", "", ""}, "edtNewPassword"},
        OkCase{"RefusedByTheServer", true, "oldpw", "abc", "abc", false,
               {"check JDOE OLDPW", "update JDOE OLDPW ABC"}, "Password is too short.", false,
               {"OLDPW", "", ""}, "edtNewPassword"},
        OkCase{"PassphraseOfSixtyFourCharacters", true, "oldpw",
               "four grey herons stand in the river by the old stone mill, waits",
               "four grey herons stand in the river by the old stone mill, waits", true,
               {"check JDOE OLDPW",
                "update JDOE OLDPW FOUR GREY HERONS STAND IN THE RIVER BY THE OLD STONE MILL, "
                "WAITS"},
               "", true,
               {"OLDPW", "FOUR GREY HERONS STAND IN THE RIVER BY THE OLD STONE MILL, WAITS",
                "FOUR GREY HERONS STAND IN THE RIVER BY THE OLD STONE MILL, WAITS"},
               ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChangePassword, EnterWalksThroughTheFieldsAndPressesOk)
{
    TfrmChangePasswordDlg dialog(checks);
    dialog.SetUserName("jdoe");
    dialog.open();
    QTest::keyClicks(edit(&dialog, "edtOldPassword"), "oldpw");
    QTest::keyClick(edit(&dialog, "edtOldPassword"), Qt::Key_Return);
    EXPECT_EQ(dialog.focusWidget(), edit(&dialog, "edtNewPassword"));
    QTest::keyClicks(edit(&dialog, "edtNewPassword"), "newpw");
    QTest::keyClick(edit(&dialog, "edtNewPassword"), Qt::Key_Enter);
    EXPECT_EQ(dialog.focusWidget(), edit(&dialog, "edtConfirmNewPassword"));
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClicks(edit(&dialog, "edtConfirmNewPassword"), "newpw");
    QTest::keyClick(edit(&dialog, "edtConfirmNewPassword"), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(checks.calls.last(), "update JDOE OLDPW NEWPW");
}

TEST_F(ChangePassword, ShowsTheUserAndTheMessageOnlyWhenThereIsOne)
{
    TfrmChangePasswordDlg dialog(checks);
    dialog.SetUserName("jdoe");
    QWidget *message = dialog.findChild<QWidget *>("pnlMessage");
    EXPECT_FALSE(message->isVisibleTo(&dialog));
    dialog.SetPasswordMessage("Your password has expired and must be changed.");
    EXPECT_TRUE(message->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.findChild<QLabel *>("lblMessage")->text(),
              "Your password has expired and must be changed.");
    dialog.SetPasswordMessage(QString());
    EXPECT_FALSE(message->isVisibleTo(&dialog));
    QLineEdit *user = edit(&dialog, "edtUserName");
    EXPECT_EQ(user->text(), "JDOE");
    EXPECT_TRUE(user->isReadOnly());
    EXPECT_FALSE(user->focusPolicy() & Qt::TabFocus);
    for (const char *name : {"edtOldPassword", "edtNewPassword", "edtConfirmNewPassword"})
        EXPECT_EQ(edit(&dialog, name)->echoMode(), QLineEdit::Password) << name;
}

TEST_F(ChangePassword, ReshowingClearsThePasswords)
{
    TfrmChangePasswordDlg dialog(checks);
    dialog.SetUserName("jdoe");
    dialog.open();
    QTest::keyClicks(edit(&dialog, "edtOldPassword"), "oldpw");
    QTest::keyClicks(edit(&dialog, "edtNewPassword"), "newpw");
    dialog.reject();
    dialog.open();
    EXPECT_EQ(edit(&dialog, "edtOldPassword")->text(), "");
    EXPECT_EQ(edit(&dialog, "edtNewPassword")->text(), "");
}

TEST_F(ChangePassword, RoutineAnswersWhetherThePasswordWasChanged)
{
    DialogLoginPrompts prompts(checks);
    QString message;
    driver.whenModal<TfrmChangePasswordDlg>([&](TfrmChangePasswordDlg *dialog) {
        message = dialog->PasswordMessage();
        QTest::keyClicks(edit(dialog, "edtNewPassword"), "newpw");
        QTest::keyClicks(edit(dialog, "edtConfirmNewPassword"), "newpw");
        QTest::keyClick(edit(dialog, "edtConfirmNewPassword"), Qt::Key_Return);
    });
    EXPECT_TRUE(prompts.showChangePasswordDialog(
        "jdoe", false, "Your password has expired and must be changed."));
    EXPECT_EQ(message, "Your password has expired and must be changed.");
    EXPECT_EQ(checks.calls, (QStringList{"exists jdoe", "update JDOE  NEWPW"}));

    driver.whenModal<TfrmChangePasswordDlg>([](TfrmChangePasswordDlg *dialog) {
        QTest::keyClick(edit(dialog, "edtNewPassword"), Qt::Key_Escape);
    });
    EXPECT_FALSE(prompts.showChangePasswordDialog("jdoe", false, QString()));
}

TEST_F(ChangePassword, DatabaseFailureDuringOkReachesTheCaller)
{
    checks.onUpdate = [] { throw EDatabaseError("Connection lost"); };
    driver.whenModal<TfrmChangePasswordDlg>([](TfrmChangePasswordDlg *dialog) {
        QTest::keyClicks(edit(dialog, "edtOldPassword"), "oldpw");
        QTest::keyClicks(edit(dialog, "edtNewPassword"), "newpw");
        QTest::keyClicks(edit(dialog, "edtConfirmNewPassword"), "newpw");
        dialog->findChild<QPushButton *>("btnOK")->click();
    });
    EXPECT_THROW(ShowChangePasswordDialog(checks, "jdoe", true, QString()), EDatabaseError);
}

} // namespace
