// The main window from the login to the three pages on a demo jail: who may
// come in, what each page shows in its time window, page switching with its
// timers, keys, search and widening, and a database that goes away.

#include "mainwindow_fixture.h"

#include "core/jaillog/data/jaillogstatements.h"
#include "core/search/filterlist.h"
#include "core/search/filterliteral.h"
#include "db/connection/transactionscope.h"
#include "core/suite/jblib.h"
#include "db/routines/datasetroutines.h"
#include "gui/grid/gridpresentation.h"
#include "gui/grid/gridsorter.h"
#include "gui/grid/loggridmodel.h"
#include "gui/grid/loggridview.h"
#include "gui/grid/sortmenu.h"
#include "gui/jaillog/main/hotspotsplitter.h"
#include "gui/jaillog/main/radiogroup.h"
#include "gui/search/filterwidgets.h"
#include "gui/search/jlsearchframe.h"
#include "gui/search/savedsearchesframe.h"
#include "gui/startup/jaillogstartup.h"
#include "gui/startup/splash.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QScopeGuard>
#include "support/scopedenvironment.h"

#include <QTest>
#include <QToolButton>

namespace {

using jl::jaillog::TLogPage;
using Button = UserInteraction::Button;

const QString kOfficer = QStringLiteral("MWHITFIELD");
const QString kOfficerPassword = QStringLiteral("ON-DUTY-2026");
const QString kSupervisor = QStringLiteral("DMORALES");
const QString kSupervisorPassword = QStringLiteral("SHIFT-LEAD-26");

// --- who comes in --------------------------------------------------------------

TEST_F(MainWindowDemo, SupervisorComesInOnTheChosenFacilityAndDorm)
{
    // open() builds the modules, since none exist yet, and queues one scripted login, the facility
    // and the dorm. The window's constructor runs the login and both choices, so the session can
    // be checked before the window is ever shown.
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword, "MAIN", "A-POD");
    // A terminated window means the constructor ended the program. Printing the recorded texts
    // shows which message led to that.
    ASSERT_FALSE(w.Terminated()) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(exitCodes.isEmpty());
    // Exactly one login dialog was shown, and it carried this caption.
    EXPECT_EQ(prompts.captions, QStringList{"Jail Log"});
    // Two facilities: the officer is asked; the dorm is always asked.
    EXPECT_EQ(facilityAsked, QStringList{"MAIN"});
    EXPECT_EQ(dormAsked, QStringList{"A-POD"});

    // The user, both access codes and the officer's name are read from the demo installation's
    // tables during the login.
    EXPECT_EQ(jailLog->Session().xsJLUser(), kSupervisor);
    EXPECT_EQ(jailLog->Session().xsJLAccessLevel().code(), "FA");
    EXPECT_EQ(jailLog->Session().xsAccessSupervisorLog().code(), "FA");
    EXPECT_EQ(jailLog->Session().xsOfficerName(), "MORALES, DANA RUTH");
    // The facility's description between the quotes is not pinned down. Only the title's start and
    // its dorm part are checked.
    EXPECT_TRUE(w.windowTitle().startsWith("Jail Log For Facility [ 'MAIN' - '"))
        << w.windowTitle().toStdString();
    EXPECT_TRUE(w.windowTitle().endsWith("]   Dorm [ 'A-POD' - 'A POD - GENERAL POPULATION MEN' ]"))
        << w.windowTitle().toStdString();
    EXPECT_EQ(w.size(), QSize(1024, 768));
    // Panels 0, 1 and 4 of the status bar show the user, the activity access code and the dorm.
    EXPECT_EQ(w.barPanels.at(0)->text(), "Username: DMORALES");
    EXPECT_EQ(w.barPanels.at(1)->text(), "Access: FA");
    EXPECT_TRUE(w.barPanels.at(4)->text().startsWith("Dorm A-POD Assigned  [ "))
        << w.barPanels.at(4)->text().toStdString();
    // transLogEvents counts JAILTRANSLOG rows by event number. The login writes exactly one log-in
    // row.
    EXPECT_EQ(transLogEvents(etLogIn), 1);

