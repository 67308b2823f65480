// Timings of the database layer on a generated jail. Point JL_BENCH_INSTALL at
// an installation made with `jaillog-db demo DIR --entries 1000000 --inmates
// 200000 --watches 5000`; without it a default-size demo is made in /tmp.

#include "admin/installation.h"
#include "db/connection/databasebackend.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dialect/sqlitedialect.h"
#include "db/settings/qvconfiginfo.h"
#include "support/corpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
const char *const kWatchList = "jail log: open watches of the dorm";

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
    QSqlQuery q(jail().db.backend().database());
    q.setForwardOnly(true);
    q.prepare(sql);
    int rows = 0;
    for (auto _ : state) {
        q.exec();
        rows = 0;
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        q.finish();
    }
    state.counters["rows"] = rows;
}

BENCHMARK_CAPTURE(viewThroughDataSet, activity24h, kActivity24h)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewDirect, activity24h, kActivity24h)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewThroughDataSet, activityAll, kActivityAll)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewDirect, activityAll, kActivityAll)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewThroughDataSet, watchList, kWatchList)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(viewDirect, watchList, kWatchList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
