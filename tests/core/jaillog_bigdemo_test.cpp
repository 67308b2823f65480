// Refresh times of the log views on a large generated jail. Skipped unless
// JL_BIG_DEMO names an installation made with
//   jaillog-db demo DIR --entries 1000000 --inmates 200000 --watches 5000
// The best of several runs is held against the budgets; the times are printed.

#include "core/jaillog/data/dmjaillog.h"
#include "core/ui/recordinginteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/routines/datasetroutines.h"
#include "db/settings/qvconfiginfo.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const QString kWindow = " AND (dbo.JustTheDate(DATE) + dbo.JustTheTime(TIME)) >= GETDATE() - ";

struct Timing
{
    double firstPageMs = 1e9;   // the refresh as the grid sees it
    double allRowsMs = 1e9;     // every row fetched
    int rows = 0;
};

Timing measure(TQvMSQuery &view, int runs = 7)
{
    Timing t;
    view.open();  // warm the page cache and the statement cache
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        RefreshKeepingRow(view);
        t.firstPageMs = std::min(t.firstPageMs, clock.nsecsElapsed() / 1e6);
        clock.restart();
        view.close();
        view.open();
        t.rows = view.recordCount();
        t.allRowsMs = std::min(t.allRowsMs, clock.nsecsElapsed() / 1e6);
    }
    return t;
}

class BigDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = qEnvironmentVariable("JL_BIG_DEMO");
        if (folder.isEmpty())
            GTEST_SKIP() << "JL_BIG_DEMO names no large demo installation";
        auto config = TQvConfigInfo::forSettingsFile(QDir(folder).filePath("Tessaryn.Cfg/Tessaryn.ini"));
        TdtmJailLogServices services;
        services.sharedInteger = [](const QString &, const QString &, int d) { return d; };
        services.loginPerNo = [](const QString &) { return QString(); };
        module = std::make_unique<TdtmJailLog>(std::move(config), services);
    }

    void report(const char *name, const Timing &t, double budgetMs)
    {
        std::printf("  %-34s refresh %7.2f ms   all %6d rows %8.2f ms\n", name, t.firstPageMs,
                    t.rows, t.allRowsMs);
        EXPECT_LT(t.firstPageMs, budgetMs) << name;
    }

    ScopedRecordingInteraction prompts;
    std::unique_ptr<TdtmJailLog> module;
};

TEST_F(BigDemo, LogViewRefreshTimes)
{
    const QString dorm = " AND DOORMSCODE = 'A-POD' AND FACICODE = 'MAIN'";
    TQvMSQuery &activity = module->qryJailLog();
    QStringList lines = activity.sql();
    lines[0].replace("SELECT ", "SELECT TOP 1000 ");  // as the search frame opens it
    activity.setSQL(lines);
    for (const char *days : {"1", "2", "7", "14", ""}) {
        activity.close();
        activity.setMacro("UserFilter", dorm + (*days ? kWindow + days : QString()));
        report(qPrintable(QString("activity, window %1").arg(*days ? days : "All")),
               measure(activity), 25);
    }

    TQvMSQuery &supervisor = module->qrySupervisorLog();
    for (const char *days : {"1", "2", "7", "14", ""}) {
        supervisor.close();
        supervisor.setMacro("UserFilter", " AND FACICODE = 'MAIN'"
                                              + (*days ? kWindow + days : QString()));
        report(qPrintable(QString("supervisor, window %1").arg(*days ? days : "All")),
               measure(supervisor), 25);
    }

    TQvMSQuery &watches = module->qryJBWatchLog();
    for (const char *dormCode : {"A-POD", "B-POD", "MED"}) {
        watches.close();
        watches.setMacro("UserFilter", QString(" AND cd.DormCode = '%1' AND b.FaciCode = 'MAIN'")
                                           .arg(dormCode));
        report(qPrintable(QString("watch list %1").arg(dormCode)), measure(watches), 10);
    }

    watches.setMacro("UserFilter", " AND cd.DormCode = 'A-POD' AND b.FaciCode = 'MAIN'");
    watches.open();
    ASSERT_FALSE(watches.isEmpty());
    TQvMSQuery &entries = module->qryJailWatchRef();
    entries.paramByName("WatchLogFKey").setAsString(
        watches.fieldByName("UniqueKey").asString());
    for (const char *days : {".5", ""}) {
        entries.close();
        entries.setMacro("UserFilter", *days ? kWindow + days : QString());
        report(qPrintable(QString("watch entries, window %1").arg(*days ? days : "All")),
               measure(entries), 25);
    }
}

} // namespace