    // Nothing is read until the window shows.
    EXPECT_FALSE(jailLog->qryJailLog().active());
    // show() is what opens the three views: the activity log, the supervisor log and the watch
    // list.
    show();
    EXPECT_TRUE(jailLog->qryJailLog().active());
    EXPECT_TRUE(jailLog->qrySupervisorLog().active());
    EXPECT_TRUE(jailLog->qryJBWatchLog().active());
    EXPECT_EQ(w.ActivePage(), TLogPage::Activity);
    EXPECT_TRUE(w.pcLogTypes->isTabVisible(int(TLogPage::Supervisor)));
    EXPECT_FALSE(w.chkSupervisorSearch->isHidden());
    // Both timers run on the default activity page.
    EXPECT_TRUE(w.tmrActivityLog.isActive());
    EXPECT_TRUE(w.tmrBlinkWatchDue.isActive());
    // The blink timer fires once a second. The watch tests count thirty of its ticks as one
    // requery of the watch list.
    EXPECT_EQ(w.tmrBlinkWatchDue.interval(), 1000);
    EXPECT_FALSE(jailLog->qryJailLog().isEmpty());
    // Any recorded message here would mean some step of the start reported a problem.
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

// One case of the refusal test. It holds the credentials, the scripted facility answers, the
// message expected with its kind, the exit code, and how many log-in events exist once the program
// has ended.
struct Refusal
{
    const char *name;
    QString user;
    QString password;
    QStringList facilities;  // what the facility dialog chooses; "" cancels
    QString message;         // empty: ends without a message
    // The kind is checked only when a message is expected.
    UserInteraction::MessageKind kind;
    int exitCode;
    // This is 1 only when the login itself succeeded and the program ended afterwards, as with a
    // cancelled facility dialog.
    int loginEvents;
};

// gtest uses this to print a case in its failure output. Printing only the name keeps that output
// short.
void PrintTo(const Refusal &c, std::ostream *os)
{
    *os << c.name;
}

class MainWindowRefusal : public MainWindowDemo, public ::testing::WithParamInterface<Refusal>
{};

TEST_P(MainWindowRefusal, EndsTheProgramWithItsMessageAndWritesNoMore)
{
    const Refusal &r = GetParam();
    // This is set before open(), which adds the default facility only when the list is empty. An
    // empty list therefore means MAIN is chosen, while {""} cancels the dialog.
    facilityChoices = r.facilities;
    TfrmJailLog &w = open(r.user, r.password);
    EXPECT_TRUE(w.Terminated());
    EXPECT_EQ(exitCodes, QList<int>{r.exitCode});
    // An empty expected message means no prompt of any kind was recorded.
    if (r.message.isEmpty()) {
        EXPECT_TRUE(ui.prompts().isEmpty()) << ui.texts().join('\n').toStdString();
    } else {
        ASSERT_EQ(ui.prompts().size(), 1) << ui.texts().join('\n').toStdString();
        EXPECT_EQ(ui.prompts().first().text, r.message);
        EXPECT_EQ(ui.prompts().first().messageKind, r.kind);
    }
    EXPECT_EQ(transLogEvents(etLogIn), r.loginEvents);
    // The window never showed, so it never opened the activity view.
    EXPECT_FALSE(jailLog->qryJailLog().active());
}

// The generator turns each case's name into the test name's suffix, so a failure names the refusal
// directly.
INSTANTIATE_TEST_SUITE_P(
    Each, MainWindowRefusal,
    ::testing::Values(
        Refusal{"NoRight", "HVANCE", "ON-DUTY-2026", {},
                "You have insufficient rights to access this module. Contact your System "
                "Administrator.",
                UserInteraction::MessageKind::Error, 1, 0},
        // The login itself refuses a user without an employee.
        Refusal{"NotLinked", "VTEMP", "ON-DUTY-2026", {},
                "User 'VTEMP' is not linked to an employee. See your System Administrator.",
                UserInteraction::MessageKind::Information, 0, 0},
        Refusal{"CancelledFacility", "MWHITFIELD", "ON-DUTY-2026", {""}, "",
                UserInteraction::MessageKind::Information, 0, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The window is built by hand rather than through open(), so that no login answer is queued.
TEST_F(MainWindowDemo, CancelledLoginDialogEndsWithoutAQuestion)
{
    makeModules();
    TfrmJailLogServices services;
    services.arguments = QStringList();
    services.loginPrompts = &prompts;  // no answers queued: the dialog is cancelled
    services.terminate = [this](int code) { exitCodes << code; };
    // The constructor runs the login. The cancelled dialog ends it with code 0 and asks nothing
    // more.
    TfrmJailLog w({*access, *sharedINI, *mastCfg, *jailCfg, *jailLog}, services);
    EXPECT_TRUE(w.Terminated());
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(MainWindowDemo, FacilitiesDecideWhetherTheFacilityDialogShows)
{
    makeModules();
    {
        // One facility: no dialog.
        auto &db = jailCfg->dbJail();
        // Only MAIN is kept. The facility table is then closed, so the window's next use opens it
        // again on the changed rows.
        db.execSql("DELETE FROM CFGFACI WHERE FACILITYID <> 'MAIN'");
        jailCfg->tblCFGFACI().close();
        facilityChoices = QStringList{"ANNEX"};  // would fail the test if asked
        TfrmJailLog &w = open(kOfficer, kOfficerPassword);
        EXPECT_FALSE(w.Terminated());
        EXPECT_TRUE(facilityAsked.isEmpty());
        EXPECT_EQ(jailLog->Session().xsFACILITYCODE(), "MAIN");
        // Only the window is dropped. The modules and their changed data carry on into the next
        // block, and the next open() queues another login.
        window.reset();
    }
    {
        // None: a warning and the end.
        jailCfg->dbJail().execSql("DELETE FROM CFGFACI");
        jailCfg->tblCFGFACI().close();
        // Cleared so that only the second window's exit code is compared.
        exitCodes.clear();
        TfrmJailLog &w = open(kOfficer, kOfficerPassword);
        EXPECT_TRUE(w.Terminated());
        EXPECT_EQ(exitCodes, QList<int>{1});
        // The expected message is compared exactly as recorded, including its line break.
        EXPECT_EQ(ui.texts().value(0),
                  "No Facilities had been configure. Please Contact Your \r\nAdministrator.");
    }
}

TEST_F(MainWindowDemo, AFacilityWithoutDescriptionIsAskedAgain)
{
    makeModules();
    // A facility with an empty description is added next to the demo's own facilities.
    jailCfg->dbJail().execSql(
        "INSERT INTO CFGFACI (FACILITYID, FACILITYDESC) VALUES ('BLANK', '')");
    jailCfg->tblCFGFACI().close();
    // chooseFacility takes these from the front of the list, one for each showing of the dialog.
    facilityChoices = QStringList{"BLANK", "MAIN"};
    TfrmJailLog &w = open(kOfficer, kOfficerPassword);
    EXPECT_FALSE(w.Terminated());
    EXPECT_EQ(facilityAsked, (QStringList{"BLANK", "MAIN"}));
    // Choosing the undescribed facility brings this one message, and the dialog shows again.
    EXPECT_EQ(ui.texts(), QStringList{"A facility needs to be selected."});
    EXPECT_EQ(jailLog->Session().xsFACILITYCODE(), "MAIN");
}

TEST_F(MainWindowDemo, CommandLineNameStillHasItsRightsReadFromTheTables)
{
    // The process's own account is no demo user, so the dialog opens with the
    // name filled in; the level after the name is not used.
    arguments = QStringList{" MWHITFIELD ", "XX"};
    // The password is typed into the dialog that the name argument prefilled.
    TfrmJailLog &w = open(kOfficer, kOfficerPassword);
    ASSERT_FALSE(w.Terminated());
    // The name argument reaches the dialog without its surrounding spaces.
    EXPECT_EQ(prompts.presetNames, QStringList{"MWHITFIELD"});
    // The supervisor-log code checked here is the same one the other officer tests expect.
    EXPECT_EQ(jailLog->Session().xsAccessSupervisorLog().code(), "XX");
    EXPECT_EQ(jailLog->Session().xsJLAccessLevel().code(), "FA");
}

// --- rights shape the window ------------------------------------------------------

TEST_F(MainWindowDemo, OfficerWithoutSupervisorRightSeesNoSupervisorLog)
{
    TfrmJailLog &w = open(kOfficer, kOfficerPassword);
    show();
    // Without the supervisor-log right, the tab, the search checkbox, the view action and the
    // supervisor reports menu are all unavailable.
    EXPECT_FALSE(w.pcLogTypes->isTabVisible(int(TLogPage::Supervisor)));
    EXPECT_TRUE(w.chkSupervisorSearch->isHidden());
    EXPECT_FALSE(w.actViewSupervisorLog->isEnabled());
    EXPECT_FALSE(w.mnuSupervisorReports->menuAction()->isVisible());
    // Juvenile right "XX": reports are closed to the officer.
    EXPECT_EQ(jailLog->Session().xsJBViewJuvenileInfoAccessLevel().code(), "XX");
    // With this juvenile code the reports action stays disabled.
    EXPECT_FALSE(w.actReports->isEnabled());

    // Neither F5 nor triggering the disabled action leaves the activity page.
    QTest::keyClick(w.grdJailLog, Qt::Key_F5);
    EXPECT_EQ(w.ActivePage(), TLogPage::Activity);
    w.actViewSupervisorLog->trigger();
    EXPECT_EQ(w.ActivePage(), TLogPage::Activity);
}

TEST_F(MainWindowDemo, JuvenileInmatesAreMaskedOnlyForOfficersWithoutTheRight)
{
    // Each pass gives a user together with whether juvenile names should be masked for that user.
    for (const auto &[user, password, masked] :
         {std::tuple{kOfficer, kOfficerPassword, true},
          std::tuple{kSupervisor, kSupervisorPassword, false}}) {
        SCOPED_TRACE(user.toStdString());
        // TearDown drops the window and the modules. open() then builds them again, so each user
        // logs in afresh on the same installation.
        TearDown();
        // The demo keeps its juveniles in the annex's juvenile dorm.
        TfrmJailLog &w = open(user, password, "ANNEX", "JUV");
        show();
        auto *model = w.grdJailLog->gridModel();
        // This finds the lowest-numbered activity entry in the annex's juvenile dorm that is
        // linked to a juvenile booking. Watch and supervisor entries are excluded.
        const QString juvenileEntry =
            scalar("SELECT MIN(x.JAILOGNO) FROM JL_JB_XREF x JOIN JAILBOOK_JBHISTO_VIEW u ON "
                   "x.BOOKNO = u.BOOKNO JOIN JBLOG l ON l.JAILLOGNO = x.JAILOGNO WHERE "
                   "u.JUVENILE = 1 AND l.DOORMSCODE = 'JUV' AND l.FACICODE = 'ANNEX' AND "
                   "l.WatchLogFKey = '' AND l.SupervisorLog = 0")
                .toString();
        ASSERT_FALSE(juvenileEntry.isEmpty());
        // All time puts the entry in the view whatever its age. fetchAll loads every row before
        // the model is searched.
        w.rgLastActivityXTime->setItemIndex(jl::jaillog::AllTimeItem);
        jailLog->qryJailLog().fetchAll();
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->rowValue(r, "JAILLOGNO").toString() == juvenileEntry)
                row = r;
        }
        ASSERT_GE(row, 0);
        // Expanding the entry's row fills grdJailLogRef with that entry's inmates.
        ASSERT_TRUE(w.grdJailLog->toggleExpand(row));
        auto *inmates = w.grdJailLogRef->gridModel();
        bool sawJuvenile = false;
        for (int r = 0; r < inmates->rowCount(); ++r) {
            // Only juvenile inmates are checked. The name is taken from the displayed data, so the
            // mask is checked as the user sees it.
            if (!inmates->rowValue(r, "JUVENILE").toBool())
                continue;
            sawJuvenile = true;
            const QString name =
                inmates->index(r, inmates->columnOf("LNAME")).data().toString();
            EXPECT_EQ(name == "[JUVENILE]", masked) << name.toStdString();
        }
        // Guards against the loop passing without having checked any juvenile row.
        EXPECT_TRUE(sawJuvenile);
    }
}

// --- pages, timers, keys --------------------------------------------------------------

TEST_F(MainWindowDemo, PagesBringTheirTimeWindowSearchingAndTimers)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    // Each step gives a page key, the page expected, a member pointer to that page's time group,
    // whether searching is on, and whether the activity view timer runs.
    struct Step
    {
        Qt::Key key;
        TLogPage page;
        TRadioGroup *TfrmJailLog::*group;
        bool searches;
        bool viewTimer;
    };
    // Supervisor -> activity leaves the view timer stopped until the watch page.
    const Step steps[] = {
        {Qt::Key_F5, TLogPage::Supervisor, &TfrmJailLog::rgLastSupervisorXTime, true, false},
        {Qt::Key_F2, TLogPage::Activity, &TfrmJailLog::rgLastActivityXTime, true, false},
        {Qt::Key_F3, TLogPage::Watch, &TfrmJailLog::rgLastWatchXTime, false, true},
        {Qt::Key_F2, TLogPage::Activity, &TfrmJailLog::rgLastActivityXTime, true, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(int(step.page));
        // The key goes to the top-level window, so it acts as a window shortcut wherever the focus
        // is.
        QTest::keyClick(w.grdJailLog->window(), step.key);
        EXPECT_EQ(w.ActivePage(), step.page);
        for (TRadioGroup *group :
             {w.rgLastActivityXTime, w.rgLastWatchXTime, w.rgLastSupervisorXTime}) {
            // w.*step.group resolves the member pointer. Only the current page's own group may be
            // visible and enabled.
            const bool own = group == w.*step.group;
            EXPECT_EQ(!group->isHidden(), own);
            EXPECT_EQ(group->isEnabled(), own);
        }
        EXPECT_EQ(w.SearchesEnabled(), step.searches);
        EXPECT_EQ(w.fraJLSearch->isEnabled(), step.searches);
        EXPECT_EQ(w.gbSearch->title(), step.searches ? "Search" : "Search Disabled");
        EXPECT_EQ(w.SavedSearchesEnabled(), step.searches);
        EXPECT_EQ(w.miChangeSortOrder->isEnabled(), step.searches);
        EXPECT_EQ(w.pldButton->isEnabled(), step.searches);
        EXPECT_EQ(w.tmrActivityLog.isActive(), step.viewTimer);
        EXPECT_TRUE(w.tmrBlinkWatchDue.isActive());
        // UpdateActions is called before actFind is read. Find is enabled only on the activity
        // page.
        w.UpdateActions();
        EXPECT_EQ(w.actFind->isEnabled(), step.page == TLogPage::Activity);
    }
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

TEST_F(MainWindowDemo, KeysATSetTheTimeWindowOutsideTheSearchArea)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    w.grdJailLog->setFocus();
    // A selects all time and T goes back to item 0, the default window.
    QTest::keyClick(w.grdJailLog, Qt::Key_A);
    EXPECT_EQ(w.rgLastActivityXTime->ItemIndex(), jl::jaillog::AllTimeItem);
    QTest::keyClick(w.grdJailLog, Qt::Key_T);
    EXPECT_EQ(w.rgLastActivityXTime->ItemIndex(), 0);
    // With a modifier the keys are left alone.
    QTest::keyClick(w.grdJailLog, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(w.rgLastActivityXTime->ItemIndex(), 0);

    // On the watch page they move the watch window.
    QTest::keyClick(w.grdJailLog->window(), Qt::Key_F3);
    w.grdWatchLog->setFocus();
    QTest::keyClick(w.grdWatchLog, Qt::Key_A);
    EXPECT_EQ(w.rgLastWatchXTime->ItemIndex(), jl::jaillog::AllTimeItem);
    // With all time, the watch detail query's UserFilter macro is empty. T puts back a condition
    // on the date and time together against the server's current time.
    EXPECT_EQ(jailLog->qryJailWatchRef().macroByName("UserFilter"), "");
    QTest::keyClick(w.grdWatchLog, Qt::Key_T);
    EXPECT_EQ(jailLog->qryJailWatchRef().macroByName("UserFilter"),
              " AND (dbo.JustTheDate(DATE) + dbo.JustTheTime(TIME)) >= GETDATE() - .5");
}

TEST_F(MainWindowDemo, InsideTheSearchFieldsDelSpaceAndLettersAreEditingKeys)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    auto hasKey = [](QAction *action, Qt::Key key) {
        return action->shortcuts().contains(QKeySequence(key));
    };
    // Both keys start out as shortcuts, while the grid has the focus.
    ASSERT_TRUE(hasKey(w.actDelete, Qt::Key_Delete));
    ASSERT_TRUE(hasKey(w.actFind, Qt::Key_Space));

    QLineEdit *lastName = w.fraJLSearch->edtInmLastName;
    lastName->setFocus();
    // Events are processed so the change of focus is handled before the shortcuts are checked.
    QApplication::processEvents();
    EXPECT_TRUE(w.InSearchArea());
    EXPECT_FALSE(hasKey(w.actDelete, Qt::Key_Delete));
    EXPECT_FALSE(hasKey(w.actFind, Qt::Key_Space));
    // The typed letters reach the field uppercased. A and T do not touch the time window.
    QTest::keyClicks(lastName, "at a");
    EXPECT_EQ(lastName->text(), "AT A");
    EXPECT_EQ(w.rgLastActivityXTime->ItemIndex(), 0);

    // Once the focus leaves the search area, Del and Space are shortcuts again.
    w.grdJailLog->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(w.InSearchArea());
    EXPECT_TRUE(hasKey(w.actDelete, Qt::Key_Delete));
    EXPECT_TRUE(hasKey(w.actFind, Qt::Key_Space));
}

TEST_F(MainWindowDemo, CommandKeysReachTheirCommandsDespiteTheToolbarCaptions)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    w.grdJailLog->setFocus();
    // The menus show Ins, Del and Space.
    EXPECT_EQ(w.actNew->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(w.actDelete->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(w.actFind->shortcut(), QKeySequence(Qt::Key_Space));

    // The search bar is hidden first, so that Alt+F has something to show.
    w.miHideSearchBar->trigger();
    ASSERT_FALSE(w.SearchBarVisible());
    QTest::keyClick(w.grdJailLog, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(w.SearchBarVisible());

    // The No answer is queued before Alt+X asks its question, so the window stays open.
    ui.answerButton(Button::No);
    w.grdJailLog->setFocus();
    QTest::keyClick(w.grdJailLog, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(ui.texts(), QStringList{"Are you sure you want to exit?"});
}

TEST_F(MainWindowDemo, BarsFollowTheirMenuItems)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    EXPECT_TRUE(w.SearchBarVisible());
    // Hiding collapses the splitter's first pane to zero and flips the menu text.
    w.miHideSearchBar->trigger();
    EXPECT_FALSE(w.SearchBarVisible());
    EXPECT_EQ(w.miHideSearchBar->text(), "Show &Search Bar");
    EXPECT_EQ(w.SplitSearchBar->sizes().value(0), 0);
    // Find opens it again.
    w.actFind->trigger();
    EXPECT_TRUE(w.SearchBarVisible());
    EXPECT_EQ(w.miHideSearchBar->text(), "Hide &Search Bar");
    EXPECT_GT(w.SplitSearchBar->sizes().value(0), 0);

    // The saved searches sit in the second pane of their splitter.
    w.miHideSavedSearches->trigger();
    EXPECT_EQ(w.miHideSavedSearches->text(), "Show Saved Sea&rches");
    EXPECT_EQ(w.SplitSavedSearches->sizes().value(1), 0);
    w.miHideToolbar->trigger();
    EXPECT_TRUE(w.pnlToolbar->isHidden());
    EXPECT_EQ(w.miHideToolbar->text(), "Show &Toolbar");
}

// --- what the views show --------------------------------------------------------------

TEST_F(MainWindowDemo, TimeWindowsAtTheirEdgesAndTheSupervisorLogOfTheWholeFacility)
{
    // The modules exist before the entries are written, so the window reads them on its first
    // query.
    makeModules();
    // With the default 24-hour window, the 23-hour entry is inside it and the 25-hour entry is
    // outside.
    addEntry("EDGE-23H", 23 * 60);
    addEntry("EDGE-25H", 25 * 60);
    // Two supervisor entries in different dorms. The activity view must never show them.
    addEntry("SUP-A", 60, "A-POD", true);
    addEntry("SUP-B", 60, "B-POD", true);
    addEntry("OTHER-DORM", 60, "B-POD");
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();

    QStringList activity = column(jailLog->qryJailLog(), "JAILLOGNO");
    EXPECT_TRUE(activity.contains("EDGE-23H"));
    EXPECT_FALSE(activity.contains("EDGE-25H"));
    EXPECT_FALSE(activity.contains("OTHER-DORM"));
    EXPECT_FALSE(activity.contains("SUP-A"));

    w.rgLastActivityXTime->setItemIndex(1);  // 48 Hrs
    activity = column(jailLog->qryJailLog(), "JAILLOGNO");
    EXPECT_TRUE(activity.contains("EDGE-23H"));
    EXPECT_TRUE(activity.contains("EDGE-25H"));

    // The supervisor log covers the whole facility, so both pods' entries appear in it.
    const QStringList supervisor = column(jailLog->qrySupervisorLog(), "JAILLOGNO");
    EXPECT_TRUE(supervisor.contains("SUP-A"));
    EXPECT_TRUE(supervisor.contains("SUP-B"));
    EXPECT_FALSE(supervisor.contains("EDGE-23H"));

    // "All" is limited to the search's 1000 rows.
    w.rgLastActivityXTime->setItemIndex(jl::jaillog::AllTimeItem);
    // Under All, the filter keeps only the dorm and facility conditions. The row count is capped
    // by the search's results limit.
    EXPECT_EQ(jailLog->qryJailLog().macroByName("UserFilter"),
              " AND DOORMSCODE = 'A-POD' AND FACICODE = 'MAIN'");
    EXPECT_LE(jailLog->qryJailLog().recordCount(), w.fraJLSearch->FilterList().ResultsLimit());
}

TEST_F(MainWindowDemo, RefreshKeepsTheSortOrderAndTheCurrentRow)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    TQvMSQuery &view = jailLog->qryJailLog();
    // The activity view is sorted on the officer column before the current row is chosen.
    w.GridSorter->SetSortOrder("OFFICER", false);
    ASSERT_GE(view.recordCount(), 6);
    // column() walks every row but puts back the record number, so the row chosen here stays
    // current.
    view.setRecNo(5);
    const QString key = view.fieldByName("UNIQUEKEY").asString();
    const QStringList order = column(view, "JAILLOGNO");

    w.tmrActivityLogTimer();  // the minute refresh
    EXPECT_EQ(view.fieldByName("UNIQUEKEY").asString(), key);
    EXPECT_EQ(column(view, "JAILLOGNO"), order);

    w.ShowLast24hrOrAll(false);  // the refresh that runs the search
    // The searching refresh also keeps the current row and the order of the rows.
    EXPECT_EQ(view.fieldByName("UNIQUEKEY").asString(), key);
    EXPECT_EQ(column(view, "JAILLOGNO"), order);
    // The sort menu still marks item 3 after the searching refresh.
    EXPECT_EQ(w.pmSort->checkedItem(), w.pmSort->item(3));
}

TEST_F(MainWindowDemo, SearchWithoutResultOffersToWidenStepByStep)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    // Queued answers are used in order, one for each question.
    ui.answerButton(Button::Yes);  // 24 Hrs -> 48 Hrs
    ui.answerButton(Button::No);   // 48 Hrs: stop
    QTest::keyClicks(w.fraJLSearch->edtInmLastName, "NOSUCHNAME");
    w.fraJLSearch->Search();

    const QStringList asked = ui.texts();
    // The first No stops the widening at 48 hours, so exactly two questions are recorded.
    ASSERT_EQ(asked.size(), 2) << asked.join('\n').toStdString();
    EXPECT_EQ(asked.at(0),
              "Match not found for the search criteria.\r\n\r\nNOTE: You are currently looking "
              "at the last 24 Hrs ( Default ) of the Log Entries. \r\n\r\nSelect Yes to search "
              "against the next highest group, All to search all records or No to cancel.");
    EXPECT_TRUE(asked.at(1).contains("the last 48 Hrs of the Log Entries."));
    EXPECT_EQ(w.rgLastActivityXTime->ItemIndex(), 1);

    // All: no further question.
    ui.answerButton(Button::All);
    w.fraJLSearch->Search();
    EXPECT_EQ(w.rgLastActivityXTime->ItemIndex(), jl::jaillog::AllTimeItem);
    EXPECT_EQ(ui.texts().size(), 3);
    w.fraJLSearch->Search();
    EXPECT_EQ(ui.texts().size(), 3);
    EXPECT_TRUE(jailLog->qryJailLog().isEmpty());
}

TEST_F(MainWindowDemo, SupervisorSearchRunsAgainstTheSupervisorLog)
{
    makeModules();
    // The PERNO of a demo employee is looked up by last name, so both new entries are tied to a
    // real employee.
    const QString perNo =
        scalar("SELECT PERNO FROM EMPMAST WHERE NAME LIKE 'NGUYEN%'").toString();
    ASSERT_FALSE(perNo.isEmpty());
    // The same officer writes one supervisor entry in B-POD and one activity entry in A-POD.
    addEntry("SUP-NGUYEN", 30, "B-POD", true, "NGUYEN, LINDA M", perNo);
    addEntry("ACT-NGUYEN", 30, "A-POD", false, "NGUYEN, LINDA M", perNo);
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    // The checkbox switches the search frame over to the supervisor view.
    w.chkSupervisorSearch->click();
    EXPECT_EQ(w.fraJLSearch->DataSet(), &jailLog->qrySupervisorLog());
    // Tab 1 of the search holds the officer name fields.
    w.fraJLSearch->pcSearch->setCurrentIndex(1);  // officer name
    QTest::keyClicks(w.fraJLSearch->edtOffLastName, "NGUYEN");
    w.fraJLSearch->Search();
    const QStringList found = column(jailLog->qrySupervisorLog(), "JAILLOGNO");
    EXPECT_TRUE(found.contains("SUP-NGUYEN"));
    EXPECT_FALSE(found.contains("ACT-NGUYEN"));
    // Every row found belongs to that officer's PERNO.
    for (const QString &perNoFound : column(jailLog->qrySupervisorLog(), "PERNO"))
        EXPECT_EQ(perNoFound, perNo);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

TEST_F(MainWindowDemo, SupervisorAllIsLimitedLikeTheActivityView)
{
    makeModules();
    {
        // All the entries are written in one transaction, which is committed before the window
        // opens.
        TransactionScope transaction(jailLog->dbJail());
        for (int i = 0; i <= jl::jaillog::LogViewRowLimit; ++i)
            addEntry(QStringLiteral("SUP-%1").arg(i), 60 * 24 * 30 + i, "B-POD", true);
        transaction.commit();
    }
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    w.setActivePage(TLogPage::Supervisor);
    // Earlier messages are cleared, so only the message from switching to All is compared.
    ui.clear();
    w.rgLastSupervisorXTime->setItemIndex(jl::jaillog::AllTimeItem);
    // Switching to All returns exactly the limit and reports the cut with this message.
    EXPECT_EQ(jailLog->qrySupervisorLog().recordCount(), jl::jaillog::LogViewRowLimit);
    EXPECT_EQ(ui.texts(), QStringList{"Requested search was limited to the first 1000 matches."
                                      "\r\n\t     Please be more specific."});
}

TEST_F(MainWindowDemo, WithTheSupervisorSearchTheActivityPageStillRefreshesItsView)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    // The search is now routed to the supervisor view.
    w.chkSupervisorSearch->click();
    ASSERT_EQ(w.fraJLSearch->DataSet(), &jailLog->qrySupervisorLog());
    // The new entry is a minute old and is not a supervisor entry.
    addEntry("NEW-ACTIVITY", 1);
    // The refresh still requeries the activity view. The new entry shows there and not in the
    // supervisor view.
    w.ShowLast24hrOrAll(false);
    EXPECT_TRUE(column(jailLog->qryJailLog(), "JAILLOGNO").contains("NEW-ACTIVITY"));
    EXPECT_FALSE(column(jailLog->qrySupervisorLog(), "JAILLOGNO").contains("NEW-ACTIVITY"));
}

TEST_F(MainWindowDemo, SearchKeysWorkAnywhereInTheWindowAndF9SavesTheSearch)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    w.activateWindow();
    QTest::keyClicks(w.fraJLSearch->edtInmLastName, "NOSUCHNAME");
    w.grdJailLog->setFocus();
    // No refuses the offer to widen, so the search stays empty.
    ui.answerButton(Button::No);
    // F8 and F10 pressed on the grid still run and clear the search in the frame.
    QTest::keyClick(w.grdJailLog, Qt::Key_F8);
    EXPECT_TRUE(jailLog->qryJailLog().isEmpty()) << "F8 from the grid searched";
    QTest::keyClick(w.grdJailLog, Qt::Key_F10);
    EXPECT_TRUE(w.fraJLSearch->edtInmLastName->text().isEmpty()) << "F10 from the grid cleared";

    EXPECT_TRUE(w.fraJLSearch->actSave->isEnabled());
    EXPECT_TRUE(w.fraJLSearch->btnSave->isEnabled());
    // The saved searches are hidden first, so F9 must show them again.
    w.SetSavedSearchesVisible(false);
    QTest::keyClicks(w.fraJLSearch->edtInmLastName, "SMI");
    w.grdJailLog->setFocus();
    QTest::keyClick(w.grdJailLog, Qt::Key_F9);
    EXPECT_TRUE(w.SavedSearchesVisible()) << "the new search is named where it shows";
    ASSERT_EQ(w.fraSavedSearches->lvSavedSearches->count(), 1);
    EXPECT_EQ(w.fraSavedSearches->lvSavedSearches->item(0)->text(), "Search 1");
    // The saved search is stored in the access database under the supervisor's PERNO.
    EXPECT_EQ(QueryValue(access->dbEmpMast(),
                         "SELECT COUNT(*) FROM SavedSearches WHERE SearchName = 'Search 1' "
                         "AND PerNo = :P",
                         {access->GetLoginPERNO(kSupervisor)})
                  .toInt(),
              1);
}

TEST_F(MainWindowDemo, ASearchValueNoSearchCanTakeIsToldPlainly)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    const QStringList before = column(jailLog->qryJailLog(), "JAILLOGNO");
    QString page;
    // The loop runs MaxLineBreaks + 1 times, giving one more line break than allowed.
    for (int i = 0; i <= jl::search::MaxLineBreaks; ++i)
        page += "LINE\n";
    // Both values, the overlong page and a NUL character, must each give one error and leave the
    // view as it was.
    for (const QString &typed : {page, QString("A") + QChar(0) + "B"}) {
        ui.clear();
        w.fraJLSearch->edtInmLastName->setText(typed);
        w.fraJLSearch->Search();
        ASSERT_EQ(ui.prompts().size(), 1);
        EXPECT_EQ(ui.prompts().first().messageKind, UserInteraction::MessageKind::Error);
        EXPECT_EQ(column(jailLog->qryJailLog(), "JAILLOGNO"), before);
    }
}

TEST_F(MainWindowDemo, StatusBarShowsTheWholeHeadCount)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    QLabel &dorm = *w.barPanels.at(4);
    ASSERT_TRUE(dorm.text().contains("/ Head Count [ "));
    // The dorm panel is wide enough for its whole text.
    EXPECT_GE(dorm.contentsRect().width(), dorm.fontMetrics().horizontalAdvance(dorm.text()))
        << dorm.text().toStdString();
    // The window stays 1024 by 768, so the panel did not widen it.
    EXPECT_EQ(w.size(), QSize(1024, 768));
}

