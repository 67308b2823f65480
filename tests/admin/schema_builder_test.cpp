/*
 * Drives createOrMigrateSchema against a new SQLite file that AdminConnection creates in a
 * temporary folder, covering a first build, a repeat run, migration from older definitions,
 * refusal of a newer file and rollback of a failed build. Each older version is made by copying
 * currentSchema() and removing what a later version added, building a file from it, then migrating
 * that file to the current definition. The SchemaBuilder fixture owns the connection and supplies
 * helpers for statements, single values, catalog contents and query plans. The two plan fixtures
 * derive from it and check that the log views' translated T-SQL is planned with named indexes,
 * both on an empty file and with planted planner statistics.
 */
#include "admin/adminconnection.h"
#include "admin/schemabuilder.h"
#include "db/dialect/sqlitedialect.h"
#include "db/errors.h"
#include "db/schema/catalog.h"
#include "db/schema/schemadef.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using jl::admin::AdminConnection;
using jl::admin::createOrMigrateSchema;
using jl::admin::schemaVersion;
using namespace jl::schema;

namespace {

class SchemaBuilder : public ::testing::Test
{
protected:
    // m_dir is declared before m_connection, so it exists when the file path is taken here and
    // outlives the connection on teardown.
    SchemaBuilder()
        : m_connection(std::make_unique<AdminConnection>(m_dir.filePath(QStringLiteral("t.db")),
                                                         AdminConnection::Mode::Create))
    {}

    // The tests pass this connection to createOrMigrateSchema and schemaVersion.
    jl::sqlite::SqliteConnection &db() { return m_connection->database(); }

    void exec(const QString &sql)
    {
        // ASSERT inside a helper returns only from the helper, so the test goes on but is marked
        // failed, with the statement printed.
        ASSERT_NO_THROW(m_connection->exec(sql)) << sql.toStdString();
    }

    // First column of the first row, or a null QVariant when there is no row or the statement
    // throws; a missing table therefore reads as 0 or an empty string instead of aborting the
    // test.
    QVariant scalar(const QString &sql)
    {
        try {
            const auto query = m_connection->query(sql);
            return query->next() ? query->value(0) : QVariant();
        } catch (const EDatabaseError &) {
            return {};
        }
    }

    // The engine's plan of a T-SQL statement, a line per step; the failure
    // text when it cannot be planned.
    QString planOf(const char *tsql)
    {
        // The T-SQL is first turned into SQLite text by SqliteDialect with the shared catalog, and
        // the plan is of that text.
        const SqliteDialect dialect(&Catalog::instance());
        const QString sql = dialect.translate(QString::fromLatin1(tsql));
        try {
            const auto query = m_connection->query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
            QStringList plan;
            // Column 3 of an EXPLAIN QUERY PLAN row is its detail text, such as SEARCH a USING
            // INDEX ..., which the plan tests look into.
            while (query->next())
                plan << query->text(3);
            return plan.join(QLatin1Char('\n'));
        } catch (const EDatabaseError &error) {
            // On failure the message and the translated text come back as the plan, so no expected
            // index is found and the assertion prints why.
            return error.message() + QLatin1Char('\n') + sql;
        }
    }

    // Every object of the file with its definition, in a stable order.
    QStringList objects()
    {
        QStringList list;
        // Ordered by name and carrying each object's full definition, so two snapshots are equal
        // only if nothing was added, dropped or redefined.
        const auto query = m_connection->query(
            QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
        while (query->next()) {
            list << query->text(0) + QLatin1Char(' ') + query->text(1) + QLatin1Char(' ')
                        + query->text(2);
        }
        return list;
    }

    QString indexSql(const QString &name)
    {
        // A missing index yields an empty string, because scalar returns a null value when no row
        // matches.
        return scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' "
                                     "AND name = '%1'").arg(name)).toString();
    }

