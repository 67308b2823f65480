#include "reportdestination.h"

#include "db/errors.h"
#include "db/settings/inifile.h"

#include <QDir>
#include <QFileInfo>

namespace jl::errorreport {

QStringList ReportDestination::secrets() const
{
    QStringList list;
    for (const QString &s : {smtpPassword, webPassword, archivePassword}) {
        if (!s.isEmpty())
            list << s;
    }
    return list;
}

ReportDestination defaultDestination(const ReportInstallation &installation,
                                     const QString &productName)
{
    ReportDestination d;
    d.method = ReportDestination::Https;
    d.emailDestAddress = installation.supportMailbox;
    d.subject = QStringLiteral("Technical support from: ") + productName;
    d.message = QStringLiteral("An untrapped exception occured, see attached log and "
                               "screenshot for more details.");
    d.smtpFrom = installation.noReplySender;
    d.smtpHost = installation.supportMailServer;
    d.url = installation.reportUrl;
    d.webPort = 443;
    d.mailProgram = installation.mailProgram;
    d.archivePassword = installation.archivePassword;
    return d;
}

ReportDestination readDestination(const QString &folder,
                                  const ReportInstallation &installation,
                                  const QString &productName)
{
    ReportDestination d = defaultDestination(installation, productName);
    const QString path = QDir(folder).filePath(QLatin1String(DestinationFileName));
    if (!QFileInfo::exists(path))
        return d;
    settings::IniFile ini;
    try {
        ini = settings::IniFile::load(path);
    } catch (const EQvError &) {
        return d;  // unreadable counts as missing: reporting must not fail over it
    }
    const QString s = QStringLiteral("ErrorReporting");
    const int method = ini.readInteger(s, QStringLiteral("Method"), ReportDestination::Http);
    if (method < ReportDestination::Off || method > ReportDestination::Ftp)
        return d;
    d.method = method;
    d.emailDestAddress = ini.readString(s, QStringLiteral("EmailDestAddress"),
                                        d.emailDestAddress);
    d.subject = ini.readString(s, QStringLiteral("Subject"), d.subject);
    d.message = ini.readString(s, QStringLiteral("Message"), d.message);
    d.smtpFrom = ini.readString(s, QStringLiteral("SMTPFrom"), d.smtpFrom);
    d.smtpHost = ini.readString(s, QStringLiteral("SMTPHost"), d.smtpHost);
    d.smtpPort = ini.readInteger(s, QStringLiteral("SMTPPort"), 25);
    d.smtpUserId = ini.readString(s, QStringLiteral("SMTPUserID"), {});
    d.smtpPassword = ini.readString(s, QStringLiteral("SMTPPassword"), {});
    d.url = ini.readString(s, QStringLiteral("URL"), d.url);
    d.webUser = ini.readString(s, QStringLiteral("WebUser"), {});
    d.webPassword = ini.readString(s, QStringLiteral("WebPassword"), {});
    const int defaultPort = method == ReportDestination::Https ? 443
                            : method == ReportDestination::Ftp ? 21
                                                               : 80;
    d.webPort = ini.readInteger(s, QStringLiteral("WebPort"), defaultPort);
    d.mailProgram = ini.readString(s, QStringLiteral("MailProgram"), d.mailProgram);
    d.allowUnencrypted = ini.readInteger(s, QStringLiteral("AllowUnencrypted"), 0) != 0;
    d.archivePassword = ini.readString(s, QStringLiteral("ArchivePassword"), d.archivePassword)
                            .trimmed();
    return d;
}

TransportPlan transportPlan(const ReportDestination &d)
{
    TransportPlan plan;
    const bool plain = d.allowUnencrypted;
    switch (d.method) {
    case ReportDestination::Off:
        plan.refused = true;
        plan.refusal = QStringLiteral("Sending is off.");
        break;
    case ReportDestination::MailProgram:
        // The user's own mail program sends it; the archive is encrypted anyway.
        plan.scheme = QStringLiteral("mail-program");
        break;
    case ReportDestination::SmtpServer:
        plan.scheme = QStringLiteral("smtp");
        plan.tlsRequired = !plain;
        break;
    case ReportDestination::SmtpClient:
        plan.port = d.smtpPort > 0 ? d.smtpPort : 25;
        plan.scheme = plan.port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp");
        plan.tlsRequired = plan.port == 465 || !plain;
        break;
    case ReportDestination::Http:
        plan.scheme = plain ? QStringLiteral("http") : QStringLiteral("https");
        plan.port = !plain && d.webPort == 80 ? 443 : d.webPort;
        plan.tlsRequired = !plain;
        break;
    case ReportDestination::Https:
        plan.scheme = QStringLiteral("https");
        plan.port = d.webPort;
        plan.tlsRequired = true;
        break;
    case ReportDestination::Ftp:
        plan.scheme = QStringLiteral("ftp");
        plan.port = d.webPort;
        plan.tlsRequired = !plain;
        break;
    default:
        plan.refused = true;
        plan.refusal = QStringLiteral("Unknown sending method %1.").arg(d.method);
        break;
    }
    return plan;
}

} // namespace jl::errorreport
