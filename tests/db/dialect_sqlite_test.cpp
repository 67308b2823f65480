// Translated statements run on an in-memory embedded database with the server
// functions installed: what comes back must be what the server would answer.

#include "support/printers.h"
#include "support/testschema.h"
#include "db/dialect/sqlitedialect.h"
#include "db/dialect/sqltext.h"
#include "db/schema/catalog.h"
#include "db/serialdate.h"

#include <gtest/gtest.h>

#include "db/backends/sqlite/sqliteconnection.h"
#include "db/errors.h"

#include <QDateTime>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {

// Declares the widths and types the dialect's catalog knows for two tables. Tests still create
// their real tables themselves, so this catalog only feeds lookups such as COLUMNPROPERTY, which
// reads LNAME's width of 15 from here without any table existing.
jl::schema::Schema testSchema()
{
    using jl::schema::ColumnType;
    jl::schema::Table book;
    book.name = QStringLiteral("JAILBOOK");
    book.columns = {column("BOOKNO", ColumnType::Text, 15), column("LNAME", ColumnType::Text, 15),
                    column("FNAME", ColumnType::Text, 15), column("DOB", ColumnType::DateTime)};
    jl::schema::Table log;
    log.name = QStringLiteral("JBLOG");
    log.columns = {column("JAILLOGNO", ColumnType::Text, 15), column("DATE", ColumnType::DateTime),
                   column("TIME", ColumnType::DateTime)};
    jl::schema::Schema schema;
    schema.tables = {book, log};
    return schema;
}

// Every test gets a fresh in-memory database with the server functions registered against this
// fixture's clock and catalog. Members are built in declaration order, so now must come before
// clock, schema before catalog, and catalog before dialect; reordering them would hand a reference
// to a member not yet built.
class DialectSqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Opening ":memory:" in Create mode gives each test its own empty database, so tables made
        // by one test are never seen by another.
        m_db = std::make_unique<jl::sqlite::SqliteConnection>(
            QStringLiteral(":memory:"), jl::sqlite::SqliteConnection::Mode::Create);
        handle = m_db->handle();
        // Registration must happen before the first rows() call, since translated statements call
        // these functions. It is given the addresses of fixture members, which outlive the
        // connection because m_db is declared last and so destroyed first.
        registerSqliteFunctions(handle, &clock, &catalog);
    }

    // Runs every statement of a T-SQL batch; the rows of the last one come back.
    QList<QVariantList> rows(const QString &tsql, const QVariantHash &params = {})
    {
        QList<QVariantList> result;
        // translateBatch can turn one batch into several statements, such as an UPDATE followed by
        // SELECT @@ROWCOUNT; each is prepared and run in turn on the same connection.
        for (const QString &sql : dialect.translateBatch(tsql)) {
            try {
                const auto query = m_db->prepare(sql);
                // Parameter indices run from 1, as in the embedded engine. Each one is bound to
                // the hash entry whose key equals its name exactly, and a parameter with no
                // matching key is left unbound.
                for (int i = 1; i <= query->parameterCount(); ++i) {
                    const QString name = query->parameterName(i);
                    for (auto it = params.begin(); it != params.end(); ++it) {
                        if (it.key() == name)
                            query->bind(i, dialect.toBackend(it.value()));
                    }
                }
                query->run();
                // Clearing before reading means a statement with no rows, such as the UPDATE,
                // wipes earlier results, so only the last statement's rows reach the caller.
                result.clear();
                while (query->next()) {
                    QVariantList row;
                    for (int c = 0; c < query->columnCount(); ++c)
                        row << query->value(c);
                    result << row;
                }
            } catch (const EDatabaseError &e) {
                // A failing statement is reported with its translated text and the batch stops.
                // The empty list then makes value() return an invalid QVariant, so the test's own
                // checks fail too instead of reading stale rows.
                ADD_FAILURE() << sql.toStdString() << ": " << e.what();
                return {};
            }
        }
        return result;
    }

    QVariant value(const QString &tsql, const QVariantHash &params = {})
    {
        const auto result = rows(tsql, params);
        // Takes the first column of the first row. An empty result, a failed batch or a
        // zero-column row all give an invalid QVariant, which the line-break test uses to tell
        // that no row matched.
        return result.isEmpty() || result.first().isEmpty() ? QVariant() : result.first().first();
    }

    QDateTime dateTimeValue(const QString &tsql, const QVariantHash &params = {})
    {
        // The backend returns datetimes as serial day numbers, so the double is converted for
        // comparison with QDateTime; an invalid value reads as 0.0.
        return jl::serialdate::toDateTime(value(tsql, params).toDouble());
    }

    // Fixed moment that every expected value is computed from; tests may move it, and the clock
    // reads it on each call.
    QDateTime now{QDate(2026, 12, 16), QTime(14, 5)};
    // Counts clock calls so GetDateIsReadOncePerStatementRun can show that GETDATE() is cached
    // within one run.
    int clockReads = 0;
    // Captures this rather than a copy of now, so assigning now later moves the clock that the
    // functions see.
    ServerClock clock = [this] {
        ++clockReads;
        return now;
    };
    const jl::schema::Schema schema = testSchema();
    const jl::schema::Catalog catalog{schema};
    const SqliteDialect dialect{&catalog};
    sqlite3 *handle = nullptr;

