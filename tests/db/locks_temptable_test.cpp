/*
 * Checks TempTableRecordLocker through FakeRunner, which records each SQL statement and throws
 * EDatabaseError for those that start with a listed prefix. Acquiring sends a CREATE TABLE for a
 * ##-prefixed tempdb table named after the row, then an INSERT of the holder; releasing the lock
 * sends DROP TABLE. A refused CREATE leads to a SELECT of the holder row and an EQvDBLockError. A
 * refused INSERT drops the table and passes the database error on, and a refused DROP is
 * swallowed. The last test runs SqlLockStatementRunner on a real embedded database, to show how it
 * reads rows and reports errors.
 */
#include "support/printers.h"
#include "db/errors.h"
#include "db/locks/lockerror.h"
#include "db/connection/qvsqldatabase.h"
#include "db/locks/sqllockstatementrunner.h"
#include "support/tempdatabase.h"
#include "db/locks/temptablerecordlocker.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Records every statement and fails the ones it is told to.
class FakeRunner : public LockStatementRunner
{
public:
    // The statement is recorded before the failure check, so refused statements still appear in
    // the expected sequences.
    void exec(const QString &statement) override
    {
        statements << statement;
        // Prefix match: "CREATE TABLE " refuses only the create, since the insert and drop start
        // differently.
        for (const QString &start : failing) {
            if (statement.startsWith(start))
                throw EDatabaseError(QStringLiteral("refused: ") + start);
        }
    }
    // Returns whatever the test put in holderRow. Left empty, it stands for a lock table with no
    // row to read.
    std::optional<LockHolder> readHolder(const QString &selectStatement) override
    {
        statements << selectStatement;
        return holderRow;
    }

    QStringList statements;
    QStringList failing;
    std::optional<LockHolder> holderRow;
};

// The ## prefix makes a global temporary table that every connection to the server can see. The
// database, table and key of the row follow LOCK-, joined by dots.
const QString kName = QStringLiteral("[tempdb].[dbo].[##LOCK-jail.JailLog.0aB{|x]");

// The column widths bound what the INSERT may carry. UserName VARCHAR(30) is why the
// CutBeforeQuoting case cuts the user to 30 characters.
const QString kCreate = QStringLiteral(
    "CREATE TABLE [tempdb].[dbo].[##LOCK-jail.JailLog.0aB{|x]("
    "  DatabaseName VARCHAR(30),"
    "  TableName    VARCHAR(100),"
    "  UniqueKey    VARCHAR(22),"
    "  ComputerName VARCHAR(30),"
    "  UserName     VARCHAR(30),"
    "  ProgramName  VARCHAR(30),"
    "  TimeLocked   DateTime"
    ")");

// The default user contains an apostrophe, so every test also passes through the quoting.
LockHolder holder(const QString &user = QStringLiteral("o'brien"))
{
    return LockHolder{"jail", "JailLog", "0aB{|x", "WS-07", user, "jaillog",
                      QDateTime(QDate(2026, 12, 16), QTime(14, 5, 7, 123))};
}

// Only the user literal varies between cases. The time is written in ISO form with milliseconds.
QString insertWithUser(const QString &quotedUser)
{
    return "INSERT INTO [tempdb].[dbo].[##LOCK-jail.JailLog.0aB{|x]"
           "  (DatabaseName, TableName, UniqueKey, ComputerName, "
           "UserName, ProgramName, TimeLocked) "
           "VALUES "
           "  ('jail', 'JailLog', '0aB{|x', 'WS-07', "
           + quotedUser + ", 'jaillog', '2026-12-16T14:05:07.123')";
}

class TempTableLockTest : public ::testing::Test
{
protected:
    // The fake is shared with the locker, so the test can read the statements the locker sent. It
    // is declared first so it exists when m_locker is built.
    std::shared_ptr<FakeRunner> m_server = std::make_shared<FakeRunner>();
    TempTableRecordLocker m_locker{m_server};
};

TEST_F(TempTableLockTest, CreatesTheTableWritesTheHolderAndDropsItOnRelease)
{
    auto lock = m_locker.acquire(holder());
    EXPECT_EQ(lock->name(), kName);
    // The create comes before the insert, and the apostrophe in o'brien is doubled in the literal.
    EXPECT_EQ(m_server->statements, QStringList({kCreate, insertWithUser("'o''brien'")}));

    // Destroying the lock sends the DROP as the third statement.
    lock.reset();
    EXPECT_EQ(m_server->statements.size(), 3);
    EXPECT_EQ(m_server->statements.last(), "DROP TABLE " + kName);
}

// label names the case in gtest output, user is the raw name, and quoted is the literal expected
// in the INSERT.
struct InsertCase
{
    const char *label;
    QString user;
    QString quoted;
};

// gtest prints only the label for a failing parameter instead of dumping the struct's bytes.
void PrintTo(const InsertCase &c, std::ostream *out)
{
    *out << c.label;
}

class TempTableInsertValue : public TempTableLockTest,
                             public ::testing::WithParamInterface<InsertCase>
{};

TEST_P(TempTableInsertValue, IsACutAndQuotedLiteral)
{
    // The returned lock is dropped at once, so a DROP follows. Index 1 is still the INSERT, after
    // the CREATE at index 0.
    m_locker.acquire(holder(GetParam().user));
    ASSERT_GE(m_server->statements.size(), 2);
    EXPECT_EQ(m_server->statements.at(1), insertWithUser(GetParam().quoted));
}

