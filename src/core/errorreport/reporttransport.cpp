#include "reporttransport.h"

#include "secretmask.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <curl/curl.h>

#include <arpa/nameser.h>
#include <resolv.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace jl::errorreport {

namespace {

void initCurlOnce()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    Q_UNUSED(done);
}

struct CurlDeleter
{
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
    void operator()(curl_mime *m) const { curl_mime_free(m); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using MimePtr = std::unique_ptr<curl_mime, CurlDeleter>;
using ListPtr = std::unique_ptr<curl_slist, CurlDeleter>;

void append(ListPtr &list, const QByteArray &line)
{
    curl_slist *grown = curl_slist_append(list.get(), line.constData());
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

// A header value on one line; non-ASCII text as an encoded word.
QByteArray headerText(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray utf8 = line.toUtf8();
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return quint8(c) < 0x80; });
    return ascii ? utf8 : "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

// One transfer: the handle with the options every method shares.
class Transfer
{
public:
    Transfer(const CurlTransport::Options &options, const QStringList &secrets)
        : m_handle(curl_easy_init())
        , m_secrets(secrets)
    {
        m_error[0] = '\0';
        CURL *h = m_handle.get();
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(options.connectSeconds));
        curl_easy_setopt(h, CURLOPT_TIMEOUT, long(options.totalSeconds));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::discard);
    }

    CURL *handle() const { return m_handle.get(); }
    void setUrl(const QUrl &url)
    {
        m_url = url.toString(QUrl::FullyEncoded).toUtf8();
        curl_easy_setopt(m_handle.get(), CURLOPT_URL, m_url.constData());
    }
    void setLogin(const QString &user, const QString &password)
    {
        if (user.isEmpty() && password.isEmpty())
            return;
        m_user = user.toUtf8();
        m_password = password.toUtf8();
        curl_easy_setopt(m_handle.get(), CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(m_handle.get(), CURLOPT_PASSWORD, m_password.constData());
    }

    SendResult perform()
    {
        const CURLcode code = curl_easy_perform(m_handle.get());
        if (code == CURLE_OK)
            return {true, {}};
        QString failure = QString::fromUtf8(curl_easy_strerror(code));
        if (m_error[0])
            failure += QStringLiteral(": ") + QString::fromUtf8(m_error);
        return {false, scrubSecrets(failure, m_secrets)};
    }

private:
    static size_t discard(char *, size_t size, size_t count, void *) { return size * count; }

    CurlPtr m_handle;
    QStringList m_secrets;
    QByteArray m_url;
    QByteArray m_user;
    QByteArray m_password;
    char m_error[CURL_ERROR_SIZE];
};

void addPart(curl_mime *mime, const char *name, const QByteArray &data,
             const QString &fileName = {}, const QString &type = {},
             const char *encoder = nullptr)
{
    curl_mimepart *part = curl_mime_addpart(mime);
    if (name)
        curl_mime_name(part, name);
    curl_mime_data(part, data.constData(), size_t(data.size()));
    if (!fileName.isEmpty())
        curl_mime_filename(part, fileName.toUtf8().constData());
    if (!type.isEmpty())
        curl_mime_type(part, type.toUtf8().constData());
    if (encoder)
        curl_mime_encoder(part, encoder);
}

// The address's scheme is the method's; an address written without one gets it.
QUrl uploadUrl(const QString &address, const QString &scheme, int port)
{
    QString text = address.trimmed();
    if (!text.contains(QLatin1String("://")))
        text = scheme + QStringLiteral("://") + text;
    QUrl url(text);
    url.setScheme(scheme);
    if (port > 0)
        url.setPort(port);
    return url;
}

QString domainOf(const QString &address)
{
    QString a = address.trimmed();
    if (a.contains(QLatin1Char('<')))
        a = a.section(QLatin1Char('<'), 1).section(QLatin1Char('>'), 0, 0);
    return a.section(QLatin1Char('@'), 1).trimmed();
}

QString bareAddress(const QString &address)
{
    QString a = address.trimmed();
    if (a.contains(QLatin1Char('<')))
        a = a.section(QLatin1Char('<'), 1).section(QLatin1Char('>'), 0, 0);
    return a.trimmed();
}

} // namespace

