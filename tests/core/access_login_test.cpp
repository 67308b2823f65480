// Logging in through the dialogs, the command line and the operating-system
// account; logout, passwords, identity after login.

#include "access_fixture.h"

#include "core/access/errorreportidentity.h"
#include "core/ui/recordinginteraction.h"
#include "db/errors.h"
#include "db/platform.h"

#include <gtest/gtest.h>

namespace {

class AccessLogin : public ::testing::Test, public AccessFixture
{
protected:
    int history(const QString &outcome)
    {
        return value("SELECT COUNT(*) FROM LoginHistory WHERE Outcome = '" + outcome + "'")
            .toInt();
    }
    QStringList notices() const
    {
        QStringList texts;
        for (const auto &p : ui.prompts())
            texts << p.kind + ":" + p.caption + ":" + p.text;
        return texts;
    }

    ScopedRecordingInteraction ui;
};

TEST_F(AccessLogin, WrongPasswordShowsTheServerMessageAndAsksAgain)
{
    QStringList order;
    access->AddAfterLoginEvent([&order](TdtmAccess &sender) {
        order << "first " + sender.UserName();
    });
    access->AddAfterLoginEvent(nullptr);
    access->AddAfterLoginEvent([&order](TdtmAccess &) { order << "second"; });
    prompts.logins = {typed("ANN", "WRONG-PASS-1"), typed("ann", kAnnPassword)};

    EXPECT_EQ(access->Login("Jail Log", true), "ANN");
    EXPECT_EQ(notices(),
              QStringList{"notice:Invalid Login Attempt:Invalid user name or password."});
    EXPECT_EQ(ui.prompts().first().seconds, 5);
    EXPECT_EQ(prompts.captions, QStringList({"Jail Log", "Jail Log"}));
    EXPECT_EQ(access->UserName(), "ANN");
    EXPECT_EQ(access->LoginSessionKey().size(), 22);
    EXPECT_TRUE(access->CanViewJuvenileInfo());
    EXPECT_EQ(access->xsAgencyAbbrev(), "ABC");
    EXPECT_EQ(order, QStringList({"first ANN", "second"}));
    EXPECT_EQ(history("FAILED"), 1);
    EXPECT_EQ(history("LOGIN"), 1);

    const ErrorReportIdentity &identity = errorReportIdentity();
    EXPECT_EQ(identity.userName, "ANN");
    EXPECT_EQ(identity.agencyName, "ABC COUNTY SHERIFF");
    EXPECT_EQ(identity.fieldNames, QStringList({"QVPerNo", "QVUserName", "QVFullName",
                                                "QVAgencyName", "QVAgencyAbbrev", "QVState"}));
    EXPECT_EQ(identity.fieldValues, QStringList({"P1", "ANN", "Ann Lee", "ABC COUNTY SHERIFF",
                                                 "ABC", "OH"}));
    EXPECT_EQ(access->Telephone(), "555-0101");

    access->Logout();
    EXPECT_EQ(access->UserName(), "");
    EXPECT_EQ(access->LoginSessionKey(), "");
    EXPECT_FALSE(access->CanViewJuvenileInfo());
    EXPECT_EQ(history("LOGOUT"), 1);
}

TEST_F(AccessLogin, CancellingTheDialogLogsNobodyIn)
{
    EXPECT_EQ(access->Login("Jail Log", true), "");
    EXPECT_EQ(access->UserName(), "");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LoginHistory").toInt(), 0);
}

TEST_F(AccessLogin, ExpiredPasswordMustBeChangedBeforeTheLoginSucceeds)
{
    access->dbEmpMast().execSql("UPDATE Users SET PwdChangeNow = 1 WHERE UserName = 'ANN'");
    const QString before = value("SELECT EncryptedPassword FROM Users WHERE UserName = 'ANN'")
                               .toString();
    prompts.logins = {typed("ANN", kAnnPassword)};
    EXPECT_EQ(access->Login("Jail Log", true), "") << "change cancelled";
    ASSERT_EQ(prompts.changeRequests.size(), 1);
    EXPECT_EQ(prompts.changeRequests.first().second,
              "Your password has expired and must be changed.");
    EXPECT_FALSE(prompts.requiredOldPassword);
    EXPECT_EQ(access->UserName(), "");
    EXPECT_EQ(value("SELECT EncryptedPassword FROM Users WHERE UserName = 'ANN'").toString(),
              before);
    EXPECT_EQ(history("EXPIRED"), 1);
    EXPECT_EQ(history("LOGOUT"), 1) << "the session of the refused login is ended";

    prompts.logins = {typed("ANN", kAnnPassword)};
    prompts.changeAnswer = [this](const QString &user) {
        QString message;
        EXPECT_FALSE(access->UpdateUserPassword(user, "ann", message));
        EXPECT_EQ(message, "The password must have at least 8 characters.");
        return access->UpdateUserPassword(user, "GREEN-FINCH-9", message);
    };
    EXPECT_EQ(access->Login("Jail Log", true), "ANN");
    EXPECT_EQ(value("SELECT PwdChangeNow FROM Users WHERE UserName = 'ANN'").toInt(), 0);
    EXPECT_TRUE(access->CheckUserPassWord("ANN", "green-finch-9"));
    EXPECT_FALSE(access->CheckUserPassWord("ANN", kAnnPassword));
}

TEST_F(AccessLogin, TickedChangeBoxAsksForANewPasswordWithoutMessage)
{
    prompts.logins = {typed("ANN", kAnnPassword, true)};
    prompts.changeAnswer = [](const QString &) { return true; };
    EXPECT_EQ(access->Login("Jail Log", true), "ANN");
    ASSERT_EQ(prompts.changeRequests.size(), 1);
    EXPECT_EQ(prompts.changeRequests.first(), qMakePair(QString("ANN"), QString()));
}

TEST_F(AccessLogin, UserWithoutPersonNumberIsRefusedWithItsMessage)
{
    prompts.logins = {typed("LOOSE", kAnnPassword)};
    EXPECT_EQ(access->Login("Jail Log", true), "");
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.prompts().first().text.contains("not linked to an employee"));
    EXPECT_EQ(history("NO EMPLOYEE"), 1);
}

