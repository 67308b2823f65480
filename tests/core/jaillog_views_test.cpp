// The log views on a demo jail: the time windows the main window puts into
// their filter, the log and dorm each keeps to, the open watches with their
// due times, and the same rows as the statements written without the
// shortcuts the views take for speed.

#include "jaillog_fixture.h"
#include "support/corpus.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// Appended to UserFilter. An entry shows when its date plus time is at or after the server time
// minus the given number of days, because T-SQL subtracts a number from a datetime as days; ".5"
// is therefore 12 hours.
const QString kWindow = " AND (dbo.JustTheDate(DATE) + dbo.JustTheTime(TIME)) >= GETDATE() - ";
// Key the tests give their own watch and entries, so these can be told apart from the demo's.
const QString kTestWatch = "KTESTWATCH00000000000A";

// An empty day count stands for the "All" choice, which adds no window at all.
QString windowOf(const QString &days)
{
    return days.isEmpty() ? QString() : kWindow + days;
}

// Which of the three views a window case opens.
enum class View { Activity, Supervisor, WatchEntries };

struct WindowCase
{
    const char *name;
    View view;
    const char *days;       // empty: "All"
    // Age of the entry in hours; the test converts it to the minutes that ago takes.
    double hoursAgo;
    // Whether the entry must appear in the view.
    bool shown;
};

void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << c.name;
}

using TimeWindows = CaseOnEngine<JailLogDemo, WindowCase>;

// Each case makes one entry that belongs to the chosen view by log and place, so only the window
// can hide it.
TEST_P(TimeWindows, EntryInsideTheWindowIsShown)
{
    const WindowCase &c = testCase();
    make();
    auto entry = TestEntry("TST26JLG000100").ago(c.hoursAgo * 60);
    TQvMSQuery *view = nullptr;
    switch (c.view) {
    case View::Activity:
        view = &module->qryJailLog();
        view->setMacro("UserFilter", " AND DOORMSCODE = 'A-POD' AND FACICODE = 'MAIN'"
                                         + windowOf(c.days));
        break;
    case View::Supervisor:
        // A flag of 1 moves the entry from the activity log to the supervisor log.
        entry.supervisorLog = 1;
        entry.dorm = "B-POD";  // the supervisor page shows the whole facility
        view = &module->qrySupervisorLog();
        view->setMacro("UserFilter", " AND FACICODE = 'MAIN'" + windowOf(c.days));
        break;
    case View::WatchEntries:
        // A watch key makes it a watch entry, which the view finds through the WatchLogFKey
        // parameter rather than by place.
        entry.watchKey = kTestWatch;
        view = &module->qryJailWatchRef();
        view->paramByName("WatchLogFKey").setAsString(kTestWatch);
        // The watch-entry view takes no place filter, only the window.
        view->setMacro("UserFilter", windowOf(c.days));
        break;
    }
    // The entry is written after the filter is set but before the view opens, so the open sees it.
    addEntry(entry);
    view->open();
    // column gathers every JAILLOGNO of the open view.
    EXPECT_EQ(column(*view, "JAILLOGNO").contains("TST26JLG000100"), c.shown);
}

// Worked windows: "1" is 24 hours, so 23 hours is in and 25 is out. "2" keeps 25 but not 49. "7"
// drops 169 hours and "14" keeps 312. The empty count keeps a 60-day-old entry. ".5" is 12 hours,
// so 11 is in and 13 is out.
INSTANTIATE_TEST_SUITE_P(
    Windows, TimeWindows,
    ::testing::Combine(::testing::Values(
        WindowCase{"activity24hInside", View::Activity, "1", 23, true},
        WindowCase{"activity24hOutside", View::Activity, "1", 25, false},
        WindowCase{"activity48hInside", View::Activity, "2", 25, true},
        WindowCase{"activity48hOutside", View::Activity, "2", 49, false},
        WindowCase{"activity7dOutside", View::Activity, "7", 7 * 24 + 1, false},
        WindowCase{"activity14dInside", View::Activity, "14", 13 * 24, true},
        WindowCase{"activityAll", View::Activity, "", 60 * 24, true},
        WindowCase{"supervisor24hInside", View::Supervisor, "1", 23, true},
        WindowCase{"supervisor24hOutside", View::Supervisor, "1", 25, false},
        WindowCase{"watch12hInside", View::WatchEntries, ".5", 11, true},
        WindowCase{"watch12hOutside", View::WatchEntries, ".5", 13, false},
        WindowCase{"watch24hInside", View::WatchEntries, "1", 13, true}), bothEngines()),
    CaseOnEngineName());