TEST_F(MainWindowDemo, WatchListShowsTheDormsOpenWatchesAndExpandsForAMinute)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    QTest::keyClick(w.grdJailLog->window(), Qt::Key_F3);
    TQvMSQuery &watches = jailLog->qryJBWatchLog();
    // Counts the watches in A-POD of MAIN that are neither complete nor suspended. The watch list
    // must show exactly these.
    const int open = scalar("SELECT COUNT(*) FROM JBWatchLog w JOIN JailBook b ON "
                            "w.BookNo = b.BookNo JOIN CfgCell c ON b.CellKey = c.CellKey WHERE "
                            "w.Complete = 0 AND w.Suspend = 0 AND c.DormCode = 'A-POD' AND "
                            "c.FacilityId = 'MAIN'")
                         .toInt();
    ASSERT_GT(open, 0);
    EXPECT_EQ(watches.recordCount(), open);
    auto *model = w.grdWatchLog->gridModel();
    int row = -1;
    // The first watch whose hasLogs value allows expanding is used.
    for (int r = 0; r < model->rowCount() && row < 0; ++r) {
        if (CanExpand(model->rowValue(r, "hasLogs")))
            row = r;
    }
    ASSERT_GE(row, 0);
    const QString key = model->rowValue(row, "UniqueKey").toString();
    // Expanding loads the detail query for this watch's key and starts the timer that closes the
    // details again.
    ASSERT_TRUE(w.grdWatchLog->toggleExpand(row));
    EXPECT_TRUE(jailLog->qryJailWatchRef().active());
    EXPECT_EQ(jailLog->qryJailWatchRef().paramByName("WatchLogFKey").value().toString(), key);
    EXPECT_TRUE(w.tmrCloseWatchDetails.isActive());
    for (const QString &entry : column(jailLog->qryJailWatchRef(), "WatchLogFKey"))
        EXPECT_EQ(entry, key);

    // While expanded the 30-second requery leaves the list alone.
    for (int tick = 0; tick < 30; ++tick)
        w.tmrBlinkWatchDueTimer();
    EXPECT_EQ(w.grdWatchLog->expandedRow(), row);

    // The close handler collapses the row, closes the detail query and stops its own timer.
    w.tmrCloseWatchDetailsTimer();
    EXPECT_EQ(w.grdWatchLog->expandedRow(), -1);
    EXPECT_FALSE(jailLog->qryJailWatchRef().active());
    EXPECT_FALSE(w.tmrCloseWatchDetails.isActive());
}

