// Pictures of the splash and the main window for a person to look at; only
// when JL_SCREENSHOT_DIR names a folder for them.

#include "mainwindow_fixture.h"

#include "gui/grid/gridpresentation.h"
#include "gui/grid/loggridmodel.h"
#include "gui/grid/loggridview.h"
#include "gui/search/filterwidgets.h"
#include "gui/search/jlsearchframe.h"
#include "gui/startup/applicationinfo.h"
#include "gui/startup/splash.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace {

QString screenshotFolder()
{
    const QString folder = qEnvironmentVariable("JL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

TEST(Screenshots, Splash)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "JL_SCREENSHOT_DIR not set";
    // The program registers what it was built with; the test stands in.
    TQvVersionInfo::registerResource(QCoreApplication::applicationFilePath(),
                                     {"Jail Log", "1.0.0", "Jail Log Workstation"});
    TfrmSplash splash;
    splash.pbarPrimary->show();
    splash.lblPrimaryCaption->show();
    splash.show();
    for (const char *step : {"Connecting To Access", "Shared Initialization",
                             "Connecting To Master Configuration"})
        splash.PrimaryStepIt(6, step);
    EXPECT_TRUE(splash.grab().save(QDir(folder).filePath("splash.png")));
    TQvVersionInfo::unregisterResource(QCoreApplication::applicationFilePath());
}

class MainWindowScreenshots : public MainWindowDemo
{
protected:
    // Expands the first row whose marker allows it.
    static void expandFirst(LogGridView *grid, const QString &marker)
    {
        LogGridModel *model = grid->gridModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (CanExpand(model->rowValue(row, marker))) {
                grid->toggleExpand(row);
                return;
            }
        }
    }

    void save(TfrmJailLog &w, const QString &name)
    {
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QDir(screenshotFolder()).filePath(name)));
    }
};

TEST_F(MainWindowScreenshots, ThePagesAndTheAdvancedSearch)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "JL_SCREENSHOT_DIR not set";
    TfrmJailLog &w = open("DMORALES", "SHIFT-LEAD-26");
    show();
    expandFirst(w.grdJailLog, "hasInmates");
    save(w, "main-activity.png");

    w.actViewWatchLog->trigger();
    expandFirst(w.grdWatchLog, "hasLogs");
    save(w, "main-watch.png");

    w.actViewSupervisorLog->trigger();
    expandFirst(w.grdSupervisorLog, "hasInmates");
    save(w, "main-supervisor.png");

    w.actViewActivityLog->trigger();
    // A name linked to an entry of the dorm's last day, so the search finds it.
    const QString name =
        scalar("SELECT b.LName FROM JailBook b, JL_JB_XRef x, JBLOG l WHERE b.BookNo = x.BookNo "
               "AND x.JAILOGNO = l.JAILLOGNO AND l.DOORMSCODE = 'A-POD' AND l.WatchLogFKey = '' "
               "ORDER BY l.EntryDateTime DESC")
            .toString();
    w.fraJLSearch->ckAdvancedSearchEnabled->click();
    QTest::keyClicks(w.fraJLSearch->edtInmLastName, name.left(3));
    w.fraJLSearch->pcSearch->setCurrentIndex(3);  // occurrence: the log code
    w.fraJLSearch->ckHighPriorityEntry->click();
    w.fraJLSearch->Search();
    save(w, "main-advanced-search.png");
}

} // namespace