using LogViews = OnEngine<JailLogDemo>;
INSTANTIATE_TEST_SUITE_P(Engines, LogViews, bothEngines(), EngineName());

// Nine entries differ only in facility, dorm, supervisor flag or watch key, and each view must
// pick out exactly its own.
TEST_P(LogViews, EachViewKeepsToItsLogAndPlace)
{
    make();
    addEntry(TestEntry("TST-ACT-A"));
    // A null supervisor flag still counts as an activity entry.
    addEntry(TestEntry("TST-ACT-NOFLAG").supervisor(QVariant()));
    addEntry(TestEntry("TST-ACT-B").in("MAIN", "B-POD"));
    addEntry(TestEntry("TST-ACT-ANNEX").in("ANNEX", "A-POD"));
    addEntry(TestEntry("TST-SUP-A").supervisor(1));
    addEntry(TestEntry("TST-SUP-B").in("MAIN", "B-POD").supervisor(1));
    addEntry(TestEntry("TST-SUP-ANNEX").in("ANNEX", "A-POD").supervisor(1));
    addEntry(TestEntry("TST-WATCH").watch(kTestWatch));
    // A null watch key puts the entry in no log, so no view may show it.
    addEntry(TestEntry("TST-NOLOG").watch(QVariant()));
    const QStringList ours{"TST-ACT-A", "TST-ACT-NOFLAG", "TST-ACT-B", "TST-ACT-ANNEX",
                           "TST-SUP-A", "TST-SUP-B", "TST-SUP-ANNEX", "TST-WATCH", "TST-NOLOG"};
    // Keeps only this test's entries, since the demo holds others too, and sorts them so row order
    // does not matter.
    const auto oursIn = [&ours](TQvDataSet &view) {
        QStringList found;
        for (const QString &n : column(view, "JAILLOGNO")) {
            if (ours.contains(n))
                found << n;
        }
        found.sort();
        return found;
    };

    TQvMSQuery &activity = module->qryJailLog();
    activity.setMacro("UserFilter", " AND DOORMSCODE = 'A-POD' AND FACICODE = 'MAIN'"
                                        + windowOf("1"));
    activity.open();
    // Only the activity entries of A-POD in MAIN pass; the B-POD, ANNEX, supervisor and watch
    // entries stay out.
    EXPECT_EQ(oursIn(activity), (QStringList{"TST-ACT-A", "TST-ACT-NOFLAG"}));

    TQvMSQuery &supervisor = module->qrySupervisorLog();
    supervisor.setMacro("UserFilter", " AND FACICODE = 'MAIN'" + windowOf("1"));
    supervisor.open();
    // The supervisor view spans every dorm of MAIN but not ANNEX.
    EXPECT_EQ(oursIn(supervisor), (QStringList{"TST-SUP-A", "TST-SUP-B"}));

    TQvMSQuery &watch = module->qryJailWatchRef();
    watch.paramByName("WatchLogFKey").setAsString(kTestWatch);
    watch.setMacro("UserFilter", windowOf(".5"));
    watch.open();
    EXPECT_EQ(oursIn(watch), QStringList{"TST-WATCH"});
}

// The activity view must run from newest to oldest. Starting from the demo's now also fails any
// entry dated after it.
TEST_P(LogViews, NewestEntryComesFirst)
{
    make();
    TQvMSQuery &activity = module->qryJailLog();
    activity.setMacro("UserFilter", " AND DOORMSCODE = 'A-POD' AND FACICODE = 'MAIN'");
    activity.open();
    // More than two rows, so the order check has something to compare.
    ASSERT_GT(activity.recordCount(), 2);
    QDateTime previous = kJailNow;
    for (activity.first(); !activity.eof(); activity.next()) {
        const QDateTime at = activity.fieldByName("EntryDateTime").asDateTime();
        ASSERT_LE(at, previous);
        previous = at;
    }
}

// ------------------------------------------------------------ open watches

struct WatchCase
{
    const char *name;
    QList<QVariant> checksMinutesAgo;  // a null check has no occurrence moment
    // Written to the watch row; either flag set keeps the watch off the list.
    int complete = 0;
    int suspend = 0;
    // Whether the watch must appear at all; when false, hasLogs and nextEntry are never read.
    bool listed = true;
    int hasLogs = 0;
    // Expected minutes until the next check is due: the type's interval minus the minutes since
    // the latest check. It is negative when overdue and 0 when there is no check.
    int nextEntry = 0;
};