TEST_F(MainWindowDemo, WatchListIsRequeriedEveryThirtySeconds)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    TQvMSQuery &watches = jailLog->qryJBWatchLog();
    const int before = watches.recordCount();
    // The current watch is completed directly in the database. The list only shows this once it is
    // requeried.
    jailLog->dbJail().execSql("UPDATE JBWatchLog SET Complete = 1 WHERE UniqueKey = :KEY",
                              {{"KEY", watches.fieldByName("UniqueKey").value()}});
    // Ticks 1 through 29 only count up, and the list keeps its old rows.
    for (int tick = 1; tick < 30; ++tick)
        w.tmrBlinkWatchDueTimer();
    EXPECT_EQ(watches.recordCount(), before);
    EXPECT_EQ(w.RefreshWatchDueCounter(), 29);
    // The thirtieth tick resets the counter to 0 and requeries the list, which drops the completed
    // watch.
    w.tmrBlinkWatchDueTimer();
    EXPECT_EQ(w.RefreshWatchDueCounter(), 0);
    EXPECT_EQ(watches.recordCount(), before - 1);
}

TEST_F(MainWindowDemo, ChangingTheDormShowsItsEntries)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    w.UpdateActions();
    ASSERT_TRUE(w.actDorm->isEnabled());
    ASSERT_TRUE(w.actFacility->isEnabled());
    // The scripted dorm dialog answers B-POD when the action shows it.
    dormChoices = QStringList{"B-POD"};
    w.actDorm->trigger();
    EXPECT_EQ(jailLog->Session().xsDOORMSCODE(), "B-POD");
    EXPECT_TRUE(w.windowTitle().contains("Dorm [ 'B-POD' - "));
    EXPECT_TRUE(w.barPanels.at(4)->text().startsWith("Dorm B-POD "));
    const QStringList dorms = column(jailLog->qryJailLog(), "DOORMSCODE");
    ASSERT_FALSE(dorms.isEmpty());
    // Every row of the refreshed view belongs to the new dorm.
    EXPECT_EQ(dorms.count("B-POD"), dorms.size());

    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();

    // A new facility whose dorm choice is cancelled: the previous facility
    // and dorm stay together, so entries are never filed under a dorm of
    // another facility.
    facilityChoices = QStringList{"ANNEX"};
    // An empty answer cancels the dorm dialog that follows the new facility.
    dormChoices = QStringList{""};
    w.actFacility->trigger();
    EXPECT_EQ(jailLog->Session().xsFACILITYCODE(), "MAIN");
    EXPECT_EQ(jailLog->Session().xsDOORMSCODE(), "B-POD");
    EXPECT_TRUE(w.windowTitle().startsWith("Jail Log For Facility [ 'MAIN' - "));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

