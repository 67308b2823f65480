/*
 * Tests PostgreSQL record locks through three backends per test: two workstations and an observer
 * that reads jl_lock_holders. The parameterised cases set out which database, table and key pairs
 * collide: database and table names ignore case, keys do not, a dot moving between parts makes
 * another row, and names longer than the lock_name column still stay apart. The other tests cover
 * a session asking twice, giving a lock back, a holder whose session is killed, a leftover holder
 * row, locks outside the program's transactions, dropping a lock after its connection closes, and
 * a lost lock session that is renewed.
 */
#include "backend_fixture.h"

#include "support/printers.h"

#include "db/backends/postgresql/pgrecordlocker.h"
#include "db/errors.h"
#include "db/locks/lockerror.h"

namespace {

// Computer, program and time are fixed, so a case differs only in database, table, key and user.
LockHolder holderFor(const QString &database, const QString &table, const QString &key,
                     const QString &user = QStringLiteral("officer.a"))
{
    return LockHolder{database, table, key, QStringLiteral("WS-01"), user,
                      QStringLiteral("jaillog"),
                      QDateTime(QDate(2026, 12, 16), QTime(14, 5, 7, 123))};
}

const QString kKey = QStringLiteral("0aB{|x9Zz{|0aB{|x9Zz{|");

class PgLockTest : public pgback::PgBackendTest
{
protected:
    void SetUp() override
    {
        PgBackendTest::SetUp();
        // Three backends give three server sessions; the server's advisory locks belong to a
        // session, so each workstation needs its own.
        m_first = open();
        m_second = open();
        m_observer = open();
    }

    // The server process holding a lock, from its holder row.
    qint64 holderProcess(const QString &user)
    {
        // Reads through the observer, which holds no locks, so the query cannot disturb the locks
        // it inspects.
        auto query = m_observer->prepare(
            QStringLiteral("SELECT backend_pid FROM jl_lock_holders WHERE user_name = :U"));
        query->bindText(1, user);
        query->run();
        // 0 means no holder row for that user, which tests use to see a row removed.
        return query->next() ? query->integer(0) : 0;
    }

