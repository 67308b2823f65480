/*
 * Exercises TQvSQLDatabase connections and their datasets against temporary databases. It covers
 * error messages for bad targets and failing statements, transactions and TransactionScope, record
 * locks between two connections editing the same rows, the numbering stored procedure, and
 * connection strings looked up from the installation at each open. It also covers date literal
 * comparison and letter-case-blind prefix search. The query helper opens a dataset for a statement
 * on a given connection. RecordLockTest gives each of its tests two connections to one database
 * whose triggers refuse deletes and renames to 'BAD'.
 */
#include "db/connection/qvsqldatabase.h"
#include "db/connection/transactionscope.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmsstoredproc.h"
#include "db/errors.h"
#include "db/settings/qvconfiginfo.h"
#include "support/tempdatabase.h"
#include "support/tempinstallation.h"
#include "admin/adminconnection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

const QStringList kRoster = {
    "CREATE TABLE Roster (UNIQUEKEY TEXT PRIMARY KEY, NAME TEXT)",
    "INSERT INTO Roster VALUES ('K1', 'ONE'), ('K2', 'TWO')",
    "CREATE TABLE NoKey (NAME TEXT)",
    "INSERT INTO NoKey VALUES ('X')",
};

// Returns the dataset already opened, so a bad statement throws inside this helper, and callers
// can read fields(0) at once.
std::unique_ptr<TQvMSQuery> query(TQvSQLDatabase &db, const QString &sql)
{
    auto q = db.CreateDataSet();
    q->setSQLText(sql);
    q->open();
    return q;
}

TEST(Connection, BadTargetsGiveClearErrorsAndWriteNothing)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.db");
    const QString notDb = dir.filePath("notes.txt");
    {
        QFile f(notDb);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    TempDatabase readOnly(kRoster);
    ::chmod(readOnly.file().toLocal8Bit().constData(), 0444);
    const bool runningAsRoot = ::geteuid() == 0;

    struct Case { QString connectString; QString expected; };
    // Each string is opened on a fresh connection and must throw an EConfigurationError whose
    // message contains the expected words; an open that succeeds is reported as a failure.
    std::vector<Case> cases = {
        {"Driver=SQLITE;Database=" + missing, "does not exist"},
        {"Driver=SQLITE;Database=" + notDb, "is not a database"},
        {"Driver=SQLITE", "names no database file"},
        {"Database=" + missing, "names no backend"},
        {"Driver=ORACLE;Database=x", "'ORACLE' is not supported"},
        {"", "no connection string"},
    };
    if (!runningAsRoot)  // root writes regardless of the mode bits
        cases.push_back({readOnly.connectionString(), "read-only"});
    for (const Case &c : cases) {
        TQvSQLDatabase db;
        db.setConnectString(c.connectString);
        try {
            db.open();
            ADD_FAILURE() << "opened " << c.connectString.toStdString();
        } catch (const EConfigurationError &e) {
            EXPECT_TRUE(e.message().contains(c.expected))
                << c.connectString.toStdString() << " -> " << e.message().toStdString();
        }
        EXPECT_FALSE(db.connected());
    }
    // The failed opens must neither create the missing file nor change the other one: its 4096
    // bytes of 'x' read back unchanged.
    EXPECT_FALSE(QFile::exists(missing));
    QFile f(notDb);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(4096, 'x'));
}

TEST(Connection, StatementErrorsNameTheStatement)
{
    TempDatabase temp(kRoster);
    auto db = temp.connect();
    try {
        // The throw comes from the helper's open, and the message must name the unknown column so
        // the failing statement can be recognised.
        query(*db, "SELECT Nope FROM Roster");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains("Nope")) << e.message().toStdString();
    }
}

TEST(Connection, TransactionsCommitAndRollBack)
{
    TempDatabase temp(kRoster);
    auto db = temp.connect();
    db->startTransaction();
    db->execSql("INSERT INTO Roster VALUES ('K3', 'THREE')");
    db->rollback();
    // Roster starts with two rows, so 2 proves the rolled-back insert left nothing and 3 proves
    // the committed one stayed.
    EXPECT_EQ(query(*db, "SELECT COUNT(*) AS N FROM Roster")->fields(0).asInteger(), 2);
    db->startTransaction();
    db->execSql("INSERT INTO Roster VALUES ('K3', 'THREE')");
    db->commit();
    EXPECT_EQ(query(*db, "SELECT COUNT(*) AS N FROM Roster")->fields(0).asInteger(), 3);
}

