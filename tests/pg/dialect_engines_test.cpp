// The same T-SQL on both engines: the embedded one (in memory, its server
// functions installed) and a real PostgreSQL server with support.sql, over
// the same rows. What comes back must be the same.

#include "support/pgcluster.h"
#include "support/pgsession.h"
#include "support/testschema.h"

#include "db/backends/sqlite/sqliteconnection.h"
#include "db/dialect/postgresdialect.h"
#include "db/dialect/sqlitedialect.h"
#include "db/errors.h"
#include "db/schema/catalog.h"
#include "db/serialdate.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>

namespace {

using jl::schema::ColumnType;

// The catalog both dialects get: the two tables under their T-SQL names, with text lengths. The
// embedded and server tables below are made to match it.
jl::schema::Schema testSchema()
{
    jl::schema::Table people;
    people.name = QStringLiteral("PEOPLE");
    people.columns = {column("PERSONID", ColumnType::Integer),
                      column("LNAME", ColumnType::Text, 30),
                      column("FNAME", ColumnType::Text, 30),
                      column("DOB", ColumnType::DateTime),
                      column("ACTIVE", ColumnType::Bit),
                      column("NOTES", ColumnType::Memo)};
    jl::schema::Table entries;
    entries.name = QStringLiteral("ENTRIES");
    entries.columns = {column("ENTRYNO", ColumnType::Integer),
                       column("ENTRYDATETIME", ColumnType::DateTime),
                       column("OFFICER", ColumnType::Text, 20)};
    jl::schema::Schema schema;
    schema.tables = {people, entries};
    return schema;
}

// Embedded tables keep datetimes as REAL serial days and bit as INTEGER, with text under the
// TSQL_CI collation.
const char *const kSqliteTables[] = {
    "CREATE TABLE people (personid INTEGER, lname TEXT COLLATE TSQL_CI, "
    "fname TEXT COLLATE TSQL_CI, dob REAL, active INTEGER, notes TEXT COLLATE TSQL_CI)",
    "CREATE TABLE entries (entryno INTEGER, entrydatetime REAL, officer TEXT COLLATE TSQL_CI)",
};

// Server tables in the jaillog schema, with real types. people_lname is an index on an expression,
// tsql_ci(lname) under the C collation. A translated comparison can use it only when it produces
// that same expression, and the index tests check that it does.
const char *const kPostgresTables[] = {
    "CREATE TABLE jaillog.people (personid integer, lname varchar(30), fname varchar(30), "
    "dob timestamp(3), active smallint, notes text)",
    "CREATE INDEX people_lname ON jaillog.people ((tsql_ci(lname) COLLATE \"C\"))",
    "CREATE TABLE jaillog.entries (entryno integer, entrydatetime timestamp(3), "
    "officer varchar(20))",
    "CREATE INDEX entries_entrydatetime ON jaillog.entries (entrydatetime)",
};

struct Person
{
    int id;
    const char *lname;
    const char *fname;
    QDateTime dob;
    // nullptr stores NULL in Notes.
    const char *notes;
};

// Builds a QDateTime in local time, with no zone given.
QDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms));
}

