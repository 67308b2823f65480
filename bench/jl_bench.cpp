// The program's database layer against the engine alone, on the statements
// the jail log's modules run. JL_BENCH_INSTALL names an installation (the
// folder holding Tessaryn.Cfg/Tessaryn.ini); without it a default-size demo is
// made in a temporary folder. Prints each statement's medians, ratio and
// budget, the resident memory with the three views open and the peak RSS, and
// exits with status 1 when a budget is missed. See bench/README.md.

#include "enginedirect.h"

#include "admin/installation.h"
#include "admin/schemabuilder.h"
#include "core/jaillog/data/jaillogstatements.h"
#include "core/jaillog/main/logviewfilter.h"
#include "core/search/jaillogfilterset.h"
#include "core/search_jaillog_controls.h"
#include "core/suite/suitemodule.h"
#include "db/backends/sqlite/sqliteconnection.h"
#include "db/connection/databasebackend.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dialect/sqltext.h"
#include "db/platform.h"
#include "db/settings/connectionstring.h"
#include "db/settings/qvconfiginfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// More rows than a log grid shows on the tallest screen.
constexpr int kShownRows = 60;

using jl::bench::EngineConnection;
using jl::bench::EngineStatement;
using jl::jaillog::TLogPage;

constexpr const char *kInstallVariable = "JL_BENCH_INSTALL";
constexpr const char *kResidentViewsArgument = "--resident-views";
// Timed passes of each side, per statement and mode.
constexpr int kPasses = 15;
constexpr double kRatioBudget = 1.3;
constexpr double kResidentBudgetMb = 200;
constexpr int kDayItem = 0; // the first radio item: 24 hours, half a day on the watch page

// The installation measured, and the officer's place in it: the busiest dorm.
struct Jail
{
    Jail()
    {
        folder = qEnvironmentVariable(kInstallVariable);
        if (folder.isEmpty()) {
            temp = std::make_unique<QTemporaryDir>();
            folder = temp->filePath(QStringLiteral("jail"));
            std::fprintf(stderr, "%s not set: a default-size demo in %s\n", kInstallVariable,
                         qPrintable(folder));
            jl::admin::createDemoInstallation(folder, {});
        }
        config = TQvConfigInfo::forSettingsFile(
            QDir(folder).filePath(QStringLiteral("Tessaryn.Cfg/Tessaryn.ini")));
        const auto probe
            = jl::suite::makeConnection(QStringLiteral("dbJail"), QStringLiteral("JAIL"), *config,
                                        QStringLiteral("SQLOLEDB.1"));
        connectionString = probe->connectString();
        probe->setLoginPrompt(false);
        probe->open();
        location = probe->backend().location();
        refuseAnOlderSchema();
        // The program's own statements find the officer's place, on any engine.
        const auto first = [&](const QString &tsql, const QVariantHash &params = {}) {
            TQvMSQuery q;
            q.setConnection(probe.get());
            q.setSQLText(tsql);
            for (auto it = params.begin(); it != params.end(); ++it)
                q.paramByName(it.key()).setValue(it.value());
            q.open();
            return q.isEmpty()
                       ? QVariantList()
                       : QVariantList{q.fields(0).value(),
                                      q.fieldCount() > 1 ? q.fields(1).value() : QVariant()};
        };
        // On the embedded engine GETDATE() answers the newest entry's moment on
        // both sides, so that the 24-hour windows hold a working day's entries
        // on any demo; a server answers its own time.
        const QVariantList newest = first(
            QStringLiteral("SELECT TOP 1 EntryDateTime FROM JBLOG ORDER BY EntryDateTime DESC"));
        now = newest.isEmpty() || newest.first().isNull() ? QDateTime::currentDateTime()
                                                          : newest.first().toDateTime().addSecs(60);
        clock = [moment = now] { return moment; };
        const QVariantList busiest = first(QStringLiteral(
            "SELECT TOP 1 b.FACICODE, cc.DORMCODE FROM JBWatchLog w "
            "JOIN JAILBOOK b ON w.BookNo = b.BOOKNO JOIN CFGCELL cc ON b.CELLKEY = cc.CELLKEY "
            "WHERE w.Complete = 0 AND w.Suspend = 0 GROUP BY b.FACICODE, cc.DORMCODE "
            "ORDER BY COUNT(*) DESC"));
        if (!busiest.isEmpty()) {
            facility = busiest.at(0).toString();
            dorm = busiest.at(1).toString();
        } else {
            facility = first(QStringLiteral("SELECT TOP 1 FACICODE FROM JBLOG GROUP BY "
                                            "FACICODE ORDER BY COUNT(*) DESC"))
                           .value(0)
                           .toString();
            dorm = first(QStringLiteral("SELECT TOP 1 DOORMSCODE FROM JBLOG WHERE FACICODE = "
                                        ":Facility GROUP BY DOORMSCODE ORDER BY COUNT(*) DESC"),
                         {{QStringLiteral("Facility"), facility}})
                       .value(0)
                       .toString();
        }
        // The dorm's open watch with the most checks.
        watchKey = first(QStringLiteral(
                             "SELECT TOP 1 w.UniqueKey FROM JBWatchLog w JOIN JAILBOOK b ON "
                             "w.BookNo = b.BOOKNO JOIN CFGCELL cc ON b.CELLKEY = cc.CELLKEY "
                             "WHERE w.Complete = 0 AND w.Suspend = 0 AND b.FACICODE = :Facility "
                             "AND cc.DORMCODE = :Dorm ORDER BY (SELECT COUNT(*) FROM JBLOG e "
                             "WHERE e.WatchLogFKey = w.UniqueKey AND e.WatchLogFKey <> '') DESC"),
                         {{QStringLiteral("Facility"), facility}, {QStringLiteral("Dorm"), dorm}})
                       .value(0)
                       .toString();
    }