// Members are built in declaration order, so temp and its triggers exist before connections a and
// b are made.
class RecordLockTest : public ::testing::Test
{
protected:
    // The server refuses deletes, and renames to 'BAD'.
    RecordLockTest()
        : temp(kRoster
               + QStringList{"CREATE TRIGGER NoDelete BEFORE DELETE ON Roster "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                             "CREATE TRIGGER NoRename BEFORE UPDATE ON Roster "
                             "WHEN NEW.NAME = 'BAD' BEGIN SELECT RAISE(ABORT, 'refused'); END"})
        , a(temp.connect())
        , b(temp.connect())
    {}
    TempDatabase temp;
    std::unique_ptr<TQvSQLDatabase> a;
    std::unique_ptr<TQvSQLDatabase> b;
};

TEST_F(RecordLockTest, SecondEditorIsRefusedUntilTheFirstPostsOrCancels)
{
    auto first = query(*a, "SELECT * FROM Roster ORDER BY UNIQUEKEY");
    auto second = query(*b, "SELECT * FROM Roster ORDER BY UNIQUEKEY");
    first->edit();
    EXPECT_FALSE(first->lockTableName().isEmpty());
    try {
        // Both datasets stand on K1, so this edit must fail with an EQvDBLockError naming that key
        // and table. The dataset must also stay browsing, holding no lock of its own.
        second->edit();
        FAIL() << "the second edit was allowed";
    } catch (const EQvDBLockError &e) {
        EXPECT_TRUE(e.message().startsWith("The requested lock could not be granted."));
        EXPECT_EQ(e.UniqueKey, "K1");
        EXPECT_EQ(e.TableName, "Roster");
    }
    EXPECT_EQ(second->state(), DataSetState::Browse);
    EXPECT_TRUE(second->lockTableName().isEmpty());

    second->next();
    second->edit();  // another row is free
    second->cancel();
    second->first();

    first->fieldByName("NAME").setAsString("UNO");
    first->post();
    EXPECT_TRUE(first->lockTableName().isEmpty());
    // With K1 released by the post, the second edit succeeds and reads the name the first
    // connection posted.
    second->edit();
    EXPECT_EQ(second->fieldByName("NAME").asString(), "UNO");
    second->cancel();

    // cancel() must also give the lock back, or the following edit would be refused.
    first->edit();
    first->cancel();
    second->edit();
    second->cancel();
}

TEST_F(RecordLockTest, ClosingGivesTheLockBackAndLocksCanBeSwitchedOff)
{
    auto first = query(*a, "SELECT * FROM Roster ORDER BY UNIQUEKEY");
    auto second = query(*b, "SELECT * FROM Roster ORDER BY UNIQUEKEY");
    first->edit();
    // IsLocked reports a lock another connection holds on the current row; closing the holder's
    // dataset must clear it.
    EXPECT_TRUE(second->IsLocked());
    first->close();
    EXPECT_FALSE(second->IsLocked());
    EXPECT_EQ(second->state(), DataSetState::Browse);

    first->open();
    first->edit();
    // With checking off, no lock is requested, so this edit passes even while the first dataset
    // holds K1.
    second->setRecordLocksCheck(false);
    EXPECT_FALSE(second->recordLocksMake());
    second->edit();  // no lock asked for
    second->cancel();
}

TEST_F(RecordLockTest, RowsWithoutUniqueKeyAreEditedWithoutALock)
{
    auto first = query(*a, "SELECT NAME FROM NoKey");
    auto second = query(*b, "SELECT NAME FROM NoKey");
    // These rows have no UNIQUEKEY, so edit takes no lock and both connections may edit the same
    // row.
    first->setRefreshBeforeEdit(false);
    second->setRefreshBeforeEdit(false);
    first->edit();
    EXPECT_TRUE(first->lockTableName().isEmpty());
    second->edit();
    second->cancel();
    first->cancel();
}

TEST_F(RecordLockTest, DeleteGivesTheLockBackEvenWhenRefused)
{
    auto q = query(*a, "SELECT * FROM Roster ORDER BY UNIQUEKEY");
    // The NoDelete trigger refuses the delete, yet the lock remove() took must be released, as the
    // other connection's edit shows.
    EXPECT_THROW(q->remove(), EDatabaseError);
    EXPECT_TRUE(q->lockTableName().isEmpty());
    auto other = query(*b, "SELECT * FROM Roster ORDER BY UNIQUEKEY");
    other->edit();  // the lock is free again
    other->cancel();
}