// Month and year ends, a leap day, the night clocks change, names that fold
// beyond ASCII and differ only in case or trailing blanks.
const std::vector<Person> &people()
{
    // The three Smith spellings are ids 1 to 3, so a match on smith that ignores case and trailing
    // blanks finds 3 rows. Id 4 has the first name smith, and id 14 has an empty last name.
    static const std::vector<Person> list = {
        {1, "Smith", "Anna", at(2024, 1, 31, 23, 59, 59, 997), "first"},
        {2, "SMITH  ", "bob", at(2024, 2, 29, 12, 0), nullptr},
        {3, "smith", "Carl", at(2026, 3, 8, 2, 30), "x"},
        {4, "Jones", "smith", at(2025, 12, 31, 18, 45, 30, 500), nullptr},
        {5, "O'Brien", "Dee", at(1899, 12, 31, 6, 0), "o'b"},
        {6, "Émile", "eve", at(2026, 10, 25, 1, 30), "é"},
        {7, "émile", "Fay", at(2000, 1, 1), nullptr},
        {8, "Łukasz", "Gus", at(2026, 12, 16, 14, 5), "50% off"},
        {9, "Ashcraft", "Hal", at(1970, 6, 15, 9, 15), "a_b"},
        {10, "Tymczak", "Ivy", at(2023, 11, 30, 23, 0), nullptr},
        {11, "Pfister", "Jo", at(2026, 2, 28, 0, 0), "[x]"},
        {12, "Zed", "Kim", at(2021, 7, 4, 12, 0), nullptr},
        {13, "ßtraße", "Lou", at(2019, 5, 5, 5, 5, 5, 5), nullptr},
        {14, "", "Max", at(2001, 9, 9, 1, 46, 40), nullptr},
        {15, "123abc", "Ned", at(2012, 12, 21, 11, 11), nullptr},
    };
    return list;
}

// Datetimes of both engines as serial days; numbers as doubles.
QVariant comparable(const QVariant &v)
{
    // A null on either side becomes an invalid QVariant, and datetimes become serial days. Every
    // integer or double becomes a double, so the embedded 7 and the server's 7.0 compare equal.
    // Everything else compares as text.
    if (v.isNull())
        return QVariant();
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return jl::serialdate::fromDateTime(v.toDateTime());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return v.toString();
    }
}

// Formats rows for failure output, one per line, with cells joined by " | " and NULL written out.
QString show(const QList<QVariantList> &rows)
{
    QStringList lines;
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        lines << cells.join(QLatin1String(" | "));
    }
    return lines.join(QLatin1Char('\n'));
}

// Rows must agree in number, in order and in width.
bool same(const QList<QVariantList> &a, const QList<QVariantList> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return false;
        for (qsizetype c = 0; c < a[r].size(); ++c) {
            // Both cells pass through comparable first. Values that are not both doubles must be
            // equal as QVariants, for example text against text.
            const QVariant x = comparable(a[r][c]);
            const QVariant y = comparable(b[r][c]);
            if (x.isNull() != y.isNull())
                return false;
            // The allowance of 5e-9 is about 0.43 ms. Datetimes a millisecond apart fail, while
            // smaller rounding differences pass. Ordinary numbers get the same allowance.
            if (x.metaType().id() == QMetaType::Double
                && y.metaType().id() == QMetaType::Double) {
                // Serial days: a millisecond is 1.16e-8 of a day.
                if (std::abs(x.toDouble() - y.toDouble()) > 5e-9)
                    return false;
            } else if (x != y) {
                return false;
            }
        }
    }
    return true;
}

class DialectEngines : public ::testing::Test
{
protected:
    // One database serves the whole suite. Support and tables are installed once, and each test's
    // rows live only inside that test's own transaction.
    static void SetUpTestSuite()
    {
        s_database = std::make_unique<pgtest::ScopedDatabase>();
        PgSession admin(s_database->conninfo());
        admin.installSupport();
        for (const char *sql : kPostgresTables)
            admin.exec(QString::fromUtf8(sql));
    }
    static void TearDownTestSuite() { s_database.reset(); }

