// The login procedures on the server, called as the workstation calls them:
// outcomes and history rows, lockout on the server's clock (also raced from
// two connections), unlock, logout, password strength.

#include "pgschema_fixture.h"

#include <QStringList>

#include <thread>

#include <gtest/gtest.h>

namespace {

using pgschematest::InstalledDatabase;

// Every user that addUser creates gets this password, hashed on the server. The tests type it, or
// a changed spelling of it, to log in.
const QString kPassword = QStringLiteral("RIVER-STONE-7");

// Holds one qvsp_login result row. accepted and expired are true only when their column holds the
// text 1. sessionKey is the key the server returned, and the table test expects it empty whenever
// a login is refused.
struct Reply
{
    bool accepted = false;
    bool expired = false;
    QString message;
    QString sessionKey;
};

// Each test gets a fresh installation in db and, from SetUp, a connection ws under the workstation
// role. Setup and inspection go through db.admin, while the calls under test go through ws, so
// they run with only the workstation's rights.
class PgLogin : public ::testing::Test
{
protected:
    void SetUp() override { ws = db.connect(db.workstationConninfo()); }

    // ageDays < 0: never changed.
    void addUser(const QString &name, const std::optional<QString> &perNo, int ageDays,
                 bool changeNow = false)
    {
        // The hash comes from the server's own fnqv_encryptpassword. pwdlastchanged is the
        // server's localtimestamp minus ageDays days, so 90 gives a date 90 days back. The CASE
        // has no ELSE, so a negative age stores NULL. changeNow is sent as 1 or 0, and the unique
        // key is the name plus KEY, for example JDOEKEY.
        db.admin->exec(QStringLiteral(
                           "INSERT INTO users (username, perno, encryptedpassword, "
                           "pwdlastchanged, pwdchangenow, uniquekey) VALUES ($1, $2, "
                           "fnqv_encryptpassword($3), CASE WHEN $4::integer >= 0 THEN "
                           "localtimestamp - make_interval(days => $4::integer) END, $5, $6)"),
                       {name, perNo, kPassword, QString::number(ageDays),
                        changeNow ? QStringLiteral("1") : QStringLiteral("0"),
                        name + QStringLiteral("KEY")});
    }

    // Static so that a thread can call it on its own connection. With no session key it asks for a
    // primary login (primarylogin 1). With a key it sends primarylogin 0 and that key, which the
    // session test uses to unlock a session that is already open.
    static Reply login(jl::admin::pg::AdminConnection &conn, const QString &name,
                       const QString &password, const QString &sessionKey = {})
    {
        const auto row = conn.exec(
            QStringLiteral("SELECT return_value, passwordexpired, errormessage, "
                           "loginsessionkey FROM qvsp_login(username => $1, password => $2, "
                           "primarylogin => $3, modulename => 'jaillog', moduleversion => "
                           "'1.0', loginsessionkey => $4)"),
            {name, password, sessionKey.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"),
             sessionKey});
        return {row.text(0, 0) == QLatin1String("1"), row.text(0, 1) == QLatin1String("1"),
                row.text(0, 2), row.text(0, 3)};
    }
    // Makes the same call on the fixture's workstation connection.
    Reply login(const QString &name, const QString &password, const QString &key = {})
    {
        return login(*ws, name, password, key);
    }

    // An absent value from db.admin becomes the text NULL, so a test can compare any single-value
    // query against a string.
    QString adminValue(const QString &sql)
    {
        return db.admin->value(sql).value_or(QStringLiteral("NULL"));
    }
    // Returns the history outcomes oldest first. ctid puts rows written with the same eventtime in
    // order, and the race and session tests depend on this order.
    QStringList outcomes()
    {
        const auto rows = db.admin->exec(
            QStringLiteral("SELECT outcome FROM loginhistory ORDER BY eventtime, ctid"));
        QStringList list;
        for (int i = 0; i < rows.rows(); ++i)
            list << rows.text(i, 0);
        return list;
    }

