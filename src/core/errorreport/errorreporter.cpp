#include "errorreporter.h"

#include "customerrorinfo.h"
#include "reportarchive.h"
#include "secretmask.h"

#include "core/ui/userinteraction.h"
#include "db/errors.h"
#include "db/settings/inifile.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdlib>
#include <cxxabi.h>

namespace jl::errorreport {

namespace {

ErrorReporter *g_reporter = nullptr;

// Connection-string passwords of the main settings file, so a message that
// quotes one (a driver's failure text) cannot carry it into a report.
QStringList settingsSecrets(const QString &settingsFile)
{
    QStringList secrets;
    if (settingsFile.isEmpty())
        return secrets;
    try {
        const settings::IniFile ini = settings::IniFile::load(settingsFile);
        static const QRegularExpression entry(
            QStringLiteral(R"(\b(?:password|pwd)\s*=\s*("[^"]*"|'[^']*'|\{[^}]*\}|[^;\r\n]*))"),
            QRegularExpression::CaseInsensitiveOption);
        for (const QString &section : ini.sections()) {
            for (const QString &key : ini.keys(section)) {
                const QString value = ini.readString(section, key, {});
                if (isSecretKey(key))
                    secrets << value;
                auto it = entry.globalMatch(value);
                while (it.hasNext()) {
                    QString secret = it.next().captured(1);
                    if (secret.size() >= 2 && QStringLiteral("\"'{").contains(secret.front()))
                        secret = secret.mid(1, secret.size() - 2);
                    secrets << secret.trimmed();
                }
            }
        }
    } catch (const EQvError &) {
    }
    return secrets;
}

} // namespace

QString errorClassName(const std::exception &error)
{
    const char *mangled = typeid(error).name();
    int status = 0;
    char *plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
    std::free(plain);
    return name;
}

ErrorReporter::ErrorReporter(ErrorReporterConfig config, ReportPresenter *presenter,
                             ReportTransport *transport)
    : m_config(std::move(config))
    , m_presenter(presenter)
    , m_transport(transport)
    , m_terminate([] { std::_Exit(EXIT_FAILURE); })
{
    m_ignore.add<EDBEditError>();
    m_ignore.add<EQvDBLockError>();
    // The installation's faults, for the site to put right: plain messages.
    m_ignore.add<EConfigurationError>();
    m_ignore.add<ESettingsFileError>();
}

ReportDestination ErrorReporter::destination() const
{
    if (m_config.settingsFolder.isEmpty())
        return defaultDestination(m_config.installation, productName());
    return readDestination(m_config.settingsFolder, m_config.installation, productName());
}

ErrorReport ErrorReporter::buildReport(const QString &type, const QString &message,
                                       const RawStack &stack)
{
    const TQvCustomErrorInfo &identity = customErrorInfo();
    ErrorReport report;
    report.productName = productName();
    report.errorTime = QDateTime::currentDateTime();
    report.errorType = type;
    report.errorMessage = message;
    report.customData = customDataLines(identity.names(), identity.values());
    report.facts = collectSystemFacts();
    if (m_presenter)
        report.facts += m_presenter->windowFacts();
    report.settings = settingsFacts(m_config.settingsFile);
    report.stack = symbolise(stack);
    report.secrets = destination().secrets() + settingsSecrets(m_config.settingsFile);
    return report;
}

ErrorReporter::Outcome ErrorReporter::showPlain(const QString &message)
{
    userInteraction().error(message);
    return Outcome::ShownAsMessage;
}

ErrorReporter::Outcome ErrorReporter::report(const std::exception &error)
{
    if (m_ignore.contains(error))
        return showPlain(errorMessage(error));
    const QString type = errorClassName(error);
    const QString message = errorMessage(error);
    // The same error again adds nothing the first report did not say.
    if (m_reported.contains(type + QLatin1Char('\n') + message))
        return showPlain(message);
    m_reported.insert(type + QLatin1Char('\n') + message);
    return present(buildReport(type, message, captureStack(1)));
}

ErrorReporter::Outcome ErrorReporter::reportCurrentException()
{
    try {
        throw;
    } catch (const std::exception &error) {
        return report(error);
    } catch (...) {
        return present(buildReport(QStringLiteral("unknown exception"),
                                   QStringLiteral("An error of an unknown kind occurred."),
                                   captureStack(1)));
    }
}

ErrorReporter::Outcome ErrorReporter::report(const SavedCrash &crash)
{
    ErrorReport report = buildReport(crash.signalName(),
                                     QStringLiteral("The program %1 (process %2) ended on a "
                                                    "fatal signal.")
                                         .arg(crash.productName)
                                         .arg(crash.pid),
                                     crash.stack);
    if (crash.time.isValid())
        report.errorTime = crash.time;
    report.memoryMap = crash.stack.memoryMap;
    return present(report);
}

int ErrorReporter::reportSavedCrashes()
{
    if (m_config.crashFolder.isEmpty())
        return 0;
    const QList<SavedCrash> crashes = takeSavedCrashes(m_config.crashFolder);
    for (const SavedCrash &crash : crashes)
        report(crash);
    return int(crashes.size());
}

ErrorReporter::Outcome ErrorReporter::present(ErrorReport report)
{
    ++m_count;
    const QByteArray screenshot = m_presenter ? m_presenter->screenshot() : QByteArray();
    ReportPresenter::Choice choice;
    if (m_presenter)
        choice = m_presenter->present(report, m_count);
    report.reproduceText = choice.reproduceText;

    Outcome outcome = Outcome::NotSent;
    const ReportDestination destination = this->destination();
    if (choice.send && destination.sends() && m_transport) {
        OutgoingReport outgoing;
        outgoing.subject = destination.subject;
        outgoing.body = destination.message;
        QList<Attachment> files;
        files << Attachment{report.fileName(), QStringLiteral("text/plain; charset=utf-8"),
                            report.text().toUtf8()};
        if (choice.attachScreenshot && !screenshot.isEmpty())
            files << Attachment{report.fileName(QStringLiteral("png")),
                                QStringLiteral("image/png"), screenshot};
        const SendResult result = sendArchived(destination, report.fileName(QStringLiteral("zip")),
                                               files, outgoing);
        outcome = result.sent ? Outcome::Sent : Outcome::SendFailed;
        if (!result.sent && m_presenter)
            m_presenter->sendFailed(result.failure);
    }
    if (choice.terminate && m_terminate)
        m_terminate();
    return outcome;
}

SendResult ErrorReporter::sendArchived(const ReportDestination &destination,
                                       const QString &archiveName, const QList<Attachment> &files,
                                       OutgoingReport &outgoing)
{
    // The report holds the workstation's details: it leaves only encrypted,
    // under the installation's password, never one the program carries.
    if (!isArchivePassword(destination.archivePassword)) {
        return {false, QStringLiteral("The error report was not sent: the installation "
                                      "sets no password for the report archive "
                                      "(ArchivePassword in %1, a GUID in braces).")
                           .arg(QLatin1String(DestinationFileName))};
    }
    try {
        outgoing.attachments << Attachment{archiveName, QStringLiteral("application/zip"),
                                           encryptedArchive(files,
                                                            destination.archivePassword)};
    } catch (const EQvError &e) {
        return {false, e.message()};
    }
    return m_transport->send(destination, outgoing);
}

ErrorReporter *errorReporter()
{
    return g_reporter;
}

void setErrorReporter(ErrorReporter *reporter)
{
    g_reporter = reporter;
}

void reportError(const std::exception &error)
{
    if (g_reporter)
        g_reporter->report(error);
    else
        userInteraction().error(errorMessage(error));
}

void reportCurrentError()
{
    if (g_reporter) {
        g_reporter->reportCurrentException();
        return;
    }
    try {
        throw;
    } catch (const std::exception &error) {
        userInteraction().error(errorMessage(error));
    } catch (...) {
        userInteraction().error(QStringLiteral("An error of an unknown kind occurred."));
    }
}

} // namespace jl::errorreport