TEST_F(RecordLockTest, FailedPostKeepsTheLock)
{
    auto q = query(*a, "SELECT * FROM Roster ORDER BY UNIQUEKEY");
    q->edit();
    q->fieldByName("NAME").setAsString("BAD");
    // The NoRename trigger refuses 'BAD'. The dataset stays in Edit and keeps K1 locked until a
    // post with an accepted name succeeds.
    EXPECT_THROW(q->post(), EDatabaseError);
    EXPECT_EQ(q->state(), DataSetState::Edit);
    auto other = query(*b, "SELECT * FROM Roster ORDER BY UNIQUEKEY");
    EXPECT_THROW(other->edit(), EQvDBLockError);
    q->fieldByName("NAME").setAsString("GOOD");
    q->post();
    other->edit();
    other->cancel();
}

TEST(NextNumber, IssuesNumbersPerTypeAgencyAndServerKey)
{
    TempDatabase temp;  // the full schema
    auto db = temp.connect("CFG");
    // A fixed server clock keeps the two digits after the agency the same across calls.
    db->setServerClock([] { return QDateTime(QDate(2026, 12, 16), QTime(14, 5)); });

    // Runs qvsp_GetNextNumber and returns its result code together with the issued number.
    auto next = [&](const QString &type, const QString &agency, const QString &key) {
        TQvMSStoredProc proc;
        proc.setConnection(db.get());
        proc.setStoredProcName("qvsp_GetNextNumber;1");
        proc.params().add("RETURN_VALUE", ParamDirection::Result);
        proc.params().add("NumberType").setValue(type);
        proc.params().add("Agency").setValue(agency);
        proc.params().add("ServerKey").setValue(key);
        proc.params().add("NextNumber", ParamDirection::InputOutput);
        proc.ExecProc();
        return std::make_pair(proc.paramByName("RETURN_VALUE").asInteger(),
                              proc.paramByName("NextNumber").asString());
    };
    EXPECT_EQ(next("JLG", "MCSO", "KEY1"), std::make_pair(0, QString("MCSO26JLG000001")));
    EXPECT_EQ(next("JLG", "MCSO", "KEY1"), std::make_pair(0, QString("MCSO26JLG000002")));
    // Lower-case type and agency are upper-cased and continue the same counter, giving 000003.
    EXPECT_EQ(next("jlg", "mcso", "KEY1").second, "MCSO26JLG000003");
    // Each new agency, type or server key starts its own counter at 000001.
    EXPECT_EQ(next("JLG", "ABC", "KEY1").second, "ABC26JLG000001");
    EXPECT_EQ(next("BKG", "MCSO", "KEY1").second, "MCSO26BKG000001");
    EXPECT_EQ(next("JLG", "MCSO", "KEY2").second, "MCSO26JLG000001");

    struct Bad { QString type, agency; int code; };
    // A two-letter type or one containing a digit gives code 1. An empty agency, 'AGENCY', or one
    // containing a digit gives code 2. Every refusal still returns a non-empty text.
    for (const Bad &bad : {Bad{"JL", "MCSO", 1}, Bad{"J1G", "MCSO", 1}, Bad{"JLG", "", 2},
                           Bad{"JLG", "AGENCY", 2}, Bad{"JLG", "M1", 2}}) {
        const auto [code, text] = next(bad.type, bad.agency, "KEY1");
        EXPECT_EQ(code, bad.code) << bad.type.toStdString() << "/" << bad.agency.toStdString();
        EXPECT_FALSE(text.isEmpty());
    }
    EXPECT_EQ(next("JLG", "MCSO", "KEY1").second, "MCSO26JLG000004");  // no number lost

    TQvMSStoredProc unknown;
    unknown.setConnection(db.get());
    unknown.setStoredProcName("qvsp_NoSuchThing");
    // An unknown procedure name throws instead of returning a code.
    EXPECT_THROW(unknown.ExecProc(), EDatabaseError);
}

} // namespace

