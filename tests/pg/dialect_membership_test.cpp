// On the server, a name list under a recent time window is tested row by row,
// and a list of every name of one letter under an ordered TOP is hashed and
// the entries' keys found first; the rows must be those the plain list finds,
// also where the rewrites must not apply.

#include "support/pgcluster.h"
#include "support/pgsession.h"

#include "db/dialect/postgresdialect.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

class PgMembership : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // E1, E2 and E4 recent, E3 a month old; E4 linked only in lower case;
        // one link has no entry number.
        s_database = databaseWithSupport(QStringLiteral(
            "CREATE TABLE jaillog.jblog (jaillogno varchar(15), date timestamp(3), "
            "  time timestamp(3), entrydatetime timestamp(3));"
            "CREATE UNIQUE INDEX jblog_no ON jaillog.jblog "
            "  ((tsql_ci(jaillogno) COLLATE \"C\") NULLS FIRST);"
            "CREATE TABLE jaillog.jl_jb_xref (jailogno varchar(20), bookno varchar(20));"
            "CREATE TABLE jaillog.jailbook (bookno varchar(20), lname varchar(30));"
            "INSERT INTO jaillog.jblog SELECT n, date_trunc('day', localtimestamp) - d * "
            "  interval '1 day', '1899-12-30'::timestamp + t * interval '1 day', "
            "  date_trunc('day', localtimestamp) - d * interval '1 day' + t * interval '1 day' "
            "  FROM (VALUES ('E1', 0, 0.5), ('E2', 0, 0.25), ('E3', 30, 0.5), ('E4', 0, 0.1)) "
            "  AS v(n, d, t);"
            "INSERT INTO jaillog.jl_jb_xref VALUES ('E1', 'B1'), ('E2', 'B2'), ('E3', 'B1'),"
            "  (NULL, 'B1'), ('e4', 'B2');"
            "INSERT INTO jaillog.jailbook VALUES ('B1', 'Smith'), ('B2', 'Jones');"
            "ANALYZE"));
    }
    static void TearDownTestSuite() { s_database.reset(); }

    static std::unique_ptr<pgtest::ScopedDatabase> s_database;
};

std::unique_ptr<pgtest::ScopedDatabase> PgMembership::s_database;

TEST_F(PgMembership, RewrittenListsFindWhatThePlainListFinds)
{
    const auto names = [](const char *condition) {
        return QStringLiteral("SELECT JAILOGNO FROM JL_JB_XREF x, JAILBOOK b "
                              "WHERE x.BOOKNO = b.BOOKNO AND (%1)")
            .arg(QLatin1String(condition));
    };
    const QString window
        = QStringLiteral(" AND (JustTheDate(DATE) + JustTheTime(TIME)) >= GETDATE() - 1");
    enum Form { Plain, PerRow, KeysFirst };
    const struct
    {
        const char *name;
        const char *top; // nullptr: no TOP
        QString where;
        Form form;
        QStringList expected;
    } cases[] = {
        // The lower-case link finds E4: the hashed list compares folded keys.
        {"one letter",
         "10",
         "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'J%'") + "))",
         KeysFirst,
         {"E2", "E4"}},
        {"the TOP cuts the newest",
         "1",
         "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 's%'") + "))",
         KeysFirst,
         {"E1"}},
        {"IN written out",
         "10",
         "JAILLOGNO IN (" + names("b.LNAME LIKE 'S%'") + ")",
         KeysFirst,
         {"E1", "E3"}},
        {"three letters",
         "10",
         "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'SMI%'") + "))",
         Plain,
         {"E1", "E3"}},
        {"another literal",
         "10",
         "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'S%' AND x.BOOKNO <> 'B9'") + "))",
         Plain,
         {"E1", "E3"}},
        {"no TOP",
         nullptr,
         "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'S%'") + "))",
         Plain,
         {"E1", "E3"}},
        // The list holds a null: no row passes NOT, rewritten or not.
        {"negated", "10", "NOT (JAILLOGNO = ANY (" + names("b.LNAME LIKE 'S%'") + "))", Plain, {}},
        {"negated in a window",
         "10",
         "NOT (JAILLOGNO = ANY (" + names("b.LNAME LIKE 'S%'") + "))" + window,
         Plain,
         {}},
        {"recent window",
         "10",
         "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'S%'") + "))" + window,
         PerRow,
         {"E1"}},
        {"recent window, lower-case link",
         "10",
         "(JAILLOGNO = ANY (" + names("b.LNAME LIKE 'J%'") + "))" + window,
         PerRow,
         {"E2", "E4"}},
    };
    PgSession session(s_database->conninfo());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString top = c.top ? QStringLiteral("TOP %1 ").arg(QLatin1String(c.top)) : QString();
        const QString tsql = "SELECT " + top + "JAILLOGNO FROM JBLOG a (ReadUncommitted) WHERE "
                             + c.where + " ORDER BY DATE DESC, TIME DESC";
        const QString sql = PostgresDialect().translate(tsql);
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(sql.contains(QLatin1String("jl_member")), c.form == PerRow);
        EXPECT_EQ(sql.contains(QLatin1String(") IS TRUE")), c.form == KeysFirst);
        EXPECT_EQ(sql.count(QLatin1String("FROM jblog a"), Qt::CaseInsensitive),
                  c.form == KeysFirst ? 2 : 1);
        QStringList found;
        for (const QVariantList &row : session.query(sql))
            found << row.value(0).toString();
        EXPECT_EQ(found, c.expected);
    }
}

} // namespace

