// The login procedures and password functions of the embedded server: outcomes,
// history rows, lockout and expiry on an injected clock, strength rules.

#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/routines/datasetroutines.h"
#include "db/serialdate.h"
#include "db/server/loginclient.h"
#include "db/server/passwordcheck.h"
#include "db/server/passwordhash.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kStart(QDate(2026, 12, 16), QTime(8, 0));
const QString kPassword = QStringLiteral("RIVER-STONE-7");

class LoginProcedures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = temp.connect(QStringLiteral("EMPMAST"));
        db->setServerClock([this] { return now; });
        // One hash serves every user: hashing is slow on purpose.
        static const QString hash = jl::server::hashPassword(kPassword);
        storedHash = hash;
    }

    void addUser(const QString &name, const QString &perNo, const QDateTime &changed,
                 bool changeNow = false)
    {
        db->execSql(QStringLiteral("INSERT INTO Users (UserName, PerNo, EncryptedPassword, "
                                   "PwdLastChanged, PwdChangeNow, UNIQUEKEY) VALUES (:U, :P, "
                                   ":H, :C, :N, :K)"),
                    {{"U", name}, {"P", perNo.isNull() ? QVariant() : QVariant(perNo)},
                     {"H", storedHash},
                     {"C", changed.isValid() ? QVariant(changed) : QVariant()},
                     {"N", changeNow ? 1 : 0}, {"K", name + "KEY"}});
    }

    jl::server::LoginReply login(const QString &name, const QString &password,
                                 bool primary = true)
    {
        now = now.addSecs(1);  // attempts a second apart keep the history in order
        return jl::server::callLogin(*db, name, password, primary,
                                     {QStringLiteral("jaillog"), QStringLiteral("1.0")});
    }

    QVariant value(const QString &sql) { return QueryValue(*db, sql); }
    int historyRows() { return value("SELECT COUNT(*) FROM LoginHistory").toInt(); }
    QString lastOutcome()
    {
        return value("SELECT TOP 1 Outcome FROM LoginHistory ORDER BY EventTime DESC")
            .toString();
    }
    QString usersState()
    {
        auto q = db->CreateDataSet();
        q->setSQLText("SELECT UserName, EncryptedPassword, PwdLastChanged, PwdChangeNow "
                      "FROM Users ORDER BY UserName");
        q->open();
        QString state;
        for (q->first(); !q->eof(); q->next())
            for (int i = 0; i < q->fieldCount(); ++i)
                state += q->fields(i).value().toString() + QLatin1Char('|');
        return state;
    }

    TempDatabase temp;
    std::unique_ptr<TQvSQLDatabase> db;
    QDateTime now = kStart;
    QString storedHash;
};

struct Attempt
{
    const char *what;
    const char *user;
    const char *perNo;       // nullptr: null
    int passwordAgeDays;     // -1: never changed
    bool changeNow;
    const char *typed;
    bool accepted;
    bool expired;
    const char *outcome;
    const char *message;     // part of the message
};

TEST_F(LoginProcedures, EachAttemptGivesItsOutcomeAndWritesOnlyItsHistoryRow)
{
    const Attempt attempts[] = {
        {"right password", "JDOE", "P1", 10, false, "RIVER-STONE-7", true, false, "LOGIN", ""},
        {"typed in lower case", "JDOE", "P1", 10, false, "river-stone-7", true, false, "LOGIN",
         ""},
        {"wrong password", "JDOE", "P1", 10, false, "RIVER-STONE-8", false, false, "FAILED",
         "Invalid user name or password."},
        {"unknown user", "JDOE", "P1", 10, false, "RIVER-STONE-7", false, false, "FAILED",
         "Invalid user name or password."},
        {"no person number", "JDOE", nullptr, 10, false, "RIVER-STONE-7", false, false,
         "NO EMPLOYEE", "not linked to an employee"},
        {"NOLINK", "JDOE", "NOLINK", 10, false, "RIVER-STONE-7", false, false, "NO EMPLOYEE",
         "not linked to an employee"},
        {"NO LINK", "JDOE", " no link ", 10, false, "RIVER-STONE-7", false, false,
         "NO EMPLOYEE", "not linked"},
        {"89 days old", "JDOE", "P1", 89, false, "RIVER-STONE-7", true, false, "LOGIN", ""},
        {"90 days old", "JDOE", "P1", 90, false, "RIVER-STONE-7", true, true, "EXPIRED",
         "expired"},
        {"never changed", "JDOE", "P1", -1, false, "RIVER-STONE-7", true, true, "EXPIRED",
         "expired"},
        {"change now", "JDOE", "P1", 1, true, "RIVER-STONE-7", true, true, "EXPIRED", "expired"},
    };
    for (const Attempt &a : attempts) {
        SCOPED_TRACE(a.what);
        db->execSql("DELETE FROM Users");
        db->execSql("DELETE FROM LoginHistory");
        addUser(a.user, a.perNo ? QString::fromLatin1(a.perNo) : QString(),
                a.passwordAgeDays < 0 ? QDateTime() : now.addDays(-a.passwordAgeDays),
                a.changeNow);
        const QString before = usersState();
        const QString name = QLatin1String(a.what) == QLatin1String("unknown user")
                                 ? QStringLiteral("NOBODY") : QString::fromLatin1(a.user);
        const auto reply = login(name, QString::fromLatin1(a.typed));
        EXPECT_EQ(reply.accepted, a.accepted);
        EXPECT_EQ(reply.passwordExpired, a.expired);
        EXPECT_TRUE(reply.errorMessage.contains(QLatin1String(a.message)))
            << reply.errorMessage.toStdString();
        EXPECT_EQ(reply.sessionKey.size(), a.accepted ? 22 : 0);
        EXPECT_EQ(historyRows(), 1);
        EXPECT_EQ(lastOutcome(), QLatin1String(a.outcome));
        EXPECT_EQ(usersState(), before);
        EXPECT_FALSE(reply.errorMessage.contains(QLatin1String("argon2")));
    }
}

