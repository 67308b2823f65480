// The reports of entries by inmate and the watch log report on a demo jail:
// what each reads for which log and range, their empty messages, and the
// print event written only for a report that was printed.

#include "report_requests_fixture.h"

#include "core/reports/inmatereports.h"
#include "core/reports/watchlogreportquery.h"

namespace {

using Kind = TInmateReportKind;
using Basis = TLogReportPrimarySort;

// Expected when no entry of the chosen kind has a JL_JB_XREF link for the dorm. It is compared
// whole against the prompts' texts, so any change in wording breaks these tests.
const QString kNoLinks = QStringLiteral("No inmates with jail log numbers were found.");
// Expected when links exist but none of their entries fall in the range. The range test file keeps
// a longer message under this same name in its own anonymous namespace.
const QString kNoEntries = QStringLiteral("No log entries were found.");

} // namespace

// Adds two freshly written entries to the report fixture, INM-A in the activity log and INM-S in
// the supervisor log. Both are linked to one booking, so each case can check that it picks exactly
// one of the pair.
template<class Base>
class InmateReportDemoBase : public ReportDemoBase<Base>
{
protected:
    void SetUp() override
    {
        ReportDemoBase<Base>::SetUp();
        // Takes the lowest booking number in the demo, and every link this fixture writes points
        // at it. The assertion stops SetUp when the demo holds no booking.
        booking = this->first(QStringLiteral("SELECT MIN(BOOKNO) FROM JAILBOOK")).toString();
        ASSERT_FALSE(booking.isEmpty());
        // One linked entry in each log, a few minutes ago.
        this->addEntry(TestEntry("INM-A").ago(5).supervisor(0));
        // supervisor(1) puts INM-S in the supervisor log and supervisor(0) puts INM-A in the
        // activity log. The supervisor flag of print therefore decides which of the pair a report
        // may read.
        this->addEntry(TestEntry("INM-S").ago(6).supervisor(1));
        // Both links are written only after both entries exist, and both share the same booking.
        for (const char *number : {"INM-A", "INM-S"})
            link(QString::fromLatin1(number), booking);
    }

    // Writes one JL_JB_XREF row that ties a jail log number to a booking. It uses a fixed MNINO
    // and a fresh unique key, so linking several entries never reuses a key.
    void link(const QString &jailLogNo, const QString &bookNo)
    {
        this->exec(QStringLiteral("INSERT INTO JL_JB_XREF (JAILOGNO, BOOKNO, MNINO, UNIQUEKEY) "
                                  "VALUES (:J, :B, 'MNI', :K)"),
                   {{"J", jailLogNo}, {"B", bookNo}, {"K", NewUniqueKey()}});
    }

    // Builds a new TInmateReports on the shared context for each call. The result, messages and
    // print event belong to this one run, while runs pile up in output.prepared across calls.
    bool print(Kind kind, bool supervisor, Basis basis)
    {
        TInmateReports reports(*this->context);
        return reports.Print(kind, supervisor, basis);
    }

    // Set once in SetUp. Tests look for it among a run's inmates or joined entry rows.
    QString booking;
};

// One case of the parameterised inmate test: the kind, basis and log to ask for, plus the layout,
// title and print-event note the run must carry. An empty title means the layout is expected to
// print untitled.
struct InmateCase
{
    const char *name;
    Kind kind;
    Basis basis;
    bool supervisor;
    const char *layout;
    const char *title;
    const char *note;
};

// Names each gtest instance by its case name, e.g. LinksEntry, in place of raw struct bytes.
void PrintTo(const InmateCase &c, std::ostream *os)
{
    *os << c.name;
}

// A named subclass, so CaseOnEngine has its own fixture type to pair with each engine.
class InmateReportKindFixture : public InmateReportDemoBase<JailLogDemo>
{};
using InmateReportKind = CaseOnEngine<InmateReportKindFixture, InmateCase>;

