// How long the main window takes to come up after the login, and to refresh
// its views, on a large installation: JL_BIG_DEMO names one made with
// `jaillog-db demo DIR --entries 1000000 --inmates 200000 --watches 5000`.

#include "mainwindow_fixture.h"

#include "admin/installation.h"
#include "gui/grid/gridpresentation.h"
#include "gui/grid/loggridmodel.h"
#include "gui/grid/loggridview.h"
#include "gui/jaillog/main/radiogroup.h"

#include <QElapsedTimer>

#include <iostream>

namespace {

class MainWindowTiming : public MainWindowDemo
{
protected:
    void SetUp() override
    {
        const QString folder = qEnvironmentVariable("JL_BIG_DEMO");
        if (folder.isEmpty())
            GTEST_SKIP() << "JL_BIG_DEMO names no large installation";
        paths = jl::admin::findInstallation(folder);
    }

    template<class Step>
    static double bestOf(int runs, Step step)
    {
        double best = 1e9;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            step();
            best = std::min(best, timer.nsecsElapsed() / 1e6);
        }
        return best;
    }
};

TEST_F(MainWindowTiming, StartUpAndRefreshOnALargeJail)
{
    makeModules();
    QElapsedTimer timer;
    timer.start();
    TfrmJailLog &w = open("DMORALES", "SHIFT-LEAD-26");
    const double created = timer.nsecsElapsed() / 1e6;
    ASSERT_FALSE(w.Terminated());
    timer.restart();
    show();
    const double shown = timer.nsecsElapsed() / 1e6;

    const double activity = bestOf(5, [&] { w.ShowLast24hrOrAll(false); });
    LogGridModel *entries = w.grdJailLog->gridModel();
    int linked = 0;
    while (linked < entries->rowCount() && !CanExpand(entries->rowValue(linked, "hasInmates")))
        ++linked;
    const double expand = linked < entries->rowCount() ? bestOf(5, [&] {
        w.grdJailLog->toggleExpand(linked);
        w.grdJailLog->collapse();
    })
                                                       : -1;
    w.setActivePage(jl::jaillog::TLogPage::Supervisor);
    const double supervisor = bestOf(5, [&] { w.ShowLast24hrOrAll(false); });
    w.setActivePage(jl::jaillog::TLogPage::Watch);
    const double watch = bestOf(5, [&] { w.ShowLast24hrOrAll(false); });
    const double minute = bestOf(5, [&] { w.tmrActivityLogTimer(); });
    w.setActivePage(jl::jaillog::TLogPage::Activity);
    w.rgLastActivityXTime->setItemIndex(jl::jaillog::AllTimeItem);
    const double all = bestOf(5, [&] { w.ShowLast24hrOrAll(false); });

    std::cout << "window creation after the login dialog (password check included): "
              << created << " ms\nfirst showing (all three views): " << shown
              << " ms\nactivity refresh through the search (24 h): " << activity
              << " ms\nexpanding an entry into its linked inmates: " << expand
              << " ms\nactivity refresh, All (1000 rows): " << all
              << " ms\nsupervisor refresh (24 h): " << supervisor
              << " ms\nwatch list refresh: " << watch
              << " ms\nminute refresh of both entry views: " << minute << " ms\n";
    EXPECT_LT(created + shown, 1000.0);
    // "All" reaches the search's limit, which the search frame says each time.
    for (const QString &text : ui.texts())
        EXPECT_TRUE(text.startsWith("Requested search was limited to the first 1000 matches."))
            << text.toStdString();
}

} // namespace