TEST_F(LoginProcedures, HistoryRowNamesTimeUserWorkstationAndModule)
{
    addUser("JDOE", "P1", now.addDays(-1));
    login("jdoe", kPassword);
    auto q = db->CreateDataSet();
    q->setSQLText("SELECT EventTime, UserName, Workstation, ModuleName, ModuleVersion, "
                  "PrimaryLogin, Outcome, LoginSessionKey FROM LoginHistory");
    q->open();
    EXPECT_EQ(q->fieldByName("EventTime").asDateTime(), now);
    EXPECT_EQ(q->fieldByName("UserName").asString(), "JDOE");
    EXPECT_FALSE(q->fieldByName("Workstation").asString().isEmpty());
    EXPECT_EQ(q->fieldByName("ModuleName").asString(), "jaillog");
    EXPECT_EQ(q->fieldByName("ModuleVersion").asString(), "1.0");
    EXPECT_TRUE(q->fieldByName("PrimaryLogin").asBoolean());
    EXPECT_EQ(q->fieldByName("LoginSessionKey").asString().size(), 22);
}

TEST_F(LoginProcedures, FiveFailuresInARowLockTheAccountForTenMinutes)
{
    addUser("JDOE", "P1", now.addDays(-1));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(login("JDOE", "WRONG-PASS").accepted);
    EXPECT_TRUE(login("JDOE", kPassword).accepted) << "four failures do not lock";
    for (int i = 0; i < 4; ++i)
        login("JDOE", "WRONG-PASS");
    const auto fifth = login("JDOE", "WRONG-PASS");
    const QDateTime lockedAt = now;
    EXPECT_EQ(lastOutcome(), "LOCKOUT");
    EXPECT_TRUE(fifth.errorMessage.contains("locked for 10 minutes"))
        << fifth.errorMessage.toStdString();

    now = lockedAt.addSecs(9 * 60 + 58);
    const auto whileLocked = login("JDOE", kPassword);
    EXPECT_FALSE(whileLocked.accepted) << "the right password does not open a locked account";
    EXPECT_TRUE(whileLocked.errorMessage.contains("locked"))
        << whileLocked.errorMessage.toStdString();
    EXPECT_TRUE(whileLocked.errorMessage.contains("08:10"));
    EXPECT_EQ(lastOutcome(), "LOCKED");
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword ('JDOE', 'RIVER-STONE-7')").toInt(), 0);

    now = lockedAt.addSecs(10 * 60 - 1);
    EXPECT_TRUE(login("JDOE", kPassword).accepted) << "ten minutes after the lock";
}

TEST_F(LoginProcedures, RefusalsWhileLockedDoNotHideTheLock)
{
    addUser("JDOE", "P1", now.addDays(-1));
    for (int i = 0; i < 5; ++i)
        login("JDOE", "WRONG-PASS");
    for (int i = 0; i < 20; ++i)
        login("JDOE", "WRONG-PASS");
    EXPECT_FALSE(login("JDOE", kPassword).accepted);
}

