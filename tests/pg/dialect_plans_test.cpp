// How the server runs what the translation writes, on tables big enough for
// the planner to have a choice: a bounded list probes its EXISTS per row
// through the index, and an EXISTS that filters still joins.

#include "support/pgcluster.h"
#include "support/pgsession.h"

#include "db/dialect/postgresdialect.h"

#include <gtest/gtest.h>

namespace {

class DialectPlans : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Entries, and an inmate linked to every other one; the keys indexed
        // the way the installer indexes text.
        s_database = databaseWithSupport(QStringLiteral(
            "CREATE TABLE jaillog.jblog (jaillogno varchar(15), officer varchar(30));"
            "CREATE UNIQUE INDEX jblog_no ON jaillog.jblog "
            "  ((tsql_ci(jaillogno) COLLATE \"C\") NULLS FIRST);"
            "CREATE TABLE jaillog.jl_jb_xref (jailogno varchar(20), bookno varchar(20));"
            "CREATE INDEX xref_entry ON jaillog.jl_jb_xref "
            "  ((tsql_ci(jailogno) COLLATE \"C\") NULLS FIRST);"
            "INSERT INTO jaillog.jblog SELECT lpad(g::text, 8, '0'), 'OFFICER ' || g % 7 "
            "  FROM generate_series(1, 60000) g;"
            "INSERT INTO jaillog.jl_jb_xref SELECT lpad(g::text, 8, '0'), 'B' || g "
            "  FROM generate_series(2, 60000, 2) g;"
            "ANALYZE jaillog.jblog, jaillog.jl_jb_xref"));
    }
    static void TearDownTestSuite() { s_database.reset(); }

    QString plan(const QString &tsql)
    {
        PgSession session(s_database->conninfo());
        QStringList lines;
        for (const QVariantList &row :
             session.query(QStringLiteral("EXPLAIN ") + PostgresDialect().translate(tsql)))
            lines << row.value(0).toString();
        return lines.join(QLatin1Char('\n'));
    }

    static std::unique_ptr<pgtest::ScopedDatabase> s_database;
};

std::unique_ptr<pgtest::ScopedDatabase> DialectPlans::s_database;

TEST_F(DialectPlans, ExistsInTheSelectListIsProbedPerRowAndInWhereJoins)
{
    const struct {
        const char *tsql;
        bool probedPerRow;
    } cases[] = {
        // Hashing the 30,000 links costs far more than the 10 probes.
        {"SELECT TOP 10 e.JAILLOGNO, CASE WHEN EXISTS (SELECT 1 FROM JL_JB_XREF x "
         "WHERE x.JAILOGNO = e.JAILLOGNO) THEN 1 ELSE 0 END AS Linked "
         "FROM JBLOG e ORDER BY e.JAILLOGNO DESC", true},
        {"SELECT TOP 10 e.JAILLOGNO, (CASE WHEN NOT EXISTS (SELECT 1 FROM JL_JB_XREF x "
         "WHERE x.JAILOGNO = e.JAILLOGNO) THEN 1 ELSE 0 END) AS Unlinked "
         "FROM JBLOG e ORDER BY e.JAILLOGNO", true},
        {"SELECT count(*) FROM JBLOG e WHERE EXISTS (SELECT 1 FROM JL_JB_XREF x "
         "WHERE x.JAILOGNO = e.JAILLOGNO) AND e.OFFICER = 'officer 3'", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tsql);
        const QString shown = plan(QString::fromLatin1(c.tsql));
        SCOPED_TRACE(shown.toStdString());
        // Hashed, the subplan would read the links whole, without the index.
        EXPECT_EQ(shown.contains(QLatin1String("SubPlan")), c.probedPerRow);
        EXPECT_EQ(shown.contains(QLatin1String("Index Scan using xref_entry")),
                  c.probedPerRow);
    }

    PgSession session(s_database->conninfo());
    const auto rows = runTsqlOnPostgres(
        session, PostgresDialect(),
        QStringLiteral("SELECT TOP 4 e.JAILLOGNO, CASE WHEN EXISTS (SELECT 1 FROM JL_JB_XREF x "
                       "WHERE x.JAILOGNO = e.JAILLOGNO) THEN 1 ELSE 0 END AS Linked "
                       "FROM JBLOG e ORDER BY e.JAILLOGNO DESC"));
    ASSERT_EQ(rows.size(), 4);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].value(0).toString(), QStringLiteral("%1").arg(60000 - i, 8, 10,
                                                                        QLatin1Char('0')));
        EXPECT_EQ(rows[i].value(1).toInt(), i % 2 == 0 ? 1 : 0);
    }
}

} // namespace