QStringList lookupMailExchangers(const QString &domain)
{
    unsigned char answer[NS_PACKETSZ * 4];
    const QByteArray name = QUrl::toAce(domain);
    const int length = res_query(name.constData(), ns_c_in, ns_t_mx, answer, sizeof answer);
    QList<QPair<int, QString>> found;
    ns_msg message;
    if (length > 0 && ns_initparse(answer, length, &message) == 0) {
        for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
            ns_rr record;
            if (ns_parserr(&message, ns_s_an, i, &record) != 0 || ns_rr_type(record) != ns_t_mx)
                continue;
            const unsigned char *data = ns_rr_rdata(record);
            char host[NS_MAXDNAME];
            if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 2, host,
                          sizeof host) < 0)
                continue;
            found << qMakePair(int(ns_get16(data)), QString::fromLatin1(host));
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList hosts;
    for (const auto &entry : found)
        hosts << entry.second;
    if (hosts.isEmpty())
        hosts << domain;
    return hosts;
}

CurlTransport::CurlTransport(Options options, MailExchangerLookup mailExchangers)
    : m_options(options)
    , m_mailExchangers(std::move(mailExchangers))
{
    initCurlOnce();
}

SendResult CurlTransport::send(const ReportDestination &d, const OutgoingReport &report)
{
    const TransportPlan plan = transportPlan(d);
    if (plan.refused)
        return {false, plan.refusal};
    switch (d.method) {
    case ReportDestination::MailProgram:
        return sendMailProgram(d, report);
    case ReportDestination::SmtpServer: {
        const QString domain = domainOf(d.emailDestAddress);
        if (domain.isEmpty())
            return {false, QStringLiteral("No destination address.")};
        SendResult result{false, QStringLiteral("No mail server for ") + domain};
        for (const QString &host : m_mailExchangers(domain)) {
            result = sendSmtp(d, report, plan, host, m_options.mailExchangerPort, false);
            if (result.sent)
                break;
        }
        return result;
    }
    case ReportDestination::SmtpClient:
        return sendSmtp(d, report, plan, d.smtpHost, plan.port, true);
    case ReportDestination::Http:
    case ReportDestination::Https:
        return sendHttp(d, report, plan);
    case ReportDestination::Ftp:
        return sendFtp(d, report, plan);
    default:
        return {false, QStringLiteral("Unknown sending method %1.").arg(d.method)};
    }
}

QStringList CurlTransport::mailProgramArguments(const ReportDestination &d,
                                                const OutgoingReport &report,
                                                const QStringList &attachmentPaths)
{
    const QStringList pattern = QProcess::splitCommand(d.mailProgram);
    QStringList args;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &token = pattern.at(i);
        if (token.contains(QLatin1String("%ATTACH%"))) {
            const bool optionBefore = !args.isEmpty() && i > 0
                                      && pattern.at(i - 1).startsWith(QLatin1Char('-'));
            if (attachmentPaths.isEmpty() && optionBefore)
                args.removeLast();
            for (qsizetype k = 0; k < attachmentPaths.size(); ++k) {
                if (k > 0 && optionBefore)
                    args << pattern.at(i - 1);
                args << QString(token).replace(QLatin1String("%ATTACH%"), attachmentPaths.at(k));
            }
            continue;
        }
        QString arg = token;
        arg.replace(QLatin1String("%TO%"), bareAddress(d.emailDestAddress));
        arg.replace(QLatin1String("%SUBJECT%"), report.subject);
        arg.replace(QLatin1String("%BODY%"), report.body);
        args << arg;
    }
    return args;
}

SendResult CurlTransport::sendMailProgram(const ReportDestination &d,
                                          const OutgoingReport &report)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return {false, QStringLiteral("No folder for the attachments.")};
    QStringList paths;
    for (const Attachment &a : report.attachments) {
        QFile file(folder.filePath(QFileInfo(a.fileName).fileName()));
        if (!file.open(QIODevice::WriteOnly) || file.write(a.data) != a.data.size())
            return {false, QStringLiteral("Cannot write ") + file.fileName()};
        paths << file.fileName();
    }
    QStringList args = mailProgramArguments(d, report, paths);
    if (args.isEmpty())
        return {false, QStringLiteral("No mail program is set.")};
    const QString program = args.takeFirst();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, args);
    if (!process.waitForStarted(m_options.mailProgramSeconds * 1000))
        return {false, QStringLiteral("The mail program %1 did not start.").arg(program)};
    // The attachments must outlive the program's reading of them.
    if (!process.waitForFinished(m_options.mailProgramSeconds * 1000)) {
        process.kill();
        process.waitForFinished(5000);
        return {false, QStringLiteral("The mail program %1 did not finish.").arg(program)};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {false, QStringLiteral("The mail program %1 failed.").arg(program)};
    return {true, {}};
}