    bool hasColumn(const QString &table, const QString &column)
    {
        // Column 1 of table_info is the column name; the match ignores case as the engine does.
        const auto query = m_connection->query(
            QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        while (query->next()) {
            if (query->text(1).compare(column, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<AdminConnection> m_connection;
};

// Every table made here belongs to database JAIL with primary key A, so its columns must include
// A.
Table table(const QString &name, std::vector<Column> columns, std::vector<Index> indexes = {})
{
    return Table{name, QStringLiteral("JAIL"), std::move(columns), {QStringLiteral("A")},
                 std::move(indexes)};
}

Column textColumn(const QString &name, QString defaultValue = {})
{
    // Width 10; the flag after the width is set exactly when a default is given, so
    // textColumn("C", "'x'") gives a column whose default is the SQL literal 'x'.
    return Column{name, ColumnType::Text, 10, !defaultValue.isEmpty(), defaultValue};
}

TEST_F(SchemaBuilder, NewFileGetsTheCurrentVersion)
{
    // A file with no schema yet reports version 0.
    EXPECT_EQ(schemaVersion(db()), 0);
    createOrMigrateSchema(db());
    EXPECT_EQ(schemaVersion(db()), currentSchema().version);
    // The build also leaves the file in write-ahead-log mode.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

TEST_F(SchemaBuilder, SecondRunChangesNothing)
{
    createOrMigrateSchema(db());
    const QStringList before = objects();
    createOrMigrateSchema(db());
    // Equal snapshots mean the second run created, dropped and rebuilt nothing, and it added no
    // second version row.
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SchemaVersion")).toInt(), 1);
}

TEST_F(SchemaBuilder, RestoresWhatAnOlderFileLacksAndKeepsItsRows)
{
    createOrMigrateSchema(db());
    // A row goes in before the damage so the rebuild can be seen to keep existing rows.
    exec(QStringLiteral("INSERT INTO JBLOG (JAILLOGNO, LOGCODE) VALUES ('ABC26JLG000001', 'X')"));
    exec(QStringLiteral("DROP INDEX IX_JBLOG_ActivityWindow"));
    exec(QStringLiteral("DROP VIEW JAILBOOK_JBHISTO_VIEW"));
    exec(QStringLiteral("ALTER TABLE JBLOG DROP COLUMN VIC_UPDATE"));
    exec(QStringLiteral("DROP TABLE MNI_SNAM"));

    // The rerun must put back each dropped index, view, column and table; the kept row then reads
    // 0 from the restored VIC_UPDATE.
    createOrMigrateSchema(db());

    EXPECT_TRUE(hasColumn(QStringLiteral("JBLOG"), QStringLiteral("VIC_UPDATE")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT VIC_UPDATE FROM JBLOG")).toInt(), 0);
    EXPECT_FALSE(indexSql(QStringLiteral("IX_JBLOG_ActivityWindow")).isEmpty());
    EXPECT_TRUE(hasColumn(QStringLiteral("MNI_SNAM"), QStringLiteral("STREETNAME")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM JAILBOOK_JBHISTO_VIEW")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM JBLOG")).toInt(), 1);
}

// Version 4 gave Users the lockout's counter and lock time; a version 3 file's
// users keep their rows and start unlocked with nothing counted.
TEST_F(SchemaBuilder, VersionThreeUsersGetAnEmptyLockout)
{
    // The version 3 definition is the current one without Users.FailedLogins and
    // Users.LockedUntil.
    Schema three = currentSchema();
    three.version = 3;
    for (Table &table : three.tables) {
        if (table.name != QLatin1String("Users"))
            continue;
        std::erase_if(table.columns, [](const Column &c) {
            return c.name == QLatin1String("FailedLogins")
                   || c.name == QLatin1String("LockedUntil");
        });
    }
    createOrMigrateSchema(db(), three);
    // The user is written while the file is at version 3, so the migration has to carry the row
    // over.
    exec(QStringLiteral("INSERT INTO Users (UserName, PerNo) VALUES ('JDOE', 'P1')"));
    ASSERT_FALSE(hasColumn(QStringLiteral("Users"), QStringLiteral("FailedLogins")));

    createOrMigrateSchema(db());

    EXPECT_GE(currentSchema().version, 4);
    EXPECT_EQ(schemaVersion(db()), currentSchema().version);
    EXPECT_EQ(scalar(QStringLiteral("SELECT FailedLogins FROM Users WHERE UserName = 'JDOE'"))
                  .toInt(), 0);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT LockedUntil FROM Users")).isNull());
    // A row added after migration, naming no lockout column, also reads 0 failed logins.
    exec(QStringLiteral("INSERT INTO Users (UserName) VALUES ('NEW')"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT FailedLogins FROM Users WHERE UserName = 'NEW'"))
                  .toInt(), 0);
}

// Version 5 keeps a watch's booking cell and latest check on its row; a
// version 4 file's watches get them from the rows already there, and the
// triggers keep them from then on.
TEST_F(SchemaBuilder, VersionFourWatchesGetTheirCellAndLatestCheck)
{
    // The version 4 definition has no triggers and no derived refresh, and JBWatchLog lacks
    // BookCellKey, LastCheck and every index on LastCheck.
    Schema four = currentSchema();
    four.version = 4;
    four.triggers.clear();
    four.derivedRefresh.clear();
    for (Table &table : four.tables) {
        if (table.name != QLatin1String("JBWatchLog"))
            continue;
        std::erase_if(table.columns, [](const Column &c) {
            return c.name == QLatin1String("BookCellKey") || c.name == QLatin1String("LastCheck");
        });
        std::erase_if(table.indexes, [](const Index &i) {
            return i.columns.contains(QStringLiteral("LastCheck"));
        });
    }
    createOrMigrateSchema(db(), four);
    exec(QStringLiteral("INSERT INTO JAILBOOK (BOOKNO, CELLKEY) VALUES ('B1', 'C1'), "
                        "('B2', 'C2')"));
    // W2's BookNo 'b2 ' differs from B2 in case and by a trailing space; W3 names no booking.
    exec(QStringLiteral("INSERT INTO JBWatchLog (UniqueKey, BookNo) VALUES ('W1', 'B1'), "
                        "('W2', 'b2 '), ('W3', 'GONE')"));
    // Entry 2 uses lower-case 'w1', entry 3 has no occurrence time and entry 4 belongs to no
    // watch.
    exec(QStringLiteral("INSERT INTO JBLOG (JAILLOGNO, OccurrenceDateTime, WatchLogFKey) VALUES "
                        "('1', 100.5, 'W1'), ('2', 100.75, 'w1'), ('3', NULL, 'W2'), "
                        "('4', 200, '')"));

    createOrMigrateSchema(db());

    EXPECT_EQ(schemaVersion(db()), currentSchema().version);
    EXPECT_TRUE(jl::admin::missingSchemaObjects(db()).isEmpty());
    auto derived = [&](const char *watch) {
        return scalar(QStringLiteral("SELECT COALESCE(BookCellKey, '-') || '/' || "
                                     "COALESCE(LastCheck, '-') FROM JBWatchLog "
                                     "WHERE UniqueKey = '%1'").arg(QLatin1String(watch)))
            .toString();
    };
    // W1 takes C1 from B1 and the later of 100.5 and 100.75, so the lower-case 'w1' entry counts;
    // W2 still finds B2's cell C2 but its only entry has no time; W3 gets neither.
    EXPECT_EQ(derived("W1"), QStringLiteral("C1/100.75"));
    EXPECT_EQ(derived("W2"), QStringLiteral("C2/-"));
    EXPECT_EQ(derived("W3"), QStringLiteral("-/-"));

    // From here the triggers keep the values: entry 3's new time becomes W2's latest check, B1's
    // move to C9 reaches W1, and deleting entry 2 drops W1's latest back to 100.5.
    exec(QStringLiteral("UPDATE JBLOG SET OccurrenceDateTime = 101.25 WHERE JAILLOGNO = '3'"));
    exec(QStringLiteral("UPDATE JAILBOOK SET CELLKEY = 'C9' WHERE BOOKNO = 'B1'"));
    exec(QStringLiteral("DELETE FROM JBLOG WHERE JAILLOGNO = '2'"));
    EXPECT_EQ(derived("W1"), QStringLiteral("C9/100.5"));
    EXPECT_EQ(derived("W2"), QStringLiteral("C2/101.25"));
}

// Version 6 added the name search's index of bookings and history, and put
// the supervisor flag and log number into the activity index; a version 5
// file gets them, its rows found as before.
TEST_F(SchemaBuilder, VersionFiveIndexesGetTheirNewColumns)
{
    // Each case names an index of the current definition, its columns at version 5 and the columns
    // appended since.
    const struct
    {
        const char *index;
        QStringList before; // the index of version 5; empty: none
        QStringList added;
    } cases[] = {
        {"IX_JAILBOOK_NameSearch", {}, {"LNAME", "FNAME", "MNAME", "BOOKNO"}},
        {"IX_JBHISTO_NameSearch", {}, {"LNAME", "FNAME", "MNAME", "BOOKNO"}},
        {"IX_JBLOG_ActivityLog", {"FACICODE", "DOORMSCODE", "EntryDateTime"},
         {"SupervisorLog", "JAILLOGNO"}},
    };
    Schema five = currentSchema();
    five.version = 5;
    for (Table &table : five.tables) {
        for (const auto &c : cases) {
            // Tables without the case's index are skipped; an index new since version 5 is
            // removed, a changed one gets its version 5 columns back.
            const auto it = std::find_if(table.indexes.begin(), table.indexes.end(),
                                         [&](const Index &i) { return i.name == c.index; });
            if (it == table.indexes.end())
                continue;
            if (c.before.isEmpty())
                table.indexes.erase(it);
            else
                it->columns = c.before;
        }
    }
    createOrMigrateSchema(db(), five);
    exec(QStringLiteral("INSERT INTO JAILBOOK (BOOKNO, LNAME) VALUES ('B1', 'SMITH'), "
                        "('B2', 'JONES')"));
    exec(QStringLiteral("INSERT INTO JBHISTO (BOOKNO, LNAME) VALUES ('H1', 'smithers')"));
    exec(QStringLiteral("INSERT INTO JBLOG (JAILLOGNO, FACICODE, DOORMSCODE, EntryDateTime) "
                        "VALUES ('1', 'F', 'A', 10), ('2', 'F', 'A', 20)"));
    // Before migrating, no index holds its last added column; a missing index gives an empty text,
    // which passes as well.
    for (const auto &c : cases)
        ASSERT_FALSE(indexSql(QLatin1String(c.index)).contains(c.added.last())) << c.index;

    createOrMigrateSchema(db());

    EXPECT_EQ(schemaVersion(db()), currentSchema().version);
    for (const auto &c : cases) {
        const QString sql = indexSql(QLatin1String(c.index));
        // After migrating, each index text must name every old and new column in double quotes.
        for (const QString &column : c.before + c.added)
            EXPECT_TRUE(sql.contains(QLatin1Char('"') + column + QLatin1Char('"')))
                << c.index << " lacks " << column.toStdString() << ": " << sql.toStdString();
    }
    // The rows written at version 5 are still found: the prefix matches SMITH in the bookings and
    // smithers in the history, giving B1,H1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(BOOKNO) FROM (SELECT BOOKNO FROM "
                                    "JAILBOOK WHERE LNAME LIKE 'smi%' UNION ALL SELECT BOOKNO "
                                    "FROM JBHISTO WHERE LNAME LIKE 'SMI%' ORDER BY 1)"))
                  .toString(),
              QStringLiteral("B1,H1"));
    // 'f' and 'a' match the stored F and A, and rows inserted without a watch key match
    // WatchLogFKey = '', so both come back newest first as 2,1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(JAILLOGNO) FROM (SELECT JAILLOGNO "
                                    "FROM JBLOG WHERE FACICODE = 'f' AND DOORMSCODE = 'a' AND "
                                    "WatchLogFKey = '' ORDER BY EntryDateTime DESC)"))
                  .toString(),
              QStringLiteral("2,1"));
}

TEST_F(SchemaBuilder, MigratesToANewerDefinition)
{
    // Version 1 has table T with columns A and B, an index on B and a view over A.
    Schema older;
    older.version = 1;
    older.tables = {table(QStringLiteral("T"),
                          {textColumn(QStringLiteral("A")), textColumn(QStringLiteral("B"))},
                          {Index{QStringLiteral("IX_T_B"), {QStringLiteral("B")}, false, {}, {}}})};
    older.views = {View{QStringLiteral("V"), QStringLiteral("JAIL"),
                        QStringLiteral("SELECT A FROM T"), {}}};
    createOrMigrateSchema(db(), older);
    exec(QStringLiteral("INSERT INTO T (A, B) VALUES ('a', 'b')"));

    // Version 2 adds column C with default 'x', widens IX_T_B to B and C, adds the unique IX_T_C
    // and shows C in the view.
    Schema newer = older;
    newer.version = 2;
    newer.tables[0].columns.push_back(textColumn(QStringLiteral("C"), QStringLiteral("'x'")));
    newer.tables[0].indexes = {
        Index{QStringLiteral("IX_T_B"), {QStringLiteral("B"), QStringLiteral("C")}, false, {}, {}},
        Index{QStringLiteral("IX_T_C"), {QStringLiteral("C")}, true, {}, {}},
    };
    newer.views[0].selectTsql = QStringLiteral("SELECT A, C FROM T");
    createOrMigrateSchema(db(), newer);

    EXPECT_EQ(schemaVersion(db()), 2);
    // The row written at version 1 reads x for C through the rebuilt view, so the added column
    // took its default.
    EXPECT_EQ(scalar(QStringLiteral("SELECT C FROM V WHERE A = 'a'")).toString(),
              QStringLiteral("x"));
    EXPECT_TRUE(indexSql(QStringLiteral("IX_T_B")).contains(QStringLiteral("\"C\"")));
    EXPECT_TRUE(indexSql(QStringLiteral("IX_T_C")).startsWith(QStringLiteral("CREATE UNIQUE")));
}

TEST_F(SchemaBuilder, RefusesAFileOfANewerProgram)
{
    createOrMigrateSchema(db());
    // A second version row of 99 makes the file look newer than the definition; the run must throw
    // and name that version.
    exec(QStringLiteral("INSERT INTO SchemaVersion (Version) VALUES (99)"));
    try {
        createOrMigrateSchema(db());
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("99"))) << e.what();
    }
}

