// Rewrite rules of the embedded dialect, one table per rule: T-SQL as the
// program writes it, and what the engine gets. Outputs are compared with runs of
// blanks collapsed, since dropped hints leave their blanks behind.

#include "support/printers.h"
#include "support/testschema.h"
#include "db/dialect/sqlitedialect.h"
#include "db/errors.h"
#include "db/schema/catalog.h"
#include "db/serialdate.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

jl::schema::Schema testSchema()
{
    using jl::schema::ColumnType;
    jl::schema::Schema schema;
    jl::schema::Table book;
    book.name = QStringLiteral("JAILBOOK");
    book.columns = {
        column("BOOKNO", ColumnType::Text, 15),
        column("LNAME", ColumnType::Text, 15),
        column("FNAME", ColumnType::Text, 15),
        column("CellNo", ColumnType::Text, 45),
        column("DOB", ColumnType::DateTime),
        column("WEEKENER", ColumnType::Integer),
    };
    jl::schema::Table log;
    log.name = QStringLiteral("JBLOG");
    log.columns = {
        column("JAILLOGNO", ColumnType::Text, 15),
        column("DATE", ColumnType::DateTime),
        column("TIME", ColumnType::DateTime),
        column("LOGENTRY", ColumnType::Memo),
        column("RUNNINGCOUNT", ColumnType::Integer),
    };
    schema.tables = {book, log};
    return schema;
}

class DialectTranslate : public ::testing::Test
{
protected:
    QString translate(const QString &tsql) const { return dialect.translate(tsql).simplified(); }

    const jl::schema::Schema schema = testSchema();
    const jl::schema::Catalog catalog{schema};
    const SqliteDialect dialect{&catalog};
};

struct Rule
{
    const char *tsql;
    const char *expected;
};

void PrintTo(const Rule &rule, std::ostream *os)
{
    *os << rule.tsql;
}

class DialectRule : public DialectTranslate, public ::testing::WithParamInterface<Rule>
{};

