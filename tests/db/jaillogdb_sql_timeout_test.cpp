// "jaillog-db sql" stops a statement that runs past its time limit, as a process.

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProcessRun
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

ProcessRun jaillogDb(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(JL_JAILLOG_DB), arguments);
    ProcessRun run;
    // Far beyond any limit under test: a statement that is never stopped fails here.
    run.finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

class SqlTimeout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ProcessRun init = jaillogDb({"init", folder()});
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
        const ProcessRun run = jaillogDb({"sql", folder(), "JAIL", c.statement, "--timeout", "1"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 124);
        EXPECT_EQ(run.err, "jaillog-db: the statement ran longer than 1 s (--timeout) and was "
                           "stopped.\n");
    }
}

TEST_F(SqlTimeout, AStatementWithinItsLimitRunsAndABadLimitIsAUsageError)
{
    const ProcessRun quick = jaillogDb(
        {"sql", "--timeout", "30", folder(), "JAIL",
         "WITH r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 1000) "
         "SELECT COUNT(*) AS N FROM r"});
    EXPECT_EQ(quick.exitCode, 0) << quick.err.toStdString();
    EXPECT_EQ(quick.out, "N\n1000\n");

    for (const char *bad : {"-1", "soon", "1.5"}) {
        const ProcessRun run = jaillogDb({"sql", folder(), "JAIL", "SELECT 1", "--timeout", bad});
        EXPECT_NE(run.exitCode, 0) << bad;
        EXPECT_TRUE(run.err.contains("--timeout needs a number of seconds")) << bad;
    }
}

} // namespace
