// Date-shaped text ('2026-12-16', '2026-12-16T14:05:00.000') is a date only
// where it meets a date value; everywhere else it stays the text it is. And a
// statement nested beyond any real one is refused, never a crashed stack.

#include "support/printers.h"
#include "support/tempdatabase.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dialect/sqlitedialect.h"
#include "db/errors.h"
#include "db/serialdate.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// A serial day as the translation writes it.
QString serialText(const QDateTime &moment)
{
    const double serial = jl::serialdate::fromDateTime(moment);
    const QString number = QString::number(serial, 'g', 17);
    return serial < 0 ? QLatin1Char('(') + number + QLatin1Char(')') : number;
}

// %D is 16 Dec 2026 at midnight, %E 1 Dec 2026, %M 16 Dec 2026 14:05,
// %T 14:05 on day 0 of the time filters (30 Dec 1899).
QString withSerials(const char *text)
{
    return QString::fromUtf8(text)
        .replace(QStringLiteral("%D"), serialText(QDateTime(QDate(2026, 12, 16), QTime(0, 0))))
        .replace(QStringLiteral("%E"), serialText(QDateTime(QDate(2026, 12, 1), QTime(0, 0))))
        .replace(QStringLiteral("%M"), serialText(QDateTime(QDate(2026, 12, 16), QTime(14, 5))))
        .replace(QStringLiteral("%T"), serialText(QDateTime(QDate(1899, 12, 30), QTime(14, 5))));
}

struct Context
{
    const char *name;
    const char *tsql;
    const char *expected; // with the serials of withSerials()
};

void PrintTo(const Context &c, std::ostream *os)
{
    *os << c.name;
}

class DateLiteral : public ::testing::TestWithParam<Context>
{
protected:
    const SqliteDialect dialect; // the program's schema catalogue
};