TEST_F(MainWindowDemo, ExitAsksAndWritesTheLogOutEvent)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    // No keeps the window open, and no log-out event is written.
    ui.answerButton(Button::No);
    w.actExit->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(transLogEvents(etLogOut), 0);
    // Yes closes the window and writes exactly one log-out event.
    ui.answerButton(Button::Yes);
    w.actExit->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(transLogEvents(etLogOut), 1);
    EXPECT_EQ(ui.texts(), (QStringList{"Are you sure you want to exit?",
                                       "Are you sure you want to exit?"}));
}

// --- faults -------------------------------------------------------------------------

TEST_F(MainWindowDemo, ADatabaseThatGoesAwayIsReportedOncePerRefreshAndComesBack)
{
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    show();
    const int rows = jailLog->qryJailLog().recordCount();
    ASSERT_GT(rows, 0);

    // The connection is closed and the file is moved aside, so reopening it fails.
    jailLog->dbJail().close();
    const QString moved = paths.databaseFile + ".away";
    ASSERT_TRUE(QFile::rename(paths.databaseFile, moved));
    // Each failing refresh records one message that names the procedure it came from.
    w.tmrActivityLogTimer();
    ASSERT_EQ(ui.texts().size(), 1) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(ui.texts().at(0).endsWith(" / procedure: TfrmJailLog.tmrActivityLogTimer"));
    w.tmrActivityLogTimer();
    EXPECT_EQ(ui.texts().size(), 2);
    // The window stays usable meanwhile.
    QTest::keyClick(w.grdJailLog->window(), Qt::Key_F5);
    EXPECT_EQ(w.ActivePage(), TLogPage::Supervisor);
    QTest::keyClick(w.grdJailLog->window(), Qt::Key_F2);
    // The count is taken after the page switches, so only the refresh after the file returns is
    // checked.
    const int shown = ui.texts().size();

    ASSERT_TRUE(QFile::rename(moved, paths.databaseFile));
    // With the file back, the refresh reconnects silently and both views return with their rows.
    w.tmrActivityLogTimer();
    EXPECT_EQ(ui.texts().size(), shown) << ui.texts().join('\n').toStdString();
    EXPECT_TRUE(jailLog->qryJailLog().active());
    EXPECT_EQ(jailLog->qryJailLog().recordCount(), rows);
    EXPECT_TRUE(jailLog->qrySupervisorLog().active());
}

} // namespace