    // Each test gets a new in-memory embedded database. It is given the server functions, the
    // fixed clock and the catalog before its tables are made.
    void SetUp() override
    {
        m_sqlite = std::make_unique<jl::sqlite::SqliteConnection>(
            QStringLiteral(":memory:"), jl::sqlite::SqliteConnection::Mode::Create);
        registerSqliteFunctions(m_sqlite->handle(), &m_clock, &m_catalog);
        for (const char *sql : kSqliteTables)
            m_sqlite->prepare(QString::fromUtf8(sql))->run();
        pg = std::make_unique<PgSession>(s_database->conninfo());
        // Everything on the server from here to TearDown runs inside this transaction and is
        // rolled back, so each test starts from the same fifteen rows.
        pg->exec(QStringLiteral("BEGIN"));
        for (const Person &p : people()) {
            // Active is true for odd ids, so 8 of the 15 people start active.
            const QVariantHash values = {
                {QStringLiteral("Id"), p.id},
                {QStringLiteral("LName"), QString::fromUtf8(p.lname)},
                {QStringLiteral("FName"), QString::fromUtf8(p.fname)},
                {QStringLiteral("Dob"), p.dob},
                {QStringLiteral("Active"), p.id % 2 == 1},
                {QStringLiteral("Notes"),
                 p.notes ? QVariant(QString::fromUtf8(p.notes)) : QVariant()}};
            // The same T-SQL goes to both engines. The schema-qualified dbo.People and the fully
            // bracketed [JAIL].[dbo].[Entries] must both translate to the test tables.
            both(QStringLiteral("INSERT INTO dbo.People (PersonId, LName, FName, DOB, Active, "
                                "Notes) VALUES (:Id, :LName, :FName, :Dob, :Active, :Notes)"),
                 values);
            // Entries reuse each person's id, birth datetime and first name as the entry number,
            // date and officer.
            both(QStringLiteral("INSERT INTO [JAIL].[dbo].[Entries] (EntryNo, EntryDateTime, "
                                "Officer) VALUES (:Id, :Dob, :FName)"),
                 values);
        }
    }

    void TearDown() override
    {
        // pg is null when SetUp failed before it was made, and then there is nothing to roll back.
        if (pg)
            pg->exec(QStringLiteral("ROLLBACK"));
    }

    QList<QVariantList> onSqlite(const QString &tsql, const QVariantHash &params = {})
    {
        QList<QVariantList> result;
        // A batch may translate to several statements. Each runs in turn, and only the last one's
        // rows are returned, which is what a SELECT after an UPDATE needs.
        for (const QString &sql : m_sqliteDialect.translateBatch(tsql)) {
            const auto query = m_sqlite->prepare(sql);
            // Placeholders are bound by exact name from params. One with no value there stays
            // unbound.
            for (int i = 1; i <= query->parameterCount(); ++i) {
                const QString name = query->parameterName(i);
                for (auto it = params.begin(); it != params.end(); ++it) {
                    if (it.key() == name)
                        query->bind(i, m_sqliteDialect.toBackend(it.value()));
                }
            }
            query->run();
            result.clear();
            while (query->next()) {
                QVariantList row;
                for (int c = 0; c < query->columnCount(); ++c)
                    row << query->value(c);
                result << row;
            }
        }
        return result;
    }

    QList<QVariantList> onPostgres(const QString &tsql, const QVariantHash &params = {})
    {
        return runTsqlOnPostgres(*pg, postgres, tsql, params);
    }

    // Runs the statement on both engines and drops the rows. It is used to load data.
    void both(const QString &tsql, const QVariantHash &params = {})
    {
        onSqlite(tsql, params);
        onPostgres(tsql, params);
    }

    // The statement on both engines; datetimes come back from the embedded
    // engine as serial days, so columns listed are compared as such.
    void expectSame(const QString &tsql, const QVariantHash &params = {})
    {
        SCOPED_TRACE(tsql.toStdString());
        QList<QVariantList> lite;
        QList<QVariantList> server;
        // The first engine to throw is named and the comparison is skipped. A server failure also
        // prints the translated text.
        try {
            lite = onSqlite(tsql, params);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "embedded: " << e.what();
            return;
        }
        try {
            server = onPostgres(tsql, params);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "server: " << e.what() << "\n"
                          << postgres.translate(tsql).toStdString();
            return;
        }
        EXPECT_TRUE(same(lite, server)) << "embedded:\n" << show(lite).toStdString()
                                        << "\nserver:\n" << show(server).toStdString()
                                        << "\n" << postgres.translate(tsql).toStdString();
    }

