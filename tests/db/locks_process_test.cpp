/*
 * Checks FileRecordLocker against a second OS process. LockHolderProcess starts a helper program
 * that locks one row in the same lock folder, and it talks to the helper by lines: the helper
 * prints a status, and a newline written to its standard input tells it to let go. Each test gets
 * a fresh temporary folder, and the fixture's locker works on that folder from this process. The
 * tests check three things: a refusal names the other process, the helper is refused our row, and
 * a killed holder stops blocking even though its lock file remains.
 */
#include "support/printers.h"
#include "db/errors.h"
#include "db/backends/sqlite/filerecordlocker.h"
#include "db/locks/lockerror.h"
#include "db/platform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/types.h>

namespace {

// Every wait on the helper is bounded by this (reading a line, writing the release, exiting, the
// kill in the destructor), so a hung helper fails the test instead of stalling it.
constexpr int kWaitMs = 30000;
const QString kTable = QStringLiteral("JailLog");
// The same key goes to the helper's command line and to ourHolder(), so both processes contend for
// one row.
const QString kKey = QStringLiteral("0aB{|x9Zz{|0aB{|x9Zz{|");

// The lock tests' helper program holding one row from its own process.
class LockHolderProcess
{
public:
    // The helper gets the lock folder, database, table, key and user to record. start() does not
    // wait for the process; the first readLine() covers that through waitForReadyRead.
    LockHolderProcess(const QString &lockFolder, const QString &user)
    {
        m_process.start(QStringLiteral(JL_TEST_HELPERS_DIR "/lockholder"),
                        {lockFolder, QStringLiteral("jail"), kTable, kKey, user});
    }
    // A helper still running after a failed assertion would keep the row locked for the next test,
    // so it is killed and then reaped.
    ~LockHolderProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    // The next line the helper prints; empty when it ends first.
    QString readLine()
    {
        // Output may arrive in pieces, so the loop keeps waiting until a whole line is buffered.
        while (!m_process.canReadLine()) {
            // A timeout or the helper's exit ends the wait. Whatever partial text is left is
            // returned, which is empty if nothing came, and the caller's ASSERT_EQ then shows it.
            if (!m_process.waitForReadyRead(kWaitMs))
                return m_process.readAll().trimmed();
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    void release()
    {
        // The newline is the helper's signal to release. The tests then expect it to print
        // RELEASED.
        m_process.write("\n");
        m_process.waitForBytesWritten(kWaitMs);
    }
    bool waitForExit() { return m_process.waitForFinished(kWaitMs); }
    // Gives the tests the raw process for its pid, exit code and exit status.
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

class LockAcrossProcesses : public ::testing::Test
{
protected:
    // The helper is given this same path, so both lockers share one folder inside the per-test
    // directory.
    QString lockFolder() const { return m_dir.path() + QStringLiteral("/jail.db.locks"); }
    LockHolder ourHolder() const { return localLockHolder("jail", kTable, kKey); }

    // Declared before m_locker on purpose: members are built in declaration order, so the
    // directory exists when lockFolder() is called for m_locker.
    QTemporaryDir m_dir;
    FileRecordLocker m_locker{lockFolder()};
};

TEST_F(LockAcrossProcesses, RefusalNamesTheOtherProcessUntilItLetsGo)
{
    // Going back a millisecond leaves slack, so a TimeLocked stored at millisecond resolution
    // still passes EXPECT_GE.
    const QDateTime started = QDateTime::currentDateTime().addMSecs(-1);
    LockHolderProcess helper(lockFolder(), QStringLiteral("officer.b"));
    // Only once the helper reports LOCKED does our refusal below test anything.
    ASSERT_EQ(helper.readLine(), "LOCKED");

    try {
        m_locker.acquire(ourHolder());
        FAIL() << "the lock held by the other process was granted";
    } catch (const EQvDBLockError &error) {
        // The refusal carries the helper's own record: the user from its command line, this
        // machine, and its program name rather than ours.
        EXPECT_EQ(error.UserName, "officer.b");
        EXPECT_EQ(error.ComputerName, jl::platform::computerName());
        EXPECT_EQ(error.ProgramName, "lockholder");
        EXPECT_EQ(error.TableName, kTable);
        EXPECT_EQ(error.DatabaseName, "jail");
        EXPECT_EQ(error.UniqueKey, kKey);
        EXPECT_GE(error.TimeLocked, started);
        EXPECT_LE(error.TimeLocked, QDateTime::currentDateTime());
        // The lock time cannot be predicted, so it is taken from the error. That lets the message
        // comparison check the wording produced by lockRefusedError.
        const LockHolder shown{"jail", kTable, kKey, jl::platform::computerName(),
                               "officer.b", "lockholder", error.TimeLocked};
        EXPECT_EQ(error.message(), lockRefusedError(shown).message());
        // Pins the CRLF line breaks and the padded label of the user-name line.
        EXPECT_TRUE(error.message().contains("\r\n     User Name: officer.b\r\n"));
    }

    helper.release();
    ASSERT_EQ(helper.readLine(), "RELEASED");
    // After the helper lets go, the same locker succeeds, so the refusal lasted only as long as
    // the other process held the row.
    EXPECT_NO_THROW(m_locker.acquire(ourHolder()));
}

TEST_F(LockAcrossProcesses, OtherProcessIsRefusedOurRow)
{
    // held stays in scope to the end of the test, so our lock is kept while the helper tries.
    const auto held = m_locker.acquire(ourHolder());
    LockHolderProcess helper(lockFolder(), QStringLiteral("officer.b"));
    ASSERT_EQ(helper.readLine(), "REFUSED");
    // After REFUSED, the helper prints the holder it was shown. That is this process's OS user,
    // not the officer.b it was started with.
    EXPECT_EQ(helper.readLine(), jl::platform::osUserName());
    ASSERT_TRUE(helper.waitForExit());
    EXPECT_EQ(helper.process().exitCode(), 3);
}

TEST_F(LockAcrossProcesses, KilledHoldersLockIsGone)
{
    LockHolderProcess helper(lockFolder(), QStringLiteral("officer.b"));
    ASSERT_EQ(helper.readLine(), "LOCKED");
    // SIGKILL leaves the helper no chance to remove its lock. processId() is cast to pid_t for
    // kill().
    ASSERT_EQ(::kill(pid_t(helper.process().processId()), SIGKILL), 0);
    ASSERT_TRUE(helper.waitForExit());
    // CrashExit confirms the helper died from the signal rather than exiting on its own.
    EXPECT_EQ(helper.process().exitStatus(), QProcess::CrashExit);
    // The killed holder's file and row are still there.
    EXPECT_TRUE(QFile::exists(m_locker.lockFilePath("jail", kTable, kKey)));

    // The leftover file does not block: a lock whose holder process is dead is granted.
    const auto held = m_locker.acquire(ourHolder());
    try {
        // A second locker on the same folder is refused while held lives, so the new lock is real.
        // The refusal names this process's user and program, not the dead helper's.
        FileRecordLocker(lockFolder()).acquire(ourHolder());
        FAIL() << "the second acquire was granted";
    } catch (const EQvDBLockError &error) {
        EXPECT_EQ(error.UserName, jl::platform::osUserName());
        EXPECT_EQ(error.ProgramName, jl::platform::programFileName());
    }
}

} // namespace
