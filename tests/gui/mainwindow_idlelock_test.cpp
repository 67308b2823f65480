// The main window's idle lock on a demo jail: the idle time read from the
// installation's settings, input that keeps the window open, the data hidden
// behind the lock screen, the officer's password checked by the server with
// its lockout rules, and Log Out ending the program. The idle clock is moved
// by hand.

#include "mainwindow_fixture.h"

#include "core/suite/jblib.h"
#include "db/routines/datasetroutines.h"
#include "gui/grid/loggridview.h"
#include "gui/jaillog/main/idlelock.h"
#include "gui/search/filterwidgets.h"
#include "gui/search/jlsearchframe.h"
#include "gui/search/savedsearchesframe.h"

#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QString kOfficer = QStringLiteral("MWHITFIELD");
const QString kOfficerPassword = QStringLiteral("ON-DUTY-2026");
// The idle clock counts milliseconds.
constexpr qint64 kMinute = 60 * 1000;

// Fixture that replaces the idle watcher's clock with clockMs, so each test moves idle time
// forward by hand rather than waiting.
class IdleLockDemo : public MainWindowDemo
{
protected:
    // Writes the idle time into the installation's settings file.
    void setIdleLockMinutes(const QString &value)
    {
        // Appends a [UserAccess] section to the settings file; it has to be called before
        // openShown() so the window reads the value when it opens.
        QFile file(paths.settingsFile);
        ASSERT_TRUE(file.open(QIODevice::Append | QIODevice::Text));
        file.write("\n[UserAccess]\nIdleLockMinutes=" + value.toUtf8() + "\n");
    }

    // The officer's window, shown, on an idle clock that stands at 0.
    TfrmJailLog &openShown()
    {
        TfrmJailLog &w = open(kOfficer, kOfficerPassword);
        EXPECT_FALSE(w.Terminated()) << ui.texts().join('\n').toStdString();
        show();
        // The clock is installed only after the window is shown, so idle time is counted from 0
        // starting here.
        lock().watcher.setClock([this] { return clockMs; });
        return w;
    }

    TIdleLock &lock() { return *window->IdleLock(); }

    // Moves the idle clock on and lets the check timer run once.
    void idleFor(qint64 ms)
    {
        clockMs += ms;
        // Calls the check timer's slot directly, so each call performs exactly one idle check at
        // the new clock value.
        lock().watcher.tmrIdleTimer();
    }

    void typePassword(const QString &password)
    {
        TLockScreen *screen = lock().lockScreen();
        ASSERT_NE(screen, nullptr);
        // The password is typed into the lock screen's field and submitted with Return;
        // processEvents lets any queued work from the submit finish before the checks.
        QTest::keyClicks(screen->edtPassword, password);
        QTest::keyClick(screen->edtPassword, Qt::Key_Return);
        QApplication::processEvents();
    }

    int historyRows(const QString &outcome)
    {
        // Counts the officer's LoginHistory rows with the given outcome, read through the employee
        // database connection.
        return QueryValue(access->dbEmpMast(),
                          "SELECT COUNT(*) FROM LoginHistory WHERE UserName = :U "
                          "AND Outcome = :O",
                          {kOfficer, outcome})
            .toInt();
    }

    // Everything that shows the jail's data, each by name.
    QList<std::pair<const char *, QWidget *>> dataWidgets() const
    {
        // Each widget is paired with a name that is printed when a visibility check fails.
        TfrmJailLog &w = *window;
        return {{"pages", w.pcLogTypes},           {"activity grid", w.grdJailLog},
                {"search bar", w.gbSearch},        {"search frame", w.fraJLSearch},
                {"saved searches", w.fraSavedSearches}, {"toolbar", w.pnlToolbar},
                {"menu", w.menuBar()},             {"status bar", w.statusBar()}};
    }

    // Starts at 0 for every test, since gtest builds a new fixture for each one.
    qint64 clockMs = 0;
};

