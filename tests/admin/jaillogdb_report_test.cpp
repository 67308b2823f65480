// "jaillog-db report", run as a process on a copy of a demo jail: the PDF's
// text through pdftotext, its pages through pdfinfo, the print events in the
// jail's transaction log.

#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/platform.h"
#include "db/routines/datasetroutines.h"
#include "db/settings/qvconfiginfo.h"
#include "db/uniqueid.h"
#include "support/commandrun.h"
#include "support/tempinstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

const QDateTime kDemoNow(QDate(2026, 12, 16), QTime(14, 5));
// A day after the demo's clock: only the entries the tests write are in it.
const QDate kQuietDay(2026, 12, 20);
const QString kDormDesc = QStringLiteral("A POD - GENERAL POPULATION MEN");

CommandRun jaillogDb(const QStringList &arguments)
{
    return runCommand(QStringLiteral(JL_JAILLOG_DB), arguments);
}

// An entry of the quiet day; narratives are words no generated entry uses.
struct QuietEntry
{
    const char *number;
    const char *dorm;
    QTime time;
    const char *code;
    const char *narrative;
    int supervisor;
};

const QuietEntry kEntries[] = {
    {"TST-ALPHA", "A-POD", QTime(8, 0), "MEAL", "Zebra alpha tray count", 0},
    {"TST-BRAVO", "A-POD", QTime(9, 30), "HEADCOUNT", "Zebra bravo count cleared", 0},
    {"TST-CHARLIE", "A-POD", QTime(11, 15), "INCIDENT", "Zebra charlie dayroom scuffle", 0},
    {"TST-DELTA", "B-POD", QTime(10, 0), "MEAL", "Zebra delta other pod", 0},
    {"TST-SUPER", "A-POD", QTime(10, 45), "SUPVISIT", "Zebra supervisor walked through", 1},
};
// The day before, inside the 24 hours that end at noon of the quiet day.
const QuietEntry kEve{"TST-ECHO", "A-POD", QTime(13, 0), "MEAL", "Zebra echo evening meal", 0};

QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path,
                                                QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(60000);
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto match = pages.match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Where the first of the words is missing or out of order; empty when all
// are there in this order.
QString outOfOrder(const QString &text, const QStringList &words)
{
    qsizetype from = 0;
    for (const QString &word : words) {
        const qsizetype at = text.indexOf(word, from);
        if (at < 0)
            return word;
        from = at + word.size();
    }
    return {};
}

class ReportCommand : public ::testing::Test
{
protected:
    virtual Engine engine() const { return Engine::Sqlite; }

    void SetUp() override
    {
        jl::admin::DemoOptions options;
        options.now = kDemoNow;
        options.entries = 1500;
        options.inmates = 120;
        options.watches = 8;
        paths = install.copyDemo(options, engine());
        config = TQvConfigInfo::forSettingsFile(paths.settingsFile);
        db = std::make_unique<TQvSQLDatabase>();
        db->setQvConfigInfo(config.get());
        db->setProgramName(QStringLiteral("JAIL"));
        for (const QuietEntry &entry : kEntries)
            addEntry(entry, kQuietDay);
        addEntry(kEve, kQuietDay.addDays(-1));
        const QVariant book = QueryValue(*db, QStringLiteral("SELECT MIN(BOOKNO) FROM JAILBOOK"));
        linkedName = QueryValue(*db, QStringLiteral("SELECT LNAME FROM JAILBOOK WHERE BOOKNO = "
                                                    ":B"), {book}).toString().trimmed();
        db->execSql(QStringLiteral("INSERT INTO JL_JB_XREF (JAILOGNO, BOOKNO, MNINO, UNIQUEKEY) "
                                   "SELECT 'TST-BRAVO', BOOKNO, NULL, :K FROM JAILBOOK "
                                   "WHERE BOOKNO = :B"),
                    {{QStringLiteral("K"), NewUniqueKey()}, {QStringLiteral("B"), book}});
    }

    void TearDown() override
    {
        db.reset();
        config.reset();
    }