void PrintTo(const WatchCase &c, std::ostream *os)
{
    *os << c.name;
}

using OpenWatches = CaseOnEngine<JailLogDemo, WatchCase>;

TEST_P(OpenWatches, DueTimeOfTheLatestCheck)
{
    const WatchCase &c = testCase();
    make();
    // A booking whose cell is in A-POD of MAIN, so the watch passes the dorm filter used below.
    const QString booking = first("SELECT TOP 1 j.BookNo FROM JailBook j JOIN CfgCell c ON "
                                  "j.CellKey = c.CellKey WHERE c.DormCode = 'A-POD' AND "
                                  "c.FacilityId = 'MAIN' AND j.FaciCode = 'MAIN'").toString();
    ASSERT_FALSE(booking.isEmpty());
    // A 30-minute interval keeps the expected NextEntry values easy to follow.
    exec("INSERT INTO CfgWatchType (UniqueKey, Description, TimeInterval) "
         "VALUES ('KTESTTYPE0000000000030', 'TEST HALF HOUR', 30)");
    // The watch starts 300 minutes ago, before every check in the cases.
    exec("INSERT INTO JBWatchLog (UniqueKey, WatchStart, BookNo, WatchTypeFKey, Complete, "
         "Suspend) VALUES (:UniqueKey, :WatchStart, :BookNo, 'KTESTTYPE0000000000030', "
         ":Complete, :Suspend)",
         {{"UniqueKey", kTestWatch}, {"WatchStart", ago(300)}, {"BookNo", booking},
          {"Complete", c.complete}, {"Suspend", c.suspend}});
    int n = 0;
    for (const QVariant &check : c.checksMinutesAgo) {
        auto e = TestEntry(QString("TST-CHECK-%1").arg(++n)).watch(kTestWatch);
        // A null check is first written a minute ago and then has its occurrence moment cleared,
        // so the row exists but must not count.
        e.ago(check.isNull() ? 1 : check.toDouble());
        addEntry(e);
        if (check.isNull())
            exec("UPDATE JBLOG SET OccurrenceDateTime = NULL WHERE JAILLOGNO = '" + e.number
                 + "'");
    }

    TQvMSQuery &watches = module->qryJBWatchLog();
    // The watch list's filter names columns through its own table aliases, cd and b, not through
    // the log views' column names.
    watches.setMacro("UserFilter", " AND cd.DormCode = 'A-POD' AND b.FaciCode = 'MAIN'");
    watches.open();
    const bool listed = watches.locate("UniqueKey", kTestWatch);
    ASSERT_EQ(listed, c.listed);
    // A watch that is not listed has no row to check.
    if (!listed)
        return;
    EXPECT_EQ(watches.fieldByName("hasLogs").asInteger(), c.hasLogs);
    EXPECT_EQ(watches.fieldByName("NextEntry").asInteger(), c.nextEntry);
    EXPECT_EQ(watches.fieldByName("Description").asString(), "TEST HALF HOUR");
    EXPECT_EQ(watches.fieldByName("BookNo").asString(), booking);
}

// With the 30-minute interval, a check 45 minutes ago gives 30 - 45 = -15. Of checks at 90, 45 and
// 60 minutes, only the latest (45) counts, again giving -15. A check 10 minutes ago gives 20. No
// check, or a check without a moment, gives hasLogs 0 and NextEntry 0.
INSTANTIATE_TEST_SUITE_P(
    Watches, OpenWatches,
    ::testing::Combine(::testing::Values(
        WatchCase{"noChecksYet", {}, 0, 0, true, 0, 0},
        WatchCase{"overdue", {45}, 0, 0, true, 1, -15},
        WatchCase{"latestCheckCounts", {90, 45, 60}, 0, 0, true, 1, -15},
        WatchCase{"dueIn20Minutes", {10}, 0, 0, true, 1, 20},
        WatchCase{"checkWithoutMomentIsNoCheck", {QVariant()}, 0, 0, true, 0, 0},
        WatchCase{"completeIsNotListed", {45}, 1, 0, false},
        WatchCase{"suspendedIsNotListed", {45}, 0, 1, false}), bothEngines()),
    CaseOnEngineName());

