// Timings of writing the log through the real main window, logged in as a demo
// officer on facility MAIN, dorm A-POD:
//   - Ins until the entry editor is shown (< 150 ms);
//   - Save And Exit on a new entry until the New command has refreshed the view (< 100 ms);
//   - the linking dialog with the facility's booked inmates built and shown (< 300 ms).
// Each span ends inside a modal event loop, so it is timed by hand. The summary
// gives median, min and max over every sample; a median over its budget is
// reported as "BUDGET MISSED" and makes the exit code 1.
//
// Point JL_BENCH_INSTALL at an installation made with `jaillog-db demo DIR
// --entries 1000000 --inmates 3100 --watches 5000` (MAIN then holds about 2,000
// booked inmates). The benchmark adds entries to it: give it a copy. Without it
// a default-size demo is made in a temporary folder.
// Run: QT_QPA_PLATFORM=offscreen JL_BENCH_INSTALL=DIR build/bench/jl_gui_bench

#include "admin/installation.h"
#include "core/access/dmaccess.h"
#include "core/access/loginprompts.h"
#include "core/jaillog/data/dmjaillog.h"
#include "core/jaillog/data/jailcfg.h"
#include "core/suite/mastcfg.h"
#include "core/suite/sharedini.h"
#include "core/ui/recordinginteraction.h"
#include "db/dataset/qvdataset.h"
#include "db/dataset/qvmsquery.h"
#include "db/routines/datasetroutines.h"
#include "db/settings/qvconfiginfo.h"
#include "db/settings/settingslocator.h"
#include "gui/jaillog/editor/jaillogrecord.h"
#include "gui/jaillog/editor/linkinmates.h"
#include "gui/jaillog/editor/logrecordlauncher.h"
#include "gui/jaillog/main/jaillogwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

const QString kOfficer = QStringLiteral("MWHITFIELD");
const QString kOfficerPassword = QStringLiteral("ON-DUTY-2026");
const QString kFacility = QStringLiteral("MAIN");
const QString kDorm = QStringLiteral("A-POD");
const QString kSaveQuestion = QStringLiteral("Do you want to save your changes?");

struct Budget
{
    const char *name;
    double milliseconds;
};
const Budget kBudgets[] = {
    {"BM_InsToEditorShown", 150},
    {"BM_SaveAndExitToRefreshedView", 100},
    {"BM_LinkingDialogShown", 300},
};

// Every sample in milliseconds, by benchmark.
bool g_failed = false;

std::map<std::string, std::vector<double>> &samples()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

void record(benchmark::State &state, const char *name, qint64 nanoseconds)
{
    const double seconds = double(nanoseconds) / 1e9;
    state.SetIterationTime(seconds);
    samples()[name].push_back(seconds * 1e3);
}

// The abandoned new entry is not kept; anything else asked or told is a fault
// of the run and ends up in the summary.
class BenchInteraction : public RecordingInteraction
{
public:
    BenchInteraction() { setUserInteraction(this); }
    ~BenchInteraction() override { setUserInteraction(nullptr); }

    Button message(MessageKind kind, const QString &text, Buttons buttons,
                   const QString &caption) override
    {
        if (text == kSaveQuestion)
            return Button::No;
        unexpected << text;
        return RecordingInteraction::message(kind, text, buttons, caption);
    }

    QStringList unexpected;
};

class OfficerLogin : public LoginPrompts
{
public:
    std::optional<LoginDialogResult> showLoginDialog(const QString &, bool) override
    {
        return LoginDialogResult{kOfficer, kOfficerPassword, false};
    }
    bool showChangePasswordDialog(const QString &, bool, const QString &) override
    {
        return false;
    }
};

bool choose(TQvDataSet &rows, const QString &field, const QString &value)
{
    if (!rows.active())
        rows.open();
    return rows.locate(field, value);
}

// Calls back once per showing of a top-level window of class W, before the
// window's own show handling runs.
template<class W>
class ShowProbe : public QObject
{
public:
    explicit ShowProbe(std::function<void(W *)> shown)
        : m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    ~ShowProbe() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (W *window = qobject_cast<W *>(watched))
                m_shown(window);
        }
        return false;
    }

private:
    std::function<void(W *)> m_shown;
};