TEST_F(LoginProcedures, AfterALockEndsTheCountStartsAgain)
{
    addUser("JDOE", "P1", now.addDays(-1));
    for (int i = 0; i < 5; ++i)
        login("JDOE", "WRONG-PASS");
    now = now.addSecs(11 * 60);
    login("JDOE", "WRONG-PASS");
    EXPECT_EQ(lastOutcome(), "FAILED");
    EXPECT_TRUE(login("JDOE", kPassword).accepted);
}

// Another workstation on the same file whose clock is off logs in and writes
// history rows between the failures; the count and the lock follow the steady
// clock of the procedure that holds the write lock, not the history's times.
TEST_F(LoginProcedures, SkewedWorkstationClocksNeitherHideFailuresNorMoveTheLock)
{
    struct Skew { const char *what; qint64 seconds; };
    const Skew skews[] = {
        {"ahead 3 days", 3 * 86400}, {"behind 3 days", -3 * 86400},
        {"ahead 2 minutes", 120}, {"behind 2 minutes", -120}, {"in step", 0},
    };
    for (const Skew &skew : skews) {
        SCOPED_TRACE(skew.what);
        db->execSql("DELETE FROM Users");
        db->execSql("DELETE FROM LoginHistory");
        addUser("JDOE", "P1", now.addDays(-1));
        auto other = temp.connect(QStringLiteral("EMPMAST"));
        other->setServerClock([this, &skew] { return now.addSecs(skew.seconds); });
        const jl::server::LoginModule module{QStringLiteral("jaillog"), QStringLiteral("1.0")};
        ASSERT_TRUE(jl::server::callLogin(*other, "JDOE", kPassword, true, module).accepted);

        for (int i = 1; i <= 5; ++i) {
            jl::server::callWriteLoginHistory(*other, "JDOE", true, false, module);
            const bool fromOther = i % 2 == 1 && i < 5;
            const auto reply = fromOther
                                   ? jl::server::callLogin(*other, "JDOE", "WRONG-PASS", true,
                                                           module)
                                   : login("JDOE", "WRONG-PASS");
            EXPECT_FALSE(reply.accepted);
            EXPECT_EQ(reply.errorMessage.contains("locked"), i == 5) << i;
        }
        const QDateTime lockedAt = now;
        EXPECT_EQ(value("SELECT COUNT(*) FROM LoginHistory WHERE Outcome IN "
                        "('FAILED', 'LOCKOUT')").toInt(), 5);
        EXPECT_EQ(value("SELECT FailedLogins FROM Users").toInt(), 5);

        const auto refused = login("JDOE", kPassword);
        EXPECT_FALSE(refused.accepted) << "locked after exactly five";
        EXPECT_TRUE(refused.errorMessage.startsWith("The account is locked"));
        now = lockedAt.addSecs(10 * 60 - 2);  // login() steps one second on
        EXPECT_FALSE(login("JDOE", kPassword).accepted) << "a second before the lock ends";
        EXPECT_TRUE(login("JDOE", kPassword).accepted) << "ten minutes of server time";
        EXPECT_EQ(value("SELECT FailedLogins FROM Users").toInt(), 0);
        EXPECT_TRUE(value("SELECT LockedUntil FROM Users").isNull());
    }
}

TEST_F(LoginProcedures, TheCountAndLockLiveOnTheUsersRow)
{
    addUser("JDOE", "P1", now.addDays(-1));
    auto counter = [this] {
        return value("SELECT CAST(FailedLogins AS TEXT) || '/' || "
                     "CASE WHEN LockedUntil IS NULL THEN 'open' ELSE 'locked' END FROM Users")
            .toString();
    };
    login("JDOE", "WRONG-PASS");
    login("JDOE", "WRONG-PASS");
    EXPECT_EQ(counter(), "2/open");
    login("JDOE", kPassword);
    EXPECT_EQ(counter(), "0/open") << "a success resets the count";
    for (int i = 0; i < 5; ++i)
        login("JDOE", "WRONG-PASS");
    EXPECT_EQ(counter(), "5/locked");
    login("JDOE", kPassword);
    EXPECT_EQ(counter(), "5/locked") << "refusals while locked count nothing";

    // Rows in the history dated far ahead, as another workstation's clock may
    // write them, are no successes.
    db->execSql("INSERT INTO LoginHistory (EventTime, UserName, Outcome, UNIQUEKEY) "
                "VALUES (:T, 'JDOE', 'LOGIN', 'FUTUREKEY')", {{"T", now.addDays(30)}});
    EXPECT_FALSE(login("JDOE", kPassword).accepted);

    now = now.addSecs(11 * 60);
    login("JDOE", "WRONG-PASS");
    EXPECT_EQ(counter(), "1/open") << "an expired lock starts the count again";
}