TEST_F(IdleLockDemo, TheIdleTimeLocksTheWindowAndHidesItsData)
{
    TfrmJailLog &w = openShown();
    // With no IdleLockMinutes setting, the limit is 30 minutes.
    EXPECT_EQ(lock().watcher.limitMinutes(), 30) << "the default";
    for (const auto &[name, widget] : dataWidgets())
        EXPECT_TRUE(widget->isVisible()) << name;

    // The window locks exactly at the limit: 30 minutes less 1 ms leaves it open, and the final 1
    // ms locks it.
    idleFor(30 * kMinute - 1);
    EXPECT_FALSE(w.Locked());
    idleFor(1);
    ASSERT_TRUE(w.Locked());

    for (const auto &[name, widget] : dataWidgets())
        EXPECT_FALSE(widget->isVisible()) << name;
    TLockScreen *screen = lock().lockScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(screen->parentWidget(), &w);
    EXPECT_EQ(screen->geometry(), w.rect()) << "the whole window";
    EXPECT_TRUE(screen->autoFillBackground()) << "opaque";
    EXPECT_TRUE(screen->lblUser->text().contains(kOfficer));
    EXPECT_TRUE(screen->edtPassword->hasFocus());
    EXPECT_EQ(screen->edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w.windowTitle().startsWith("Jail Log For Facility"));
    // Each lock writes one LOCK row to the login history.
    EXPECT_EQ(historyRows("LOCK"), 1);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();

    // Idle on, nothing more happens.
    idleFor(60 * kMinute);
    // Idling on while already locked writes no second LOCK row.
    EXPECT_EQ(historyRows("LOCK"), 1);
}

// One kind of user input for the parameterized test; name gives both the printed value and the
// instantiated test's name.
struct Input
{
    const char *name;
    std::function<void(TfrmJailLog &)> give;
};

// Lets gtest print the case's name instead of the raw bytes of the struct.
void PrintTo(const Input &c, std::ostream *os)
{
    *os << c.name;
}

class IdleLockInput : public IdleLockDemo, public ::testing::WithParamInterface<Input>
{};

TEST_P(IdleLockInput, InputBeforeTheLimitStartsTheIdleTimeAgain)
{
    TfrmJailLog &w = openShown();
    // 29 + 29 = 58 idle minutes with no lock proves the input restarted the count; 1 more minute
    // brings the time since the input to 30 and locks.
    idleFor(29 * kMinute);
    GetParam().give(w);
    idleFor(29 * kMinute);
    EXPECT_FALSE(w.Locked());
    idleFor(1 * kMinute);
    EXPECT_TRUE(w.Locked());
}

