// The login rules on both engines, through the program's own calls: outcomes
// and history rows, lockout and expiry, unlock and logout, password strength,
// hashing and checking. On the embedded file time moves on an injected clock;
// on the server, whose procedures read the server's own clock, the stored
// times move back by the same amount instead. Cases one engine alone has are
// marked below.

#include "admin/postgres/pgadminconnection.h"
#include "admin/postgres/postgresroles.h"
#include "admin/postgres/postgresschema.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/routines/datasetroutines.h"
#include "db/schema/schemadef.h"
#include "db/server/loginclient.h"
#include "db/server/passwordcheck.h"
#include "db/server/passwordhash.h"
#include "db/server/useradmin.h"
#include "support/engine.h"
#include "support/pgcluster.h"
#include "support/tempdatabase.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The embedded clock starts here. Only the 08:10 check depends on the time of day.
const QDateTime kStart(QDate(2026, 12, 16), QTime(8, 0));
// Stored in upper case, while many tests type it in lower case, since case is not significant.
const QString kPassword = QStringLiteral("RIVER-STONE-7");
// Written into each history row as the module's name and version.
const jl::server::LoginModule kModule{QStringLiteral("jaillog"), QStringLiteral("1.0")};

// An empty installation on the server, made once per process and copied per
// test: schema, server code, the workstation role, and the hash of kPassword
// at bcrypt's lowest cost.
struct ServerTemplate
{
    // The template database, which ScopedDatabase copies for each test.
    QString database;
    // The restricted role the workstations log in as, with its generated password.
    QString workstationRole;
    QString workstationPassword;
    // kPassword as hashed by the server's own function, at the cost set just before.
    QString passwordHash;
};

// A function-local static is built once, on first use, even with several threads.
const ServerTemplate &serverTemplate()
{
    static const ServerTemplate made = [] {
        pgtest::Cluster &cluster = pgtest::Cluster::shared();
        ServerTemplate t;
        t.database = cluster.createDatabase();
        jl::admin::pg::AdminConnection admin(cluster.conninfo(t.database));
        jl::admin::pg::createOrMigrateSchema(admin, jl::schema::currentSchema(),
                                             jl::admin::pg::defaultSchemaOptions());
        // Cost 4 is set before any hashing, so the template's hash and every later server hash are
        // cheap. The test that checks the $2a$04$ prefix relies on it.
        admin.runScript(QStringLiteral(
            "UPDATE jaillog.jl_settings SET value = '4' WHERE name = 'PasswordHashCost'"));
        const auto role = jl::admin::pg::createWorkstationRole(
            admin, t.database + QStringLiteral("_workstation"));
        t.workstationRole = role.name;
        t.workstationPassword = role.password;
        // An empty result leaves an empty hash, and every login on the server would then fail.
        t.passwordHash = admin.value(QStringLiteral("SELECT jaillog.fnqv_encryptpassword($1)"),
                                     {kPassword}).value_or(QString());
        return t;
    }();  // the admin connection is gone: a template must have none when copied
    return made;
}

// When the server answered a call: on the embedded clock one moment, on the
// server's the moments just before and just after.
struct CallTime
{
    QDateTime from;
    QDateTime to;
    // Inclusive at both ends. On the embedded clock from equals to, so it is an equality test.
    bool contains(const QDateTime &t) const { return from <= t && t <= to; }
};

class LoginRules : public ::testing::TestWithParam<Engine>
{
protected:
    bool onServer() const { return GetParam() == Engine::Postgres; }

    // The server gets a fresh copy of the template, an admin connection to move stored times, and
    // an admin TQvSQLDatabase for writes the workstation role may not make. The embedded engine
    // gets a new file. m_server is set before openOnServer, which reads its name.
    void SetUp() override
    {
        if (onServer()) {
            const ServerTemplate &t = serverTemplate();
            m_server = std::make_unique<pgtest::ScopedDatabase>(t.database);
            m_admin = std::make_unique<jl::admin::pg::AdminConnection>(
                m_server->conninfo());
            m_adminDb = openOnServer(pgtest::Cluster::shared().adminUser(),
                                     pgtest::Cluster::shared().adminPassword());
            storedHash = t.passwordHash;
        } else {
            m_file = std::make_unique<TempDatabase>();
            // One hash serves every user: hashing is slow on purpose.
            static const QString hash = jl::server::hashPassword(kPassword);
            storedHash = hash;
        }
        db = connectWorkstation();
    }

    // A workstation's connection; on the embedded file it reads this test's clock.
    std::unique_ptr<TQvSQLDatabase> connectWorkstation()
    {
        if (onServer()) {
            const ServerTemplate &t = serverTemplate();
            return openOnServer(t.workstationRole, t.workstationPassword);
        }
        // The connection opens the file under the EMPMAST catalog name.
        auto conn = m_file->connect(QStringLiteral("EMPMAST"));
        // The lambda reads now at each call, so advance() changes what the rules see. It captures
        // this, so the connection must not outlive the fixture.
        conn->setServerClock([this] { return now; });
        return conn;
    }

    // Who writes what a workstation may not: on the embedded file, anyone.
    TQvSQLDatabase &adminDb() { return onServer() ? *m_adminDb : *db; }

    // Time moves on by `seconds` for the rules: the embedded clock steps on;
    // on the server every stored time the rules read moves back instead.
    void advance(qint64 seconds)
    {
        // m_elapsed counts the same on both engines, so advanceTo() works on either.
        m_elapsed += seconds;
        if (!onServer()) {
            now = now.addSecs(seconds);
            return;
        }
        const QString by = QString::number(seconds);
        // Moves back every stored time the rules compare with the server's clock: last change,
        // lock end, history, and the proofs of a shown password. A NULL stays NULL, since NULL
        // minus an interval is NULL.
        m_admin->exec(QStringLiteral("UPDATE jaillog.users SET "
                                     "pwdlastchanged = pwdlastchanged - make_interval(secs => "
                                     "$1::integer), lockeduntil = lockeduntil - "
                                     "make_interval(secs => $1::integer)"), {by});
        m_admin->exec(QStringLiteral("UPDATE jaillog.loginhistory SET eventtime = eventtime - "
                                     "make_interval(secs => $1::integer)"), {by});
        m_admin->exec(QStringLiteral("UPDATE jaillog.jl_password_proofs SET proved_at = "
                                     "proved_at - make_interval(secs => $1::integer)"), {by});
    }
    // Seconds moved on since the start; advanceTo(mark + s) goes s past a mark.
    qint64 elapsed() const { return m_elapsed; }
    // For example, with 10 elapsed, advanceTo(10 + 598) moves time on by 598 seconds more.
    void advanceTo(qint64 mark) { advance(mark - m_elapsed); }

