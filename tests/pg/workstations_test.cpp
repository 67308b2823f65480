// Several workstations on one server installation at once, each a process of
// its own connecting as the workstations' role: numbering under load, one
// entry edited from two places, a holder that dies, and a lockout raced by
// many logins.

#include "support/commandrun.h"
#include "support/pgsession.h"
#include "support/tempinstallation.h"
#include "support/workstation.h"

#include "db/localformat.h"
#include "db/platform.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

const QDateTime kJailNow(QDate(2026, 12, 16), QTime(8, 0));

struct Holder
{
    QString user;
    QString computer;
    QString program;
    int pid = 0;
};

class Workstations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jl::admin::DemoOptions options;
        options.entries = 40;
        options.inmates = 10;
        options.watches = 2;
        options.now = kJailNow;
        paths = install.copyDemo(options, Engine::Postgres, ServerAccount::Workstation);
        admin = std::make_unique<PgSession>(install.serverConninfo());
    }

    QList<QVariantList> rows(const QString &sql, const QVariantList &params = {})
    {
        return admin->query(sql, params);
    }
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        const auto result = rows(sql, params);
        return result.isEmpty() ? QVariant() : result.first().value(0);
    }

    // Every lock holder row, as the administrator sees the table.
    QList<Holder> holders()
    {
        QList<Holder> list;
        for (const auto &row : rows(QStringLiteral(
                 "SELECT user_name, computer_name, program_name, backend_pid "
                 "FROM jl_lock_holders ORDER BY lock_name"))) {
            list << Holder{row.at(0).toString(), row.at(1).toString(), row.at(2).toString(),
                           row.at(3).toInt()};
        }
        return list;
    }
    bool sessionAlive(int pid)
    {
        return value(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = $1"),
                     {pid}).toInt() > 0;
    }

    // The writer under another program name, so the lock message shows whose it is.
    QString writerNamed(const QString &name)
    {
        const QString copy = m_programs.filePath(name);
        if (!QFile::exists(copy)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(JL_TEST_HELPERS_DIR "/jaillogwriter"), copy));
        }
        return copy;
    }

    TempInstallation install;
    jl::admin::InstallationPaths paths;
    std::unique_ptr<PgSession> admin;

private:
    QTemporaryDir m_programs;
};

// Three workstations add entries as fast as they can, all at once: the server
// hands out every number once, and each entry lands with its one audit row.
TEST_F(Workstations, ThreeAddingAtOnceGetEveryNumberOnceEachEntryWithOneAuditRow)
{
    constexpr int kEach = 500;
    const QStringList users{QStringLiteral("BOOKING"), QStringLiteral("PODA"),
                            QStringLiteral("PODB")};
    std::vector<std::unique_ptr<Workstation>> desks;
    for (const QString &user : users) {
        desks.push_back(std::make_unique<Workstation>(paths.settingsFile, user));
        ASSERT_TRUE(desks.back()->ready()) << user.toStdString();
    }
    const int entriesBefore = value(QStringLiteral("SELECT count(*) FROM jblog")).toInt();

    for (auto &desk : desks)
        desk->send(QStringLiteral("burst %1").arg(kEach));
    QStringList numbers;
    for (auto &desk : desks) {
        const QString answer = desk->readLine();
        ASSERT_TRUE(answer.startsWith(QLatin1String("OK "))) << answer.toStdString();
        const QStringList issued = answer.mid(3).split(QLatin1Char(','));
        EXPECT_EQ(issued.size(), kEach);
        numbers << issued;
    }

    const QSet<QString> distinct(numbers.cbegin(), numbers.cend());
    EXPECT_EQ(distinct.size(), users.size() * kEach) << "a number was handed out twice";
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM jblog")).toInt(),
              entriesBefore + users.size() * kEach);

    // Entry and audit rows per number handed out, counted by the server.
    const QString list = QLatin1Char('{') + numbers.join(QLatin1Char(',')) + QLatin1Char('}');
    const auto perNumber = rows(QStringLiteral(
        "SELECT n, (SELECT count(*) FROM jblog e WHERE e.jaillogno = n), "
        "(SELECT count(*) FROM jailtranslog t WHERE t.key1 = n AND t.event = 0 "
        "AND t.event_table = 'JBLOG') "
        "FROM unnest($1::text[]) n"), {list});
    ASSERT_EQ(perNumber.size(), numbers.size());
    int wrong = 0;
    for (const auto &row : perNumber) {
        if (row.at(1).toInt() != 1 || row.at(2).toInt() != 1) {
            if (++wrong <= 5)
                ADD_FAILURE() << row.at(0).toString().toStdString() << ": "
                              << row.at(1).toInt() << " entries, " << row.at(2).toInt()
                              << " audit rows";
        }
    }
    EXPECT_EQ(wrong, 0);
    // Every new entry was written by one of the three, as the user it logged in as.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM jblog "
                                   "WHERE username IN ('BOOKING', 'PODA', 'PODB')")).toInt(),
              users.size() * kEach);
}

