// The range report and the single-entry report on a demo jail: what each
// selects and orders, what it titles, the messages of an empty run and the
// print event it writes exactly once.

#include "report_requests_fixture.h"

#include <algorithm>

namespace {

// Empty message of the range and single-entry reports. It is longer than the inmate reports'
// message of the same name.
const QString kNoEntries =
    QStringLiteral("No log entries were found within the specified date/time range.");
// Same text as the inmate reports' no-links message.
const QString kNoLinks = QStringLiteral("No inmates with jail log numbers were found.");

using Sort = TLogReportSort;
using Basis = TLogReportPrimarySort;

} // namespace

// Each sort on each basis: the layout, the title and the order of the rows
// as the layout's groups need them.
struct SortCase
{
    const char *name;
    // The ChooseDorm variants group by dorm first and set dormRange on the run.
    Sort sort;
    Basis basis;
    const char *layout;
    // Also drives the expected print note: "Print " plus the title, trimmed.
    const char *title;
    // Columns the rows must come ordered by, outermost first.
    QStringList orderedBy;
};

// Names each gtest instance by its case name.
void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.name;
}

// A named subclass, so CaseOnEngine has a fixture type of its own.
class RangeReportSortFixture : public ReportDemo
{};
using RangeReportSort = CaseOnEngine<RangeReportSortFixture, SortCase>;

TEST_P(RangeReportSort, PicksLayoutTitleAndOrder)
{
    const SortCase &c = testCase();
    // Entries in neighbouring dorms and by two officers, all inside the range.
    addEntry(TestEntry("ZZ-1").ago(30).in("MAIN", "B-POD").writtenBy("ZED", "P-Z"));
    // ZZ-1 and ZZ-3 sit in B-POD, and the others take the TestEntry default place. ABLE and ZED
    // each write several entries, so dorm and officer groups both hold more than one row.
    addEntry(TestEntry("ZZ-2").ago(20).writtenBy("ABLE", "P-A"));
    addEntry(TestEntry("ZZ-3").ago(10).in("MAIN", "B-POD").writtenBy("ABLE", "P-A"));
    addEntry(TestEntry("ZZ-4").ago(15).writtenBy("ZED", "P-Z"));
    addEntry(TestEntry("ZZ-5").ago(25).writtenBy("ABLE", "P-A"));
    // The last two hours, with dorm ends A-POD through B-POD.
    setRange(ago(120), kJailNow, QStringLiteral("A-POD"), QStringLiteral("B-POD"));

    TfrmJailLogReports reports(*context);
    // No linked inmates and the activity log, so showInmates is false and the run's links stay
    // empty.
    ASSERT_TRUE(reports.DisplayLogReport(c.sort, false, false, c.basis))
        << messages().join('|').toStdString();

    ASSERT_EQ(output.prepared.size(), 1);
    EXPECT_EQ(output.presented, 1);
    const LogReportRun &run = output.prepared.first();
    EXPECT_EQ(run.layout, QString::fromLatin1(c.layout));
    EXPECT_EQ(run.title, QString::fromLatin1(c.title));
    EXPECT_FALSE(run.showInmates);
    EXPECT_TRUE(run.links.isEmpty());
    // At least two rows, so the order check below compares something.
    ASSERT_GE(run.entries.rowCount(), 2);

    // Rows come in the groups' order: compare each row's key with the next.
    auto key = [&](int row) {
        // A row's key is its orderedBy values as strings, outermost first. QStringList compares
        // element by element, so a difference in dorm decides before officer, date or time.
        QStringList parts;
        for (const QString &field : c.orderedBy)
            parts << run.entries.value(row, field).toString();
        return parts;
    };
    // Each row's key must not sort after the next row's key.
    for (int row = 1; row < run.entries.rowCount(); ++row)
        EXPECT_LE(key(row - 1), key(row)) << "row " << row;

    // Only cases grouped by dorm first take B-POD's rows. All of them except the inmate log number
    // sort also set run.dormRange.
    const bool dormRange = c.orderedBy.first() == QLatin1String("DOORMSCODE");
    const QStringList dorms = columnOf(run.entries, QStringLiteral("DOORMSCODE"));
    EXPECT_EQ(dorms.contains(QStringLiteral("B-POD")), dormRange);
    EXPECT_EQ(run.dormRange, dormRange && c.sort != Sort::sortInmateLogNumber);
    // The occurrence column appears only on the occurrence basis.
    EXPECT_EQ(run.entries.column(QStringLiteral("OccurrenceTime")) >= 0,
              c.basis == Basis::psOccurrenceDate);
    // The log keeps a note without its trailing blank.
    EXPECT_EQ(printNotes(), QStringList{(QStringLiteral("Print ") + c.title).trimmed()});
}