    void addEntry(const QuietEntry &e, const QDate &day)
    {
        const QDateTime at(day, e.time);
        db->execSql(
            QStringLiteral("INSERT INTO JBLOG (JAILLOGNO, DATE, TIME, EntryDateTime, "
                           "OccurrenceDateTime, OFFICER, PERNO, USERNAME, PRIORITY, LOGCODE, "
                           "CODEDESC, FACICODE, FACILITY, DOORMSCODE, DOORMSDESC, RUNNINGCOUNT, "
                           "SupervisorLog, WatchLogFKey, LOGENTRY, UNIQUEKEY) VALUES (:N, :D, "
                           ":T, :AT, :AT, 'QUILL, TESTER', 'P-TEST', 'TQUILL', 0, :CODE, :CODE, "
                           "'MAIN', 'MARLOW COUNTY MAIN JAIL', :DORM, :DESC, 0, :SUP, '', "
                           ":TEXT, :K)"),
            {{QStringLiteral("N"), QString::fromLatin1(e.number)},
             {QStringLiteral("D"), QDateTime(at.date(), QTime(0, 0))},
             {QStringLiteral("T"), QDateTime(QDate(1899, 12, 30), at.time())},
             {QStringLiteral("AT"), at},
             {QStringLiteral("CODE"), QString::fromLatin1(e.code)},
             {QStringLiteral("DORM"), QString::fromLatin1(e.dorm)},
             {QStringLiteral("DESC"), QString::fromLatin1(e.dorm) == QLatin1String("A-POD")
                                          ? kDormDesc
                                          : QStringLiteral("B POD - GENERAL POPULATION MEN")},
             {QStringLiteral("SUP"), e.supervisor},
             {QStringLiteral("TEXT"), QString::fromLatin1(e.narrative)},
             {QStringLiteral("K"), NewUniqueKey()}});
    }

    int printEvents()
    {
        return QueryValue(*db, QStringLiteral("SELECT COUNT(*) FROM JAILTRANSLOG WHERE EVENT = "
                                              "17")).toInt();
    }

    QString newestPrintEvent(const char *column)
    {
        return QueryValue(*db, QStringLiteral("SELECT %1 FROM JAILTRANSLOG WHERE EVENT = 17 "
                                              "ORDER BY EVENT_STAMP DESC, UNIQUEKEY")
                                   .arg(QLatin1String(column)))
            .toString()
            .trimmed();
    }

    QString pdf(const QString &name = QStringLiteral("report.pdf")) const
    {
        return output.filePath(name);
    }

    QStringList command(const char *log, const std::vector<const char *> &options,
                        const QString &path = QString())
    {
        QStringList arguments{QStringLiteral("report"), paths.folder, QLatin1String(log)};
        for (const char *option : options)
            arguments << QString::fromLatin1(option);
        arguments << QStringLiteral("--pdf") << (path.isEmpty() ? pdf() : path);
        return arguments;
    }

    TempInstallation install;
    jl::admin::InstallationPaths paths;
    std::unique_ptr<TQvCustomConfigInfo> config;
    std::unique_ptr<TQvSQLDatabase> db;
    QString linkedName;
    QTemporaryDir output;
};

struct Golden
{
    const char *name;
    const char *log;
    std::vector<const char *> options;
    // Words that must appear in this order (the title first).
    std::vector<const char *> inOrder;
    // Words that must not appear.
    std::vector<const char *> absent;
    // The print event's note.
    const char *note;
};

void PrintTo(const Golden &golden, std::ostream *out)
{
    *out << golden.name;
}

const char *const kQuiet[] = {"--facility", "MAIN", "--from", "2026-12-20", "--to",
                              "2026-12-20"};