    std::unique_ptr<QTemporaryDir> temp;
    QString folder;
    std::unique_ptr<TQvConfigInfo> config;
    QString connectionString;
    QString location; // the file or the server, never a password

    // A demo made by an older build lacks the indexes newer statements use;
    // its figures would measure that, not the program.
    void refuseAnOlderSchema() const
    {
        if (!QFileInfo(location).isFile())
            return;
        jl::sqlite::SqliteConnection db(location, jl::sqlite::SqliteConnection::Mode::OpenExisting);
        const QStringList missing = jl::admin::missingSchemaObjects(db);
        if (missing.isEmpty())
            return;
        std::fprintf(stderr,
                     "jl_bench: %s lacks %lld objects of the current schema (%s, ...); run "
                     "jaillog-db migrate %s first.\n",
                     qPrintable(location), static_cast<long long>(missing.size()),
                     qPrintable(missing.first()), qPrintable(folder));
        std::exit(1);
    }
    QDateTime now;
    ServerClock clock;
    QString facility;
    QString dorm;
    QString watchKey;
};

Jail &jail()
{
    static Jail j;
    return j;
}

// A connection as the jail log's data module makes and opens it.
std::unique_ptr<TQvSQLDatabase> programConnection()
{
    auto db = jl::suite::makeConnection(QStringLiteral("dbJail"), QStringLiteral("JAIL"),
                                        *jail().config, QStringLiteral("SQLOLEDB.1"));
    db->setLoginPrompt(false);
    db->setServerClock(jail().clock);
    db->open();
    return db;
}

// The connections the warm passes share, one per side, as the program keeps one.
TQvSQLDatabase &warmProgramConnection()
{
    static const std::unique_ptr<TQvSQLDatabase> db = programConnection();
    return *db;
}

EngineConnection &warmEngineConnection()
{
    static const std::unique_ptr<EngineConnection> engine
        = EngineConnection::open(jail().connectionString, &jail().clock);
    return *engine;
}

// A statement of the modules, with what the main window or data module gives it.
struct Statement
{
    QString key;   // benchmark name
    QString label; // table line
    QStringList lines;
    QString userFilter;
    EngineStatement::Params params;
    QString searchedLastName; // not empty: run by the name search
    double budgetMs = 0;
    bool ratioBudgeted = true;
};

