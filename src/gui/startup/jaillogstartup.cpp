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
#include "gui/access/accesspasswordchecks.h"
#include "gui/access/dialogloginprompts.h"
#include "gui/shell/themeforms.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace {

const QString kTitle = QStringLiteral("Jail Log");

// The login dialogs the access module asks through; they live with the module.
struct LoginDialogs
{
    explicit LoginDialogs(TdtmAccess *access)
        : checks(access)
        , prompts(checks)
    {}
    AccessPasswordChecks checks;
    DialogLoginPrompts prompts;
};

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
    return std::make_unique<TdtmJailLog>(nullptr, std::move(services));
}

// THE MAIN WINDOW GOES HERE. Until the log windows exist this step does what
// the main window does first (free the splash, log in, check the right to run
// the module) and then says plainly that there are no log windows yet.
void createMainWindowStandIn(TJailLogStartup &startup)
{
    startup.FreeSplash();
    TdtmAccess &access = *dtmAccess;
    LoginDialogs dialogs(&access);
    access.setLoginPrompts(&dialogs.prompts);
    struct PromptsReset
    {
        TdtmAccess &access;
        ~PromptsReset() { access.setLoginPrompts(nullptr); }
    } reset{access};

    const QStringList args = QCoreApplication::arguments();
    const QString user = args.size() > 1 ? access.SetUserName(args.at(1), true)
                                         : access.Login(kTitle, true);
    if (user.isEmpty()) {
        startup.Terminate(1);
        return;
    }
    const QString run = access.GetAccessLevel(user, QStringLiteral("JAIL"),
                                              QStringLiteral("JAILLOG"), QStringLiteral("RUN"));
    if (run.isEmpty() || run == QLatin1String("XX")) {
        userInteraction().error(QStringLiteral("You have insufficient rights to access this "
                                               "module. Contact your System Administrator."));
        startup.Terminate(1);
        return;
    }
    userInteraction().information(
        QStringLiteral("Logged in as %1 (%2), access %3.\n\nThe log windows are not part of "
                       "this version yet.")
            .arg(user, access.GetLoginOFFNAME(user), run));
    startup.Terminate(0);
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
{}

TJailLogStartup::~TJailLogStartup()
{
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
    steps.createMainWindow = createMainWindowStandIn;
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
        m_steps.createMainWindow(*this);
        FreeSplash();
        return true;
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
    if (!m_terminated && TVekMainThemeForm::current())
        return QApplication::exec();
    return m_exitCode;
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
    QCoreApplication::exit(exitCode);
}

void TJailLogStartup::DestroyObjects()
{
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
