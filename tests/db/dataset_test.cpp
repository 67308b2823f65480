/*
 * Exercises the query and table datasets against a temporary database: opening, paging,
 * navigation, edits written by key, event order, state checks, client filters, parameters and
 * macros, rewriting of the statement's order and condition, error messages, lock release and
 * outdated design properties. The DataSetTest fixture creates Roster with 35 rows. roster() builds
 * a query with BOOKED declared as DateTime. stored() reads one value through a separate
 * connection, so checks see what reached the database rather than the dataset's buffer. The last
 * test runs the engine with a write-ahead log to check that a partly read cursor does not pin its
 * connection to an old snapshot.
 */
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmstable.h"
#include "db/errors.h"
#include "db/routines/datasetroutines.h"
#include "support/tempdatabase.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// A table the schema does not know, so the dataset works from the statement.
const QStringList kRoster = {
    "CREATE TABLE Roster (UNIQUEKEY TEXT PRIMARY KEY, NAME TEXT, AGE INTEGER, "
    "BOOKED DATETIME, NOTE TEXT)",
};

class DataSetTest : public ::testing::Test
{
protected:
    // Rows K01 to K35 get NAME01 to NAME35, each with two trailing blanks, and AGE 21 to 55;
    // BOOKED is 08:00 plus i hours, so K01 books at 09:00. Zero-padding makes ORDER BY NAME match
    // key order.
    DataSetTest() : temp(kRoster), db(temp.connect())
    {
        for (int i = 1; i <= 35; ++i) {
            db->execSql("INSERT INTO Roster (UNIQUEKEY, NAME, AGE, BOOKED, NOTE) "
                        "VALUES (:k, :n, :a, :b, :note)",
                        {{"k", QString("K%1").arg(i, 2, 10, QChar('0'))},
                         {"n", QString("NAME%1  ").arg(i, 2, 10, QChar('0'))},
                         {"a", 20 + i},
                         {"b", QDateTime(QDate(2026, 12, 1), QTime(8, 0)).addSecs(i * 3600)},
                         {"note", QVariant()}});
        }
    }

    std::unique_ptr<TQvMSQuery> roster(const QString &sql = "SELECT * FROM Roster ORDER BY NAME")
    {
        auto q = db->CreateDataSet();
        q->setObjectName("qryRoster");
        q->setSQLText(sql);
        q->setFieldType("BOOKED", FieldType::DateTime);
        return q;
    }

    // Returns an invalid QVariant when no row matches, so isNull in the checks covers both a
    // deleted row and a null column.
    QVariant stored(const QString &key, const QString &column)
    {
        auto other = temp.connect();
        auto q = other->CreateDataSet();
        q->setSQLText("SELECT " + column + " FROM Roster WHERE UNIQUEKEY = :k");
        q->paramByName("k").setValue(key);
        q->open();
        return q->isEmpty() ? QVariant() : q->fields(0).value();
    }

    TempDatabase temp;
    std::unique_ptr<TQvSQLDatabase> db;
};