// Two workstations open one entry: the one that edits first holds it, the
// other is told who, and there is one holder row at every step.
TEST_F(Workstations, TheSecondEditorIsToldWhoHoldsTheEntryUntilTheFirstSaves)
{
    const QString entryNo = value(QStringLiteral("SELECT min(jaillogno) FROM jblog")).toString();
    Workstation first(paths.settingsFile, QStringLiteral("PODA"), -1,
                      writerNamed(QStringLiteral("podcontrol")));
    Workstation second(paths.settingsFile, QStringLiteral("BOOKING"), -1,
                       writerNamed(QStringLiteral("bookingdesk")));
    ASSERT_TRUE(first.ready() && second.ready());
    ASSERT_TRUE(first.step("open " + entryNo).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(second.step("open " + entryNo).startsWith(QLatin1String("OK")));
    EXPECT_TRUE(holders().isEmpty());

    ASSERT_EQ(first.step(QStringLiteral("edit")), QStringLiteral("OK"));
    const QList<Holder> held = holders();
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held.first().program, QStringLiteral("podcontrol"));
    EXPECT_EQ(value(QStringLiteral("SELECT application_name FROM pg_stat_activity "
                                   "WHERE pid = $1"), {held.first().pid}).toString(),
              QStringLiteral("podcontrol"))
        << "the row names the session that holds the lock";

    const QString refused = second.step(QStringLiteral("edit"));
    EXPECT_TRUE(refused.startsWith(QLatin1String("ERR The requested lock could not be granted.")))
        << refused.toStdString();
    for (const QString &line : {"     User Name: " + jl::platform::osUserName(),
                                "     Computer Name: " + jl::platform::computerName(),
                                QStringLiteral("     Program Name: podcontrol"),
                                QStringLiteral("     Table Name: JBLOG")}) {
        EXPECT_TRUE((refused + "\r\n").contains("\r\n" + line + "\r\n"))
            << line.toStdString() << '\n' << refused.toStdString();
    }
    // Since when, as the holder row keeps it.
    const QDateTime takenAt = value(QStringLiteral("SELECT taken_at FROM jl_lock_holders"))
                                  .toDateTime();
    ASSERT_TRUE(takenAt.isValid());
    EXPECT_TRUE(refused.contains("\r\n     Time Locked: " + jl::localformat::displayText(takenAt)
                                 + "\r\n"))
        << refused.toStdString();
    EXPECT_EQ(holders().size(), 1);
    EXPECT_EQ(holders().value(0).pid, held.first().pid) << "the refused one took the row over";

    ASSERT_EQ(first.step(QStringLiteral("notes first%20saved")), QStringLiteral("OK"));
    ASSERT_EQ(first.step(QStringLiteral("post")), QStringLiteral("OK"));
    EXPECT_TRUE(holders().isEmpty());

    ASSERT_EQ(second.step(QStringLiteral("edit")), QStringLiteral("OK"));
    ASSERT_EQ(holders().size(), 1);
    EXPECT_EQ(holders().first().program, QStringLiteral("bookingdesk"));
    EXPECT_NE(holders().first().pid, held.first().pid);
    // And now the first is the one refused, told the second holds it.
    const QString refusedBack = first.step(QStringLiteral("edit"));
    EXPECT_TRUE(refusedBack.contains(QLatin1String("\r\n     Program Name: bookingdesk\r\n")))
        << refusedBack.toStdString();
    ASSERT_EQ(second.step(QStringLiteral("cancel")), QStringLiteral("OK"));
    EXPECT_TRUE(holders().isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT logentry FROM jblog WHERE jaillogno = $1"),
                    {entryNo}).toString(),
              QStringLiteral("first saved"));
}

