// The main window's commands on a demo jail: New, Open and Delete Inmate Link
// with their enable rules, the entry handed to a stand-in editor, the audit
// rows they leave, and the facility, dorm and close paths that must keep the
// officer's place and record consistent.

#include "mainwindow_fixture.h"

#include "db/dataset/qvmsstoredproc.h"
#include "db/errors.h"
#include "gui/grid/loggridmodel.h"
#include "gui/grid/loggridview.h"
#include "gui/jaillog/main/radiogroup.h"

#include <QMenu>
#include <QTest>

#include <stdexcept>

namespace {

using jl::jaillog::TLogPage;
using Button = UserInteraction::Button;
using Kind = UserInteraction::MessageKind;

const QString kOfficer = QStringLiteral("MWHITFIELD");
const QString kOfficerPassword = QStringLiteral("ON-DUTY-2026");
const QString kSupervisor = QStringLiteral("DMORALES");
const QString kSupervisorPassword = QStringLiteral("SHIFT-LEAD-26");
// Expected warning text. It is compared character for character with the prompt, so any change to
// the window's wording must be copied here.
const QString kNumberWarning = QStringLiteral(
    "Unable to generate a number for this record, please ensure system Date and Time is "
    "correct and retry.If this error persists, contact your system administrator");
// Compared whole against the Information prompt that MissingSetups expects when a page has no
// usable log codes.
const QString kNoCodes = QStringLiteral(
    "Log codes have not been setup for this log type.  Please setup the log codes in Jail "
    "Configuration to continue.");
// Compared whole against the prompt for a watch page whose condition and attitude list is empty.
const QString kNoConditions = QStringLiteral(
    "Conditions and Attitues have not been setup for the watch log type.  Please setup the "
    "Conditions and Attitues in Jail Configuration to continue.");

// What editorShown does once it has recorded its call: Save fills in and posts the entry, Cancel
// returns and leaves the row untouched, and Throw raises EQvError so the window's own error
// handling runs.
enum class Outcome { Save, Cancel, Throw };

// What the window handed the editor at the moment it was shown.
struct EditorCall
{
    // Copied from the flags the window passed to showLogRecord. New sets newRecord, and the watch
    // page sets watchRecord.
    bool newRecord = false;
    bool watchRecord = false;
    // xsSelectedJailLogNo at the moment the editor was shown. Tests use it afterwards to find the
    // row in JBLOG.
    QString number;
    // State of qrySpecificJailLog while the editor is open. New expects Insert and Open expects
    // Browse.
    DataSetState state = DataSetState::Inactive;
    // Whether each timer was running while the editor was open. NewEntries expects both to be
    // stopped.
    bool blinkTimer = false;
    bool refreshTimer = false;
    // Read by walking the code table while the editor is open, so any filter the window set for
    // the page shows up here.
    QStringList codeUses;  // LogTypeUse of every code the editor may offer
};

// Numbering whose server procedure is gone: the answer is the error marker.
class NumberingDown : public TdtmMastCfg
{
public:
    using TdtmMastCfg::TdtmMastCfg;

protected:
    // Throws instead of running the procedure. ANumberingErrorCreatesNoRowAndWarns expects the
    // window to turn this into kNumberWarning, with no JBLOG row and no editor call.
    void ExecGetNextNumber(TQvMSStoredProc &) override
    {
        throw EQvError(QStringLiteral("qvsp_GetNextNumber is not available."));
    }
};

// Adds to the demo fixture an editor hook, SQL count helpers, rights grants and a helper that
// links an entry to two bookings. Each test gets a fresh instance, so calls, outcome and the two
// booking numbers start empty or at Save every time.
class MainWindowCommands : public MainWindowDemo
{
protected:
    // Opens the shown window with a stand-in editor doing what `outcome` says.
    TfrmJailLog &openShown(const QString &user = kSupervisor,
                           const QString &password = kSupervisorPassword)
    {
        // Assigned before open(), so the hook is already set when the window is built and runs its
        // first command.
        showLogRecord = [this](QWidget *owner, bool newRecord, bool watchRecord) {
            editorShown(owner, newRecord, watchRecord);
        };
        TfrmJailLog &w = open(user, password);
        // Prints any messages from opening, so a refused log-in shows its reason in the failure
        // output.
        EXPECT_FALSE(w.Terminated()) << ui.texts().join('\n').toStdString();
        show();
        // As the window's idle updates would by now.
        w.UpdateActions();
        // Messages from opening are dropped, so later ui.texts() checks see only what the command
        // under test produced.
        ui.clear();
        return w;
    }

