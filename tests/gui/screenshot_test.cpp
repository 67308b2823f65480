#include "fakepasswordchecks.h"

#include "gui/access/fmchangepassworddlg.h"
#include "gui/access/fmlogindialog.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pictures of the login windows for a person to look at; only when asked for.
TEST(Screenshots, LoginWindows)
{
    const QString folder = qEnvironmentVariable("JL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "JL_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);

    TfrmLoginDialog login;
    login.setWindowTitle("Vekorum Login: Jail Log");
    login.SetAllowChangePassword(true);
    login.show();
    QTest::keyClicks(login.findChild<QLineEdit *>("edtUserName"), "jdoe");
    QTest::keyClicks(login.findChild<QLineEdit *>("edtPassword"), "secret");
    EXPECT_TRUE(login.grab().save(QDir(folder).filePath("login.png")));

    FakePasswordChecks checks;
    TfrmChangePasswordDlg change(checks);
    change.SetPasswordMessage("Your password has expired and must be changed.");
    change.SetUserName("jdoe");
    change.show();
    QTest::keyClicks(change.findChild<QLineEdit *>("edtOldPassword"), "oldpw");
    EXPECT_TRUE(change.grab().save(QDir(folder).filePath("changepassword.png")));
}

} // namespace