TEST_P(DialectRule, Rewrites)
{
    EXPECT_EQ(translate(QString::fromUtf8(GetParam().tsql)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Hints, DialectRule,
    ::testing::Values(Rule {"SELECT a FROM JBLOG (readuncommitted) WHERE b = 1",
                            "SELECT a FROM JBLOG WHERE b = 1"},
                      Rule {"SELECT a FROM JBLOG jl (READUNCOMMITTED), CFGLOG c (NOLOCK)",
                            "SELECT a FROM JBLOG jl , CFGLOG c"},
                      Rule {"SELECT TOP 1 [Name] FROM EmpMast WITH (NOLOCK) WHERE PerNo = :PerNo",
                            "SELECT \"Name\" FROM EmpMast WHERE PerNo = :PerNo LIMIT 1"},
                      Rule {"SELECT a FROM t with (ReadUncommitted, rowlock)", "SELECT a FROM t"},
                      Rule {"SELECT a FROM t(nolock)WHERE b=1", "SELECT a FROM t WHERE b=1"},
                      Rule {"SELECT count(x) FROM t", "SELECT count(x) FROM t"}));

INSTANTIATE_TEST_SUITE_P(
    Names, DialectRule,
    ::testing::Values(
        Rule{"SELECT [Primary], [a]]b] FROM [CfgAgncy]",
             "SELECT \"Primary\", \"a]b\" FROM \"CfgAgncy\""},
        Rule{"SELECT x FROM MNI.DBO.MNI_AKA a, EmpMast.dbo.EmpMast e, jail..JBLOG, dbo.Users",
             "SELECT x FROM MNI_AKA a, EmpMast e, JBLOG, Users"},
        Rule{"SELECT cfg.dbo.JustTheDate(DATE), qvadmin.dbo.fnqv_GetUniqueID(NEWID())",
             "SELECT JustTheDate(DATE), fnqv_GetUniqueID(NEWID())"},
        Rule{"SELECT * FROM [tempdb].[dbo].[##LOCK-JAIL.JBLOG.ABC]",
             "SELECT * FROM temp.\"##LOCK-JAIL.JBLOG.ABC\""},
        Rule{"DROP TABLE tempdb..#work", "DROP TABLE temp.\"#work\""},
        Rule{"SELECT jl.Date, b.LName, a.[TIME] FROM JBLOG jl",
             "SELECT jl.Date, b.LName, a.\"TIME\" FROM JBLOG jl"},
        Rule{"SELECT \"quoted name\" FROM t", "SELECT \"quoted name\" FROM t"}));

INSTANTIATE_TEST_SUITE_P(
    Top, DialectRule,
    ::testing::Values(
        Rule{"SELECT TOP 5 a FROM t ORDER BY a DESC", "SELECT a FROM t ORDER BY a DESC LIMIT 5"},
        Rule{"SELECT TOP (10) a FROM t", "SELECT a FROM t LIMIT 10"},
        Rule{"SELECT DISTINCT TOP 3 a FROM t", "SELECT DISTINCT a FROM t LIMIT 3"},
        Rule{"SELECT TOP :Limit a FROM t", "SELECT a FROM t LIMIT :Limit"},
        Rule{"select top 1 runningcount FROM JBLOG where x = 1 order by EntryDateTime desc ",
             "select runningcount FROM JBLOG where x = 1 order by EntryDateTime desc LIMIT 1"},
        Rule{"SELECT a FROM t WHERE b IN (SELECT TOP 2 b FROM u ORDER BY c) ORDER BY a",
             "SELECT a FROM t WHERE b IN (SELECT b FROM u ORDER BY c LIMIT 2) ORDER BY a"},
        Rule{"SELECT TOP 2 a FROM t UNION SELECT b FROM u ORDER BY 1",
             "SELECT * FROM (SELECT a FROM t LIMIT 2) UNION SELECT b FROM u ORDER BY 1"},
        Rule{"SELECT a FROM t UNION ALL SELECT TOP 1 b FROM u",
             "SELECT a FROM t UNION ALL SELECT * FROM (SELECT b FROM u LIMIT 1)"},
        Rule{"SELECT TOP 1 a FROM t -- newest first", "SELECT a FROM t LIMIT 1 -- newest first"},
        Rule{"(SELECT a FROM t) UNION (SELECT b FROM u)",
             "SELECT * FROM (SELECT a FROM t) UNION SELECT * FROM (SELECT b FROM u)"}));

INSTANTIATE_TEST_SUITE_P(
    Functions, DialectRule,
    ::testing::Values(
        Rule{"SELECT ISNULL(a, 'x'), GETDATE(), NEWID(), LEN(a), SOUNDEX(a)",
             "SELECT ifnull(a, 'x'), GETDATE(), NEWID(), LEN(a), SOUNDEX(a)"},
        Rule{"SELECT DATEDIFF(minute, l.LastEntry, GETDATE()), DATEDIFF(hh, a, b)",
             "SELECT DATEDIFF('minute', l.LastEntry, GETDATE()), DATEDIFF('hour', a, b)"},
        Rule{"SELECT DATEADD(dd, -1, a), DATEPART(dw, a), DATEDIFF(n, a, b), DATEDIFF(mi, a, b)",
             "SELECT DATEADD('day', -1, a), DATEPART('weekday', a), DATEDIFF('minute', a, b), "
             "DATEDIFF('minute', a, b)"},
        Rule{"SELECT CHARINDEX('a', b), YEAR(d), MONTH(d), DAY(d)",
             "SELECT CHARINDEX('a', b), YEAR(d), MONTH(d), DAY(d)"},
        Rule{"SELECT CONVERT(varchar(10), x), CONVERT(int, y), CAST(z AS float)",
             "SELECT substr(CAST(x AS TEXT), 1, 10), CAST(y AS INTEGER), CAST(z AS REAL)"},
        Rule{"SELECT CONVERT(varchar(10), DOB, 101), CAST(DOB AS varchar(max))",
             "SELECT tsql_datetext(DOB, 101, 10), tsql_datetext(DOB, 0, -1)"},
        Rule{"SELECT CAST('2026-12-16' AS datetime), CONVERT(bit, 'true'), CAST(DOB AS date)",
             "SELECT tsql_datetime(46370), tsql_bit('true'), "
             "JustTheDate(tsql_datetime(DOB))"},
        Rule{"SELECT @@ROWCOUNT AS Successful", "SELECT changes() AS Successful"},
        Rule{"SELECT COLUMNPROPERTY(OBJECT_ID('USERS'), :Field, 'PRECISION') AS LENGTH",
             "SELECT COLUMNPROPERTY(('USERS'), :Field, 'PRECISION') AS LENGTH"},
        Rule{"SELECT UPPER(a), LOWER(a), LTRIM(RTRIM(a)), SUBSTRING(a, 2, 3), LEFT(a, 2)",
             "SELECT UPPER(a), LOWER(a), LTRIM(RTRIM(a)), SUBSTRING(a, 2, 3), substr(a, 1, 2)"},
        Rule{"SELECT x FROM t WHERE JailLogNo = ANY (SELECT JailogNo FROM u)",
             "SELECT x FROM t WHERE JailLogNo IN (SELECT JailogNo FROM u)"},
        Rule{"SELECT x FROM t WHERE a <> ALL (SELECT b FROM u)",
             "SELECT x FROM t WHERE a NOT IN (SELECT b FROM u)"},
        Rule{"SELECT CURRENT_TIMESTAMP, N'abc'", "SELECT GETDATE(), 'abc'"}));

INSTANTIATE_TEST_SUITE_P(
    PrefixRanges, DialectRule,
    ::testing::Values(
        Rule{"SELECT 1 FROM JAILBOOK b WHERE b.LName LIKE 'SMI%'",
             "SELECT 1 FROM JAILBOOK b WHERE (b.LName >= 'smi' COLLATE TSQL_CI AND b.LName < "
             "'smj' COLLATE TSQL_CI AND b.LName LIKE 'SMI%')"},
        Rule{"SELECT 1 FROM JAILBOOK WHERE FNAME LIKE 'Az9%' OR 1 = 0",
             "SELECT 1 FROM JAILBOOK WHERE (FNAME >= 'az9' COLLATE TSQL_CI AND FNAME < "
             "'az:' COLLATE TSQL_CI AND FNAME LIKE 'Az9%') OR 1 = 0"},
        // Left alone: wildcards inside, NOT LIKE, an ESCAPE, a number column, an expression.
        Rule{"SELECT 1 FROM JAILBOOK WHERE LNAME LIKE 'S_I%'",
             "SELECT 1 FROM JAILBOOK WHERE LNAME LIKE 'S_I%'"},
        Rule{"SELECT 1 FROM JAILBOOK WHERE LNAME NOT LIKE 'SMI%'",
             "SELECT 1 FROM JAILBOOK WHERE LNAME NOT LIKE 'SMI%'"},
        Rule{"SELECT 1 FROM JAILBOOK WHERE LNAME LIKE 'SMI%' ESCAPE '!'",
             "SELECT 1 FROM JAILBOOK WHERE LNAME LIKE 'SMI%' ESCAPE '!'"},
        Rule{"SELECT 1 FROM JAILBOOK WHERE WEEKENER LIKE '1%'",
             "SELECT 1 FROM JAILBOOK WHERE WEEKENER LIKE '1%'"},
        Rule{"SELECT 1 FROM JAILBOOK WHERE UPPER(LNAME) LIKE 'SMI%'",
             "SELECT 1 FROM JAILBOOK WHERE UPPER(LNAME) LIKE 'SMI%'"}));

INSTANTIATE_TEST_SUITE_P(
    RecentWindows, DialectRule,
    ::testing::Values(
        Rule{"SELECT 1 FROM JBLOG WHERE FACICODE = 'F' AND (dbo.JustTheDate(DATE) + "
             "dbo.JustTheTime(TIME)) >= GETDATE() - 1 ORDER BY EntryDateTime DESC",
             "SELECT 1 FROM JBLOG WHERE FACICODE = 'F' AND unlikely((JustTheDate(DATE) + "
             "JustTheTime(TIME)) >= GETDATE() - 1) ORDER BY EntryDateTime DESC"},
        Rule{"SELECT TOP 5 1 FROM JBLOG WHERE EntryDateTime > CURRENT_TIMESTAMP - (.5)",
             "SELECT 1 FROM JBLOG WHERE unlikely(EntryDateTime > GETDATE() - (.5)) LIMIT 5"},
        Rule{"SELECT 1 FROM JBLOG WHERE NOT EntryDateTime >= GETDATE() OR x = 1",
             "SELECT 1 FROM JBLOG WHERE NOT unlikely(EntryDateTime >= GETDATE()) OR x = 1"},
        // Left alone: older than now, part of a larger expression, a product.
        Rule{"SELECT 1 FROM JBLOG WHERE EntryDateTime <= GETDATE() - 1",
             "SELECT 1 FROM JBLOG WHERE EntryDateTime <= GETDATE() - 1"},
        Rule{"SELECT 1 FROM JBLOG WHERE RUNNINGCOUNT + EntryDateTime >= GETDATE() - 1",
             "SELECT 1 FROM JBLOG WHERE RUNNINGCOUNT + EntryDateTime >= GETDATE() - 1"},
        Rule{"SELECT 1 FROM JBLOG WHERE EntryDateTime >= GETDATE() * 2",
             "SELECT 1 FROM JBLOG WHERE EntryDateTime >= GETDATE() * 2"},
        Rule{"SELECT CASE WHEN x >= GETDATE() - 1 THEN 1 END FROM t",
             "SELECT CASE WHEN unlikely(x >= GETDATE() - 1) THEN 1 END FROM t"}));

INSTANTIATE_TEST_SUITE_P(
    MembershipUnions, DialectRule,
    ::testing::Values(
        Rule{"SELECT 1 FROM t WHERE x = ANY (SELECT a FROM (SELECT a FROM u UNION SELECT a "
             "FROM v) d WHERE a > 1)",
             "SELECT 1 FROM t WHERE x IN (SELECT a FROM (SELECT a FROM u UNION ALL SELECT a "
             "FROM v) d WHERE a > 1)"},
        Rule{"SELECT 1 FROM t WHERE EXISTS (SELECT 1 FROM (SELECT a FROM u UNION SELECT a "
             "FROM v) d WHERE d.a = t.x)",
             "SELECT 1 FROM t WHERE EXISTS (SELECT 1 FROM (SELECT a FROM u UNION ALL SELECT a "
             "FROM v) d WHERE d.a = t.x)"},
        // Where duplicates would count, the UNION stays.
        Rule{"SELECT 1 FROM t WHERE x IN (SELECT COUNT(*) FROM (SELECT a FROM u UNION "
             "SELECT a FROM v) d)",
             "SELECT 1 FROM t WHERE x IN (SELECT COUNT(*) FROM (SELECT a FROM u UNION "
             "SELECT a FROM v) d)"},
        Rule{"SELECT COUNT(*) FROM (SELECT a FROM u UNION SELECT a FROM v) d",
             "SELECT COUNT(*) FROM (SELECT a FROM u UNION SELECT a FROM v) d"}));

INSTANTIATE_TEST_SUITE_P(
    Concatenation, DialectRule,
    ::testing::Values(Rule {"SELECT LNAME + ', ' + FNAME FROM JAILBOOK",
                            "SELECT LNAME || ', ' || FNAME FROM JAILBOOK"},
                      Rule {"SELECT b.LName + b.FName FROM JAILBOOK b",
                            "SELECT b.LName || b.FName FROM JAILBOOK b"},
                      Rule {"SELECT 'Dorm ' + :Dorm", "SELECT 'Dorm ' || :Dorm"},
                      Rule {"SELECT LTRIM(RTRIM(a)) + x", "SELECT LTRIM(RTRIM(a)) || x"},
                      Rule {"SELECT ISNULL(LNAME, '') + x", "SELECT ifnull(LNAME, '') || x"},
                      Rule {"SELECT CONVERT(varchar(5), RUNNINGCOUNT) + ' inmates'",
                            "SELECT substr(CAST(RUNNINGCOUNT AS TEXT), 1, 5) || ' inmates'"},
                      Rule {"SELECT (LNAME + FNAME) + CellNo FROM JAILBOOK",
                            "SELECT (LNAME || FNAME) || CellNo FROM JAILBOOK"},
                      Rule {"SELECT JustTheDate(DATE) + JustTheTime(TIME) FROM JBLOG",
                            "SELECT JustTheDate(DATE) + JustTheTime(TIME) FROM JBLOG"},
                      Rule {"SELECT RUNNINGCOUNT + 1, :a + :b, DOB + 1 FROM JBLOG",
                            "SELECT RUNNINGCOUNT + 1, :a + :b, DOB + 1 FROM JBLOG"},
                      Rule {"SELECT x WHERE a = +1", "SELECT x WHERE a = +1"}));

TEST_F(DialectTranslate, IsoLiteralsBecomeSerialDays)
{
    const double serial = jl::serialdate::fromDateTime(
        QDateTime(QDate(2026, 12, 16), QTime(14, 5)));
    EXPECT_EQ(translate(QStringLiteral("SELECT a WHERE DATE >= '2026-12-16T14:05:00.000'")),
              QStringLiteral("SELECT a WHERE DATE >= ") + QString::number(serial, 'g', 17));
    // Day 0 of the time filters lies before the serial epoch.
    EXPECT_EQ(translate(QStringLiteral("SELECT a WHERE TIME BETWEEN '1899-12-30T00:00' AND b")),
              QStringLiteral("SELECT a WHERE TIME BETWEEN (-2) AND b"));
    // The date-only and blank-separated ISO forms are dates too; an impossible
    // date stays text.
    const double day = jl::serialdate::fromDate(QDate(2026, 12, 16));
    EXPECT_EQ(translate(QStringLiteral("SELECT a WHERE DOB IN ('2026-12-16', '2026-12-16 14:05', "
                                       "'2026-13-16T00:00')")),
              QStringLiteral("SELECT a WHERE DOB IN (%1, %2, '2026-13-16T00:00')")
                  .arg(QString::number(day, 'g', 17), QString::number(serial, 'g', 17)));
}

TEST_F(DialectTranslate, BatchSplitsIntoStatements)
{
    const QStringList statements = dialect.translateBatch(QStringLiteral(
        "UPDATE Users SET PwdChangeNow = 0, PwdLastChanged = GETDATE() "
        "WHERE UserName = :UserName\nSELECT @@ROWCOUNT AS Successful"));
    ASSERT_EQ(statements.size(), 2);
    EXPECT_EQ(statements[0],
              QStringLiteral("UPDATE Users SET PwdChangeNow = 0, "
                             "PwdLastChanged = GETDATE() WHERE UserName = :UserName"));
    EXPECT_EQ(statements[1], QStringLiteral("SELECT changes() AS Successful"));

    EXPECT_EQ(dialect.translateBatch(QStringLiteral("INSERT INTO t (a) SELECT b FROM u")).size(),
              1);
    EXPECT_EQ(
        dialect.translateBatch(QStringLiteral("SELECT a FROM t UNION SELECT b FROM u")).size(), 1);
    EXPECT_EQ(
        dialect.translateBatch(QStringLiteral("DROP TABLE x; CREATE TABLE x (a int);")).size(), 2);
}

TEST_F(DialectTranslate, LiteralsCommentsAndQuotedNamesAreLeftAlone)
{
    const QString tsql = QStringLiteral(
        "SELECT 'it''s -- not a comment (NOLOCK) dbo.x TOP 5', /* [x] GETDATE() */ a "
        "FROM t -- ISNULL(a,b) [y]\n");
    EXPECT_EQ(dialect.translate(tsql).trimmed(), tsql.trimmed());
}

struct Refusal
{
    const char *tsql;
    const char *construct;
};

void PrintTo(const Refusal &r, std::ostream *os)
{
    *os << r.tsql;
}

class DialectRefusal : public DialectTranslate, public ::testing::WithParamInterface<Refusal>
{};

TEST_P(DialectRefusal, NamesTheConstruct)
{
    const QString tsql = QString::fromUtf8(GetParam().tsql);
    try {
        dialect.translate(tsql);
        FAIL() << "translated without error";
    } catch (const ETranslationError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("The embedded database cannot run the construct '%1' in: %2")
                      .arg(QString::fromUtf8(GetParam().construct), tsql));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, DialectRefusal,
    ::testing::Values(
        Refusal{"SELECT TOP 10 PERCENT a FROM t", "TOP n PERCENT"},
        Refusal{"SELECT TOP 5 WITH TIES a FROM t ORDER BY a", "TOP n WITH TIES"},
        Refusal{"SELECT a FROM t CROSS APPLY f(t.x)", "CROSS APPLY"},
        Refusal{"SELECT a FROM t OUTER APPLY f(t.x)", "OUTER APPLY"},
        Refusal{"SELECT * FROM t PIVOT (SUM(a) FOR b IN (x)) p", "PIVOT"},
        Refusal{"INSERT INTO t (a) OUTPUT inserted.a VALUES (1)", "OUTPUT"},
        Refusal{"EXEC qvsp_Login 'a'", "EXEC"},
        Refusal{"SELECT a FROM #work", "temporary table #work"},
        Refusal{"SELECT @@IDENTITY", "@@IDENTITY"},
        Refusal{"SELECT a FROM t WHERE b = @b", "@b"},
        Refusal{"CREATE TABLE t (id int IDENTITY(1,1))", "IDENTITY()"},
        Refusal{"SELECT a INTO u FROM t", "SELECT ... INTO"},
        Refusal{"SELECT STUFF(a, 1, 2, 'x') FROM t", "STUFF()"},
        Refusal{"SELECT CONVERT(xml, a) FROM t", "CONVERT to XML"},
        Refusal{"SELECT a FROM t WHERE b > ANY (SELECT c FROM u)", "> ANY"},
        Refusal{"DELETE TOP (5) FROM t", "DELETE TOP"},
        Refusal{"SELECT a FROM t WHERE &UserFilter", "macro &UserFilter"},
        Refusal{"SELECT 'open", "unterminated string literal"},
        Refusal{"SELECT (a FROM t", "("},
        Refusal{"SELECT a FROM srv.db.dbo.t", "linked server name"}));

TEST_F(DialectTranslate, ToBackendGivesSerialDaysAndBits)
{
    const QDateTime moment(QDate(2026, 12, 16), QTime(6, 0));
    EXPECT_DOUBLE_EQ(dialect.toBackend(moment).toDouble(), jl::serialdate::fromDateTime(moment));
    EXPECT_DOUBLE_EQ(dialect.toBackend(QDate(1900, 1, 2)).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(dialect.toBackend(QTime(12, 0)).toDouble(), 0.5);
    EXPECT_EQ(dialect.toBackend(true), QVariant(1));
    EXPECT_EQ(dialect.toBackend(false), QVariant(0));
    EXPECT_TRUE(dialect.toBackend(QVariant(QMetaType::fromType<QDateTime>())).isNull());
    EXPECT_EQ(dialect.toBackend(QStringLiteral("x")), QVariant(QStringLiteral("x")));
    EXPECT_EQ(dialect.toBackend(42), QVariant(42));
}

// Guards against a slow path creeping in: translation runs on every statement.
TEST_F(DialectTranslate, TranslatesALongStatementQuickly)
{
    QString tsql = QStringLiteral(
        "SELECT TOP 1000 JAILLOGNO, cfg.dbo.JustTheDate(DATE) AS DATE, "
        "cfg.dbo.JustTheTime(TIME) AS TIME, LNAME + ', ' + FNAME AS Name, "
        "ISNULL(CellNo, '') AS CellNo FROM JBLOG a (ReadUncommitted) "
        "LEFT OUTER JOIN (SELECT DISTINCT JAILOGNO FROM JL_JB_XREF (ReadUncommitted)) b "
        "ON a.JAILLOGNO = b.JAILOGNO WHERE 1 = 1 ");
    while (tsql.size() < 2048)
        tsql += QStringLiteral(
            "AND (dbo.JustTheDate(DATE) + dbo.JustTheTime(TIME)) >= GETDATE() - 1 ");
    tsql += QStringLiteral("ORDER BY EntryDateTime DESC");
    dialect.translate(tsql);
    QElapsedTimer timer;
    timer.start();
    constexpr int runs = 200;
    for (int i = 0; i < runs; ++i)
        dialect.translate(tsql);
    const double microseconds = double(timer.nsecsElapsed()) / 1000.0 / runs;
    RecordProperty("microseconds_per_2kb_statement", int(microseconds));
    // The budget is 100 µs; the bound leaves room for slow, shared machines.
    EXPECT_LT(microseconds, 1000.0);
}

} // namespace
