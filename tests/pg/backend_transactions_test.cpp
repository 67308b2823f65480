/*
 * Runs the PostgreSQL connection layer against a live test database and checks how transactions
 * end, how lock and statement time limits behave, how a lost session recovers, and which messages
 * the user gets when the server's environment fails. Each test starts with jaillog.roster holding
 * the one row K1 = 'ONE'. A test writes through a TQvSQLDatabase from connect(), then reads
 * through nameOf(), which uses a separate backend and so sees only what has been committed. A
 * QSignalSpy on transactionEnded records one bool per ended transaction: true for a commit, false
 * for a rollback or an error.
 */
#include "backend_fixture.h"

#include "support/printers.h"

#include "db/connection/qvsqldatabase.h"
#include "db/backends/postgresql/pgsqlstate.h"
#include "db/errors.h"

#include <QSignalSpy>

namespace {

class PgConnectionTest : public pgback::PgBackendTest
{
protected:
    // The base SetUp runs first. The table is created with its schema named, while the tests'
    // statements say only roster, which the session resolves through its search_path of jaillog.
    void SetUp() override
    {
        PgBackendTest::SetUp();
        exec(QStringLiteral("CREATE TABLE jaillog.roster (uniquekey varchar(22) PRIMARY KEY, "
                            "name varchar(30));"
                            "INSERT INTO jaillog.roster VALUES ('K1', 'ONE')"));
    }

    // The lock timeout goes into the options before open(), so the session has it from the start.
    // The busy test shows 50 set on the server as 50ms and 0 set as 1ms.
    std::unique_ptr<TQvSQLDatabase> connect(int lockTimeout = -1) const
    {
        auto db = std::make_unique<TQvSQLDatabase>();
        db->setConnectString(connectionString());
        db->options().DefaultLockTimeout = lockTimeout;
        db->open();
        return db;
    }

    // What another workstation reads.
    QString nameOf(const QString &key) const
    {
        const auto other = open();
        auto query = other->prepare(QStringLiteral("SELECT name FROM roster WHERE uniquekey = ?"));
        query->bindText(1, key);
        query->run();
        return query->next() ? query->text(0) : QStringLiteral("<none>");
    }

    static void rename(TQvSQLDatabase &db, const QString &key, const QString &name)
    {
        db.execSql(QStringLiteral("UPDATE roster SET name = :Name WHERE uniquekey = :Key"),
                   {{QStringLiteral("Name"), name}, {QStringLiteral("Key"), key}});
    }
};

TEST_F(PgConnectionTest, CommitSavesAndRollbackDiscards)
{
    const auto db = connect();
    // Each emission of transactionEnded is one entry, and argument 0 is its bool.
    QSignalSpy ended(db.get(), &TQvSQLDatabase::transactionEnded);

    db->startTransaction();
    rename(*db, "K1", "SAVED");
    EXPECT_TRUE(db->backend().transactionActive());
    EXPECT_EQ(nameOf("K1"), "ONE"); // not yet visible elsewhere
    db->commit();
    EXPECT_FALSE(db->backend().transactionActive());
    EXPECT_EQ(nameOf("K1"), "SAVED");

    db->startTransaction();
    db->execSql(QStringLiteral("INSERT INTO roster VALUES (:Key, 'NEW')"),
                {{QStringLiteral("Key"), QStringLiteral("K2")}});
    rename(*db, "K1", "DISCARDED");
    // Both the inserted K2 and the renamed K1 are dropped, which leaves the value the first commit
    // saved.
    db->rollback();
    EXPECT_EQ(nameOf("K1"), "SAVED");
    EXPECT_EQ(nameOf("K2"), "<none>");

    // Two transactions give two signals: true from the commit, then false from the rollback.
    ASSERT_EQ(ended.size(), 2);
    EXPECT_EQ(ended[0][0].toBool(), true);
    EXPECT_EQ(ended[1][0].toBool(), false);
}

// After an error the server refuses the rest of the transaction: the program
// is told it ended, nothing of it is saved, and the session works on.
TEST_F(PgConnectionTest, AnErrorEndsTheTransactionAndNothingOfItIsSaved)
{
    const auto db = connect();
    QSignalSpy ended(db.get(), &TQvSQLDatabase::transactionEnded);
    db->startTransaction();
    rename(*db, "K1", "LOST");
    // K1 already exists, so this insert breaks the primary key. The server's error also ends the
    // transaction as the connection sees it.
    EXPECT_THROW(db->execSql(QStringLiteral("INSERT INTO roster VALUES ('K1', 'DUPLICATE')")),
                 EDatabaseError);
    EXPECT_FALSE(db->backend().transactionActive());
    try {
        // Once the transaction is gone, the next statement is refused rather than run on its own,
        // so the rename to AFTER is never saved.
        rename(*db, "K1", "AFTER");
        FAIL() << "a statement ran after the transaction ended";
    } catch (const EDatabaseError &error) {
        EXPECT_TRUE(error.message().contains("ended the transaction"))
            << error.message().toStdString();
    }
    // There is nothing left to commit. The one signal is the error's false, and the refused commit
    // sends none.
    EXPECT_THROW(db->commit(), EDatabaseError);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0][0].toBool(), false);
    EXPECT_EQ(nameOf("K1"), "ONE");

    // The session goes on working outside any transaction, so another reader sees this rename at
    // once.
    rename(*db, "K1", "LATER");
    EXPECT_EQ(nameOf("K1"), "LATER");
}

