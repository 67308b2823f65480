#pragma once

#include "core/errorreport/errorreporter.h"

#include <QString>

// Sets up error reporting for the program, first thing after the application
// object exists: the identity fields ("UNKNOWN" until login), the product name,
// the report dialog, sending by "ErrorReporting.ini" beside the settings file,
// the fatal signal handler, a handler for errors nothing catches, and the
// reports of crashes the previous run left behind. Lives until the process ends.
class ErrorReportingInstallation
{
public:
    // An empty program folder stands for the running program's folder; an empty
    // crash folder for one under the user's application data.
    explicit ErrorReportingInstallation(const QString &programFolder = {},
                                        const QString &crashFolder = {});
    ~ErrorReportingInstallation();

    ErrorReportingInstallation(const ErrorReportingInstallation &) = delete;
    ErrorReportingInstallation &operator=(const ErrorReportingInstallation &) = delete;

    jl::errorreport::ErrorReporter &reporter() { return *m_reporter; }

private:
    std::unique_ptr<jl::errorreport::ReportPresenter> m_presenter;
    std::unique_ptr<jl::errorreport::ReportTransport> m_transport;
    std::unique_ptr<jl::errorreport::ErrorReporter> m_reporter;
};

// The configuration the installation uses for a program folder.
jl::errorreport::ErrorReporterConfig errorReportingConfig(const QString &programFolder,
                                                          const QString &crashFolder);
