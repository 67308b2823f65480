#pragma once

#include "reportdestination.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace jl::errorreport {

struct Attachment
{
    QString fileName;
    QString contentType;
    QByteArray data;
};

// What leaves the workstation: the mail's subject and text and the files.
struct OutgoingReport
{
    QString subject;
    QString body;
    QList<Attachment> attachments;
};

struct SendResult
{
    bool sent = false;
    QString failure;  // for the user; never carries a password
};

// Carries a report to its destination.
class ReportTransport
{
public:
    virtual ~ReportTransport() = default;
    virtual SendResult send(const ReportDestination &destination,
                            const OutgoingReport &report) = 0;
};

// The mail servers of a domain, best first; the domain itself when it has none.
using MailExchangerLookup = std::function<QStringList(const QString &domain)>;
QStringList lookupMailExchangers(const QString &domain);

struct CurlOptions
{
    int connectSeconds = 15;
    int totalSeconds = 120;
    int mailProgramSeconds = 60;
    int mailExchangerPort = 25;
};

// SMTP, HTTP, HTTPS and FTP through libcurl, encrypted as transportPlan says;
// the mail program as a process started without a shell.
class CurlTransport : public ReportTransport
{
public:
    using Options = CurlOptions;

    explicit CurlTransport(Options options = {},
                           MailExchangerLookup mailExchangers = lookupMailExchangers);

    SendResult send(const ReportDestination &destination, const OutgoingReport &report) override;

    // The mail program's arguments for the destination, attachments saved at
    // the given paths. Report text only ever fills whole arguments.
    static QStringList mailProgramArguments(const ReportDestination &destination,
                                            const OutgoingReport &report,
                                            const QStringList &attachmentPaths);

private:
    SendResult sendMailProgram(const ReportDestination &d, const OutgoingReport &report);
    SendResult sendSmtp(const ReportDestination &d, const OutgoingReport &report,
                        const TransportPlan &plan, const QString &host, int port,
                        bool authenticate);
    SendResult sendHttp(const ReportDestination &d, const OutgoingReport &report,
                        const TransportPlan &plan);
    SendResult sendFtp(const ReportDestination &d, const OutgoingReport &report,
                       const TransportPlan &plan);

    Options m_options;
    MailExchangerLookup m_mailExchangers;
};

} // namespace jl::errorreport