TEST_F(PgConnectionTest, AWriteBlockedLongerThanTheLockTimeoutFailsAsBusy)
{
    const auto holder = connect();
    // The holder keeps the row lock on K1 until it commits below.
    holder->startTransaction();
    rename(*holder, "K1", "HELD");

    // Both timeouts must fail at once rather than wait. On the server a lock_timeout of 0 turns
    // the limit off, so a timeout of 0 is set as 1ms and still fails.
    for (const int timeout : {0, 50}) {
        const auto waiter = connect(timeout);
        try {
            rename(*waiter, "K1", "WAITER");
            FAIL() << "the write went through a held row lock, timeout " << timeout;
        } catch (const EDatabaseError &error) {
            EXPECT_TRUE(error.message().contains("busy")) << error.message().toStdString();
        }
        // The lock timeout is the session's, not one statement's.
        auto show = waiter->backend().prepare(QStringLiteral("SHOW lock_timeout"));
        show->run();
        ASSERT_TRUE(show->next());
        EXPECT_EQ(show->text(0), timeout == 0 ? "1ms" : "50ms");
    }
    // The commit releases the lock, so even the shortest timeout now lets the next write through.
    holder->commit();
    const auto after = connect(0);
    rename(*after, "K1", "FREE");
    EXPECT_EQ(nameOf("K1"), "FREE");
}

TEST_F(PgConnectionTest, AStatementPastTheTimeLimitIsStoppedAndTheNextRuns)
{
    const auto db = connect();
    // The limit is 100 ms against a 30 second sleep, so the limit ends the statement, not the
    // sleep.
    db->setStatementTimeLimit(std::chrono::milliseconds(100));
    try {
        // The server sleeps, the test waits for it.
        db->execSql(QStringLiteral("SELECT pg_sleep(30)"));
        FAIL() << "the statement was not stopped";
    } catch (const EStatementTimeout &error) {
        EXPECT_TRUE(db->statementTimedOut());
        EXPECT_TRUE(error.message().contains("pg_sleep")) << error.message().toStdString();
    }
    rename(*db, "K1", "NEXT");
    // The timed-out flag holds only until the next statement runs.
    EXPECT_FALSE(db->statementTimedOut());

    // Inside a transaction, a rollback keeps the session's limit.
    db->startTransaction();
    rename(*db, "K1", "INSIDE");
    db->rollback();
    // The limit still stops the sleep after a rollback.
    EXPECT_THROW(db->execSql(QStringLiteral("SELECT pg_sleep(30)")), EStatementTimeout);

    // A limit of 0 lets the 0.2 second sleep finish, although it runs twice as long as the old
    // limit.
    db->setStatementTimeLimit(std::chrono::milliseconds(0));
    EXPECT_NO_THROW(db->execSql(QStringLiteral("SELECT pg_sleep(0.2)")));
}

// The server ends the session (a restart, a failover, an administrator):
// the statement fails with a message naming the server, the next reconnects.
TEST_F(PgConnectionTest, ALostSessionFailsOnceAndTheNextStatementReconnects)
{
    const auto db = connect();
    auto pid = db->backend().prepare(QStringLiteral("SELECT pg_backend_pid()"));
    pid->run();
    ASSERT_TRUE(pid->next());
    const qint64 first = pid->integer(0);
    pid.reset();
    // The fixture's own connection ends db's server process. db learns of this only when it runs
    // its next statement.
    exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(first));

    try {
        rename(*db, "K1", "LOST");
        FAIL() << "the statement ran on a terminated session";
    } catch (const EDatabaseError &error) {
        EXPECT_TRUE(error.message().contains("connection to the database server"))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(db->backend().location()))
            << error.message().toStdString();
    }
    // This statement runs on a new session, so the rename is committed and another reader sees it.
    rename(*db, "K1", "RECOVERED");
    EXPECT_EQ(nameOf("K1"), "RECOVERED");
    // The new session is set up as the first was.
    auto show = db->backend().prepare(QStringLiteral("SHOW search_path"));
    show->run();
    ASSERT_TRUE(show->next());
    EXPECT_EQ(show->text(0), "jaillog");
}

TEST_F(PgConnectionTest, AWriteToAReadOnlyServerIsRefusedWithTheUsersMessage)
{
    // A per-database setting applies to sessions opened after it. So db below starts read-only,
    // while nameOf can still read.
    exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on")
             .arg(m_db.name()));
    const auto db = connect();
    try {
        rename(*db, "K1", "READONLY");
        FAIL() << "a read-only server took a write";
    } catch (const EDatabaseError &error) {
        EXPECT_TRUE(error.message().contains("accepts no changes"))
            << error.message().toStdString();
    }
    EXPECT_EQ(nameOf("K1"), "ONE");
}

TEST_F(PgConnectionTest, EnvironmentFailuresGetTheUsersMessage)
{
    const auto backend = open();
    struct Case
    {
        const char *state;
        const char *says;
    };
    const Case cases[] = {
        {"53100", "disk of the database server"},
        {"25006", "accepts no changes"},
        {"40001", "busy"},
        {"40P01", "busy"},
        {"55P03", "busy"},
        {"57P01", "was lost"},
        {"08006", "was lost"},
    };
    for (const Case &c : cases) {
        // sqlStateCode turns the five-character code into the form the backend takes. Each listed
        // code must give a message containing the expected words.
        const QString message = backend->environmentFailureMessage(
            jl::pg::sqlStateCode(c.state), QStringLiteral("server text"));
        EXPECT_TRUE(message.contains(c.says)) << c.state << ": " << message.toStdString();
    }
    // Each of these codes must get an empty message.
    for (const char *state : {"57014", "23505", "42501", "42601"})
        EXPECT_TRUE(backend->environmentFailureMessage(jl::pg::sqlStateCode(state), "x").isEmpty())
            << state;
}

} // namespace