TEST_P(InmateReportKind, PrintsTheChosenLogsLinkedEntries)
{
    const InmateCase &c = testCase();
    // The range covers the last hour, with A-POD as both dorm ends. It holds INM-A (5 minutes old)
    // and INM-S (6 minutes old), so only the log choice can exclude one of them.
    setRange(ago(60), kJailNow, QStringLiteral("A-POD"), QStringLiteral("A-POD"));
    // On failure, prints every collected prompt joined by '|', so the reason shows in the test
    // log.
    ASSERT_TRUE(print(c.kind, c.supervisor, c.basis)) << messages().join('|').toStdString();

    ASSERT_EQ(output.prepared.size(), 1);
    const LogReportRun &run = output.prepared.first();
    EXPECT_EQ(run.layout, QString::fromLatin1(c.layout));
    EXPECT_EQ(run.title, QString::fromLatin1(c.title));
    EXPECT_TRUE(run.showInmates);
    // Exactly one print event. Its note depends on the kind alone, never on basis or log: both
    // BookNo kinds share one note.
    EXPECT_EQ(printNotes(), QStringList{QString::fromLatin1(c.note)});

    // mine comes from the chosen log and other from the opposite one. For example, supervisor true
    // means INM-S must appear and INM-A must not.
    const QString mine = c.supervisor ? QStringLiteral("INM-S") : QStringLiteral("INM-A");
    const QString other = c.supervisor ? QStringLiteral("INM-A") : QStringLiteral("INM-S");
    const QStringList numbers = columnOf(run.entries, QStringLiteral("JAILLOGNO"));
    EXPECT_TRUE(numbers.contains(mine));
    EXPECT_FALSE(numbers.contains(other));
    // LinksByBookNo reports one dorm and carries separate link and inmate tables. The other two
    // kinds report a dorm range and join the booking and inmate name onto each entry row.
    if (c.kind == Kind::LinksByBookNo) {
        EXPECT_FALSE(run.dormRange);
        EXPECT_EQ(run.dormCode, QStringLiteral("A-POD"));
        // The link table spells the column JAILOGNO with one L, unlike JAILLOGNO in the entries.
        const QStringList linked = columnOf(run.links, QStringLiteral("JAILOGNO"));
        EXPECT_TRUE(linked.contains(mine));
        EXPECT_FALSE(linked.contains(other));
        EXPECT_TRUE(columnOf(run.inmates, QStringLiteral("BOOKNO")).contains(booking));
    } else {
        EXPECT_TRUE(run.dormRange);
        // indexOf gives a qsizetype, and the cast narrows it to the int row index that value
        // takes.
        const int row = int(numbers.indexOf(mine));
        EXPECT_EQ(run.entries.value(row, QStringLiteral("BOOKNO")).toString(), booking);
        // column returns -1 for a missing field, so GE 0 checks that the joined rows carry the
        // inmate name and the occurrence time.
        EXPECT_GE(run.entries.column(QStringLiteral("NAMERELEAS")), 0);
        EXPECT_GE(run.entries.column(QStringLiteral("OccurrenceTime")), 0);
    }
}