// Covers a key, a click and a mouse move on the grid, plus a key in the search bar, each named by
// Input::name.
INSTANTIATE_TEST_SUITE_P(
    Each, IdleLockInput,
    ::testing::Values(
        Input{"Key", [](TfrmJailLog &w) { QTest::keyClick(w.grdJailLog, Qt::Key_Down); }},
        Input{"Click",
              [](TfrmJailLog &w) { QTest::mouseClick(w.grdJailLog->viewport(), Qt::LeftButton); }},
        Input{"Move",
              [](TfrmJailLog &w) { QTest::mouseMove(w.grdJailLog->viewport(), {40, 40}); }},
        Input{"KeyInTheSearchBar",
              [](TfrmJailLog &w) { QTest::keyClick(w.fraJLSearch, Qt::Key_Tab); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IdleLockDemo, TheOfficersPasswordUnlocksAndAWrongOneIsRecorded)
{
    TfrmJailLog &w = openShown();
    // Focus is placed on the grid before the lock so the test can check that it comes back there
    // after the unlock.
    w.grdJailLog->setFocus();
    idleFor(30 * kMinute);
    ASSERT_TRUE(w.Locked());

    typePassword("ON-DUTY-2025");
    EXPECT_TRUE(w.Locked());
    // A wrong password keeps the window locked, writes one UNLOCK FAILED row, clears the field and
    // leaves it enabled for another try.
    EXPECT_EQ(historyRows("UNLOCK FAILED"), 1);
    TLockScreen *screen = lock().lockScreen();
    EXPECT_EQ(screen->lblMessage->text(), "Invalid user name or password.");
    EXPECT_TRUE(screen->edtPassword->text().isEmpty());
    EXPECT_TRUE(screen->edtPassword->isEnabled());
    EXPECT_FALSE(w.grdJailLog->isVisible());

    // A and T are password letters here, and Esc is not Exit.
    QTest::keyClick(screen->edtPassword, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    typePassword(kOfficerPassword);
    EXPECT_FALSE(w.Locked());
    EXPECT_EQ(historyRows("UNLOCK"), 1);
    for (const auto &[name, widget] : dataWidgets())
        EXPECT_TRUE(widget->isVisible()) << name;
    EXPECT_TRUE(w.grdJailLog->hasFocus()) << "back where the officer was";
    EXPECT_EQ(w.ActivePage(), jl::jaillog::TLogPage::Activity);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
    // No exit code recorded means the program kept running through the unlock.
    EXPECT_TRUE(exitCodes.isEmpty());

    // The idle time starts again after the unlock.
    idleFor(29 * kMinute);
    EXPECT_FALSE(w.Locked());
    idleFor(1 * kMinute);
    EXPECT_TRUE(w.Locked());
    // The second lock writes a second LOCK row, so the count is 2.
    EXPECT_EQ(historyRows("LOCK"), 2);
}

TEST_F(IdleLockDemo, AfterFiveFailedUnlocksOnlyLogOutIsLeft)
{
    TfrmJailLog &w = openShown();
    idleFor(30 * kMinute);
    // Five wrong passwords: the checks below expect the first four as UNLOCK FAILED and the fifth
    // as LOCKOUT.
    for (int i = 0; i < 5; ++i)
        typePassword("WRONG-" + QString::number(i));
    EXPECT_EQ(historyRows("UNLOCK FAILED"), 4);
    EXPECT_EQ(historyRows("LOCKOUT"), 1);
    TLockScreen *screen = lock().lockScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->lblMessage->text().contains("locked")) << screen->lblMessage->text()
                                                                      .toStdString();
    // After the lockout, the password field and the Unlock button are hidden and only Log Out
    // remains.
    EXPECT_FALSE(screen->edtPassword->isVisible());
    EXPECT_FALSE(screen->btnUnlock->isVisible());
    EXPECT_TRUE(screen->btnLogOut->isVisible());
    EXPECT_TRUE(w.Locked());

    QTest::mouseClick(screen->btnLogOut, Qt::LeftButton);
    // Log Out ends the program with exit code 0, recorded exactly once.
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_TRUE(w.Terminated());
    EXPECT_EQ(transLogEvents(etLogOut), 1);
    EXPECT_EQ(historyRows("LOGOUT"), 1);
}

TEST_F(IdleLockDemo, LogOutWritesTheLogOutEventAndEndsTheProgram)
{
    TfrmJailLog &w = openShown();
    idleFor(30 * kMinute);
    ASSERT_TRUE(w.Locked());
    QTest::mouseClick(lock().lockScreen()->btnLogOut, Qt::LeftButton);
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_TRUE(w.Terminated());
    EXPECT_EQ(transLogEvents(etLogOut), 1);
    EXPECT_EQ(historyRows("LOGOUT"), 1) << "the session ends on the server";
    // The user name is cleared once the session ends.
    EXPECT_TRUE(access->UserName().isEmpty());
    EXPECT_TRUE(w.Locked()) << "the data stays hidden while the program ends";
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();

    // Closing the window afterwards writes nothing more.
    w.close();
    // A close after the log-out does not write a second log-out event.
    EXPECT_EQ(transLogEvents(etLogOut), 1);
}

// The lock may come while the officer chooses inmates to link: the links'
// transaction is open then, and the log-out must not go down with it.
TEST_F(IdleLockDemo, LogOutWhileALinkTransactionIsOpenKeepsTheLogOutEvent)
{
    TfrmJailLog &w = openShown();
    // An open transaction on the jail database, standing for the one held while inmates are being
    // linked.
    jailLog->dbJail().startTransaction();
    idleFor(30 * kMinute);
    ASSERT_TRUE(w.Locked());
    QTest::mouseClick(lock().lockScreen()->btnLogOut, Qt::LeftButton);
    // Log Out must leave no transaction open; because the event count is still 1 after the
    // rollback below, that rollback did not remove the log-out event.
    EXPECT_FALSE(jailLog->dbJail().inTransaction());
    // The editor's transaction scope unwinds after the dialog returns.
    jailLog->dbJail().rollback();
    EXPECT_EQ(transLogEvents(etLogOut), 1);
}

TEST_F(IdleLockDemo, ClosingALockedWindowIsLoggingOut)
{
    TfrmJailLog &w = openShown();
    idleFor(30 * kMinute);
    // Closing the window while it is locked counts as a log-out: exit code 0 and one log-out
    // event.
    w.close();
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(transLogEvents(etLogOut), 1);
}

// One IdleLockMinutes case: the raw text written to the settings file and the limit it should
// produce.
struct Setting
{
    const char *name;
    const char *value;
    int minutes;  // 0: never locks
};

void PrintTo(const Setting &c, std::ostream *os)
{
    *os << c.name;
}

class IdleLockSetting : public IdleLockDemo, public ::testing::WithParamInterface<Setting>
{};

TEST_P(IdleLockSetting, GivesTheIdleTimeAndZeroNeverLocks)
{
    const Setting &s = GetParam();
    setIdleLockMinutes(s.value);
    TfrmJailLog &w = openShown();
    EXPECT_EQ(lock().watcher.limitMinutes(), s.minutes);
    if (s.minutes > 0) {
        // As with the default, the lock comes exactly at the limit and 1 ms earlier leaves the
        // window open.
        idleFor(qint64(s.minutes) * kMinute - 1);
        EXPECT_FALSE(w.Locked());
        idleFor(1);
        EXPECT_TRUE(w.Locked());
    } else {
        // With a limit of 0 the idle timer is never started, and even ten days of idle time (10 ×
        // 24 × 60 minutes) does not lock.
        EXPECT_FALSE(lock().watcher.tmrIdle.isActive());
        idleFor(10 * 24 * 60 * kMinute);
        EXPECT_FALSE(w.Locked());
    }
}

// "1" is used as given, "0" disables the lock, and both a negative number and text that is not a
// number fall back to the 30-minute default.
INSTANTIATE_TEST_SUITE_P(Each, IdleLockSetting,
                         ::testing::Values(Setting{"One", "1", 1}, Setting{"Zero", "0", 0},
                                           Setting{"Negative", "-5", 30},
                                           Setting{"NotANumber", "soon", 30}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IdleLockDemo, TimersKeepRefreshingBehindTheLockButRaiseNothing)
{
    TfrmJailLog &w = openShown();
    idleFor(30 * kMinute);
    ASSERT_TRUE(w.Locked());
    // The refresh and blink timers keep running while the window is locked.
    EXPECT_TRUE(w.tmrActivityLog.isActive());
    EXPECT_TRUE(w.tmrBlinkWatchDue.isActive());

    const int before = jailLog->qryJailLog().recordCount();
    addEntry("BEHIND-LOCK", 1);
    w.tmrActivityLogTimer();
    // A new entry added behind the lock is picked up by the refresh, so the query's record count
    // grows by 1.
    EXPECT_EQ(jailLog->qryJailLog().recordCount(), before + 1);

    // A database that goes away is not reported over the lock.
    jailLog->dbJail().close();
    const QString moved = paths.databaseFile + ".away";
    // Moving the database file away makes the timers' database work fail while the lock is
    // showing.
    ASSERT_TRUE(QFile::rename(paths.databaseFile, moved));
    w.tmrActivityLogTimer();
    for (int i = 0; i < 30; ++i)
        w.tmrBlinkWatchDueTimer();
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
    // The database file is moved back before the final check.
    ASSERT_TRUE(QFile::rename(moved, paths.databaseFile));
    EXPECT_TRUE(w.Locked());
}

TEST_F(IdleLockDemo, AModalDialogOpenAtLockTimeIsCoveredAndGoesOnAfterTheUnlock)
{
    TfrmJailLog &w = openShown();
    // A modal dialog belonging to the window, already open when the lock comes.
    QDialog dialog(&w);
    auto *secret = new QLabel(QStringLiteral("A question about the log"), &dialog);
    (new QVBoxLayout(&dialog))->addWidget(secret);
    dialog.setModal(true);
    dialog.show();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

    idleFor(30 * kMinute);
    ASSERT_TRUE(w.Locked());
    TLockScreen *screen = lock().lockScreen();
    // The lock screen is its own top-level window matching the main window's geometry, and it
    // becomes the active modal widget, above the dialog.
    EXPECT_TRUE(screen->isWindow()) << "above the dialog, not blocked by it";
    EXPECT_EQ(QApplication::activeModalWidget(), screen);
    EXPECT_EQ(screen->geometry(), w.geometry());
    // Something opaque lies over the whole dialog.
    QWidget *onTop = dialog.childAt(secret->geometry().center());
    ASSERT_NE(onTop, nullptr);
    EXPECT_NE(onTop, secret);
    EXPECT_EQ(onTop->geometry(), dialog.rect());
    EXPECT_TRUE(onTop->autoFillBackground());

    typePassword(kOfficerPassword);
    EXPECT_FALSE(w.Locked());
    EXPECT_TRUE(dialog.isVisible());
    // After the unlock the label can be reached again, and the dialog is the active modal widget
    // once more.
    EXPECT_EQ(dialog.childAt(secret->geometry().center()), secret);
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
}

TEST_F(IdleLockDemo, AWindowOpenedWhileLockedCanBeAnsweredAndTheLockScreenStillWorks)
{
    TfrmJailLog &w = openShown();
    idleFor(30 * kMinute);
    ASSERT_TRUE(w.Locked());

    // A message raised behind the lock (a timer's error, say) takes keys.
    QDialog message(&w);
    auto *answer = new QLineEdit(&message);
    (new QVBoxLayout(&message))->addWidget(answer);
    message.show();
    QApplication::processEvents();
    QTest::keyClicks(answer, "OK");
    EXPECT_EQ(answer->text(), "OK");
    message.close();

    // The main window's own widgets stay out of reach.
    QTest::keyClick(w.fraJLSearch->edtInmLastName, Qt::Key_A);
    // A key sent to the main window's search field while locked leaves the field empty.
    EXPECT_TRUE(w.fraJLSearch->edtInmLastName->text().isEmpty());

    typePassword(kOfficerPassword);
    EXPECT_FALSE(w.Locked());
}

} // namespace
