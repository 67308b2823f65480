// The watch alerts of the main window on a demo jail whose clocks stand still:
// only the watches a test makes are open in the dorm, each with its last
// check a known number of minutes before the clock; the server works out
// NextEntry from that. The warning sound is recorded instead of played.

#include "mainwindow_fixture.h"

#include "db/uniqueid.h"
#include "gui/grid/loggridmodel.h"
#include "gui/grid/loggridview.h"
#include "gui/jaillog/main/alertform.h"
#include "gui/jaillog/main/idlelock.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <optional>

namespace {

using jl::jaillog::TLogPage;

// The officer and password that openOn signs in with; if the sign-in terminates the window,
// openOn's expectation prints the recorded interface texts.
const QString kOfficer = QStringLiteral("MWHITFIELD");
const QString kOfficerPassword = QStringLiteral("ON-DUTY-2026");
// The two alert texts, read back through alertShown: the expired text when a watch is overdue, the
// due-soon text when a watch is only near its interval.
const QString kExpiredText = QStringLiteral("Watch log check intervals have expired.");
const QString kDueSoonText = QStringLiteral("Watch log entry needed soon.");

// A watch of a type with that interval; the minutes since its last check,
// or none for a watch without entries.
struct WatchSpec
{
    // Minutes between checks, stored as the TimeInterval of a watch type made just for this watch.
    // For example, {30, 31} is a 30-minute watch last checked 31 minutes ago, for which the server
    // computes NextEntry 30 - 31 = -1.
    int interval = 30;
    std::optional<int> lastCheckMinutesAgo;
};

// Fixture in which the dorm's watch list holds only the watches a test adds, and the sound file
// named in the settings exists so that a check can record it.
class MainWindowAlerts : public MainWindowDemo
{
protected:
    // The base setup must run first, because it opens the demo database that the later steps query
    // and write.
    void SetUp() override
    {
        MainWindowDemo::SetUp();
        makeModules();
        ASSERT_TRUE(sounds.isValid());
        // Closes every watch already in the database, so nextEntries and the alert check see only
        // the watches the test adds.
        jailLog->dbJail().execSql(QStringLiteral("UPDATE JBWatchLog SET Complete = 1"));
        // The lowest booking in the A-POD dorm of the MAIN facility; every added watch uses this
        // booking, so they all land in the dorm's list.
        bookNo = scalar("SELECT TOP 1 b.BookNo FROM JailBook b JOIN CfgCell c ON "
                        "b.CellKey = c.CellKey WHERE c.DormCode = 'A-POD' AND "
                        "c.FacilityId = 'MAIN' AND b.FaciCode = 'MAIN' ORDER BY b.BookNo")
                     .toString();
        ASSERT_FALSE(bookNo.isEmpty());
        // The file holds only the four bytes RIFF. That is enough for it to exist, which the
        // missing-file test shows is needed before anything is recorded, and warningSound records
        // the path without playing it.
        soundFile = sounds.filePath(QStringLiteral("warning.wav"));
        QFile file(soundFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        file.close();
        // Written before any test opens the window; the settings tests that change it also do so
        // before openOn.
        setting(QStringLiteral("WatchExpireWarningSound"), soundFile);
    }

    // Writes one value to the JailLog group of the shared INI. The tests here call it before
    // opening the window or checking alerts.
    void setting(const QString &id, const QString &value)
    {
        sharedINI->WriteStringValue(QStringLiteral("JailLog"), id, value);
    }

    // An open watch of the dorm; answers its key.
    QString addWatch(const WatchSpec &spec)
    {
        // Each watch gets a watch type of its own, so two watches in one test can have different
        // intervals.
        const QString type = NewUniqueKey();
        jailLog->dbJail().execSql(
            "INSERT INTO CfgWatchType (UniqueKey, Description, TimeInterval) "
            "VALUES (:KEY, :DESCRIPTION, :INTERVAL)",
            {{"KEY", type},
             {"DESCRIPTION", QStringLiteral("TEST %1 MINUTES").arg(spec.interval)},
             {"INTERVAL", spec.interval}});
        const QString key = NewUniqueKey();
        jailLog->dbJail().execSql(
            "INSERT INTO JBWatchLog (UniqueKey, WatchStart, BookNo, WatchTypeFKey, Complete, "
            "Suspend, PerNo) VALUES (:KEY, :START, :BOOKNO, :TYPE, 0, 0, 'P-TEST')",
            {{"KEY", key},
             {"START", kWindowNow.addSecs(-3 * 3600)},
             {"BOOKNO", bookNo},
             {"TYPE", type}});
        // With no check, the server computes NextEntry 0, which AWatchWithoutEntriesIsOverdue
        // counts as overdue.
        if (spec.lastCheckMinutesAgo)
            addCheck(key, *spec.lastCheckMinutesAgo);
        return key;
    }

    void addCheck(const QString &watchKey, int minutesAgo)
    {
        // The counter gives each check a different name (W-1, W-2, …). The entry is dated
        // minutesAgo before kWindowNow, so NextEntry comes out as interval minus minutesAgo.
        insertLogEntry(jailLog->dbJail(),
                       TestEntry(QStringLiteral("W-%1").arg(++m_checks)).ago(minutesAgo)
                           .watch(watchKey),
                       kWindowNow);
    }

    TfrmJailLog &openOn(TLogPage page)
    {
        TfrmJailLog &w = open(kOfficer, kOfficerPassword);
        EXPECT_FALSE(w.Terminated()) << ui.texts().join('\n').toStdString();
        // Shows the window so that the later minimise, visibility and pixel-grab checks act on a
        // window on screen.
        show();
        w.setActivePage(page);
        return w;
    }

    // The alert window's text while it shows; empty when it does not.
    static QString alertShown()
    {
        // frmAlert is null until the first alert. A hidden alert window reads as empty, the same
        // as no window.
        return frmAlert && frmAlert->isVisible() ? frmAlert->lblWarningText->text() : QString();
    }

    // The NextEntry of each row of the window's watch query, in query order. For example, watches
    // added as 25 and then 31 minutes ago on 30-minute types read back as {-1, 5}.
    QList<int> nextEntries()
    {
        QList<int> values;
        for (const QString &value : column(jailLog->qryJBWatchLog(), "NextEntry"))
            values << value.toInt();
        return values;
    }

    QTemporaryDir sounds;
    QString soundFile;
    QString bookNo;

private:
    // Only numbers the check entries; it is never reset within a test.
    int m_checks = 0;
};

// --- the minute check ------------------------------------------------------------

struct CheckCase
{
    // Used both as the gtest parameter name and by PrintTo.
    const char *name;
    QList<WatchSpec> watches;
    // For example, a 30-minute watch last checked 25 minutes ago has NextEntry 30 - 25 = 5.
    QList<int> nextEntries;      // as the server computes them, in list order
    // Due soon needs NextEntry to equal this value exactly. With a value of 5, NextEntry 5 alerts,
    // while 4 and 6 stay quiet.
    int beforeExpireMinutes = 1;
    TLogPage page = TLogPage::Activity;
    bool minimised = false;
    // Written as TRUE or FALSE, while the due-soon flag below is written as 1 or 0, so both
    // spellings are exercised.
    bool expiredSound = true;
    bool beforeExpireSound = true;
    // Whether warningSound records the sound file exactly once.
    bool plays = false;
    QString window = {};         // the text shown; empty: no window
};

// Prints only the name, so a failure message does not dump the whole case.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class WatchCheck : public MainWindowAlerts, public ::testing::WithParamInterface<CheckCase>
{};

// Adds the watches and writes the three alert settings before opening, then confirms the server's
// NextEntry values. Only after that does it run one alert check and compare the sound, the window
// and the restore from minimised.
TEST_P(WatchCheck, SoundsAndShowsByTheListAndThePage)
{
    const CheckCase &c = GetParam();
    for (const WatchSpec &spec : c.watches)
        addWatch(spec);
    setting(QStringLiteral("WatchBeforeExpireMinutes"), QString::number(c.beforeExpireMinutes));
    setting(QStringLiteral("UseWatchExpiredSound"), c.expiredSound ? "TRUE" : "FALSE");
    setting(QStringLiteral("UseWatchBeforeExpireSound"), c.beforeExpireSound ? "1" : "0");
    TfrmJailLog &w = openOn(c.page);
    // Stops early if the server's arithmetic differs, because the alert expectations are based on
    // these numbers.
    ASSERT_EQ(nextEntries(), c.nextEntries);
    if (c.minimised) {
        w.showMinimized();
        ASSERT_TRUE(w.isMinimized());
    }

    // Called directly instead of through 59 timer ticks.
    w.CheckWatchAlerts();

    EXPECT_EQ(warningSound->played, c.plays ? QStringList{soundFile} : QStringList());
    EXPECT_EQ(alertShown(), c.window);
    if (c.minimised) {
        // An alert that shows its window also restores a minimised program; without a window, the
        // program stays minimised.
        EXPECT_EQ(w.isMinimized(), c.window.isEmpty()) << "an alert restores the program";
    }
    // The check must not raise any message or prompt of its own.
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

// Taken together, the cases show these rules: NextEntry 0 already counts as overdue; an overdue
// watch wins over a due-soon one; the Watch page sounds but shows no window unless minimised; and
// the due-soon sound alone still plays when both kinds are present, while the window shows the
// expired text.
INSTANTIATE_TEST_SUITE_P(
    MainWindowAlerts, WatchCheck,
    ::testing::Values(
        CheckCase{.name = "LastCheck31MinutesAgoOnA30MinuteWatch", .watches = {{30, 31}},
                  .nextEntries = {-1}, .plays = true, .window = kExpiredText},
        CheckCase{.name = "DueSoonAtExactlyTheSetMinutes", .watches = {{30, 25}},
                  .nextEntries = {5}, .beforeExpireMinutes = 5, .plays = true,
                  .window = kDueSoonText},
        CheckCase{.name = "OneMinuteLaterIsNotDueSoon", .watches = {{30, 26}},
                  .nextEntries = {4}, .beforeExpireMinutes = 5},
        CheckCase{.name = "OneMinuteEarlierIsNotDueSoon", .watches = {{30, 24}},
                  .nextEntries = {6}, .beforeExpireMinutes = 5},
        CheckCase{.name = "OverdueBeatsDueSoon", .watches = {{30, 25}, {30, 31}},
                  .nextEntries = {-1, 5}, .beforeExpireMinutes = 5, .plays = true,
                  .window = kExpiredText},
        CheckCase{.name = "AWatchWithoutEntriesIsOverdue", .watches = {{15, std::nullopt}},
                  .nextEntries = {0}, .plays = true, .window = kExpiredText},
        CheckCase{.name = "DueThisMinuteIsOverdue", .watches = {{30, 30}}, .nextEntries = {0},
                  .plays = true, .window = kExpiredText},
        CheckCase{.name = "NothingDue", .watches = {{30, 10}, {15, 2}},
                  .nextEntries = {13, 20}, .beforeExpireMinutes = 5},
        CheckCase{.name = "TheWatchPageSoundsWithoutAWindow", .watches = {{30, 31}},
                  .nextEntries = {-1}, .page = TLogPage::Watch, .plays = true},
        CheckCase{.name = "TheWatchPageMinimisedShowsTheWindow", .watches = {{30, 31}},
                  .nextEntries = {-1}, .page = TLogPage::Watch, .minimised = true,
                  .plays = true, .window = kExpiredText},
        CheckCase{.name = "TheActivityPageMinimised", .watches = {{30, 25}},
                  .nextEntries = {5}, .beforeExpireMinutes = 5, .minimised = true,
                  .plays = true, .window = kDueSoonText},
        CheckCase{.name = "OverdueWithItsSoundOff", .watches = {{30, 31}}, .nextEntries = {-1},
                  .expiredSound = false, .window = kExpiredText},
        CheckCase{.name = "DueSoonWithItsSoundOff", .watches = {{30, 25}}, .nextEntries = {5},
                  .beforeExpireMinutes = 5, .beforeExpireSound = false,
                  .window = kDueSoonText},
        CheckCase{.name = "BothWithOnlyTheDueSoonSound", .watches = {{30, 25}, {30, 31}},
                  .nextEntries = {-1, 5}, .beforeExpireMinutes = 5, .expiredSound = false,
                  .plays = true, .window = kExpiredText}),
    [](const auto &info) { return std::string(info.param.name); });

// With nothing open, the query is active but empty, so nothing plays and the alert window is never
// made.
TEST_F(MainWindowAlerts, AnEmptyWatchListChecksNothing)
{
    TfrmJailLog &w = openOn(TLogPage::Activity);
    ASSERT_TRUE(jailLog->qryJBWatchLog().active());
    ASSERT_TRUE(jailLog->qryJBWatchLog().isEmpty());
    w.CheckWatchAlerts();
    EXPECT_TRUE(warningSound->played.isEmpty());
    EXPECT_EQ(frmAlert, nullptr);
}

// The counter goes from 0 to 58; the 59th tick runs the check and resets the counter to 0. On the
// Watch page, that tick plays the sound only. After switching to the Activity page, another 59
// ticks play the sound again and now show the window.
TEST_F(MainWindowAlerts, TheCheckRunsEvery59TicksOnWhateverPage)
{
    addWatch({30, 31});
    TfrmJailLog &w = openOn(TLogPage::Watch);
    for (int tick = 1; tick < 59; ++tick)
        w.tmrBlinkWatchDueTimer();
    EXPECT_EQ(w.RefreshWatchAlertCounter(), 58);
    EXPECT_TRUE(warningSound->played.isEmpty());
    w.tmrBlinkWatchDueTimer();
    EXPECT_EQ(w.RefreshWatchAlertCounter(), 0);
    EXPECT_EQ(warningSound->played.size(), 1);
    EXPECT_TRUE(alertShown().isEmpty()) << "the watch page shows no window";

    w.setActivePage(TLogPage::Activity);
    for (int tick = 0; tick < 59; ++tick)
        w.tmrBlinkWatchDueTimer();
    EXPECT_EQ(warningSound->played.size(), 2);
    EXPECT_EQ(alertShown(), kExpiredText);
}

// The alert check walks through the watch rows, but it must return the query to the record that
// was current. Here that is record 2, checked both by its position and by its key.
TEST_F(MainWindowAlerts, TheCheckKeepsTheCurrentWatch)
{
    for (int minutes : {31, 10, 25})
        addWatch({30, minutes});
    TfrmJailLog &w = openOn(TLogPage::Watch);
    TQvMSQuery &watches = jailLog->qryJBWatchLog();
    watches.setRecNo(2);
    const QString current = watches.fieldByName("UniqueKey").asString();
    w.CheckWatchAlerts();
    EXPECT_EQ(watches.recNo(), 2);
    EXPECT_EQ(watches.fieldByName("UniqueKey").asString(), current);
    EXPECT_EQ(warningSound->played.size(), 1);
}

// A second alert reuses the visible window: its text changes, but it is not made again and is not
// moved back to the centre after the officer moved it.
TEST_F(MainWindowAlerts, AWindowAlreadyShowingOnlyChangesItsText)
{
    setting(QStringLiteral("WatchBeforeExpireMinutes"), QStringLiteral("5"));
    const QString overdue = addWatch({30, 31});
    addWatch({30, 25});
    TfrmJailLog &w = openOn(TLogPage::Activity);
    w.CheckWatchAlerts();
    ASSERT_EQ(alertShown(), kExpiredText);
    TfrmAlert *alert = frmAlert;
    const QPoint movedByTheOfficer = alert->pos() + QPoint(40, -30);
    alert->move(movedByTheOfficer);

    // The overdue watch is checked; the 30-second requery brings it in.
    addCheck(overdue, 0);
    for (int tick = 0; tick < 30; ++tick)
        w.tmrBlinkWatchDueTimer();
    ASSERT_EQ(nextEntries(), (QList<int>{5, 30}));
    w.CheckWatchAlerts();
    EXPECT_EQ(frmAlert, alert);
    EXPECT_EQ(alertShown(), kDueSoonText);
    EXPECT_EQ(alert->pos(), movedByTheOfficer);

    // OK only hides it; the next alert shows the same window again.
    QTest::mouseClick(alert->pbOk, Qt::LeftButton);
    EXPECT_FALSE(alert->isVisible());
    w.CheckWatchAlerts();
    EXPECT_EQ(frmAlert, alert);
    EXPECT_EQ(alertShown(), kDueSoonText);
}

// The setting names a file that does not exist; nothing is recorded and no message appears, yet
// the window still shows.
TEST_F(MainWindowAlerts, AMissingSoundFilePlaysNothingAndSaysNothing)
{
    setting(QStringLiteral("WatchExpireWarningSound"), sounds.filePath("gone.wav"));
    addWatch({30, 31});
    TfrmJailLog &w = openOn(TLogPage::Activity);
    w.CheckWatchAlerts();
    EXPECT_TRUE(warningSound->played.isEmpty());
    EXPECT_EQ(alertShown(), kExpiredText);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

// With an empty sound setting, nothing is recorded, but the window still shows.
TEST_F(MainWindowAlerts, NoSoundIsSetPlaysNothing)
{
    setting(QStringLiteral("WatchExpireWarningSound"), QString());
    addWatch({30, 31});
    TfrmJailLog &w = openOn(TLogPage::Activity);
    w.CheckWatchAlerts();
    EXPECT_TRUE(warningSound->played.isEmpty());
    EXPECT_EQ(alertShown(), kExpiredText);
}

// While the screen is locked, the check plays the sound but holds the window back. Unlocking shows
// the window without playing the sound a second time.
TEST_F(MainWindowAlerts, TheLockScreenHoldsTheWindowBackUntilTheOfficerReturns)
{
    addWatch({30, 31});
    TfrmJailLog &w = openOn(TLogPage::Activity);
    w.IdleLock()->Lock();
    ASSERT_TRUE(w.Locked());
    w.CheckWatchAlerts();
    EXPECT_EQ(warningSound->played.size(), 1) << "the sound reaches an officer away from it";
    EXPECT_TRUE(alertShown().isEmpty());

    w.IdleLock()->Unlock(kOfficerPassword);
    ASSERT_FALSE(w.Locked());
    EXPECT_EQ(alertShown(), kExpiredText);
    EXPECT_EQ(warningSound->played.size(), 1);
}

// --- the alert window ------------------------------------------------------------

TEST_F(MainWindowAlerts, TheAlertWindowStaysOnTopCentredOnTheMainWindow)
{
    // ShowWatchAlert(false) gives the due-soon text and true gives the expired text. The same
    // window object is reused for the second call.
    TfrmJailLog &w = openOn(TLogPage::Activity);
    EXPECT_EQ(frmAlert, nullptr) << "made on first use";
    w.ShowWatchAlert(false);
    ASSERT_NE(frmAlert, nullptr);
    TfrmAlert &alert = *frmAlert;
    EXPECT_TRUE(alert.isVisible());
    EXPECT_EQ(alert.windowTitle(), "Warning");
    EXPECT_TRUE(alert.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(alert.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(alert.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(alert.size(), QSize(452, 97));
    // Allows one pixel of difference, since halving an odd width or height rounds.
    const QPoint offCentre = alert.frameGeometry().center() - w.frameGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 1);
    EXPECT_EQ(alert.imgWarning->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
    EXPECT_TRUE(alert.lblWarningText->font().bold());
    EXPECT_EQ(alert.lblWarningText->font().pixelSize(), 16);
    EXPECT_TRUE(alert.lblWarningText->wordWrap());
    EXPECT_EQ(alert.lblWarningText->alignment(), Qt::AlignCenter);
    EXPECT_EQ(alert.lblWarningText->text(), kDueSoonText);
    EXPECT_EQ(alert.pbOk->text(), "&OK");

    w.ShowWatchAlert(true);
    EXPECT_EQ(frmAlert, &alert);
    EXPECT_EQ(alert.lblWarningText->text(), kExpiredText);
}

// --- blinking ----------------------------------------------------------------------

TEST_F(MainWindowAlerts, DueCellsAreBoldAndFlashRedEverySecond)
{
    // A 30-minute watch checked 31 minutes ago (-1) and one checked 10 minutes ago (20); only the
    // first is due.
    addWatch({30, 31});
    addWatch({30, 10});
    TfrmJailLog &w = openOn(TLogPage::Watch);
    ASSERT_EQ(nextEntries(), (QList<int>{-1, 20}));
    LogGridModel &model = *w.grdWatchLog->gridModel();
    const int column = model.columnOf("NextEntry");
    const QModelIndex overdue = model.index(0, column);
    const QModelIndex fine = model.index(1, column);
    ASSERT_EQ(jailLog->qryJBWatchLog().recNo(), 1) << "the overdue watch is the current row";

    // Reads one pixel 3 px inside the cell's top-left corner of a viewport grab, which is away
    // from the centred text, so it gives the background colour.
    auto cellPixel = [&](const QModelIndex &cell) {
        const QImage image = w.grdWatchLog->viewport()->grab().toImage();
        const QRect rect = w.grdWatchLog->visualRect(cell);
        return image.pixelColor(rect.left() + 3, rect.top() + 3);
    };
    // Each tick flips BlinkWatchDue: it is on after odd ticks and off after even ones. Only the
    // red background follows the flip; the bold font and centred alignment of the due cell stay
    // the same throughout, and the cell that is not due never changes.
    for (int second = 1; second <= 4; ++second) {
        w.tmrBlinkWatchDueTimer();
        const bool on = second % 2 == 1;
        ASSERT_EQ(w.BlinkWatchDue(), on);
        EXPECT_EQ(model.data(overdue, Qt::DisplayRole).toInt(), -1);
        EXPECT_TRUE(model.data(overdue, Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(model.data(overdue, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
                  Qt::AlignHCenter);
        EXPECT_EQ(model.data(overdue, Qt::BackgroundRole),
                  on ? QVariant(QColor(Qt::red)) : QVariant());
        EXPECT_EQ(cellPixel(overdue) == QColor(Qt::red), on) << "second " << second;

        EXPECT_FALSE(model.data(fine, Qt::FontRole).value<QFont>().bold());
        EXPECT_FALSE(model.data(fine, Qt::BackgroundRole).isValid());
        EXPECT_NE(cellPixel(fine), QColor(Qt::red));
    }
}

// Expanding a row starts a 60-second timer. Its handler collapses the row (expandedRow -1) and
// stops the timer, so the timer does not fire again.
TEST_F(MainWindowAlerts, AnExpandedWatchClosesByItselfAfterAMinute)
{
    addWatch({30, 31});
    TfrmJailLog &w = openOn(TLogPage::Watch);
    ASSERT_TRUE(w.grdWatchLog->toggleExpand(0));
    EXPECT_TRUE(w.tmrCloseWatchDetails.isActive());
    EXPECT_EQ(w.tmrCloseWatchDetails.interval(), 60000);
    w.tmrCloseWatchDetailsTimer();
    EXPECT_EQ(w.grdWatchLog->expandedRow(), -1);
    EXPECT_FALSE(w.tmrCloseWatchDetails.isActive());
}

// showLogRecord runs while actNewExecute has the entry editor open. The lambda records whether the
// blink and view-refresh timers are running at that moment; both must be stopped during the editor
// and running again after it returns.
TEST_F(MainWindowAlerts, TheEditorStopsTheBlinkingAndTheViewRefresh)
{
    addWatch({30, 31});
    bool blinkRanInEditor = true;
    bool viewsRanInEditor = true;
    showLogRecord = [&](QWidget *, bool, bool) {
        blinkRanInEditor = window->tmrBlinkWatchDue.isActive();
        viewsRanInEditor = window->tmrActivityLog.isActive();
    };
    TfrmJailLog &w = openOn(TLogPage::Activity);
    EXPECT_EQ(w.tmrBlinkWatchDue.interval(), 1000);
    EXPECT_EQ(w.tmrActivityLog.interval(), 60000);
    w.actNewExecute();
    EXPECT_FALSE(blinkRanInEditor);
    EXPECT_FALSE(viewsRanInEditor);
    EXPECT_TRUE(w.tmrBlinkWatchDue.isActive());
    EXPECT_TRUE(w.tmrActivityLog.isActive());
}

// --- alerts while the list is not read or cannot be -------------------------------

// Ticks that reach the window while the entry editor is open: its own alert
// timer, or a blink tick let through by a nested event loop.
struct EditorTickCase
{
    const char *name;
    // Pointer to the TfrmJailLog handler that the editor lambda calls 59 times.
    void (TfrmJailLog::*tick)();
};

// For each kind of tick, 59 ticks during the editor play the sound once but show no window over
// it. Once the editor closes, the held-back window appears, the editor's alert timer stops and
// blinking resumes.
TEST_F(MainWindowAlerts, AnOpenEditorStillSoundsAndTheWindowFollowsWhenItCloses)
{
    const EditorTickCase cases[] = {
        {"the editor's alert timer", &TfrmJailLog::tmrWatchAlertInEditorTimer},
        {"a blink tick under the command", &TfrmJailLog::tmrBlinkWatchDueTimer},
    };
    addWatch({30, 31});
    for (const EditorTickCase &c : cases) {
        SCOPED_TRACE(c.name);
        int playedInEditor = -1;
        QString shownInEditor;
        bool alertTimerInEditor = false;
        showLogRecord = [&](QWidget *, bool, bool) {
            alertTimerInEditor = window->tmrWatchAlertInEditor.isActive();
            EXPECT_FALSE(window->tmrBlinkWatchDue.isActive());
            for (int tick = 0; tick < 59; ++tick)
                (window.get()->*c.tick)();
            playedInEditor = warningSound->played.size();
            shownInEditor = alertShown();
        };
        TfrmJailLog &w = openOn(TLogPage::Activity);
        w.actNewExecute();
        EXPECT_TRUE(alertTimerInEditor);
        EXPECT_EQ(playedInEditor, 1);
        EXPECT_TRUE(shownInEditor.isEmpty()) << "no window over the editor";
        EXPECT_EQ(alertShown(), kExpiredText) << "shown once the editor closed";
        EXPECT_FALSE(w.tmrWatchAlertInEditor.isActive());
        EXPECT_TRUE(w.tmrBlinkWatchDue.isActive());
        // Each case needs a fresh window and alert and an empty recording, so these are cleared
        // before the next case opens a new window.
        window.reset();
        delete frmAlert;
        warningSound->played.clear();
    }
}

// A worked example with before-expire set to 1: NextEntry read as 5, and the window's clock moves
// ahead without a reread. After 3:59 only 3 whole minutes have passed, leaving 2, which is quiet.
// After 4:00, 1 is left, which is due soon. After 5:00, 0 is left, which is overdue.
TEST_F(MainWindowAlerts, AWatchFallsDueWhileItsListIsNotReadAgain)
{
    // NextEntry 5 when the list was read; the window's clock then runs on.
    const struct
    {
        qint64 seconds;
        QString window;
    } cases[] = {
        {0, {}},
        {3 * 60 + 59, {}},
        {4 * 60, kDueSoonText},
        {5 * 60, kExpiredText},
        {90 * 60, kExpiredText},
    };
    setting(QStringLiteral("WatchBeforeExpireMinutes"), QStringLiteral("1"));
    addWatch({30, 25});
    TfrmJailLog &w = openOn(TLogPage::Activity);
    ASSERT_EQ(nextEntries(), QList<int>{5});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        // Moves only the window's clock; the list keeps its earlier reading.
        windowClockAdvance = c.seconds;
        warningSound->played.clear();
        if (frmAlert)
            frmAlert->hide();
        w.CheckWatchAlerts();
        EXPECT_EQ(warningSound->played.size(), c.window.isEmpty() ? 0 : 1);
        EXPECT_EQ(alertShown(), c.window);
    }

    // Read again, the list counts from its new reading.
    windowClockAdvance = 90 * 60;
    // The thirtieth tick rereads the list. The server's clock has not moved, so NextEntry is 5
    // again, and the elapsed time now counts from this new reading, so the check is quiet.
    for (int tick = 0; tick < 30; ++tick)
        w.tmrBlinkWatchDueTimer();
    frmAlert->hide();
    warningSound->played.clear();
    w.CheckWatchAlerts();
    EXPECT_TRUE(warningSound->played.isEmpty());
    EXPECT_TRUE(alertShown().isEmpty());
}

// When the list cannot be read, the check treats the watches as overdue, even though the last
// successful read found none. Reading it again quiets the check.
TEST_F(MainWindowAlerts, AWatchListThatCannotBeReadSoundsAsOverdue)
{
    TfrmJailLog &w = openOn(TLogPage::Activity);
    ASSERT_TRUE(jailLog->qryJBWatchLog().isEmpty()) << "no watch is due";
    // Renaming the file away makes the next read fail. mendDatabase removes whatever sits at the
    // path first, because QFile::rename does not overwrite an existing file.
    const QString moved = paths.databaseFile + ".away";
    auto breakDatabase = [&] {
        jailLog->dbJail().close();
        ASSERT_TRUE(QFile::rename(paths.databaseFile, moved));
    };
    auto mendDatabase = [&] {
        jailLog->dbJail().close();
        QFile::remove(paths.databaseFile);
        ASSERT_TRUE(QFile::rename(moved, paths.databaseFile));
    };
    // Setting the refresh counter to 30 rereads the list, the same as the thirtieth timer tick in
    // the tests above.
    auto requery = [&] { w.SetRefreshWatchDueCounter(30); };

    breakDatabase();
    requery();
    EXPECT_FALSE(ui.texts().isEmpty()) << "the failed refresh is reported";
    w.CheckWatchAlerts();
    EXPECT_EQ(warningSound->played, QStringList{soundFile});
    EXPECT_EQ(alertShown(), kExpiredText);

    mendDatabase();
    requery();
    frmAlert->hide();
    w.CheckWatchAlerts();
    // The count stays at 1 from the failed read; the successful reread of the empty list added
    // nothing.
    EXPECT_EQ(warningSound->played.size(), 1) << "read again, the empty list is quiet";
    EXPECT_TRUE(alertShown().isEmpty());

    // Behind the lock screen the failure says nothing, but the sound comes.
    w.IdleLock()->Lock();
    ui.clear();
    breakDatabase();
    requery();
    w.CheckWatchAlerts();
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(warningSound->played.size(), 2);
    EXPECT_TRUE(alertShown().isEmpty());
    mendDatabase();
}

// --- the sound ---------------------------------------------------------------------

TEST(WatchWarningSound, TheSettingNamesAFileBesideTheProgramOrAnywhere)
{
    const struct
    {
        QString setting, programFolder, file;
    } cases[] = {
        {"WatchWarning.wav", "/opt/jail/Tessaryn.App", "/opt/jail/Tessaryn.App/WatchWarning.wav"},
        {"Sounds/alarm.wav", "/opt/jail/App/", "/opt/jail/App/Sounds/alarm.wav"},
        {"/srv/sounds/alarm.wav", "/opt/jail/Tessaryn.App", "/srv/sounds/alarm.wav"},
        {"/srv/sounds/../alarm.wav", "/opt/jail/Tessaryn.App", "/srv/alarm.wav"},
        // The folder itself, which is no file: nothing plays.
        {"", "/opt/jail/Tessaryn.App", "/opt/jail/Tessaryn.App/"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WatchWarningSoundFile(c.setting, c.programFolder), c.file)
            << c.setting.toStdString();
    }
}

TEST(WatchWarningSound, TheDemoShipsItsOwnSoundAndNamesIt)
{
    TempInstallation install;
    jl::admin::DemoOptions options;
    options.now = kWindowNow;
    options.entries = 200;
    options.inmates = 20;
    options.watches = 2;
    // A demo installation made with small counts; only its sound setting and the file it names are
    // checked.
    const jl::admin::InstallationPaths demo = install.createDemo(options);
    // By its full path: the program may run from a folder of its own.
    const QString named = install.scalar("SELECT VariableValue FROM SharedINI WHERE "
                                         "VariableGroup = 'JailLog' AND "
                                         "VariableId = 'WatchExpireWarningSound'")
                              .toString();
    EXPECT_EQ(named, demo.folder + "/Tessaryn.App/WatchWarning.wav");
    QFile file(named);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wave = file.readAll();
    // 44 bytes is the size of the standard RIFF WAVE header whose fields are read below by offset.
    ASSERT_GE(wave.size(), 44);
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wave.constData() + at); };
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wave.constData() + at); };
    EXPECT_EQ(wave.left(4), "RIFF");
    EXPECT_EQ(u32(4), quint32(wave.size() - 8));
    EXPECT_EQ(wave.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1) << "PCM";
    EXPECT_EQ(u16(22), 1) << "mono";
    EXPECT_EQ(u16(34), 16) << "bits";
    EXPECT_EQ(wave.mid(36, 4), "data");
    EXPECT_EQ(u32(40), quint32(wave.size() - 44));
    // Data bytes divided by the byte rate at offset 28 gives the length; for silentWave, that is
    // 1600 / 16000 = 0.1 seconds.
    const double seconds = double(u32(40)) / u32(28);
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 2.0);
}

// The system player is given a missing file, a file that is not a wave, an unreadable file and a
// folder. processEvents lets any background loading report. Afterwards, nothing may have reached
// the officer.
TEST(WatchWarningSound, TheSystemPlayerIsSilentAboutFilesItCannotPlay)
{
    ScopedRecordingInteraction ui;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString noise = dir.filePath("noise.wav");
    QFile file(noise);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no sound");
    file.close();
    const QString unreadable = dir.filePath("locked.wav");
    QFile::copy(noise, unreadable);
    // Empty permissions take away read access, including the owner's.
    QFile::setPermissions(unreadable, {});

    std::unique_ptr<TWarningSound> player = makeSystemWarningSound();
    for (const QString &name : {dir.filePath("missing.wav"), noise, unreadable, dir.path()}) {
        player->play(name);
        QApplication::processEvents();
    }
    player.reset();
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

// A mono 16-bit wave of silence, a tenth of a second long.
QByteArray silentWave()
{
    // Worked numbers: 8000 samples per second, a tenth of a second is 800 samples, and at 2 bytes
    // each that is 1600 data bytes. The RIFF size is 36 + 1600, which is the whole file of 44 +
    // 1600 bytes minus its first 8.
    const quint32 rate = 8000;
    const quint32 data = rate / 10 * 2;
    QByteArray wave;
    auto u16 = [&](quint16 v) { wave.append(reinterpret_cast<const char *>(&v), 2); };
    auto u32 = [&](quint32 v) { wave.append(reinterpret_cast<const char *>(&v), 4); };
    wave.append("RIFF");
    u32(36 + data);
    wave.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Byte rate: 8000 × 2 bytes per mono 16-bit sample; the next field, 2, is the block alignment.
    u32(rate * 2);
    u16(2);
    u16(16);
    wave.append("data");
    u32(data);
    wave.append(QByteArray(int(data), '\0'));
    return wave;
}

TEST(WatchWarningSound, AnEffectThatFailedIsMadeAgainWhenTheFileIsMended)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("warning.wav");
    auto write = [&](const QByteArray &bytes) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    QList<QPointer<QSoundEffect>> made;
    // The second hook makes each effect and keeps a QPointer to it, so the test can count the
    // effects made and see when the player deletes one.
    std::unique_ptr<TWarningSound> player = makeSystemWarningSound(
        {[] { return true; }, [&] {
             auto effect = std::make_unique<QSoundEffect>();
             made << effect.get();
             return effect;
         }});
    // The effect loads in the background; its status says when it is done.
    auto settled = [](QSoundEffect *effect) {
        if (effect->status() == QSoundEffect::Loading || effect->status() == QSoundEffect::Null)
            QSignalSpy(effect, &QSoundEffect::statusChanged).wait(5000);
        return effect->status();
    };

    write("this is no sound");
    player->play(name);
    ASSERT_EQ(made.size(), 1);
    ASSERT_EQ(settled(made.last()), QSoundEffect::Error);

    // After the file is mended, the next play replaces the failed effect with a new one on the
    // same file; a third play then reuses the loaded effect.
    write(silentWave());
    player->play(name);
    ASSERT_EQ(made.size(), 2) << "the failed effect is not played again";
    EXPECT_TRUE(made.first().isNull()) << "and is let go";
    EXPECT_EQ(made.last()->source(), QUrl::fromLocalFile(name));
    player->play(name);
    EXPECT_EQ(made.size(), 2) << "a loaded effect plays again as it is";

    // Too large a file is not loaded at all.
    write(QByteArray(int(WarningSoundMaxBytes) + 1, '\0'));
    const QString large = dir.filePath("large.wav");
    ASSERT_TRUE(QFile::rename(name, large));
    player->play(large);
    EXPECT_EQ(made.size(), 2);
}

} // namespace
