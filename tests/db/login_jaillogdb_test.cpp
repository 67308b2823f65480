// The user commands of jaillog-db, run as a person would: passwords on
// standard input only.

#include "db/server/passwordhash.h"
#include "support/tempinstallation.h"

#include <QEventLoop>
#include <QProcess>

#include <functional>
#include <memory>
#include <vector>

#include "support/commandrun.h"

#include <gtest/gtest.h>

namespace {

// input is written to the command's standard input. The default of nothing stands for a person who
// typed no password.
CommandRun jaillogDb(const QStringList &arguments, const QByteArray &input = {})
{
    return runCommand(QStringLiteral(JL_JAILLOG_DB), arguments, input);
}

TEST(JaillogDbUsers, AddGrantLoginAndLock)
{
    TempInstallation install;
    const QString dir = install.create().folder;

    // A password from the common list is refused with exit code 1, and the reason goes to standard
    // error.
    const CommandRun weak = jaillogDb({"user-add", dir, "jdoe", "P100"}, "password1\n");
    EXPECT_EQ(weak.exitCode, 1);
    EXPECT_TRUE(weak.err.contains("most common passwords")) << weak.err.toStdString();

    const CommandRun added = jaillogDb({"user-add", dir, "jdoe", "P100"}, "Gray-Heron-4\n");
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(install.scalar("SELECT COUNT(*) FROM EMPMAST WHERE PERNO = 'P100'").toInt(), 1);
    // The command hashes at the interactive cost (64 MiB, two passes) whatever
    // cost this test program makes its own hashes at, and the check reads the
    // cost from the stored string.
    const QString stored =
        install.scalar("SELECT EncryptedPassword FROM Users WHERE UserName = 'JDOE'").toString();
    // The prefix also pins argon2 version 19 and a single lane.
    EXPECT_TRUE(stored.startsWith("$argon2id$v=19$m=65536,t=2,p=1$")) << stored.toStdString();
    // The hash verifies the lower-case spelling of what was typed, so passwords are checked
    // without regard to case.
    EXPECT_TRUE(jl::server::verifyPassword(stored, "gray-heron-4"));
    EXPECT_FALSE(jl::server::verifyPassword(stored, "gray-heron-5"));
    // User names clash regardless of case: JDOE is refused because jdoe was added and is stored as
    // JDOE.
    EXPECT_EQ(jaillogDb({"user-add", dir, "JDOE", "P100"}, "Gray-Heron-4\n").exitCode, 1)
        << "exists already";

    // The access level is accepted in lower case.
    const CommandRun granted = jaillogDb({"grant", dir, "P100", "JAIL", "JAILLOG", "RUN", "fa"});
    EXPECT_EQ(granted.exitCode, 0) << granted.err.toStdString();
    jaillogDb({"grant", dir, "P100", "JAIL", "JAILLOG", "RUN", "LA"});
    // The second grant leaves only LA, so granting a level to the same person, database and
    // program replaces the one there.
    EXPECT_EQ(install.scalar("SELECT GROUP_CONCAT(LEVEL) FROM AccessV4 WHERE PERNO = 'P100'"),
              "LA");
    // Granting to a person number with no employee fails.
    EXPECT_EQ(jaillogDb({"grant", dir, "P999", "JAIL", "JAILLOG", "RUN", "FA"}).exitCode, 1);

    const CommandRun ok = jaillogDb({"login", dir, "jdoe"}, "GRAY-HERON-4\n");
    EXPECT_EQ(ok.exitCode, 0) << ok.out.toStdString();
    // The password must not be echoed back, in any case.
    EXPECT_FALSE(ok.out.contains("HERON", Qt::CaseInsensitive));

    // Each of the five wrong attempts gets the same generic message, and the fifth also locks the
    // account.
    for (int i = 0; i < 5; ++i) {
        const CommandRun bad = jaillogDb({"login", dir, "JDOE"}, "WRONG-PASS\n");
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_TRUE(bad.out.contains("Invalid user name or password.")) << bad.out.toStdString();
    }
    // users prints name, person number and lock state, separated by tabs.
    EXPECT_TRUE(jaillogDb({"users", dir}).out.contains("JDOE\tP100\tlocked until"));
    // While the account is locked, even the right password is refused.
    const CommandRun locked = jaillogDb({"login", dir, "JDOE"}, "GRAY-HERON-4\n");
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_TRUE(locked.out.contains("locked")) << locked.out.toStdString();

    const CommandRun reset
        = jaillogDb({"passwd", dir, "JDOE", "--change-at-login"}, "Blue-Finch-8\n");
    // Setting a password with --change-at-login also lifts the lock; users then shows no as the
    // state.
    EXPECT_EQ(reset.exitCode, 0) << reset.err.toStdString();
    EXPECT_TRUE(jaillogDb({"users", dir}).out.contains("JDOE\tP100\tno"));
    // The new password is right, but the login is refused as expired because a change was asked
    // for.
    const CommandRun expired = jaillogDb({"login", dir, "JDOE"}, "BLUE-FINCH-8\n");
    EXPECT_EQ(expired.exitCode, 1);
    EXPECT_TRUE(expired.out.contains("expired")) << expired.out.toStdString();

    EXPECT_EQ(jaillogDb({"login", dir, "JDOE"}).exitCode, 1) << "no password on standard input";
    EXPECT_EQ(jaillogDb({"passwd", dir, "NOBODY"}, "Blue-Finch-8\n").exitCode, 1);
    // Exit code 2 marks a usage error, here the missing user name, as distinct from 1 for a
    // refusal.
    EXPECT_EQ(jaillogDb({"login", dir}).exitCode, 2);
}

// Eight workstations at once, five wrong passwords each, every attempt its own
// process: exactly five failures are counted and everything after is refused.
TEST(JaillogDbUsers, RacingWrongPasswordsLockAfterExactlyFiveFailures)
{
    TempInstallation install;
    const QString dir = install.create().folder;
    ASSERT_EQ(jaillogDb({"user-add", dir, "JDOE", "P100"}, "Gray-Heron-4\n").exitCode, 0);

    // 8 workers by 5 attempts is 40 logins in all, and only the first five may count as failures.
    constexpr int kWorkers = 8;
    constexpr int kAttempts = 5;
    QEventLoop loop;
    int running = 0;
    int refused = 0;
    std::vector<std::unique_ptr<QProcess>> processes;
    // Each worker runs one login process at a time and starts its next one when the last finishes,
    // so eight processes race all through the run.
    std::function<void(int)> attempt = [&](int left) {
        // The vector owns every QProcess to the end of the test. Each is held by unique_ptr, so p
        // stays valid even when the vector reallocates.
        auto &process = processes.emplace_back(std::make_unique<QProcess>());
        QProcess *p = process.get();
        ++running;
        // The loop is the connection's context object. The counters are captured by reference,
        // while p and left are copied for this attempt.
        QObject::connect(p, &QProcess::finished, &loop, [&, p, left](int code) {
            refused += code == 1 ? 1 : 0;
            --running;
            // The next attempt is started before running is checked, so running reaches zero only
            // after the last attempt of the last worker.
            if (left > 1)
                attempt(left - 1);
            if (running == 0)
                loop.quit();
        });
        p->start(QStringLiteral(JL_JAILLOG_DB), {"login", dir, "JDOE"});
        p->write("WRONG-PASS\n");
        // Closing the write channel gives the command end of input after the one password line.
        p->closeWriteChannel();
    };
    for (int i = 0; i < kWorkers; ++i)
        attempt(kAttempts);
    loop.exec();

    // All 40 are refused: five as wrong passwords, the other 35 because the account is locked.
    EXPECT_EQ(refused, kWorkers * kAttempts);
    // Despite the race, exactly five failures are counted (four FAILED and one LOCKOUT) and the 35
    // others are LOCKED rows. The counter on the user's row stops at 5.
    EXPECT_EQ(install.scalar("SELECT COUNT(*) FROM LoginHistory WHERE Outcome IN "
                             "('FAILED', 'LOCKOUT')").toInt(), 5);
    EXPECT_EQ(install.scalar("SELECT COUNT(*) FROM LoginHistory WHERE Outcome = 'LOCKOUT'")
                  .toInt(), 1);
    EXPECT_EQ(install.scalar("SELECT COUNT(*) FROM LoginHistory WHERE Outcome = 'LOCKED'")
                  .toInt(), kWorkers * kAttempts - 5);
    EXPECT_EQ(install.scalar("SELECT FailedLogins FROM Users").toInt(), 5);

    // The right password is still refused, because the lock outlasts the race.
    const CommandRun right = jaillogDb({"login", dir, "JDOE"}, "GRAY-HERON-4\n");
    EXPECT_EQ(right.exitCode, 1);
    EXPECT_TRUE(right.out.contains("The account is locked")) << right.out.toStdString();
}

TEST(JaillogDbUsers, APasswordGivenAsAnOptionIsNotRepeated)
{
    TempInstallation install;
    const QString dir = install.create().folder;
    // The command has no --password option, so it stops with usage exit code 2.
    const CommandRun run = jaillogDb({"passwd", dir, "JDOE", "--password=Secret-Heron-9"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("Unknown option '--password'")) << run.err.toStdString();
    // The value of the rejected option appears on neither output stream.
    EXPECT_FALSE((run.err + run.out).contains("Heron", Qt::CaseInsensitive))
        << run.err.toStdString();
}

TEST(JaillogDbUsers, DemoUsersLogInWithTheirDocumentedPasswords)
{
    TempInstallation install;
    const QString dir = install.folder();
    const CommandRun demo
        = jaillogDb({"demo", dir, "--entries", "10", "--inmates", "5", "--watches", "1"});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    // The demo prints each demo user's name, padded, next to the password.
    EXPECT_TRUE(demo.out.contains("DMORALES     SHIFT-LEAD-26")) << demo.out.toStdString();

    // code is the expected exit code, and says is a part of the expected output.
    struct Case { const char *user, *password; int code; const char *says; };
    const Case cases[] = {
        {"DMORALES", "SHIFT-LEAD-26", 0, "accepted"},
        {"ADMIN", "ADMIN-DEMO-26", 0, "accepted"},
        {"MWHITFIELD", "ON-DUTY-2026", 0, "accepted"},
        {"APRUITT", "ON-DUTY-2026", 1, "expired"},
        {"VTEMP", "ON-DUTY-2026", 1, "not linked to an employee"},
        {"MWHITFIELD", "SHIFT-LEAD-26", 1, "Invalid user name or password."},
    };
    // APRUITT's password is right but expired, VTEMP is linked to no employee, and MWHITFIELD
    // typing another user's password gets the generic refusal.
    for (const Case &c : cases) {
        const CommandRun login = jaillogDb({"login", dir, c.user}, QByteArray(c.password) + "\n");
        EXPECT_EQ(login.exitCode, c.code) << c.user;
        EXPECT_TRUE(login.out.contains(c.says)) << login.out.toStdString();
    }
}

} // namespace