    // Declared before ws, so ws is destroyed first and its connection closes before the
    // installation is torn down.
    InstalledDatabase db;
    std::unique_ptr<jl::admin::pg::AdminConnection> ws;
};

// Table-driven. Each row starts from empty users and loginhistory tables, so the one history row
// checked afterward belongs to that attempt alone. The rows show that the server trims and
// upper-cases the name and accepts the password typed in lower case. A blank-padded NO LINK person
// number counts as a null one. A password expires at 90 days but not at 89, and an expired login
// is still accepted, with expired set.
TEST_F(PgLogin, EachAttemptGivesItsOutcomeAndWritesOnlyItsHistoryRow)
{
    const struct {
        const char *what;
        const char *perNo;       // nullptr: null
        int ageDays;
        bool changeNow;
        const char *user;
        const char *typed;
        bool accepted;
        bool expired;
        const char *outcome;
        const char *message;
    } attempts[] = {
        {"right password", "P1", 10, false, "JDOE", "RIVER-STONE-7", true, false, "LOGIN", ""},
        {"lower case", "P1", 10, false, "jdoe ", "river-stone-7", true, false, "LOGIN", ""},
        {"wrong password", "P1", 10, false, "JDOE", "RIVER-STONE-8", false, false, "FAILED",
         "Invalid user name or password."},
        {"unknown user", "P1", 10, false, "NOBODY", "RIVER-STONE-7", false, false, "FAILED",
         "Invalid user name or password."},
        {"no person number", nullptr, 10, false, "JDOE", "RIVER-STONE-7", false, false,
         "NO EMPLOYEE", "User 'JDOE' is not linked to an employee."},
        {"NO LINK", " no link ", 10, false, "JDOE", "RIVER-STONE-7", false, false,
         "NO EMPLOYEE", "not linked"},
        {"89 days old", "P1", 89, false, "JDOE", "RIVER-STONE-7", true, false, "LOGIN", ""},
        {"90 days old", "P1", 90, false, "JDOE", "RIVER-STONE-7", true, true, "EXPIRED",
         "The password has expired."},
        {"never changed", "P1", -1, false, "JDOE", "RIVER-STONE-7", true, true, "EXPIRED",
         "expired"},
        {"change now", "P1", 1, true, "JDOE", "RIVER-STONE-7", true, true, "EXPIRED",
         "expired"},
    };
    for (const auto &a : attempts) {
        SCOPED_TRACE(a.what);
        db.admin->runScript(QStringLiteral("DELETE FROM users; DELETE FROM loginhistory"));
        addUser(QStringLiteral("JDOE"),
                a.perNo ? std::optional<QString>(QString::fromLatin1(a.perNo)) : std::nullopt,
                a.ageDays, a.changeNow);
        // No session key is passed, so this is a primary login.
        const Reply reply = login(QString::fromLatin1(a.user), QString::fromLatin1(a.typed));
        EXPECT_EQ(reply.accepted, a.accepted);
        EXPECT_EQ(reply.expired, a.expired);
        // A substring match, so a row may give just part of the message, as the expired rows do.
        EXPECT_TRUE(reply.message.contains(QLatin1String(a.message)))
            << reply.message.toStdString();
        // An accepted login returns a 22-character session key, and a refused one returns an empty
        // key.
        EXPECT_EQ(reply.sessionKey.size(), a.accepted ? 22 : 0);
        EXPECT_EQ(outcomes(), QStringList{QString::fromLatin1(a.outcome)});
        // The history stores the typed name trimmed and upper-cased, so jdoe with a trailing blank
        // is recorded as JDOE. An unknown name such as NOBODY is recorded too.
        EXPECT_EQ(adminValue(QStringLiteral("SELECT username FROM loginhistory")),
                  QString::fromLatin1(a.user).trimmed().toUpper());
    }
}

// Runs once for a real user and once for an unknown name on the same installation. Four wrong
// passwords each give the plain refusal, the fifth locks the account, and the right password is
// then refused as locked.
TEST_F(PgLogin, FiveFailuresLockUntilTheLockEndsAndUnknownNamesLockAlike)
{
    addUser(QStringLiteral("JDOE"), QStringLiteral("P1"), 10);
    for (const QString &name : {QStringLiteral("JDOE"), QStringLiteral("NOBODY")}) {
        SCOPED_TRACE(name.toStdString());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(login(name, QStringLiteral("WRONG-ONE-1")).message,
                      QStringLiteral("Invalid user name or password."));
        const Reply fifth = login(name, QStringLiteral("WRONG-ONE-1"));
        EXPECT_TRUE(fifth.message.contains(QLatin1String(
            "The account is locked for 10 minutes after 5 failed logins in a row.")))
            << fifth.message.toStdString();
        // Locked: even the right password is refused, and says so.
        const Reply locked = login(name, kPassword);
        EXPECT_FALSE(locked.accepted);
        EXPECT_TRUE(locked.message.startsWith(QLatin1String("The account is locked")));
    }
    // Each name gives one LOCKOUT from its fifth failure and one LOCKED from the right password
    // afterward, so there are two of each across both names.
    EXPECT_EQ(outcomes().count(QStringLiteral("LOCKOUT")), 2);
    EXPECT_EQ(outcomes().count(QStringLiteral("LOCKED")), 2);
    // The lock also refuses the password check run from the admin connection, which returns 0 for
    // the right password.
    EXPECT_EQ(adminValue(QStringLiteral("SELECT fnqv_checkpassword('JDOE', 'RIVER-STONE-7')")),
              QStringLiteral("0"));

    // Eleven minutes on: the lock has ended on the server's clock.
    db.admin->runScript(QStringLiteral(
        "UPDATE users SET lockeduntil = lockeduntil - interval '11 minutes';"
        "UPDATE loginhistory SET eventtime = eventtime - interval '11 minutes'"));
    // lockeduntil and the history's event times were both moved back past the 10-minute lock
    // instead of waiting. The right password now succeeds, and the success resets failedlogins to
    // 0.
    EXPECT_TRUE(login(QStringLiteral("JDOE"), kPassword).accepted);
    EXPECT_EQ(adminValue(QStringLiteral("SELECT failedlogins FROM users")), QStringLiteral("0"));
    // The unknown name's lock has ended as well, so it gets the plain refusal again rather than
    // the lock message.
    EXPECT_EQ(login(QStringLiteral("NOBODY"), kPassword).message,
              QStringLiteral("Invalid user name or password."));
}

// Two workstations try wrong passwords at once: the server counts every
// attempt, so the fifth locks and the rest are refused as locked.
TEST_F(PgLogin, ARaceOfTwoWorkstationsLocksAfterExactlyFiveFailures)
{
    addUser(QStringLiteral("JDOE"), QStringLiteral("P1"), 10);
    const QString conninfo = db.workstationConninfo();
    // Each thread opens its own workstation connection and makes six wrong attempts, twelve in
    // all. The expected counts add up to twelve: four FAILED, one LOCKOUT as the fifth row in time
    // order, and seven LOCKED, however the two threads interleave.
    auto attempts = [&] {
        auto conn = db.connect(conninfo);
        for (int i = 0; i < 6; ++i)
            login(*conn, QStringLiteral("JDOE"), QStringLiteral("WRONG-ONE-1"));
    };
    std::thread first(attempts);
    std::thread second(attempts);
    first.join();
    second.join();
    const QStringList list = outcomes();
    EXPECT_EQ(list.count(QStringLiteral("FAILED")), 4);
    EXPECT_EQ(list.count(QStringLiteral("LOCKOUT")), 1);
    EXPECT_EQ(list.count(QStringLiteral("LOCKED")), 7);
    // Index 4 is the fifth row of outcomes(), which orders by eventtime and then ctid.
    EXPECT_EQ(list.indexOf(QStringLiteral("LOCKOUT")), 4);
}

// The password check the password dialog runs is a login attempt too: tried
// from the workstation's role, wrong passwords count toward the lockout
// whichever way the name is spelt, and mix with failed logins.
TEST_F(PgLogin, WrongPasswordsTriedThroughTheCheckCountTowardTheLockout)
{
    // The password dialog's check, called through ws so that it runs under the workstation role.
    // It returns 1 or 0.
    const QString check = QStringLiteral("SELECT fnqv_checkpassword($1, $2)");
    const struct {
        const char *what;
        int checks;  // wrong passwords through the check, then logins up to five
        // Five spellings of the same name, varying case, blanks and a tab, all counted against
        // JDOE.
        const char *spellings[5];
    } runs[] = {
        {"five checks", 5, {"JDOE", "jdoe", " JDOE ", "Jdoe\t", "JDOE"}},
        {"three checks, two logins", 3, {"jdoe", "JDOE ", "JDOE", "JDOE", "jdoe"}},
    };
    // Each run starts from a fresh user. The first run makes all five failures through the check;
    // the second makes three through the check and then two through qvsp_login. Both must end with
    // five failures, a lock that ends in the future, and a single LOCKOUT row.
    for (const auto &r : runs) {
        SCOPED_TRACE(r.what);
        db.admin->runScript(QStringLiteral("DELETE FROM users; DELETE FROM loginhistory"));
        addUser(QStringLiteral("JDOE"), QStringLiteral("P1"), 10);
        for (int i = 0; i < 5; ++i) {
            const QString name = QString::fromLatin1(r.spellings[i]);
            // An index below r.checks uses the check, and any other index uses a login. With
            // checks set to 3, indexes 3 and 4 are logins.
            if (i < r.checks)
                EXPECT_EQ(ws->value(check, {name, QStringLiteral("WRONG-ONE-1")}),
                          QStringLiteral("0"));
            else
                EXPECT_FALSE(login(name, QStringLiteral("WRONG-ONE-1")).accepted);
        }
        // Locked: the right password is refused both ways.
        EXPECT_EQ(ws->value(check, {QStringLiteral("JDOE"), kPassword}), QStringLiteral("0"));
        EXPECT_TRUE(login(QStringLiteral("JDOE"), kPassword).message.startsWith(
            QLatin1String("The account is locked")));
        EXPECT_EQ(adminValue(QStringLiteral("SELECT failedlogins FROM users")),
                  QStringLiteral("5"));
        EXPECT_EQ(adminValue(QStringLiteral("SELECT lockeduntil > localtimestamp FROM users")),
                  QStringLiteral("t"));
        EXPECT_EQ(outcomes().count(QStringLiteral("LOCKOUT")), 1);
    }
    // A right password through the check is no failure and leaves the count.
    db.admin->runScript(QStringLiteral("DELETE FROM users; DELETE FROM loginhistory"));
    addUser(QStringLiteral("JDOE"), QStringLiteral("P1"), 10);
    EXPECT_EQ(ws->value(check, {QStringLiteral("JDOE"), QStringLiteral("WRONG-ONE-1")}),
              QStringLiteral("0"));
    // After one wrong check, the right password returns 1. That success neither resets
    // failedlogins, which stays at 1, nor writes a history row, so FAILED is the only outcome.
    EXPECT_EQ(ws->value(check, {QStringLiteral("jdoe"), kPassword}), QStringLiteral("1"));
    EXPECT_EQ(adminValue(QStringLiteral("SELECT failedlogins FROM users")), QStringLiteral("1"));
    EXPECT_EQ(outcomes(), QStringList{QStringLiteral("FAILED")});
}

TEST_F(PgLogin, SessionsLockUnlockAndLogOutOnce)
{
    addUser(QStringLiteral("JDOE"), QStringLiteral("P1"), 10);
    const QString key = login(QStringLiteral("JDOE"), kPassword).sessionKey;
    ASSERT_EQ(key.size(), 22);
    // qvsp_writeloginhistory with success 1, primarylogin 0 and the session's key records a LOCK.
    // It returns 0 for a name that is not the session's user and 1 for jdoe in any case. A login
    // with the key is then an unlock attempt: a wrong password or another user gives UNLOCK FAILED
    // and keeps the key, and the right password gives UNLOCK.
    auto lock = [&](const QString &user) {
        return ws->value(QStringLiteral("SELECT return_value FROM qvsp_writeloginhistory("
                                        "username => $1, success => '1', primarylogin => '0', "
                                        "loginsessionkey => $2)"), {user, key});
    };
    // Refused, and it writes no history row, as the outcome list below shows.
    EXPECT_EQ(lock(QStringLiteral("SOMEONE")), QStringLiteral("0"));
    EXPECT_EQ(lock(QStringLiteral("jdoe")), QStringLiteral("1"));
    const Reply wrong = login(QStringLiteral("JDOE"), QStringLiteral("WRONG-ONE-1"), key);
    EXPECT_FALSE(wrong.accepted);
    EXPECT_EQ(wrong.sessionKey, key);  // may try again
    EXPECT_FALSE(login(QStringLiteral("OTHER"), kPassword, key).accepted);
    EXPECT_TRUE(login(QStringLiteral("JDOE"), kPassword, key).accepted);
    const QString logout = QStringLiteral("SELECT return_value FROM qvsp_logout("
                                          "loginsessionkey => $1)");
    EXPECT_EQ(ws->value(logout, {key}), QStringLiteral("1"));
    // The session is already closed, so a second logout returns 0 and adds no LOGOUT row.
    EXPECT_EQ(ws->value(logout, {key}), QStringLiteral("0"));
    EXPECT_EQ(outcomes(), (QStringList{"LOGIN", "LOCK", "UNLOCK FAILED", "UNLOCK FAILED",
                                       "UNLOCK", "LOGOUT"}));
    // With primarylogin 1 and no session key, the call opens a new session by itself and returns a
    // fresh 22-character key without any password.
    const QString trusted = ws->value(QStringLiteral(
        "SELECT loginsessionkey FROM qvsp_writeloginhistory(username => 'JDOE', "
        "success => '1', primarylogin => '1')")).value_or(QString());
    EXPECT_EQ(trusted.size(), 22);
}

TEST_F(PgLogin, PasswordStrengthNamesTheRuleBroken)
{
    const struct {
        const char *password;
        const char *message;
    } cases[] = {
        {"RIVER-STONE-7", ""},
        {"short7", "The password must have at least 8 characters."},
        {"A234567890123456789012345678901234567890123456789012345678901234X",
         "The password must have no more than 64 characters."},
        {" RIVER-STONE", "The password must not begin or end with a blank."},
        {"jdoe-user", "The password must not be the user name."},
        {"password123", "The password is one of the most common passwords; "
                        "choose one that is harder to guess."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password);
        // The user name sent is JDOE-USER, so jdoe-user is refused as the user name even though
        // its case differs.
        const auto row = ws->exec(QStringLiteral(
                                      "SELECT return_value, errormessage FROM "
                                      "qvsp_checkpasswordstrength(username => 'JDOE-USER', "
                                      "password => $1)"),
                                  {QString::fromLatin1(c.password)});
        EXPECT_EQ(row.text(0, 1), QString::fromLatin1(c.message));
        // *c.message is the first character of the expected message. An empty message means the
        // password passes with return_value 1; any other message means 0.
        EXPECT_EQ(row.text(0, 0), *c.message ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

} // namespace
