#include "core/access/dmaccess.h"
#include "core/errorreport/errorreporter.h"
#include "core/jaillog/data/dmjaillog.h"
#include "core/jaillog/data/jailcfg.h"
#include "core/suite/mastcfg.h"
#include "core/suite/sharedini.h"
#include "core/ui/recordinginteraction.h"
#include "db/errors.h"
#include "gui/startup/applicationinfo.h"
#include "gui/jaillog/main/jaillogwindow.h"
#include "gui/startup/jaillogstartup.h"
#include "gui/startup/splash.h"
#include "support/scopedenvironment.h"
#include "support/tempinstallation.h"

#include <QApplication>
#include <QLabel>
#include <QFile>
#include <QProgressBar>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>

namespace {

// What the splash showed when each object began to be made.
struct SeenStep
{
    QString what;
    QString caption;
    int position;
    bool splashVisible;
};

class RecordingPresenter : public jl::errorreport::ReportPresenter
{
public:
    Choice present(const jl::errorreport::ErrorReport &report, int) override
    {
        messages << report.errorMessage;
        // Nothing of the start-up may cover the report.
        splashAtReport = frmSplash != nullptr;
        Choice choice;
        choice.send = false;
        return choice;
    }
    QStringList messages;
    bool splashAtReport = false;
};

class StartupSequence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = jl::errorreport::errorReporter();
        jl::errorreport::setErrorReporter(&m_reporter);
    }
    void TearDown() override { jl::errorreport::setErrorReporter(m_previous); }

    void see(const QString &what)
    {
        if (frmSplash)
            seen.push_back({what, frmSplash->lblPrimaryCaption->text(),
                            frmSplash->pbarPrimary->value(), frmSplash->isVisible()});
        else
            seen.push_back({what, QString(), -1, false});
    }

    // Makers that make nothing but note what the splash showed; the one named
    // in failAt throws instead.
    TJailLogStartupSteps steps(const QString &failAt = {})
    {
        TJailLogStartupSteps s;
        auto maker = [this, failAt](const QString &what) {
            see(what);
            if (what == failAt && configurationFault)
                throw EConfigurationError("The database file '/j/Data/jaillog.db' is empty");
            if (what == failAt)
                throw std::runtime_error("Cannot connect to " + what.toStdString());
        };
        s.createAccess = [=] { maker("access"); return std::unique_ptr<TdtmAccess>(); };
        s.createSharedINI = [=] { maker("shared"); return std::unique_ptr<TdtmSharedINI>(); };
        s.createMastCfg = [=] { maker("mastcfg"); return std::unique_ptr<TdtmMastCfg>(); };
        s.createJAILCFG = [=] { maker("jailcfg"); return std::unique_ptr<TdtmJAILCFG>(); };
        s.createJailLog = [=] { maker("jaillog"); return std::unique_ptr<TdtmJailLog>(); };
        s.createMainWindow = [=, this](TJailLogStartup &startup) {
            maker("main");
            startup.FreeSplash();
            mainSawSplash = frmSplash != nullptr;
            startup.Terminate(0);
            return std::unique_ptr<TfrmJailLog>();
        };
        return s;
    }

    RecordingPresenter m_presenter;
    jl::errorreport::ErrorReporter m_reporter{{}, &m_presenter, nullptr};
    jl::errorreport::ErrorReporter *m_previous = nullptr;
    std::vector<SeenStep> seen;
    bool mainSawSplash = true;
    bool configurationFault = false;
};