TEST_F(DataSetTest, OpensTypedAndTrimmedAndFetchesInPages)
{
    auto q = roster();
    q->setPageSize(10);
    q->open();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    // Page size 10 means opening fetches only the first ten of the 35 rows.
    EXPECT_EQ(q->fetchedCount(), 10);
    EXPECT_EQ(q->fieldByName("NAME").asString(), "NAME01");  // trailing blanks trimmed
    EXPECT_EQ(q->fieldByName("BOOKED").asDateTime(),
              QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    EXPECT_EQ(q->fieldByName("AGE").dataType(), FieldType::Integer);
    EXPECT_TRUE(q->fieldByName("NOTE").isNull());

    // K27 lies beyond the first fetch, so locate must fetch further; recordCount then reports all
    // 35.
    ASSERT_TRUE(q->locate("UNIQUEKEY", "K27"));  // beyond the first page
    EXPECT_EQ(q->recNo(), 27);
    EXPECT_EQ(q->recordCount(), 35);
    // After last, eof is set while the current row is still K35.
    q->last();
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(q->fieldByName("UNIQUEKEY").asString(), "K35");
}

TEST_F(DataSetTest, NavigationFlags)
{
    // AGE < 24 leaves ages 21 to 23, that is K01 to K03.
    auto q = roster("SELECT * FROM Roster WHERE AGE < 24 ORDER BY AGE");
    q->open();
    QStringList seen;
    for (q->first(); !q->eof(); q->next())
        seen << q->fieldByName("UNIQUEKEY").asString();
    EXPECT_EQ(seen, QStringList({"K01", "K02", "K03"}));
    // Repeated prior calls step back to the first row and then set bof without leaving row 1.
    q->prior();
    q->prior();
    q->prior();
    EXPECT_TRUE(q->bof());
    EXPECT_EQ(q->recNo(), 1);

    // An empty result reports both eof and bof.
    auto empty = roster("SELECT * FROM Roster WHERE AGE < 0");
    empty->open();
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(empty->eof());
    EXPECT_TRUE(empty->bof());
}

TEST_F(DataSetTest, EditPostWritesOnlyTheRowByItsKey)
{
    auto q = roster();
    q->open();
    ASSERT_TRUE(q->locate("UNIQUEKEY", "K05"));
    q->edit();
    EXPECT_EQ(q->state(), DataSetState::Edit);
    q->fieldByName("NOTE").setAsString("it's done");  // a quote in the value
    // The edit stays in the dataset's buffer until post writes it.
    EXPECT_TRUE(stored("K05", "NOTE").isNull());  // nothing written before post
    q->post();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_EQ(stored("K05", "NOTE").toString(), "it's done");
    // The neighbours' NOTE stays null, showing that the update targeted K05's key alone.
    EXPECT_TRUE(stored("K04", "NOTE").isNull());
    EXPECT_TRUE(stored("K06", "NOTE").isNull());
    EXPECT_EQ(q->fieldByName("NOTE").asString(), "it's done");
}

TEST_F(DataSetTest, CancelDiscardsTheEdit)
{
    auto q = roster();
    q->open();
    q->edit();
    q->fieldByName("NAME").setAsString("CHANGED");
    q->cancel();
    EXPECT_EQ(q->fieldByName("NAME").asString(), "NAME01");
    // Trimmed because the stored NAME keeps its trailing blanks.
    EXPECT_EQ(stored("K01", "NAME").toString().trimmed(), "NAME01");
}

TEST_F(DataSetTest, AppendFiresEventsInOrderAndInserts)
{
    auto q = roster();
    QStringList events;
    q->BeforeInsert = [&](TQvDataSet &) { events << "BeforeInsert"; };
    q->AfterInsert = [&](TQvDataSet &d) {
        events << "AfterInsert";
        // The key is set through a differently cased name, and later reads through UNIQUEKEY see
        // NEW1.
        d.fieldByName("UniqueKey").setAsString("NEW1");  // as the data modules do
    };
    q->BeforePost = [&](TQvDataSet &) { events << "BeforePost"; };
    q->AfterPost = [&](TQvDataSet &) { events << "AfterPost"; };
    // The field default is applied when append starts a row, which is why AGE reads 0 before
    // anything is set.
    q->setFieldDefault("AGE", 0);
    q->open();
    q->append();
    EXPECT_EQ(q->state(), DataSetState::Insert);
    EXPECT_EQ(q->fieldByName("AGE").asInteger(), 0);
    q->fieldByName("NAME").setAsString("ADDED");
    q->fieldByName("BOOKED").setAsDateTime(QDateTime(QDate(2026, 12, 16), QTime(14, 5)));
    q->post();
    EXPECT_EQ(events, QStringList({"BeforeInsert", "AfterInsert", "BeforePost", "AfterPost"}));
    EXPECT_EQ(stored("NEW1", "NAME").toString(), "ADDED");
    // 35 existing rows plus the inserted one.
    EXPECT_EQ(q->recordCount(), 36);
    EXPECT_EQ(q->fieldByName("UNIQUEKEY").asString(), "NEW1");

    // The datetime round-trips through the engine's serial days.
    auto check = roster("SELECT BOOKED FROM Roster WHERE UNIQUEKEY = 'NEW1'");
    check->open();
    EXPECT_EQ(check->fieldByName("BOOKED").asDateTime(),
              QDateTime(QDate(2026, 12, 16), QTime(14, 5)));
}

TEST_F(DataSetTest, CancelledInsertLeavesNoRow)
{
    auto q = roster();
    q->open();
    q->append();
    q->fieldByName("UNIQUEKEY").setAsString("GHOST");
    q->cancel();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    // The cancelled insert is dropped from the dataset and is never written.
    EXPECT_EQ(q->recordCount(), 35);
    EXPECT_TRUE(stored("GHOST", "NAME").isNull());
}

TEST_F(DataSetTest, DeleteRemovesOnlyThatRow)
{
    auto q = roster();
    q->open();
    ASSERT_TRUE(q->locate("UNIQUEKEY", "K10"));
    q->remove();
    EXPECT_EQ(q->recordCount(), 34);
    // After remove the cursor lands on the following row.
    EXPECT_EQ(q->fieldByName("UNIQUEKEY").asString(), "K11");
    EXPECT_TRUE(stored("K10", "NAME").isNull());
    EXPECT_FALSE(stored("K11", "NAME").isNull());
}

TEST_F(DataSetTest, EditReadsTheRowAgainFirst)
{
    auto q = roster();
    q->open();
    auto other = temp.connect();
    other->execSql("UPDATE Roster SET NAME = 'RENAMED' WHERE UNIQUEKEY = 'K01'");
    EXPECT_EQ(q->fieldByName("NAME").asString(), "NAME01");
    // edit reads the row again from the database, so a change made on another connection shows up
    // here.
    q->edit();
    EXPECT_EQ(q->fieldByName("NAME").asString(), "RENAMED");
    q->cancel();

    other->execSql("DELETE FROM Roster WHERE UNIQUEKEY = 'K01'");
    // If the row has gone, edit throws and the dataset stays in Browse.
    EXPECT_THROW(q->edit(), EDatabaseError);
    EXPECT_EQ(q->state(), DataSetState::Browse);
}

TEST_F(DataSetTest, StatesRefuseWhatTheyCannotDo)
{
    auto q = roster();
    EXPECT_THROW(q->first(), EDatabaseError);  // closed
    q->open();
    EXPECT_THROW(q->fieldByName("NAME").setAsString("X"), EDatabaseError);  // browsing
    EXPECT_THROW(q->fieldByName("NO_SUCH"), EDatabaseError);
    q->setReadOnly(true);
    EXPECT_THROW(q->edit(), EDatabaseError);
}

TEST_F(DataSetTest, ClientFilterHidesRows)
{
    auto q = roster();
    q->setPageSize(7);
    q->open();
    // Page size 7 makes the filter run across several fetches. AGE = 20 + i is a multiple of 10
    // only for i = 10, 20 and 30.
    q->setFilter([](TQvDataSet &d) { return d.fieldByName("AGE").asInteger() % 10 == 0; });
    q->setFiltered(true);
    QStringList keys;
    for (q->first(); !q->eof(); q->next())
        keys << q->fieldByName("UNIQUEKEY").asString();
    EXPECT_EQ(keys, QStringList({"K10", "K20", "K30"}));
    q->setFiltered(false);
    EXPECT_EQ(q->recordCount(), 35);
}

TEST_F(DataSetTest, ParametersAndMacros)
{
    // :MinAge is the only parameter, because &Extra is a macro whose text is spliced into the
    // statement.
    auto q = roster("SELECT * FROM Roster WHERE AGE > :MinAge &Extra ORDER BY AGE");
    ASSERT_EQ(q->params().count(), 1);
    q->paramByName("MinAge").setValue(50);
    q->setMacro("Extra", "AND NAME LIKE 'NAME3%'");
    q->open();
    // AGE > 50 keeps K31 to K35, and the macro's NAME3% condition keeps them all.
    EXPECT_EQ(q->recordCount(), 5);  // ages 51..55 of NAME31..NAME35
    EXPECT_EQ(q->fieldByName("UNIQUEKEY").asString(), "K31");

    // Changing the text closes the dataset, keeps values of parameters that keep their name and
    // leaves new ones null.
    q->setSQLText("SELECT * FROM Roster WHERE AGE > :MinAge AND AGE < :MaxAge");
    EXPECT_FALSE(q->active());
    EXPECT_EQ(q->paramByName("MinAge").value().toInt(), 50);  // kept across the change
    EXPECT_TRUE(q->paramByName("MaxAge").isNull());
}

TEST_F(DataSetTest, RefreshKeepingRowReturnsToTheSameRow)
{
    auto q = roster();
    q->open();
    ASSERT_TRUE(q->locate("UNIQUEKEY", "K17"));
    // Renamed to AAA, K30 sorts first, so K17 moves from row 17 to row 18.
    db->execSql("UPDATE Roster SET NAME = 'AAA' WHERE UNIQUEKEY = 'K30'");  // moves ahead
    RefreshKeepingRow(*q);
    EXPECT_EQ(q->fieldByName("UNIQUEKEY").asString(), "K17");
    EXPECT_EQ(q->recNo(), 18);

    auto closed = roster();
    // On a closed dataset RefreshKeepingRow leaves it closed.
    RefreshKeepingRow(*closed);
    EXPECT_FALSE(closed->active());
}

TEST_F(DataSetTest, SetDataSetOrderRewritesAndReopensOnlyWhenItChanges)
{
    auto q = roster("SELECT * FROM Roster ORDER BY AGE DESC");
    int opens = 0;
    q->AfterOpen = [&](TQvDataSet &) { ++opens; };
    q->open();
    EXPECT_EQ(GetDataSetOrder(*q), "AGE DESC");

    // The order is compared ignoring case and extra blanks, so this matches AGE DESC and does not
    // reopen.
    SetDataSetOrder({q.get()}, "age  desc");
    EXPECT_EQ(opens, 1);  // same order: not run again

    SetDataSetOrder({q.get()}, "NAME");
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(GetDataSetOrder(*q), "NAME");
    EXPECT_EQ(q->fieldByName("UNIQUEKEY").asString(), "K01");

    // An empty order removes the ORDER BY.
    SetDataSetOrder({q.get()}, "");
    EXPECT_EQ(GetDataSetOrder(*q), "");
}

// A condition whose literal holds a raw line break and text that reads like
// statement text: every later edit of the lines must pass it by whole.
TEST_F(DataSetTest, TheConditionStaysWholeThroughEveryLaterEdit)
{
    auto q = roster();
    q->setSQL({"SELECT UNIQUEKEY, NAME, AGE FROM Roster", "WHERE", "1 = 1", "AND AGE < :MaxAge",
               "&Extra", "ORDER BY NAME"});
    q->paramByName("MaxAge").setValue(50);
    // The first parenthesis is true for every name here, so only the LIKE part filters. Its
    // literal holds line breaks and text that looks like an ORDER BY, a macro, a parameter and a
    // comment, none of which may be acted on.
    QString condition = "(NAME <> 'x\nORDER BY AGE &Extra :MaxAge\nOR 1 = 1 --')\n"
                        "AND (NAME LIKE 'NAME0%' OR NAME LIKE 'NAME1%')";

    struct Step
    {
        const char *name;
        std::function<void(TQvMSQuery &)> edit;
        int rows;
        const char *firstKey;
    };
    // Expected counts: NAME0% or NAME1% with AGE < 50 gives K01 to K19; AGE > 30 leaves K11 to
    // K19; TOP 3 keeps three; NAME2% gives K20 to K29 and AGE DESC puts K29 first.
    const QList<Step> steps = {
        {"condition", [&](TQvMSQuery &d) { d.setCondition(condition); d.open(); }, 19, "K01"},
        {"sort", [](TQvMSQuery &d) { SetDataSetOrder({&d}, "AGE DESC"); }, 19, "K19"},
        {"macro",
         [](TQvMSQuery &d) {
             d.close();
             d.setMacro("Extra", "AND AGE > 30");
             d.open();
         },
         9, "K19"},
        {"refresh", [](TQvMSQuery &d) { d.refresh(); }, 9, "K19"},
        {"refresh keeping row", [](TQvMSQuery &d) { RefreshKeepingRow(d); }, 9, "K19"},
        {"row limit",
         [](TQvMSQuery &d) {
             d.setSQLLine(0, "SELECT TOP 3 UNIQUEKEY, NAME, AGE FROM Roster");
             d.open();
         },
         3, "K19"},
        {"another condition",
         [&](TQvMSQuery &d) {
             condition = "NAME LIKE 'NAME2%'";
             d.setCondition(condition);
             d.open();
         },
         3, "K29"},
        {"order taken out",
         [](TQvMSQuery &d) { SetDataSetOrder({&d}, ""); }, 3, nullptr},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.edit(*q);
        ASSERT_TRUE(q->active());
        EXPECT_TRUE(q->hasCondition());
        EXPECT_EQ(q->condition(), condition);
        // Index 2 held the placeholder 1 = 1, and the condition must replace it whole.
        EXPECT_EQ(q->sql().at(2), condition) << "shown in its place";
        // The condition appears exactly once in the text sent, so no edit duplicated it or cut it
        // at its line breaks.
        EXPECT_EQ(q->finalSQL().count(condition), 1);
        EXPECT_EQ(q->params().count(), 1) << "no parameter read out of the literal";
        EXPECT_EQ(q->recordCount(), step.rows);
        if (step.firstKey) {
            q->first();
            EXPECT_EQ(q->fieldByName("UNIQUEKEY").asString(), step.firstKey);
        }
    }
    EXPECT_EQ(q->sql(), (QStringList{"SELECT TOP 3 UNIQUEKEY, NAME, AGE FROM Roster", "WHERE",
                                     condition, "AND AGE < :MaxAge", "&Extra"}));

    q->setSQL({"SELECT UNIQUEKEY FROM Roster", "WHERE", "1 = 1"});
    EXPECT_FALSE(q->hasCondition()) << "a new statement starts without one";
    EXPECT_EQ(q->sql().at(2), "1 = 1");
}

// An ORDER BY added to a statement that ends with the condition's line.
TEST_F(DataSetTest, OrderAddedAfterTheConditionKeepsBoth)
{
    auto q = roster();
    q->setSQL({"SELECT UNIQUEKEY FROM Roster", "WHERE", "1 = 1"});
    q->setCondition("AGE > :MinAge");
    q->paramByName("MinAge").setValue(30);
    // The ORDER BY joins the line holding the condition, since that line ends the statement.
    q->setOrderBy("AGE DESC");
    EXPECT_EQ(q->sql(), (QStringList{"SELECT UNIQUEKEY FROM Roster", "WHERE",
                                     "AGE > :MinAge ORDER BY AGE DESC"}));
    q->open();
    // AGE > 30 keeps ages 31 to 55, which is K11 to K35, or 25 rows, with K35 first under AGE
    // DESC.
    EXPECT_EQ(q->recordCount(), 25);
    EXPECT_EQ(q->fieldByName("UNIQUEKEY").asString(), "K35");
    q->setCondition("AGE > :MinAge AND AGE < 40");
    q->open();
    // Ages 31 to 39 give K11 to K19, and K19 comes first.
    EXPECT_EQ(q->recordCount(), 9);
    EXPECT_EQ(q->fieldByName("UNIQUEKEY").asString(), "K19");
}

TEST_F(DataSetTest, OpenWithParamsNamesTheDataSetOnFailure)
{
    auto q = roster("SELECT * FROM Roster WHERE AGE = :Age");
    // Age 25 belongs to K05, since AGE = 20 + i.
    OpenWithParams({q.get()}, "Age", 25);
    EXPECT_EQ(q->fieldByName("UNIQUEKEY").asString(), "K05");

    auto bad = roster("SELECT * FROM NoSuchTable WHERE AGE = :Age");
    try {
        OpenWithParams({bad.get()}, "Age", 25);
        FAIL() << "expected an error";
    } catch (const EQvError &e) {
        // roster() names every query qryRoster, and that name is what the error message ends with.
        EXPECT_TRUE(e.message().endsWith("\nDataSet: qryRoster")) << e.message().toStdString();
    }
}

TEST_F(DataSetTest, QueryValueAnswersFirstColumnOrNull)
{
    // The list binds to :a; AGE 30 is K10, whose NAME carries trailing blanks, hence the trim. No
    // matching row yields null.
    EXPECT_EQ(QueryValue(*db, "SELECT NAME FROM Roster WHERE AGE = :a", {30}).toString().trimmed(),
              "NAME10");
    EXPECT_TRUE(QueryValue(*db, "SELECT NAME FROM Roster WHERE AGE = :a", {999}).isNull());
}

TEST_F(DataSetTest, TableDatasetOrdersByItsOrderFields)
{
    TQvMSTable table;
    table.setConnection(db.get());
    table.setTableName("Roster");
    SetTableOrderFields(table, "AGE DESC");
    table.open();
    // Under AGE DESC the table opens on K35, and the post writes to that row.
    EXPECT_EQ(table.fieldByName("UNIQUEKEY").asString(), "K35");
    table.edit();
    table.fieldByName("NOTE").setAsString("top");
    table.post();
    EXPECT_EQ(stored("K35", "NOTE").toString(), "top");
}

} // namespace