// The program's modules and main window on the installation, the officer
// logged in, the window shown and the dictionary loaded as the start-up does.
class BenchJail
{
public:
    BenchJail()
    {
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        QString folder = qEnvironmentVariable("JL_BENCH_INSTALL");
        if (folder.isEmpty()) {
            m_temp = std::make_unique<QTemporaryDir>();
            folder = m_temp->filePath("jail");
            std::fprintf(stderr, "JL_BENCH_INSTALL not set: a default-size demo in %s\n",
                         qPrintable(folder));
            jl::admin::createDemoInstallation(folder, {});
        }
        const QString settings = QDir(folder).filePath("Tessaryn.Cfg/Tessaryn.ini");
        // What the modules read beside their own settings (the last head count)
        // finds the installation as the program does.
        qputenv(jl::settings::SettingsFileVariable, QFile::encodeName(settings));
        const auto config = [&settings] { return TQvConfigInfo::forSettingsFile(settings); };

        access = std::make_unique<TdtmAccess>(config());
        sharedINI = std::make_unique<TdtmSharedINI>(config());
        mastCfg = std::make_unique<TdtmMastCfg>(config());
        mastCfg->setCurrentUserAgency([this] {
            return access->UserName().isEmpty()
                       ? QString()
                       : access->GetUserPrimaryAgency(access->UserName());
        });
        jailCfg = std::make_unique<TdtmJAILCFG>(config());
        TdtmJailLogServices dataServices;
        dataServices.sharedInteger = [this](const QString &group, const QString &id, int d) {
            return sharedINI->GetIntegerValue(group, id, d);
        };
        dataServices.loginPerNo = [this](const QString &login) {
            return access->GetLoginPERNO(login);
        };
        dataServices.statusPanelText = [this](int panel, const QString &text) {
            if (window)
                window->setStatusPanelText(panel, text);
        };
        jailLog = std::make_unique<TdtmJailLog>(config(), dataServices);

        TfrmJailLogServices services;
        services.arguments = QStringList();
        services.loginPrompts = &m_login;
        services.chooseFacility = [](QWidget *, TQvDataSet &rows) {
            return choose(rows, QStringLiteral("FACILITYID"), kFacility);
        };
        services.chooseDorm = [](QWidget *, TQvDataSet &rows) {
            return choose(rows, QStringLiteral("DORMCODE"), kDorm);
        };
        services.terminate = [this](int) { m_terminated = true; };
        services.showLogRecord = [this](QWidget *owner, bool newRecord, bool watchRecord) {
            ShowJailLogRecord(owner, *jailLog, *jailCfg, *mastCfg, newRecord, watchRecord, [this] {
                if (window)
                    window->RefreshMainMenuStatusBar();
            });
        };
        window = std::make_unique<TfrmJailLog>(
            TJailLogModules{*access, *sharedINI, *mastCfg, *jailCfg, *jailLog}, services);
        if (m_terminated || window->Terminated()) {
            std::fprintf(stderr, "The login failed: %s\n",
                         qPrintable(ui.unexpected.join(QStringLiteral("; "))));
            std::exit(2);
        }
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        PrepareSpelling(jailLog->Session().xsJLUser());
    }

    ~BenchJail()
    {
        window.reset();
        jailLog.reset();
        jailCfg.reset();
        mastCfg.reset();
        sharedINI.reset();
        access.reset();
    }

    BenchInteraction ui;
    std::unique_ptr<TdtmAccess> access;
    std::unique_ptr<TdtmSharedINI> sharedINI;
    std::unique_ptr<TdtmMastCfg> mastCfg;
    std::unique_ptr<TdtmJAILCFG> jailCfg;
    std::unique_ptr<TdtmJailLog> jailLog;
    std::unique_ptr<TfrmJailLog> window;

private:
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_temp;
    OfficerLogin m_login;
    bool m_terminated = false;
};

std::unique_ptr<BenchJail> g_jail;

BenchJail &jail()
{
    if (!g_jail)
        g_jail = std::make_unique<BenchJail>();
    return *g_jail;
}

