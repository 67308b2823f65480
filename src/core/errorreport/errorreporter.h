#pragma once

#include "crashhandler.h"
#include "errorignorelist.h"
#include "errorreport.h"
#include "reportdestination.h"
#include "reporttransport.h"

#include <QByteArray>
#include <QSet>

#include <exception>
#include <functional>

namespace jl::errorreport {

// Shows a report to the user and takes their answer. The windows supply the
// dialog; without one, reports go out unasked.
class ReportPresenter
{
public:
    struct Choice
    {
        bool send = true;
        bool attachScreenshot = true;
        bool terminate = false;
        QString reproduceText;
    };

    virtual ~ReportPresenter() = default;
    // errorCount counts the reports of this process, this one included.
    virtual Choice present(const ErrorReport &report, int errorCount) = 0;
    // A PNG of the active window, taken before the dialog covers it.
    virtual QByteArray screenshot() { return {}; }
    // What the windows know: active window and control, display mode.
    virtual QList<Fact> windowFacts() { return {}; }
    // A failed send, for the user.
    virtual void sendFailed(const QString &) {}
};

struct ErrorReporterConfig
{
    QString settingsFolder;   // where "ErrorReporting.ini" lies; empty: none
    QString settingsFile;     // the main settings file, listed masked in reports
    QString crashFolder;      // where fatal signals leave their crash files
    ReportInstallation installation;
};

// Takes every error no code could handle: shows the plain message for the
// error classes that are not reported, otherwise builds the report, presents
// it and sends it as "ErrorReporting.ini" says.
class ErrorReporter
{
public:
    enum class Outcome { ShownAsMessage, NotSent, Sent, SendFailed };

    ErrorReporter(ErrorReporterConfig config, ReportPresenter *presenter,
                  ReportTransport *transport);

    ErrorIgnoreList &ignoreList() { return m_ignore; }
    const ErrorReporterConfig &config() const { return m_config; }
    void setPresenter(ReportPresenter *presenter) { m_presenter = presenter; }
    // Called when the user ends the program from the dialog.
    void setTerminate(std::function<void()> terminate) { m_terminate = std::move(terminate); }

    Outcome report(const std::exception &error);
    // Inside a catch block: the error being handled, of any type.
    Outcome reportCurrentException();
    Outcome report(const SavedCrash &crash);
    // Reports and removes the crash files a previous run left.
    int reportSavedCrashes();

    // The report for an error, stack included, as it would be sent.
    ErrorReport buildReport(const QString &type, const QString &message, const RawStack &stack);
    ReportDestination destination() const;
    int reportCount() const { return m_count; }

private:
    Outcome present(ErrorReport report);
    Outcome showPlain(const QString &message);
    // Packs the files into the password-protected archive and sends it.
    SendResult sendArchived(const ReportDestination &destination, const QString &archiveName,
                            const QList<Attachment> &files, OutgoingReport &outgoing);

    ErrorReporterConfig m_config;
    ReportPresenter *m_presenter;
    ReportTransport *m_transport;
    ErrorIgnoreList m_ignore;
    QSet<QString> m_reported;
    int m_count = 0;
    std::function<void()> m_terminate;
};

// The process-wide reporter; null until the program installs one.
ErrorReporter *errorReporter();
void setErrorReporter(ErrorReporter *reporter);

// Hands an error to the process-wide reporter; without one, shows its message.
void reportError(const std::exception &error);
// The same inside a catch block, for errors of any type.
void reportCurrentError();

// The readable name of an error's class.
QString errorClassName(const std::exception &error);

} // namespace jl::errorreport