    // The time the rules would read now, in the stored times' reckoning.
    QDateTime clockNow()
    {
        if (!onServer())
            return now;
        return QDateTime::fromString(
            m_admin->value(QStringLiteral("SELECT to_char(clock_timestamp()::timestamp, "
                                          "'YYYY-MM-DD HH24:MI:SS.MS')")).value_or(QString()),
            QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }

    // Runs one call a second after the last, noting when the server answered.
    template<typename Call>
    auto timed(Call &&call)
    {
        advance(1);  // a second apart keeps the history in order
        m_lastCall.from = clockNow();
        // The result has whatever type the call returns, so timed() wraps logins, logouts and
        // stores alike.
        auto result = call();
        // The server keeps some times rounded to the millisecond.
        m_lastCall.to = onServer() ? clockNow().addMSecs(1) : clockNow();
        return result;
    }
    const CallTime &lastCall() const { return m_lastCall; }

    // ageDays < 0: never changed.
    void addUser(const QString &name, const QString &perNo, int ageDays,
                 bool changeNow = false)
    {
        // PwdLastChanged is set ageDays before the rules' own now, so on the server it is in the
        // server's reckoning. A null person number is stored as NULL, and UNIQUEKEY is derived
        // from the name so it differs per user.
        adminDb().execSql(
            QStringLiteral("INSERT INTO Users (UserName, PerNo, EncryptedPassword, "
                           "PwdLastChanged, PwdChangeNow, UNIQUEKEY) VALUES (:U, :P, :H, :C, "
                           ":N, :K)"),
            {{"U", name}, {"P", perNo.isNull() ? QVariant() : QVariant(perNo)},
             {"H", storedHash},
             {"C", ageDays < 0 ? QVariant() : QVariant(clockNow().addDays(-ageDays))},
             {"N", changeNow ? 1 : 0}, {"K", name + "KEY"}});
    }
    // Lets a loop reset between cases without a new database.
    void clearUsersAndHistory()
    {
        adminDb().execSql("DELETE FROM Users");
        adminDb().execSql("DELETE FROM LoginHistory");
    }

    jl::server::LoginReply login(const QString &name, const QString &password,
                                 bool primary = true)
    {
        // A primary login is the default. Only primary logins get a session key.
        return timed([&] { return jl::server::callLogin(*db, name, password, primary,
                                                        kModule); });
    }
    bool logout(const QString &key)
    {
        return timed([&] { return jl::server::callLogout(*db, key); });
    }
    // The password check of the password dialog, as the program sends it.
    bool checkUserPassword(const QString &name, const QString &password)
    {
        // The name and then the password are bound to the two placeholders in order.
        return QueryValue(*db, QStringLiteral("SELECT dbo.fnqv_CheckPassword (:UserName, "
                                              ":Password) AS Valid"), {name, password})
                   .toInt()
               != 0;
    }

    QVariant value(const QString &sql) { return QueryValue(*db, sql); }
    int historyRows() { return value("SELECT COUNT(*) FROM LoginHistory").toInt(); }
    QString lastOutcome()
    {
        // The newest row is unique only because timed() spaces calls a second apart.
        return value("SELECT TOP 1 Outcome FROM LoginHistory ORDER BY EventTime DESC")
            .toString();
    }
    // In the order written; rows of one moment (a race) in the order stored.
    QStringList outcomes()
    {
        QStringList list;
        if (onServer()) {
            // ctid is the row's physical place. It orders rows that share a time, as in a race, in
            // the order stored.
            const auto rows = m_admin->exec(QStringLiteral(
                "SELECT outcome FROM jaillog.loginhistory ORDER BY eventtime, ctid"));
            for (int i = 0; i < rows.rows(); ++i)
                list << rows.text(i, 0);
            return list;
        }
        auto q = db->CreateDataSet();
        // The embedded engine orders by EventTime alone. Its race test gives each attempt its own
        // second.
        q->setSQLText("SELECT Outcome FROM LoginHistory ORDER BY EventTime");
        q->open();
        for (q->first(); !q->eof(); q->next())
            list << q->fields(0).value().toString();
        return list;
    }
    // The stored hash of the user's password: the server keeps hashes where
    // no workstation reads them.
    QString hashOf(const QString &name)
    {
        if (!onServer()) {
            return QueryValue(*db, "SELECT EncryptedPassword FROM Users WHERE UserName = :U",
                              {name}).toString();
        }
        // On the server the name is matched through tsql_ci on both sides, so any spelling of the
        // name finds the hash.
        return m_admin->value(QStringLiteral("SELECT encryptedpassword FROM "
                                             "jaillog.jl_password_hashes WHERE "
                                             "jaillog.tsql_ci(username) = jaillog.tsql_ci($1)"),
                              {name}).value_or(QString());
    }
    // Joins each user's password columns and hidden hash into one string. Comparing it before and
    // after a call shows whether the call rewrote any of them, a rehash included.
    QString usersState()
    {
        auto q = adminDb().CreateDataSet();
        q->setSQLText("SELECT UserName, EncryptedPassword, PwdLastChanged, PwdChangeNow "
                      "FROM Users ORDER BY UserName");
        q->open();
        QString state;
        for (q->first(); !q->eof(); q->next()) {
            for (int i = 0; i < q->fieldCount(); ++i)
                state += q->fields(i).value().toString() + QLatin1Char('|');
            // On the embedded engine this repeats EncryptedPassword; on the server it adds the
            // hash that workstations cannot read.
            state += hashOf(q->fields(0).value().toString()) + QLatin1Char('|');
        }
        return state;
    }

    std::unique_ptr<TQvSQLDatabase> db;
    // Read by every embedded connection's clock lambda, and moved only by advance().
    QDateTime now = kStart;
    QString storedHash;

private:
    // The connect string needs m_server, so it works only after SetUp has made the copy. host and
    // port fill %1 and %2, and the three-argument arg fills %3 to %5.
    std::unique_ptr<TQvSQLDatabase> openOnServer(const QString &user, const QString &password)
    {
        const pgtest::Cluster &cluster = pgtest::Cluster::shared();
        auto conn = std::make_unique<TQvSQLDatabase>();
        conn->setConnectString(QStringLiteral("Driver=POSTGRESQL;host=%1;port=%2;dbname=%3;"
                                              "user=%4;password=%5;Initial Catalog=EMPMAST")
                                   .arg(cluster.host()).arg(cluster.port())
                                   .arg(m_server->name(), user, password));
        conn->open();
        return conn;
    }

    // Only m_file is set on the embedded engine; only the three below it are set on the server.
    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<pgtest::ScopedDatabase> m_server;
    std::unique_ptr<jl::admin::pg::AdminConnection> m_admin;
    std::unique_ptr<TQvSQLDatabase> m_adminDb;
    qint64 m_elapsed = 0;
    CallTime m_lastCall;
};

// Each LoginRules test runs once per engine in bothEngines().
INSTANTIATE_TEST_SUITE_P(, LoginRules, bothEngines(), EngineName());

// One login case: the user row to set up, the name and password typed, and the expected
// acceptance, expiry, history outcome and part of the message.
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

TEST_P(LoginRules, EachAttemptGivesItsOutcomeAndWritesOnlyItsHistoryRow)
{
    // JDOE is the one user; the attempt names `user`.
    const Attempt attempts[] = {
        {"right password", "JDOE", "P1", 10, false, "RIVER-STONE-7", true, false, "LOGIN", ""},
        {"typed in lower case", "JDOE", "P1", 10, false, "river-stone-7", true, false, "LOGIN",
         ""},
        {"name in lower case with a blank", "jdoe ", "P1", 10, false, "river-stone-7", true,
         false, "LOGIN", ""},
        {"wrong password", "JDOE", "P1", 10, false, "RIVER-STONE-8", false, false, "FAILED",
         "Invalid user name or password."},
        {"unknown user", "NOBODY", "P1", 10, false, "RIVER-STONE-7", false, false, "FAILED",
         "Invalid user name or password."},
        {"no person number", "JDOE", nullptr, 10, false, "RIVER-STONE-7", false, false,
         "NO EMPLOYEE", "User 'JDOE' is not linked to an employee."},
        {"NOLINK", "JDOE", "NOLINK", 10, false, "RIVER-STONE-7", false, false, "NO EMPLOYEE",
         "not linked to an employee"},
        {"NO LINK", "JDOE", " no link ", 10, false, "RIVER-STONE-7", false, false,
         "NO EMPLOYEE", "not linked"},
        {"89 days old", "JDOE", "P1", 89, false, "RIVER-STONE-7", true, false, "LOGIN", ""},
        {"90 days old", "JDOE", "P1", 90, false, "RIVER-STONE-7", true, true, "EXPIRED",
         "The password has expired."},
        {"never changed", "JDOE", "P1", -1, false, "RIVER-STONE-7", true, true, "EXPIRED",
         "expired"},
        {"change now", "JDOE", "P1", 1, true, "RIVER-STONE-7", true, true, "EXPIRED", "expired"},
    };
    // Expiry comes at 90 days: at 89 the login is plain, at 90 it is accepted but flagged expired,
    // as are never-changed and change-now passwords. NOLINK, and a lower-case " no link " with
    // blanks, count as no employee, the same as a null person number.
    for (const Attempt &a : attempts) {
        SCOPED_TRACE(a.what);
        clearUsersAndHistory();
        addUser("JDOE", a.perNo ? QString::fromLatin1(a.perNo) : QString(), a.passwordAgeDays,
                a.changeNow);
        advance(1);  // first, as the server's stored times move with it
        // The state is taken after the clock step, so the comparison below covers only what the
        // login itself wrote.
        const QString before = usersState();
        // The login is called directly rather than through login(), so no second clock step comes
        // between the state and the call.
        const auto reply = jl::server::callLogin(*db, QString::fromLatin1(a.user),
                                                 QString::fromLatin1(a.typed), true, kModule);
        EXPECT_EQ(reply.accepted, a.accepted);
        EXPECT_EQ(reply.passwordExpired, a.expired);
        EXPECT_TRUE(reply.errorMessage.contains(QLatin1String(a.message)))
            << reply.errorMessage.toStdString();
        // A session key of 22 characters comes only with an accepted login, expired ones included.
        EXPECT_EQ(reply.sessionKey.size(), a.accepted ? 22 : 0);
        EXPECT_EQ(outcomes(), QStringList{QString::fromLatin1(a.outcome)});
        // The history records the typed name trimmed and upper-cased: "jdoe " becomes JDOE, and an
        // unknown name is recorded as typed.
        EXPECT_EQ(value("SELECT UserName FROM LoginHistory").toString(),
                  QString::fromLatin1(a.user).trimmed().toUpper());
        // No outcome touches the password columns or the hash: a login never rehashes or re-dates
        // a password.
        EXPECT_EQ(usersState(), before);
        // No refusal reveals the hashing scheme.
        EXPECT_FALSE(reply.errorMessage.contains(QLatin1String("argon2")));
        EXPECT_FALSE(reply.errorMessage.contains(QLatin1String("crypt")));
    }
}

TEST_P(LoginRules, HistoryRowNamesTimeUserWorkstationAndModule)
{
    addUser("JDOE", "P1", 1);
    login("jdoe", kPassword);
    auto q = db->CreateDataSet();
    q->setSQLText("SELECT EventTime, UserName, Workstation, ModuleName, ModuleVersion, "
                  "PrimaryLogin, Outcome, LoginSessionKey FROM LoginHistory");
    q->open();
    // EventTime must fall inside the window during which the call ran.
    EXPECT_TRUE(lastCall().contains(q->fieldByName("EventTime").asDateTime()))
        << q->fieldByName("EventTime").asDateTime().toString().toStdString();
    EXPECT_EQ(q->fieldByName("UserName").asString(), "JDOE");
    // The workstation column is filled in without the caller passing it.
    EXPECT_FALSE(q->fieldByName("Workstation").asString().isEmpty());
    EXPECT_EQ(q->fieldByName("ModuleName").asString(), "jaillog");
    EXPECT_EQ(q->fieldByName("ModuleVersion").asString(), "1.0");
    EXPECT_TRUE(q->fieldByName("PrimaryLogin").asBoolean());
    EXPECT_EQ(q->fieldByName("LoginSessionKey").asString().size(), 22);
}

TEST_P(LoginRules, FiveFailuresInARowLockTheAccountForTenMinutes)
{
    addUser("JDOE", "P1", 1);
    // Four failures and then a success reset the count, so locking takes five more failures in a
    // row.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(login("JDOE", "WRONG-PASS").accepted);
    EXPECT_TRUE(login("JDOE", kPassword).accepted) << "four failures do not lock";
    for (int i = 0; i < 4; ++i)
        login("JDOE", "WRONG-PASS");
    const auto fifth = login("JDOE", "WRONG-PASS");
    // lockedAt is the elapsed time right after the fifth call's one-second step.
    const qint64 lockedAt = elapsed();
    const CallTime lockCall = lastCall();
    EXPECT_EQ(lastOutcome(), "LOCKOUT");
    EXPECT_TRUE(fifth.errorMessage.contains("locked for 10 minutes"))
        << fifth.errorMessage.toStdString();
    const QDateTime until = value("SELECT LockedUntil FROM Users").toDateTime();
    // The lock ends 600 seconds after the locking call, within the same window.
    EXPECT_TRUE((CallTime{lockCall.from.addSecs(600), lockCall.to.addSecs(600)})
                    .contains(until)) << until.toString().toStdString();

    // login() adds a second, so the attempt lands 9:59 after the lock, still inside it.
    advanceTo(lockedAt + 9 * 60 + 58);
    const auto whileLocked = login("JDOE", kPassword);
    EXPECT_FALSE(whileLocked.accepted) << "the right password does not open a locked account";
    EXPECT_TRUE(whileLocked.errorMessage.contains("locked"))
        << whileLocked.errorMessage.toStdString();
    // The end of the lock as it is stored now: on the server time moved on by
    // moving it back.
    EXPECT_TRUE(whileLocked.errorMessage.contains(
        value("SELECT LockedUntil FROM Users").toDateTime().toString("HH:mm")))
        << whileLocked.errorMessage.toStdString();
    // On the embedded clock: the user was added at 08:00:00, ten one-second logins put the lock at
    // 08:00:10, and its end at 08:10:10 shows as 08:10.
    if (!onServer()) {
        EXPECT_TRUE(whileLocked.errorMessage.contains("08:10"));
    }
    EXPECT_EQ(lastOutcome(), "LOCKED");
    // The password-dialog check also refuses the right password while the account is locked.
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword ('JDOE', 'RIVER-STONE-7')").toInt(), 0);

    // With login()'s second, this attempt lands exactly 600 seconds after the lock and is
    // accepted. A lock is over once its end time is reached.
    advanceTo(lockedAt + 10 * 60 - 1);
    EXPECT_TRUE(login("JDOE", kPassword).accepted) << "ten minutes after the lock";
}

TEST_P(LoginRules, FiveFailuresLockUntilTheLockEndsAndUnknownNamesLockAlike)
{
    addUser("JDOE", "P1", 10);
    // NOBODY has no user row, yet it is locked the same way, so refusals do not reveal which names
    // exist.
    for (const QString &name : {QStringLiteral("JDOE"), QStringLiteral("NOBODY")}) {
        SCOPED_TRACE(name.toStdString());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(login(name, "WRONG-ONE-1").errorMessage, "Invalid user name or password.");
        const auto fifth = login(name, "WRONG-ONE-1");
        EXPECT_TRUE(fifth.errorMessage.contains(
            "The account is locked for 10 minutes after 5 failed logins in a row."))
            << fifth.errorMessage.toStdString();
        // Locked: even the right password is refused, and says so.
        const auto locked = login(name, kPassword);
        EXPECT_FALSE(locked.accepted);
        EXPECT_TRUE(locked.errorMessage.startsWith("The account is locked"))
            << locked.errorMessage.toStdString();
    }
    // One LOCKOUT and one LOCKED row for each of the two names.
    EXPECT_EQ(outcomes().count("LOCKOUT"), 2);
    EXPECT_EQ(outcomes().count("LOCKED"), 2);
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword ('JDOE', 'RIVER-STONE-7')").toInt(), 0);

    // Eleven minutes later, both locks are over.
    advance(11 * 60);
    EXPECT_TRUE(login("JDOE", kPassword).accepted);
    // The success clears the failure count on the user's row.
    EXPECT_EQ(value("SELECT FailedLogins FROM Users").toInt(), 0);
    // Once its lock is over, the unknown name gets the generic refusal again.
    EXPECT_EQ(login("NOBODY", kPassword).errorMessage, "Invalid user name or password.");
}

TEST_P(LoginRules, RefusalsWhileLockedDoNotHideTheLock)
{
    addUser("JDOE", "P1", 1);
    for (int i = 0; i < 5; ++i)
        login("JDOE", "WRONG-PASS");
    // Twenty refusals during the lock, each a second apart, neither end it nor hide it.
    for (int i = 0; i < 20; ++i)
        login("JDOE", "WRONG-PASS");
    EXPECT_FALSE(login("JDOE", kPassword).accepted);
}

TEST_P(LoginRules, AfterALockEndsTheCountStartsAgain)
{
    addUser("JDOE", "P1", 1);
    for (int i = 0; i < 5; ++i)
        login("JDOE", "WRONG-PASS");
    advance(11 * 60);
    // A first failure after the lock is plain FAILED, not LOCKOUT, so the count started again from
    // zero.
    login("JDOE", "WRONG-PASS");
    EXPECT_EQ(lastOutcome(), "FAILED");
    EXPECT_TRUE(login("JDOE", kPassword).accepted);
}

// Another workstation logs in and writes history rows between the failures.
// On the embedded file its clock may be off: the count and the lock follow the
// steady clock of the procedure that holds the write lock, not the history's
// times. The server has one clock, so there only the workstations' turns vary.
TEST_P(LoginRules, SkewedWorkstationClocksNeitherHideFailuresNorMoveTheLock)
{
    struct Skew { const char *what; qint64 seconds; };
    const Skew skews[] = {
        {"ahead 3 days", 3 * 86400}, {"behind 3 days", -3 * 86400},
        {"ahead 2 minutes", 120}, {"behind 2 minutes", -120}, {"in step", 0},
    };
    for (const Skew &skew : skews) {
        // The server has one clock, so there only the in-step case runs.
        if (onServer() && skew.seconds != 0)
            continue;
        SCOPED_TRACE(skew.what);
        clearUsersAndHistory();
        addUser("JDOE", "P1", 1);
        // A second workstation. On the embedded file its clock is offset by the skew.
        auto other = connectWorkstation();
        if (!onServer())
            other->setServerClock([this, &skew] { return now.addSecs(skew.seconds); });
        // This success is stamped with the other workstation's clock, so when it runs ahead it
        // looks later than the failures that follow.
        ASSERT_TRUE(jl::server::callLogin(*other, "JDOE", kPassword, true, kModule).accepted);

        for (int i = 1; i <= 5; ++i) {
            // Before each attempt, the other workstation writes a history row. The count must
            // ignore these rows, whatever time they carry.
            jl::server::callWriteLoginHistory(*other, "JDOE", true, false, kModule);
            // Failures 1 and 3 come from the other workstation; 2, 4 and 5 come from this one, so
            // the locking fifth is timed on the fixture's clock.
            const bool fromOther = i % 2 == 1 && i < 5;
            const auto reply = fromOther
                                   ? jl::server::callLogin(*other, "JDOE", "WRONG-PASS", true,
                                                           kModule)
                                   : login("JDOE", "WRONG-PASS");
            EXPECT_FALSE(reply.accepted);
            // Only the fifth reply speaks of the lock.
            EXPECT_EQ(reply.errorMessage.contains("locked"), i == 5) << i;
        }
        const qint64 lockedAt = elapsed();
        EXPECT_EQ(value("SELECT COUNT(*) FROM LoginHistory WHERE Outcome IN "
                        "('FAILED', 'LOCKOUT')").toInt(), 5);
        EXPECT_EQ(value("SELECT FailedLogins FROM Users").toInt(), 5);

        const auto refused = login("JDOE", kPassword);
        EXPECT_FALSE(refused.accepted) << "locked after exactly five";
        EXPECT_TRUE(refused.errorMessage.startsWith("The account is locked"));
        advanceTo(lockedAt + 10 * 60 - 2);  // login() steps one second on
        EXPECT_FALSE(login("JDOE", kPassword).accepted) << "a second before the lock ends";
        EXPECT_TRUE(login("JDOE", kPassword).accepted) << "ten minutes of server time";
        EXPECT_EQ(value("SELECT FailedLogins FROM Users").toInt(), 0);
        // The success also clears the lock end to NULL.
        EXPECT_TRUE(value("SELECT LockedUntil FROM Users").isNull());
    }
}

// Two workstations try wrong passwords at once: every attempt is counted, so
// the fifth locks and the rest are refused as locked.
TEST_P(LoginRules, ARaceOfTwoWorkstationsLocksAfterExactlyFiveFailures)
{
    addUser("JDOE", "P1", 10);
    // One clock for both on the embedded file, read once per attempt under
    // the write lock: each attempt its own moment, in the order counted.
    std::atomic<int> ticks = 0;
    auto attempts = [&] {
        // Each thread opens its own connection, so no connection is used from two threads.
        auto conn = connectWorkstation();
        if (!onServer())
            conn->setServerClock([&ticks] { return kStart.addSecs(++ticks); });
        // Twelve attempts in all: four FAILED, one LOCKOUT and seven LOCKED.
        for (int i = 0; i < 6; ++i)
            jl::server::callLogin(*conn, "JDOE", "WRONG-ONE-1", true, kModule);
    };
    std::thread first(attempts);
    std::thread second(attempts);
    first.join();
    second.join();
    const QStringList list = outcomes();
    EXPECT_EQ(list.count("FAILED"), 4);
    EXPECT_EQ(list.count("LOCKOUT"), 1);
    EXPECT_EQ(list.count("LOCKED"), 7);
    // The LOCKOUT is the fifth row in time order, so no attempt was refused as locked before the
    // fifth failure.
    EXPECT_EQ(list.indexOf("LOCKOUT"), 4) << list.join(',').toStdString();
    EXPECT_EQ(value("SELECT FailedLogins FROM Users").toInt(), 5);
}

TEST_P(LoginRules, TheCountAndLockLiveOnTheUsersRow)
{
    addUser("JDOE", "P1", 1);
    auto counter = [this] {
        // The result reads as failures/state, for example 2/open.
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
    // While the account is locked, the right password is refused and the count does not move.
    EXPECT_EQ(counter(), "5/locked") << "refusals while locked count nothing";

    // Rows in the history dated far ahead, as another workstation's clock may
    // write them, are no successes.
    db->execSql("INSERT INTO LoginHistory (EventTime, UserName, Outcome, UNIQUEKEY) "
                "VALUES (:T, 'JDOE', 'LOGIN', 'FUTUREKEY')", {{"T", clockNow().addDays(30)}});
    // The future-dated LOGIN row does not count as a success that would end the lock or clear the
    // count.
    EXPECT_FALSE(login("JDOE", kPassword).accepted);

    advance(11 * 60);
    login("JDOE", "WRONG-PASS");
    // The count restarts at 1 rather than going on to 6.
    EXPECT_EQ(counter(), "1/open") << "an expired lock starts the count again";
}

TEST_P(LoginRules, PolicyNumbersComeFromSharedSettings)
{
    // The settings override the defaults: 2 failures lock, for 60 minutes, passwords expire at 30
    // days, and at least 12 characters are needed.
    adminDb().execSql("INSERT INTO SharedINI (VariableGroup, VariableId, VariableValue, "
                      "UniqueKey) VALUES ('UserAccess', 'LockoutFailures', '2', 'K1'), "
                      "('UserAccess', 'LockoutMinutes', '60', 'K2'), "
                      "('UserAccess', 'PasswordMaxAgeDays', '30', 'K3'), "
                      "('UserAccess', 'PasswordMinLength', '12', 'K4')");
    addUser("JDOE", "P1", 30);
    // A 30-day-old password expires under the 30-day setting, just as 90 days does under the
    // default.
    EXPECT_TRUE(login("JDOE", kPassword).passwordExpired);
    login("JDOE", "WRONG-PASS");
    login("JDOE", "WRONG-PASS");
    // Under this setting the second failure already locks.
    EXPECT_EQ(lastOutcome(), "LOCKOUT");
    // 58 minutes plus login()'s second is still inside the 60-minute lock.
    advance(58 * 60);
    EXPECT_FALSE(login("JDOE", kPassword).accepted);
    QString message;
    // ELEVEN-CHRS has 11 characters, one short of the configured minimum.
    EXPECT_FALSE(jl::server::callCheckPasswordStrength(*db, "JDOE", "ELEVEN-CHRS", &message));
    EXPECT_EQ(message, "The password must have at least 12 characters.");
}

TEST_P(LoginRules, StrengthRulesSayWhichRuleFailed)
{
    const QString common = "The password is one of the most common passwords; choose one "
                           "that is harder to guess.";
    struct Case { const char *user, *password; QString message; };
    const Case cases[] = {
        {"JDOE", "GRAY-HERON-4", ""},
        {"JDOE-USER", "RIVER-STONE-7", ""},
        {"JDOE", "SHORT-7", "The password must have at least 8 characters."},
        {"JDOE-USER", "short7", "The password must have at least 8 characters."},
        {"JDOE", "ABCDEFGHIJKLMNOP", ""},
        {"JDOE", "four grey herons stand in the river by the old stone mill, waits!",
         "The password must have no more than 64 characters."},
        {"JDOE-USER", "A234567890123456789012345678901234567890123456789012345678901234X",
         "The password must have no more than 64 characters."},
        {"JDOE", "four grey herons stand in the river by the old stone mill, waits", ""},
        {"JDOE-USER", " RIVER-STONE", "The password must not begin or end with a blank."},
        {"MWHITFIELD", "mwhitfield", "The password must not be the user name."},
        {"JDOE-USER", "jdoe-user", "The password must not be the user name."},
        {"JDOE", "Password1", common},
        {"JDOE", "qwerty123", common},
        {"JDOE-USER", "password123", common},
    };
    // At least 8 and at most 64 characters. The 64-character passphrase passes and one more
    // character fails. Leading or trailing blanks fail. The user name fails in any case, and the
    // common-password list is matched in any case. There is no rule on character classes, as
    // ABCDEFGHIJKLMNOP passes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        // Starting from a non-empty text shows that a passing check sets the message to empty.
        QString message = "untouched";
        const bool ok = jl::server::callCheckPasswordStrength(*db, c.user, c.password, &message);
        EXPECT_EQ(ok, c.message.isEmpty());
        EXPECT_EQ(message, c.message);
    }
    // Strength checks write no history.
    EXPECT_EQ(historyRows(), 0);
}

TEST_P(LoginRules, SessionsAreIssuedToPrimaryLoginsAndEndedOnce)
{
    addUser("JDOE", "P1", 1);
    // A secondary login is accepted but opens no session.
    const auto secondary = login("JDOE", kPassword, false);
    EXPECT_TRUE(secondary.accepted);
    EXPECT_TRUE(secondary.sessionKey.isEmpty());
    const auto primary = login("JDOE", kPassword, true);
    EXPECT_EQ(primary.sessionKey.size(), 22);
    EXPECT_TRUE(logout(primary.sessionKey));
    EXPECT_EQ(lastOutcome(), "LOGOUT");
    // A session ends only once.
    EXPECT_FALSE(logout(primary.sessionKey)) << "ended already";
    EXPECT_FALSE(logout("NOSUCHSESSIONKEY000000"));
    // Two logins and one logout. Refused logouts write no row.
    EXPECT_EQ(historyRows(), 3);
}

TEST_P(LoginRules, LoginsWithoutPasswordAreRecordedButDoNotResetFailures)
{
    addUser("JDOE", "P1", 1);
    for (int i = 0; i < 4; ++i)
        login("JDOE", "WRONG-PASS");
    const QString key = timed([&] {
        // A login without password is recorded and opens a session, but it does not clear the four
        // failures, so the next wrong password is the fifth.
        return jl::server::callWriteLoginHistory(*db, "jdoe", true, true, kModule);
    });
    EXPECT_EQ(key.size(), 22);
    EXPECT_EQ(lastOutcome(), "TRUSTED LOGIN");
    EXPECT_TRUE(jl::server::callWriteLoginHistory(*db, "JDOE", true, false, {}).isEmpty());
    login("JDOE", "WRONG-PASS");
    EXPECT_EQ(lastOutcome(), "LOCKOUT");
    // The session opened this way survives the account's lockout.
    EXPECT_TRUE(logout(key));
}

// The hash formats are the engines' own: argon2id in the embedded file,
// bcrypt on the server.
TEST_P(LoginRules, PasswordFunctionsHashAndCheckOnTheServer)
{
    addUser("JDOE", "P1", 1);
    // The check ignores case in the password, as logins do.
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword ('JDOE', 'river-stone-7') AS Valid").toInt(),
              1);
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword ('JDOE', 'RIVER-STONE') AS Valid").toInt(), 0);
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword ('NOBODY', 'RIVER-STONE-7')").toInt(), 0);
    // A NULL name gives 0, not NULL.
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword (NULL, 'RIVER-STONE-7')").toInt(), 0);

