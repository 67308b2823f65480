#include "db/connection/databasebackend.h"
#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"
#include "support/tempdatabase.h"


#include <gtest/gtest.h>

namespace {

const QStringList kRoster = {
    "CREATE TABLE Roster (UNIQUEKEY TEXT PRIMARY KEY, NAME TEXT)",
    "INSERT INTO Roster VALUES ('K1', 'ONE')",
};

// The option has to be set before open(), because open() is where it takes effect.
std::unique_ptr<TQvSQLDatabase> openWithLockTimeout(const TempDatabase &temp, int timeout)
{
    auto db = std::make_unique<TQvSQLDatabase>();
    db->setConnectString(temp.connectionString());
    db->options().DefaultLockTimeout = timeout;
    db->open();
    return db;
}

int busyTimeoutOf(TQvSQLDatabase &db)
{
    const auto query = db.backend().prepare(QStringLiteral("PRAGMA busy_timeout"));
    query->run();
    return query->next() ? int(query->integer(0)) : -2;
}

TEST(ConnectionLockTimeout, TheOptionIsTheWaitOfTheOpenedConnection)
{
    TempDatabase temp(kRoster);
    struct Case { int option; int busyTimeout; };
    const Case cases[] = {
        {-1, 5000},  // the engine's default wait
        {0, 0},
        {250, 250},
        {60000, 60000},
    };
    for (const Case &c : cases) {
        auto db = openWithLockTimeout(temp, c.option);
        EXPECT_EQ(busyTimeoutOf(*db), c.busyTimeout) << c.option;
    }
}

TEST(ConnectionLockTimeout, ItIsTakenAgainAtEveryOpen)
{
    TempDatabase temp(kRoster);
    auto db = openWithLockTimeout(temp, 0);
    db->close();
    // The option is changed while the connection is closed, so the reopen must apply 1500 instead
    // of keeping the 0 from the first open.
    db->options().DefaultLockTimeout = 1500;
    db->open();
    EXPECT_EQ(busyTimeoutOf(*db), 1500);
}

TEST(ConnectionLockTimeout, WithoutWaitAWriteAnotherConnectionBlocksFails)
{
    TempDatabase temp(kRoster);
    auto holder = temp.connect();
    holder->startTransaction();
    // The UPDATE inside the open transaction takes the write lock and keeps it until commit, so
    // the zero-wait connection's write throws at once.
    holder->execSql(QStringLiteral("UPDATE Roster SET NAME = 'HELD'"));

    auto other = openWithLockTimeout(temp, 0);
    EXPECT_THROW(other->execSql(QStringLiteral("UPDATE Roster SET NAME = 'MINE'")),
                 EDatabaseError);

    holder->commit();
    // Once the holder commits, the same write succeeds and changes the table's single row.
    EXPECT_EQ(other->execSql(QStringLiteral("UPDATE Roster SET NAME = 'MINE'")), 1);
}

} // namespace

namespace {

// An officer may start a transaction and then spend minutes in a dialog; the
// other workstations must be able to write until the first statement runs.
TEST(ConnectionLockTimeout, ATransactionHoldsTheWriteLockFromItsFirstStatementOnly)
{
    TempDatabase temp(kRoster);
    auto officer = openWithLockTimeout(temp, 0);
    auto other = openWithLockTimeout(temp, 0);

    officer->startTransaction();
    EXPECT_TRUE(officer->inTransaction());
    // This write passes because startTransaction alone has taken no write lock yet.
    other->execSql("UPDATE Roster SET NAME = 'WHILE THE DIALOG WAITS' WHERE UNIQUEKEY = 'K1'");

    officer->execSql("INSERT INTO Roster VALUES ('K2', 'LINKED')");
    // The officer's INSERT has now taken the write lock, so this zero-wait write fails.
    EXPECT_THROW(other->execSql("UPDATE Roster SET NAME = 'BLOCKED' WHERE UNIQUEKEY = 'K1'"),
                 EDatabaseError);
    officer->rollback();
    other->execSql("UPDATE Roster SET NAME = 'AFTER' WHERE UNIQUEKEY = 'K1'");

    // A transaction in which nothing ran ends quietly either way.
    for (const bool commit : {true, false}) {
        officer->startTransaction();
        commit ? officer->commit() : officer->rollback();
        EXPECT_FALSE(officer->inTransaction());
    }
    // Only K1 with the name written after the rollback remains: the rolled-back K2 and the empty
    // transactions left nothing behind.
    const auto rows = other->backend().prepare("SELECT UNIQUEKEY || '=' || NAME FROM Roster "
                                               "ORDER BY 1");
    rows->run();
    QStringList values;
    while (rows->next())
        values << rows->text(0);
    EXPECT_EQ(values, QStringList{"K1=AFTER"});
}

} // namespace