// Each inmate case runs once per engine from bothEngines(), and CaseOnEngineName builds each
// instance name from both.
INSTANTIATE_TEST_SUITE_P(
    Engines, InmateReportKind,
    ::testing::Combine(
        ::testing::Values(
            InmateCase{"LinksEntry", Kind::LinksByBookNo, Basis::psEntryDate, false,
                       "rptByBookNo", "", "Print Dorm Date/Time By Inmate BookNo Report"},
            InmateCase{"LinksOccSupervisor", Kind::LinksByBookNo, Basis::psOccurrenceDate, true,
                       "rptByBookNoOcc", "Supervisor Jail Log Report By Inmate Booking No",
                       "Print Dorm Date/Time By Inmate BookNo Report"},
            InmateCase{"ByBookNoEntrySupervisor", Kind::InmateEntriesByBookNo,
                       Basis::psEntryDate, true, "rptJLDormDateByBookNo",
                       "Supervisor Jail Log Report By Inmate Booking No",
                       "Print Dorm Date/Time By Inmate BookNo Report"},
            InmateCase{"ByBookNoOcc", Kind::InmateEntriesByBookNo, Basis::psOccurrenceDate,
                       false, "rptJLDormDateByBookNoOcc", "",
                       "Print Dorm Date/Time By Inmate BookNo Report"},
            InmateCase{"ByLogNoEntry", Kind::InmateEntriesByLogNo, Basis::psEntryDate, false,
                       "rptJLDormDateByLogNo", "",
                       "Print Dorm Date/Time By Inmate JailLogNo Report"},
            InmateCase{"ByLogNoOccSupervisor", Kind::InmateEntriesByLogNo,
                       Basis::psOccurrenceDate, true, "rptJLDormDateByLogNoOcc",
                       "Supervisor Jail Log Report By Inmate JailLog No",
                       "Print Dorm Date/Time By Inmate JailLogNo Report"}),
        bothEngines()),
    CaseOnEngineName());

// Empty reports: the kind's message, nothing laid out, no print event.
struct EmptyCase
{
    const char *name;
    Kind kind;
    // The dorm the officer is in, and the range's year.
    const char *dorm;
    int year;
    // The one prompt expected. Note that ByLogNo answers kNoLinks for an out-of-range day, while
    // the two BookNo kinds answer kNoEntries.
    QString message;
};

void PrintTo(const EmptyCase &c, std::ostream *os)
{
    *os << c.name;
}

class InmateReportEmptyFixture : public InmateReportDemoBase<JailLogDemo>
{};
using InmateReportEmpty = CaseOnEngine<InmateReportEmptyFixture, EmptyCase>;

TEST_P(InmateReportEmpty, ShowsItsMessageAndWritesNothing)
{
    // Moves the session dorm and both range ends to the case's dorm. The range is one whole day
    // with kJailNow's month and day in the case's year.
    const EmptyCase &c = testCase();
    data().Session().setDorm(QString::fromLatin1(c.dorm), QStringLiteral("SOME DORM"));
    const QDate day(c.year, kJailNow.date().month(), kJailNow.date().day());
    setRange(QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59, 999)),
             QString::fromLatin1(c.dorm), QString::fromLatin1(c.dorm));
    // Always the activity log on the entry basis, so the empty outcome comes only from the dorm or
    // the year.
    EXPECT_FALSE(print(c.kind, false, Basis::psEntryDate));
    // Exactly one prompt, the kind's message. The output never sees a run and no print event is
    // written.
    EXPECT_EQ(messages(), QStringList{c.message});
    EXPECT_TRUE(output.prepared.isEmpty());
    EXPECT_TRUE(printNotes().isEmpty());
}

// NO-SUCH has no links at all. The 1990 cases keep A-POD's links but ask for a day holding none of
// the entries written in SetUp.
INSTANTIATE_TEST_SUITE_P(
    Engines, InmateReportEmpty,
    ::testing::Combine(
        ::testing::Values(
            // No linked entry at all, whatever the range.
            EmptyCase{"LinksNoLinkedEntry", Kind::LinksByBookNo, "NO-SUCH", 2026, kNoLinks},
            // Links, but none of their entries in the range.
            EmptyCase{"LinksNoneInRange", Kind::LinksByBookNo, "A-POD", 1990, kNoEntries},
            EmptyCase{"ByBookNoNoneInRange", Kind::InmateEntriesByBookNo, "A-POD", 1990,
                      kNoEntries},
            EmptyCase{"ByLogNoNoneInRange", Kind::InmateEntriesByLogNo, "A-POD", 1990,
                      kNoLinks}),
        bothEngines()),
    CaseOnEngineName());