    QStringList plan(const QString &tsql, const QVariantHash &params = {})
    {
        // SET LOCAL lasts until the test's transaction ends. With sequential scans discouraged,
        // the planner picks an index whenever one can serve the condition, which on fifteen rows
        // it otherwise might not do.
        pg->exec(QStringLiteral("SET LOCAL enable_seqscan = off"));
        const auto statements = postgres.translateStatements(tsql);
        // Only a T-SQL statement that translates to a single statement can be explained.
        EXPECT_EQ(statements.size(), 1u);
        QVariantList values;
        // Values are bound in the order the translated statement lists its parameter names. A name
        // that params lacks binds an invalid QVariant.
        for (const QString &name : statements.front().parameters)
            values << postgres.toBackend(params.value(name));
        // EXPLAIN gives one plan line per row, in its first column.
        const auto rows = pg->query(QStringLiteral("EXPLAIN ") + statements.front().sql, values);
        QStringList lines;
        for (const QVariantList &row : rows)
            lines << row.first().toString();
        return lines;
    }

    static inline std::unique_ptr<pgtest::ScopedDatabase> s_database;
    // Members are built in declaration order: m_schema before the catalog built from it, and the
    // catalog before both dialects that point to it.
    const jl::schema::Schema m_schema = testSchema();
    const jl::schema::Catalog m_catalog{m_schema};
    // The fixed moment given as the clock to the embedded engine's functions.
    ServerClock m_clock = [] { return at(2026, 12, 16, 14, 5); };
    const SqliteDialect m_sqliteDialect{&m_catalog};
    const PostgresDialect postgres{&m_catalog};
    std::unique_ptr<jl::sqlite::SqliteConnection> m_sqlite;
    std::unique_ptr<PgSession> pg;
};

TEST_F(DialectEngines, DatetimeArithmetic)
{
    // Numbers added to and subtracted from datetimes, including fractions of a day, and string
    // literals used as datetimes must give the same serial days on both engines.
    const char *const statements[] = {
        "SELECT PersonId, DOB + 1, DOB - 0.5, DOB - 2, 1 + DOB, DOB + 2 * 0.25 FROM People "
        "ORDER BY PersonId",
        "SELECT JustTheDate(DOB) + JustTheTime(DOB), JustTheTime(DOB) - 2, JustTheDate(DOB), "
        "JustTheTime(DOB), DOB - JustTheDate(DOB) FROM People ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE DOB >= '2024-02-29T12:00' - 1 ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE DOB BETWEEN '2020-01-01' AND '2025-12-31T23:59' "
        "ORDER BY PersonId",
        "SELECT EntryNo, CONVERT(float, EntryDateTime - '2000-01-01') FROM Entries "
        "ORDER BY EntryNo",
    };
    for (const char *sql : statements)
        expectSame(QString::fromUtf8(sql));
}