SendResult CurlTransport::sendSmtp(const ReportDestination &d, const OutgoingReport &report,
                                   const TransportPlan &plan, const QString &host, int port,
                                   bool authenticate)
{
    if (host.trimmed().isEmpty())
        return {false, QStringLiteral("No mail server.")};
    Transfer transfer(m_options, d.secrets());
    CURL *h = transfer.handle();
    QUrl url;
    url.setScheme(plan.scheme);
    url.setHost(host.trimmed());
    url.setPort(port > 0 ? port : 25);
    transfer.setUrl(url);
    if (authenticate)
        transfer.setLogin(d.smtpUserId, d.smtpPassword);
    // STARTTLS before anything else is said, or no mail at all; where plain
    // transport is allowed, still TLS whenever the server offers it.
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     long(plan.tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));

    const QByteArray from = "<" + bareAddress(d.smtpFrom).toUtf8() + ">";
    const QByteArray to = "<" + bareAddress(d.emailDestAddress).toUtf8() + ">";
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    ListPtr recipients;
    append(recipients, to);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());

    ListPtr headers;
    append(headers, "From: " + headerText(d.smtpFrom));
    append(headers, "To: " + headerText(d.emailDestAddress));
    append(headers, "Subject: " + headerText(report.subject));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    MimePtr mime(curl_mime_init(h));
    addPart(mime.get(), nullptr, report.body.toUtf8(), {},
            QStringLiteral("text/plain; charset=utf-8"), "quoted-printable");
    for (const Attachment &a : report.attachments)
        addPart(mime.get(), nullptr, a.data, a.fileName, a.contentType, "base64");
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    return transfer.perform();
}

SendResult CurlTransport::sendHttp(const ReportDestination &d, const OutgoingReport &report,
                                   const TransportPlan &plan)
{
    if (d.url.trimmed().isEmpty())
        return {false, QStringLiteral("No address to upload to.")};
    Transfer transfer(m_options, d.secrets());
    CURL *h = transfer.handle();
    transfer.setUrl(uploadUrl(d.url, plan.scheme, plan.port));
    transfer.setLogin(d.webUser, d.webPassword);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    ListPtr headers;
    append(headers, "Expect:");  // no waiting for a "100 Continue" some receivers never send
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    MimePtr mime(curl_mime_init(h));
    addPart(mime.get(), "subject", report.subject.toUtf8());
    addPart(mime.get(), "message", report.body.toUtf8());
    int n = 0;
    for (const Attachment &a : report.attachments) {
        const QByteArray name = "file" + QByteArray::number(++n);
        addPart(mime.get(), name.constData(), a.data, a.fileName, a.contentType);
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    return transfer.perform();
}

namespace {

struct Upload
{
    const QByteArray *data;
    qsizetype at = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, size_t(upload->data->size() - upload->at));
    std::memcpy(buffer, upload->data->constData() + upload->at, n);
    upload->at += qsizetype(n);
    return n;
}

} // namespace

SendResult CurlTransport::sendFtp(const ReportDestination &d, const OutgoingReport &report,
                                  const TransportPlan &plan)
{
    if (d.url.trimmed().isEmpty())
        return {false, QStringLiteral("No address to upload to.")};
    for (const Attachment &a : report.attachments) {
        Transfer transfer(m_options, d.secrets());
        CURL *h = transfer.handle();
        // The address names the folder the files go into.
        QUrl url = uploadUrl(d.url, plan.scheme, plan.port);
        QString path = url.path();
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        url.setPath(path + QFileInfo(a.fileName).fileName());
        transfer.setUrl(url);
        transfer.setLogin(d.webUser, d.webPassword);
        // AUTH TLS before the login, or no upload at all.
        curl_easy_setopt(h, CURLOPT_USE_SSL,
                         long(plan.tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_NONE));
        Upload upload{&a.data};
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &readUpload);
        curl_easy_setopt(h, CURLOPT_READDATA, &upload);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(a.data.size()));
        const SendResult result = transfer.perform();
        if (!result.sent)
            return result;
    }
    return {true, {}};
}

} // namespace jl::errorreport