TEST_F(AccessLogin, UnreachableDatabaseGivesAMessage)
{
    QFile::remove(paths.databaseFile);
    access->dbEmpMast().close();
    prompts.logins = {typed("ANN", kAnnPassword)};
    EXPECT_EQ(access->Login("Jail Log", true), "");
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts().first().messageKind, UserInteraction::MessageKind::Error);
    EXPECT_TRUE(ui.prompts().first().text.contains("does not exist"))
        << ui.prompts().first().text.toStdString();
}

TEST_F(AccessLogin, CommandLineNameIsNotTrustedOnItsOwn)
{
    // Another user's name: the dialog comes with the name filled in.
    prompts.logins = {typed("ANN", kAnnPassword)};
    access->dbEmpMast().execSql("UPDATE Users SET UseWindowsAuthentication = 1");
    EXPECT_EQ(access->SetUserName("ann", true), "ANN");
    EXPECT_EQ(prompts.presetNames, QStringList{"ANN"});
    EXPECT_EQ(history("LOGIN"), 1);
    EXPECT_EQ(history("TRUSTED LOGIN"), 0);
}

// The installation's switch, the user's flag and the bound account must all
// agree before a name on the command line skips the dialog.
class CommandLineLogin : public AccessLogin, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CommandLineLogin, NameOfThisProcessAccountIsTrustedOnlyWithTheSwitchAndTheFlag)
{
    const bool installationSwitch = GetParam();
    access->setUseWindowsAuthentication(installationSwitch);
    const QString account = jl::platform::osUserName().toUpper();
    ASSERT_FALSE(account.isEmpty());
    ASSERT_LE(account.size(), 15);
    access->dbEmpMast().execSql("INSERT INTO Users (UserName, PerNo, UseWindowsAuthentication, "
                                "UNIQUEKEY) VALUES (:U, 'P2', 0, 'U8')", {{"U", account}});

    prompts.logins = {};
    EXPECT_EQ(access->SetUserName(account, true), "") << "flag not set: dialog, cancelled";
    EXPECT_EQ(prompts.presetNames, QStringList{account});

    access->dbEmpMast().execSql("UPDATE Users SET UseWindowsAuthentication = 1, "
                                "WindowsUserName = 'someone-else' WHERE UserName = :U",
                                {{"U", account}});
    EXPECT_EQ(access->SetUserName(account, true), "") << "row bound to another account";

    access->dbEmpMast().execSql("UPDATE Users SET WindowsUserName = NULL WHERE UserName = :U",
                                {{"U", account}});
    const QString login = access->SetUserName(account.toLower(), true);
    if (!installationSwitch) {
        EXPECT_EQ(login, "") << "switch off: the dialog, cancelled";
        EXPECT_EQ(prompts.presetNames.size(), 3);
        EXPECT_EQ(history("TRUSTED LOGIN"), 0);
        return;
    }
    EXPECT_EQ(login, account);
    EXPECT_EQ(prompts.presetNames.size(), 2);
    EXPECT_EQ(access->UserName(), account);
    EXPECT_EQ(access->LoginSessionKey().size(), 22);
    EXPECT_EQ(history("TRUSTED LOGIN"), 1);
}

INSTANTIATE_TEST_SUITE_P(InstallationSwitch, CommandLineLogin, ::testing::Bool(),
                         [](const auto &info) {
                             return std::string(info.param ? "switchOn" : "switchOff");
                         });

TEST_F(AccessLogin, WindowsAuthenticationNeedsTheUsersFlag)
{
    const QString account = jl::platform::osUserName();
    access->setUseWindowsAuthentication(true);
    access->dbEmpMast().execSql("UPDATE Users SET WindowsUserName = :W WHERE UserName = 'JOHN'",
                                {{"W", account}});
    prompts.logins = {typed("ANN", kAnnPassword)};
    EXPECT_EQ(access->Login("Jail Log", true), "ANN") << "flag off: the dialog is shown";

    access->dbEmpMast().execSql("UPDATE Users SET UseWindowsAuthentication = 1 "
                                "WHERE UserName = 'JOHN'");
    int handlerCalls = 0;
    access->AddAfterLoginEvent([&handlerCalls](TdtmAccess &) { ++handlerCalls; });
    EXPECT_EQ(access->Login("Jail Log", true), "JOHN");
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(prompts.captions.size(), 1);
    EXPECT_EQ(access->LoginSessionKey(), "") << "recorded as a secondary login";
    EXPECT_EQ(access->xsAgencyAbbrev(), "XYZ");
}

} // namespace