    auto update = db->CreateDataSet();
    // Sent as the program sends it: an update followed, after a newline, by a SELECT of @@ROWCOUNT
    // for the rows changed.
    update->setSQLText("UPDATE Users SET EncryptedPassword = dbo.fnqv_EncryptPassword "
                       "(:Password), PwdLastChanged = GETDATE(), PwdChangeNow = 0 "
                       "WHERE UserName = :UserName\nSELECT @@ROWCOUNT AS Successful");
    update->paramByName("Password").setValue("NEW-HERON-55");
    update->paramByName("UserName").setValue("JDOE");
    update->open();
    EXPECT_EQ(update->fieldByName("Successful").asInteger(), 1);
    const QString stored = hashOf("JDOE");
    // The server hashes with bcrypt at the cost 4 set in the template; the embedded engine hashes
    // with argon2id.
    EXPECT_TRUE(stored.startsWith(onServer() ? "$2a$04$" : "$argon2id$"))
        << stored.toStdString();
    EXPECT_FALSE(stored.contains("NEW-HERON-55", Qt::CaseInsensitive));
    EXPECT_NE(stored, value("SELECT dbo.fnqv_EncryptPassword ('NEW-HERON-55')").toString())
        << "each hash has its own salt";
    EXPECT_TRUE(login("JDOE", "new-heron-55").accepted);