namespace {

// The help path of the settings file leads to the booking help file.
TEST_F(MainWindowDemo, HelpOpensTheBookingHelpOfTheHelpPath)
{
    QStringList opened;
    // The help viewer is replaced by a recorder. It is reset right after the menu item, so later
    // tests keep the default.
    setHelpViewer([&opened](const QString &file) { opened << file; });
    TfrmJailLog &w = open(kSupervisor, kSupervisorPassword);
    w.miHelp->trigger();
    setHelpViewer(nullptr);
    // The file expected is the booking help file in the Help folder of the installation.
    EXPECT_EQ(opened, QStringList{QDir(paths.folder).filePath("Help/Morvantel_Booking.chm")});
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

} // namespace

namespace {

// The program's own start-up on a demo installation found through the
// settings file, up to the three pages; only the dialogs are answered here.
TEST(StartupToMainWindow, BringsUpTheModulesAndTheWindowOnItsPages)
{
    TempInstallation install;
    jl::admin::DemoOptions options;
    // The demo uses the real current time, because nothing in this test stops the clocks.
    options.now = QDateTime::currentDateTime();
    const jl::admin::InstallationPaths paths = install.createDemo(options);
    // For the test's scope, the environment variable points the start-up at the demo's settings
    // file.
    const ScopedEnvironment settings("TESSARYN_INI", paths.settingsFile.toLocal8Bit());
    ScopedRecordingInteraction ui;
    ScriptedPrompts prompts;
    prompts.logins.push_back(typed(kSupervisor, kSupervisorPassword));

    // These are the program's own start-up steps. Only the step that creates the window is
    // replaced, so the window gets scripted dialogs.
    TJailLogStartupSteps steps = TJailLogStartup::ProgramSteps();
    steps.createMainWindow = [&](TJailLogStartup &startup) {
        TfrmJailLogServices services;
        services.arguments = QStringList();
        services.loginPrompts = &prompts;
        // These choices find their row directly and record nothing.
        services.chooseFacility = [](QWidget *, TQvDataSet &rows) {
            return rows.locate("FACILITYID", "MAIN");
        };
        services.chooseDorm = [](QWidget *, TQvDataSet &rows) {
            return rows.locate("DORMCODE", "A-POD");
        };
        // The splash and termination go to the start-up itself, as they do in the program.
        services.freeSplash = [&startup] { startup.FreeSplash(); };
        services.terminate = [&startup](int code) { startup.Terminate(code); };
        // The window is built from the global modules that the earlier steps created.
        return std::make_unique<TfrmJailLog>(
            TJailLogModules{*dtmAccess, *dtmSharedINI, *dtmMastCfg, *dtmJAILCFG, *dtmJailLog},
            services);
    };
    {
        TJailLogStartup startup(steps);
        // InitializeObjects runs every step. On failure the recorded texts say why.
        ASSERT_TRUE(startup.InitializeObjects()) << ui.texts().join('\n').toStdString();
        ASSERT_FALSE(startup.Terminated());
        TfrmJailLog *w = startup.MainWindow();
        ASSERT_NE(w, nullptr);
        // The start-up publishes its window in the global frmJailLog and has already freed the
        // splash.
        EXPECT_EQ(frmJailLog, w);
        EXPECT_EQ(frmSplash, nullptr);
        w->show();
        QApplication::setActiveWindow(w);
        // The three keys visit each page in turn.
        for (const auto &[key, page] : {std::pair{Qt::Key_F3, TLogPage::Watch},
                                        std::pair{Qt::Key_F5, TLogPage::Supervisor},
                                        std::pair{Qt::Key_F2, TLogPage::Activity}}) {
            QTest::keyClick(w, key);
            EXPECT_EQ(w->ActivePage(), page);
        }
        EXPECT_TRUE(dtmJailLog->qryJailLog().active());
        EXPECT_FALSE(dtmJailLog->qryJailLog().isEmpty());
        EXPECT_TRUE(dtmJailLog->qrySupervisorLog().active());
        EXPECT_TRUE(dtmJailLog->qryJBWatchLog().active());
        EXPECT_TRUE(w->barPanels.at(4)->text().startsWith("Dorm A-POD Assigned  [ "));
    }
    // Once the start-up object has gone, the window and module globals are cleared again.
    EXPECT_EQ(frmJailLog, nullptr);
    EXPECT_EQ(dtmJailLog, nullptr);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('\n').toStdString();
}

} // namespace