TEST_P(DateLiteral, BecomesADateOnlyWhereItMeetsOne)
{
    EXPECT_EQ(dialect.translate(QString::fromUtf8(GetParam().tsql)).simplified(),
              withSerials(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, DateLiteral,
    ::testing::Values(
        Context{"comparison with a date column",
                "SELECT 1 FROM JBLOG WHERE [Date] = '2026-12-16'",
                "SELECT 1 FROM JBLOG WHERE \"Date\" = %D"},
        Context{"comparison, literal on the left",
                "SELECT 1 FROM JBLOG WHERE '2026-12-16T14:05:00.000' <= OccurrenceDateTime",
                "SELECT 1 FROM JBLOG WHERE %M <= OccurrenceDateTime"},
        Context{"comparison with a date function",
                "SELECT 1 FROM JBLOG WHERE JustTheDate(OccurrenceDateTime) <> '2026-12-16' "
                "AND GETDATE() > '2026-12-16 14:05'",
                "SELECT 1 FROM JBLOG WHERE JustTheDate(OccurrenceDateTime) <> %D "
                "AND GETDATE() > %M"},
        Context{"comparison with date arithmetic",
                "SELECT 1 FROM JBLOG WHERE dbo.JustTheDate([Date]) + dbo.JustTheTime([Time]) "
                ">= '2026-12-16T14:05:00.000' AND ([Date]) = ('2026-12-16')",
                "SELECT 1 FROM JBLOG WHERE JustTheDate(\"Date\") + JustTheTime(\"Time\") "
                ">= %M AND (\"Date\") = (%D)"},
        Context{"assignment in UPDATE SET",
                "UPDATE JBLOG SET LOGENTRY = '2026-12-16', [Date] = '2026-12-16' "
                "WHERE JAILLOGNO = 'J1'",
                "UPDATE JBLOG SET LOGENTRY = '2026-12-16', \"Date\" = %D WHERE JAILLOGNO = 'J1'"},
        Context{"INSERT VALUES by the column list",
                "INSERT INTO JBLOG (JAILLOGNO, LOGENTRY, [Date], TIME) VALUES "
                "('2026-12-16', '2026-12-16', '2026-12-16', '1899-12-30T14:05:00.000')",
                "INSERT INTO JBLOG (JAILLOGNO, LOGENTRY, \"Date\", TIME) VALUES "
                "('2026-12-16', '2026-12-16', %D, %T)"},
        Context{"BETWEEN with a date column",
                "SELECT 1 FROM JBLOG WHERE ([Date] BETWEEN '2026-12-01' AND '2026-12-16')",
                "SELECT 1 FROM JBLOG WHERE (\"Date\" BETWEEN %E AND %D)"},
        Context{"NOT BETWEEN with a time expression",
                "SELECT 1 FROM JBLOG WHERE dbo.JustTheTime(OccurrenceDateTime) - 2 NOT BETWEEN "
                "'1899-12-30T14:05:00.000' AND '2026-12-16'",
                "SELECT 1 FROM JBLOG WHERE JustTheTime(OccurrenceDateTime) - 2 NOT BETWEEN "
                "%T AND %D"},
        Context{"IN list on a date column",
                "SELECT 1 FROM JBLOG WHERE [Date] IN ('2026-12-16', '2026-12-01')",
                "SELECT 1 FROM JBLOG WHERE \"Date\" IN (%D, %E)"},
        Context{"arithmetic with a date",
                "SELECT [Date] - '2026-12-01', GETDATE() - '2026-12-16' FROM JBLOG",
                "SELECT \"Date\" - %E, GETDATE() - %D FROM JBLOG"},
        Context{"arguments of date functions",
                "SELECT DATEADD(day, 1, '2026-12-16'), DATEDIFF(day, '2026-12-01', "
                "'2026-12-16'), JustTheDate('2026-12-16T14:05:00.000'), YEAR('2026-12-16')",
                "SELECT DATEADD('day', 1, %D), DATEDIFF('day', %E, %D), JustTheDate(%M), "
                "YEAR(%D)"},
        Context{"conversions and ISNULL",
                "SELECT CAST('2026-12-16' AS datetime), CAST('2026-12-16' AS varchar(10)), "
                "ISNULL([Date], '2026-12-16'), ISNULL(LOGCODE, '2026-12-16') FROM JBLOG",
                "SELECT tsql_datetime(%D), substr(CAST('2026-12-16' AS TEXT), 1, 10), "
                "ifnull(\"Date\", %D), ifnull(LOGCODE, '2026-12-16') FROM JBLOG"},
        Context{"inside a CASE and a subquery",
                "SELECT CASE WHEN [Date] = '2026-12-16' THEN 'today' END FROM JBLOG WHERE "
                "JAILLOGNO IN (SELECT JAILLOGNO FROM JBLOG WHERE OccurrenceDateTime < "
                "'2026-12-16')",
                "SELECT CASE WHEN \"Date\" = %D THEN 'today' END FROM JBLOG WHERE "
                "JAILLOGNO IN (SELECT JAILLOGNO FROM JBLOG WHERE OccurrenceDateTime < %D)"},
        Context{"comparison with a text column",
                "SELECT 1 FROM JBLOG WHERE LOGENTRY = '2026-12-16' OR '2026-12-16' = LOGCODE",
                "SELECT 1 FROM JBLOG WHERE LOGENTRY = '2026-12-16' OR '2026-12-16' = LOGCODE"},
        Context{"BETWEEN and IN on a text column",
                "SELECT 1 FROM JBLOG WHERE LOGCODE BETWEEN '2026-12-01' AND '2026-12-16' "
                "AND LOGCODE NOT IN ('2026-12-16')",
                "SELECT 1 FROM JBLOG WHERE LOGCODE BETWEEN '2026-12-01' AND '2026-12-16' "
                "AND LOGCODE NOT IN ('2026-12-16')"},
        Context{"LIKE on text",
                "SELECT 1 FROM JBLOG WHERE LOGENTRY LIKE '2026-12-16'",
                "SELECT 1 FROM JBLOG WHERE LOGENTRY LIKE '2026-12-16'"},
        Context{"concatenation",
                "SELECT LOGCODE + '2026-12-16', '2026-12-16' + ' ' + LOGENTRY FROM JBLOG",
                "SELECT LOGCODE || '2026-12-16', '2026-12-16' || ' ' || LOGENTRY FROM JBLOG"},
        Context{"a value of its own",
                "SELECT '2026-12-16' AS LOGCODE, N'2026-12-16T14:05:00.000'",
                "SELECT '2026-12-16' AS LOGCODE, '2026-12-16T14:05:00.000'"}));

// The same contexts through the program's connection layer on a database of
// the program's schema: what is stored and what comes back.
class DateLiteralOnDatabase : public ::testing::Test
{
protected:
    DateLiteralOnDatabase()
        : db(temp.connect())
    {
        db->execSql("INSERT INTO JBLOG (JAILLOGNO, UNIQUEKEY, LOGENTRY, LOGCODE, [Date], [Time]) "
                    "VALUES ('J1', 'K1', '2026-12-16', '2026-12-16', '2026-12-16', "
                    "'1899-12-30T14:05:00.000')");
    }

    std::unique_ptr<TQvMSQuery> open(const QString &tsql)
    {
        auto q = db->CreateDataSet();
        q->setSQLText(tsql);
        q->open();
        return q;
    }

    TempDatabase temp;
    std::unique_ptr<TQvSQLDatabase> db;
};

TEST_F(DateLiteralOnDatabase, TextColumnsKeepTheTextDateColumnsTheDate)
{
    const QDateTime midnight(QDate(2026, 12, 16), QTime(0, 0));
    auto row = open("SELECT LOGENTRY, LOGCODE, [Date], [Time] FROM JBLOG WHERE JAILLOGNO = 'J1'");
    ASSERT_FALSE(row->isEmpty());
    EXPECT_EQ(row->fieldByName("LOGENTRY").asString(), "2026-12-16");
    EXPECT_EQ(row->fieldByName("LOGCODE").asString(), "2026-12-16");
    EXPECT_EQ(row->fieldByName("DATE").asDateTime(), midnight);
    EXPECT_EQ(row->fieldByName("TIME").asDateTime(),
              QDateTime(QDate(1899, 12, 30), QTime(14, 5)));

    db->execSql("UPDATE JBLOG SET LOGENTRY = '2026-12-01T08:00:00.000', "
                "[Date] = '2026-12-01' WHERE JAILLOGNO = 'J1'");
    row = open("SELECT LOGENTRY, [Date] FROM JBLOG WHERE JAILLOGNO = 'J1'");
    EXPECT_EQ(row->fieldByName("LOGENTRY").asString(), "2026-12-01T08:00:00.000");
    EXPECT_EQ(row->fieldByName("DATE").asDateTime(), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
}

TEST_F(DateLiteralOnDatabase, SearchesFindTheRowInEveryContext)
{
    for (const char *condition : {
             "LOGCODE = '2026-12-16'",
             "LOGENTRY LIKE '2026-12-16'",
             "LOGCODE + '!' = '2026-12-16!'",
             "LOGCODE IN ('2026-12-16', 'MEDICAL')",
             "[Date] = '2026-12-16'",
             "[Date] BETWEEN '2026-12-01' AND '2026-12-16T00:00:00.000'",
             "[Date] IN ('2026-12-01', '2026-12-16')",
             "JustTheDate([Date]) + JustTheTime([Time]) = '2026-12-16T14:05:00.000'",
             "DATEDIFF(day, '2026-12-01', [Date]) = 15",
         }) {
        SCOPED_TRACE(condition);
        auto q = open(QStringLiteral("SELECT JAILLOGNO FROM JBLOG WHERE ") + condition);
        EXPECT_EQ(q->recordCount(), 1);
    }
}

TEST_F(DateLiteralOnDatabase, ValuesComeBackAsTextOrDate)
{
    auto q = open("SELECT '2026-12-16' AS LOGCODE, DATEADD(day, 1, '2026-12-16') AS [Date]");
    EXPECT_EQ(q->fieldByName("LOGCODE").asString(), "2026-12-16");
    EXPECT_EQ(q->fieldByName("DATE").asDateTime(), QDateTime(QDate(2026, 12, 17), QTime(0, 0)));
}

// ---- nesting ------------------------------------------------------------------

QString repeated(const char *piece, int count)
{
    return QString::fromUtf8(piece).repeated(count);
}

struct Shape
{
    const char *name;
    QString (*make)(int depth);
};

void PrintTo(const Shape &s, std::ostream *os)
{
    *os << s.name;
}

const Shape kShapes[] = {
    {"parentheses", [](int n) { return "SELECT " + repeated("(", n) + "1" + repeated(")", n); }},
    {"subqueries",
     [](int n) {
         return "SELECT 1 FROM JBLOG WHERE JAILLOGNO IN "
                + repeated("(SELECT JAILLOGNO FROM JBLOG WHERE JAILLOGNO IN ", n) + "('J1')"
                + repeated(")", n);
     }},
    {"CASE",
     [](int n) {
         return "SELECT " + repeated("CASE WHEN 1 = 1 THEN ", n) + "'x'" + repeated(" END", n)
                + " + LOGCODE FROM JBLOG";
     }},
    {"function arguments",
     [](int n) { return "SELECT " + repeated("LTRIM(", n) + "LOGCODE" + repeated(")", n); }},
    {"ISNULL in ISNULL",
     [](int n) { return "SELECT " + repeated("ISNULL(", n) + "[Date]" + repeated(", 0)", n); }},
    {"sign operators", [](int n) { return "SELECT " + repeated("- ", n) + "1"; }},
    {"NOT chains",
     [](int n) { return "SELECT 1 FROM JBLOG WHERE " + repeated("NOT ", n) + "1 = 1"; }},
    {"date arithmetic in parentheses",
     [](int n) {
         return "SELECT 1 FROM JBLOG WHERE " + repeated("([Date] + ", n) + "1"
                + repeated(")", n) + " > '2026-12-16'";
     }},
};

class Nesting : public ::testing::TestWithParam<Shape>
{
protected:
    const SqliteDialect dialect;
};

TEST_P(Nesting, DeepStatementIsRefusedWithoutCrashing)
{
    const QString tsql = GetParam().make(20000);
    try {
        dialect.translateBatch(tsql);
        FAIL() << "translated a statement nested 20000 deep";
    } catch (const ETranslationError &e) {
        EXPECT_TRUE(e.message().contains("statement nested too deeply"))
            << e.message().toStdString();
        EXPECT_LT(e.message().size(), 400); // not the whole payload
    }
}

TEST_P(Nesting, TheLimitLiesFarAboveRealStatements)
{
    EXPECT_NO_THROW(dialect.translateBatch(GetParam().make(60)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, Nesting, ::testing::ValuesIn(kShapes));

// Too deep is told before the missing brackets are.
TEST(NestingUnclosed, DeepOpeningIsRefusedAsNestedTooDeeply)
{
    const SqliteDialect dialect;
    try {
        dialect.translate("SELECT " + repeated("(", 20000));
        FAIL() << "translated";
    } catch (const ETranslationError &e) {
        EXPECT_TRUE(e.message().contains("statement nested too deeply"))
            << e.message().toStdString();
    }
}

} // namespace