TEST_F(DialectEngines, DateFunctionsAcrossMonthYearAndClockChanges)
{
    // Runs DATEADD with a fractional count, DATEDIFF across month, year and clock-change
    // boundaries, DATEPART of each part and CONVERT with several styles over every row. The last
    // statement checks casts on one row.
    const char *const statements[] = {
        "SELECT DATEADD(month, 1, DOB), DATEADD(year, -1, DOB), DATEADD(day, 2.7, DOB), "
        "DATEADD(hour, 5, DOB), DATEADD(minute, -90, DOB), DATEADD(quarter, 1, DOB), "
        "DATEADD(week, 1, DOB), DATEADD(ms, 3, DOB), DATEADD(ss, 61, DOB) FROM People "
        "ORDER BY PersonId",
        "SELECT DATEDIFF(day, DOB, '2026-12-16T14:05'), DATEDIFF(month, DOB, '2026-12-16'), "
        "DATEDIFF(year, DOB, '2026-01-01'), DATEDIFF(week, DOB, '2026-12-16'), "
        "DATEDIFF(hour, DOB, '2026-03-08T03:30'), DATEDIFF(minute, '2026-10-25T00:00', DOB), "
        "DATEDIFF(second, DOB, DATEADD(day, 1, DOB)), DATEDIFF(quarter, DOB, '2027-01-01'), "
        "DATEDIFF(ms, DOB, DATEADD(second, 2, DOB)) FROM People ORDER BY PersonId",
        "SELECT DATEPART(year, DOB), DATEPART(quarter, DOB), DATEPART(month, DOB), "
        "DATEPART(dayofyear, DOB), DATEPART(day, DOB), DATEPART(week, DOB), "
        "DATEPART(weekday, DOB), DATEPART(hour, DOB), DATEPART(minute, DOB), "
        "DATEPART(second, DOB), DATEPART(millisecond, DOB), YEAR(DOB), MONTH(DOB), DAY(DOB) "
        "FROM People ORDER BY PersonId",
        "SELECT CONVERT(varchar(10), DOB, 101), CONVERT(varchar(20), DOB, 120), "
        "CONVERT(varchar(8), DOB, 108), CONVERT(varchar(30), DOB), CONVERT(varchar(10), DOB, 103), "
        "CONVERT(varchar(8), DOB, 112), CONVERT(varchar(30), DOB, 126), "
        "CONVERT(varchar(30), DOB, 121), CONVERT(varchar(8), DOB, 1), CONVERT(int, DOB) "
        "FROM People ORDER BY PersonId",
        "SELECT CAST('2026-12-16 14:05' AS datetime), CAST('' AS datetime), "
        "CONVERT(datetime, '16/12/2026', 103), CONVERT(datetime, '12/16/2026 10:30', 101), "
        "CAST('20261216' AS datetime), CONVERT(date, DOB), CONVERT(int, 2.7), CAST('12' AS int), "
        "CONVERT(decimal(5,1), 2.25), CAST('1' AS bit), CAST(0 AS bit), CONVERT(float, '2.5') "
        "FROM People WHERE PersonId = 1",
    };
    for (const char *sql : statements)
        expectSame(QString::fromUtf8(sql));
}

TEST_F(DialectEngines, SoundexOfEveryName)
{
    expectSame(QStringLiteral("SELECT PersonId, SOUNDEX(LName), SOUNDEX(FName) FROM People "
                              "ORDER BY PersonId"));
    // Each name is bound as :Name and its SOUNDEX is compared between engines. Most of them begin
    // with a letter outside ASCII.
    const char *const names[] = {"Honeyman", "Lloyd", "Gutierrez", "Schmidt", "Wh", "Ḩasan",
                                 "ǅemal", "Ørsted", "Çelik", "Ñandú", "Ꞵeta", "Kelvin",
                                 "Ｆｕｌｌ", "x-ray", "Hwang", "Bhw", "ŒUVRE", "ÿves", "ǰob"};
    for (const char *name : names)
        expectSame(QStringLiteral("SELECT SOUNDEX(:Name)"),
                   {{QStringLiteral("Name"), QString::fromUtf8(name)}});
}