class InmateReportFixture : public InmateReportDemoBase<JailLogDemo>
{};
using InmateReport = OnEngine<InmateReportFixture>;

TEST_P(InmateReport, CancelledLayoutWritesNoEventAndFailureShowsItsTag)
{
    setRange(ago(60), kJailNow, QStringLiteral("A-POD"), QStringLiteral("A-POD"));
    // prepare still records the run but returns false, so print sees a cancelled layout.
    output.cancel = true;
    EXPECT_FALSE(print(Kind::InmateEntriesByBookNo, false, Basis::psEntryDate));
    // One run was prepared, meaning the report reached the output before the cancel, and present
    // was never called.
    EXPECT_EQ(output.prepared.size(), 1);
    EXPECT_EQ(output.presented, 0);
    EXPECT_TRUE(printNotes().isEmpty());

    output.cancel = false;
    // prepare now throws EQvError with this text before it records anything. The prompt then
    // carries the text followed by the procedure tag.
    output.failWith = QStringLiteral("No printer.");
    EXPECT_FALSE(print(Kind::LinksByBookNo, false, Basis::psEntryDate));
    // Failures of the LinksByBookNo kind are reported under TfrmJailLog.BookNo1Click.
    EXPECT_EQ(messages().last(),
              QStringLiteral("No printer. Procedure: TfrmJailLog.BookNo1Click"));
    // Neither the cancel nor the failure leaves an inmate-report print event. The range report
    // differs: there a failed run still counts as attempted.
    EXPECT_TRUE(printNotes().isEmpty());
}

// A dorm whose only linked entry is a watch check: its link counts on the
// occurrence basis alone, and its entry never prints.
TEST_P(InmateReport, WatchChecksLinksCountOnTheOccurrenceBasisOnly)
{
    // W-1 is a watch check in W-POD, four minutes old, and the only entry in that dorm.
    addEntry(TestEntry("W-1")
                 .ago(4)
                 .in(QStringLiteral("MAIN"), QStringLiteral("W-POD"))
                 .watch(QStringLiteral("SOME-WATCH")));
    link(QStringLiteral("W-1"), booking);
    data().Session().setDorm(QStringLiteral("W-POD"), QStringLiteral("W-POD"));
    setRange(ago(60), kJailNow, QStringLiteral("W-POD"), QStringLiteral("W-POD"));
    // On the entry basis the link is not counted, so the prompt is kNoLinks. On the occurrence
    // basis the link counts but its entry is left out, so the prompt is kNoEntries, in that order.
    EXPECT_FALSE(print(Kind::LinksByBookNo, false, Basis::psEntryDate));
    EXPECT_FALSE(print(Kind::LinksByBookNo, false, Basis::psOccurrenceDate));
    EXPECT_EQ(messages(), (QStringList{kNoLinks, kNoEntries}));
    EXPECT_TRUE(printNotes().isEmpty());
}

TEST_P(InmateReport, QuotesInCodesStayValues)
{
    // Both the facility and dorm codes contain a quote, and the session and range use the same
    // codes.
    addEntry(TestEntry("Q-1").ago(4).in("O'NEIL", "B'POD"));
    link(QStringLiteral("Q-1"), booking);
    data().Session().setFacility(QStringLiteral("O'NEIL"), QStringLiteral("O'NEIL"));
    data().Session().setDorm(QStringLiteral("B'POD"), QStringLiteral("B'POD"));
    setRange(ago(60), kJailNow, QStringLiteral("B'POD"), QStringLiteral("B'POD"));
    // All three kinds must succeed on the quoted codes, each adding one prepared run.
    for (Kind kind : {Kind::LinksByBookNo, Kind::InmateEntriesByBookNo,
                      Kind::InmateEntriesByLogNo})
        EXPECT_TRUE(print(kind, false, Basis::psEntryDate)) << messages().join('|').toStdString();
    ASSERT_EQ(output.prepared.size(), 3);
    // Each run holds Q-1 alone, so the quoted codes matched their own rows and nothing else.
    for (const LogReportRun &run : output.prepared)
        EXPECT_EQ(columnOf(run.entries, QStringLiteral("JAILLOGNO")),
                  QStringList{QStringLiteral("Q-1")});
}