// The statements measured, taken from the modules.
std::vector<Statement> statements()
{
    using namespace jl::jaillog;
    const Jail &j = jail();
    const QString day = TimeWindowCondition(TLogPage::Activity, kDayItem);
    const QString all = TimeWindowCondition(TLogPage::Activity, AllTimeItem);
    const QStringList activity = LogViewStatement(TJailLogKind::Activity);
    const QStringList supervisor = LogViewStatement(TJailLogKind::Supervisor);
    constexpr double viewMs = 25;
    constexpr double searchMs = 150;
    std::vector<Statement> list{
        {"activity_24h", "activity 24 h", activity,
         ActivityUserFilter(j.facility, j.dorm, day), {}, {}, viewMs},
        {"activity_all", "activity All", activity,
         ActivityUserFilter(j.facility, j.dorm, all), {}, {}, viewMs},
        {"supervisor_24h", "supervisor 24 h", supervisor, SupervisorUserFilter(j.facility, day),
         {}, {}, viewMs},
        {"supervisor_all", "supervisor All", supervisor, SupervisorUserFilter(j.facility, all),
         {}, {}, viewMs},
        {"watch_list", "watch list", WatchListStatement(),
         WatchListUserFilter(j.facility, j.dorm), {}, {}, 10},
        {"watch_entries_12h", "watch entries 12 h", WatchEntriesStatement(),
         TimeWindowCondition(TLogPage::Watch, kDayItem), {{"WatchLogFKey", j.watchKey}}, {},
         viewMs},
        {"watch_entries_all", "watch entries All", WatchEntriesStatement(),
         TimeWindowCondition(TLogPage::Watch, AllTimeItem), {{"WatchLogFKey", j.watchKey}}, {},
         viewMs},
        {"assigned_count", "assigned count", AssignedCountStatement(), {},
         {{"DORMCODE", j.dorm}, {"FACICODE", j.facility}}, {}, 20, false},
    };
    for (const char *name : {"S", "SMI"}) {
        for (const bool wholeLog : {false, true}) {
            const QString window = wholeLog ? QStringLiteral("all") : QStringLiteral("24h");
            const QString lastName = QString::fromLatin1(name);
            list.push_back({QStringLiteral("name_search_%1_%2").arg(lastName, window),
                            QStringLiteral("name \"%1\" %2")
                                .arg(lastName, wholeLog ? QStringLiteral("All")
                                                        : QStringLiteral("24 h")),
                            activity,
                            ActivityUserFilter(j.facility, j.dorm, wholeLog ? all : day),
                            {}, lastName, searchMs});
        }
    }
    return list;
}

// One statement in a dataset of the program's on a connection.
class LayerView
{
public:
    LayerView(TQvSQLDatabase &db, const Statement &statement)
    {
        m_query.setConnection(&db);
        m_query.setSQL(statement.lines);
        m_query.setMacro(QStringLiteral("UserFilter"), statement.userFilter);
        for (auto it = statement.params.begin(); it != statement.params.end(); ++it)
            m_query.paramByName(it.key()).setAsString(it.value());
        if (!statement.searchedLastName.isEmpty()) {
            // The search frame in simple mode on its inmate name page.
            m_search = std::make_unique<JailLogSearch>(&m_query);
            m_search->set.PageChanged(TJailLogFilterSet::InmateNamePage, false);
            m_search->edtInmLastName.shown = statement.searchedLastName;
        }
    }

    // Runs the statement (the dataset reads every row and value of the result
    // from the engine), converts the values of the rows a grid shows, closes;
    // answers the rows. The dataset converts a value only when it is read or
    // shown, so converting all of them would time work the program never does.
    int pass()
    {
        if (m_search)
            m_search->set.ExecuteSearch();
        else
            m_query.open();
        const int rows = m_query.recordCount();
        const int columns = m_query.fieldCount();
        for (int row = 0; row < std::min(rows, kShownRows); ++row) {
            for (int column = 0; column < columns; ++column)
                benchmark::DoNotOptimize(m_query.valueAt(row, column));
        }
        m_query.close();
        return rows;
    }

    TQvMSQuery &query() { return m_query; }

private:
    TQvMSQuery m_query;
    std::unique_ptr<JailLogSearch> m_search;
};

struct Measured
{
    std::vector<double> layerMs;
    std::vector<double> engineMs;
    int rows = 0;
    QString error;
};

// By benchmark name, in the order they ran.
std::vector<std::pair<std::string, Measured>> &results()
{
    static std::vector<std::pair<std::string, Measured>> all;
    return all;
}