// A workstation killed while it edits: once the server has ended its session,
// the entry is free for the next one, whose row replaces the dead one's.
TEST_F(Workstations, AKilledHoldersLockFreesWhenTheServerEndsItsSession)
{
    const QString entryNo = value(QStringLiteral("SELECT min(jaillogno) FROM jblog")).toString();
    Workstation holder(paths.settingsFile, QStringLiteral("PODA"), -1,
                       writerNamed(QStringLiteral("podcontrol")));
    Workstation next(paths.settingsFile, QStringLiteral("BOOKING"));
    ASSERT_TRUE(holder.ready() && next.ready());
    ASSERT_TRUE(holder.step("open " + entryNo).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(next.step("open " + entryNo).startsWith(QLatin1String("OK")));
    ASSERT_EQ(holder.step(QStringLiteral("edit")), QStringLiteral("OK"));
    ASSERT_EQ(holders().size(), 1);
    const int deadPid = holders().first().pid;
    ASSERT_TRUE(next.step(QStringLiteral("edit")).startsWith(QLatin1String("ERR ")));

    holder.killHard();
    // The server notices the closed socket on its own; asked, not waited for.
    constexpr int kPollCap = 1000000;
    int polls = 0;
    while (sessionAlive(deadPid) && polls < kPollCap)
        ++polls;
    ASSERT_LT(polls, kPollCap) << "the dead workstation's session never ended";

    ASSERT_EQ(next.step(QStringLiteral("edit")), QStringLiteral("OK"));
    const QList<Holder> now = holders();
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(now.first().program, QStringLiteral("jaillogwriter"));
    EXPECT_NE(now.first().pid, deadPid);
    ASSERT_EQ(next.step(QStringLiteral("cancel")), QStringLiteral("OK"));
    EXPECT_TRUE(holders().isEmpty());
}

// Eight logins with a wrong password for one officer, each its own process,
// all started before any ends: the server counts five failures, not more.
TEST_F(Workstations, LoginsRacedFromManyProcessesLockAfterExactlyFiveFailures)
{
    const QString user = QStringLiteral("MWHITFIELD");
    const QString dir = paths.folder;
    ASSERT_EQ(runCommand(QStringLiteral(JL_JAILLOG_DB), {QStringLiteral("login"), dir, user},
                         "ON-DUTY-2026\n").exitCode, 0);
    const auto outcomes = [&] {
        QStringList list;
        for (const auto &row : rows(QStringLiteral(
                 "SELECT outcome FROM loginhistory WHERE username = $1 "
                 "AND outcome IN ('FAILED', 'LOCKOUT', 'LOCKED')"), {user}))
            list << row.at(0).toString();
        return list;
    };
    ASSERT_TRUE(outcomes().isEmpty());

    constexpr int kLogins = 8;
    std::vector<std::unique_ptr<QProcess>> logins;
    for (int i = 0; i < kLogins; ++i) {
        auto &process = logins.emplace_back(std::make_unique<QProcess>());
        process->start(QStringLiteral(JL_JAILLOG_DB), {QStringLiteral("login"), dir, user});
        process->write("WRONG-PASS-1\n");
        process->closeWriteChannel();
    }
    for (auto &process : logins) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 1) << process->readAllStandardOutput().toStdString();
    }

    const QStringList list = outcomes();
    EXPECT_EQ(list.count(QStringLiteral("FAILED")), 4) << list.join(' ').toStdString();
    EXPECT_EQ(list.count(QStringLiteral("LOCKOUT")), 1) << list.join(' ').toStdString();
    EXPECT_EQ(list.count(QStringLiteral("LOCKED")), 3) << list.join(' ').toStdString();

    const CommandRun right = runCommand(QStringLiteral(JL_JAILLOG_DB),
                                        {QStringLiteral("login"), dir, user}, "ON-DUTY-2026\n");
    EXPECT_EQ(right.exitCode, 1);
    EXPECT_TRUE(right.out.contains(QLatin1String("The account is locked")))
        << right.out.toStdString();
}

} // namespace
