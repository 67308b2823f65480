#include "errorreport_receivers.h"

#include "core/errorreport/reporttransport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace jl::errorreport;

namespace {

constexpr char ReportText[] = "Error report: jaillog\nQVUserName=BOB\n";

OutgoingReport sampleReport()
{
    OutgoingReport report;
    report.subject = "Technical support from: jaillog";
    report.body = "An untrapped exception occured, see attached log and screenshot for more "
                  "details.";
    report.attachments << Attachment{"jaillog_2026-01-02_03-04-05.txt", "text/plain",
                                     ReportText}
                       << Attachment{"jaillog_2026-01-02_03-04-05.png", "image/png",
                                     QByteArray("\x89PNG\r\n", 6)};
    return report;
}

CurlTransport transport(int mailExchangerPort = 25)
{
    CurlOptions options;
    options.connectSeconds = 5;
    options.totalSeconds = 20;
    options.mailProgramSeconds = 20;
    options.mailExchangerPort = mailExchangerPort;
    return CurlTransport(options, [](const QString &domain) {
        return domain == "support.test" ? QStringList{"127.0.0.1"} : QStringList{};
    });
}

ReportDestination destination(int method)
{
    ReportDestination d;
    d.method = method;
    d.subject = sampleReport().subject;
    d.message = sampleReport().body;
    d.emailDestAddress = "help@support.test";
    d.smtpFrom = "noreply@jail.test";
    return d;
}

TEST(ReportSending, HttpPostsTheReportWithTheLogin)
{
    LoopbackReceiver receiver(LoopbackReceiver::Protocol::Http);
    ReportDestination d = destination(ReportDestination::Http);
    d.url = "127.0.0.1/reports/in";
    d.allowUnencrypted = true;  // the receiver speaks no TLS
    d.webPort = receiver.port();
    d.webUser = "uploader";
    d.webPassword = "Web-Pw-1";

    const SendResult result = transport().send(d, sampleReport());

    ASSERT_TRUE(result.sent) << result.failure.toStdString();
    ASSERT_TRUE(receiver.waitForDelivery());
    const QByteArray request = receiver.deliveries().first().content;
    EXPECT_TRUE(request.startsWith("POST /reports/in HTTP/1.1\r\n"));
    EXPECT_TRUE(request.contains("Authorization: Basic "
                                 + QByteArray("uploader:Web-Pw-1").toBase64()));
    EXPECT_TRUE(request.contains("filename=\"jaillog_2026-01-02_03-04-05.txt\""));
    EXPECT_TRUE(request.contains(ReportText));
    EXPECT_TRUE(request.contains("Technical support from: jaillog"));
}

TEST(ReportSending, HttpsOpensTlsOnTheConfiguredPort)
{
    LoopbackReceiver receiver(LoopbackReceiver::Protocol::Raw);
    ReportDestination d = destination(ReportDestination::Https);
    d.url = "http://127.0.0.1/in";  // the method decides the scheme
    d.webPort = receiver.port();

    const SendResult result = transport().send(d, sampleReport());

    EXPECT_FALSE(result.sent);  // the receiver speaks no TLS
    ASSERT_TRUE(receiver.waitForDelivery());
    const QByteArray hello = receiver.deliveries().first().content;
    EXPECT_EQ(quint8(hello.at(0)), 0x16);  // a TLS handshake record
    EXPECT_EQ(quint8(hello.at(1)), 0x03);
}

TEST(ReportSending, SmtpClientLogsInAndMailsTheAttachments)
{
    LoopbackReceiver receiver(LoopbackReceiver::Protocol::Smtp);
    ReportDestination d = destination(ReportDestination::SmtpClient);
    d.smtpHost = "127.0.0.1";
    d.allowUnencrypted = true;  // the receiver speaks no TLS
    d.smtpPort = receiver.port();
    d.smtpUserId = "mailer";
    d.smtpPassword = "Smtp-Pw-2";

    const SendResult result = transport().send(d, sampleReport());

    ASSERT_TRUE(result.sent) << result.failure.toStdString();
    ASSERT_TRUE(receiver.waitForDelivery());
    EXPECT_EQ(receiver.authentication(), QByteArray("\0mailer\0Smtp-Pw-2", 17));
    const QByteArray transcript = receiver.transcript();
    EXPECT_TRUE(transcript.contains("MAIL FROM:<noreply@jail.test>"));
    EXPECT_TRUE(transcript.contains("RCPT TO:<help@support.test>"));
    const QByteArray mail = receiver.deliveries().first().content;
    EXPECT_TRUE(mail.contains("Subject: Technical support from: jaillog\r\n"));
    EXPECT_TRUE(mail.contains("jaillog_2026-01-02_03-04-05.txt"));
    EXPECT_TRUE(mail.contains(QByteArray(ReportText).toBase64()));
    EXPECT_FALSE(mail.contains("Smtp-Pw-2"));
}

TEST(ReportSending, SmtpServerDeliversToTheDomainsMailExchangerWithoutLogin)
{
    LoopbackReceiver receiver(LoopbackReceiver::Protocol::Smtp);
    ReportDestination d = destination(ReportDestination::SmtpServer);
    d.smtpUserId = "unused";
    d.allowUnencrypted = true;  // the receiver speaks no TLS
    d.smtpPassword = "Smtp-Pw-3";

    const SendResult result = transport(receiver.port()).send(d, sampleReport());

    ASSERT_TRUE(result.sent) << result.failure.toStdString();
    ASSERT_TRUE(receiver.waitForDelivery());
    EXPECT_TRUE(receiver.authentication().isEmpty());
    EXPECT_TRUE(receiver.transcript().contains("RCPT TO:<help@support.test>"));
}

TEST(ReportSending, FtpUploadsEachAttachmentIntoTheFolder)
{
    LoopbackReceiver receiver(LoopbackReceiver::Protocol::Ftp);
    ReportDestination d = destination(ReportDestination::Ftp);
    d.url = "127.0.0.1/incoming";
    d.allowUnencrypted = true;  // the receiver speaks no TLS
    d.webPort = receiver.port();
    d.webUser = "ftpuser";
    d.webPassword = "Ftp-Pw-4";

    const SendResult result = transport().send(d, sampleReport());

    ASSERT_TRUE(result.sent) << result.failure.toStdString();
    ASSERT_TRUE(receiver.waitForDelivery());
    ASSERT_TRUE(receiver.waitForDelivery());
    const auto files = receiver.deliveries();
    EXPECT_EQ(files.at(0).name, "jaillog_2026-01-02_03-04-05.txt");
    EXPECT_EQ(files.at(0).content, ReportText);
    EXPECT_EQ(files.at(1).name, "jaillog_2026-01-02_03-04-05.png");
    EXPECT_EQ(receiver.authentication(), "Ftp-Pw-4");
    EXPECT_TRUE(receiver.transcript().contains("CWD incoming"));
}

TEST(ReportSending, PlainHttpIsSentOverTlsUnlessTheInstallationAllowsIt)
{
    LoopbackReceiver receiver(LoopbackReceiver::Protocol::Raw);
    ReportDestination d = destination(ReportDestination::Http);
    d.url = "127.0.0.1/in";
    d.webPort = receiver.port();

    const SendResult result = transport().send(d, sampleReport());

    EXPECT_FALSE(result.sent);
    ASSERT_TRUE(receiver.waitForDelivery());
    EXPECT_EQ(quint8(receiver.deliveries().first().content.at(0)), 0x16);  // TLS handshake
}

// Servers that cannot switch to TLS get neither the login nor the report.
TEST(ReportSending, WithoutTlsSmtpAndFtpSendNothingUnlessTheInstallationAllowsIt)
{
    {
        LoopbackReceiver receiver(LoopbackReceiver::Protocol::Smtp);
        ReportDestination d = destination(ReportDestination::SmtpClient);
        d.smtpHost = "127.0.0.1";
        d.smtpPort = receiver.port();
        d.smtpUserId = "mailer";
        d.smtpPassword = "Smtp-Pw-6";
        const SendResult result = transport().send(d, sampleReport());
        EXPECT_FALSE(result.sent);
        EXPECT_TRUE(receiver.authentication().isEmpty());
        EXPECT_FALSE(receiver.transcript().contains("MAIL FROM"));
        EXPECT_TRUE(receiver.deliveries().isEmpty());
    }
    {
        LoopbackReceiver receiver(LoopbackReceiver::Protocol::Smtp);
        ReportDestination d = destination(ReportDestination::SmtpServer);
        const SendResult result = transport(receiver.port()).send(d, sampleReport());
        EXPECT_FALSE(result.sent);
        EXPECT_FALSE(receiver.transcript().contains("MAIL FROM"));
    }
    {
        LoopbackReceiver receiver(LoopbackReceiver::Protocol::Ftp);
        ReportDestination d = destination(ReportDestination::Ftp);
        d.url = "127.0.0.1/incoming";
        d.webPort = receiver.port();
        d.webUser = "ftpuser";
        d.webPassword = "Ftp-Pw-7";
        const SendResult result = transport().send(d, sampleReport());
        EXPECT_FALSE(result.sent);
        EXPECT_TRUE(receiver.authentication().isEmpty());
        EXPECT_FALSE(receiver.transcript().contains("PASS"));
        EXPECT_TRUE(receiver.deliveries().isEmpty());
    }
}

TEST(ReportSending, AnUnreachableServerIsAFailureNamingNoPassword)
{
    quint16 closedPort = 0;
    {
        LoopbackReceiver gone(LoopbackReceiver::Protocol::Http);
        closedPort = gone.port();
    }
    ReportDestination d = destination(ReportDestination::Http);
    d.url = "127.0.0.1/in";
    d.webPort = closedPort;
    d.webUser = "uploader";
    d.webPassword = "Web-Pw-5";
    const SendResult result = transport().send(d, sampleReport());
    EXPECT_FALSE(result.sent);
    EXPECT_FALSE(result.failure.isEmpty());
    EXPECT_FALSE(result.failure.contains("Web-Pw-5"));
}

TEST(ReportSending, MailProgramArgumentsAreWholeArgumentsWithEachAttachment)
{
    ReportDestination d = destination(ReportDestination::MailProgram);
    d.mailProgram = ReportInstallation().mailProgram;
    OutgoingReport report = sampleReport();
    report.subject = "a; rm -rf ~ $(x)";
    EXPECT_EQ(CurlTransport::mailProgramArguments(d, report, {"/t/r.txt", "/t/s.png"}),
              QStringList({"xdg-email", "--subject", "a; rm -rf ~ $(x)", "--body", report.body,
                           "--attach", "/t/r.txt", "--attach", "/t/s.png",
                           "help@support.test"}));
    EXPECT_EQ(CurlTransport::mailProgramArguments(d, report, {}),
              QStringList({"xdg-email", "--subject", "a; rm -rf ~ $(x)", "--body", report.body,
                           "help@support.test"}));
}

TEST(ReportSending, MailProgramIsStartedWithTheReportAttached)
{
    QTemporaryDir dir;
    const QString record = dir.filePath("args.txt");
    ReportDestination d = destination(ReportDestination::MailProgram);
    d.mailProgram = QStringLiteral("\"%1\" record-args \"%2\" --to %TO% --attach %ATTACH%")
                        .arg(JL_CRASH_HELPER, record);

    const SendResult result = transport().send(d, sampleReport());

    ASSERT_TRUE(result.sent) << result.failure.toStdString();
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray args = file.readAll();
    EXPECT_TRUE(args.startsWith("--to\nhelp@support.test\n--attach\n"));
    EXPECT_TRUE(args.contains("jaillog_2026-01-02_03-04-05.txt\n<<" + QByteArray(ReportText)
                              + ">>"));
}

} // namespace