namespace {
const QString kDate = QStringLiteral("Jail Log Report By Date");
// On the entry basis, rows within a group order by date, then time.
const QStringList kEntryOrder{"DATE", "TIME"};
const QStringList kOccOrder{"OccurrenceDateTime"};
// Appends the basis columns after the group columns. For example, with({"DOORMSCODE","OFFICER"},
// kEntryOrder) gives DOORMSCODE, OFFICER, DATE, TIME. outer is taken by value, so the caller's
// list is untouched.
QStringList with(QStringList outer, const QStringList &inner) { return outer << inner; }
} // namespace

// Each sort case runs on both engines. The inmate log number case has an empty title, so its note
// is "Print".
INSTANTIATE_TEST_SUITE_P(
    Engines, RangeReportSort,
    ::testing::Combine(
        ::testing::Values(
            SortCase{"DateEntry", Sort::sortLogDate, Basis::psEntryDate, "rptJailLogDate",
                     "Jail Log Report By Date", kEntryOrder},
            SortCase{"DateOcc", Sort::sortLogDate, Basis::psOccurrenceDate,
                     "rptJailLogDateOcc", "Jail Log Report By Date", kOccOrder},
            SortCase{"DateDormsEntry", Sort::sortLogDateChooseDorm, Basis::psEntryDate,
                     "rptJLDormDateByDate", "Jail Log Report By Date",
                     with({"DOORMSCODE"}, kEntryOrder)},
            SortCase{"DateDormsOcc", Sort::sortLogDateChooseDorm, Basis::psOccurrenceDate,
                     "rptJLDormDateByDateOcc", "Jail Log Report By Date",
                     with({"DOORMSCODE"}, kOccOrder)},
            SortCase{"CodeEntry", Sort::sortLogCode, Basis::psEntryDate, "rptJailLogCode",
                     "Jail Log Report By Code", with({"LOGCODE"}, kEntryOrder)},
            SortCase{"CodeDormsOcc", Sort::sortLogCodeChooseDorm, Basis::psOccurrenceDate,
                     "rptJLDormDateByLogCodeOcc", "Jail Log Report By Code",
                     with({"DOORMSCODE", "LOGCODE"}, kOccOrder)},
            SortCase{"OfficerEntry", Sort::sortOfficer, Basis::psEntryDate, "rptByOfficer",
                     "Jail Log Report By Officer", with({"OFFICER"}, kEntryOrder)},
            SortCase{"OfficerDormsOcc", Sort::sortOfficerChooseDorm, Basis::psOccurrenceDate,
                     "rptJLDormDateByOfficerOcc", "Jail Log Report By Officer",
                     with({"DOORMSCODE", "OFFICER"}, kOccOrder)},
            SortCase{"OfficerDormsEntry", Sort::sortOfficerChooseDorm, Basis::psEntryDate,
                     "rptJLDormDateByOfficer", "Jail Log Report By Officer",
                     with({"DOORMSCODE", "OFFICER"}, kEntryOrder)},
            SortCase{"InmateLogNoOcc", Sort::sortInmateLogNumber, Basis::psOccurrenceDate,
                     "rptByLogNoOcc", "", {"JAILLOGNO"}}),
        bothEngines()),
    CaseOnEngineName());

class RangeReportFixture : public ReportDemo
{};
using RangeReport = OnEngine<RangeReportFixture>;

TEST_P(RangeReport, EmptyRangeShowsItsMessageAndStillWritesTheEvent)
{
    // A two-day range in 1990 with no entries. The first flag asks for linked inmates, which shows
    // in the note.
    setRange(QDateTime(QDate(1990, 1, 1), QTime(0, 0)),
             QDateTime(QDate(1990, 1, 2), QTime(23, 59)));
    TfrmJailLogReports reports(*context);
    EXPECT_FALSE(reports.DisplayLogReport(Sort::sortLogCode, true, false, Basis::psEntryDate));
    // Nothing is laid out, but the event is still written once with the full title.
    EXPECT_EQ(messages(), QStringList{kNoEntries});
    EXPECT_TRUE(output.prepared.isEmpty());
    EXPECT_EQ(printNotes(),
              QStringList{QStringLiteral("Print Jail Log Report By Code With Linked Inmates")});
}

