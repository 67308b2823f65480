#include "errorreporting.h"

#include "errorreportdialog.h"

#include "core/errorreport/customerrorinfo.h"
#include "core/errorreport/crashhandler.h"
#include "db/errors.h"
#include "db/settings/settingslocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <exception>

using namespace jl::errorreport;

namespace {

// An error that escapes everything: report it, then end without the abort
// signal also leaving a crash file for the next start.
[[noreturn]] void onTerminate()
{
    if (std::current_exception()) {
        try {
            reportCurrentError();
        } catch (...) {
        }
    }
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

ErrorReporterConfig errorReportingConfig(const QString &programFolder,
                                         const QString &crashFolder)
{
    ErrorReporterConfig config;
    try {
        config.settingsFolder = jl::settings::LocateSettingsFolder(programFolder);
    } catch (const EQvError &) {
        // Without a settings folder there is no "ErrorReporting.ini": the default holds.
    }
    try {
        config.settingsFile = jl::settings::LocateSettingsFile(QString());
    } catch (const EQvError &) {
    }
    config.crashFolder = crashFolder.isEmpty()
                             ? QDir(QStandardPaths::writableLocation(
                                        QStandardPaths::AppLocalDataLocation))
                                   .filePath(QStringLiteral("crashes"))
                             : crashFolder;
    return config;
}

ErrorReportingInstallation::ErrorReportingInstallation(const QString &programFolder,
                                                       const QString &crashFolder)
{
    markProgramStart();
    customErrorInfo();  // "UNKNOWN" user and agency until the login
    setProductName(QString());  // the program file's name
    const QString product = productName();

    const ErrorReporterConfig config = errorReportingConfig(programFolder, crashFolder);
    m_presenter = std::make_unique<DialogReportPresenter>();
    m_transport = std::make_unique<CurlTransport>();
    m_reporter = std::make_unique<ErrorReporter>(config, m_presenter.get(), m_transport.get());
    setErrorReporter(m_reporter.get());

    installFatalSignalHandler(config.crashFolder, product);
    std::set_terminate(onTerminate);
    m_reporter->reportSavedCrashes();
}

ErrorReportingInstallation::~ErrorReportingInstallation()
{
    if (errorReporter() == m_reporter.get())
        setErrorReporter(nullptr);
}