    std::unique_ptr<DatabaseBackend> m_first;
    std::unique_ptr<DatabaseBackend> m_second;
    std::unique_ptr<DatabaseBackend> m_observer;
};

struct ConflictCase
{
    const char *label;
    LockHolder first;
    LockHolder second;
    // True when the second acquire must be refused.
    bool conflicts;
};

void PrintTo(const ConflictCase &c, std::ostream *out)
{
    *out << c.label;
}

class PgLockConflict : public PgLockTest, public ::testing::WithParamInterface<ConflictCase>
{};

TEST_P(PgLockConflict, AnotherWorkstationIsToldWhoHoldsTheRow)
{
    const ConflictCase &c = GetParam();
    // Kept until the end of the test; destroying the returned lock gives it back, as the reset in
    // later tests shows.
    const auto held = m_first->recordLocker().acquire(c.first);
    if (!c.conflicts) {
        // The returned lock is a temporary and is given back at once.
        EXPECT_NO_THROW(m_second->recordLocker().acquire(c.second));
        return;
    }
    try {
        m_second->recordLocker().acquire(c.second);
        FAIL() << "the second workstation got the lock";
    } catch (const EQvDBLockError &error) {
        // Expected values come from storedLockRow, not from the holder as given; the 31-character
        // fields in a later test exceed the varchar(30) columns.
        const LockHolder row = storedLockRow(c.first);
        EXPECT_EQ(error.UserName, row.userName);
        EXPECT_EQ(error.ComputerName, row.computerName);
        EXPECT_EQ(error.ProgramName, row.programName);
        EXPECT_EQ(error.TableName, storedLockRow(c.second).tableName);
        EXPECT_EQ(error.UniqueKey, storedLockRow(c.second).uniqueKey);
        EXPECT_TRUE(error.message().contains("User Name: " + row.userName))
            << error.message().toStdString();
    }
}

// For example, SameRow refuses officer.b, OtherKey differs only in the key's last character, and
// TableNameInOtherCase collides despite the case of database and table.
INSTANTIATE_TEST_SUITE_P(
    Rows, PgLockConflict,
    ::testing::Values(
        ConflictCase{"SameRow", holderFor("jail", "JailLog", kKey),
                     holderFor("jail", "JailLog", kKey, "officer.b"), true},
        ConflictCase{"OtherKey", holderFor("jail", "JailLog", kKey),
                     holderFor("jail", "JailLog", "0aB{|x9Zz{|0aB{|x9Zz{{"), false},
        ConflictCase{"KeyDiffersInCase", holderFor("jail", "JailLog", "aB"),
                     holderFor("jail", "JailLog", "Ab"), false},
        ConflictCase{"OtherTable", holderFor("jail", "JailLog", kKey),
                     holderFor("jail", "Booking", kKey), false},
        ConflictCase{"TableNameInOtherCase", holderFor("jail", "JailLog", kKey),
                     holderFor("JAIL", "JAILLOG", kKey), true},
        ConflictCase{"DotsMoveBetweenParts", holderFor("a.b", "c", kKey),
                     holderFor("a", "b.c", kKey), false},
        ConflictCase{"QuotesAndUnicode", holderFor("jail", "x'\"\u00e9\u4e2d", kKey),
                     holderFor("jail", "x'\"\u00e9\u4e2d", kKey, "o'hara"), true},
        ConflictCase{"LongNamesSameRow", holderFor(QString(300, QChar(0x4e2d)), "T", kKey),
                     holderFor(QString(300, QChar(0x4e2d)), "T", kKey, "officer.b"), true},
        ConflictCase{"LongNamesDifferAtTheEnd",
                     holderFor(QString(300, 'd') + "1", QString(100, 't'), kKey),
                     holderFor(QString(300, 'd') + "2", QString(100, 't'), kKey), false}),
    [](const auto &info) { return std::string(info.param.label); });

// The server grants a session its own lock again; another window of the same
// program must still be refused, and told exactly what the file locks tell.
TEST_F(PgLockTest, TheSameLockerIsRefusedAndReadsItsOwnRow)
{
    // Field lengths are chosen past the holder columns' widths, which is why the message is
    // compared with the stored row.
    const LockHolder holder{QString(40, 'd'), QString(120, 't'), kKey + "extra",
                            QString(31, 'c'), QString(31, 'u'), QString(31, 'p'),
                            QDateTime(QDate(2026, 12, 16), QTime(14, 5, 7, 123))};
    auto lock = m_first->recordLocker().acquire(holder);
    // The lock's name is the one recordLockTableName gives for the three parts.
    EXPECT_EQ(lock->name(), recordLockTableName(holder.databaseName, holder.tableName,
                                                holder.uniqueKey));
    try {
        // Same session, same holder: the locker itself must refuse, even though the server would
        // grant the advisory lock again.
        m_first->recordLocker().acquire(holder);
        FAIL() << "the same locker got the lock twice";
    } catch (const EQvDBLockError &error) {
        // Compared whole with lockRefusedError, so both lock kinds report a refusal in the same
        // words.
        EXPECT_EQ(error.message(), lockRefusedError(storedLockRow(holder)).message());
        EXPECT_EQ(error.TimeLocked, holder.timeLocked);
    }
    lock.reset();
    // One release frees the row, so the refused second attempt left nothing held.
    EXPECT_NO_THROW(m_first->recordLocker().acquire(holder));
}

TEST_F(PgLockTest, GivingTheLockBackFreesTheRowForOthers)
{
    auto lock = m_first->recordLocker().acquire(holderFor("jail", "JailLog", kKey));
    EXPECT_NE(holderProcess("officer.a"), 0);
    lock.reset();
    // Giving the lock back deletes its holder row as well as the server lock.
    EXPECT_EQ(holderProcess("officer.a"), 0); // its row went with it
    auto second = m_second->recordLocker().acquire(holderFor("jail", "JailLog", kKey, "b"));
    EXPECT_THROW(m_first->recordLocker().acquire(holderFor("jail", "JailLog", kKey)),
                 EQvDBLockError);
}

// However the holder's session ends (its process killed, the network gone),
// the server frees the lock; the row it left names no one.
TEST_F(PgLockTest, AHolderWhoseSessionEndedNoLongerBlocks)
{
    const auto held = m_first->recordLocker().acquire(holderFor("jail", "JailLog", kKey));
    EXPECT_THROW(m_second->recordLocker().acquire(holderFor("jail", "JailLog", kKey, "b")),
                 EQvDBLockError);

    const qint64 pid = holderProcess("officer.a");
    ASSERT_NE(pid, 0);
    auto kill = m_observer->prepare(
        QStringLiteral("SELECT pg_terminate_backend(:Pid, 10000)"));
    kill->bind(1, pid);
    kill->run();
    ASSERT_TRUE(kill->next());
    // 1 means the termination was carried out.
    ASSERT_EQ(kill->integer(0), 1);

    // The dead session's server lock is gone, so this succeeds and upserts the row with user b.
    const auto taken = m_second->recordLocker().acquire(holderFor("jail", "JailLog", kKey, "b"));
    auto third = open();
    try {
        third->recordLocker().acquire(holderFor("jail", "JailLog", kKey, "c"));
        FAIL() << "a third workstation got the lock";
    } catch (const EQvDBLockError &error) {
        // The third sees b, showing that the upsert replaced the dead holder's row.
        EXPECT_EQ(error.UserName, "b");
    }
}

TEST_F(PgLockTest, AStaleHolderRowDoesNotBlock)
{
    // A holder row for a pid that holds no advisory lock; serverLockName gives the exact lock_name
    // the functions use.
    exec(QStringLiteral("INSERT INTO jaillog.jl_lock_holders VALUES ('%1', 'dead.officer', "
                        "'WS-09', 'jaillog', 999999, localtimestamp)")
             .arg(PgRecordLocker::serverLockName("jail", "JailLog", kKey)));
    // Succeeds because taking the lock depends on the advisory lock, not on the row; the row is
    // overwritten.
    const auto held = m_first->recordLocker().acquire(holderFor("jail", "JailLog", kKey));
    try {
        m_second->recordLocker().acquire(holderFor("jail", "JailLog", kKey, "b"));
        FAIL() << "the second workstation got the lock";
    } catch (const EQvDBLockError &error) {
        EXPECT_EQ(error.UserName, "officer.a");
    }
}

// Locks are not part of the program's transactions: one rolled back, or
// ended by an error, keeps its locks until they are given back.
TEST_F(PgLockTest, ATransactionEndedByAnErrorKeepsItsLocks)
{
    m_first->beginTransaction();
    auto lock = m_first->recordLocker().acquire(holderFor("jail", "JailLog", kKey));
    // The failing statement ends the transaction on the server.
    EXPECT_THROW(m_first->execute(QStringLiteral("SELECT * FROM no_such_table")),
                 jl::db::EEngineError);
    // After the error the backend no longer reports a transaction, yet the rollback below must
    // still be accepted.
    EXPECT_FALSE(m_first->transactionActive());
    m_first->rollbackTransaction();
    // The lock survives the failed and rolled-back transaction.
    EXPECT_THROW(m_second->recordLocker().acquire(holderFor("jail", "JailLog", kKey, "b")),
                 EQvDBLockError);
    lock.reset();
    EXPECT_NO_THROW(m_second->recordLocker().acquire(holderFor("jail", "JailLog", kKey, "b")));
}

TEST_F(PgLockTest, ALockOutlivingItsConnectionIsSafeToDrop)
{
    auto lock = m_first->recordLocker().acquire(holderFor("jail", "JailLog", kKey));
    m_first->close();
    // The lock's release must cope with its backend already closed.
    EXPECT_NO_THROW(lock.reset());
}

} // namespace