TEST_F(SchemaBuilder, FailedMigrationLeavesTheFileAsItWas)
{
    Schema broken;
    broken.version = 1;
    broken.tables = {table(QStringLiteral("T"), {textColumn(QStringLiteral("A"))})};
    // The view's statement ends in an unclosed parenthesis, so the build fails after T could
    // already have been made.
    broken.views = {View{QStringLiteral("V"), QStringLiteral("JAIL"),
                         QStringLiteral("SELECT A FROM T WHERE ("), {}}};
    EXPECT_THROW(createOrMigrateSchema(db(), broken), EDatabaseError);
    // Neither table T nor any version remains, so the failed build is undone as a whole.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'T'"))
                  .toInt(), 0);
    EXPECT_EQ(schemaVersion(db()), 0);
}

// The statements of the log views, as the program writes them, must find
// their indexes; a change of schema or translation that loses one shows here.
struct PlanCase
{
    // Names the test case.
    const char *name;
    // The statement as the program sends it, before translation.
    const char *tsql;
    // Text the joined plan must contain: an index name or a longer piece of a plan line.
    const char *index;
};

// Lets gtest print a failing case by its name.
void PrintTo(const PlanCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each entry pairs a log view statement with the index its plan must name.
const PlanCase kPlans[] = {
    {"ActivityDay",
     "SELECT TOP 1000 JAILLOGNO, EntryDateTime FROM JBLOG (ReadUncommitted) WHERE 1 = 1 "
     "AND WatchLogFKey = '' AND ((SupervisorLog = 0) or (SupervisorLog is null)) "
     "AND DOORMSCODE = 'A' AND FACICODE = 'F' "
     "AND (dbo.JustTheDate(DATE) + dbo.JustTheTime(TIME)) >= GETDATE() - 1 "
     "ORDER BY EntryDateTime DESC",
     "IX_JBLOG_ActivityWindow"},
    {"ActivityAll",
     "SELECT TOP 1000 JAILLOGNO, EntryDateTime FROM JBLOG (ReadUncommitted) WHERE 1 = 1 "
     "AND WatchLogFKey = '' AND ((SupervisorLog = 0) or (SupervisorLog is null)) "
     "AND DOORMSCODE = 'A' AND FACICODE = 'F' ORDER BY EntryDateTime DESC",
     "IX_JBLOG_ActivityLog"},
    {"SupervisorDay",
     "SELECT JAILLOGNO FROM JBLOG (ReadUncommitted) WHERE 1 = 1 AND WatchLogFKey = '' "
     "AND (SupervisorLog = 1) AND FACICODE = 'F' "
     "AND (dbo.JustTheDate(DATE) + dbo.JustTheTime(TIME)) >= GETDATE() - 1 "
     "ORDER BY EntryDateTime DESC",
     "IX_JBLOG_SupervisorWindow"},
    {"SupervisorAll",
     "SELECT TOP 1000 JAILLOGNO FROM JBLOG (ReadUncommitted) WHERE 1 = 1 "
     "AND WatchLogFKey = '' AND (SupervisorLog = 1) AND FACICODE = 'F' "
     "ORDER BY EntryDateTime DESC",
     "IX_JBLOG_SupervisorLog"},
    {"EntriesOfAWatch",
     "SELECT JAILLOGNO FROM JBLOG a (ReadUncommitted) WHERE WatchLogFKey = 'K' "
     "AND WatchLogFKey <> '' AND (dbo.JustTheDate(DATE) + dbo.JustTheTime(TIME)) >= GETDATE() - .5 "
     "ORDER BY EntryDateTime DESC",
     "IX_JBLOG_Watch"},
    {"LatestChecks",
     "SELECT WatchLogFKey, MAX(OccurrenceDateTime) AS LastEntry FROM JBLOG (readuncommitted) "
     "WHERE OccurrenceDateTime IS NOT NULL AND WatchLogFKey <> '' GROUP BY WatchLogFKey",
     "IX_JBLOG_WatchChecks"},
    {"HeadCount",
     "SELECT top 1 runningcount FROM JBLOG  (READUNCOMMITTED)  where FACICODE = 'F' "
     "AND DOORMSCODE = 'A'  order by EntryDateTime desc",
     "IX_JBLOG_DormEntry"},
};

// With statistics the engine materialises the bookings view for this join
// whichever index it takes, so it is held to its index without them only.
const PlanCase kLinkPlans[] = {
    {"LinkedInmates",
     "SELECT X.BOOKNO, U.LNAME FROM JL_JB_XREF X (READUNCOMMITTED), "
     "JAILBOOK_JBHISTO_VIEW U (READUNCOMMITTED) WHERE X.BOOKNO = U.BOOKNO "
     "AND X.JAILOGNO = 'N' ORDER BY U.LNAME, U.FNAME, U.MNAME",
     "IX_JL_JB_XREF_JAILOGNO"},
};

// Plans are taken on a freshly built file that holds no rows.
class LogViewPlans : public SchemaBuilder, public ::testing::WithParamInterface<PlanCase>
{};

TEST_P(LogViewPlans, UseTheirIndex)
{
    createOrMigrateSchema(db());
    const QString plan = planOf(GetParam().tsql);
    EXPECT_TRUE(plan.contains(QLatin1String(GetParam().index))) << plan.toStdString();
}

// Each case's name becomes its test name, so a failure points at its statement.
INSTANTIATE_TEST_SUITE_P(Statements, LogViewPlans, ::testing::ValuesIn(kPlans),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Links, LogViewPlans, ::testing::ValuesIn(kLinkPlans),
                         [](const auto &info) { return std::string(info.param.name); });

// The statistics ANALYZE writes for a jail of a million entries, 200,000
// bookings and 5,000 open watches. Their averages hide how skewed the log is
// (seven in ten entries have the empty watch key; a day is a sliver of years),
// so the plans must hold with them as well as without any.
const char *const kLargeJailStatistics[][3] = {
    {"CFGCELL", "IX_CFGCELL_Dorm", "94 47 11 1"},
    {"CFGCELL", "sqlite_autoindex_CFGCELL_1", "94 1"},
    {"CFGDORMS", "IX_CFGDORMS_DORMCODE", "9 1"},
    {"CFGDORMS", "sqlite_autoindex_CFGDORMS_1", "9 5 1"},
    {"CfgWatchType", "sqlite_autoindex_CfgWatchType_1", "4 1"},
    {"JAILBOOK", "IX_JAILBOOK_CELLKEY", "200000 2106"},
    {"JAILBOOK", "IX_JAILBOOK_FACICODE", "200000 100000"},
    {"JAILBOOK", "IX_JAILBOOK_FNAME", "200000 1220"},
    {"JAILBOOK", "IX_JAILBOOK_LNAME", "200000 834 6 1"},
    {"JAILBOOK", "IX_JAILBOOK_MNAME", "200000 1048"},
    {"JAILBOOK", "IX_JAILBOOK_Placement", "200000 1 1 1"},
    {"JAILBOOK", "IX_JAILBOOK_TVRAID", "200000 1"},
    {"JAILBOOK", "IX_JAILBOOK_UNIQUEKEY", "200000 1"},
    {"JAILBOOK", "sqlite_autoindex_JAILBOOK_1", "200000 1"},
    {"JBHISTO", "IX_JBHISTO_LNAME", "66666 278 3 1"},
    {"JBHISTO", "sqlite_autoindex_JBHISTO_1", "66666 1"},
    {"JBLOG", "IX_JBLOG_ActivityLog", "700000 350000 77778 1"},
    {"JBLOG", "IX_JBLOG_ActivityByNumber", "700000 350000 77778 1"},
    {"JBLOG", "IX_JBLOG_ActivityWindow", "700000 350000 77778 1"},
    {"JBLOG", "IX_JBLOG_DateTime", "1000000 300 2"},
    {"JBLOG", "IX_JBLOG_DormEntry", "1000000 500000 111112 1"},
    {"JBLOG", "IX_JBLOG_EntryDateTime", "1000000 2"},
    {"JBLOG", "IX_JBLOG_LOGCODE", "1000000 55556"},
    {"JBLOG", "IX_JBLOG_PERNO", "1000000 83334"},
    {"JBLOG", "IX_JBLOG_SupervisorLog", "700000 350000 175000 1"},
    {"JBLOG", "IX_JBLOG_SupervisorByNumber", "700000 350000 175000 1"},
    {"JBLOG", "IX_JBLOG_SupervisorWindow", "700000 350000 175000 1"},
    {"JBLOG", "IX_JBLOG_UNIQUEKEY", "1000000 1"},
    {"JBLOG", "IX_JBLOG_Watch", "300000 45 1"},
    {"JBLOG", "IX_JBLOG_WatchChecks", "300000 45 1"},
    {"JBLOG", "sqlite_autoindex_JBLOG_1", "1000000 1"},
    {"JBWatchLog", "IX_JBWatchLog_BookNo", "6750 1"},
    {"JBWatchLog", "IX_JBWatchLog_Open", "6750 3375 2250 1"},
    {"JBWatchLog", "sqlite_autoindex_JBWatchLog_1", "6750 1"},
    {"JL_JB_XREF", "IX_JL_JB_XREF_BOOKNO", "226096 4 1"},
    {"JL_JB_XREF", "IX_JL_JB_XREF_JAILOGNO", "226096 2 1"},
    {"JL_JB_XREF", "IX_JL_JB_XREF_MNINO", "226096 4"},
    {"JL_JB_XREF", "sqlite_autoindex_JL_JB_XREF_1", "226096 1"},
};

// The search frame's inmate name search on the activity view, as it builds it.
const char *const kNameSearch =
    "SELECT TOP 1000 JAILLOGNO FROM JBLOG a (ReadUncommitted) WHERE "
    "((JailLogNo = ANY (SELECT JailogNo FROM (SELECT x.JailogNo, b.BookNo, b.LName, b.FName, "
    "b.MName FROM JailBook b, JL_JB_XRef x (readuncommitted) WHERE b.BookNo = x.BookNo UNION "
    "SELECT x.JailogNo, bh.BookNo, bh.LName, bh.FName, bh.MName FROM JBHisto bh, JL_JB_XREF x "
    "(readuncommitted) WHERE bh.BookNo = X.BookNo) a WHERE ((LName LIKE 'SMI%'))))) "
    "AND WatchLogFKey = '' AND ((SupervisorLog = 0) or (SupervisorLog is null)) "
    "AND DOORMSCODE = 'A' AND FACICODE = 'F' ORDER BY EntryDateTime DESC";

const PlanCase kLargeJailPlans[] = {
    // The entry numbers of the inmates found are few: look them up, do not
    // read the dorm's whole log.
    {"NameSearchInADorm", kNameSearch,
     // by its key or by the dorm's index of numbers, one entry per number found
     "JAILLOGNO=?)"},
    // The bookings of a name prefix and their numbers come from the name index
    // alone, in the current bookings and in the history.
    {"NameSearchBookings", kNameSearch, "SEARCH b USING COVERING INDEX IX_JAILBOOK_NameSearch"},
    {"NameSearchHistory", kNameSearch, "SEARCH bh USING COVERING INDEX IX_JBHISTO_NameSearch"},
    // The grids' first order, log number newest first: read in index order, no sort.
    {"ActivityAllByNumber",
     "SELECT TOP 1000 JAILLOGNO FROM JBLOG a (ReadUncommitted) WHERE 1 = 1 "
     "AND WatchLogFKey = '' AND ((SupervisorLog = 0) or (SupervisorLog is null)) "
     "AND DOORMSCODE = 'A' AND FACICODE = 'F' ORDER BY JAILLOGNO DESC",
     "SEARCH a USING INDEX IX_JBLOG_ActivityByNumber (FACICODE=? AND DOORMSCODE=?)"},
    {"SupervisorAllByNumber",
     "SELECT TOP 1000 JAILLOGNO FROM JBLOG a (ReadUncommitted) WHERE 1 = 1 "
     "AND WatchLogFKey = '' AND (SupervisorLog = 1) AND FACICODE = 'F' "
     "ORDER BY JAILLOGNO DESC",
     "SEARCH a USING INDEX IX_JBLOG_SupervisorByNumber (FACICODE=? AND SupervisorLog=?)"},
    // The dorm's bookings are found from the index of their cells, not row by row.
    {"WatchList",
     "SELECT w.UniqueKey, b.LName, cd.DormDesc FROM JBWatchLog w (readuncommitted) "
     "JOIN JailBook b (readuncommitted) ON w.BookNo = b.BookNo "
     "JOIN CfgCell cc (readuncommitted) ON b.CellKey = cc.CellKey "
     "JOIN CfgDorms cd (readuncommitted) ON cc.DormCode = cd.DormCode and "
     "cc.FacilityId = cd.FacilityId WHERE 1 = 1 AND Complete = 0 AND Suspend = 0 "
     "AND cd.DormCode = 'A' AND b.FaciCode = 'F'",
     "SEARCH b USING INDEX IX_JAILBOOK_Assigned (CELLKEY=? AND FACICODE=?)"},
};

// The same check, after planting the statistics of a large jail.
class LargeJailPlans : public SchemaBuilder, public ::testing::WithParamInterface<PlanCase>
{};

TEST_P(LargeJailPlans, UseTheirIndex)
{
    createOrMigrateSchema(db());
    // Emptying the table first leaves the planted rows as the only statistics.
    exec(QStringLiteral("DELETE FROM sqlite_stat1"));
    for (const auto &row : kLargeJailStatistics) {
        // Each stat is a row count, then the average rows per distinct prefix of the index key:
        // "200000 834 6 1" for IX_JAILBOOK_LNAME means 200,000 rows, about 834 per first key
        // value, 6 per first two, 1 per full key.
        exec(QStringLiteral("INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES ('%1', '%2', '%3')")
                 .arg(QLatin1String(row[0]), QLatin1String(row[1]), QLatin1String(row[2])));
    }
    // Naming only the schema table leaves the planted rows for the user tables in place.
    exec(QStringLiteral("ANALYZE sqlite_master"));  // loads the statistics written
    const QString plan = planOf(GetParam().tsql);
    EXPECT_TRUE(plan.contains(QLatin1String(GetParam().index))) << plan.toStdString();
}

INSTANTIATE_TEST_SUITE_P(LogViews, LargeJailPlans, ::testing::ValuesIn(kPlans),
                         [](const auto &info) { return std::string(info.param.name); });
// Both the log views' statements and the searches run under these statistics; the link statement
// has no case in this fixture.
INSTANTIATE_TEST_SUITE_P(Searches, LargeJailPlans, ::testing::ValuesIn(kLargeJailPlans),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SchemaBuilder, WritesThePlannerStatistics)
{
    // The first run builds on an empty file; the rows go in before the second run.
    createOrMigrateSchema(db());
    exec(QStringLiteral("INSERT INTO JAILBOOK (BOOKNO, LNAME, FACICODE) VALUES "
                        "('B1', 'SMITH', 'F'), ('B2', 'SMITH', 'F'), ('B3', 'JONES', 'F')"));
    createOrMigrateSchema(db());
    // Three rows with two distinct last names average 3 / 2 = 1.5 rows per name, which the engine
    // rounds up to 2, hence the 2 after the row count 3.
    EXPECT_EQ(scalar(QStringLiteral("SELECT stat FROM sqlite_stat1 "
                                    "WHERE idx = 'IX_JAILBOOK_LNAME'")).toString(),
              QStringLiteral("3 2 2 2"));
}

} // namespace