// An unknown name and a wrong password cost one verification each, against a
// stored string of the same cost; nothing is hashed on the way.
TEST_F(LoginProcedures, UnknownNamesAndWrongPasswordsRunTheSameCheck)
{
    db->execSql("INSERT INTO Users (UserName, PerNo, EncryptedPassword, UNIQUEKEY) "
                "VALUES ('JDOE', 'P1', :H, 'K1'), ('NOHASH', 'P2', 'plain', 'K2')",
                {{"H", jl::server::dummyPasswordHash()}});
    struct Case { const char *what, *user; };
    const Case cases[] = {
        {"wrong password", "JDOE"}, {"unknown name", "NOBODY"},
        {"no usable stored value", "NOHASH"}, {"empty name", ""},
    };
    const QString cost = jl::server::dummyPasswordHash().section('$', 3, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = jl::server::passwordCheckTally();
        const auto reply = login(c.user, "WRONG-PASS");
        const auto after = jl::server::passwordCheckTally();
        EXPECT_EQ(reply.errorMessage, "Invalid user name or password.");
        EXPECT_EQ(after.checks - before.checks, 1);
        EXPECT_EQ(after.lastCost, cost);
    }
    const auto before = jl::server::passwordCheckTally();
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword ('NOBODY', 'WRONG-PASS')").toInt(), 0);
    EXPECT_EQ(jl::server::passwordCheckTally().checks - before.checks, 1);
}

TEST_F(LoginProcedures, PolicyNumbersComeFromSharedSettings)
{
    db->execSql("INSERT INTO SharedINI (VariableGroup, VariableId, VariableValue, UniqueKey) "
                "VALUES ('UserAccess', 'LockoutFailures', '2', 'K1'), "
                "('UserAccess', 'LockoutMinutes', '60', 'K2'), "
                "('UserAccess', 'PasswordMaxAgeDays', '30', 'K3'), "
                "('UserAccess', 'PasswordMinLength', '12', 'K4')");
    addUser("JDOE", "P1", now.addDays(-30));
    EXPECT_TRUE(login("JDOE", kPassword).passwordExpired);
    login("JDOE", "WRONG-PASS");
    login("JDOE", "WRONG-PASS");
    EXPECT_EQ(lastOutcome(), "LOCKOUT");
    now = now.addSecs(58 * 60);
    EXPECT_FALSE(login("JDOE", kPassword).accepted);
    QString message;
    EXPECT_FALSE(jl::server::callCheckPasswordStrength(*db, "JDOE", "ELEVEN-CHRS", &message));
    EXPECT_EQ(message, "The password must have at least 12 characters.");
}

TEST_F(LoginProcedures, StrengthRulesSayWhichRuleFailed)
{
    struct Case { const char *user, *password, *message; };
    const Case cases[] = {
        {"JDOE", "GRAY-HERON-4", ""},
        {"JDOE", "SHORT-7", "The password must have at least 8 characters."},
        {"JDOE", "ABCDEFGHIJKLMNOP", ""},
        {"JDOE", "four grey herons stand in the river by the old stone mill, waits!",
         "The password must have no more than 64 characters."},
        {"JDOE", "four grey herons stand in the river by the old stone mill, waits", ""},
        {"MWHITFIELD", "mwhitfield", "The password must not be the user name."},
        {"JDOE", "Password1", "The password is one of the most common passwords; choose one "
                              "that is harder to guess."},
        {"JDOE", "qwerty123", "The password is one of the most common passwords; choose one "
                              "that is harder to guess."},
    };
    for (const Case &c : cases) {
        QString message = "untouched";
        const bool ok = jl::server::callCheckPasswordStrength(*db, c.user, c.password, &message);
        EXPECT_EQ(ok, *c.message == 0) << c.password;
        EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.password;
    }
    EXPECT_EQ(historyRows(), 0);
}