namespace {

// The locker's own session lost: its locks went with it. Once the locker has
// opened a new session, the row can be taken again, and letting the old lock
// go leaves the new one held.
TEST_F(PgLockTest, ALostLockSessionFreesItsLocksAndTheOldOnesReleaseNothing)
{
    // A second key, so a request after the loss can use a row that nobody holds.
    const QString other = QStringLiteral("1bC{|x9Zz{|0aB{|x9Zz{|");
    auto old = m_first->recordLocker().acquire(holderFor("jail", "JailLog", kKey));
    const qint64 pid = holderProcess("officer.a");
    ASSERT_NE(pid, 0);
    auto kill = m_observer->prepare(QStringLiteral("SELECT pg_terminate_backend(:Pid, 10000)"));
    kill->bind(1, pid);
    kill->run();
    ASSERT_TRUE(kill->next());

    // The first request after the loss finds the session gone; the next opens
    // a new one.
    EXPECT_THROW(m_first->recordLocker().acquire(holderFor("jail", "JailLog", other)),
                 EDatabaseError);
    // This request opens the new session and takes the other row.
    const auto second = m_first->recordLocker().acquire(holderFor("jail", "JailLog", other));
    // The same session can now take kKey again, since the lost session's lock went with it.
    const auto renewed = m_first->recordLocker().acquire(holderFor("jail", "JailLog", kKey));
    // Letting go of the lock from the lost session must not free the renewed one, which m_second's
    // refusal below confirms.
    old.reset();
    try {
        m_second->recordLocker().acquire(holderFor("jail", "JailLog", kKey, "b"));
        FAIL() << "the renewed lock was let go with the lost one";
    } catch (const EQvDBLockError &error) {
        EXPECT_EQ(error.UserName, "officer.a");
    }
}

} // namespace
