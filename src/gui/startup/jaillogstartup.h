#pragma once

#include <functional>
#include <memory>

class TdtmAccess;
class TdtmSharedINI;
class TdtmMastCfg;
class TdtmJAILCFG;
class TdtmJailLog;
class TfrmJailLog;
class TJailLogStartup;

namespace jl::errorreport {
class ErrorReporter;
}

// How each object of the start-up is made. The program's own makers open the
// databases and wire the modules to one another; tests substitute them.
struct TJailLogStartupSteps
{
    std::function<std::unique_ptr<TdtmAccess>()> createAccess;
    std::function<std::unique_ptr<TdtmSharedINI>()> createSharedINI;
    std::function<std::unique_ptr<TdtmMastCfg>()> createMastCfg;
    std::function<std::unique_ptr<TdtmJAILCFG>()> createJAILCFG;
    std::function<std::unique_ptr<TdtmJailLog>()> createJailLog;
    // Makes the main window. It frees the splash before it logs the officer in;
    // refusals tell the user and call Terminate. Null: no window to show.
    std::function<std::unique_ptr<TfrmJailLog>(TJailLogStartup &)> createMainWindow;
};

// Brings the program up behind the splash: the five data modules in order,
// then the main window, each behind one step. The modules live as long as
// this object and go in reverse order; their global references go with them.
class TJailLogStartup
{
public:
    static constexpr int StepCount = 6;

    explicit TJailLogStartup(TJailLogStartupSteps steps = ProgramSteps());
    ~TJailLogStartup();

    TJailLogStartup(const TJailLogStartup &) = delete;
    TJailLogStartup &operator=(const TJailLogStartup &) = delete;

    // Runs every step; a failure frees the splash, is reported once (a
    // configuration error is shown as a plain message instead), and answers false.
    bool InitializeObjects();
    // InitializeObjects, then shows the main window and runs the message loop
    // while it is up.
    int Run();
    TfrmJailLog *MainWindow() const { return m_mainWindow.get(); }

    void FreeSplash();
    // Ends the program once the start-up returns, with this exit code.
    void Terminate(int exitCode);
    bool Terminated() const { return m_terminated; }
    int ExitCode() const { return m_exitCode; }

    // The makers of the program itself.
    static TJailLogStartupSteps ProgramSteps();

private:
    void DestroyObjects();

    TJailLogStartupSteps m_steps;
    jl::errorreport::ErrorReporter *m_reporter;
    std::unique_ptr<TdtmAccess> m_access;
    std::unique_ptr<TdtmSharedINI> m_sharedINI;
    std::unique_ptr<TdtmMastCfg> m_mastCfg;
    std::unique_ptr<TdtmJAILCFG> m_jailCfg;
    std::unique_ptr<TdtmJailLog> m_jailLog;
    std::unique_ptr<TfrmJailLog> m_mainWindow;
    bool m_terminated = false;
    int m_exitCode = 0;
};