namespace {

TEST(Connection, LooksUpItsConnectionStringOnEveryOpen)
{
    TempInstallation install;
    const auto paths = install.create();
    TempDatabase elsewhere(kRoster);

    const auto config = TQvConfigInfo::forSettingsFile(paths.settingsFile);
    TQvSQLDatabase db;
    // Once settings are attached, open() takes the string from the installation's ConnectLib row
    // for the program name, and databaseName shows JAIL.
    db.setConnectString("Driver=SQLITE;Database=/nowhere/designed.db");  // never used
    db.setQvConfigInfo(config.get());
    db.setProgramName("Jail");  // matched as the database compares: without case
    db.open();
    EXPECT_EQ(db.databaseName(), "JAIL");
    // The installed string for JAIL leads to a database with no Roster table, so the query fails.
    EXPECT_THROW(query(db, "SELECT * FROM Roster"), EDatabaseError);
    db.close();

    // Pointing the row at the temporary roster database changes where the next open goes, which
    // proves the string is read again at each open.
    install.connection().exec("UPDATE ConnectLib SET ConnString = '"
                              + elsewhere.connectionString() + "' WHERE ProgramID = 'JAIL'");
    db.open();
    EXPECT_EQ(query(db, "SELECT COUNT(*) AS N FROM Roster")->fields(0).asInteger(), 2);
    db.close();

    db.setProgramName("");  // the string is cleared: nothing to connect to
    EXPECT_THROW(db.open(), EConfigurationError);
}

// The lookups read the file the settings name now, not one that was moved
// away or deleted since the last lookup.
TEST(Connection, LookupsFollowTheDatabaseFileThatIsThereNow)
{
    TempInstallation install;
    const auto paths = install.create();
    const auto config = TQvConfigInfo::forSettingsFile(paths.settingsFile);
    const QString before = config->GetConnectString("JAIL");
    ASSERT_FALSE(before.isEmpty());

    // A restored copy put in place by a rename, with another connection string.
    const QString restored = paths.databaseFile + ".restored";
    // The settings database is copied to a new file so its row can be changed without touching the
    // file in use.
    install.connection().exec("VACUUM INTO '" + restored + "'");
    {
        jl::admin::AdminConnection copy(restored);
        copy.exec("UPDATE ConnectLib SET ConnString = 'Driver=SQLITE;Database=/restored.db' "
                  "WHERE ProgramID = 'JAIL'");
    }
    // The rename replaces the file in place; the lookup must return the copy's string, not one
    // read before the rename.
    ASSERT_EQ(::rename(QFile::encodeName(restored).constData(),
                       QFile::encodeName(paths.databaseFile).constData()),
              0);
    EXPECT_EQ(config->GetConnectString("JAIL"), "Driver=SQLITE;Database=/restored.db");

    // After deletion, the lookup must throw an EConfigurationError that names the missing file.
    ASSERT_TRUE(QFile::remove(paths.databaseFile));
    try {
        config->GetConnectString("JAIL");
        ADD_FAILURE() << "a lookup on a deleted file succeeded";
    } catch (const EConfigurationError &error) {
        EXPECT_TRUE(error.message().contains(paths.databaseFile)) << error.message().toStdString();
    }
}

} // namespace