INSTANTIATE_TEST_SUITE_P(Engines, InmateReport, bothEngines(), EngineName());

// --- the watch log report

class WatchReportFixture : public ReportDemo
{
protected:
    // Picks the first open, unsuspended watch (by key) that has at least one JBLOG entry. Its dorm
    // and facility are found through the inmate's booking and cell.
    void SetUp() override
    {
        ReportDemo::SetUp();
        // A watch with entries, and where its inmate is housed.
        auto q = data().dbJail().CreateDataSet();
        q->setSQLText(QStringLiteral(
            "SELECT w.UniqueKey, cc.DormCode, b.FaciCode, w.BookNo FROM JBWatchLog w "
            "JOIN JailBook b ON w.BookNo = b.BookNo JOIN CfgCell cc ON b.CellKey = cc.CellKey "
            "WHERE w.Complete = 0 AND w.Suspend = 0 AND EXISTS (SELECT 1 FROM JBLOG a WHERE "
            "a.WatchLogFKey = w.UniqueKey) ORDER BY w.UniqueKey"));
        q->open();
        // Every WatchReport test depends on the fields set below, so SetUp stops when the demo has
        // no such watch.
        ASSERT_FALSE(q->isEmpty()) << "the demo has open watches with entries";
        watchKey = q->fieldByName(QStringLiteral("UniqueKey")).asString();
        watchDorm = q->fieldByName(QStringLiteral("DormCode")).asString();
        watchFacility = q->fieldByName(QStringLiteral("FaciCode")).asString();
        watchBooking = q->fieldByName(QStringLiteral("BookNo")).asString();
        // Counts every JBLOG entry of the chosen watch, whatever its date. It is compared with the
        // row count of an all-dates run.
        watchEntries = first(QStringLiteral("SELECT COUNT(*) FROM JBLOG WHERE WatchLogFKey = '")
                             + watchKey + QStringLiteral("'"))
                           .toInt();
    }

    // Builds a request for the watch's dorm and facility with allDates set. An empty key asks for
    // the dorm's watches rather than one watch.
    TWatchLogReportRequest request(const QString &key = {}) const
    {
        TWatchLogReportRequest r;
        r.faciCode = watchFacility;
        r.dormCode = watchDorm;
        r.watchLogPKey = key;
        r.userName = QStringLiteral("MWHITFIELD");
        r.allDates = true;
        return r;
    }

    // Uses a new TWatchLogReport per call and returns Shown, Empty or Cancelled for the tests to
    // compare.
    TWatchLogReport::Outcome print(const TWatchLogReportRequest &r)
    {
        TWatchLogReport report(*context);
        return report.Print(r);
    }

    // A run has one row per log entry, so one watch can span several rows. Removing duplicates
    // leaves the distinct watch keys in first-seen order.
    QStringList watchKeys(const LogReportRun &run) const
    {
        QStringList keys = columnOf(run.entries, QStringLiteral("UniqueKey"));
        keys.removeDuplicates();
        return keys;
    }

    QString watchKey;
    QString watchDorm;
    QString watchFacility;
    QString watchBooking;
    int watchEntries = 0;
};
using WatchReport = OnEngine<WatchReportFixture>;