// From Ins to the editor on screen with its show handling done: the first
// turn of its event loop. The entry is then abandoned.
void BM_InsToEditorShown(benchmark::State &state)
{
    BenchJail &j = jail();
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    ShowProbe<TfrmJailLogRecord> probe([&](TfrmJailLogRecord *editor) {
        QTimer::singleShot(0, editor, [&, editor] {
            shownAfter = clock.nsecsElapsed();
            editor->actCancelOrExit->trigger();
        });
    });
    for (auto _ : state) {
        shownAfter = -1;
        clock.start();
        j.window->actNew->trigger();
        if (shownAfter < 0) {
            g_failed = true;
            state.SkipWithError("the editor was not shown");
            break;
        }
        record(state, "BM_InsToEditorShown", shownAfter);
    }
}
BENCHMARK(BM_InsToEditorShown)->UseManualTime()->Iterations(10)->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// A new entry with a code and a few lines of notes: from Save And Exit until
// the New command returns with the activity view read again.
void BM_SaveAndExitToRefreshedView(benchmark::State &state)
{
    BenchJail &j = jail();
    QElapsedTimer clock;
    bool saved = false;
    ShowProbe<TfrmJailLogRecord> probe([&](TfrmJailLogRecord *editor) {
        QTimer::singleShot(0, editor, [&, editor] {
            const int code = editor->dblkpLogCode->findData(QStringLiteral("MEAL"));
            editor->dblkpLogCode->setCurrentIndex(std::max(code, 0));
            emit editor->dblkpLogCode->activated(editor->dblkpLogCode->currentIndex());
            editor->dbmmLogNotes->setPlainText(
                QStringLiteral("Breakfast served to the dorm at 0600. Inmate in cell 104 "
                               "refused his tray and was seen by medical without incident."));
            clock.start();
            editor->actSaveAndExit->trigger();
            saved = !editor->isVisible();
            if (!saved)
                editor->actCancelOrExit->trigger();
        });
    });
    for (auto _ : state) {
        saved = false;
        j.window->actNew->trigger();
        const qint64 elapsed = clock.nsecsElapsed();
        if (!saved) {
            g_failed = true;
            state.SkipWithError("the entry was not saved");
            break;
        }
        // Newest first: the saved entry heads the refreshed view.
        const TQvMSQuery &view = j.jailLog->qryJailLog();
        if (!view.active()
            || view.fieldByName(QStringLiteral("JAILLOGNO")).asString()
                   != j.jailLog->xsSelectedJailLogNo) {
            g_failed = true;
            state.SkipWithError("the view does not show the saved entry");
            break;
        }
        record(state, "BM_SaveAndExitToRefreshedView", elapsed);
    }
}
BENCHMARK(BM_SaveAndExitToRefreshedView)->UseManualTime()->Iterations(10)->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// The linking dialog for an entry without links: made (the facility's booked
// inmates read and their tree built) and shown, until the first turn of its
// event loop.
void BM_LinkingDialogShown(benchmark::State &state)
{
    BenchJail &j = jail();
    TdtmJailLog &data = *j.jailLog;
    data.xsSelectedJailLogNo = QStringLiteral("BENCH-NO-LINKS");
    // The editor keeps the entry's links open while it runs the dialog.
    OpenWithParams({&data.qryJailLogRef()}, QStringLiteral("JAILLOGNO"),
                   data.xsSelectedJailLogNo);
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    int inmates = 0;
    ShowProbe<TfrmLinkInmates> probe([&](TfrmLinkInmates *dialog) {
        QTimer::singleShot(0, dialog, [&, dialog] {
            shownAfter = clock.nsecsElapsed();
            inmates = 0;
            for (QTreeWidgetItemIterator it(dialog->tree()); *it; ++it)
                inmates += dialog->inmateInfo(*it) ? 1 : 0;
            dialog->reject();
        });
    });
    for (auto _ : state) {
        shownAfter = -1;
        clock.start();
        TfrmLinkInmates dialog(data, *j.mastCfg, j.window.get());
        dialog.exec();
        if (shownAfter < 0) {
            g_failed = true;
            state.SkipWithError("the linking dialog was not shown");
            break;
        }
        record(state, "BM_LinkingDialogShown", shownAfter);
    }
    data.qryJailLogRef().close();
    state.counters["inmates"] = inmates;
}
BENCHMARK(BM_LinkingDialogShown)->UseManualTime()->Iterations(10)->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// Median, min and max of every benchmark that ran; false when a median is
// over its budget or the run met a message it did not expect.
bool summarize()
{
    bool ok = !g_failed;
    if (g_failed)
        std::printf("\nA benchmark stopped on an error (see above).\n");
    std::printf("\n%-32s %10s %10s %10s %8s %10s\n", "span (ms)", "median", "min", "max", "n",
                "budget");
    for (const Budget &budget : kBudgets) {
        auto found = samples().find(budget.name);
        if (found == samples().end() || found->second.empty())
            continue;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        std::printf("%-32s %10.1f %10.1f %10.1f %8zu %10.0f\n", budget.name, median,
                    values.front(), values.back(), n, budget.milliseconds);
        if (median >= budget.milliseconds) {
            std::printf("BUDGET MISSED: %s median %.1f ms, budget %.0f ms\n", budget.name,
                        median, budget.milliseconds);
            ok = false;
        }
    }
    if (g_jail && !g_jail->ui.unexpected.isEmpty()) {
        for (const QString &text : std::as_const(g_jail->ui.unexpected))
            std::printf("UNEXPECTED MESSAGE: %s\n", qPrintable(text));
        ok = false;
    }
    return ok;
}

QtMessageHandler g_qtMessages = nullptr;

// The offscreen platform says this for every window that shows.
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    if (g_qtMessages)
        g_qtMessages(type, context, text);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_qtMessages = qInstallMessageHandler(quietOffscreen);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bool ok = summarize();
    g_jail.reset();
    return ok ? 0 : 1;
}