TEST_F(DialectEngines, TextComparesWithoutCaseOrTrailingBlanks)
{
    // Ids 1 to 3 differ from 'smith' only in case and trailing blanks, and ids 6 and 7 differ from
    // 'ÉMILE' only in case.
    const char *const statements[] = {
        "SELECT PersonId FROM People WHERE LName = 'smith' ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE LName = 'SMITH   ' ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE LName <> 'Smith' ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE LName > 'm' AND LName <= 'ZED' ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE LName = 'ÉMILE' ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE LName IN ('SMITH', 'jones ') ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE LName NOT IN ('SMITH', 'jones') ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE LName = ANY (SELECT FName FROM People "
        "WHERE PersonId = 4) ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE LName = FName + '' OR FName = 'CARL' "
        "ORDER BY PersonId",
        "SELECT PersonId, LName FROM People ORDER BY LName, PersonId",
        "SELECT PersonId, LName FROM People ORDER BY LName DESC, PersonId DESC",
        // An output name that is also a column of the joined tables. (The
        // embedded engine sorts a computed text by its bytes: these agree.)
        "SELECT LTRIM(RTRIM(ISNULL(e.Officer, ''))) AS FName, p.PersonId FROM People p "
        "LEFT OUTER JOIN Entries e ON e.EntryNo = p.PersonId - 1 WHERE e.EntryNo >= 8 "
        "ORDER BY FName DESC, PersonId",
        "SELECT FName + ' ' + LName, LEN(LName), CHARINDEX('MI', LName), "
        "CHARINDEX('i', LName, 4), RIGHT(LName, 2), LEFT(LName, 2), UPPER(FName) "
        "FROM People ORDER BY PersonId",
    };
    for (const char *sql : statements)
        expectSame(QString::fromUtf8(sql));
    // The bound 'sMiTh ' must pick the same rows as the literal.
    expectSame(QStringLiteral("SELECT PersonId FROM People WHERE LName = :Name ORDER BY PersonId"),
               {{QStringLiteral("Name"), QStringLiteral("sMiTh ")}});
}

TEST_F(DialectEngines, LikeWithServerPatterns)
{
    const char *const patterns[][2] = {
        {"sm%", nullptr},  {"SM_TH", nullptr}, {"%th", nullptr},    {"[sj]%", nullptr},
        {"[a-k]%", nullptr}, {"[^s]%", nullptr}, {"smith", nullptr}, {"smith %", nullptr},
        {"%[_]%", nullptr}, {"o'b%", nullptr},  {"%!%%", "!"},       {"%é%", nullptr},
        {"[]x]%", nullptr}, {"%[%", nullptr},   {"[z-a]%", nullptr}, {"[^z-a]%", nullptr},
        {"ß%", nullptr},    {"%\\%", nullptr},  {"_", nullptr},      {"", nullptr},
        {"%[0-9]%", nullptr}, {"%x]", nullptr}, {"%", nullptr},  {"sm%%", nullptr},
        {"sm!%%", "!"},     {"SMITH%", nullptr}, {"smit!", "!"},  {"sm%h", nullptr},
    };
    // Each pattern runs as LIKE on LName or Notes, and as NOT LIKE on LName. A second element
    // names the escape character. With it, the %1 after :P becomes ESCAPE '!', and without it,
    // nothing.
    for (const auto &p : patterns) {
        const QString escape = p[1] ? QStringLiteral(" ESCAPE '%1'").arg(QString::fromUtf8(p[1]))
                                    : QString();
        const QVariantHash values = {{QStringLiteral("P"), QString::fromUtf8(p[0])}};
        expectSame(QStringLiteral("SELECT PersonId FROM People WHERE LName LIKE :P%1 "
                                  "OR Notes LIKE :P%1 ORDER BY PersonId").arg(escape),
                   values);
        expectSame(QStringLiteral("SELECT PersonId FROM People WHERE LName NOT LIKE :P%1 "
                                  "ORDER BY PersonId").arg(escape),
                   values);
    }
    // Adds a literal pattern alongside the bound ones.
    expectSame(QStringLiteral("SELECT PersonId FROM People WHERE LName LIKE 'SMI%' "
                              "ORDER BY PersonId"));
}

