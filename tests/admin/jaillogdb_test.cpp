// The administration command, run as a process.

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "support/commandrun.h"

#include <gtest/gtest.h>

namespace {

// Runs the command whose path the build defines as JL_JAILLOG_DB and returns what runCommand
// captured: the exit code and the standard output and error text.
CommandRun jaillogDb(const QStringList &arguments)
{
    return runCommand(QStringLiteral(JL_JAILLOG_DB), arguments);
}

// Each parameter is one bad command line as raw words; DIR inside any word is replaced by the
// test's temporary folder.
class JaillogDbUsage : public ::testing::TestWithParam<std::vector<const char *>>
{};

TEST_P(JaillogDbUsage, ExplainsTheMistakeAndShowsTheUsage)
{
    QTemporaryDir dir;
    QStringList arguments;
    // For example, {"init", "DIR", "DIR"} becomes init with the same folder given twice, one
    // argument more than init takes.
    for (const char *argument : GetParam())
        arguments << QString::fromLatin1(argument).replace(QStringLiteral("DIR"), dir.path());
    const CommandRun run = jaillogDb(arguments);
    // Exit code 2 marks a malformed line; a well-formed command that fails exits with 1 and prints
    // no usage text, as the init test expects.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("jaillog-db: "))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: jaillog-db"))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    // A rejected line must leave the folder untouched, with nothing named Data created in it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Data"))));
}

// Covers no command, an unknown one, a missing or surplus folder, --entries without a value or
// negative, a non-numeric seed, an unknown option, and sql given two of its three arguments.
INSTANTIATE_TEST_SUITE_P(
    BadLines, JaillogDbUsage,
    ::testing::Values(std::vector<const char *>{}, std::vector<const char *>{"bogus"},
                      std::vector<const char *>{"init"},
                      std::vector<const char *>{"init", "DIR", "DIR"},
                      std::vector<const char *>{"demo"},
                      std::vector<const char *>{"demo", "DIR", "--entries"},
                      std::vector<const char *>{"demo", "DIR", "--entries", "-5"},
                      std::vector<const char *>{"demo", "DIR", "--seed", "x"},
                      std::vector<const char *>{"demo", "DIR", "--colour", "3"},
                      std::vector<const char *>{"migrate"},
                      std::vector<const char *>{"sql", "DIR", "CFG"}));

TEST(JaillogDb, HelpListsEveryCommand)
{
    const CommandRun run = jaillogDb({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    for (const char *command : {"init DIR", "demo DIR", "--seed", "--entries", "--inmates",
                                "--watches", "migrate DIR", "sql DIR PROGRAMID STATEMENT"}) {
        EXPECT_TRUE(run.out.contains(QLatin1String(command))) << command;
    }
}

TEST(JaillogDb, InitSaysHowToStartTheProgramAndKeepsWhatExists)
{
    QTemporaryDir dir;
    // The space in the folder name makes the start line quote the path; the demo test, whose path
    // has no space, expects it unquoted.
    const QString folder = dir.filePath(QStringLiteral("my jail"));
    const CommandRun first = jaillogDb({QStringLiteral("init"), folder});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(
        QStringLiteral("Start the program with: TESSARYN_INI='%1/Tessaryn.Cfg/Tessaryn.ini' "
                       "jaillog\n").arg(folder)))
        << first.out.toStdString();

    // A second init on the same folder is a failing valid command: exit code 1 and no usage text.
    const CommandRun second = jaillogDb({QStringLiteral("init"), folder});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.startsWith(QStringLiteral("jaillog-db: "))) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains(QStringLiteral("Usage")));

    // migrate finds nothing to do, so init already left the current schema version.
    const CommandRun migrate = jaillogDb({QStringLiteral("migrate"), folder});
    EXPECT_EQ(migrate.exitCode, 0) << migrate.err.toStdString();
    EXPECT_TRUE(migrate.out.contains(QStringLiteral("already at schema version")));
}

TEST(JaillogDb, DemoIsReadByTheSqlCommand)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("demo"));
    // Both option forms appear, --entries=300 and a name followed by its value.
    const CommandRun demo
        = jaillogDb({QStringLiteral("demo"), folder, QStringLiteral("--seed"), QStringLiteral("5"),
                     QStringLiteral("--entries=300"), QStringLiteral("--inmates"),
                     QStringLiteral("40"), QStringLiteral("--watches"), QStringLiteral("4")});
    EXPECT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    EXPECT_TRUE(demo.out.contains(QStringLiteral("300 log entries, 40 booked inmates, "
                                                 "4 open watches (seed 5)")))
        << demo.out.toStdString();
    EXPECT_TRUE(demo.out.contains(QStringLiteral("Start the program with: TESSARYN_INI=%1/"
                                                 "Tessaryn.Cfg/Tessaryn.ini jaillog")
                                      .arg(folder)));

    const CommandRun sql = jaillogDb({QStringLiteral("sql"), folder, QStringLiteral("Jail"),
                                      QStringLiteral("SELECT COUNT(*) AS N FROM JBLOG (NOLOCK)")});
    EXPECT_EQ(sql.exitCode, 0) << sql.err.toStdString();
    // Output is a header line of column names, then one line per row; the count equals the
    // --entries given to demo.
    EXPECT_EQ(sql.out, QStringLiteral("N\n300\n"));
}

} // namespace