    const QString passphrase = "four grey herons stand in the river by the old stone mill, waits";
    // The statement has no WHERE clause; it is safe here because only JDOE exists.
    db->execSql("UPDATE Users SET EncryptedPassword = dbo.fnqv_EncryptPassword (:P)",
                {{"P", passphrase}});
    // The full 64 characters are accepted and the 63-character prefix is refused, so no part of
    // the passphrase is dropped.
    EXPECT_TRUE(login("JDOE", passphrase).accepted) << "sixty-four characters, whole";
    EXPECT_FALSE(login("JDOE", passphrase.left(63)).accepted);
    // The hash of NEW-HERON-55 is put back, and kPassword then fails against it.
    db->execSql("UPDATE Users SET EncryptedPassword = :H", {{"H", stored}});
    EXPECT_FALSE(login("JDOE", kPassword).accepted);
    // Hashing NULL gives NULL.
    EXPECT_TRUE(value("SELECT dbo.fnqv_EncryptPassword (NULL)").isNull());
}

// A new password as the administrator stores it: dated by the server, the
// lockout lifted, a change at the next login asked for if wanted.
TEST_P(LoginRules, AStoredPasswordIsDatedAndLiftsTheLockout)
{
    // The password is 40 days old, and the account is locked before the stores below.
    addUser("JDOE", "P1", 40);
    for (int i = 0; i < 5; ++i)
        login("JDOE", "WRONG-PASS");
    ASSERT_EQ(lastOutcome(), "LOCKOUT");

    struct Case { const char *what; bool changeAtNextLogin; bool expired; };
    const Case cases[] = {{"as it is", false, false}, {"changed at the next login", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(timed([&] {
            // Stored through the admin connection. The lower-case name finds JDOE.
            return jl::server::storePassword(adminDb(), "jdoe", "NEW-HERON-55",
                                             c.changeAtNextLogin);
        }));
        // PwdLastChanged is stamped by the server's clock during the call.
        EXPECT_TRUE(lastCall().contains(value("SELECT PwdLastChanged FROM Users").toDateTime()));
        EXPECT_EQ(value("SELECT FailedLogins FROM Users").toInt(), 0);
        EXPECT_TRUE(value("SELECT LockedUntil FROM Users").isNull());
        const auto reply = login("JDOE", "NEW-HERON-55");
        EXPECT_TRUE(reply.accepted) << reply.errorMessage.toStdString();
        // Only a store that asks for a change at the next login leaves the password flagged as
        // expired.
        EXPECT_EQ(reply.passwordExpired, c.expired);
        // The password in place before this store no longer works.
        EXPECT_FALSE(login("JDOE", kPassword).accepted) << "the old password is gone";
    }
    // An unknown user gives false, not an exception.
    EXPECT_FALSE(jl::server::storePassword(adminDb(), "NOBODY", "NEW-HERON-55", false));
}

// --- the embedded engine's own -----------------------------------------------------

class EmbeddedLoginRules : public LoginRules
{
};
INSTANTIATE_TEST_SUITE_P(, EmbeddedLoginRules, ::testing::Values(Engine::Sqlite),
                         EngineName());

// An unknown name and a wrong password cost one verification each, against a
// stored string of the same cost; nothing is hashed on the way.
TEST_P(EmbeddedLoginRules, UnknownNamesAndWrongPasswordsRunTheSameCheck)
{
    // JDOE's stored hash is the dummy hash, so a wrong password for JDOE costs what an unknown
    // name costs. NOHASH holds a value that is no hash.
    db->execSql("INSERT INTO Users (UserName, PerNo, EncryptedPassword, UNIQUEKEY) "
                "VALUES ('JDOE', 'P1', :H, 'K1'), ('NOHASH', 'P2', 'plain', 'K2')",
                {{"H", jl::server::dummyPasswordHash()}});
    struct Case { const char *what, *user; };
    const Case cases[] = {
        {"wrong password", "JDOE"}, {"unknown name", "NOBODY"},
        {"no usable stored value", "NOHASH"}, {"empty name", ""},
    };
    // Section 3 of the $-separated string is the parameter field, for example m=65536,t=2,p=1.
    const QString cost = jl::server::dummyPasswordHash().section('$', 3, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = jl::server::passwordCheckTally();
        const auto reply = login(c.user, "WRONG-PASS");
        const auto after = jl::server::passwordCheckTally();
        EXPECT_EQ(reply.errorMessage, "Invalid user name or password.");
        // Each case costs exactly one verification at the dummy's cost, so an unknown, empty or
        // hashless name takes as long as a wrong password.
        EXPECT_EQ(after.checks - before.checks, 1);
        EXPECT_EQ(after.lastCost, cost);
    }
    const auto before = jl::server::passwordCheckTally();
    // The password-dialog check also spends one verification on an unknown name.
    EXPECT_EQ(value("SELECT dbo.fnqv_CheckPassword ('NOBODY', 'WRONG-PASS')").toInt(), 0);
    EXPECT_EQ(jl::server::passwordCheckTally().checks - before.checks, 1);
}

TEST(PasswordHash, TheDummyStringHasTheCostOfANewHash)
{
    // libsodium's interactive limits (64 MiB, two passes), with which users'
    // passwords are hashed outside tests.
    EXPECT_EQ(jl::server::dummyPasswordHash().section('$', 3, 3), "m=65536,t=2,p=1");
    // The dummy hash verifies no password.
    EXPECT_FALSE(jl::server::verifyPassword(jl::server::dummyPasswordHash(), "WRONG-PASS"));
}

TEST(PasswordHash, RejectsStoredValuesThatAreNoHash)
{
    // Empty, plain and malformed stored values all give false rather than an error.
    EXPECT_FALSE(jl::server::verifyPassword(QString(), "ANYTHING"));
    EXPECT_FALSE(jl::server::verifyPassword("ANYTHING", "ANYTHING")) << "plaintext stored";
    EXPECT_FALSE(jl::server::verifyPassword("$argon2id$garbage", "ANYTHING"));
}

// --- the server's own ----------------------------------------------------------------
// A workstation's credentials are shared by every officer at it, so the server
// holds rules the single-user file does not need.

class ServerLoginRules : public LoginRules
{
};
INSTANTIATE_TEST_SUITE_P(, ServerLoginRules, ::testing::Values(Engine::Postgres),
                         EngineName());

// The password check of the password dialog is a login attempt too: wrong
// passwords count toward the lockout whichever way the name is spelt, and mix
// with failed logins.
TEST_P(ServerLoginRules, WrongPasswordsTriedThroughTheCheckCountTowardTheLockout)
{
    // The spellings vary case, padding and a trailing tab. All must count against the one user.
    const struct {
        const char *what;
        int checks;  // wrong passwords through the check, then logins up to five
        const char *spellings[5];
    } runs[] = {
        {"five checks", 5, {"JDOE", "jdoe", " JDOE ", "Jdoe\t", "JDOE"}},
        {"three checks, two logins", 3, {"jdoe", "JDOE ", "JDOE", "JDOE", "jdoe"}},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.what);
        clearUsersAndHistory();
        addUser("JDOE", "P1", 10);
        for (int i = 0; i < 5; ++i) {
            const QString name = QString::fromLatin1(r.spellings[i]);
            // The first checks attempts go through the dialog check, and the rest are logins up to
            // five.
            if (i < r.checks)
                EXPECT_FALSE(checkUserPassword(name, "WRONG-ONE-1"));
            else
                EXPECT_FALSE(login(name, "WRONG-ONE-1").accepted);
        }
        // Locked: the right password is refused both ways.
        EXPECT_FALSE(checkUserPassword("JDOE", kPassword));
        EXPECT_TRUE(login("JDOE", kPassword).errorMessage.startsWith("The account is locked"));
        EXPECT_EQ(value("SELECT FailedLogins FROM Users").toInt(), 5);
        // GETDATE() is the server's time, so the lock end lies ahead of it.
        EXPECT_EQ(value("SELECT COUNT(*) FROM Users WHERE LockedUntil > GETDATE()").toInt(), 1);
        EXPECT_EQ(outcomes().count("LOCKOUT"), 1);
    }
    // A right password through the check is no failure and leaves the count.
    clearUsersAndHistory();
    addUser("JDOE", "P1", 10);
    EXPECT_FALSE(checkUserPassword("JDOE", "WRONG-ONE-1"));
    EXPECT_TRUE(checkUserPassword("jdoe", kPassword));
    // A right password through the check does not reset the count, unlike a successful login.
    EXPECT_EQ(value("SELECT FailedLogins FROM Users").toInt(), 1);
    // A wrong password through the check is written as a FAILED history row.
    EXPECT_EQ(outcomes(), QStringList{"FAILED"});
}