namespace {

// A left join on the whole primary key of the joined table probes that key row
// by row; the rows are those of the join: folded keys match, a key without a
// row and a null key keep the row with nulls.
class PgKeyJoin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_database = databaseWithSupport(QStringLiteral(
            "CREATE TABLE jaillog.cfgwatchtype (uniquekey varchar(22), description varchar(30),"
            "  timeinterval integer);"
            "CREATE UNIQUE INDEX cfgwatchtype_key ON jaillog.cfgwatchtype "
            "  ((tsql_ci(uniquekey) COLLATE \"C\") NULLS FIRST);"
            "CREATE TABLE jaillog.jbwatchlog (uniquekey varchar(22), watchtypefkey varchar(22));"
            "INSERT INTO jaillog.cfgwatchtype VALUES ('WT1', 'Fifteen', 15), ('wt2', 'Thirty', 30);"
            "INSERT INTO jaillog.jbwatchlog VALUES ('W1', 'WT1'), ('W2', 'WT2 '), ('W3', 'NOPE'),"
            "  ('W4', NULL);"
            "ANALYZE"));
    }
    static void TearDownTestSuite() { s_database.reset(); }

    static std::unique_ptr<pgtest::ScopedDatabase> s_database;
};

std::unique_ptr<pgtest::ScopedDatabase> PgKeyJoin::s_database;

TEST_F(PgKeyJoin, LeftJoinsOnTheKeyProbeItAndKeepEveryRow)
{
    const QString all = QStringLiteral("W1 Fifteen|W2 Thirty|W3 |W4 ");
    const struct
    {
        const char *tsql;
        bool probed;
        QString rows;
    } cases[] = {
        {"SELECT w.UniqueKey, c.Description FROM JBWatchLog w (readuncommitted) LEFT OUTER JOIN "
         "CfgWatchType c (readuncommitted) ON w.WatchTypeFKey = c.UniqueKey "
         "ORDER BY w.UniqueKey",
         true, all},
        {"SELECT w.UniqueKey, c.Description FROM JBWatchLog w LEFT JOIN CfgWatchType c "
         "ON c.UniqueKey = w.WatchTypeFKey WHERE w.UniqueKey <> 'W9' ORDER BY w.UniqueKey",
         true, all},
        // Another column, or a second condition: left as written.
        {"SELECT w.UniqueKey, c.Description FROM JBWatchLog w LEFT JOIN CfgWatchType c "
         "ON w.WatchTypeFKey = c.Description ORDER BY w.UniqueKey",
         false, QStringLiteral("W1 |W2 |W3 |W4 ")},
        {"SELECT w.UniqueKey, c.Description FROM JBWatchLog w LEFT JOIN CfgWatchType c "
         "ON w.WatchTypeFKey = c.UniqueKey AND c.TimeInterval > 20 ORDER BY w.UniqueKey",
         false, QStringLiteral("W1 |W2 Thirty|W3 |W4 ")},
    };
    PgSession session(s_database->conninfo());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tsql);
        const QString sql = PostgresDialect().translate(QString::fromLatin1(c.tsql));
        SCOPED_TRACE(sql.toStdString());
        EXPECT_EQ(sql.contains(QLatin1String("LATERAL")), c.probed);
        QStringList rows;
        for (const QVariantList &row : session.query(sql))
            rows << row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString();
        EXPECT_EQ(rows.join(QLatin1Char('|')), c.rows);
    }
}

} // namespace