// Without a dorm filter the list must ascend by NextEntry, so overdue watches, with negative
// values, come first.
TEST_P(LogViews, WatchListIsMostUrgentFirst)
{
    make();
    TQvMSQuery &watches = module->qryJBWatchLog();
    watches.setMacro("UserFilter", QString());  // every dorm
    watches.open();
    ASSERT_GT(watches.recordCount(), 1);
    // INT_MIN lets the first row pass.
    int previous = INT_MIN;
    for (watches.first(); !watches.eof(); watches.next()) {
        const int next = watches.fieldByName("NextEntry").asInteger();
        ASSERT_GE(next, previous);
        previous = next;
    }
}

// ------------------------------------------------------------ same rows as written out

// The statements as the views' description writes them, with a join of all
// links for hasInmates and a grouping of all checks for the last check.
class SameRowsAsWrittenOutFixture : public JailLogDemo
{
protected:
    void SetUp() override
    {
        JailLogDemo::SetUp();
        make();
        // Each corpus statement is kept by name for writtenOut.
        for (const CorpusStatement &s : loadCorpus())
            corpus.insert(s.name, s.tsql);
    }

    // Turns every row into one "name=value|..." string, so whole rows can be compared as text.
    static QStringList rows(TQvDataSet &d)
    {
        QStringList all;
        for (d.first(); !d.eof(); d.next()) {
            QStringList row;
            for (int i = 0; i < d.fieldCount(); ++i) {
                // The views leave the audio note to the editor.
                if (d.fields(i).fieldName() != "LogAudioEntry")
                    row << d.fields(i).fieldName() + "=" + d.fields(i).asString();
            }
            all << row.join("|");
        }
        return all;
    }