// A workstation sets a user's password only right after that user's password
// was shown in its own session (the password dialog checks the old one first),
// once per showing; holding the workstation's credentials takes over nobody.
TEST_P(ServerLoginRules, AWorkstationSetsAPasswordOnlyRightAfterCheckingThatUsers)
{
    addUser("JDOE", "P1", 10);
    addUser("ASMITH", "P2", 10);
    // Maps each result to a word: the permission-denied error means refused, any other error shows
    // as other error.
    auto store = [this](const QString &name, const QString &password) {
        try {
            return jl::server::storePassword(*db, name, password, false) ? "stored" : "no user";
        } catch (const EDatabaseError &e) {
            return QString::fromUtf8(e.what()).contains("permission denied") ? "refused"
                                                                              : "other error";
        }
    };
    EXPECT_STREQ(store("JDOE", "NEW-HERON-55"), "refused") << "nothing checked";
    EXPECT_FALSE(checkUserPassword("JDOE", "WRONG-ONE-1"));
    EXPECT_STREQ(store("JDOE", "NEW-HERON-55"), "refused") << "a wrong password shows nothing";

    // A right check records a proof for JDOE in this session only.
    EXPECT_TRUE(checkUserPassword("jdoe", kPassword));
    EXPECT_STREQ(store("ASMITH", "NEW-HERON-55"), "refused") << "another user";
    auto other = connectWorkstation();
    // A second session of the same role cannot use the first session's proof.
    EXPECT_THROW(jl::server::storePassword(*other, "JDOE", "NEW-HERON-55", false),
                 EDatabaseError) << "another session";
    EXPECT_STREQ(store("JDOE", "NEW-HERON-55"), "stored");
    // One proof allows one change.
    EXPECT_STREQ(store("JDOE", "SECOND-TRY-99"), "refused") << "one check, one change";
    EXPECT_TRUE(login("JDOE", "new-heron-55").accepted);

    // A login shows the password as well; a quarter of an hour later it no
    // longer counts.
    EXPECT_STREQ(store("JDOE", "THIRD-HERON-3"), "stored");
    EXPECT_TRUE(login("JDOE", "THIRD-HERON-3").accepted);
    // Sixteen minutes, past the quarter hour. advance() also moves the proof times back on the
    // server.
    advance(16 * 60);
    EXPECT_STREQ(store("JDOE", "FOURTH-HERON-4"), "refused");
    // The refused store left the password as it was.
    EXPECT_TRUE(login("JDOE", "THIRD-HERON-3").accepted);
}