Measured &resultFor(const std::string &name)
{
    auto &all = results();
    auto it = std::find_if(all.begin(), all.end(), [&](const auto &r) { return r.first == name; });
    if (it == all.end()) {
        all.push_back({name, {}});
        return all.back().second;
    }
    it->second = {};
    return it->second;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template<typename Pass>
double timedMs(Pass &&pass, int &rows)
{
    const auto start = std::chrono::steady_clock::now();
    rows = pass();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The statement text the layer runs for it, as the layer translates it; the
// first pass also sets up the search's condition.
QString engineText(const Statement &statement)
{
    LayerView view(warmProgramConnection(), statement);
    view.pass();
    const QStringList batch = warmProgramConnection().translate(view.query().finalSQL());
    if (batch.size() != 1)
        throw std::runtime_error("The statement is not one query: " + statement.key.toStdString());
    return batch.first();
}

// Both sides in turn, the order alternating so neither always runs on the
// caches the other left.
void measure(benchmark::State &state, const std::string &name,
             const std::function<int()> &layerPass, const std::function<int()> &enginePass)
{
    Measured &m = resultFor(name);
    int pass = 0;
    for (auto _ : state) {
        int layerRows = 0;
        int engineRows = 0;
        double layerMs = 0;
        if (pass++ % 2 == 0) {
            layerMs = timedMs(layerPass, layerRows);
            m.engineMs.push_back(timedMs(enginePass, engineRows));
        } else {
            m.engineMs.push_back(timedMs(enginePass, engineRows));
            layerMs = timedMs(layerPass, layerRows);
        }
        m.layerMs.push_back(layerMs);
        state.SetIterationTime(layerMs / 1000);
        if (layerRows != engineRows) {
            m.error = QStringLiteral("the layer read %1 rows, the engine %2")
                          .arg(layerRows)
                          .arg(engineRows);
            state.SkipWithError(qPrintable(m.error));
            break;
        }
        m.rows = layerRows;
    }
    const double layer = median(m.layerMs);
    const double engine = median(m.engineMs);
    state.counters["rows"] = m.rows;
    state.counters["layer_ms"] = layer;
    state.counters["engine_ms"] = engine;
    state.counters["ratio"] = engine > 0 ? layer / engine : 0;
}

// The dataset and the prepared statement kept between passes, on the
// connections the warm passes share.
void warm(benchmark::State &state, const Statement &statement, const std::string &name)
{
    try {
        const QString sql = engineText(statement);
        LayerView view(warmProgramConnection(), statement);
        const auto engine = warmEngineConnection().prepare(sql, statement.params);
        view.pass();
        engine->readAll();
        measure(
            state, name, [&] { return view.pass(); }, [&] { return engine->readAll(); });
    } catch (const std::exception &e) {
        resultFor(name).error = QString::fromLocal8Bit(e.what());
        state.SkipWithError(e.what());
    }
}

// A new connection each pass, on both sides, closed after it.
void cold(benchmark::State &state, const Statement &statement, const std::string &name)
{
    try {
        const QString sql = engineText(statement);
        const Jail &j = jail();
        measure(
            state, name,
            [&] {
                const auto db = programConnection();
                LayerView view(*db, statement);
                return view.pass();
            },
            [&] {
                const auto engine = EngineConnection::open(j.connectionString, &j.clock);
                return engine->prepare(sql, statement.params)->readAll();
            });
    } catch (const std::exception &e) {
        resultFor(name).error = QString::fromLocal8Bit(e.what());
        state.SkipWithError(e.what());
    }
}

// --- memory

// Kilobytes of one field of /proc/self/status ("VmRSS:"), from a text read once.
long statusKb(const QByteArray &status, const char *field)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

QByteArray processStatus()
{
    QFile status(QStringLiteral("/proc/self/status"));
    return status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In a process of its own: one connection with the activity view (All), the
// watch list and the supervisor view (All) open, every value read as the
// grids read them, kept open. Prints the resident and peak kilobytes (its own
// high-water mark: a forked child's ru_maxrss starts from its parent's).
int residentViews()
{
    using namespace jl::jaillog;
    const Jail &j = jail();
    const auto db = programConnection();
    const QString all = TimeWindowCondition(TLogPage::Activity, AllTimeItem);
    const std::vector<std::pair<QStringList, QString>> views{
        {LogViewStatement(TJailLogKind::Activity), ActivityUserFilter(j.facility, j.dorm, all)},
        {WatchListStatement(), WatchListUserFilter(j.facility, j.dorm)},
        {LogViewStatement(TJailLogKind::Supervisor), SupervisorUserFilter(j.facility, all)},
    };
    std::vector<std::unique_ptr<TQvMSQuery>> open;
    for (const auto &[lines, userFilter] : views) {
        auto query = std::make_unique<TQvMSQuery>();
        query->setConnection(db.get());
        query->setSQL(lines);
        query->setMacro(QStringLiteral("UserFilter"), userFilter);
        query->open();
        for (int row = 0; row < query->recordCount(); ++row) {
            for (int column = 0; column < query->fieldCount(); ++column)
                benchmark::DoNotOptimize(query->valueAt(row, column));
        }
        open.push_back(std::move(query));
    }
    const QByteArray status = processStatus();
    std::printf("%ld %ld\n", statusKb(status, "VmRSS:"), statusKb(status, "VmHWM:"));
    return 0;
}

struct Resident
{
    long residentKb = -1;
    long peakKb = -1;
};

Resident measureResidentViews()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kInstallVariable), jail().folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kResidentViewsArgument)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {};
    const QList<QByteArray> numbers = child.readAllStandardOutput().trimmed().split(' ');
    if (numbers.size() != 2)
        return {};
    return {numbers[0].toLong(), numbers[1].toLong()};
}