namespace {

TEST_F(DataSetTest, FilterPassingNothingOnTheFirstPageStillFindsLaterRows)
{
    auto q = roster("SELECT * FROM Roster ORDER BY AGE");
    q->setPageSize(10);
    q->setFilter([](TQvDataSet &d) { return d.fieldByName("AGE").asInteger() > 50; });
    q->setFiltered(true);
    // The first fetch of ten holds ages 21 to 30, none of which pass, so opening must keep
    // fetching until K31, which becomes visible row 1.
    q->open();
    EXPECT_FALSE(q->isEmpty());
    EXPECT_FALSE(q->eof());
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(q->fieldByName("UNIQUEKEY").asString(), "K31");
    EXPECT_EQ(q->recordCount(), 5);

    // A filter passing nothing makes the dataset empty, and remove then refuses.
    q->setFilter([](TQvDataSet &) { return false; });
    EXPECT_TRUE(q->isEmpty());
    EXPECT_THROW(q->remove(), EDatabaseError);
    q->setFiltered(false);
}

TEST_F(DataSetTest, ClosingTheConnectionClosesItsDataSetsAndFreesTheirLocks)
{
    auto q = roster();
    q->open();
    q->edit();
    EXPECT_FALSE(q->lockTableName().isEmpty());
    // Closing the connection closes the dataset opened in Edit and clears its lock.
    db->close();
    EXPECT_FALSE(q->active());
    EXPECT_TRUE(q->lockTableName().isEmpty());

    auto other = temp.connect();
    auto again = other->CreateDataSet();
    again->setSQLText("SELECT * FROM Roster ORDER BY NAME");
    again->open();
    // On a new connection the same first row can be edited, showing the lock was released.
    again->edit();  // the row is free
    again->cancel();
}

} // namespace