private:
    // Declared last so it is destroyed before clock, catalog and the other members whose addresses
    // were registered with the connection.
    std::unique_ptr<jl::sqlite::SqliteConnection> m_db;
};

// A log entry stores its date at midnight and its time of day on the
// workstation's day 0 (30 December 1899), as the log editor writes them.
QVariantHash entryAt(const QDateTime &moment)
{
    // For 5 March 2026 23:59:58.500 this gives Date 5 March 2026 00:00 and Time 30 December 1899
    // 23:59:58.500. The keys Date and Time match the :Date and :Time parameters by exact name.
    return {{QStringLiteral("Date"), QDateTime(moment.date(), QTime(0, 0))},
            {QStringLiteral("Time"), QDateTime(QDate(1899, 12, 30), moment.time())}};
}

TEST_F(DialectSqlite, JustTheDateAndJustTheTimeAddUpToTheMoment)
{
    // The half second checks that adding the two serials keeps milliseconds instead of rounding to
    // whole seconds.
    const QDateTime moment(QDate(2026, 3, 5), QTime(23, 59, 58, 500));
    const QVariantHash entry = entryAt(moment);
    // The cfg.dbo. and dbo. prefixes, and the bare name below, must all reach the same registered
    // function.
    EXPECT_EQ(dateTimeValue(QStringLiteral("SELECT cfg.dbo.JustTheDate(:Date) + "
                                           "cfg.dbo.JustTheTime(:Time)"), entry),
              moment);
    EXPECT_EQ(dateTimeValue(QStringLiteral("SELECT dbo.JustTheDate(:Date)"),
                            {{QStringLiteral("Date"), moment}}),
              QDateTime(moment.date(), QTime(0, 0)));
    // The time of day lies on day 0; two days back is the day the time filters use.
    EXPECT_EQ(dateTimeValue(QStringLiteral("SELECT dbo.JustTheTime(:Date) - 2"),
                            {{QStringLiteral("Date"), moment}}),
              QDateTime(QDate(1899, 12, 30), moment.time()));
    // A NULL argument stays NULL instead of becoming day 0.
    EXPECT_TRUE(value(QStringLiteral("SELECT JustTheDate(NULL)")).isNull());
}

TEST_F(DialectSqlite, GetDateComesFromTheInjectedClock)
{
    EXPECT_EQ(dateTimeValue(QStringLiteral("SELECT GETDATE()")), now);
    // Serials count days, so subtracting 1 is one day and .5 is twelve hours, here 16 December
    // 02:05.
    EXPECT_EQ(dateTimeValue(QStringLiteral("SELECT GETDATE() - 1")), now.addDays(-1));
    EXPECT_EQ(dateTimeValue(QStringLiteral("SELECT GETDATE() - .5")), now.addSecs(-12 * 3600));
}