TEST_F(LoginProcedures, SessionsAreIssuedToPrimaryLoginsAndEndedOnce)
{
    addUser("JDOE", "P1", now.addDays(-1));
    const auto secondary = login("JDOE", kPassword, false);
    EXPECT_TRUE(secondary.accepted);
    EXPECT_TRUE(secondary.sessionKey.isEmpty());
    const auto primary = login("JDOE", kPassword, true);
    EXPECT_EQ(primary.sessionKey.size(), 22);
    now = now.addSecs(1);
    EXPECT_TRUE(jl::server::callLogout(*db, primary.sessionKey));
    EXPECT_EQ(lastOutcome(), "LOGOUT");
    EXPECT_FALSE(jl::server::callLogout(*db, primary.sessionKey)) << "ended already";
    EXPECT_FALSE(jl::server::callLogout(*db, "NOSUCHSESSIONKEY000000"));
    EXPECT_EQ(historyRows(), 3);
}

TEST_F(LoginProcedures, LoginsWithoutPasswordAreRecordedButDoNotResetFailures)
{
    addUser("JDOE", "P1", now.addDays(-1));
    for (int i = 0; i < 4; ++i)
        login("JDOE", "WRONG-PASS");
    now = now.addSecs(1);
    const QString key = jl::server::callWriteLoginHistory(*db, "jdoe", true, true,
                                                          {"jaillog", "1.0"});
    EXPECT_EQ(key.size(), 22);
    EXPECT_EQ(lastOutcome(), "TRUSTED LOGIN");
    EXPECT_TRUE(jl::server::callWriteLoginHistory(*db, "JDOE", true, false, {}).isEmpty());
    login("JDOE", "WRONG-PASS");
    EXPECT_EQ(lastOutcome(), "LOCKOUT");
    EXPECT_TRUE(jl::server::callLogout(*db, key));
}

TEST_F(LoginProcedures, PasswordFunctionsHashAndCheckOnTheServer)
{
    addUser("JDOE", "P1", now.addDays(-1));
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword ('JDOE', 'river-stone-7') AS Valid").toInt(),
              1);
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword ('JDOE', 'RIVER-STONE') AS Valid").toInt(), 0);
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword ('NOBODY', 'RIVER-STONE-7')").toInt(), 0);
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword (NULL, 'RIVER-STONE-7')").toInt(), 0);

    auto update = db->CreateDataSet();
    update->setSQLText("UPDATE Users SET EncryptedPassword = dbo.fnqv_EncryptPassword "
                       "(:Password), PwdLastChanged = GETDATE(), PwdChangeNow = 0 "
                       "WHERE UserName = :UserName\nSELECT @@ROWCOUNT AS Successful");
    update->paramByName("Password").setValue("NEW-HERON-55");
    update->paramByName("UserName").setValue("JDOE");
    update->open();
    EXPECT_EQ(update->fieldByName("Successful").asInteger(), 1);
    const QString stored = value("SELECT EncryptedPassword FROM Users").toString();
    EXPECT_TRUE(stored.startsWith("$argon2id$"));
    EXPECT_FALSE(stored.contains("NEW-HERON-55", Qt::CaseInsensitive));
    EXPECT_NE(stored, value("SELECT dbo.fnqv_EncryptPassword ('NEW-HERON-55')").toString())
        << "each hash has its own salt";
    EXPECT_TRUE(login("JDOE", "new-heron-55").accepted);

    const QString passphrase = "four grey herons stand in the river by the old stone mill, waits";
    db->execSql("UPDATE Users SET EncryptedPassword = dbo.fnqv_EncryptPassword (:P)",
                {{"P", passphrase}});
    EXPECT_TRUE(login("JDOE", passphrase).accepted) << "sixty-four characters, whole";
    EXPECT_FALSE(login("JDOE", passphrase.left(63)).accepted);
    db->execSql("UPDATE Users SET EncryptedPassword = :H", {{"H", stored}});
    EXPECT_FALSE(login("JDOE", kPassword).accepted);
    EXPECT_TRUE(value("SELECT dbo.fnqv_EncryptPassword (NULL)").isNull());
}

TEST(PasswordHash, TheDummyStringHasTheCostOfANewHash)
{
    // libsodium's interactive limits (64 MiB, two passes), with which users'
    // passwords are hashed outside tests.
    EXPECT_EQ(jl::server::dummyPasswordHash().section('$', 3, 3), "m=65536,t=2,p=1");
    EXPECT_FALSE(jl::server::verifyPassword(jl::server::dummyPasswordHash(), "WRONG-PASS"));
}

TEST(PasswordHash, RejectsStoredValuesThatAreNoHash)
{
    EXPECT_FALSE(jl::server::verifyPassword(QString(), "ANYTHING"));
    EXPECT_FALSE(jl::server::verifyPassword("ANYTHING", "ANYTHING")) << "plaintext stored";
    EXPECT_FALSE(jl::server::verifyPassword("$argon2id$garbage", "ANYTHING"));
}