// --- the report

QString budgetText(const Statement &s, bool isWarm)
{
    QStringList parts;
    if (isWarm && s.budgetMs > 0)
        parts << QStringLiteral("< %1 ms").arg(s.budgetMs);
    if (s.ratioBudgeted)
        parts << QStringLiteral("<= %1x").arg(kRatioBudget);
    return parts.join(QStringLiteral(", "));
}

// Prints the table; false when a budget is missed or a statement failed.
bool report(const std::vector<Statement> &all)
{
    bool met = true;
    std::printf("\n%s\n",
                qPrintable(QStringLiteral("%1 on %2; facility %3, dorm %4; "
                                          "GETDATE() %5")
                               .arg(QStringLiteral("jl_bench"), jail().location, jail().facility,
                                    jail().dorm, jail().now.toString(Qt::ISODate))));
    std::printf("%-22s %-5s %6s %10s %10s %7s  %-20s %s\n", "statement", "mode", "rows",
                "layer ms", "engine ms", "ratio", "budget", "result");
    for (const auto &[name, m] : results()) {
        const QString benchmarkName = QString::fromStdString(name);
        const QString key = benchmarkName.section(QLatin1Char('/'), 0, 0);
        const bool isWarm = benchmarkName.endsWith(QLatin1String("/warm"));
        const auto s = std::find_if(all.begin(), all.end(),
                                    [&](const Statement &st) { return st.key == key; });
        if (s == all.end())
            continue;
        const QString budget = budgetText(*s, isWarm);
        if (!m.error.isEmpty()) {
            met = false;
            std::printf("%-22s %-5s %6s %10s %10s %7s  %-20s FAILED: %s\n", qPrintable(s->label),
                        isWarm ? "warm" : "cold", "-", "-", "-", "-", qPrintable(budget),
                        qPrintable(m.error));
            continue;
        }
        const double layer = median(m.layerMs);
        const double engine = median(m.engineMs);
        const double ratio = engine > 0 ? layer / engine : 0;
        bool ok = true;
        if (isWarm && s->budgetMs > 0)
            ok = layer < s->budgetMs;
        if (s->ratioBudgeted)
            ok = ok && ratio <= kRatioBudget;
        met = met && ok;
        std::printf("%-22s %-5s %6d %10.3f %10.3f %6.2fx  %-20s %s\n", qPrintable(s->label),
                    isWarm ? "warm" : "cold", m.rows, layer, engine, ratio, qPrintable(budget),
                    ok ? "MET" : "MISSED");
    }
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    jl::platform::readTimeZoneOnce(); // as the program does
    QCoreApplication app(argc, argv);
    try {
        if (argc > 1 && qstrcmp(argv[1], kResidentViewsArgument) == 0)
            return residentViews();

        const std::vector<Statement> all = statements();
        for (const Statement &s : all) {
            for (const bool isWarm : {true, false}) {
                const std::string name = (s.key + (isWarm ? "/warm" : "/cold")).toStdString();
                auto *b = benchmark::RegisterBenchmark(
                    name.c_str(), [s, name, isWarm](benchmark::State &state) {
                        isWarm ? warm(state, s, name) : cold(state, s, name);
                    });
                b->Iterations(kPasses)->UseManualTime()->Unit(benchmark::kMillisecond);
            }
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        bool met = report(all);
        const Resident resident = measureResidentViews();
        if (resident.residentKb < 0) {
            std::printf("resident with the three views open: FAILED\n");
            met = false;
        } else {
            const double mb = resident.residentKb / 1024.0;
            const bool ok = mb < kResidentBudgetMb;
            met = met && ok;
            std::printf("resident with the three views open (activity All, watch list, "
                        "supervisor All): %.1f MB, peak %.1f MB (budget < %.0f MB) %s\n",
                        mb, resident.peakKb / 1024.0, kResidentBudgetMb, ok ? "MET" : "MISSED");
        }
        std::printf("peak RSS of the benchmark process: %.1f MB\n", peakRssKb() / 1024.0);
        std::printf("%s\n", met ? "all budgets met" : "BUDGET MISSED");
        return met ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "jl_bench: %s\n", e.what());
        return 2;
    }
}
