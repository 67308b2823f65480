// Timings of the database layer on a generated jail. Point JL_BENCH_INSTALL at
// an installation made with `jaillog-db demo DIR --entries 1000000 --inmates
// 200000 --watches 5000`; without it a default-size demo is made in /tmp.
// Exits with status 1 when a budget is missed.

#include "admin/installation.h"
#include "core/jaillog/data/jaillogstatements.h"
#include "core/jaillog/main/logviewfilter.h"
#include "db/backends/sqlite/sqlitebackend.h"
#include "db/connection/databasebackend.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dialect/sqlitedialect.h"
#include "db/platform.h"
#include "db/routines/datasetroutines.h"
#include "db/settings/qvconfiginfo.h"
#include "support/corpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct BenchJail
{
    BenchJail()
    {
        QString folder = qEnvironmentVariable("JL_BENCH_INSTALL");
        if (folder.isEmpty()) {
            temp = std::make_unique<QTemporaryDir>();
            folder = temp->filePath("jail");
            jl::admin::createDemoInstallation(folder, {});
        }
        config = TQvConfigInfo::forSettingsFile(QDir(folder).filePath("Tessaryn.Cfg/Tessaryn.ini"));
        db.setQvConfigInfo(config.get());
        db.setProgramName("JAIL");
        db.open();
        for (const CorpusStatement &s : loadCorpus())
            corpus.insert(s.name, s.tsql);
    }

    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<TQvConfigInfo> config;
    TQvSQLDatabase db;
    QHash<QString, QString> corpus;
};

BenchJail &jail()
{
    static BenchJail j;
    return j;
}

const char *const kActivity24h =
    "jail log: activity view, 24 hours, through the search frame without search fields";
const char *const kActivityAll =
    "jail log: activity view, all entries, sorted by officer, with no search result";
void BM_Translate(benchmark::State &state)
{
    const QString sql = jail().corpus.value(kActivity24h);
    const SqliteDialect dialect;
    for (auto _ : state)
        benchmark::DoNotOptimize(dialect.translate(sql));
}
BENCHMARK(BM_Translate)->Unit(benchmark::kMicrosecond);

// A log view through the dataset: run, fetch every row, close.
void viewThroughDataSet(benchmark::State &state, const char *name)
{
    auto q = jail().db.CreateDataSet();
    q->setSQLText(jail().corpus.value(name));
    int rows = 0;
    for (auto _ : state) {
        q->open();
        rows = q->recordCount();
        q->close();
    }
    state.counters["rows"] = rows;
}

// The same statement run directly on the engine, for comparison.
void viewDirect(benchmark::State &state, const char *name)
{
    const QString sql = jail().db.translate(jail().corpus.value(name)).last();
    int rows = 0;
    for (auto _ : state) {
        const auto q = jail().db.backend().prepare(sql);
        q->run();
        rows = 0;
        while (q->next()) {
            for (int i = 0; i < q->columnCount(); ++i)
                benchmark::DoNotOptimize(q->value(i));
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}

BENCHMARK_CAPTURE(viewThroughDataSet, activity24h, kActivity24h)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewDirect, activity24h, kActivity24h)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewThroughDataSet, activityAll, kActivityAll)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewDirect, activityAll, kActivityAll)->Unit(benchmark::kMillisecond);
// Milliseconds of every pass of the timed benchmarks, by benchmark.
std::map<std::string, std::vector<double>> &passes()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// The dorm with the most open watches: the longest list an officer can have.
QString busiestDormFilter()
{
    const auto q = jail().db.backend().prepare(
        "SELECT b.FACICODE, cc.DORMCODE, COUNT(*) FROM JBWatchLog w "
        "JOIN JAILBOOK b ON w.BookNo = b.BOOKNO JOIN CFGCELL cc ON b.CELLKEY = cc.CELLKEY "
        "WHERE w.Complete = 0 AND w.Suspend = 0 GROUP BY 1, 2 ORDER BY 3 DESC LIMIT 1");
    q->run();
    if (!q->next())
        return jl::jaillog::WatchListUserFilter("MAIN", "A-POD");
    return jl::jaillog::WatchListUserFilter(q->text(0), q->text(1));
}

const QString &watchListFilter()
{
    static const QString filter = busiestDormFilter();
    return filter;
}

const char *const kWatchListProgram = "WatchListRequery/throughProgram";
const char *const kWatchListEngine = "WatchListRequery/engineDirect";

// The watch list as the main window requeries it: the module's statement and
// filter in a dataset, refreshed keeping the current row, every row fetched.
void WatchListRequeryThroughProgram(benchmark::State &state)
{
    TQvMSQuery q;
    q.setConnection(&jail().db);
    q.setSQL(jl::jaillog::WatchListStatement());
    q.setMacro("UserFilter", watchListFilter());
    q.open();
    std::vector<double> &times = passes()[kWatchListProgram];
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        RefreshKeepingRow(q);
        rows = q.recordCount();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["rows"] = rows;
    state.counters["median_ms"] = median(times);
}
BENCHMARK(WatchListRequeryThroughProgram)->Name(kWatchListProgram)->Unit(benchmark::kMillisecond);

// The same statement, translated as the layer does, run on the engine through
// its C library with every value read as text.
void WatchListRequeryEngineDirect(benchmark::State &state)
{
    TQvMSQuery q;
    q.setSQL(jl::jaillog::WatchListStatement());
    q.setMacro("UserFilter", watchListFilter());
    const QByteArray sql = jail().db.translate(q.finalSQL()).last().toUtf8();
    sqlite3 *db = dynamic_cast<SqliteBackend &>(jail().db.backend()).handle();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    std::vector<double> &times = passes()[kWatchListEngine];
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
            ++rows;
        }
        sqlite3_reset(stmt);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    sqlite3_finalize(stmt);
    state.counters["rows"] = rows;
    state.counters["median_ms"] = median(times);
}
BENCHMARK(WatchListRequeryEngineDirect)->Name(kWatchListEngine)->Unit(benchmark::kMillisecond);

constexpr double kWatchListBudgetMs = 10;
constexpr double kProgramToEngineRatio = 1.3;

// The watch list's budget, on the medians of the passes that ran; false when
// one is missed.
bool watchListWithinBudget()
{
    const auto program = passes().find(kWatchListProgram);
    const auto engine = passes().find(kWatchListEngine);
    bool met = true;
    auto check = [&](const char *what, double ms) {
        const bool ok = ms < kWatchListBudgetMs;
        std::printf("watch list requery %s: median %.2f ms (budget < %.0f ms)%s\n", what, ms,
                    kWatchListBudgetMs, ok ? "" : " MISSED");
        met = met && ok;
    };
    if (program != passes().end())
        check("through the program", median(program->second));
    if (engine != passes().end())
        check("engine direct", median(engine->second));
    if (program != passes().end() && engine != passes().end()) {
        const double ratio = median(program->second) / median(engine->second);
        const bool ok = ratio <= kProgramToEngineRatio;
        std::printf("watch list requery program/engine: %.2fx (budget <= %.1fx)%s\n", ratio,
                    kProgramToEngineRatio, ok ? "" : " MISSED");
        met = met && ok;
    }
    if (program != passes().end() || engine != passes().end())
        std::printf("  on %s%s\n", qPrintable(jail().db.connectString().section(';', 1, 1)),
                    qPrintable(watchListFilter()));
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    jl::platform::readTimeZoneOnce();  // as the program does
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return watchListWithinBudget() ? 0 : 1;
}