// NULL sorts before every value, and comparisons, sets and patterns with NULL
// leave the row out, on both engines. Off until the server sorts NULL first:
// that needs NULLS FIRST in the emitted ORDER BY and in the indexes' terms
// together, or ordered views lose their index.
TEST_F(DialectEngines, NullsSortFirstAndNeverMatch)
{
    // Notes is NULL for ids 2, 4, 7, 10, 12, 13, 14 and 15, so each statement meets NULL in
    // sorting, grouping, comparing or matching.
    const char *const statements[] = {
        "SELECT PersonId, Notes FROM People ORDER BY Notes, PersonId",
        "SELECT PersonId, Notes FROM People ORDER BY Notes DESC, PersonId",
        "SELECT TOP 3 PersonId FROM People ORDER BY Notes, PersonId",
        "SELECT Notes, COUNT(*) FROM People GROUP BY Notes ORDER BY Notes",
        "SELECT DISTINCT Notes FROM People ORDER BY Notes",
        "SELECT PersonId FROM People WHERE Notes <> 'x' ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE Notes NOT IN ('x', 'first') ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE Notes NOT LIKE '%o%' ORDER BY PersonId",
        "SELECT PersonId FROM People WHERE NOT (Notes = 'x') ORDER BY PersonId",
        "SELECT MIN(Notes), MAX(Notes) FROM People",
    };
    for (const char *sql : statements)
        expectSame(QString::fromUtf8(sql));
}

TEST_F(DialectEngines, TopIsNullAndOtherFunctions)
{
    // Covers TOP in subqueries and unions, ISNULL with mixed types, and rounding. It also covers
    // table hints, NOLOCK and READUNCOMMITTED, which must leave the rows as they are.
    const char *const statements[] = {
        "SELECT TOP 2 PersonId FROM People ORDER BY PersonId DESC",
        "SELECT PersonId FROM People WHERE PersonId IN (SELECT TOP 3 PersonId FROM People "
        "ORDER BY PersonId) ORDER BY PersonId",
        "SELECT TOP 1 PersonId FROM People WHERE PersonId > 3 UNION "
        "SELECT PersonId FROM People WHERE PersonId = 1 ORDER BY PersonId",
        "SELECT * FROM (SELECT TOP 2 PersonId FROM People ORDER BY PersonId) a "
        "UNION ALL SELECT * FROM (SELECT TOP 1 PersonId FROM People ORDER BY PersonId DESC) b",
        "SELECT ISNULL(Notes, 'none'), ISNULL(Notes, 5), ISNULL(NULL, DOB), "
        "ISNULL(Notes, LName) FROM People ORDER BY PersonId",
        "SELECT CEILING(2.5), FLOOR(-2.5), CEILING(3), FLOOR(7), ROUND(2.345, 2), ABS(-3)",
        "SELECT fnqv_GetUniqueID('{6F9619FF-8B86-D011-B42D-00C04FC964FF}'), LEN(NEWID())",
        "SELECT COLUMNPROPERTY(OBJECT_ID('People'), 'LName', 'PRECISION'), "
        "COLUMNPROPERTY(OBJECT_ID('People'), 'DOB', 'PRECISION'), "
        "COLUMNPROPERTY(OBJECT_ID('Nope'), 'LName', 'PRECISION')",
        "SELECT COUNT(*) FROM People (NOLOCK) WHERE Active = 1",
        "SELECT CONCAT(FName, NULL, LName) FROM People WITH (READUNCOMMITTED) "
        "ORDER BY PersonId",
    };
    for (const char *sql : statements)
        expectSame(QString::fromUtf8(sql));
    // TOP takes its count from the parameter N = 3. 'zed' differs from Zed, id 12, only in case.
    expectSame(QStringLiteral("SELECT TOP (:N) PersonId FROM People WHERE LName <> :Name "
                              "ORDER BY PersonId"),
               {{QStringLiteral("N"), 3}, {QStringLiteral("Name"), QStringLiteral("zed")}});
}