namespace {

TEST(Connection, DateLiteralsInIsoFormsCompareAsDates)
{
    TempDatabase temp(kRoster);
    auto db = temp.connect();
    db->execSql("CREATE TABLE Stamps (UNIQUEKEY TEXT PRIMARY KEY, EntryDateTime DATETIME)");
    // Row A is stamped at 08:00 on the first of the month and row B at 23:59 the day before, so
    // each literal splits them at a known point.
    db->execSql("INSERT INTO Stamps VALUES ('A', :t)",
                {{"t", QDateTime(QDate(2026, 12, 1), QTime(8, 0))}});
    db->execSql("INSERT INTO Stamps VALUES ('B', :t)",
                {{"t", QDateTime(QDate(2026, 11, 30), QTime(23, 59))}});
    struct Case { const char *condition; int count; };
    // A date-only literal counts A from midnight, and the millisecond form equals A exactly. The
    // form with a space and minutes is not greater than A, giving 0. Only B is earlier than the
    // day.
    for (const Case &c : {Case{"EntryDateTime >= '2026-12-01'", 1},
                          Case{"EntryDateTime >= '2026-12-01T08:00:00.000'", 1},
                          Case{"EntryDateTime > '2026-12-01 08:00'", 0},
                          Case{"EntryDateTime < '2026-12-01'", 1}}) {
        auto q = db->CreateDataSet();
        q->setSQLText(QString("SELECT COUNT(*) AS N FROM Stamps WHERE ") + c.condition);
        q->open();
        EXPECT_EQ(q->fields(0).asInteger(), c.count) << c.condition;
    }
}

TEST(Connection, ATransactionThatReadFirstCanStillWrite)
{
    TempDatabase temp(kRoster);
    auto a = temp.connect();
    auto b = temp.connect();
    b->execSql("UPDATE Roster SET NAME = 'EARLIER' WHERE UNIQUEKEY = 'K2'");
    a->startTransaction();
    // a reads inside its transaction and then writes; the earlier read must not make the write
    // fail, and b then sees the committed name.
    EXPECT_EQ(query(*a, "SELECT COUNT(*) AS N FROM Roster")->fields(0).asInteger(), 2);
    a->execSql("UPDATE Roster SET NAME = 'UNO' WHERE UNIQUEKEY = 'K1'");
    a->commit();
    EXPECT_EQ(query(*b, "SELECT NAME FROM Roster WHERE UNIQUEKEY = 'K1'")->fields(0).asString(),
              "UNO");
}

TEST(RecordLocks, ARowIsOneLockWhicheverDatabaseReachesIt)
{
    TempDatabase temp;  // the full schema
    auto jail = temp.connect("JAIL");
    auto cfg = temp.connect("CFG");
    // The row is reached once as JBLOG through JAIL and once as jail.dbo.JBLOG through CFG. Both
    // address one lock, so the second edit is refused until the first cancels.
    jail->execSql("INSERT INTO JBLOG (JAILLOGNO, WatchLogFKey, UNIQUEKEY) "
                  "VALUES ('MCSO26JLG000001', '', 'KEY0000000000000000001')");
    auto first = query(*jail, "SELECT JAILLOGNO, LOGENTRY, UNIQUEKEY FROM JBLOG");
    auto second = query(*cfg, "SELECT JAILLOGNO, LOGENTRY, UNIQUEKEY FROM jail.dbo.JBLOG");
    first->edit();
    EXPECT_THROW(second->edit(), EQvDBLockError);
    first->cancel();
    second->edit();
    second->cancel();
}

} // namespace

namespace {

TEST(TransactionScope, RollsBackUnlessCommitted)
{
    TempDatabase temp(kRoster);
    auto db = temp.connect();
    try {
        // Leaving the scope by the exception must roll back, so K3 is never stored and no
        // transaction stays open.
        TransactionScope transaction(*db);
        db->execSql("INSERT INTO Roster VALUES ('K3', 'THREE')");
        throw EQvError("interrupted");
    } catch (const EQvError &) {
    }
    EXPECT_FALSE(db->inTransaction());
    {
        TransactionScope transaction(*db);
        db->execSql("INSERT INTO Roster VALUES ('K4', 'FOUR')");
        transaction.commit();
    }
    EXPECT_EQ(query(*db, "SELECT COUNT(*) AS N FROM Roster")->fields(0).asInteger(), 3);
}

} // namespace

namespace {

TEST(Connection, PrefixSearchesFindTheSameRowsInAnyLetterCase)
{
    TempDatabase temp;  // the full schema: text columns in the server's collation
    auto db = temp.connect();
    int n = 0;
    // The eight names differ in letter case, an accent, trailing spaces and a digit, and each
    // insert gets its own BOOKNO and UNIQUEKEY.
    for (const char *name : {"Smith", "SMIT", "smi", "smi  ", "Smj", "Sm", "SMI9", "Émile"}) {
        db->execSql("INSERT INTO JAILBOOK (BOOKNO, LNAME, UNIQUEKEY) VALUES (:b, :l, :k)",
                    {{"b", QString("B%1").arg(++n)}, {"l", QString::fromUtf8(name)},
                     {"k", QString("K%1").arg(n)}});
    }
    struct Case { const char *pattern; int count; };
    // smi% matches Smith, SMIT, smi, 'smi  ' and SMI9, giving 5. sm% adds Smj and Sm, giving 7.
    // Émile matches none of the patterns.
    for (const Case &c : {Case{"smi%", 5}, Case{"SMI%", 5}, Case{"Smi9%", 1}, Case{"sm%", 7},
                          Case{"smj%", 1}, Case{"z%", 0}}) {
        auto q = db->CreateDataSet();
        q->setSQLText(QString("SELECT COUNT(*) AS N FROM JAILBOOK WHERE LNAME LIKE '%1'")
                          .arg(c.pattern));
        q->open();
        EXPECT_EQ(q->fields(0).asInteger(), c.count) << c.pattern;
    }
}

} // namespace