    // Runs a corpus statement after replacing the filter text it was captured with by another, so
    // one captured statement checks every dorm and window. QString::replace swaps every occurrence
    // of from. Named parameters are bound from params.
    QStringList writtenOut(const QString &name, const QString &from, const QString &to,
                           const QVariantHash &params = {})
    {
        QString sql = corpus.value(name);
        // An unknown name yields an empty statement, which this line flags together with the name.
        EXPECT_FALSE(sql.isEmpty()) << name.toStdString();
        if (!from.isEmpty())
            sql.replace(from, to);
        auto q = module->dbJail().CreateDataSet();
        q->setSQLText(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q->paramByName(it.key()).setValue(it.value());
        q->open();
        QStringList all = rows(*q);
        all.sort();  // rows of the same moment may come in either order
        return all;
    }

    // Every facility and dorm pair, in a fixed order.
    QList<QPair<QString, QString>> dorms()
    {
        QList<QPair<QString, QString>> all;
        auto q = module->dbJail().CreateDataSet();
        q->setSQLText("SELECT FACILITYID, DORMCODE FROM CFGDORMS ORDER BY FACILITYID, DORMCODE");
        q->open();
        for (q->first(); !q->eof(); q->next())
            all.append({q->fields(0).asString(), q->fields(1).asString()});
        return all;
    }

    // Corpus statements by name.
    QHash<QString, QString> corpus;
};

using SameRowsAsWrittenOut = OnEngine<SameRowsAsWrittenOutFixture>;
INSTANTIATE_TEST_SUITE_P(Engines, SameRowsAsWrittenOut, bothEngines(), EngineName());

// The activity view is compared for every dorm, once with a 24-hour window and once with none. The
// supervisor view is compared for both facilities with a 48-hour window.
TEST_P(SameRowsAsWrittenOut, ActivityAndSupervisorViews)
{
    const QString activity24 = "jail log: activity view, 24 hours, through the search frame "
                               "without search fields";
    const QString supervisor48 = "jail log: supervisor view, 48 hours, opened directly";
    const QString dormFilter = " AND DOORMSCODE = 'A-POD' AND FACICODE = 'MAIN'";
    int linked = 0;
    int unlinked = 0;
    TQvMSQuery &view = module->qryJailLog();
    ASSERT_TRUE(view.sql().first().startsWith("SELECT TOP 1000 "));  // bounded as it stands
    for (const auto &[facility, dorm] : dorms()) {
        const QString filter = " AND DOORMSCODE = '" + dorm + "' AND FACICODE = '" + facility
                               + "'";
        // An empty day count opens the view without a window.
        for (const QString days : {"1", ""}) {
            view.close();
            view.setMacro("UserFilter", filter + windowOf(days));
            view.open();
            QStringList mine = rows(view);
            mine.sort();
            // The corpus statement was captured for A-POD of MAIN with a 24-hour window. Swapping
            // that text for this dorm's filter and window gives the statement to compare with.
            EXPECT_EQ(mine, writtenOut(activity24, dormFilter + windowOf("1"),
                                       filter + windowOf(days)))
                << dorm.toStdString() << " " << days.toStdString();
            // filter counts the rows containing the text, which shows how many rows had linked
            // inmates.
            linked += mine.filter("hasInmates=1").size();
            unlinked += mine.filter("hasInmates=0").size();
        }
    }
    // Both kinds must turn up, or the comparison of hasInmates proved nothing.
    EXPECT_GT(linked, 0);
    EXPECT_GT(unlinked, 0);

    for (const QString facility : {"MAIN", "ANNEX"}) {
        TQvMSQuery &supervisor = module->qrySupervisorLog();
        supervisor.close();
        supervisor.setMacro("UserFilter",
                            " AND FACICODE = '" + facility + "'" + windowOf("2"));
        supervisor.open();
        EXPECT_GT(supervisor.recordCount(), 0);
        QStringList mine = rows(supervisor);
        mine.sort();
        // Captured for MAIN; the facility text is swapped the same way as the dorm filter above.
        EXPECT_EQ(mine, writtenOut(supervisor48, " AND FACICODE = 'MAIN'",
                                         " AND FACICODE = '" + facility + "'"));
    }
}

TEST_P(SameRowsAsWrittenOut, WatchListAndWatchEntries)
{
    // The filter text inside the captured open-watches statement, replaced for each dorm.
    const QString corpusFilter = " AND cd.DormCode = 'A-POD' AND b.FaciCode = 'MAIN'";
    QStringList all;
    for (const auto &[facility, dorm] : dorms()) {
        const QString filter = " AND cd.DormCode = '" + dorm + "' AND b.FaciCode = '" + facility
                               + "'";
        TQvMSQuery &view = module->qryJBWatchLog();
        view.close();
        view.setMacro("UserFilter", filter);
        view.open();
        QStringList mine = rows(view);
        mine.sort();
        EXPECT_EQ(mine, writtenOut("jail log: open watches of the dorm", corpusFilter, filter))
            << dorm.toStdString();
        all << mine;
    }
    // The dorms together must hold a watch without checks and an overdue one, whose NextEntry
    // starts with a minus sign.
    EXPECT_FALSE(all.filter("hasLogs=0").isEmpty());
    EXPECT_FALSE(all.filter("NextEntry=-").isEmpty());  // an overdue watch

    auto keys = module->dbJail().CreateDataSet();
    // Every watch key that has entries; an empty key marks an activity entry.
    keys->setSQLText("SELECT DISTINCT WatchLogFKey FROM JBLOG WHERE WatchLogFKey <> ''");
    keys->open();
    int shown = 0;
    for (keys->first(); !keys->eof(); keys->next()) {
        const QString key = keys->fields(0).asString();
        TQvMSQuery &entries = module->qryJailWatchRef();
        entries.close();
        entries.paramByName("WatchLogFKey").setAsString(key);
        // Compared with a 12-hour window, the one the captured statement holds, and with the key
        // bound as a parameter in both.
        entries.setMacro("UserFilter", windowOf(".5"));
        entries.open();
        shown += entries.recordCount();
        QStringList mine = rows(entries);
        mine.sort();
        EXPECT_EQ(mine, writtenOut("jail log: entries of one watch, 12 hours", {}, {},
                                            {{"WatchLogFKey", key}}));
    }
    // At least one watch entry must fall inside the 12 hours, or the loop compared only empty
    // lists.
    EXPECT_GT(shown, 0);
}

// Every entry with a link row must show at least one linked inmate, and the same rows as the
// captured statement.
TEST_P(SameRowsAsWrittenOut, LinkedInmates)
{
    auto entries = module->dbJail().CreateDataSet();
    // JAILOGNO is the link table's own spelling of the entry number.
    entries->setSQLText("SELECT DISTINCT JAILOGNO FROM JL_JB_XREF");
    entries->open();
    ASSERT_GT(entries->recordCount(), 0);
    for (entries->first(); !entries->eof(); entries->next()) {
        const QString number = entries->fields(0).asString();
        TQvMSQuery &linked = module->qryJailLogRef();
        linked.close();
        linked.paramByName("JAILLOGNO").setAsString(number);
        linked.open();
        EXPECT_GT(linked.recordCount(), 0);
        QStringList mine = rows(linked);
        mine.sort();
        EXPECT_EQ(mine, writtenOut("jail log: inmates linked to an entry", {}, {},
                                           {{"JAILLOGNO", number}}));
    }
}

} // namespace
