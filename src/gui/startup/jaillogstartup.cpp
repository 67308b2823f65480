#include "jaillogstartup.h"

#include "splash.h"

#include "core/access/dmaccess.h"
#include "core/errorreport/errorreporter.h"
#include "core/jaillog/data/dmjaillog.h"
#include "core/jaillog/data/jailcfg.h"
#include "core/suite/mastcfg.h"
#include "core/suite/sharedini.h"
#include "core/ui/userinteraction.h"
#include "db/errors.h"
#include "gui/jaillog/editor/logrecordlauncher.h"
#include "gui/jaillog/main/jaillogwindow.h"
#include "gui/shell/themeforms.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

namespace {

const QString kTitle = QStringLiteral("Jail Log");

std::unique_ptr<TdtmAccess> createAccess()
{
    auto access = std::make_unique<TdtmAccess>();
    access->setErrorReporter([](const EQvError &e) { jl::errorreport::reportError(e); });
    return access;
}

std::unique_ptr<TdtmMastCfg> createMastCfg()
{
    auto mastCfg = std::make_unique<TdtmMastCfg>();
    mastCfg->setApplicationTitle(kTitle);
    mastCfg->setCurrentUserAgency([] {
        if (!dtmAccess || dtmAccess->UserName().isEmpty())
            return QString();
        return dtmAccess->GetUserPrimaryAgency(dtmAccess->UserName());
    });
    return mastCfg;
}

std::unique_ptr<TdtmJailLog> createJailLog()
{
    TdtmJailLogServices services;
    services.sharedInteger = [](const QString &group, const QString &id, int defaultValue) {
        return dtmSharedINI ? dtmSharedINI->GetIntegerValue(group, id, defaultValue)
                            : defaultValue;
    };
    services.loginPerNo = [](const QString &loginName) {
        return dtmAccess ? dtmAccess->GetLoginPERNO(loginName) : QString();
    };
    services.statusPanelText = [](int panel, const QString &text) {
        if (frmJailLog)
            frmJailLog->setStatusPanelText(panel, text);
    };
    return std::make_unique<TdtmJailLog>(nullptr, std::move(services));
}

std::unique_ptr<TfrmJailLog> createMainWindow(TJailLogStartup &startup)
{
    TfrmJailLogServices services;
    services.freeSplash = [&startup] { startup.FreeSplash(); };
    services.terminate = [&startup](int exitCode) { startup.Terminate(exitCode); };
    services.showLogRecord = [](QWidget *owner, bool newRecord, bool watchRecord) {
        ShowJailLogRecord(owner, *dtmJailLog, *dtmJAILCFG, *dtmMastCfg, newRecord, watchRecord, [] {
            if (frmJailLog)
                frmJailLog->RefreshMainMenuStatusBar();
        });
    };
    return std::make_unique<TfrmJailLog>(
        TJailLogModules{*dtmAccess, *dtmSharedINI, *dtmMastCfg, *dtmJAILCFG, *dtmJailLog},
        std::move(services));
}

// Creates one object behind one step and publishes it under its global name.
template<class T>
void createStep(const QString &caption, std::unique_ptr<T> &holder, T *&global,
                const std::function<std::unique_ptr<T>()> &create)
{
    if (frmSplash)
        frmSplash->PrimaryStepIt(TJailLogStartup::StepCount, caption);
    holder = create();
    global = holder.get();
}

} // namespace

TJailLogStartup::TJailLogStartup(TJailLogStartupSteps steps)
    : m_steps(std::move(steps))
    , m_reporter(jl::errorreport::errorReporter())
{
    // Terminate in the report dialog ends the program the orderly way: the
    // message loop returns and the objects go in reverse order.
    if (m_reporter)
        m_reporter->setTerminate([this] { Terminate(1); });
}

TJailLogStartup::~TJailLogStartup()
{
    if (m_reporter && jl::errorreport::errorReporter() == m_reporter)
        m_reporter->setTerminate({});
    FreeSplash();
    DestroyObjects();
}

TJailLogStartupSteps TJailLogStartup::ProgramSteps()
{
    TJailLogStartupSteps steps;
    steps.createAccess = createAccess;
    steps.createSharedINI = [] { return std::make_unique<TdtmSharedINI>(); };
    steps.createMastCfg = createMastCfg;
    steps.createJAILCFG = [] { return std::make_unique<TdtmJAILCFG>(); };
    steps.createJailLog = createJailLog;
    steps.createMainWindow = createMainWindow;
    return steps;
}

bool TJailLogStartup::InitializeObjects()
{
    try {
        frmSplash = new TfrmSplash();
        frmSplash->setCursor(Qt::WaitCursor);
        frmSplash->pbarPrimary->show();
        frmSplash->lblPrimaryCaption->show();
        frmSplash->show();

        createStep(QStringLiteral("Connecting To Access"), m_access, dtmAccess,
                   m_steps.createAccess);
        createStep(QStringLiteral("Shared Initialization"), m_sharedINI, dtmSharedINI,
                   m_steps.createSharedINI);
        createStep(QStringLiteral("Connecting To Master Configuration"), m_mastCfg, dtmMastCfg,
                   m_steps.createMastCfg);
        createStep(QStringLiteral("Connecting To Jail Cfg"), m_jailCfg, dtmJAILCFG,
                   m_steps.createJAILCFG);
        createStep(QStringLiteral("Connecting To Jail Log"), m_jailLog, dtmJailLog,
                   m_steps.createJailLog);
        if (frmSplash)
            frmSplash->PrimaryStepIt(StepCount, QStringLiteral("GUI Connected To Jail Log"));
        m_mainWindow = m_steps.createMainWindow(*this);
        frmJailLog = m_mainWindow.get();
        FreeSplash();
        return true;
    } catch (const EConfigurationError &e) {
        // The installation needs putting right, not the program: the plain
        // message, no report.
        FreeSplash();
        userInteraction().error(e.message());
        Terminate(1);
        return false;
    } catch (...) {
        // No splash may stay over the report, and the report is the only one.
        FreeSplash();
        jl::errorreport::reportCurrentError();
        Terminate(1);
        return false;
    }
}

int TJailLogStartup::Run()
{
    if (!InitializeObjects())
        return m_exitCode;
    if (m_terminated || !m_mainWindow) {
        frmJailLog = nullptr;
        m_mainWindow.reset();
        return m_exitCode;
    }
    m_mainWindow->show();
    // Once the window stands: the officer's first entry need not wait for it.
    QTimer::singleShot(0, [] {
        if (dtmJailLog)
            PrepareSpelling(dtmJailLog->Session().xsJLUser());
    });
    return QApplication::exec();
}

void TJailLogStartup::FreeSplash()
{
    delete frmSplash;
    frmSplash = nullptr;
}

void TJailLogStartup::Terminate(int exitCode)
{
    m_terminated = true;
    m_exitCode = exitCode;
    // Without a running loop Run() sees the flag; asking Qt to quit then would
    // make the next event loop of the process (any modal window) end at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(exitCode);
}

void TJailLogStartup::DestroyObjects()
{
    // The window goes first: it works on the modules until it is gone.
    frmJailLog = nullptr;
    m_mainWindow.reset();
    // A module may still use its own reference while it goes.
    m_jailLog.reset();
    dtmJailLog = nullptr;
    m_jailCfg.reset();
    dtmJAILCFG = nullptr;
    m_mastCfg.reset();
    dtmMastCfg = nullptr;
    m_sharedINI.reset();
    dtmSharedINI = nullptr;
    m_access.reset();
    dtmAccess = nullptr;
}