TEST_F(DialectEngines, RowCountOfTheChangeBeforeIt)
{
    // The batch holds two statements, the UPDATE and a SELECT of @@ROWCOUNT. Only the SELECT's row
    // comes back.
    const QString batch = QStringLiteral("UPDATE People SET Active = 0, DOB = GETDATE() "
                                         "WHERE LName = :Name\nSELECT @@ROWCOUNT AS Changed");
    const QVariantHash values = {{QStringLiteral("Name"), QStringLiteral("smith")}};
    const auto lite = onSqlite(batch, values);
    const auto server = onPostgres(batch, values);
    ASSERT_EQ(lite.size(), 1);
    ASSERT_EQ(server.size(), 1);
    // The three Smith spellings, ids 1 to 3, match 'smith', so both engines count 3.
    EXPECT_EQ(lite.first().first().toInt(), 3);
    EXPECT_EQ(server.first().first().toInt(), 3);
    // The inactive rows are now ids 1 to 3 and every even id.
    expectSame(QStringLiteral("SELECT PersonId FROM People WHERE Active = 0 ORDER BY PersonId"));
    // On the server only, ids 14 and 15 are deleted, so @@ROWCOUNT is 2. The transaction's
    // rollback restores them.
    EXPECT_EQ(onPostgres(QStringLiteral("DELETE FROM People WHERE PersonId > 13 "
                                        "SELECT @@ROWCOUNT"))
                  .first()
                  .first()
                  .toInt(),
              2);
}

// The server keeps using its indexes: equality and a prefix LIKE on the text
// key, a range on a datetime computed from the clock.
TEST_F(DialectEngines, IndexesServeTranslatedStatements)
{
    // Each statement's plan must use an index and name the one expected. Equality and LIKE with a
    // literal, bound or bracketed head must use the expression index. Ranges computed from
    // GETDATE() must use the datetime index.
    const struct
    {
        const char *tsql;
        const char *index;
    } cases[] = {
        {"SELECT PersonId FROM People WHERE LName = :Name", "people_lname"},
        {"SELECT PersonId FROM People WHERE LName LIKE 'smi%'", "people_lname"},
        {"SELECT PersonId FROM People WHERE LName LIKE :Pattern", "people_lname"},
        {"SELECT PersonId FROM People WHERE LName LIKE 'S[mn]i%'", "people_lname"},
        {"SELECT EntryNo FROM Entries WHERE EntryDateTime >= GETDATE() - 1", "entries_entrydatetime"},
        {"SELECT EntryNo FROM Entries WHERE EntryDateTime BETWEEN DATEADD(day, -7, GETDATE()) "
         "AND GETDATE()", "entries_entrydatetime"},
    };
    const QVariantHash values = {{QStringLiteral("Name"), QStringLiteral("smith")},
                                 {QStringLiteral("Pattern"), QStringLiteral("smi%")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tsql);
        // values holds both Name and Pattern, and each statement uses the one it names.
        const QStringList lines = plan(QString::fromUtf8(c.tsql), values);
        const QString text = lines.join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(QLatin1String("Index")) && text.contains(QLatin1String(c.index)))
            << text.toStdString();
    }
}

// A pattern its literal head decides is planned as the index condition alone;
// any other keeps the test of the whole pattern.
TEST_F(DialectEngines, PrefixPatternIsOneCondition)
{
    // regex says whether the plan keeps a regular-expression match, the ~ operator, besides the
    // index condition.
    const struct
    {
        const char *pattern;
        bool regex;
    } cases[] = {
        {"smi%", false}, {"SMI%%", false}, {"%", false},       {"smi", true},
        {"smi %", true}, {"s_i%", true},   {"S[mn]i%", true}, {"smi%h", true},
    };
    // A literal head followed only by % signs, or a % alone, needs no ~. A pattern with no
    // wildcard at all, a blank before the %, an _, brackets or text after the % keeps the ~.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        const QString text = plan(QStringLiteral("SELECT PersonId FROM People "
                                                 "WHERE LName LIKE :Pattern"),
                                  {{QStringLiteral("Pattern"), QString::fromUtf8(c.pattern)}})
                                 .join(QLatin1Char('\n'));
        EXPECT_EQ(text.contains(QLatin1String(" ~ '")), c.regex) << text.toStdString();
    }
}

} // namespace
