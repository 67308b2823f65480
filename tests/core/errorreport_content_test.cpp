/*
 * Checks the error-report pipeline piece by piece against tables of cases. It covers how identity
 * fields are trimmed, cut and stored in shared name/value lists, how the settings file picks a
 * sending method and port, and which transport each method and encryption setting leads to. It
 * also checks that report archives are AES-256 and open only with the installation's password, and
 * how connection-string passwords are masked. The fixture tests then drive a whole ErrorReporter
 * with a fake presenter and a recording transport over a temporary settings folder, restoring the
 * global identity lists after each test.
 */
#include "errorreport_fakes.h"

#include "core/errorreport/customerrorinfo.h"
#include "core/errorreport/reportarchive.h"
#include "core/errorreport/reportdestination.h"
#include "core/errorreport/secretmask.h"
#include "core/access/errorreportidentity.h"
#include "core/ui/recordinginteraction.h"
#include "db/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace jl::errorreport;

namespace {

// Writes the bytes as the whole file, replacing any earlier one. ASSERT_TRUE inside a void helper
// only returns from the helper, so a failed open is recorded as a failure while the calling test
// goes on.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// --- identity fields -------------------------------------------------------

struct FieldCase
{
    // Printed by PrintTo and used as the generated test name, so it must be a unique identifier
    // made of letters, digits and underscores.
    const char *name;
    // Starting lists for TQvCustomErrorInfo. The test copies them first, so setField changes the
    // copies and the table stays untouched.
    QStringList names;
    QStringList values;
    QString field;
    QString value;
    // Width the trimmed value is cut to. In the zero case all 60 characters are kept.
    int length;
    // How the caller's lists must read after setField, checked directly on the copies the info was
    // built over.
    QStringList expectedNames;
    QStringList expectedValues;
};

// Lets gtest print a case by its name instead of dumping the struct's raw bytes.
void PrintTo(const FieldCase &c, std::ostream *os)
{
    *os << c.name;
}

class CustomErrorInfoFields : public ::testing::TestWithParam<FieldCase>
{};

TEST_P(CustomErrorInfoFields, TrimsCutsReplacesOrAppends)
{
    const FieldCase &c = GetParam();
    QStringList names = c.names;
    QStringList values = c.values;
    // The info is built over the test's own lists, so setField writes into names and values here.
    // ownsLists being false confirms it keeps no copies of its own.
    TQvCustomErrorInfo info(names, values);
    // Trims the value, cuts it to length, then replaces at the name's position or appends. For
    // example, '  TXX ' trims to 'TXX' and cuts at 2 to 'TX'.
    info.setField(c.field, c.value, c.length);
    EXPECT_FALSE(info.ownsLists());
    EXPECT_EQ(names, c.expectedNames);
    EXPECT_EQ(values, c.expectedValues);
}

// In the third case, values is one shorter than names. The name is found but has no value slot, so
// a second QVUserName is appended to the names and BOB lands in the next free value position.
INSTANTIATE_TEST_SUITE_P(
    Table, CustomErrorInfoFields,
    ::testing::Values(
        FieldCase{"AppendsTrimmedAndCut", {}, {}, "QVState", "  TXX ", 2, {"QVState"}, {"TX"}},
        FieldCase{"ReplacesAtTheNamesPosition", {"QVPerNo", "QVUserName"}, {"1", "OLD"},
                  "QVUserName", " NEW ", 20, {"QVPerNo", "QVUserName"}, {"1", "NEW"}},
        FieldCase{"AppendsWhenTheValueEntryIsMissing", {"QVPerNo", "QVUserName"}, {"1"},
                  "QVUserName", "BOB", 20, {"QVPerNo", "QVUserName", "QVUserName"},
                  {"1", "BOB"}},
        FieldCase{"LengthZeroKeepsEverything", {}, {}, "X", QString(60, 'a'), 0, {"X"},
                  {QString(60, 'a')}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CustomErrorInfo, PropertiesUseTheirWidthsAndReadMissingAsEmpty)
{
    // Built without lists, so it owns its own. A field never set reads back as an empty string.
    TQvCustomErrorInfo info;
    EXPECT_TRUE(info.ownsLists());
    EXPECT_EQ(info.PerNo(), QString());
    // The expectations show the widths: user name 20, agency abbreviation 4, person number 15. For
    // example, 25 'U's come back as 20.
    info.setUserName(QString(25, 'U'));
    info.setAgencyAbbrev("ABCDEF");
    info.setPerNo(QString(20, '9'));
    EXPECT_EQ(info.UserName(), QString(20, 'U'));
    EXPECT_EQ(info.AgencyAbbrev(), "ABCD");
    EXPECT_EQ(info.PerNo(), QString(15, '9'));
}

TEST(CustomErrorInfo, CustomDataFollowsTheReportOrderAndWidths)
{
    // customDataLines puts the names in the report's order (QVPerNo, QVUserName, QVFullName, then
    // QVState), trims and cuts each value, and drops names it does not list, such as Other. ' 42 '
    // becomes 42 and TEXAS becomes TE.
    const QStringList names{"QVState", "Other", "QVUserName", "QVPerNo", "QVFullName"};
    const QStringList values{"TEXAS", "x", QString(30, 'u'), " 42 ", "Ann Lee"};
    EXPECT_EQ(customDataLines(names, values),
              QStringList({"QVPerNo=42", "QVUserName=" + QString(20, 'u'), "QVFullName=Ann Lee",
                           "QVState=TE"}));
}

// --- destination -------------------------------------------------------------

struct DestinationCase
{
    const char *name;
    QByteArray file;  // empty: no file
    // Method number expected back. A Method=9 in the file falls back to 5.
    int method;
    // Port expected back: WebPort as written if present, otherwise one chosen by method, such as
    // 443 for 5, 21 for 6 and 80 for 0.
    int webPort;
    // URL expected back: the file's URL when its method is accepted, otherwise the installation's
    // report URL.
    QString url;
};

void PrintTo(const DestinationCase &c, std::ostream *os)
{
    *os << c.name;
}

class DestinationSettings : public ::testing::TestWithParam<DestinationCase>
{};

TEST_P(DestinationSettings, ReadsTheMethodAndItsPort)
{
    const DestinationCase &c = GetParam();
    QTemporaryDir dir;
    // Without a settings file, readDestination must fall back entirely on the installation's
    // values.
    if (!c.file.isEmpty())
        writeFile(dir.filePath("ErrorReporting.ini"), c.file);
    ReportInstallation installation;
    installation.reportUrl = "reports.example.test/in";
    // The last argument is the name that ends up in the subject line, as the subject expectation
    // shows.
    const ReportDestination d = readDestination(dir.path(), installation, "jaillog");
    EXPECT_EQ(d.method, c.method);
    EXPECT_EQ(d.webPort, c.webPort);
    EXPECT_EQ(d.url, c.url);
    EXPECT_EQ(d.subject, "Technical support from: jaillog");
}

// In the unknown-method case, the rejected Method=9 also discards the file's URL, leaving the
// installation's.
INSTANTIATE_TEST_SUITE_P(
    Table, DestinationSettings,
    ::testing::Values(
        DestinationCase{"NoFileUploadsByHttpsOnPort443", {}, 5, 443,
                        "reports.example.test/in"},
        DestinationCase{"MethodZero", "[ErrorReporting]\nMethod=0\n", 0, 80,
                        "reports.example.test/in"},
        DestinationCase{"HttpsDefaultsTo443", "[ErrorReporting]\nMethod=5\nURL=h/x\n", 5, 443,
                        "h/x"},
        DestinationCase{"FtpDefaultsTo21", "[ErrorReporting]\nMethod=6\n", 6, 21,
                        "reports.example.test/in"},
        DestinationCase{"PortAsWritten", "[ErrorReporting]\nMethod=4\nWebPort=8080\n", 4, 8080,
                        "reports.example.test/in"},
        DestinationCase{"UnknownMethodKeepsTheDefault",
                        "[ErrorReporting]\nMethod=9\nURL=elsewhere\n", 5, 443,
                        "reports.example.test/in"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- transport ---------------------------------------------------------------

struct PlanCase
{
    const char *name;
    int method;
    bool allowUnencrypted;
    // Port for the SMTP client method. The table expects 465 to mean implicit TLS (smtps), while
    // other ports mean STARTTLS unless plain sending is allowed.
    int smtpPort;
    int webPort;
    // True when transportPlan sends nothing. Scheme, port and TLS are then not compared.
    bool refused;
    QString scheme;
    // Zero for the mail program and SMTP server methods, where the plan carries no port of its
    // own.
    int port;
    bool tlsRequired;
};

class TransportPlans : public ::testing::TestWithParam<PlanCase>
{};

TEST_P(TransportPlans, EncryptedUnlessPlainIsAllowed)
{
    const PlanCase &c = GetParam();
    ReportDestination d;
    d.method = c.method;
    d.allowUnencrypted = c.allowUnencrypted;
    d.smtpPort = c.smtpPort;
    d.webPort = c.webPort;
    // transportPlan derives scheme, port and the TLS requirement from the method, the
    // allowUnencrypted flag and the two ports alone.
    const TransportPlan plan = transportPlan(d);
    EXPECT_EQ(plan.refused, c.refused);
    // A refused plan has no meaningful scheme or port, so comparing them would only produce noise.
    if (c.refused)
        return;
    EXPECT_EQ(plan.scheme, c.scheme);
    EXPECT_EQ(plan.port, c.port);
    EXPECT_EQ(plan.tlsRequired, c.tlsRequired);
}

// Method 4 is raised to https unless plain is allowed. Port 80 becomes 443, but 8080 stays 8080.
// Method 5 stays https even when plain is allowed, and methods 0 and 7 are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, TransportPlans,
    ::testing::Values(
        PlanCase{"OffSendsNothing", 0, true, 25, 80, true, {}, 0, false},
        PlanCase{"MailProgram", 1, false, 25, 80, false, "mail-program", 0, false},
        PlanCase{"SmtpServerNeedsStartTls", 2, false, 25, 80, false, "smtp", 0, true},
        PlanCase{"SmtpServerPlainAllowed", 2, true, 25, 80, false, "smtp", 0, false},
        PlanCase{"SmtpClientNeedsStartTls", 3, false, 587, 80, false, "smtp", 587, true},
        PlanCase{"SmtpClientPlainAllowed", 3, true, 25, 80, false, "smtp", 25, false},
        PlanCase{"SmtpClientImplicitTls", 3, true, 465, 80, false, "smtps", 465, true},
        PlanCase{"HttpBecomesHttpsOn443", 4, false, 25, 80, false, "https", 443, true},
        PlanCase{"HttpOnItsOwnPortBecomesHttps", 4, false, 25, 8080, false, "https", 8080,
                 true},
        PlanCase{"HttpPlainAllowed", 4, true, 25, 80, false, "http", 80, false},
        PlanCase{"Https", 5, false, 25, 443, false, "https", 443, true},
        PlanCase{"HttpsStaysHttpsWhenPlainIsAllowed", 5, true, 25, 443, false, "https", 443,
                 true},
        PlanCase{"FtpNeedsAuthTls", 6, false, 25, 21, false, "ftp", 21, true},
        PlanCase{"FtpPlainAllowed", 6, true, 25, 21, false, "ftp", 21, false},
        PlanCase{"UnknownMethodRefused", 7, true, 25, 80, true, {}, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DestinationSettingsFile, PlainTransportAndTheArchivePasswordAreTheInstallations)
{
    QTemporaryDir dir;
    ReportInstallation installation;
    // With no settings file, the installation's password is taken over as is, and unencrypted
    // sending stays off.
    installation.archivePassword = "{00000000-0000-0000-0000-000000000001}";
    ReportDestination d = readDestination(dir.path(), installation, "jaillog");
    EXPECT_FALSE(d.allowUnencrypted);
    EXPECT_EQ(d.archivePassword, installation.archivePassword);

    // The blanks around the password in the file must be trimmed, since the value read has to
    // equal the test password exactly.
    writeFile(dir.filePath("ErrorReporting.ini"),
              "[ErrorReporting]\nMethod=4\nAllowUnencrypted=1\n"
              "ArchivePassword= " + QByteArray(TestArchivePassword) + " \n");
    d = readDestination(dir.path(), installation, "jaillog");
    EXPECT_TRUE(d.allowUnencrypted);
    EXPECT_EQ(d.archivePassword, TestArchivePassword);
    // secrets() includes the archive password, so anything masked by that list hides it too.
    EXPECT_TRUE(d.secrets().contains(TestArchivePassword));
}

// --- archive -----------------------------------------------------------------

TEST(ReportArchive, EntriesAreAes256AndOpenOnlyWithThePassword)
{
    const QByteArray text = "Error report: jaillog\nQVUserName=BOB\n";
    // Binary bytes, so the round trip shows that entries come back byte for byte, not as decoded
    // text.
    const QByteArray picture("\x89PNG\r\n\x1a\n", 8);
    const QByteArray zip = encryptedArchive(
        {{"jaillog_1.txt", "text/plain", text}, {"jaillog_1.png", "image/png", picture}},
        TestArchivePassword);
    // The field name would show in plain text if entries were stored unencrypted.
    EXPECT_FALSE(zip.contains("QVUserName"));

    // Each password is paired with how many of the two entries it opens. The right one opens both,
    // while no password and a different one open neither, though the directory still lists.
    const struct
    {
        const char *password;
        int readable;
    } cases[] = {{TestArchivePassword, 2},
                 {nullptr, 0},
                 {"{6F9619FF-8B86-D011-B42D-00C04FC964FE}", 0}};
    for (const auto &c : cases) {
        const OpenedArchive archive = openArchive(zip, c.password);
        ASSERT_TRUE(archive.listed);
        // Both entries report AES-256 whichever password is tried, because zip_stat reads the
        // method without decrypting anything.
        EXPECT_EQ(archive.methods, QList<zip_uint16_t>({ZIP_EM_AES_256, ZIP_EM_AES_256}));
        EXPECT_EQ(archive.contents.size(), c.readable) << (c.password ? c.password : "none");
        EXPECT_EQ(archive.unreadable, 2 - c.readable);
        if (c.readable) {
            EXPECT_EQ(archive.contents.value("jaillog_1.txt"), text);
            EXPECT_EQ(archive.contents.value("jaillog_1.png"), picture);
        }
    }
    EXPECT_TRUE(isArchivePassword(TestArchivePassword));
    // isArchivePassword refuses an empty value, a free word, the test password without braces and
    // a braced value with a non-hex character.
    for (const char *no : {"", "secret", "6F9619FF-8B86-D011-B42D-00C04FC964FF",
                           "{6F9619FF-8B86-D011-B42D-00C04FC964FZ}"})
        EXPECT_FALSE(isArchivePassword(no)) << no;
}

// --- masking -----------------------------------------------------------------

TEST(SecretMask, MasksEveryPasswordEntryOfAConnectionString)
{
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {"Driver=SQLITE;Database=/x.db", "Driver=SQLITE;Database=/x.db"},
        {"User ID=sa;Password=hunter22;Data Source=srv",
         "User ID=sa;Password=****;Data Source=srv"},
        {"PWD = s3cr;et", "PWD = ****;et"},
        {"password=\"a;b\";x=1", "password=****;x=1"},
        {"Pwd={p;w};Server=s", "Pwd=****;Server=s"},
        // A quote inside a quoted value is doubled; the value ends at a lone one.
        {"Password='it''s-secret';Data Source=srv", "Password=****;Data Source=srv"},
        {"Password='''';x=1", "Password=****;x=1"},
        {"Password=\"say \"\"hi\"\"; now\";x=1", "Password=****;x=1"},
        {"Pwd={a}}b;c};Server=s", "Pwd=****;Server=s"},
        {"Password='no end;x=1", "Password=****;x=1"},
        {"Password='a'b';x=1", "Password=****;x=1"},
        {"Password=plain value with blanks;x=1", "Password=****;x=1"},
        {"a=1;PASSWORD='x''y';pwd=\"p\"\"q\"", "a=1;PASSWORD=****;pwd=****"},
        // A closed quote is masked whole, whatever text follows it.
        {"Password='a;b' , other", "Password=**** , other"},
        {"Login failed: Password='a;b'.", "Login failed: Password=****."},
    };
    // Each Password or PWD entry, in any letter case, becomes four asterisks, and blanks around
    // the equals sign are kept. Quoted values may hold semicolons and doubled quotes, an unquoted
    // or unclosed value ends at the next semicolon, and other entries pass through unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(maskConnectionPasswords(c.in), c.out) << c.in.toStdString();
}

// --- reporter ----------------------------------------------------------------

// A reporter over a settings folder holding a main settings file with a
// connection password and an "ErrorReporting.ini" with sending passwords.
class ErrorReporterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The main settings file holds two passwords, one inside the connection string. The report
        // may quote this file but must show them masked.
        writeFile(m_dir.filePath("Tessaryn.ini"),
                  "[DataProvider]\nConnStr=Driver=SQLITE;Database=/j.db;Password=Conn-Pw-771\n"
                  "[SQL]\nUsername=sa\nPassword=Sql-Pw-772\n");
        // Method 3 sends through an SMTP client. The SMTP and web passwords are checked by the
        // tests to never appear in the report text.
        writeIni("Method=3\nSMTPHost=mail.test\nSMTPUserID=reporter\n"
                 "SMTPPassword=Smtp-Pw-773\nWebPassword=Web-Pw-774\n"
                 "ArchivePassword=" + QByteArray(TestArchivePassword) + "\n");
        // errorReportIdentity() is global state shared by every test. Its lists are saved here and
        // put back in TearDown, so changes made by one test do not leak into the next.
        m_savedNames = errorReportIdentity().fieldNames;
        m_savedValues = errorReportIdentity().fieldValues;
    }
    void TearDown() override
    {
        errorReportIdentity().fieldNames = m_savedNames;
        errorReportIdentity().fieldValues = m_savedValues;
    }

    // Rewrites the whole reporting settings file. A test calling it replaces every entry SetUp
    // wrote, including the archive password unless it is repeated.
    void writeIni(const QByteArray &entries)
    {
        writeFile(m_dir.filePath("ErrorReporting.ini"), "[ErrorReporting]\n" + entries);
    }

    // Settings folder, main settings file and crash folder inside the temporary directory, with a
    // default-constructed installation.
    ErrorReporterConfig config() const
    {
        return {m_dir.path(), m_dir.filePath("Tessaryn.ini"), m_dir.filePath("crashes"), {}};
    }

    // The report text out of the sent archive.
    QString sentReport() const
    {
        // Opens the last sent report's first attachment with the test password and returns the
        // first .txt entry in name order. It returns empty when nothing was sent or no text entry
        // opened.
        if (transport.reports.isEmpty())
            return {};
        const OpenedArchive archive =
            openArchive(transport.reports.last().attachments.at(0).data, TestArchivePassword);
        for (auto it = archive.contents.begin(); it != archive.contents.end(); ++it) {
            if (it.key().endsWith(".txt"))
                return QString::fromUtf8(it.value());
        }
        return {};
    }

    QTemporaryDir m_dir;
    // Collects the plain message prompts, so tests can tell a plain message from the full report
    // dialog.
    ScopedRecordingInteraction ui;
    FakePresenter presenter;
    RecordingTransport transport;
    QStringList m_savedNames;
    QStringList m_savedValues;
};

TEST_F(ErrorReporterFixture, ReportCarriesIdentityFactsAndStackButNoPassword)
{
    ErrorReportIdentity &identity = errorReportIdentity();
    // Six identity fields, with a user name longer than its width of 20, to check ordering and
    // cutting in the report text.
    identity.fieldNames = {"QVPerNo", "QVUserName", "QVFullName", "QVAgencyName",
                           "QVAgencyAbbrev", "QVState"};
    identity.fieldValues = {"000123", "AVERYLONGUSERNAME_OVER_20", "Ann Lee", "County Jail",
                            "CJAIL", "TX"};
    ErrorReporter reporter(config(), &presenter, &transport);
    // The fake dialog answers with this reproduction text and returns these bytes as the
    // screenshot.
    presenter.answer.reproduceText = "Pressed Save";
    presenter.picture = "PNG-BYTES";

    // A driver failure quoting the connection string must not carry its password out.
    reporter.report(std::runtime_error("cannot open Password=Conn-Pw-771 for Smtp-Pw-773"));

    ASSERT_EQ(transport.reports.size(), 1);
    const OutgoingReport &out = transport.reports.first();
    EXPECT_EQ(out.subject, "Technical support from: " + productName());
    ASSERT_EQ(out.attachments.size(), 1);
    EXPECT_TRUE(out.attachments.at(0).fileName.startsWith(productName() + "_"));
    EXPECT_TRUE(out.attachments.at(0).fileName.endsWith(".zip"));
    const OpenedArchive archive =
        openArchive(out.attachments.at(0).data, TestArchivePassword);
    ASSERT_EQ(archive.contents.size(), 2);
    EXPECT_EQ(archive.contents.first(), "PNG-BYTES");  // the .png sorts before the .txt

    const QString text = sentReport();
    // The fields must appear in report order, each cut to its width. 'AVERYLONGUSERNAME_OVER_20'
    // becomes its first 20 characters, and 'CJAIL' becomes 'CJAI'.
    const qsizetype perNo = text.indexOf("QVPerNo=000123\n");
    const qsizetype user = text.indexOf("QVUserName=AVERYLONGUSERNAME_OV\n");
    const qsizetype abbrev = text.indexOf("QVAgencyAbbrev=CJAI\n");
    EXPECT_GE(perNo, 0);
    EXPECT_GT(user, perNo);
    EXPECT_GT(abbrev, user);
    EXPECT_TRUE(text.contains("Type: std::runtime_error"));
    // System facts are checked only by their labels, since their values depend on the machine.
    for (const char *fact : {"Computer name: ", "User: ", "Total memory: ", "Free disk: ",
                             "Processor: ", "Operating system: ", "Language: "})
        EXPECT_TRUE(text.contains(fact)) << fact;
    // The main settings file is copied into the report line by line with its section name, and its
    // connection password is masked.
    EXPECT_TRUE(text.contains("[DataProvider] ConnStr=Driver=SQLITE;Database=/j.db;Password=****"));
    // The stack must contain this test body's own function, showing it was captured at the point
    // where report was called.
    EXPECT_TRUE(text.contains(
        "ErrorReporterFixture_ReportCarriesIdentityFactsAndStackButNoPassword_Test::TestBody"));
    EXPECT_TRUE(text.contains("Pressed Save"));
    // None of the four passwords may appear, whether it came from the exception text or from
    // either settings file.
    for (const char *secret : {"Conn-Pw-771", "Sql-Pw-772", "Smtp-Pw-773", "Web-Pw-774"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    // The password still reaches the transport, which needs it to log in.
    EXPECT_EQ(transport.destinations.first().smtpPassword, "Smtp-Pw-773");
}

TEST_F(ErrorReporterFixture, BeforeLoginUserAndAgencyAreUnknownAndThereIsNoPersonNumber)
{
    errorReportIdentity().fieldNames.clear();
    errorReportIdentity().fieldValues.clear();
    // Built over the global lists, so these setters write straight into the identity the reporter
    // reads.
    TQvCustomErrorInfo info(errorReportIdentity().fieldNames, errorReportIdentity().fieldValues);
    info.setUserName("UNKNOWN");
    info.setAgencyName("UNKNOWN");
    ErrorReporter reporter(config(), &presenter, &transport);
    reporter.report(EDatabaseError("connection lost"));
    ASSERT_EQ(presenter.shown.size(), 1);
    // Only the two fields that were set appear. QVPerNo is missing entirely rather than shown
    // empty.
    EXPECT_EQ(presenter.shown.first().customData,
              QStringList({"QVUserName=UNKNOWN", "QVAgencyName=UNKNOWN"}));
}

struct IgnoreCase
{
    const char *name;
    // Raises the error at the reporter, either passed directly or thrown and then picked up by
    // reportCurrentException.
    std::function<void(ErrorReporter &)> raise;
    // True when the full dialog and a send are expected. False when a single plain Error prompt
    // with message is expected instead.
    bool reported;
    QString message;
};

void PrintTo(const IgnoreCase &c, std::ostream *os)
{
    *os << c.name;
}

// Combines the fixture with parameters, so each case gets its own settings folder, fake presenter
// and transport.
class ErrorIgnoring : public ErrorReporterFixture,
                      public ::testing::WithParamInterface<IgnoreCase>
{};

// Adds nothing to the lock error, so the table can show that a subclass is reported, because only
// the exact class is shown plainly.
class SpecialLockError : public EQvDBLockError
{
public:
    using EQvDBLockError::EQvDBLockError;
};

TEST_P(ErrorIgnoring, ComparesTheExactClass)
{
    const IgnoreCase &c = GetParam();
    ErrorReporter reporter(config(), &presenter, &transport);
    c.raise(reporter);
    // A reported error reaches both the dialog and the transport and shows no plain prompt. An
    // ignored one shows exactly one Error prompt with the exception's text.
    EXPECT_EQ(presenter.shown.size(), c.reported ? 1 : 0);
    EXPECT_EQ(transport.reports.size(), c.reported ? 1 : 0);
    if (c.reported) {
        EXPECT_TRUE(ui.prompts().isEmpty());
    } else {
        ASSERT_EQ(ui.prompts().size(), 1);
        EXPECT_EQ(ui.prompts().first().messageKind, UserInteraction::MessageKind::Error);
        EXPECT_EQ(ui.prompts().first().text, c.message);
    }
}

// Keeps the CR LF breaks and indentation, so the prompt must show the message unchanged.
const QString lockText = "The requested lock could not be granted.\r\n\r\n"
                         "The record is already being edited.\r\n     User Name: BOB";

// Lock, field-entry, configuration and settings-file errors are shown plainly, whether passed or
// thrown. A database error, a lock-error subclass and a thrown int go through the full report.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorIgnoring,
    ::testing::Values(
        IgnoreCase{"LockError", [](ErrorReporter &r) { r.report(EQvDBLockError(lockText)); },
                   false, lockText},
        IgnoreCase{"FieldEntryError",
                   [](ErrorReporter &r) { r.report(EDBEditError("'x' is not a valid date")); },
                   false, "'x' is not a valid date"},
        IgnoreCase{"LockErrorThrownAndCaught",
                   [](ErrorReporter &r) {
                       try {
                           throw EQvDBLockError(lockText);
                       } catch (...) {
                           r.reportCurrentException();
                       }
                   },
                   false, lockText},
        IgnoreCase{"SubclassOfTheLockError",
                   [](ErrorReporter &r) { r.report(SpecialLockError("other")); }, true, {}},
        IgnoreCase{"ConfigurationError",
                   [](ErrorReporter &r) {
                       r.report(EConfigurationError("The database file '/j/x.db' is empty"));
                   },
                   false, "The database file '/j/x.db' is empty"},
        IgnoreCase{"SettingsFileError",
                   [](ErrorReporter &r) {
                       try {
                           throw ESettingsFileError("Tessaryn.ini not found.");
                       } catch (...) {
                           r.reportCurrentException();
                       }
                   },
                   false, "Tessaryn.ini not found."},
        IgnoreCase{"DatabaseError", [](ErrorReporter &r) { r.report(EDatabaseError("x")); },
                   true, {}},
        IgnoreCase{"UnknownKind",
                   [](ErrorReporter &r) {
                       try {
                           throw 42;
                       } catch (...) {
                           r.reportCurrentException();
                       }
                   },
                   true, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ErrorReporterFixture, MethodZeroShowsTheDialogButSendsNothing)
{
    // Only Method=0 is left, so the dialog still appears, report returns NotSent and the transport
    // is never called.
    writeIni("Method=0\n");
    ErrorReporter reporter(config(), &presenter, &transport);
    EXPECT_EQ(reporter.report(EQvError("boom")), ErrorReporter::Outcome::NotSent);
    EXPECT_EQ(presenter.shown.size(), 1);
    EXPECT_TRUE(transport.reports.isEmpty());
}

TEST_F(ErrorReporterFixture, WithoutAnArchivePasswordNothingIsSentAndTheUserIsTold)
{
    // Runs twice: once without an ArchivePassword entry and once with a value isArchivePassword
    // refuses. Both must fail before sending, and the failure names the setting but never echoes
    // the rejected value.
    for (const QByteArray &entry : {QByteArray(), QByteArray("ArchivePassword=secret\n")}) {
        writeIni("Method=5\nURL=reports.test/in\n" + entry);
        // The presenter is shared by both rounds, so its failures are cleared to count only this
        // round.
        presenter.failures.clear();
        ErrorReporter reporter(config(), &presenter, &transport);
        EXPECT_EQ(reporter.report(EQvError("boom " + QString::fromLatin1(entry))),
                  ErrorReporter::Outcome::SendFailed);
        EXPECT_TRUE(transport.reports.isEmpty());
        ASSERT_EQ(presenter.failures.size(), 1);
        EXPECT_TRUE(presenter.failures.first().contains("ArchivePassword"));
        EXPECT_FALSE(presenter.failures.first().contains("secret"));
    }
}

TEST_F(ErrorReporterFixture, UnsentWhenTheUserUnticksSendAndTerminateEndsTheProgram)
{
    int terminated = 0;
    ErrorReporter reporter(config(), &presenter, &transport);
    // Replaces the program's exit with a counter, so the test can see termination was asked for
    // once without ending the test run.
    reporter.setTerminate([&terminated] { ++terminated; });
    // The user unticks send and ticks terminate. Nothing is sent and NotSent is returned, yet
    // terminate still runs.
    presenter.answer.send = false;
    presenter.answer.terminate = true;
    EXPECT_EQ(reporter.report(EQvError("first")), ErrorReporter::Outcome::NotSent);
    EXPECT_TRUE(transport.reports.isEmpty());
    EXPECT_EQ(terminated, 1);
}

TEST_F(ErrorReporterFixture, ADuplicateErrorIsShownPlainlyNotReportedAgain)
{
    ErrorReporter reporter(config(), &presenter, &transport);
    reporter.report(EQvError("same"));
    reporter.report(EQvError("same"));
    reporter.report(EQvError("other"));
    // Only two dialogs appear, for the first 'same' and for 'other', the second with an error
    // count of 2. The repeated 'same' becomes a single plain prompt carrying its text.
    EXPECT_EQ(presenter.counts, QList<int>({1, 2}));
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts().first().text, "same");
}

TEST_F(ErrorReporterFixture, WithoutAReporterTheMessageIsShownPlainly)
{
    // With no reporter registered, reportError falls back to a plain prompt of the message.
    setErrorReporter(nullptr);
    reportError(EQvError("plain"));
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts().first().text, "plain");
}

} // namespace