TEST_P(RangeReport, InmatesAskedWithNoLinksAnywherePrintNothing)
{
    // Deletes every link in the demo, so asking for inmates can find none, whatever the range.
    exec(QStringLiteral("DELETE FROM JL_JB_XREF"));
    setToday();
    TfrmJailLogReports reports(*context);
    EXPECT_FALSE(reports.DisplayLogReport(Sort::sortLogDate, true, false, Basis::psEntryDate));
    EXPECT_EQ(messages(), QStringList{kNoLinks});
    EXPECT_TRUE(output.prepared.isEmpty());
    // The no-links outcome still writes one event.
    EXPECT_EQ(printNotes().size(), 1);
}

TEST_P(RangeReport, InmatesOfTheReportedEntriesComeWithTheirNames)
{
    setToday();
    TfrmJailLogReports reports(*context);
    ASSERT_TRUE(reports.DisplayLogReport(Sort::sortLogDate, true, false, Basis::psEntryDate));
    const LogReportRun &run = output.prepared.first();
    EXPECT_EQ(run.title, QStringLiteral("Jail Log Report By Date With Linked Inmates"));
    // Relies on the demo linking inmates to today's entries.
    ASSERT_FALSE(run.links.isEmpty()) << "the demo links inmates to today's entries";
    const QStringList numbers = columnOf(run.entries, QStringLiteral("JAILLOGNO"));
    const QStringList books = columnOf(run.inmates, QStringLiteral("BOOKNO"));
    // Every link row must point at an entry in the run and at a booking in the run's inmate table.
    for (int row = 0; row < run.links.rowCount(); ++row) {
        EXPECT_TRUE(numbers.contains(run.links.value(row, QStringLiteral("JAILOGNO")).toString()));
        EXPECT_TRUE(books.contains(run.links.value(row, QStringLiteral("BOOKNO")).toString()));
    }
    // Inmate columns that the layout reads must be present.
    for (const char *field : {"TVRAID", "LNAME", "FNAME", "MNAME", "TITLE", "NAMERELEAS"})
        EXPECT_GE(run.inmates.column(QString::fromLatin1(field)), 0) << field;
}

TEST_P(RangeReport, SupervisorReportTitlesAndSelectsOnlySupervisorEntries)
{
    addEntry(TestEntry("SUP-1").ago(5).supervisor(1));
    addEntry(TestEntry("ACT-1").ago(6).supervisor(0));
    // The last 30 minutes, with no dorm ends.
    setRange(ago(30), kJailNow);
    TfrmJailLogReports reports(*context);
    // The first flag adds linked inmates and the second picks the supervisor log, so both appear
    // in this title.
    ASSERT_TRUE(reports.DisplayLogReport(Sort::sortLogCode, true, true, Basis::psEntryDate));
    ASSERT_TRUE(reports.DisplayLogReport(Sort::sortLogCode, false, false, Basis::psEntryDate));

    ASSERT_EQ(output.prepared.size(), 2);
    // prepared keeps call order, so index 0 is the supervisor run.
    const LogReportRun &supervisor = output.prepared.at(0);
    EXPECT_EQ(supervisor.title,
              QStringLiteral("Supervisor Jail Log Report By Code With Linked Inmates"));
    EXPECT_EQ(columnOf(supervisor.entries, QStringLiteral("JAILLOGNO")),
              QStringList{QStringLiteral("SUP-1")});
    const QStringList activity = columnOf(output.prepared.at(1).entries,
                                          QStringLiteral("JAILLOGNO"));
    // The activity run may hold other entries, but never SUP-1.
    EXPECT_TRUE(activity.contains(QStringLiteral("ACT-1")));
    EXPECT_FALSE(activity.contains(QStringLiteral("SUP-1")));
}

TEST_P(RangeReport, OccurrenceBasisSelectsByTheOccurrence)
{
    // Written now about something that happened yesterday afternoon.
    addEntry(TestEntry("LATE-1").ago(1));
    // LATE-1 is written a minute ago, and its occurrence is then moved one day back, so entry and
    // occurrence fall on different days.
    const QDateTime yesterday = kJailNow.addDays(-1);
    exec(QStringLiteral("UPDATE JBLOG SET OccurrenceDateTime = :AT WHERE JAILLOGNO = 'LATE-1'"),
         {{"AT", yesterday}});
    TfrmJailLogReports reports(*context);
    // Runs the date report for one whole day on the given basis and reports whether LATE-1 is in
    // it. prepared is cleared first, so a run with no rows counts as not found.
    auto found = [&](Basis basis, const QDate &day) {
        setRange(QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59, 999)));
        output.prepared.clear();
        reports.DisplayLogReport(Sort::sortLogDate, false, false, basis);
        return !output.prepared.isEmpty()
               && columnOf(output.prepared.first().entries, QStringLiteral("JAILLOGNO"))
                      .contains(QStringLiteral("LATE-1"));
    };
    // The occurrence basis finds it yesterday only, and the entry basis today only.
    EXPECT_TRUE(found(Basis::psOccurrenceDate, yesterday.date()));
    EXPECT_FALSE(found(Basis::psOccurrenceDate, kJailNow.date()));
    EXPECT_TRUE(found(Basis::psEntryDate, kJailNow.date()));
    EXPECT_FALSE(found(Basis::psEntryDate, yesterday.date()));
}