// Quotes: each apostrophe in 'o''b' is doubled and the whole is wrapped. CutBeforeQuoting: 31
// characters are cut to 30 (O, the apostrophe, 28 x) before the apostrophe is doubled, so the
// doubling does not count against the width. PlaceholderLookalike: %1%7 reaches the SQL unchanged.
INSTANTIATE_TEST_SUITE_P(
    Values, TempTableInsertValue,
    ::testing::Values(
        InsertCase{"Plain", "officer.a", "'officer.a'"},
        InsertCase{"Quotes", "'o''b'", "'''o''''b'''"},
        InsertCase{"CutBeforeQuoting", "O'" + QString(29, 'x'), "'O''" + QString(28, 'x') + "'"},
        InsertCase{"PlaceholderLookalike", "%1%7", "'%1%7'"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(TempTableLockTest, RefusedCreateReadsTheHolder)
{
    // A refused create stands for another connection already owning the table.
    m_server->failing = {"CREATE TABLE "};
    m_server->holderRow = holder("officer.b");
    try {
        m_locker.acquire(holder());
        FAIL() << "the lock was granted";
    } catch (const EQvDBLockError &error) {
        // The message describes the holder read back from the table, not the requester.
        EXPECT_EQ(error.message(), lockRefusedError(holder("officer.b")).message());
        EXPECT_EQ(error.UserName, "officer.b");
    }
    // After a refused create nothing is inserted or dropped, since the table belongs to someone
    // else.
    EXPECT_EQ(m_server->statements, QStringList({kCreate, "SELECT * FROM " + kName}));
}

TEST_F(TempTableLockTest, RefusedCreateWithoutAHolderRowGivesTheBareMessage)
{
    m_server->failing = {"CREATE TABLE "};
    try {
        m_locker.acquire(holder());
        FAIL() << "the lock was granted";
    } catch (const EQvDBLockError &error) {
        // With no holder row, for example when the other holder dropped the table between the
        // create and the select, the refusal falls back to the bare message.
        EXPECT_EQ(error.message(), "The requested lock could not be granted.");
    }
}

TEST_F(TempTableLockTest, FailedInsertDropsTheTableAndPassesTheErrorOn)
{
    // A refused insert is an ordinary database error, not a lock refusal.
    m_server->failing = {"INSERT INTO "};
    try {
        m_locker.acquire(holder());
        FAIL() << "the lock was granted";
    } catch (const EQvDBLockError &) {
        FAIL() << "an insert failure is not a refusal";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.message(), "refused: INSERT INTO ");
    }
    // The table this locker just created is dropped, so the row is not left locked with no holder
    // written.
    ASSERT_EQ(m_server->statements.size(), 3);
    EXPECT_EQ(m_server->statements.last(), "DROP TABLE " + kName);
}

TEST_F(TempTableLockTest, FailedDropIsIgnored)
{
    auto lock = m_locker.acquire(holder());
    m_server->failing = {"DROP TABLE "};
    // The refused DROP is swallowed, so releasing a lock does not throw.
    EXPECT_NO_THROW(lock.reset());
}

// The runner for a backend's own connection, checked on an embedded one.
class SqlRunnerTest : public ::testing::Test
{
protected:
    // The file is given one unrelated table, so the runner works on a database that is not empty.
    TempDatabase m_file{QStringList{QStringLiteral("CREATE TABLE unrelated (x)")}};
    std::unique_ptr<TQvSQLDatabase> m_database = m_file.connect(QStringLiteral("JAIL"));
};

TEST_F(SqlRunnerTest, ReadsTheHolderRowAndReportsRefusals)
{
    // The runner sends its statements over this connection's own backend.
    SqlLockStatementRunner runner(m_database->backend());
    runner.exec("CREATE TABLE lk(  DatabaseName VARCHAR(30),  TableName    VARCHAR(100),"
                "  UniqueKey    VARCHAR(22),  ComputerName VARCHAR(30),"
                "  UserName     VARCHAR(30),  ProgramName  VARCHAR(30),  TimeLocked   DateTime)");
    // An empty table reads as no holder, not as a default row.
    EXPECT_FALSE(runner.readHolder("SELECT * FROM lk").has_value());

    runner.exec("INSERT INTO lk VALUES ('jail', 'JailLog', '0aB{|x', 'WS-07', 'o''brien', "
                "'jaillog', '2026-12-16T14:05:07.123')");
    const std::optional<LockHolder> row = runner.readHolder("SELECT * FROM lk");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->databaseName, "jail");
    EXPECT_EQ(row->tableName, "JailLog");
    EXPECT_EQ(row->uniqueKey, "0aB{|x");
    EXPECT_EQ(row->computerName, "WS-07");
    // The doubled apostrophe in the SQL literal reads back as a single one.
    EXPECT_EQ(row->userName, "o'brien");
    EXPECT_EQ(row->programName, "jaillog");
    // The ISO text with milliseconds reads back as the same QDateTime the fake holders carry.
    EXPECT_EQ(row->timeLocked, holder().timeLocked);

    // Creating a table that exists throws EDatabaseError. This is the failure the locker treats as
    // a refusal.
    EXPECT_THROW(runner.exec("CREATE TABLE lk(x INT)"), EDatabaseError);
    // A missing table reads as no holder rather than throwing, which covers a holder that dropped
    // its table before the select.
    EXPECT_FALSE(runner.readHolder("SELECT * FROM missing").has_value());
}

} // namespace