    void editorShown(QWidget *owner, bool newRecord, bool watchRecord)
    {
        // The editor must be shown with the main window as its owner.
        EXPECT_EQ(owner, window.get());
        // The single-entry dataset the editor works on. Its state, fields and post below are what
        // New and Open leave behind.
        TQvMSQuery &entry = jailLog->qrySpecificJailLog();
        EditorCall call;
        call.newRecord = newRecord;
        call.watchRecord = watchRecord;
        call.number = jailLog->xsSelectedJailLogNo;
        call.state = entry.state();
        call.blinkTimer = window->tmrBlinkWatchDue.isActive();
        call.refreshTimer = window->tmrActivityLog.isActive();
        TQvDataSet &codes = jailCfg->tblCFGLOGCODE();
        // Walks every row of the code table. This leaves the cursor at eof, which is why
        // codes.first() is called again before a save.
        for (codes.first(); !codes.eof(); codes.next())
            call.codeUses << codes.fieldByName("LogTypeUse").asString();
        // Recorded before the outcome is acted on, so Cancel and Throw still count as one editor
        // showing.
        calls << call;
        switch (outcome) {
        case Outcome::Cancel:
            return;
        case Outcome::Throw:
            // Propagates out of the hook into the window. NewEditorEnds and
            // AFailingEditorIsReportedAndTheOpeningStillRecorded expect it back as an Error
            // message with the command's procedure name added.
            throw EQvError(QStringLiteral("The editor failed."));
        case Outcome::Save:
            break;
        }
        // Rewinds after the loop above. The first code the editor may offer becomes the saved
        // entry's LOGCODE.
        codes.first();
        entry.edit();
        entry.fieldByName("LOGCODE").setValue(codes.fieldByName("LOGCODE").value());
        entry.fieldByName("LOGENTRY").setValue(QStringLiteral("Walked the dorm; all quiet."));
        // A watch entry also gets the key of the first condition and attitude, since the watch
        // page needs that list to be set up.
        if (watchRecord) {
            TQvDataSet &conditions = jailCfg->qryCfgConditionAttitude();
            conditions.first();
            entry.fieldByName("ConditionAttitudeFKey")
                .setValue(conditions.fieldByName("UniqueKey").value());
        }
        // Posting writes the row. This is what makes RecordWasAdded true and raises the JBLOG
        // count by one.
        entry.post();
    }

    int count(const QString &tsql) { return scalar(tsql).toInt(); }

    // The number is spliced in as quoted SQL text. This works for the generated and JLTEST numbers
    // these tests use.
    int entriesWithNumber(const QString &number)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM JBLOG WHERE JAILLOGNO = '%1'")
                         .arg(number));
    }

    // Counts audit rows that match event, key, table and NOTE2. COALESCE lets an empty key1 match
    // a NULL KEY1. For example, auditRows(etLogOut, "", "JBLOG", "Close Jail Log") finds a log-out
    // row that has no key.
    int auditRows(TqvTransEventType event, const QString &key1, const QString &table,
                  const QString &note)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM JAILTRANSLOG WHERE EVENT = %1 AND "
                                    "COALESCE(KEY1, '') = '%2' AND EVENT_TABLE = '%3' AND "
                                    "NOTE2 = '%4'")
                         .arg(int(event))
                         .arg(key1, table, note));
    }

    // Builds the modules on demand, because access comes from them. Grants JAILLOG AddLogRecords
    // at the given level to the user's PERNO. In EntryRules, "FA" enables New and "LA" does not.
    void grantAddRight(const QString &user, const QString &level)
    {
        if (!access)
            makeModules();
        access->AddUserAccess("JAIL", "JAILLOG", "AddLogRecords", level,
                              access->GetLoginPERNO(user));
    }

    // Grants ALL_APPS VIEWJUV at the given level. UnlinkRules passes "FA" for a user who may view
    // juveniles and "XX" for one who may not.
    void grantJuvenileRight(const QString &user, const QString &level)
    {
        if (!access)
            makeModules();
        access->AddUserAccess("JAIL", "ALL_APPS", "VIEWJUV", level, access->GetLoginPERNO(user));
    }

    // An entry of the chosen dorm five minutes old, linked to the two
    // bookings; the second is a juvenile.
    void addLinkedEntry(const QString &number, const QString &userName = QStringLiteral("TEST"))
    {
        addEntry(number, 5);
        // The owner is rewritten so that the UnlinkRules cases can separate an officer's own entry
        // from another officer's.
        jailLog->dbJail().execSql("UPDATE JBLOG SET USERNAME = :U WHERE JAILLOGNO = :N",
                                  {{"U", userName}, {"N", number}});
        // The lowest and highest BOOKNO serve as the two bookings. This relies on the demo holding
        // at least two, and expandLinks asserts exactly two link rows.
        adultBook = scalar("SELECT MIN(BOOKNO) FROM JAILBOOK").toString();
        juvenileBook = scalar("SELECT MAX(BOOKNO) FROM JAILBOOK").toString();
        // The JUVENILE flags are set on both bookings, so the juvenile cases do not depend on the
        // demo's own values.
        jailLog->dbJail().execSql("UPDATE JAILBOOK SET JUVENILE = 0 WHERE BOOKNO = :B",
                                  {{"B", adultBook}});
        jailLog->dbJail().execSql("UPDATE JAILBOOK SET JUVENILE = 1 WHERE BOOKNO = :B",
                                  {{"B", juvenileBook}});
        for (const QString &book : {adultBook, juvenileBook}) {
            // One xref row per booking, with an empty MNINO. UNIQUEKEY is number plus book, so the
            // two rows' keys differ.
            jailLog->dbJail().execSql(
                "INSERT INTO JL_JB_XREF (JAILOGNO, BOOKNO, MNINO, UNIQUEKEY) "
                "VALUES (:N, :B, '', :K)",
                {{"N", number}, {"B", book}, {"K", number + book}});
        }
    }

    // Expands the entry's linked inmates as a click on its button does.
    void expandLinks(TfrmJailLog &w, const QString &number)
    {
        // Locates the entry in the Activity view. Grid rows count from zero and recNo from one, so
        // recNo 4 expands grid row 3.
        TQvMSQuery &view = jailLog->qryJailLog();
        ASSERT_TRUE(view.locate("JAILLOGNO", number));
        ASSERT_TRUE(w.grdJailLog->toggleExpand(view.recNo() - 1));
        // Expanding loads qryJailLogRef with the entry's links, so it must be active and hold the
        // two added bookings.
        ASSERT_TRUE(jailLog->qryJailLogRef().active());
        ASSERT_EQ(jailLog->qryJailLogRef().recordCount(), 2);
    }

    // Expands the first watch that has entries in the watch page's window.
    void expandWatchWithEntries(TfrmJailLog &w)
    {
        // Widening the watch page to all time brings older watches that have entries into the
        // list.
        w.rgLastWatchXTime->setItemIndex(jl::jaillog::AllTimeItem);
        TQvMSQuery &watches = jailLog->qryJBWatchLog();
        // Fetches every row so that recordCount covers the whole list before the loop indexes it.
        watches.fetchAll();
        for (int row = 0; row < watches.recordCount(); ++row) {
            // Moves the dataset to the same row as the grid row about to be toggled, one-based
            // against zero-based.
            watches.setRecNo(row + 1);
            if (watches.fieldByName("hasLogs").asInteger() == 0)
                continue;
            // An expansion is kept only if the watch's entries actually loaded. Otherwise it is
            // collapsed and the next watch is tried.
            if (w.grdWatchLog->toggleExpand(row) && !jailLog->qryJailWatchRef().isEmpty())
                return;
            w.grdWatchLog->collapse();
        }
        // Reached only when no row both reports logs and expands to entries.
        FAIL() << "no watch with entries";
    }

    Outcome outcome = Outcome::Save;
    QList<EditorCall> calls;
    // Both are filled by addLinkedEntry. Tests compare link rows, messages and audit keys against
    // them.
    QString adultBook;
    QString juvenileBook;
};