TEST_F(DialectSqlite, GetDateIsReadOncePerStatementRun)
{
    rows(QStringLiteral("CREATE TABLE n (i INTEGER)"));
    for (int i = 0; i < 50; ++i)
        rows(QStringLiteral("INSERT INTO n (i) VALUES (:i)"), {{QStringLiteral("i"), i}});
    // Resetting after the setup statements makes the count cover only the SELECT.
    clockReads = 0;
    // GETDATE() appears in the select list and in the WHERE clause, so evaluating it per row would
    // read the clock up to 100 times across 50 rows. Every row passes, since the serial of now is
    // tens of thousands of days, above every i from 0 to 49.
    const auto result = rows(QStringLiteral("SELECT GETDATE() FROM n WHERE GETDATE() > i"));
    EXPECT_EQ(result.size(), 50);
    EXPECT_LE(clockReads, 2);

    // A prepared statement run again sees the clock move on.
    sqlite3_stmt *stmt = nullptr;
    // The raw engine API skips dialect translation, so GETDATE is called directly and the same
    // prepared statement can be reset and stepped again.
    ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT GETDATE()", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const double first = sqlite3_column_double(stmt, 0);
    sqlite3_reset(stmt);
    now = now.addSecs(60);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The sixty-second move of now shows up as 60 / 86400 ≈ 0.000694 days, so the cached value
    // lasts for one run of the statement, not for the prepared statement's life.
    EXPECT_NEAR(sqlite3_column_double(stmt, 0) - first, 60.0 / 86400.0, 1e-9);
    sqlite3_finalize(stmt);
}

TEST_F(DialectSqlite, TimeWindowsKeepRecentEntries)
{
    rows(QStringLiteral("CREATE TABLE JBLOG (JAILLOGNO TEXT, DATE REAL, TIME REAL)"));
    // The entries sit one hour on either side of the 24- and 48-hour limits. Window 1 is now minus
    // 24 hours and keeps only A23, window 2 is minus 48 hours and keeps A23, B25 and C47, and .5
    // is minus 12 hours and keeps none.
    const struct { const char *number; int hoursAgo; } entries[] = {
        {"A23", 23}, {"B25", 25}, {"C47", 47}, {"D49", 49}};
    for (const auto &e : entries) {
        QVariantHash params = entryAt(now.addSecs(-3600 * e.hoursAgo));
        params.insert(QStringLiteral("No"), QString::fromLatin1(e.number));
        rows(QStringLiteral("INSERT INTO JBLOG (JAILLOGNO, DATE, TIME) "
                            "VALUES (:No, :Date, :Time)"),
             params);
    }
    auto window = [this](const char *days) {
        QStringList numbers;
        // The (ReadUncommitted) table hint and the WHERE 1 = 1 lead-in must survive translation.
        // ORDER BY makes the list comparison independent of scan order.
        const QString tsql = QStringLiteral(
            "SELECT JAILLOGNO FROM JBLOG (ReadUncommitted) WHERE 1 = 1 "
            "AND (dbo.JustTheDate(DATE) + dbo.JustTheTime(TIME)) >= GETDATE() - %1 "
            "ORDER BY JAILLOGNO").arg(QString::fromLatin1(days));
        for (const auto &row : rows(tsql))
            numbers << row.first().toString();
        return numbers;
    };
    EXPECT_EQ(window("1"), QStringList{QStringLiteral("A23")});
    EXPECT_EQ(window("2"), (QStringList{QStringLiteral("A23"), QStringLiteral("B25"),
                                        QStringLiteral("C47")}));
    EXPECT_EQ(window(".5"), QStringList{});
}