std::vector<const char *> quietDay(std::vector<const char *> more)
{
    std::vector<const char *> options(std::begin(kQuiet), std::end(kQuiet));
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

class ReportGolden : public ReportCommand, public ::testing::WithParamInterface<Golden>
{};

// Each report's words come out in the order its layout prints them, on as
// many pages as the footer says, and the command writes one print event
// under the account that ran it.
TEST_P(ReportGolden, PrintsTheWordsInOrderAndAuditsOnce)
{
    const Golden &g = GetParam();
    const int before = printEvents();
    const CommandRun run = jaillogDb(command(g.log, quietDay(g.options)));
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QString text = pdfText(pdf());
    QStringList words;
    for (const char *word : g.inOrder)
        words << QString::fromUtf8(word).replace(QStringLiteral("LINKED"), linkedName);
    EXPECT_EQ(outOfOrder(text, words).toStdString(), "") << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("User Name: ")
                              + jl::platform::osUserName().toUpper()));
    for (const char *word : g.absent)
        EXPECT_FALSE(text.contains(QLatin1String(word))) << word;

    const int pages = pdfPages(pdf());
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of %1").arg(pages)));
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Wrote %1 page").arg(pages)))
        << run.out.toStdString();

    EXPECT_EQ(printEvents(), before + 1);
    EXPECT_EQ(newestPrintEvent("NOTE2"), QString::fromLatin1(g.note));
    EXPECT_EQ(newestPrintEvent("EVENT_TABLE"), QStringLiteral("JBLOG"));
    EXPECT_EQ(newestPrintEvent("USER_ID"), jl::platform::osUserName().toUpper());
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportGolden,
    ::testing::Values(
        Golden{"ByDateOneDorm",
               "activity",
               {"--dorm", "a-pod"},
               {"MARLOW COUNTY SHERIFF'S OFFICE", "Jail Log Report By Date",
                "MARLOW COUNTY MAIN JAIL", "For Dorm:", "A-POD", "A POD - GENERAL POPULATION MEN",
                "Date: 20 Dec 2026", "Zebra alpha", "TST-ALPHA", "Zebra bravo", "Zebra charlie",
                "User Name:", "Page 1 of"},
               {"Zebra delta", "Zebra supervisor", "Zebra echo", "With Linked Inmates"},
               "Print Jail Log Report By Date"},
        Golden{"ByCodeOneDorm",
               "activity",
               {"--dorm", "A-POD", "--order", "code"},
               {"Jail Log Report By Code", "HEADCOUNT", "Zebra bravo", "INCIDENT", "Zebra charlie",
                "MEAL", "Zebra alpha"},
               {"Zebra delta"},
               "Print Jail Log Report By Code"},
        Golden{"WithLinkedInmates",
               "activity",
               {"--dorm", "A-POD", "--inmates"},
               {"Jail Log Report By Date With Linked Inmates", "Zebra alpha", "Zebra bravo",
                "TST-BRAVO", "LINKED", "Zebra charlie"},
               {},
               "Print Jail Log Report By Date With Linked Inmates"},
        Golden{"ByInmateOneDorm",
               "activity",
               {"--dorm", "A-POD", "--order", "inmate"},
               // The inmates are listed unasked, under their entry's number.
               {"Jail Log Report By Inmate JailLog No", "For Dorm:", "A-POD", "TST-ALPHA",
                "Zebra alpha", "TST-BRAVO", "LINKED", "Zebra bravo", "TST-CHARLIE"},
               {"Zebra delta", "Zebra supervisor"},
               // The layout's own title: the event names none.
               "Print"},
        Golden{"Supervisor",
               "supervisor",
               {"--dorm", "A-POD"},
               {"Supervisor Jail Log Report By Date", "For Dorm:", "A-POD",
                "Zebra supervisor walked through", "TST-SUPER"},
               {"Zebra alpha", "Zebra bravo", "Zebra delta"},
               "Print Supervisor Jail Log Report By Date"},
        Golden{"EveryDormByOfficer",
               "activity",
               {"--order", "officer"},
               {"Jail Log Report By Officer", "From Dorm:", "A-POD", "To Dorm:", "Dorm: A-POD",
                "Zebra alpha", "Zebra bravo", "Zebra charlie", "Dorm: B-POD", "Zebra delta"},
               {"Zebra supervisor", "For Dorm:"},
               "Print Jail Log Report By Officer"},
        Golden{"EveryDormByInmate",
               "activity",
               {"--order", "inmate"},
               {"Jail Log Report By Inmate JailLog No", "From Dorm:", "TST-BRAVO", "LINKED",
                "Zebra bravo"},
               {"Zebra alpha", "Zebra charlie", "Zebra delta"},
               "Print Dorm Date/Time By Inmate JailLogNo Report"}),
    [](const auto &info) { return std::string(info.param.name); });