TEST_F(StartupSequence, SixStepsInOrderWithTheirCaptionsAndCutOffPositions)
{
    TJailLogStartup startup(steps());
    EXPECT_EQ(startup.Run(), 0);

    const std::vector<SeenStep> expected = {
        {"access", "Initializing [Connecting To Access]...", 16, true},
        {"shared", "Initializing [Shared Initialization]...", 33, true},
        {"mastcfg", "Initializing [Connecting To Master Configuration]...", 50, true},
        {"jailcfg", "Initializing [Connecting To Jail Cfg]...", 66, true},
        {"jaillog", "Initializing [Connecting To Jail Log]...", 83, true},
        {"main", "Initializing [GUI Connected To Jail Log]...", 100, true},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].what.toStdString());
        EXPECT_EQ(seen[i].what, expected[i].what);
        EXPECT_EQ(seen[i].caption, expected[i].caption);
        EXPECT_EQ(seen[i].position, expected[i].position);
        EXPECT_TRUE(seen[i].splashVisible);
    }
    EXPECT_FALSE(mainSawSplash);
    EXPECT_EQ(frmSplash, nullptr);
    EXPECT_TRUE(m_presenter.messages.isEmpty());
}

class StartupFailure : public StartupSequence,
                       public ::testing::WithParamInterface<const char *>
{};

TEST_P(StartupFailure, LeavesNoSplashAndGivesExactlyOneReport)
{
    const QString failAt = QString::fromLatin1(GetParam());
    {
        TJailLogStartup startup(steps(failAt));
        EXPECT_EQ(startup.Run(), 1);
        EXPECT_TRUE(startup.Terminated());
        EXPECT_EQ(frmSplash, nullptr);
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<TfrmSplash *>(w), nullptr);
    }
    ASSERT_EQ(m_presenter.messages.size(), 1);
    EXPECT_EQ(m_presenter.messages.first(), "Cannot connect to " + failAt);
    EXPECT_FALSE(m_presenter.splashAtReport);
    // Nothing after the failing step was attempted.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().what, failAt);
    EXPECT_EQ(dtmAccess, nullptr);
    EXPECT_EQ(dtmJailLog, nullptr);
}

// The installation's fault: the plain message, no report of the program.
TEST_P(StartupFailure, OfTheConfigurationIsAPlainMessageNotAReport)
{
    ScopedRecordingInteraction ui;
    configurationFault = true;
    const QString failAt = QString::fromLatin1(GetParam());
    {
        TJailLogStartup startup(steps(failAt));
        EXPECT_EQ(startup.Run(), 1);
        EXPECT_TRUE(startup.Terminated());
        EXPECT_EQ(frmSplash, nullptr);
    }
    EXPECT_TRUE(m_presenter.messages.isEmpty());
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts().first().messageKind, UserInteraction::MessageKind::Error);
    EXPECT_EQ(ui.prompts().first().text, "The database file '/j/Data/jaillog.db' is empty");
    EXPECT_EQ(seen.back().what, failAt);
}

INSTANTIATE_TEST_SUITE_P(EachStep, StartupFailure,
                         ::testing::Values("access", "mastcfg", "jaillog", "main"));

// The program's own start-up on an installation whose database every account
// may read: it stops at the first connection with a plain message naming the
// file; it is the installation's fault, not the program's.
TEST_F(StartupSequence, RefusesADatabaseOpenToEveryAccount)
{
    ScopedRecordingInteraction ui;
    TempInstallation install;
    const jl::admin::InstallationPaths paths = install.create();
    ASSERT_EQ(::chmod(QFile::encodeName(paths.databaseFile).constData(), 0644), 0);
    const ScopedEnvironment settings("TESSARYN_INI", paths.settingsFile.toLocal8Bit());

    {
        TJailLogStartup startup(TJailLogStartup::ProgramSteps());
        EXPECT_EQ(startup.Run(), 1);
        EXPECT_TRUE(startup.Terminated());
        EXPECT_EQ(startup.MainWindow(), nullptr);
    }
    EXPECT_TRUE(m_presenter.messages.isEmpty());
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.prompts().first().text.startsWith(
        QStringLiteral("The database file '%1' is open to every account on this computer "
                       "(mode 0644)").arg(paths.databaseFile)))
        << ui.prompts().first().text.toStdString();
    EXPECT_EQ(dtmAccess, nullptr);
}

} // namespace