TEST_P(WatchReport, SelectedWatchWithAllDatesPrintsWholeWatchEvenComplete)
{
    // Marks the chosen watch complete and suspended. Asked for by key, it must still print whole.
    exec(QStringLiteral("UPDATE JBWatchLog SET Complete = 1, Suspend = 1 WHERE UniqueKey = :K"),
         {{"K", watchKey}});
    ASSERT_EQ(print(request(watchKey)), TWatchLogReport::Outcome::Shown);
    const LogReportRun &run = output.prepared.first();
    EXPECT_EQ(run.layout, QStringLiteral("rptWatchLog"));
    EXPECT_EQ(run.title, QStringLiteral("Jail Watch/Confinement Log Report"));
    EXPECT_TRUE(run.allDates);
    EXPECT_EQ(watchKeys(run), QStringList{watchKey});
    // With allDates, every entry of the watch appears, one row each.
    EXPECT_EQ(run.entries.rowCount(), watchEntries);
    for (const char *field : {"WatchDesc", "ConditionDesc", "CellNo", "DormDesc", "LogEntry"})
        EXPECT_GE(run.entries.column(QString::fromLatin1(field)), 0) << field;

    // The event names the watch, the user and the module.
    auto q = data().dbJail().CreateDataSet();
    q->setSQLText(QStringLiteral("SELECT KEY1, KEY3, USER_ID, USER_KEY, NOTE1, NOTE2 FROM "
                                 "JAILTRANSLOG WHERE EVENT = 17 AND EVENT_TABLE = 'JBWatchLog'"));
    q->open();
    ASSERT_EQ(q->recordCount(), 1);
    // KEY1 stays empty, and the watch's key goes in KEY3.
    EXPECT_TRUE(q->fieldByName(QStringLiteral("KEY1")).asString().isEmpty());
    EXPECT_EQ(q->fieldByName(QStringLiteral("KEY3")).asString(), watchKey);
    EXPECT_EQ(q->fieldByName(QStringLiteral("USER_ID")).asString(), QStringLiteral("MWHITFIELD"));
    // USER_KEY must be filled and equal to the person number of the logged-in user.
    EXPECT_FALSE(q->fieldByName(QStringLiteral("USER_KEY")).asString().isEmpty());
    EXPECT_EQ(q->fieldByName(QStringLiteral("USER_KEY")).asString(),
              data().LoginPerNo(QStringLiteral("MWHITFIELD")));
    EXPECT_EQ(q->fieldByName(QStringLiteral("NOTE1")).asString(),
              QStringLiteral("Jail Reports Module"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("NOTE2")).asString(),
              QStringLiteral("Watch Log Report"));
}

// The cell and dorm joins are inner joins: no cell, no report.
TEST_P(WatchReport, InmateWithoutACellIsNeverPrinted)
{
    // Clears the inmate's cell, so the inner joins through the cell drop this watch.
    exec(QStringLiteral("UPDATE JailBook SET CellKey = NULL WHERE BookNo = :B"),
         {{"B", watchBooking}});
    EXPECT_EQ(print(request(watchKey)), TWatchLogReport::Outcome::Empty);
    EXPECT_TRUE(output.prepared.isEmpty());
    // The dorm request may still find other watches, and when it does this one must be absent. If
    // the dorm has none left, the outcome is Empty and nothing more is checked.
    if (print(request()) == TWatchLogReport::Outcome::Shown) {
        EXPECT_FALSE(watchKeys(output.prepared.first()).contains(watchKey));
    }
}

TEST_P(WatchReport, DormPrintsOnlyOpenWatches)
{
    ASSERT_EQ(print(request()), TWatchLogReport::Outcome::Shown);
    // At first the watch is open, so the dorm run must include it.
    const QStringList before = watchKeys(output.prepared.first());
    EXPECT_TRUE(before.contains(watchKey));

    // Suspend alone, with Complete still 0, is enough to drop the watch from the dorm request.
    exec(QStringLiteral("UPDATE JBWatchLog SET Suspend = 1 WHERE UniqueKey = :K"),
         {{"K", watchKey}});
    // Cleared so that first() below is the second run's, not the first.
    output.prepared.clear();
    // Empty is allowed here when this was the dorm's only open watch. In that case after stays
    // empty and the loop checks nothing.
    const auto outcome = print(request());
    const QStringList after = outcome == TWatchLogReport::Outcome::Shown
                                  ? watchKeys(output.prepared.first())
                                  : QStringList();
    EXPECT_FALSE(after.contains(watchKey));
    for (const QString &key : after) {
        // A sum of 0 checks that the watch has both Complete and Suspend at 0.
        EXPECT_EQ(first(QStringLiteral("SELECT Complete + Suspend FROM JBWatchLog WHERE "
                                       "UniqueKey = '")
                        + key + QStringLiteral("'"))
                      .toInt(),
                  0);
    }
}