// --- the workstation's lock screen ---------------------------------------------------

class SessionLock : public LoginRules
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so db and the clock exist before the users are added.
        LoginRules::SetUp();
        addUser("JDOE", "P1", 1);
        addUser("ASMITH", "P2", 1);
        key = login("JDOE", kPassword).sessionKey;
        // An ASSERT in SetUp stops the test before its body runs.
        ASSERT_EQ(key.size(), 22);
    }

    jl::server::LoginReply unlock(const QString &name, const QString &password)
    {
        // Every unlock names this fixture's session key.
        return timed([&] { return jl::server::callUnlock(*db, name, password, key, kModule); });
    }
    bool lock(const QString &name, const QString &sessionKey)
    {
        return timed([&] {
            return jl::server::callWriteLockHistory(*db, name, sessionKey, kModule);
        });
    }
    int rowsOf(const QString &outcome)
    {
        // Counts only rows of this session. A failed login with no session key is not counted.
        return QueryValue(*db, "SELECT COUNT(*) FROM LoginHistory WHERE Outcome = :O "
                               "AND LoginSessionKey = :K", {outcome, key}).toInt();
    }

    QString key;
};

INSTANTIATE_TEST_SUITE_P(, SessionLock, bothEngines(), EngineName());

TEST_P(SessionLock, OnlyTheOpenSessionsOwnUserIsRecordedAndLetBackIn)
{
    // The name is matched in any case.
    EXPECT_TRUE(lock("jdoe", key));
    EXPECT_EQ(rowsOf("LOCK"), 1);
    // Another user's name, an unknown name, or an unknown key write no LOCK row.
    EXPECT_FALSE(lock("ASMITH", key)) << "another user's name";
    EXPECT_FALSE(lock("SOMEONE", key)) << "no user of that name";
    EXPECT_FALSE(lock("JDOE", "NOSUCHSESSIONKEY000000"));
    EXPECT_EQ(rowsOf("LOCK"), 1);

    struct Try { const char *what, *user, *password; bool accepted; const char *outcome; };
    const Try tries[] = {
        {"wrong password", "JDOE", "RIVER-STONE-8", false, "UNLOCK FAILED"},
        {"another user with the right password", "ASMITH", "RIVER-STONE-7", false,
         "UNLOCK FAILED"},
        {"an unknown user", "OTHER", "RIVER-STONE-7", false, "UNLOCK FAILED"},
        {"no user", "", "RIVER-STONE-7", false, "UNLOCK FAILED"},
        {"right password, any case", "jdoe", "river-stone-7", true, "UNLOCK"},
    };
    for (const Try &t : tries) {
        SCOPED_TRACE(t.what);
        const auto reply = unlock(t.user, t.password);
        EXPECT_EQ(reply.accepted, t.accepted);
        EXPECT_EQ(lastOutcome(), t.outcome);
        // Until a lockout, every reply, failed or not, hands back the same key, so the screen may
        // try again.
        EXPECT_EQ(reply.sessionKey, key) << "the session may be tried again";
        EXPECT_FALSE(reply.passwordExpired);
    }
    // An unlock neither opens a session nor ends one.
    EXPECT_TRUE(logout(key));
    EXPECT_FALSE(logout(key)) << "ended already";
    // The lock, unlock and logout rows join the session's history in order, and no unlock opened a
    // new session.
    EXPECT_EQ(outcomes(), (QStringList{"LOGIN", "LOCK", "UNLOCK FAILED", "UNLOCK FAILED",
                                       "UNLOCK FAILED", "UNLOCK FAILED", "UNLOCK", "LOGOUT"}));
    EXPECT_FALSE(unlock("JDOE", kPassword).accepted) << "the session has ended";
    EXPECT_FALSE(lock("JDOE", key));
    // After the logout, a login without password still opens a fresh session.
    EXPECT_EQ(jl::server::callWriteLoginHistory(*db, "JDOE", true, true, kModule).size(), 22)
        << "a login without password opens a session of its own";
}