// --- the workstation's lock screen ---------------------------------------------------

class SessionLock : public LoginProcedures
{
protected:
    void SetUp() override
    {
        LoginProcedures::SetUp();
        addUser("JDOE", "P1", now.addDays(-1));
        addUser("ASMITH", "P2", now.addDays(-1));
        key = login("JDOE", kPassword).sessionKey;
        ASSERT_EQ(key.size(), 22);
    }

    jl::server::LoginReply unlock(const QString &name, const QString &password)
    {
        now = now.addSecs(1);
        return jl::server::callUnlock(*db, name, password, key, {"jaillog", "1.0"});
    }
    bool lock(const QString &name, const QString &sessionKey)
    {
        now = now.addSecs(1);
        return jl::server::callWriteLockHistory(*db, name, sessionKey, {"jaillog", "1.0"});
    }
    int rowsOf(const QString &outcome)
    {
        return QueryValue(*db, "SELECT COUNT(*) FROM LoginHistory WHERE Outcome = :O "
                               "AND LoginSessionKey = :K", {outcome, key}).toInt();
    }

    QString key;
};

TEST_F(SessionLock, OnlyTheOpenSessionsOwnUserIsRecordedAndLetBackIn)
{
    EXPECT_TRUE(lock("jdoe", key));
    EXPECT_EQ(rowsOf("LOCK"), 1);
    EXPECT_FALSE(lock("ASMITH", key)) << "another user's name";
    EXPECT_FALSE(lock("JDOE", "NOSUCHSESSIONKEY000000"));
    EXPECT_EQ(rowsOf("LOCK"), 1);

    struct Try { const char *what, *user, *password; bool accepted; const char *outcome; };
    const Try tries[] = {
        {"wrong password", "JDOE", "RIVER-STONE-8", false, "UNLOCK FAILED"},
        {"another user with the right password", "ASMITH", "RIVER-STONE-7", false,
         "UNLOCK FAILED"},
        {"no user", "", "RIVER-STONE-7", false, "UNLOCK FAILED"},
        {"right password, any case", "jdoe", "river-stone-7", true, "UNLOCK"},
    };
    for (const Try &t : tries) {
        SCOPED_TRACE(t.what);
        const auto reply = unlock(t.user, t.password);
        EXPECT_EQ(reply.accepted, t.accepted);
        EXPECT_EQ(lastOutcome(), t.outcome);
        EXPECT_EQ(reply.sessionKey, key) << "the session may be tried again";
        EXPECT_FALSE(reply.passwordExpired);
    }
    // An unlock neither opens a session nor ends one.
    now = now.addSecs(1);
    EXPECT_TRUE(jl::server::callLogout(*db, key));
    EXPECT_FALSE(unlock("JDOE", kPassword).accepted) << "the session has ended";
    EXPECT_FALSE(lock("JDOE", key));
}

TEST_F(SessionLock, FailedUnlocksCountWithFailedLoginsTowardsTheLockout)
{
    login("JDOE", "WRONG-PASS");
    login("JDOE", "WRONG-PASS");
    for (int i = 0; i < 2; ++i) {
        const auto refused = unlock("JDOE", "WRONG-PASS");
        EXPECT_EQ(refused.sessionKey, key);
    }
    EXPECT_TRUE(unlock("JDOE", kPassword).accepted) << "four failures do not lock";
    for (int i = 0; i < 4; ++i)
        unlock("JDOE", "WRONG-PASS");
    const auto fifth = unlock("JDOE", "WRONG-PASS");
    EXPECT_FALSE(fifth.accepted);
    EXPECT_EQ(lastOutcome(), "LOCKOUT");
    EXPECT_TRUE(fifth.sessionKey.isEmpty()) << "only logging out is left";
    EXPECT_TRUE(fifth.errorMessage.contains("locked for 10 minutes"))
        << fifth.errorMessage.toStdString();

    const auto whileLocked = unlock("JDOE", kPassword);
    EXPECT_FALSE(whileLocked.accepted);
    EXPECT_TRUE(whileLocked.sessionKey.isEmpty());
    EXPECT_EQ(lastOutcome(), "LOCKED");
    EXPECT_FALSE(login("JDOE", kPassword).accepted) << "the account, not only the session";
    EXPECT_EQ(rowsOf("UNLOCK FAILED"), 6);
    EXPECT_EQ(rowsOf("UNLOCK"), 1);
}

} // namespace