// Which entries a range takes in: --from alone or --to alone, the 24 hours
// before the end, a date alone, the end's last second whole.
TEST_F(ReportCommand, TheRangeTakesInWhatItsOptionsSay)
{
    const struct
    {
        const char *name;
        std::vector<const char *> range;
        std::vector<const char *> present;
        std::vector<const char *> absent;
    } cases[] = {
        {"24 hours before --to", {"--to", "2026-12-20T10:00"},
         {"Zebra echo", "Zebra alpha", "Zebra bravo"}, {"Zebra charlie"}},
        {"end second whole", {"--from", "2026-12-20 09:30", "--to", "2026-12-20T09:30:00"},
         {"Zebra bravo"}, {"Zebra alpha", "Zebra charlie", "Zebra echo"}},
        {"dates alone", {"--from", "2026-12-19", "--to", "2026-12-20"},
         {"Zebra echo", "Zebra alpha", "Zebra charlie"}, {}},
        {"by occurrence", {"--from", "2026-12-20T11:00", "--to", "2026-12-20T12:00",
                           "--basis", "occurrence"},
         {"Zebra charlie"}, {"Zebra bravo"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char *> options{"--facility", "MAIN", "--dorm", "A-POD"};
        options.insert(options.end(), c.range.begin(), c.range.end());
        const CommandRun run = jaillogDb(command("activity", options));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QString text = pdfText(pdf());
        for (const char *word : c.present)
            EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
        for (const char *word : c.absent)
            EXPECT_FALSE(text.contains(QLatin1String(word))) << word;
    }
}

// A command that cannot print says why, leaves no file, and audits only what
// the window audits: an empty range is recorded as an attempt, a wrong
// command line or a path that cannot be written is not.
TEST_F(ReportCommand, FailuresSayWhyAndLeaveNoFile)
{
    QTemporaryDir folder;
    const QString unwritableFolder = folder.filePath(QStringLiteral("missing/report.pdf"));
    const QString aFolder = folder.path();
    const struct
    {
        const char *name;
        const char *log;
        std::vector<const char *> options;
        QString path;
        int exitCode;
        const char *message;
        int audited;
    } cases[] = {
        {"unknown option", "activity", {"--colour", "red"}, {}, 2,
         "Unknown option '--colour'.", 0},
        {"unknown log", "kitchen", {}, {}, 2, "LOG is one of activity, supervisor, watch", 0},
        {"bad order", "activity", {"--order", "name"}, {}, 2,
         "--order is one of date, code, officer, inmate, not 'name'.", 0},
        {"bad basis", "activity", {"--basis", "both"}, {}, 2, "--basis is one of", 0},
        {"bad date", "activity", {"--from", "20.12.2026"}, {}, 2,
         "--from needs a date and time", 0},
        {"reversed range", "activity", {"--from", "2026-12-21", "--to", "2026-12-20"}, {}, 2,
         "--from must not be later than --to.", 0},
        {"watch ordered", "watch", {"--order", "code"}, {}, 2,
         "--order does not apply to the watch report.", 0},
        {"option twice", "activity", {"--dorm", "A-POD", "--dorm", "B-POD"}, {}, 2,
         "--dorm is given twice.", 0},
        {"unknown facility", "activity", {"--facility", "NOPE"}, {}, 1,
         "There is no facility NOPE (facilities: ANNEX, MAIN).", 0},
        {"unknown dorm", "activity", {"--facility", "MAIN", "--dorm", "D-POD"}, {}, 1,
         "The facility MAIN has no dorm D-POD", 0},
        {"no such folder", "activity", {"--facility", "MAIN"}, unwritableFolder, 1,
         "cannot be written: its folder does not exist.", 0},
        {"a folder", "activity", {"--facility", "MAIN"}, aFolder, 1,
         "cannot be written: it is a folder.", 0},
        {"empty range", "activity",
         {"--facility", "MAIN", "--dorm", "A-POD", "--from", "2027-02-01", "--to", "2027-02-02"},
         {}, 1, "No log entries were found within the specified date/time range.", 1},
        {"no open watch in range", "watch",
         {"--facility", "MAIN", "--from", "2027-02-01", "--to", "2027-02-02"}, {}, 1,
         "There are no records that match your search.", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = printEvents();
        const CommandRun run = jaillogDb(command(c.log, c.options, c.path));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QLatin1String("jaillog-db: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
        EXPECT_EQ(run.err.contains(QStringLiteral("Usage: jaillog-db")), c.exitCode == 2);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(printEvents(), before + c.audited);
        EXPECT_FALSE(QFileInfo::exists(pdf()));
        EXPECT_EQ(QDir(output.path()).entryList(QDir::Files), QStringList());
    }
    EXPECT_EQ(QDir(aFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(ReportCommandHelp, ListsTheOptions)
{
    for (const QStringList &arguments : {QStringList{"report", "--help"},
                                         QStringList{"--help"}}) {
        const CommandRun run = jaillogDb(arguments);
        EXPECT_EQ(run.exitCode, 0);
        for (const char *option : {"report DIR LOG --pdf FILE", "--facility CODE",
                                   "--dorm CODE", "--from DATETIME", "--to DATETIME",
                                   "--basis entry|occurrence",
                                   "--order date|code|officer|inmate", "--inmates"}) {
            EXPECT_TRUE(run.out.contains(QLatin1String(option))) << option;
        }
    }
}

// The watch report over every dorm of the facility: each open watch on a
// page of its own, headed by its own dorm, audited on the watch table.
TEST_F(ReportCommand, TheWatchReportPrintsEveryOpenWatchOfTheFacility)
{
    const int before = printEvents();
    const CommandRun run = jaillogDb(command("watch", {"--facility", "MAIN", "--to",
                                                       "2026-12-16T14:05"}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString text = pdfText(pdf());
    const int pages = pdfPages(pdf());
    EXPECT_EQ(outOfOrder(text, {"Jail Watch/Confinement Log Report", "For Dorm:", "Inmate:",
                                "Confinement/Watch Type:", "Entry:",
                                QStringLiteral("Page 1 of %1").arg(pages)})
                  .toStdString(),
              "");
    // Every open watch of the facility with entries in the range, by its inmate.
    auto watched = db->CreateDataSet();
    watched->setSQLText(QStringLiteral(
        "SELECT DISTINCT b.LNAME, cd.DormCode FROM JBWatchLog w JOIN JAILBOOK b ON "
        "w.BookNo = b.BookNo JOIN CfgCell cc ON b.CellKey = cc.CellKey JOIN CfgDorms cd ON "
        "cc.DormCode = cd.DormCode WHERE w.Complete = 0 AND w.Suspend = 0 AND "
        "b.FaciCode = 'MAIN' AND EXISTS (SELECT 1 FROM JBLOG a WHERE a.WatchLogFKey = "
        "w.UniqueKey AND a.EntryDateTime > '2026-12-15T14:05:00')"));
    watched->open();
    QSet<QString> dorms;
    int watches = 0;
    for (watched->first(); !watched->eof(); watched->next()) {
        const QString name = watched->fieldByName(QStringLiteral("LNAME")).asString().trimmed();
        EXPECT_TRUE(text.contains(QStringLiteral("Inmate: ") + name)) << name.toStdString();
        dorms << watched->fieldByName(QStringLiteral("DormCode")).asString().trimmed();
        ++watches;
    }
    watched->close();
    ASSERT_GT(dorms.size(), 1) << "the demo's open watches are in one dorm";
    for (const QString &dorm : dorms)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("For Dorm:\\s+") + dorm)));
    EXPECT_GE(pages, watches);
    EXPECT_EQ(printEvents(), before + 1);
    EXPECT_EQ(newestPrintEvent("EVENT_TABLE"), QStringLiteral("JBWatchLog"));
    EXPECT_EQ(newestPrintEvent("NOTE2"), QStringLiteral("Watch Log Report"));
}

// The same command on an installation whose database is on a server.
class ReportCommandOnServer : public ReportCommand
{
protected:
    Engine engine() const override { return Engine::Postgres; }
};

TEST_F(ReportCommandOnServer, PrintsAndAuditsOnPostgres)
{
    const int before = printEvents();
    const CommandRun run = jaillogDb(command("activity", quietDay({"--dorm", "A-POD",
                                                                   "--inmates"})));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(outOfOrder(pdfText(pdf()), {"Jail Log Report By Date With Linked Inmates",
                                          "Zebra alpha", "Zebra bravo", linkedName,
                                          "Zebra charlie", "Page 1 of 1"})
                  .toStdString(),
              "");
    EXPECT_EQ(pdfPages(pdf()), 1);
    EXPECT_EQ(printEvents(), before + 1);

    const CommandRun empty = jaillogDb(command("activity", {"--facility", "MAIN", "--from",
                                                            "2027-02-01", "--to",
                                                            "2027-02-02"},
                                               pdf(QStringLiteral("empty.pdf"))));
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(pdf(QStringLiteral("empty.pdf"))));
}

} // namespace