TEST_P(SessionLock, FailedUnlocksCountWithFailedLoginsTowardsTheLockout)
{
    login("JDOE", "WRONG-PASS");
    login("JDOE", "WRONG-PASS");
    // Two failed logins and two failed unlocks make four failures.
    for (int i = 0; i < 2; ++i) {
        const auto refused = unlock("JDOE", "WRONG-PASS");
        EXPECT_EQ(refused.sessionKey, key);
    }
    // A right unlock resets the count, as a login does.
    EXPECT_TRUE(unlock("JDOE", kPassword).accepted) << "four failures do not lock";
    for (int i = 0; i < 4; ++i)
        unlock("JDOE", "WRONG-PASS");
    const auto fifth = unlock("JDOE", "WRONG-PASS");
    EXPECT_FALSE(fifth.accepted);
    EXPECT_EQ(lastOutcome(), "LOCKOUT");
    // From the lockout on, the reply holds no key, so the session can only be logged out.
    EXPECT_TRUE(fifth.sessionKey.isEmpty()) << "only logging out is left";
    EXPECT_TRUE(fifth.errorMessage.contains("locked for 10 minutes"))
        << fifth.errorMessage.toStdString();

    const auto whileLocked = unlock("JDOE", kPassword);
    EXPECT_FALSE(whileLocked.accepted);
    EXPECT_TRUE(whileLocked.sessionKey.isEmpty());
    EXPECT_EQ(lastOutcome(), "LOCKED");
    EXPECT_FALSE(login("JDOE", kPassword).accepted) << "the account, not only the session";
    // Six UNLOCK FAILED rows: two before the success and four after it. The fifth failure after it
    // is written as LOCKOUT instead.
    EXPECT_EQ(rowsOf("UNLOCK FAILED"), 6);
    EXPECT_EQ(rowsOf("UNLOCK"), 1);
}

} // namespace