TEST_P(RangeReport, RangeEndsAreInclusiveToTheMillisecond)
{
    // Stamped at kJailNow exactly, the very start of the range.
    addEntry(TestEntry("EDGE-1").ago(0));
    // The end time as the dialog writes it: seconds 59, whatever the format keeps.
    const QDateTime to(kJailNow.date(), QTime(kJailNow.time().hour(), kJailNow.time().minute(),
                                               59, 999));
    setRange(kJailNow, to);
    TfrmJailLogReports reports(*context);
    ASSERT_TRUE(reports.DisplayLogReport(Sort::sortLogDate, false, false, Basis::psEntryDate));
    EXPECT_TRUE(columnOf(output.prepared.first().entries, QStringLiteral("JAILLOGNO"))
                    .contains(QStringLiteral("EDGE-1")));
    // The run's start reads back as kJailNow, so the text setRange wrote parses back to the same
    // instant.
    EXPECT_EQ(output.prepared.first().dateStart, kJailNow.date());
    EXPECT_EQ(output.prepared.first().timeStart, kJailNow.time());
}

TEST_P(RangeReport, InmateLogNumberSortKeepsTheLayoutTitleAndNotesPrintAlone)
{
    addEntry(TestEntry("SUP-1").ago(5).supervisor(1));
    setToday();
    // Both dorm ends are A-POD.
    data().xsDormStart = data().xsDormEnd = QStringLiteral("A-POD");
    TfrmJailLogReports reports(*context);
    ASSERT_TRUE(reports.DisplayLogReport(Sort::sortInmateLogNumber, true, true,
                                         Basis::psEntryDate));
    // Even with inmates and the supervisor log asked for, this sort keeps rptByLogNo and an empty
    // title.
    EXPECT_EQ(output.prepared.first().layout, QStringLiteral("rptByLogNo"));
    EXPECT_TRUE(output.prepared.first().title.isEmpty());
    // "Print " alone, kept without its trailing blank.
    EXPECT_EQ(printNotes(), QStringList{QStringLiteral("Print")});
}

TEST_P(RangeReport, NullNarrativeReachesTheRunAsNull)
{
    addEntry(TestEntry("NULL-1").ago(3));
    // Leaves NULL-1 with no narrative.
    exec(QStringLiteral("UPDATE JBLOG SET LOGENTRY = NULL WHERE JAILLOGNO = 'NULL-1'"));
    TfrmJailLogReports reports(*context);
    // The number is passed with spaces around it and still finds NULL-1.
    ASSERT_TRUE(reports.DisplaySingleRecordLogReport(QStringLiteral(" NULL-1 "), false));
    const LogReportRun &run = output.prepared.first();
    ASSERT_EQ(run.entries.rowCount(), 1);
    const int column = run.entries.column(QStringLiteral("LOGENTRY"));
    ASSERT_GE(column, 0);
    // The narrative arrives as null, not as an empty string.
    EXPECT_TRUE(run.entries.value(0, column).isNull());
}

TEST_P(RangeReport, SingleEntryOfAnotherDormHeadsWithItsOwnDorm)
{
    addEntry(TestEntry("OTHER-1").ago(3).in("MAIN", "B-POD"));
    // Gives the entry its own dorm description, distinct from the session's.
    exec(QStringLiteral("UPDATE JBLOG SET DOORMSDESC = 'B POD' WHERE JAILLOGNO = 'OTHER-1'"));
    TfrmJailLogReports reports(*context);
    // The flag asks for linked inmates, and the title carries it.
    ASSERT_TRUE(reports.DisplaySingleRecordLogReport(QStringLiteral("OTHER-1"), true));
    const LogReportRun &run = output.prepared.first();
    EXPECT_TRUE(run.singleRecord);
    EXPECT_EQ(run.layout, QStringLiteral("rptJailLogDate"));
    EXPECT_EQ(run.title, QStringLiteral("Log Report With Linked Inmates"));
    // The run heads with the entry's own dorm and description, not the session's.
    EXPECT_EQ(run.dormCode, QStringLiteral("B-POD"));
    EXPECT_EQ(run.dormDesc, QStringLiteral("B POD"));
    EXPECT_EQ(printNotes(), QStringList{QStringLiteral("Print Log Report With Linked Inmates")});
}