// --- enable rules ------------------------------------------------------------

struct EntryRule
{
    const char *name;
    // Level handed to grantAddRight for the supervisor, "FA" or "LA".
    QString addRight;
    TLogPage page;
    bool openWatches;   // the watch list has rows
    bool expandWatch;   // a watch with entries is expanded
    // Expected enabled state of actNew and actOpen after the page, watch and expansion setup.
    bool newEnabled;
    bool openEnabled;
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const EntryRule &c, std::ostream *os)
{
    *os << c.name;
}

class EntryRules : public MainWindowCommands, public ::testing::WithParamInterface<EntryRule>
{};

// Case WatchCollapsed: full right, watch page, nothing expanded. New is on and Open is off,
// because no entry is current.
TEST_P(EntryRules, NewAndOpenFollowTheRightAndThePage)
{
    const EntryRule &r = GetParam();
    grantAddRight(kSupervisor, r.addRight);
    // Marking every watch complete leaves no open watch. In case NoOpenWatch this turns off New,
    // Open and both print actions.
    if (!r.openWatches)
        jailLog->dbJail().execSql("UPDATE JBWatchLog SET Complete = 1");
    TfrmJailLog &w = openShown();
    w.setActivePage(r.page);
    if (r.expandWatch)
        expandWatchWithEntries(w);
    // Recomputed after the page switch and expansion, so the states read below reflect them and
    // not the ones openShown left.
    w.UpdateActions();
    EXPECT_EQ(w.actNew->isEnabled(), r.newEnabled);
    EXPECT_EQ(w.actOpen->isEnabled(), r.openEnabled);
    // Watch printing needs the watch page and a watch to print.
    const bool printWatch = r.page == TLogPage::Watch && r.openWatches;
    EXPECT_EQ(w.actPrintWatch->isEnabled(), printWatch);
    EXPECT_EQ(w.actPrintAllWatches->isEnabled(), printWatch);
    // Working out enable states must never raise a message.
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

// With LA, New is off on every page but Open still follows the row. On the watch page, Open needs
// an expanded watch with entries.
INSTANTIATE_TEST_SUITE_P(
    Each, EntryRules,
    ::testing::Values(
        EntryRule{"ActivityFullAccess", "FA", TLogPage::Activity, true, false, true, true},
        EntryRule{"ActivityLimitedAccess", "LA", TLogPage::Activity, true, false, false, true},
        EntryRule{"SupervisorFullAccess", "FA", TLogPage::Supervisor, true, false, true, true},
        EntryRule{"SupervisorLimitedAccess", "LA", TLogPage::Supervisor, true, false, false,
                  true},
        EntryRule{"WatchCollapsed", "FA", TLogPage::Watch, true, false, true, false},
        EntryRule{"WatchExpanded", "FA", TLogPage::Watch, true, true, true, true},
        EntryRule{"WatchExpandedLimited", "LA", TLogPage::Watch, true, true, false, true},
        EntryRule{"NoOpenWatch", "FA", TLogPage::Watch, false, false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct UnlinkRule
{
    const char *name;
    QString user;
    QString password;
    QString juvenileRight;  // empty: as the demo grants it
    // Written into the entry's USERNAME. "MWHITFIELD" matches kOfficer, which makes it the
    // officer's own entry.
    QString entryOwner;
    bool expand;
    bool juvenileLink;  // the juvenile link is the current one
    TLogPage page;
    // Expected enabled state of actDelete.
    bool enabled;
};

void PrintTo(const UnlinkRule &c, std::ostream *os)
{
    *os << c.name;
}

class UnlinkRules : public MainWindowCommands, public ::testing::WithParamInterface<UnlinkRule>
{};

TEST_P(UnlinkRules, DeleteInmateLinkFollowsTheLinkTheRightsAndThePage)
{
    const UnlinkRule &r = GetParam();
    const QString number = QStringLiteral("JLTEST000001");
    // An empty juvenileRight grants nothing here and keeps the demo's own right.
    if (!r.juvenileRight.isEmpty())
        grantJuvenileRight(r.user, r.juvenileRight);
    addLinkedEntry(number, r.entryOwner);
    TfrmJailLog &w = openShown(r.user, r.password);
    if (r.expand) {
        expandLinks(w, number);
        // Makes the juvenile or the adult link the current row of the expanded links.
        ASSERT_TRUE(jailLog->qryJailLogRef().locate("BOOKNO",
                                                    r.juvenileLink ? juvenileBook : adultBook));
    }
    // The page is switched after expanding. OtherPage shows that a current link on the watch page
    // still leaves Delete off.
    w.setActivePage(r.page);
    w.UpdateActions();
    EXPECT_EQ(w.actDelete->isEnabled(), r.enabled);
    // Delete must stay in the linked-inmates popup menu, whether it is enabled or not.
    EXPECT_TRUE(w.pmLinkedInmates->actions().contains(w.actDelete));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

// The pair of XX cases shows that the juvenile view right matters only when the current link is
// the juvenile booking.
INSTANTIATE_TEST_SUITE_P(
    Each, UnlinkRules,
    ::testing::Values(
        UnlinkRule{"Collapsed", kSupervisor, kSupervisorPassword, "", "TEST", false, false,
                   TLogPage::Activity, false},
        UnlinkRule{"AdultLink", kSupervisor, kSupervisorPassword, "", "TEST", true, false,
                   TLogPage::Activity, true},
        UnlinkRule{"JuvenileLinkMayView", kSupervisor, kSupervisorPassword, "FA", "TEST", true,
                   true, TLogPage::Activity, true},
        UnlinkRule{"JuvenileLinkMayNotView", kSupervisor, kSupervisorPassword, "XX", "TEST",
                   true, true, TLogPage::Activity, false},
        UnlinkRule{"AdultLinkMayNotViewJuveniles", kSupervisor, kSupervisorPassword, "XX",
                   "TEST", true, false, TLogPage::Activity, true},
        UnlinkRule{"OtherPage", kSupervisor, kSupervisorPassword, "", "TEST", true, false,
                   TLogPage::Watch, false},
        // Limited edit right: another officer's entry is not the officer's to change.
        UnlinkRule{"OfficerOnOthersEntry", kOfficer, kOfficerPassword, "", "TEST", true, false,
                   TLogPage::Activity, false},
        UnlinkRule{"OfficerOnOwnEntry", kOfficer, kOfficerPassword, "", "MWHITFIELD", true,
                   false, TLogPage::Activity, true}),
    [](const auto &info) { return std::string(info.param.name); });

// --- New ---------------------------------------------------------------------

TEST_F(MainWindowCommands, ANumberingErrorCreatesNoRowAndWarns)
{
    // Modules are built first, then mastCfg is swapped for NumberingDown with the date pinned to
    // kWindowNow's. Only numbering then differs from a normal New.
    makeModules();
    mastCfg = std::make_unique<NumberingDown>(
        TQvConfigInfo::forSettingsFile(paths.settingsFile));
    mastCfg->setToday([] { return kWindowNow.date(); });
    TfrmJailLog &w = openShown();
    const int entries = count("SELECT COUNT(*) FROM JBLOG");
    w.actNew->trigger();
    // The editor is never shown when no number could be made.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBLOG"), entries);
    EXPECT_FALSE(w.RecordWasAdded());
    // The entry dataset is closed again, with nothing left in insert state.
    EXPECT_FALSE(jailLog->qrySpecificJailLog().active());
    ASSERT_EQ(ui.prompts().size(), 1) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.prompts().first().text, kNumberWarning);
    EXPECT_EQ(ui.prompts().first().messageKind, Kind::Warning);
}

struct NewOnPage
{
    const char *name;
    TLogPage page;
    // Expected SupervisorLog column of the saved entry. Only the Supervisor page sets it.
    bool supervisorLog;
    bool refreshTimerAfter;  // the view refresh timer runs again
};

void PrintTo(const NewOnPage &c, std::ostream *os)
{
    *os << c.name;
}

class NewEntries : public MainWindowCommands, public ::testing::WithParamInterface<NewOnPage>
{};

TEST_P(NewEntries, TheEditorGetsAFilledRowAndTheSavedEntryComesFirst)
{
    const NewOnPage &p = GetParam();
    TfrmJailLog &w = openShown();
    w.setActivePage(p.page);
    QString watchKey;
    QString watchCell;
    if (p.page == TLogPage::Watch) {
        TQvMSQuery &watches = jailLog->qryJBWatchLog();
        ASSERT_GE(watches.recordCount(), 2);
        // The second watch row is chosen so the test proves the current watch is used. A new watch
        // entry must carry its UniqueKey and CellNo. On other pages both expectations stay empty.
        watches.setRecNo(2);
        watchKey = watches.fieldByName("UniqueKey").asString();
        watchCell = watches.fieldByName("CellNo").asString();
        ASSERT_FALSE(watchKey.isEmpty());
    }
    w.UpdateActions();
    ASSERT_TRUE(w.actNew->isEnabled());
    // Counted so the test can show that New writes no further log-in event.
    const int logIns = transLogEvents(etLogIn);

    // The Insert key on the grid's window runs New, just as the command does.
    QTest::keyClick(w.grdJailLog->window(), Qt::Key_Insert);

    ASSERT_EQ(calls.size(), 1) << ui.texts().join('\n').toStdString();
    const EditorCall &call = calls.first();
    EXPECT_TRUE(call.newRecord);
    EXPECT_EQ(call.watchRecord, p.page == TLogPage::Watch);
    EXPECT_EQ(call.state, DataSetState::Insert);
    EXPECT_FALSE(call.blinkTimer);
    EXPECT_FALSE(call.refreshTimer);
    ASSERT_FALSE(call.codeUses.isEmpty());
    // Each offered code's LogTypeUse must be one of the page's two letters: W or B on the watch
    // page, A or B elsewhere.
    const QString allowed = p.page == TLogPage::Watch ? "WB" : "AB";
    for (const QString &use : call.codeUses)
        EXPECT_TRUE(allowed.contains(use)) << use.toStdString();
    EXPECT_FALSE(call.number.isEmpty());
    // A number holding ERROR would mean numbering failed without being caught.
    EXPECT_FALSE(call.number.contains("ERROR"));

    EXPECT_TRUE(w.RecordWasAdded());
    ASSERT_EQ(entriesWithNumber(call.number), 1);
    const QString where = QStringLiteral(" FROM JBLOG WHERE JAILLOGNO = '%1'").arg(call.number);
    EXPECT_EQ(scalar("SELECT USERNAME" + where).toString(), kSupervisor);
    // Officer, PERNO, facility, dorm and running count come from the log-in user and the demo
    // session, not from the editor.
    EXPECT_EQ(scalar("SELECT OFFICER" + where).toString(), "MORALES, DANA RUTH");
    EXPECT_EQ(scalar("SELECT PERNO" + where).toString(), access->GetLoginPERNO(kSupervisor));
    EXPECT_EQ(scalar("SELECT FACICODE" + where).toString(), "MAIN");
    EXPECT_EQ(scalar("SELECT DOORMSCODE" + where).toString(), "A-POD");
    EXPECT_EQ(scalar("SELECT RUNNINGCOUNT" + where).toInt(), 30);
    EXPECT_EQ(scalar("SELECT PRIORITY" + where).toInt(), 0);
    EXPECT_EQ(scalar("SELECT SupervisorLog" + where).toBool(), p.supervisorLog);
    // Stored as text, never null: the views find non-watch entries by ''.
    EXPECT_EQ(scalar("SELECT quote(WatchLogFKey)" + where).toString(), "'" + watchKey + "'");
    EXPECT_EQ(scalar("SELECT CellNo" + where).toString(), watchCell);
    // The entry time is the fixture's clock, not the wall clock.
    EXPECT_EQ(scalar("SELECT EntryDateTime" + where).toDateTime(), kWindowNow);
    EXPECT_FALSE(scalar("SELECT UNIQUEKEY" + where).toString().isEmpty());

    // Afterwards: the entry closed, every code offered again, timers back.
    EXPECT_FALSE(jailLog->qrySpecificJailLog().active());
    // The page filter on log codes must be lifted once the editor closes.
    EXPECT_FALSE(jailCfg->tblCFGLOGCODE().filtered());
    EXPECT_TRUE(w.tmrBlinkWatchDue.isActive());
    // Per the table, the refresh timer runs again only on the Activity page.
    EXPECT_EQ(w.tmrActivityLog.isActive(), p.refreshTimerAfter);
    if (p.page != TLogPage::Watch) {
        // After a save, the view is reloaded with the new entry as its first row.
        TQvMSQuery &view = p.page == TLogPage::Activity ? jailLog->qryJailLog()
                                                         : jailLog->qrySupervisorLog();
        EXPECT_EQ(view.recNo(), 1);
        EXPECT_EQ(view.fieldByName("JAILLOGNO").asString(), call.number);
    }
    EXPECT_EQ(transLogEvents(etLogIn), logIns);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Each, NewEntries,
    ::testing::Values(NewOnPage{"Activity", TLogPage::Activity, false, true},
                      NewOnPage{"Supervisor", TLogPage::Supervisor, true, false},
                      NewOnPage{"Watch", TLogPage::Watch, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct EditorEnd
{
    const char *name;
    Outcome outcome;
    // Whether a row must exist afterwards. Only Save stores one.
    bool stored;
    QString message;  // empty: none
};

void PrintTo(const EditorEnd &c, std::ostream *os)
{
    *os << c.name;
}

class NewEditorEnds : public MainWindowCommands, public ::testing::WithParamInterface<EditorEnd>
{};

// All three endings must close the entry, clear the code filter and restart both timers. On the
// Activity page the refresh timer comes back as well.
TEST_P(NewEditorEnds, OnlyASavedRowCountsAndTheWindowIsRestoredEitherWay)
{
    const EditorEnd &e = GetParam();
    outcome = e.outcome;
    TfrmJailLog &w = openShown();
    const int entries = count("SELECT COUNT(*) FROM JBLOG");
    w.actNew->trigger();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(w.RecordWasAdded(), e.stored);
    EXPECT_EQ(entriesWithNumber(calls.first().number), e.stored ? 1 : 0);
    // The total rises by one only when saved. On Cancel or Throw the generated number must leave
    // no row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBLOG"), entries + (e.stored ? 1 : 0));
    EXPECT_FALSE(jailLog->qrySpecificJailLog().active());
    EXPECT_FALSE(jailCfg->tblCFGLOGCODE().filtered());
    EXPECT_TRUE(w.tmrBlinkWatchDue.isActive());
    EXPECT_TRUE(w.tmrActivityLog.isActive());
    if (e.message.isEmpty()) {
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
    } else {
        ASSERT_EQ(ui.prompts().size(), 1) << ui.texts().join('\n').toStdString();
        EXPECT_EQ(ui.prompts().first().text, e.message);
        // A failure is shown as an Error whose text is the exception message plus the command's
        // procedure name.
        EXPECT_EQ(ui.prompts().first().messageKind, Kind::Error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Each, NewEditorEnds,
    ::testing::Values(
        EditorEnd{"Saved", Outcome::Save, true, ""},
        EditorEnd{"Cancelled", Outcome::Cancel, false, ""},
        EditorEnd{"Failed", Outcome::Throw, false,
                  "The editor failed. Procedure: TfrmJailLog.actNewExecute"}),
    [](const auto &info) { return std::string(info.param.name); });

struct MissingSetup
{
    const char *name;
    TLogPage page;
    QString tsql;  // what the jail configuration lacks
    QString message;
};

void PrintTo(const MissingSetup &c, std::ostream *os)
{
    *os << c.name;
}

class MissingSetups : public MainWindowCommands,
                      public ::testing::WithParamInterface<MissingSetup>
{};

TEST_P(MissingSetups, SayWhatIsMissingAndShowNoEditor)
{
    const MissingSetup &m = GetParam();
    // The modules are built first because the SQL runs through jailLog. The change is made before
    // the window opens, so it loads the altered setup.
    makeModules();
    jailLog->dbJail().execSql(m.tsql);
    TfrmJailLog &w = openShown();
    w.setActivePage(m.page);
    const int entries = count("SELECT COUNT(*) FROM JBLOG");
    w.actNew->trigger();
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(ui.prompts().size(), 1) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.prompts().first().text, m.message);
    // Missing setup is reported as Information, not as a warning or an error.
    EXPECT_EQ(ui.prompts().first().messageKind, Kind::Information);
    EXPECT_EQ(count("SELECT COUNT(*) FROM JBLOG"), entries);
    EXPECT_FALSE(jailLog->qrySpecificJailLog().active());
    EXPECT_FALSE(jailCfg->tblCFGLOGCODE().filtered());
    EXPECT_TRUE(w.tmrBlinkWatchDue.isActive());
}

// Setting every CFGLOG LogTypeUse to W leaves Activity and Supervisor without codes, and A does
// the same for Watch. Deleting the condition rows keeps the watch codes but empties the
// conditions.
INSTANTIATE_TEST_SUITE_P(
    Each, MissingSetups,
    ::testing::Values(
        MissingSetup{"ActivityCodes", TLogPage::Activity,
                     "UPDATE CFGLOG SET LogTypeUse = 'W'", kNoCodes},
        MissingSetup{"SupervisorCodes", TLogPage::Supervisor,
                     "UPDATE CFGLOG SET LogTypeUse = 'W'", kNoCodes},
        MissingSetup{"WatchCodes", TLogPage::Watch, "UPDATE CFGLOG SET LogTypeUse = 'A'",
                     kNoCodes},
        MissingSetup{"WatchConditions", TLogPage::Watch, "DELETE FROM CfgConditionAttitude",
                     kNoConditions}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Open --------------------------------------------------------------------

struct OpenOnPage
{
    const char *name;
    TLogPage page;
    // Expected NOTE2 of the view audit row. Watch entries have their own text.
    QString note;
};

void PrintTo(const OpenOnPage &c, std::ostream *os)
{
    *os << c.name;
}

class OpenEntries : public MainWindowCommands, public ::testing::WithParamInterface<OpenOnPage>
{};

TEST_P(OpenEntries, EveryOpeningWritesOneViewEventAfterTheEditor)
{
    const OpenOnPage &p = GetParam();
    // The first opening cancels, so the view event is shown not to depend on a save.
    outcome = Outcome::Cancel;
    TfrmJailLog &w = openShown();
    w.setActivePage(p.page);
    TQvMSQuery *source = nullptr;
    switch (p.page) {
    case TLogPage::Activity:
        source = &jailLog->qryJailLog();
        break;
    case TLogPage::Supervisor:
        source = &jailLog->qrySupervisorLog();
        break;
    case TLogPage::Watch:
        // On the watch page, entries come from the expanded watch's entry list, not from the watch
        // list itself.
        expandWatchWithEntries(w);
        source = &jailLog->qryJailWatchRef();
        break;
    }
    // Row 2 is opened, not the first, so the test shows that the current row is the one passed to
    // the editor.
    ASSERT_GE(source->recordCount(), 2);
    source->setRecNo(2);
    const QString number = source->fieldByName("JAILLOGNO").asString();
    const int views = transLogEvents(etView);
    w.UpdateActions();

    w.actOpen->trigger();
    ASSERT_EQ(calls.size(), 1) << ui.texts().join('\n').toStdString();
    EXPECT_FALSE(calls.first().newRecord);
    EXPECT_EQ(calls.first().watchRecord, p.page == TLogPage::Watch);
    EXPECT_EQ(calls.first().number, number);
    // Open hands the editor the entry in Browse state, not in an edit state.
    EXPECT_EQ(calls.first().state, DataSetState::Browse);
    EXPECT_EQ(transLogEvents(etView), views + 1);
    EXPECT_EQ(auditRows(etView, number, "JBLOG", p.note), 1);
    EXPECT_FALSE(jailLog->qrySpecificJailLog().active());
    // After the editor closes, the view stays on the opened row.
    EXPECT_EQ(source->fieldByName("JAILLOGNO").asString(), number) << "the row is kept";

    // A second opening that saves writes its own view event, not more.
    outcome = Outcome::Save;
    // The second opening saves. The count reaching exactly 2 shows that the save adds no view row
    // of its own.
    w.actOpen->trigger();
    EXPECT_EQ(auditRows(etView, number, "JBLOG", p.note), 2);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Each, OpenEntries,
    ::testing::Values(OpenOnPage{"Activity", TLogPage::Activity, "View Jail Log Record"},
                      OpenOnPage{"Supervisor", TLogPage::Supervisor, "View Jail Log Record"},
                      OpenOnPage{"Watch", TLogPage::Watch, "View Jail Watch Record"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowCommands, AFailingEditorIsReportedAndTheOpeningStillRecorded)
{
    outcome = Outcome::Throw;
    TfrmJailLog &w = openShown();
    // Opens whichever entry is current in the Activity view after loading.
    const QString number = jailLog->qryJailLog().fieldByName("JAILLOGNO").asString();
    w.actOpen->trigger();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(ui.texts(),
              QStringList{"The editor failed. Procedure: TfrmJailLog.actOpenExecute"});
    // The view event is written even though the editor threw.
    EXPECT_EQ(auditRows(etView, number, "JBLOG", "View Jail Log Record"), 1);
    EXPECT_FALSE(jailLog->qrySpecificJailLog().active());
    EXPECT_FALSE(jailCfg->tblCFGLOGCODE().filtered());
    EXPECT_TRUE(w.tmrBlinkWatchDue.isActive());
    EXPECT_TRUE(w.tmrActivityLog.isActive());
}

TEST_F(MainWindowCommands, DoubleClickOpensTheClickedEntry)
{
    outcome = Outcome::Cancel;
    TfrmJailLog &w = openShown();
    LogGridView *grid = w.grdJailLog;
    // Row 3, column 4. Any cell of the row would do, since Open follows the row and not the
    // column.
    const QModelIndex cell = grid->model()->index(3, 4);
    const QRect rect = grid->visualRect(cell);
    ASSERT_TRUE(rect.isValid());
    // The single click makes the row current, and the double click then runs Open on it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(calls.size(), 1) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(calls.first().number,
              grid->gridModel()->rowValue(3, "JAILLOGNO").toString());
    // Grid row 3 is record 4 of the view, one-based.
    EXPECT_EQ(jailLog->qryJailLog().recNo(), 4);
}

TEST_F(MainWindowCommands, OpeningOnACollapsedWatchSaysThereIsNothingToView)
{
    TfrmJailLog &w = openShown();
    w.setActivePage(TLogPage::Watch);
    const int views = transLogEvents(etView);
    // Called directly because Open is disabled there (see WatchCollapsed), so the guard inside the
    // command itself is tested.
    w.actOpenExecute();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(ui.texts(), QStringList{"There is no record to view."});
    // Refusing to open writes no view event.
    EXPECT_EQ(transLogEvents(etView), views);
}

// --- Delete Inmate Link --------------------------------------------------------

TEST_F(MainWindowCommands, RemovingALinkRecordsTheBookingAndKeepsTheOthers)
{
    const QString number = QStringLiteral("JLTEST000002");
    addLinkedEntry(number);
    TfrmJailLog &w = openShown();
    expandLinks(w, number);
    TQvMSQuery &links = jailLog->qryJailLogRef();
    ASSERT_TRUE(links.locate("BOOKNO", adultBook));
    w.UpdateActions();
    // Delete needs a current link on the Activity page, which expandLinks and locate provide.
    ASSERT_TRUE(w.actDelete->isEnabled());
    const QString linksOf = QStringLiteral("SELECT COUNT(*) FROM JL_JB_XREF WHERE JAILOGNO = '%1'")
                                .arg(number);

    // Answering No must leave both links and write no delete event.
    ui.answerButton(Button::No);
    w.actDelete->trigger();
    EXPECT_EQ(count(linksOf), 2);
    EXPECT_EQ(transLogEvents(etDelete), 0);

    // Answering Yes removes only the current adult link. The juvenile link stays.
    ui.answerButton(Button::Yes);
    w.actDelete->trigger();
    w.UpdateActions();
    EXPECT_EQ(count(linksOf), 1);
    EXPECT_EQ(count(linksOf + QStringLiteral(" AND BOOKNO = '%1'").arg(juvenileBook)), 1);
    EXPECT_EQ(transLogEvents(etDelete), 1);
    // The audit key is the removed booking number, and the table is JL_JB_XREF.
    EXPECT_EQ(auditRows(etDelete, adultBook, "JL_JB_XREF", "Delete Jail Log Record"), 1);
    EXPECT_EQ(links.recordCount(), 1) << "the grid shows what is left";
    const QString question = "Are you sure you want to delete inmate #" + adultBook
                             + " from this Jail Log Record?";
    // The same question, naming the adult booking, is asked once for each trigger.
    EXPECT_EQ(ui.texts(), (QStringList{question, question}));
}

TEST_F(MainWindowCommands, RemovingWithoutALinkSaysSo)
{
    TfrmJailLog &w = openShown();
    // Called directly, since nothing is expanded and the action is disabled, so the command's own
    // check answers.
    w.actDeleteExecute();
    EXPECT_EQ(ui.texts(), QStringList{"There are no inmate links to delete."});
    EXPECT_EQ(transLogEvents(etDelete), 0);
}

// --- facility, dorm and the way out ------------------------------------------------

TEST_F(MainWindowCommands, CancellingTheDormOfANewFacilityKeepsThePreviousPair)
{
    TfrmJailLog &w = openShown();
    // These lists script the fixture's dialogs. An empty dorm choice cancels the dorm step after a
    // new facility was picked.
    facilityChoices = QStringList{"ANNEX"};
    dormChoices = QStringList{""};
    w.actFacility->trigger();
    // Both codes stay at the previous pair, and the title still names them.
    EXPECT_EQ(jailLog->Session().xsFACILITYCODE(), "MAIN");
    EXPECT_EQ(jailLog->Session().xsDOORMSCODE(), "A-POD");
    EXPECT_TRUE(w.windowTitle().startsWith("Jail Log For Facility [ 'MAIN' - "));
    EXPECT_TRUE(w.windowTitle().contains("Dorm [ 'A-POD' - "));
    // The dorm list is the facility's again, and the views show its entries.
    const QStringList dormCodes = column(jailCfg->qryDorm(), "DORMCODE");
    EXPECT_TRUE(dormCodes.contains("A-POD"));
    EXPECT_EQ(jailCfg->qryDorm().fieldByName("DORMCODE").asString(), "A-POD");
    const QStringList facilities = column(jailLog->qryJailLog(), "FACICODE");
    ASSERT_FALSE(facilities.isEmpty());
    // Every activity row must belong to MAIN, so no ANNEX rows are left loaded.
    EXPECT_EQ(facilities.count("MAIN"), facilities.size());

    // An entry made now is filed under the pair that shows.
    w.actNew->trigger();
    ASSERT_EQ(calls.size(), 1);
    const QString where = QStringLiteral(" FROM JBLOG WHERE JAILLOGNO = '%1'")
                              .arg(calls.first().number);
    EXPECT_EQ(scalar("SELECT FACICODE" + where).toString(), "MAIN");
    EXPECT_EQ(scalar("SELECT DOORMSCODE" + where).toString(), "A-POD");
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

TEST_F(MainWindowCommands, AFailingDormDialogOfANewFacilityKeepsThePreviousPair)
{
    TfrmJailLog &w = openShown();
    facilityChoices = QStringList{"ANNEX"};
    // kFailingChoice makes the dorm dialog fail. The one error must carry the facility command's
    // procedure name.
    dormChoices = QStringList{kFailingChoice};
    w.actFacility->trigger();
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts().first().endsWith(" Procedure: TfrmJailLog.actChangeFacilityExecute"));
    EXPECT_EQ(jailLog->Session().xsFACILITYCODE(), "MAIN");
    EXPECT_EQ(jailLog->Session().xsDOORMSCODE(), "A-POD");
    // The dorm list must still hold the previous dorm after the failure.
    EXPECT_TRUE(column(jailCfg->qryDorm(), "DORMCODE").contains("A-POD"));
}

TEST_F(MainWindowCommands, ChangingTheDormOnAnotherPageRefreshesTheActivityRows)
{
    TfrmJailLog &w = openShown();
    ASSERT_EQ(column(jailLog->qryJailLog(), "DOORMSCODE").count("A-POD"),
              jailLog->qryJailLog().recordCount());
    w.setActivePage(TLogPage::Watch);
    dormChoices = QStringList{"B-POD"};
    w.actDorm->trigger();
    // Changing the dorm from the watch page returns the window to the Activity page.
    EXPECT_EQ(w.ActivePage(), TLogPage::Activity);
    const QStringList dorms = column(jailLog->qryJailLog(), "DOORMSCODE");
    ASSERT_FALSE(dorms.isEmpty());
    // Both the activity rows and the watch list must then show only B-POD.
    EXPECT_EQ(dorms.count("B-POD"), dorms.size());
    const QStringList watchDorms = column(jailLog->qryJBWatchLog(), "DormCode");
    EXPECT_EQ(watchDorms.count("B-POD"), watchDorms.size());
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

struct WayOut
{
    const char *name;
    bool exitCommand;  // else the title-bar button
};

void PrintTo(const WayOut &c, std::ostream *os)
{
    *os << c.name;
}

class WaysOut : public MainWindowCommands, public ::testing::WithParamInterface<WayOut>
{};

TEST_P(WaysOut, EveryWayOutRecordsTheLogOutOnce)
{
    TfrmJailLog &w = openShown();
    if (GetParam().exitCommand) {
        // Exit asks for confirmation, and Yes lets it close.
        ui.answerButton(Button::Yes);
        w.actExit->trigger();
    } else {
        w.close();
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(transLogEvents(etLogOut), 1);
    // The log-out row carries no key and names the JBLOG table.
    EXPECT_EQ(auditRows(etLogOut, "", "JBLOG", "Close Jail Log"), 1);
    // A second close of the hidden window must not write a second log-out.
    w.close();
    EXPECT_EQ(transLogEvents(etLogOut), 1);
}

INSTANTIATE_TEST_SUITE_P(Each, WaysOut,
                         ::testing::Values(WayOut{"ExitCommand", true},
                                           WayOut{"TitleBarButton", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowCommands, AWindowThatNeverLoggedInRecordsNoLogOut)
{
    // No right to run the log: refused before the log-in event.
    TfrmJailLog &w = open(QStringLiteral("HVANCE"), kOfficerPassword);
    // The user has no right to run the log, so opening ends terminated.
    ASSERT_TRUE(w.Terminated());
    w.close();
    // No log-in event was written, so closing writes no log-out either.
    EXPECT_EQ(transLogEvents(etLogOut), 0);
}

} // namespace
