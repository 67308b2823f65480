// "jaillog-db sql" stops a statement that runs past its time limit, as a process.

#include <QProcess>
#include <QTemporaryDir>

#include "support/commandrun.h"

#include <gtest/gtest.h>

namespace {

// Far beyond any limit under test: a statement that is never stopped fails here.
CommandRun jaillogDb(const QStringList &arguments)
{
    return runCommand(QStringLiteral(JL_JAILLOG_DB), arguments, {}, 60000);
}

class SqlTimeout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const CommandRun init = jaillogDb({"init", folder()});
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    }
    QString folder() const { return m_dir.filePath("inst"); }

    QTemporaryDir m_dir;
};

TEST_F(SqlTimeout, ARunawayRecursionIsStoppedWithAClearMessage)
{
    const struct
    {
        const char *name;
        const char *statement;
    } cases[] = {
        // Never gives a row: stopped inside the statement.
        {"count", "WITH r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT COUNT(*) AS N "
                  "FROM r"},
        // Rows without end: stopped while they are read.
        {"rows", "WITH r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = jaillogDb({"sql", folder(), "JAIL", c.statement, "--timeout", "1"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 124);
        EXPECT_EQ(run.err, "jaillog-db: the statement ran longer than 1 s (--timeout) and was "
                           "stopped.\n");
    }
}

TEST_F(SqlTimeout, AStatementWithinItsLimitRunsAndABadLimitIsAUsageError)
{
    const CommandRun quick
        = jaillogDb({"sql", "--timeout", "30", folder(), "JAIL",
                     "WITH r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 1000) "
                     "SELECT COUNT(*) AS N FROM r"});
    EXPECT_EQ(quick.exitCode, 0) << quick.err.toStdString();
    EXPECT_EQ(quick.out, "N\n1000\n");

    for (const char *bad : {"-1", "soon", "1.5"}) {
        const CommandRun run = jaillogDb({"sql", folder(), "JAIL", "SELECT 1", "--timeout", bad});
        EXPECT_NE(run.exitCode, 0) << bad;
        EXPECT_TRUE(run.err.contains("--timeout needs a number of seconds")) << bad;
    }
}

} // namespace