TEST_P(RangeReport, UnsavedEntryFindsNothing)
{
    TfrmJailLogReports reports(*context);
    // No such number: the range message, plus a "Print Log Report" event all the same.
    EXPECT_FALSE(reports.DisplaySingleRecordLogReport(QStringLiteral("NEVER-SAVED"), false));
    EXPECT_EQ(messages(), QStringList{kNoEntries});
    EXPECT_EQ(printNotes(), QStringList{QStringLiteral("Print Log Report")});
}

// Codes with quotes select their own rows and never break the statement.
TEST_P(RangeReport, QuotesInFacilityAndDormCodesStayValues)
{
    addEntry(TestEntry("Q-1").ago(4).in("O'NEIL", "B'POD"));
    data().Session().setFacility(QStringLiteral("O'NEIL"), QStringLiteral("O'NEIL"));
    data().Session().setDorm(QStringLiteral("B'POD"), QStringLiteral("B'POD"));
    // The dorm range runs from "A'" to "C'", which must take in "B'POD".
    setRange(ago(30), kJailNow, QStringLiteral("A'"), QStringLiteral("C'"));
    TfrmJailLogReports reports(*context);
    ASSERT_TRUE(reports.DisplayLogReport(Sort::sortLogDate, false, false, Basis::psEntryDate))
        << messages().join('|').toStdString();
    // The dorm-grouped variant must also succeed on the quoted codes.
    ASSERT_TRUE(reports.DisplayLogReport(Sort::sortLogDateChooseDorm, false, false,
                                         Basis::psEntryDate))
        << messages().join('|').toStdString();
    // Both runs hold Q-1 alone.
    for (const LogReportRun &run : output.prepared)
        EXPECT_EQ(columnOf(run.entries, QStringLiteral("JAILLOGNO")),
                  QStringList{QStringLiteral("Q-1")});
}

// Exactly one print event per report that was printed or attempted; none
// when the officer cancelled the layout.
TEST_P(RangeReport, AuditCountFollowsTheOutcome)
{
    setToday();
    TfrmJailLogReports reports(*context);
    ASSERT_TRUE(reports.DisplayLogReport(Sort::sortLogDate, false, false, Basis::psEntryDate));
    // One printed report means one event and one present.
    EXPECT_EQ(printNotes().size(), 1);
    EXPECT_EQ(output.presented, 1);

    output.cancel = true;
    // With cancel set, both the range and single-entry runs are prepared and then stopped. Neither
    // writes an event or calls present.
    EXPECT_FALSE(reports.DisplayLogReport(Sort::sortLogDate, false, false, Basis::psEntryDate));
    EXPECT_FALSE(reports.DisplaySingleRecordLogReport(
        output.prepared.first().entries.value(0, QStringLiteral("JAILLOGNO")).toString(), false));
    EXPECT_EQ(printNotes().size(), 1) << "a cancelled layout is no print";
    EXPECT_EQ(output.presented, 1);

    output.cancel = false;
    // prepare now throws, which counts as an attempt: the event count rises to two and the prompt
    // carries the procedure tag.
    output.failWith = QStringLiteral("The printer is out of paper.");
    EXPECT_FALSE(reports.DisplayLogReport(Sort::sortLogDate, false, false, Basis::psEntryDate));
    EXPECT_EQ(printNotes().size(), 2) << "a failed report is audited as attempted";
    EXPECT_EQ(messages().last(), QStringLiteral("The printer is out of paper. Procedure: "
                                                "TfrmJailLog.SpecificDateRange1Click"));
}

TEST_P(RangeReport, RangeThatIsNoDateRunsNoQuery)
{
    setToday();
    // An end date that no format can read, followed by statement text. The report must stop at
    // reading the range.
    data().xsDateEnd = QStringLiteral("16/99/2026'; DROP TABLE JBLOG --");
    TfrmJailLogReports reports(*context);
    EXPECT_FALSE(reports.DisplayLogReport(Sort::sortLogDate, false, false, Basis::psEntryDate));
    // Exactly one prompt, naming the invalid date and time.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains(QStringLiteral("is not a valid date and time")))
        << messages().first().toStdString();
    EXPECT_TRUE(output.prepared.isEmpty());
    // JBLOG still has rows, so no statement carrying the text ran.
    EXPECT_GT(first(QStringLiteral("SELECT COUNT(*) FROM JBLOG")).toInt(), 0);
}

// Each range test runs once per engine.
INSTANTIATE_TEST_SUITE_P(Engines, RangeReport, bothEngines(), EngineName());