namespace {

TEST(OutdatedQuery, QueriesStillUsingIndexOrTablePropertiesAreRefused)
{
    // design sets one outdated property, and refused says whether loaded() must throw.
    struct Case { const char *what; std::function<void(TQvMSQuery &)> design; bool refused; };
    const Case cases[] = {
        {"plain", [](TQvMSQuery &) {}, false},
        {"table name", [](TQvMSQuery &q) { q.TableName = "JBLOG"; }, true},
        {"index name", [](TQvMSQuery &q) { q.IndexName = "LNAME"; }, true},
        {"index definitions", [](TQvMSQuery &q) { q.IndexDefs << "LNAME"; }, true},
        {"no auto-loaded indexes", [](TQvMSQuery &q) { q.AutoLoadIndexDefs = false; }, true},
    };
    for (const Case &c : cases) {
        TQvMSQuery q;
        q.setObjectName("qryOld");
        c.design(q);
        if (!c.refused) {
            EXPECT_NO_THROW(q.loaded()) << c.what;
            continue;
        }
        try {
            q.loaded();
            ADD_FAILURE() << c.what;
        } catch (const EQvError &e) {
            EXPECT_EQ(e.message(), "TQvMSQuery 'qryOld' must be converted to TQvMSSearchQuery");
        }
    }
}

} // namespace