TEST_P(WatchReport, WatchWithoutEntriesPrintsItsHeaderOnlyForAllDates)
{
    const QString key = NewUniqueKey();
    // A new open watch on the same booking, started 30 minutes ago, with no entries at all.
    exec(QStringLiteral("INSERT INTO JBWatchLog (UniqueKey, WatchStart, BookNo, Complete, "
                        "Suspend) VALUES (:K, :S, :B, 0, 0)"),
         {{"K", key}, {"S", ago(30)}, {"B", watchBooking}});
    ASSERT_EQ(print(request(key)), TWatchLogReport::Outcome::Shown);
    const LogReportRun &run = output.prepared.first();
    // With allDates the entry-less watch still yields one header row, whose JailLogNo is null.
    ASSERT_EQ(run.entries.rowCount(), 1);
    EXPECT_TRUE(run.entries.value(0, QStringLiteral("JailLogNo")).isNull());

    // With a range, the same watch has no entry to show, so the run is Empty with the generic
    // no-records prompt.
    TWatchLogReportRequest ranged = request(key);
    ranged.allDates = false;
    ranged.range = {ago(60), kJailNow};
    EXPECT_EQ(print(ranged), TWatchLogReport::Outcome::Empty);
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("There are no records that match your search.")});
    // Only the allDates run wrote an event. The empty ranged run adds none.
    EXPECT_EQ(printNotes(QStringLiteral("JBWatchLog")).size(), 1);
}

TEST_P(WatchReport, RangeAndQuotedCodesAreValues)
{
    TWatchLogReportRequest quoted = request();
    quoted.dormCode = QStringLiteral("B'POD");
    quoted.faciCode = QStringLiteral("O'NEIL");
    // Quoted codes that match no watch give Empty rather than a failed statement.
    EXPECT_EQ(print(quoted), TWatchLogReport::Outcome::Empty);
    // A dorm range whose ends contain quotes must still bracket the watch's dorm, so both ends are
    // compared as text.
    quoted.dormSelection = true;
    quoted.dormStart = QStringLiteral("'");
    quoted.dormEnd = QStringLiteral("Z'");
    quoted.faciCode = watchFacility;
    ASSERT_EQ(print(quoted), TWatchLogReport::Outcome::Shown);
    EXPECT_TRUE(watchKeys(output.prepared.first()).contains(watchKey));

    // A range before every entry leaves every watch out; the cancelled
    // layout writes no event.
    TWatchLogReportRequest ranged = request(watchKey);
    ranged.allDates = false;
    // One day in 1990, before every entry of the watch, so the ranged request is Empty.
    ranged.range = {QDateTime(QDate(1990, 1, 1), QTime(0, 0)),
                    QDateTime(QDate(1990, 1, 1), QTime(23, 59))};
    EXPECT_EQ(print(ranged), TWatchLogReport::Outcome::Empty);
    // A cancelled layout gives Cancelled. The event count stays at the one written by the Shown
    // run above.
    output.cancel = true;
    EXPECT_EQ(print(request(watchKey)), TWatchLogReport::Outcome::Cancelled);
    EXPECT_EQ(printNotes(QStringLiteral("JBWatchLog")).size(), 1);
}

// Each watch test runs once per engine.
INSTANTIATE_TEST_SUITE_P(Engines, WatchReport, bothEngines(), EngineName());
