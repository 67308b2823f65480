#pragma once

#include <QString>
#include <QStringList>

namespace jl::errorreport {

// Addresses that belong to the installation rather than to a settings file.
struct ReportInstallation
{
    QString supportMailbox;
    QString noReplySender;
    QString supportMailServer;
    QString reportUrl;
    // The report archive's password (a GUID in braces) where the site sets it
    // for every workstation; "ArchivePassword" in the settings file wins.
    QString archivePassword;
    // How the workstation's mail program is started: program and arguments,
    // split like a command line, with %TO%, %SUBJECT%, %BODY% and %ATTACH%
    // standing for whole arguments. %ATTACH% repeats its argument (and the one
    // before it when that is an option) for each attachment.
    QString mailProgram = QStringLiteral(
        "xdg-email --subject %SUBJECT% --body %BODY% --attach %ATTACH% %TO%");
};

// Where and how reports go, read from "ErrorReporting.ini".
struct ReportDestination
{
    enum Method {
        Off = 0,
        MailProgram = 1,
        SmtpServer = 2,
        SmtpClient = 3,
        Http = 4,
        Https = 5,
        Ftp = 6,
    };

    int method = Http;
    QString emailDestAddress;
    QString subject;
    QString message;
    QString smtpFrom;
    QString smtpHost;
    int smtpPort = 25;
    QString smtpUserId;
    QString smtpPassword;
    QString url;
    QString webUser;
    QString webPassword;
    int webPort = 80;
    QString mailProgram;
    // "AllowUnencrypted=1": plain HTTP, FTP and SMTP as written; otherwise each
    // is upgraded to its encrypted form or not used.
    bool allowUnencrypted = false;
    // "ArchivePassword": reports go out only in an archive under this password.
    QString archivePassword;

    bool sends() const { return method != Off; }
    bool mails() const { return method >= MailProgram && method <= SmtpClient; }
    // The passwords used to send; they never enter a report.
    QStringList secrets() const;
};

// How a destination's method goes over the wire.
struct TransportPlan
{
    bool refused = false;
    QString refusal;           // for the user
    QString scheme;            // https, http, ftp, smtp, smtps; "mail-program"
    int port = 0;              // 0: the transport's own (mail exchangers, mail program)
    bool tlsRequired = false;  // the connection fails rather than go on in the clear
};

// Encrypted unless the destination allows plain transport: HTTP becomes
// HTTPS (port 80 becomes 443), FTP and SMTP must switch to TLS (AUTH TLS,
// STARTTLS), SMTP on port 465 speaks TLS from the start.
TransportPlan transportPlan(const ReportDestination &destination);

// The name of the settings file beside the main settings file.
inline constexpr char DestinationFileName[] = "ErrorReporting.ini";

// The destination without a settings file, and for methods the program does not
// know: upload by HTTPS to the installation's address on port 443.
ReportDestination defaultDestination(const ReportInstallation &installation,
                                     const QString &productName);

// Reads the file in the given folder; a missing file gives the default.
ReportDestination readDestination(const QString &folder,
                                  const ReportInstallation &installation,
                                  const QString &productName);

} // namespace jl::errorreport