namespace {

TEST_F(DataSetTest, ValuesThatDoNotFitTheFieldAreEntryErrors)
{
    auto q = roster();
    q->open();
    q->edit();
    // Text that does not convert to the field's type raises an entry error; valid text such as 42
    // is accepted.
    EXPECT_THROW(q->fieldByName("AGE").setAsString("twenty"), EDBEditError);
    EXPECT_THROW(q->fieldByName("BOOKED").setAsString("not a date"), EDBEditError);
    q->fieldByName("AGE").setAsString("42");
    EXPECT_EQ(q->fieldByName("AGE").asInteger(), 42);
    q->cancel();
}

} // namespace

namespace {

// Installations run the embedded engine with a write-ahead log, where a
// cursor left open holds its connection on the snapshot it started with.
TEST(DataSetSnapshot, APartlyReadCursorLeavesItsConnectionCurrentAndWritable)
{
    TempDatabase temp({"PRAGMA journal_mode=WAL",
                       "CREATE TABLE Roster (UNIQUEKEY TEXT PRIMARY KEY, NAME TEXT)"});
    auto db = temp.connect();
    for (int i = 1; i <= 35; ++i)
        db->execSql("INSERT INTO Roster VALUES (:k, 'N')", {{"k", QString("K%1").arg(i)}});
    auto view = db->CreateDataSet();
    view->setSQLText("SELECT * FROM Roster ORDER BY UNIQUEKEY");
    view->setPageSize(10);
    view->open();
    // 35 rows exceed the page of ten, so the cursor is left partly read.
    ASSERT_TRUE(view->canFetchMore());

    auto other = temp.connect();
    other->execSql("INSERT INTO Roster VALUES ('K99', 'FROM ELSEWHERE')");

    auto count = db->CreateDataSet();
    count->setSQLText("SELECT COUNT(*) FROM Roster");
    count->open();
    // The count sees the row inserted on the other connection, so the open cursor has not pinned
    // db to its starting snapshot, and db can still write.
    EXPECT_EQ(count->fields(0).asInteger(), 36);
    EXPECT_NO_THROW(db->execSql("UPDATE Roster SET NAME = 'CHANGED' WHERE UNIQUEKEY = 'K1'"));
    // The open view keeps the rows it selected.
    EXPECT_EQ(view->recordCount(), 35);
}

} // namespace