TEST_F(DialectSqlite, SoundexAsTheServerComputesIt)
{
    // Codes as SQL Server answers them on its default collation. Capital H and W
    // let equal codes merge; lower-case h and w separate them like vowels do.
    const struct { const char *name; const char *code; } cases[] = {
        {"Robert", "R163"}, {"Rupert", "R163"}, {"Rubin", "R150"}, {"Tymczak", "T522"},
        {"Pfister", "P236"}, {"ASHCRAFT", "A261"}, {"Ashcraft", "A226"}, {"Honeyman", "H555"},
        {"Lee", "L000"}, {"Lloyd", "L300"}, {"Washington", "W252"}, {"Gutierrez", "G362"},
        {"Jackson", "J250"}, {"Burroughs", "B622"}, {"Burrows", "B620"}, {"Schmidt", "S530"},
        {"BHB", "B000"}, {"Bhb", "B100"}, {"BYB", "B100"}, {"SHAC", "S200"},
        {"Smith-Jones", "S530"}, {"Rob ert", "R100"}, {"Mc Donald", "M200"},
        {"McDonald", "M235"}, {"OBrien", "O165"}, {"O'Brien", "O000"}, {"a1b", "A000"},
        {"1abc", "0000"}, {" abc", "0000"}, {"", "0000"}, {"smi", "S500"},
        {"Émile", "É540"}, {"müller", "M460"}, {"Straße", "S360"}, {"Łódź", "L320"},
        {"Škoda", "0000"}, {"ＲＯＢＥＲＴ", "R163"}, {"Москва", "0000"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(value(QStringLiteral("SELECT SOUNDEX(:Name)"),
                        {{QStringLiteral("Name"), QString::fromUtf8(c.name)}}).toString(),
                  QString::fromUtf8(c.code))
            << c.name;
    }
    // NULL passes through as NULL instead of becoming a code.
    EXPECT_TRUE(value(QStringLiteral("SELECT SOUNDEX(NULL)")).isNull());
    // Both spellings code to S530: S, then 5 for m and 3 for t, with the other letters carrying no
    // code and the rest padded with zero.
    EXPECT_EQ(value(QStringLiteral("SELECT CASE WHEN SOUNDEX('Smythe') = SOUNDEX('SMITH') "
                                   "THEN 1 ELSE 0 END")).toInt(), 1);
}

TEST_F(DialectSqlite, DateDiffCountsBoundariesCrossed)
{
    // The count is of boundaries crossed, not time elapsed: 3 ms across a minute boundary counts
    // 1, 59.997 s inside one minute counts 0, and swapping the ends gives a negative count. The
    // last case crosses two midnights from day 0, so dates before 1900 count the same way.
    const struct
    {
        const char *part;
        const char *from;
        const char *to;
        qint64 expected;
    } cases[] = {
        {"minute", "2026-12-16T14:05:59.997", "2026-12-16T14:06:00", 1},
        {"mi", "2026-12-16T14:05:00", "2026-12-16T14:05:59.997", 0},
        {"n", "2026-12-16T14:06:00", "2026-12-16T14:05:00", -1},
        {"hh", "2026-12-16T23:59:59", "2026-12-17T00:00:00", 1},
        {"hour", "2026-12-16T00:00:00", "2026-12-16T23:59:59", 23},
        {"day", "2026-12-16T23:59", "2026-12-17T00:01", 1},
        {"dd", "2026-12-16T00:01", "2026-12-16T23:59", 0},
        {"week", "2026-12-19T12:00", "2026-12-20T12:00", 1}, // Saturday to Sunday
        {"wk", "2026-12-20T12:00", "2026-12-26T12:00", 0}, // Sunday to Saturday
        {"month", "2026-01-31T00:00", "2026-02-01T00:00", 1},
        {"year", "2026-12-31T23:59", "2027-01-01T00:00", 1},
        {"ss", "2026-12-16T14:05:00.999", "2026-12-16T14:05:01", 1},
        {"dd", "1899-12-30T10:00", "1900-01-01T00:00", 2},
    };
    for (const auto &c : cases) {
        const QString tsql = QStringLiteral("SELECT DATEDIFF(%1, '%2', '%3')")
                                 .arg(QString::fromLatin1(c.part), QString::fromLatin1(c.from),
                                      QString::fromLatin1(c.to));
        // The translated text goes into the failure message, so a wrong case shows its part and
        // dates.
        EXPECT_EQ(value(tsql).toLongLong(), c.expected) << tsql.toStdString();
    }
}

TEST_F(DialectSqlite, DateAddAndDateParts)
{
    // Adding a month to 31 January clamps to the last day of February, which is the 28th in 2026.
    EXPECT_EQ(dateTimeValue(QStringLiteral("SELECT DATEADD(month, 1, '2026-01-31T08:30')")),
              QDateTime(QDate(2026, 2, 28), QTime(8, 30)));
    EXPECT_EQ(dateTimeValue(QStringLiteral("SELECT DATEADD(mi, -90, GETDATE())")),
              now.addSecs(-90 * 60));
    // A fractional count is truncated, so 1.9 days adds one whole day and no hours.
    EXPECT_EQ(dateTimeValue(QStringLiteral("SELECT DATEADD(dd, 1.9, '2026-12-16T00:00')")),
              QDateTime(QDate(2026, 12, 17), QTime(0, 0)));
    const auto parts = rows(QStringLiteral(
        "SELECT YEAR(GETDATE()), MONTH(GETDATE()), DAY(GETDATE()), DATEPART(dw, GETDATE()), "
        "DATEPART(hh, GETDATE()), DATEPART(mi, GETDATE()), DATEPART(dy, GETDATE())"));
    // One row is required before the comparison indexes it. Day of year 350 is 334 days through
    // November plus 16.
    ASSERT_EQ(parts.size(), 1);
    // 16 December 2026 is a Wednesday: day 4 of a week that starts on Sunday.
    EXPECT_EQ(parts.first(), (QVariantList{2026, 12, 16, 4, 14, 5, 350}));
}

TEST_F(DialectSqlite, WatchListNextEntryCountsWholeMinutes)
{
    rows(QStringLiteral("CREATE TABLE w (TimeInterval INTEGER, LastEntry REAL)"));
    rows(QStringLiteral("INSERT INTO w VALUES (30, :Last)"),
         {{QStringLiteral("Last"), now.addSecs(-45 * 60)}});
    // LastEntry is 45 minutes before now, 13:20 against 14:05, so 45 minute boundaries are crossed
    // and 30 − 45 gives −15.
    EXPECT_EQ(value(QStringLiteral("SELECT TimeInterval - DATEDIFF(minute, LastEntry, GETDATE()) "
                                   "AS NextEntry FROM w")).toInt(),
              -15);
}

TEST_F(DialectSqlite, PlusJoinsText)
{
    rows(QStringLiteral("CREATE TABLE JAILBOOK (BOOKNO TEXT, LNAME TEXT, FNAME TEXT, DOB REAL)"));
    rows(QStringLiteral("INSERT INTO JAILBOOK VALUES ('B1', 'LEE', 'ANN', 40000)"));
    // The same + operator must join text columns and literals yet add numbers. The DOB line checks
    // this: 40000 + 1 stays numeric at 40001 instead of becoming the text "400001".
    EXPECT_EQ(value(QStringLiteral("SELECT b.LNAME + ', ' + b.FNAME FROM JAILBOOK b")).toString(),
              QStringLiteral("LEE, ANN"));
    EXPECT_EQ(value(QStringLiteral("SELECT LTRIM(RTRIM(ISNULL(FNAME, ''))) + ' ' + LNAME "
                                   "FROM JAILBOOK")).toString(),
              QStringLiteral("ANN LEE"));
    // CONVERT turns 7 into text so it joins as "7", giving "Book B17".
    EXPECT_EQ(value(QStringLiteral("SELECT 'Book ' + BOOKNO + CONVERT(varchar(10), 7) "
                                   "FROM JAILBOOK")).toString(),
              QStringLiteral("Book B17"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT DOB + 1 FROM JAILBOOK")).toDouble(), 40001.0);
}

// A value with line breaks, quoted into a condition, still finds its row.
TEST_F(DialectSqlite, QuotedLineBreaksMatchTheStoredValue)
{
    rows(QStringLiteral("CREATE TABLE JAILBOOK (BOOKNO TEXT, LNAME TEXT)"));
    // Stored through a bound parameter, so the row holds the raw CR LF, while the conditions below
    // carry it only through quotedString.
    const QString name = QStringLiteral("LEE\r\nANN");
    rows(QStringLiteral("INSERT INTO JAILBOOK VALUES ('B1', :n)"), {{QStringLiteral("n"), name}});
    using jl::sql::quotedString;
    // quotedString turns the line breaks into CHAR(13) + CHAR(10) pieces. The equality, a LIKE
    // with a trailing %, and a LIKE whose % stands in for the CR must all rebuild a value that
    // finds the stored row.
    for (const QString &condition : {QStringLiteral("LNAME = ") + quotedString(name),
                                     QStringLiteral("LNAME LIKE ") + quotedString(name + '%'),
                                     QStringLiteral("LNAME LIKE ")
                                         + quotedString(QStringLiteral("LEE%\nANN"))}) {
        SCOPED_TRACE(condition.toStdString());
        EXPECT_EQ(value(QStringLiteral("SELECT BOOKNO FROM JAILBOOK WHERE ") + condition),
                  QVariant(QStringLiteral("B1")));
    }
    // The different tail BOB finds nothing, so value() returns an invalid QVariant.
    EXPECT_FALSE(value(QStringLiteral("SELECT BOOKNO FROM JAILBOOK WHERE LNAME LIKE ")
                       + quotedString(QStringLiteral("LEE%\nBOB")))
                     .isValid());
}

TEST_F(DialectSqlite, TopLimitsItsOwnSelect)
{
    rows(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    for (int i = 1; i <= 10; ++i)
        rows(QStringLiteral("INSERT INTO t (a) VALUES (:a)"), {{QStringLiteral("a"), i}});
    auto column = [this](const QString &tsql) {
        QVariantList values;
        for (const auto &row : rows(tsql))
            values << row.first();
        return values;
    };
    // TOP 2 with descending order takes 10 and 9.
    EXPECT_EQ(column(QStringLiteral("SELECT TOP 2 a FROM t ORDER BY a DESC")),
              (QVariantList{10, 9}));
    // TOP (3) in the subquery keeps 10, 9 and 8, and the outer ORDER BY then lists them ascending.
    EXPECT_EQ(column(QStringLiteral("SELECT a FROM t WHERE a IN (SELECT TOP (3) a FROM t "
                                    "ORDER BY a DESC) ORDER BY a")),
              (QVariantList{8, 9, 10}));
    // The limit binds only to its own member. The first member keeps two rows above 5 (6 and 7 in
    // scan order here), the second adds 1, and the closing ORDER BY sorts the whole union, not the
    // TOP member.
    EXPECT_EQ(column(QStringLiteral("SELECT TOP 2 a FROM t WHERE a > 5 UNION "
                                    "SELECT a FROM t WHERE a = 1 ORDER BY 1")),
              (QVariantList{1, 6, 7}));
    // Here TOP sits in the second member and takes 9 from the rows above 8; the final ORDER BY 1
    // DESC puts it before 1.
    EXPECT_EQ(column(QStringLiteral("SELECT a FROM t WHERE a = 1 UNION ALL "
                                    "SELECT TOP 1 a FROM t WHERE a > 8 ORDER BY 1 DESC")),
              (QVariantList{9, 1}));
    // The row count for TOP may come from a bound parameter.
    EXPECT_EQ(rows(QStringLiteral("SELECT TOP :n a FROM t ORDER BY a"),
                   {{QStringLiteral("n"), 3}}).size(),
              3);

    // A name search in one member puts text before the next member's TOP.
    rows(QStringLiteral("CREATE TABLE s (LNAME TEXT COLLATE TSQL_CI)"));
    // LIKE 'SMI%' matches Smith under the case-blind collation, giving one row. The second
    // member's TOP 2 takes two of Adams, Baker and Cole, so 3 rows show that each limit stayed
    // with its member.
    rows(QStringLiteral("INSERT INTO s VALUES ('Smith'), ('Adams'), ('Baker'), ('Cole')"));
    EXPECT_EQ(rows(QStringLiteral("SELECT TOP 1 LNAME FROM s WHERE LNAME LIKE 'SMI%' UNION "
                                  "SELECT TOP 2 LNAME FROM s WHERE LNAME < 'S'")).size(),
              3);
}

TEST_F(DialectSqlite, OrderByRewriteRuns)
{
    rows(QStringLiteral("CREATE TABLE s (BOOKNO TEXT, LNAME TEXT COLLATE TSQL_CI, "
                        "FNAME TEXT COLLATE TSQL_CI)"));
    // lee and LEE are equal when case is ignored, so their FNAME decides the order.
    rows(QStringLiteral("INSERT INTO s VALUES ('1', 'lee', 'B'), ('2', 'Adams', 'A'), "
                        "('3', 'LEE', 'A')"));
    auto order = [this](const QString &tsql) {
        QString numbers;
        for (const auto &row : rows(tsql))
            numbers += row.first().toString();
        return numbers;
    };
    const QString base = QStringLiteral("SELECT BOOKNO FROM s (readuncommitted) ORDER BY BOOKNO");
    EXPECT_EQ(order(base), QStringLiteral("123"));
    // Last names compare without regard to case, as on the server.
    const QString byName = jl::sql::setOrderByClause(base, QStringLiteral("LNAME DESC, FNAME"));
    // LNAME DESC puts the two Lee rows before Adams, and FNAME then sorts book 3 (A) before book 1
    // (B), giving 312.
    EXPECT_EQ(order(byName), QStringLiteral("312"));
    const QString unordered = jl::sql::setOrderByClause(byName, QString());
    EXPECT_TRUE(jl::sql::orderByClause(unordered).isEmpty());
    // With the clause removed, all three rows still come back; their order is not checked.
    EXPECT_EQ(order(unordered).size(), 3);
}

TEST_F(DialectSqlite, TextComparesLikeTheServerCollation)
{
    rows(QStringLiteral("CREATE TABLE s (v TEXT COLLATE TSQL_CI)"));
    for (const char *v : {"abc  ", "ABC", "abd", "Émile", "émile ", "ab"})
        rows(QStringLiteral("INSERT INTO s VALUES (:v)"),
             {{QStringLiteral("v"), QString::fromUtf8(v)}});
    // "abc  " and "ABC" match 'abc' because trailing spaces and case are ignored; abd and ab do
    // not.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM s WHERE v = 'abc'")).toInt(), 2);
    // Case folding covers accented letters, so both Émile spellings match, with the trailing space
    // ignored again.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM s WHERE v = N'ÉMILE'")).toInt(), 2);
    // The six rows fall into four groups: abc with ABC, abd, ab, and the two Émile spellings.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(DISTINCT v) FROM s")).toInt(), 4);
    QStringList sorted;
    // Values that are equal under the case-blind collation are tie-broken by BINARY, which puts
    // ABC before abc and É before é. trimmed() drops the stored trailing spaces before comparing.
    for (const auto &row : rows(QStringLiteral("SELECT v FROM s ORDER BY v, v COLLATE BINARY")))
        sorted << row.first().toString().trimmed();
    EXPECT_EQ(
        sorted,
        (QStringList {QStringLiteral("ab"), QStringLiteral("ABC"), QStringLiteral("abc"),
                      QStringLiteral("abd"), QStringLiteral("Émile"), QStringLiteral("émile")}));
}

TEST_F(DialectSqlite, LikeFollowsTheServer)
{
    // Matching ignores case, including for accented letters. [..] is a class and [^..] its
    // negation, and [%] matches a literal percent. A pattern must cover the whole value, so ab
    // does not match a. An unclosed [ is taken literally, and %ab_ on abcabd must skip the first
    // ab to match the second.
    const struct { const char *value; const char *pattern; int expected; } cases[] = {
        {"SMITH", "smi%", 1}, {"smith", "SMI%", 1}, {"Émile", "é%", 1}, {"B1", "B[0-9]", 1},
        {"BX", "B[0-9]", 0}, {"BX", "B[^0-9]", 1}, {"50%", "50[%]", 1}, {"500", "50[%]", 0},
        {"ab", "a", 0}, {"a", "a%", 1}, {"xay", "_a_", 1}, {"[x", "[x", 1},
        {"JLG000123", "%123", 1}, {"abcabd", "%ab_", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(value(QStringLiteral("SELECT CASE WHEN :v LIKE :p THEN 1 ELSE 0 END"),
                        {{QStringLiteral("v"), QString::fromUtf8(c.value)},
                         {QStringLiteral("p"), QString::fromUtf8(c.pattern)}}).toInt(),
                  c.expected)
            << c.value << " LIKE " << c.pattern;
    }
    // ESCAPE makes !_ match only a literal underscore, so a_b matches and axb does not.
    EXPECT_EQ(value(QStringLiteral("SELECT CASE WHEN 'a_b' LIKE 'a!_b' ESCAPE '!' AND "
                                   "NOT 'axb' LIKE 'a!_b' ESCAPE '!' THEN 1 ELSE 0 END")).toInt(),
              1);
}

TEST_F(DialectSqlite, StringFunctions)
{
    // LEN ignores trailing spaces (2) and counts characters, not encoded bytes (4 for Łódź).
    // CHARINDEX ignores case, counts from 1, starts at the given position (a in banana from 3 is
    // found at 4) and gives 0 when absent.
    const auto row = rows(QStringLiteral(
        "SELECT LEN('ab  '), LEN(N'Łódź'), CHARINDEX('b', 'ABC'), CHARINDEX('a', 'banana', 3), "
        "CHARINDEX('z', 'abc'), UPPER(N'émile'), LOWER('ÀB'), ISNULL(NULL, 'x'), "
        "LEFT('abcdef', 2), RIGHT('abcdef', 2), SUBSTRING('abcdef', 2, 3), LTRIM('  a')"));
    ASSERT_EQ(row.size(), 1);
    // UPPER and LOWER must map accented letters too.
    EXPECT_EQ(row.first(),
              (QVariantList {2, 4, 2, 4, 0, QStringLiteral("ÉMILE"), QStringLiteral("àb"),
                             QStringLiteral("x"), QStringLiteral("ab"), QStringLiteral("ef"),
                             QStringLiteral("bcd"), QStringLiteral("a")}));
}

TEST_F(DialectSqlite, NewIdAndUniqueKeys)
{
    const QString guid = value(QStringLiteral("SELECT NEWID()")).toString();
    // GUIDs come back as upper-case hex in 8-4-4-4-12 groups without braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(guid).hasMatch())
        << guid.toStdString();
    // A second call must give a new value.
    EXPECT_NE(value(QStringLiteral("SELECT NEWID()")).toString(), guid);
    const QString key
        = value(QStringLiteral("SELECT qvadmin.dbo.fnqv_GetUniqueID(NEWID())")).toString();
    // The function maps a GUID to 22 characters.
    EXPECT_EQ(key.size(), 22);
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT qvadmin.dbo.fnqv_GetUniqueID("
                  "'{00000000-0000-0000-0000-000000000000}')")),
              QVariant(QString(22, QLatin1Char('0'))));
    // The bare function name is accepted, and the GUID may come with or without braces.
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT fnqv_GetUniqueID('FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF')")),
              QVariant(QStringLiteral("3|") + QString(20, QLatin1Char('|'))));
}

TEST_F(DialectSqlite, ColumnPropertyAnswersDeclaredWidths)
{
    // The answer comes from the catalog built by testSchema, since no JAILBOOK table exists here.
    // The column name is matched regardless of case, so lname finds LNAME's width of 15.
    EXPECT_EQ(value(QStringLiteral("SELECT COLUMNPROPERTY(OBJECT_ID('JAILBOOK'), :Field, "
                                   "'PRECISION') AS LENGTH"),
                    {{QStringLiteral("Field"), QStringLiteral("lname")}}),
              QVariant(15));
    // An unknown column or table gives NULL instead of an error.
    EXPECT_TRUE(value(QStringLiteral("SELECT COLUMNPROPERTY(OBJECT_ID('JAILBOOK'), 'Nope', "
                                     "'PRECISION')")).isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT COLUMNPROPERTY(OBJECT_ID('Nope'), 'LNAME', "
                                     "'PRECISION')")).isNull());
}

TEST_F(DialectSqlite, Conversions)
{
    // Style 101 gives mm/dd/yyyy, 108 gives hh:mi:ss and 120 gives yyyy-mm-dd hh:mi:ss. CONVERT to
    // int truncates 2.7 to 2, varchar(3) cuts the text to abc, and decimal(5,1) rounds 2.25 up to
    // 2.3.
    const auto row = rows(QStringLiteral(
        "SELECT CONVERT(varchar(10), CAST('2026-12-16T14:05:09' AS datetime), 101), "
        "CONVERT(varchar(8), GETDATE(), 108), CAST('12' AS int), CONVERT(int, 2.7), "
        "CONVERT(varchar(3), 'abcdef'), CAST('1' AS bit), CONVERT(decimal(5,1), 2.25), "
        "CONVERT(varchar(20), GETDATE(), 120), "
        // Text stays text: a style only formats a datetime.
        "CONVERT(varchar(10), '2026-12-16T14:05:09', 101)"));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.first(), (QVariantList{QStringLiteral("12/16/2026"), QStringLiteral("14:05:00"),
                                         12, 2, QStringLiteral("abc"), 1, 2.3,
                                         QStringLiteral("2026-12-16 14:05:00"),
                                         QStringLiteral("2026-12-16")}));
    // A space instead of T between date and time also parses, giving exactly now.
    EXPECT_EQ(dateTimeValue(QStringLiteral("SELECT CAST('2026-12-16 14:05' AS datetime)")), now);
    // An empty string casts to 1 January 1900 at midnight.
    EXPECT_EQ(dateTimeValue(QStringLiteral("SELECT CAST('' AS datetime)")),
              QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
}

TEST_F(DialectSqlite, RowCountAfterUpdate)
{
    rows(QStringLiteral("CREATE TABLE Users (UserName TEXT, PwdChangeNow INTEGER, "
                        "PwdLastChanged REAL)"));
    rows(QStringLiteral("INSERT INTO Users VALUES ('A', 1, 0), ('B', 1, 0)"));
    // translateBatch turns this into the UPDATE and a SELECT. rows() returns only the SELECT's
    // row, and @@ROWCOUNT must report the UPDATE's one changed row out of two.
    EXPECT_EQ(value(QStringLiteral("UPDATE Users SET PwdChangeNow = 0, PwdLastChanged = GETDATE() "
                                   "WHERE UserName = :UserName\nSELECT @@ROWCOUNT AS Successful"),
                    {{QStringLiteral("UserName"), QStringLiteral("A")}}),
              QVariant(1));
    // The same UPDATE stored the clock's now, which is read back as a serial.
    EXPECT_EQ(
        dateTimeValue(QStringLiteral("SELECT PwdLastChanged FROM Users WHERE UserName = 'A'")),
        now);
}

} // namespace
