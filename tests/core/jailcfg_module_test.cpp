// The jail configuration module on a demo jail: the site's formats from its
// jail settings file, facilities, dorms, log codes, condition and attitude
// codes, the consulate rule and the guard against a module built connected.

#include "core/jaillog/data/jailcfg.h"
#include "core/ui/recordinginteraction.h"
#include "admin/adminconnection.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmstable.h"
#include "db/settings/qvconfiginfo.h"
#include "db/settings_fakefilesystem.h"
#include "support/tempinstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(14, 5));
const TFormatSettings kUntouched{"SD", "LD", "ST", "LT"};
const QString kOnlyOne = QStringLiteral("There can only be one Consulate Notification Log Code");
const QString kRebuild = QStringLiteral("You build the Application with the DB connected, "
                                        "please close \r\nand rebuild with DB disconnected !!");

std::unique_ptr<TQvCustomConfigInfo> settingsOf(const QString &settingsFile)
{
    return TQvConfigInfo::forSettingsFile(settingsFile);
}

QStringList column(TQvDataSet &dataSet, const QString &field)
{
    QStringList values;
    for (dataSet.first(); !dataSet.eof(); dataSet.next())
        values << dataSet.fieldByName(field).asString();
    return values;
}

class JailCfgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jl::admin::DemoOptions options;
        options.now = kNow;
        options.entries = 20;
        options.inmates = 10;
        options.watches = 2;
        paths = install.copyDemo(options);
    }

    QString settingsFolder() const { return QFileInfo(paths.settingsFile).absolutePath(); }

    void writeJailConfig(const QByteArray &text, const QString &name = "JailConfig.Ini")
    {
        QFile file(settingsFolder() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    TdtmJAILCFG &make(bool designConnected = false)
    {
        TdtmJAILCFGServices services;
        services.formats = &formats;
        services.terminateApplication = [this] { ++terminations; };
        services.designConnected = designConnected;
        module = std::make_unique<TdtmJAILCFG>(settingsOf(paths.settingsFile), services);
        return *module;
    }

    int flagOf(const QString &logCode)
    {
        return install.scalar("SELECT ConsulateNotificationLogCode FROM CFGLOG WHERE LOGCODE = '"
                              + logCode + "'").toInt();
    }

    TempInstallation install;
    jl::admin::InstallationPaths paths;
    ScopedRecordingInteraction prompts;
    TDateTimeFormats formats{QLocale::c(), kUntouched};
    int terminations = 0;
    std::unique_ptr<TdtmJAILCFG> module;
};

// ------------------------------------------------------------ site formats

struct FormatFileCase
{
    const char *name;
    const char *fileName;   // nullptr: no jail settings file
    const char *text;
    QStringList site;       // short date, long date, short time, long time as read
    TFormatSettings process;
};

void PrintTo(const FormatFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class JailCfgFormats : public JailCfgTest, public ::testing::WithParamInterface<FormatFileCase>
{};

TEST_P(JailCfgFormats, ReadFromTheJailSettingsFile)
{
    const FormatFileCase &c = GetParam();
    if (c.fileName)
        writeJailConfig(c.text, c.fileName);
    TdtmJAILCFG &cfg = make();

    EXPECT_EQ(QStringList({cfg.xsQVShortDateFormat(), cfg.xsQVLongDateFormat(),
                           cfg.xsQVShortTimeFormat(), cfg.xsQVLongTimeFormat()}),
              c.site);
    const TFormatSettings &now = formats.formats();
    EXPECT_EQ(QStringList({now.ShortDateFormat, now.LongDateFormat, now.ShortTimeFormat,
                           now.LongTimeFormat}),
              QStringList({c.process.ShortDateFormat, c.process.LongDateFormat,
                           c.process.ShortTimeFormat, c.process.LongTimeFormat}));
    EXPECT_EQ(cfg.xfJailCFGini() != nullptr, c.fileName != nullptr);
    EXPECT_TRUE(prompts.prompts().isEmpty()) << prompts.texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, JailCfgFormats,
    ::testing::Values(
        FormatFileCase{"NoFile", nullptr, "", {"", "", "", ""}, kUntouched},
        FormatFileCase{"NoneOfTheKeys", "JailConfig.Ini",
                       "[SYSTEM]\nOther=1\n[DISPLAY]\nQVShortDateFormat=yyyy\n",
                       {"", "", "", ""}, kUntouched},
        FormatFileCase{"BlankValues", "JailConfig.Ini",
                       "[SYSTEM]\nQVShortDateFormat=\nQVLongTimeFormat=  \n",
                       {"", "", "", ""}, kUntouched},
        FormatFileCase{"OnlyShortDate", "JailConfig.Ini",
                       "[SYSTEM]\nQVShortDateFormat=mm/dd/yyyy\n",
                       {"mm/dd/yyyy", "", "", ""}, {"MM/dd/yyyy", "LD", "ST", "LT"}},
        FormatFileCase{"AllFour", "JailConfig.Ini",
                       "[system]\nqvshortdateformat=m/d/yyyy\n"
                       "QVLongDateFormat=dddd, mmmm d, yyyy\nQVShortTimeFormat=hh:nn\n"
                       "QVLongTimeFormat=h:nn:ss AM/PM\n",
                       {"m/d/yyyy", "dddd, mmmm d, yyyy", "hh:nn", "h:nn:ss AM/PM"},
                       {"M/d/yyyy", "dddd, MMMM d, yyyy", "hh:mm", "h:mm:ss AP"}},
        FormatFileCase{"NameInAnyCase", "jailconfig.ini",
                       "[SYSTEM]\nQVShortTimeFormat=HH:mm\n",
                       {"", "", "HH:mm", ""}, {"SD", "LD", "hh:mm", "LT"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JailCfgCreation, UnreadableJailSettingsFileIsShownAndTheModuleStays)
{
    ScopedRecordingInteraction prompts;
    auto files = std::make_shared<FakeFileSystem>();
    files->addFile("/srv/apps/Tessaryn.Cfg/Tessaryn.ini")
        .addUnreadableFile("/srv/apps/Tessaryn.Cfg/JailConfig.Ini");
    TDateTimeFormats formats{QLocale::c(), kUntouched};
    TdtmJAILCFGServices services;
    services.formats = &formats;
    services.fileSystem = files;
    auto config = std::make_unique<TQvConfigInfo>(TTessarynIni::Initialization::Deferred, files);
    config->setOverrideIniFileName(true);
    config->setOverrideSettings(true);
    config->setTessarynIni("/srv/apps/Tessaryn.Cfg/Tessaryn.ini");
    TdtmJAILCFG cfg(std::move(config), services);

    ASSERT_EQ(prompts.prompts().size(), 1);
    EXPECT_EQ(prompts.prompts()[0].messageKind, UserInteraction::MessageKind::Error);
    EXPECT_TRUE(prompts.texts()[0].startsWith("Cannot read"));
    EXPECT_TRUE(prompts.texts()[0].endsWith("\tOn: TdtmJAILCFG.DataModuleCreate"))
        << prompts.texts()[0].toStdString();
    EXPECT_EQ(formats.formats().ShortDateFormat, "SD");
    EXPECT_TRUE(cfg.xsQVShortDateFormat().isEmpty());
    EXPECT_EQ(cfg.tblCFGFACI().tableName(), "CFGFACI");
}

// ------------------------------------------------------------ tables

TEST_F(JailCfgTest, FacilitiesInCodeOrderWithTheirLabels)
{
    TdtmJAILCFG &cfg = make();
    EXPECT_FALSE(cfg.dbJail().connected());  // nothing opens until it is used
    cfg.tblCFGFACI().open();

    EXPECT_EQ(column(cfg.tblCFGFACI(), "FACILITYID"), QStringList({"ANNEX", "MAIN"}));
    EXPECT_EQ(cfg.tblCFGFACI().fieldByName("FACILITYID").displayLabel(), "Facility");
    EXPECT_EQ(cfg.tblCFGFACI().fieldByName("FACILITYDESC").displayLabel(),
              "Facility Description");
    EXPECT_FALSE(cfg.dbCFG().connected());
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(prompts.prompts().isEmpty());
}

TEST_F(JailCfgTest, DormsFollowTheFacility)
{
    TdtmJAILCFG &cfg = make();
    const std::pair<QString, QStringList> cases[] = {
        {"MAIN", {"A-POD", "B-POD", "C-POD", "INTAKE", "MED"}},
        {"ANNEX", {"D-POD", "E-POD", "JUV", "WRK"}},
        {"NOWHERE", {}},
        {"MAIN", {"A-POD", "B-POD", "C-POD", "INTAKE", "MED"}},
    };
    for (const auto &[facility, dorms] : cases) {
        cfg.OpenDorms(facility);
        EXPECT_EQ(column(cfg.qryDorm(), "DORMCODE"), dorms) << facility.toStdString();
        EXPECT_EQ(cfg.qryDorm().fieldNames(),
                  QStringList({"DORMCODE", "FACILITYID", "DORMDESC", "UNIQUEKEY"}));
    }
}

TEST_F(JailCfgTest, ConditionAttitudeCodesByDescription)
{
    TdtmJAILCFG &cfg = make();
    cfg.qryCfgConditionAttitude().open();
    const QStringList descriptions = column(cfg.qryCfgConditionAttitude(), "Description");
    QStringList sorted = descriptions;
    sorted.sort();
    EXPECT_EQ(descriptions.size(), 8);
    EXPECT_EQ(descriptions, sorted);
    EXPECT_EQ(cfg.qryCfgConditionAttitude().fieldNames(),
              QStringList({"Description", "UniqueKey"}));
}

struct LogCodeCase
{
    const char *code;
    QVariant storedType;   // invalid: as the demo has it
    const char *color;
    TAutomaticAdjustment adjustment;
};

void PrintTo(const LogCodeCase &c, std::ostream *os)
{
    *os << c.code;
}

class JailCfgLogCodes : public JailCfgTest, public ::testing::WithParamInterface<LogCodeCase>
{};

TEST_P(JailCfgLogCodes, ColourAndCountAdjustment)
{
    const LogCodeCase &c = GetParam();
    if (c.storedType.isValid()) {
        install.connection().exec(
            QStringLiteral("UPDATE CFGLOG SET AutomaticCountAdjustmentType = %1 "
                           "WHERE LOGCODE = '%2'").arg(c.storedType.toInt()).arg(c.code));
    }
    TdtmJAILCFG &cfg = make();
    cfg.tblCFGLOGCODE().open();
    ASSERT_TRUE(cfg.LocateLogCode(c.code));
    EXPECT_EQ(cfg.tblCFGLOGCODE().fieldByName("COLOR").asString(), c.color);
    EXPECT_EQ(cfg.CurrentLogCodeAdjustment(), c.adjustment);
}

INSTANTIATE_TEST_SUITE_P(
    Demo, JailCfgLogCodes,
    ::testing::Values(LogCodeCase{"HEADCOUNT", QVariant(), "White", adjNone},
                      LogCodeCase{"RECEIVED", QVariant(), "Lime", adjIncrement},
                      LogCodeCase{"RELEASED", QVariant(), "Aqua", adjDecrement},
                      LogCodeCase{"TRANSFER", QVariant(), "Yellow", adjDecrement},
                      LogCodeCase{"SECCHECK", QVariant(), "", adjNone},
                      LogCodeCase{"MEAL", 3, "", adjNone},
                      LogCodeCase{"VISIT", 17, "Teal", adjNone},
                      LogCodeCase{"COURT", -1, "SkyBlue", adjNone}));

TEST_F(JailCfgTest, LogCodesInCodeOrderAndFilteredPerLog)
{
    TdtmJAILCFG &cfg = make();
    cfg.tblCFGLOGCODE().open();
    const QStringList all = column(cfg.tblCFGLOGCODE(), "LOGCODE");
    QStringList sorted = all;
    sorted.sort();
    EXPECT_EQ(all.size(), 18);
    EXPECT_EQ(all, sorted);
    EXPECT_EQ(cfg.tblCFGLOGCODE().fieldByName("CODEDESC").displayLabel(), "CODE DESC");

    cfg.FilterLogCodes(TLogCodeLog::Watch);
    EXPECT_EQ(column(cfg.tblCFGLOGCODE(), "LOGCODE"),
              QStringList({"MAINT", "SECCHECK", "WATCHCHK", "WATCHCONC"}));
    cfg.FilterLogCodes(TLogCodeLog::ActivityOrSupervisor);
    const QStringList activity = column(cfg.tblCFGLOGCODE(), "LOGCODE");
    EXPECT_EQ(activity.size(), 16);
    EXPECT_TRUE(activity.contains("MAINT") && activity.contains("SECCHECK"));
    EXPECT_FALSE(activity.contains("WATCHCHK") || activity.contains("WATCHCONC"));
    cfg.ClearLogCodeFilter();
    EXPECT_EQ(column(cfg.tblCFGLOGCODE(), "LOGCODE"), all);
}

// ------------------------------------------------------------ connection guard

TEST_F(JailCfgTest, ModuleBuiltConnectedEndsTheProgramWhenFacilitiesOpen)
{
    TdtmJAILCFG &cfg = make(true);
    EXPECT_TRUE(cfg.xbBuildIWthDBConnected());
    EXPECT_TRUE(prompts.prompts().isEmpty());

    cfg.tblCFGFACI().open();
    ASSERT_EQ(prompts.prompts().size(), 1);
    EXPECT_EQ(prompts.prompts()[0].messageKind, UserInteraction::MessageKind::Warning);
    EXPECT_EQ(prompts.texts()[0], kRebuild);
    EXPECT_EQ(terminations, 1);

    cfg.tblCFGFACI().next();  // every move to a row
    EXPECT_EQ(prompts.prompts().size(), 2);
    EXPECT_EQ(terminations, 2);
}

TEST_F(JailCfgTest, ModuleBuiltDisconnectedMovesFreely)
{
    TdtmJAILCFG &cfg = make(false);
    EXPECT_FALSE(cfg.xbBuildIWthDBConnected());
    cfg.tblCFGFACI().open();
    cfg.tblCFGFACI().next();
    cfg.qryCfgConditionAttitude().open();  // connects dbJail after creation: no guard
    cfg.tblCFGFACI().first();
    EXPECT_TRUE(prompts.prompts().isEmpty());
    EXPECT_EQ(terminations, 0);
}

// ------------------------------------------------------------ consulate code

struct ConsulateCase
{
    const char *name;
    bool demoHolderCleared;   // CONSULATE no longer carries the flag
    const char *code;         // nullptr: a new code is inserted
    const char *field;
    QVariant value;
    bool refused;
};

void PrintTo(const ConsulateCase &c, std::ostream *os)
{
    *os << c.name;
}

class JailCfgConsulate : public JailCfgTest, public ::testing::WithParamInterface<ConsulateCase>
{};

TEST_P(JailCfgConsulate, OnlyOneCodeCarriesTheFlag)
{
    const ConsulateCase &c = GetParam();
    if (c.demoHolderCleared)
        install.connection().exec("UPDATE CFGLOG SET ConsulateNotificationLogCode = 0");
    TdtmJAILCFG &cfg = make();
    TQvMSTable &codes = cfg.tblCFGLOGCODE();
    codes.open();
    const int before = codes.recordCount();
    if (c.code) {
        ASSERT_TRUE(cfg.LocateLogCode(c.code));
        codes.edit();
    } else {
        codes.append();
        EXPECT_EQ(codes.fieldByName("UNIQUEKEY").asString().size(), 22);
        codes.fieldByName("LOGCODE").setAsString("NEWCODE");
        codes.fieldByName("LogTypeUse").setAsString("A");
    }
    codes.fieldByName(c.field).setValue(c.value);

    if (c.refused) {
        EXPECT_EQ(prompts.texts(), QStringList({kOnlyOne}));
        EXPECT_EQ(prompts.prompts().value(0).messageKind, UserInteraction::MessageKind::Error);
        EXPECT_EQ(codes.state(), DataSetState::Browse);
        EXPECT_EQ(codes.recordCount(), before);
    } else {
        EXPECT_TRUE(prompts.prompts().isEmpty()) << prompts.texts().join('|').toStdString();
        codes.post();
        if (QString(c.field) == "ConsulateNotificationLogCode") {
            EXPECT_EQ(flagOf(c.code ? c.code : "NEWCODE"), c.value.toBool() ? 1 : 0);
        }
    }
    if (QString(c.code) != "CONSULATE") {
        EXPECT_EQ(flagOf("CONSULATE"), c.demoHolderCleared ? 0 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rule, JailCfgConsulate,
    ::testing::Values(
        ConsulateCase{"SecondCode", false, "HEADCOUNT", "ConsulateNotificationLogCode", true,
                      true},
        ConsulateCase{"NewCode", false, nullptr, "ConsulateNotificationLogCode", true, true},
        ConsulateCase{"ClearingTheHolder", false, "CONSULATE", "ConsulateNotificationLogCode",
                      false, false},
        ConsulateCase{"ClearingAnother", false, "HEADCOUNT", "ConsulateNotificationLogCode",
                      false, false},
        ConsulateCase{"OtherFieldOfAnotherCode", false, "HEADCOUNT", "CODEDESC",
                      QString("COUNT"), false},
        ConsulateCase{"FirstCode", true, "HEADCOUNT", "ConsulateNotificationLogCode", true,
                      false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(JailCfgTest, ConsulateCheckFailureIsShownWithItsTag)
{
    TdtmJAILCFG &cfg = make();
    TQvMSTable &codes = cfg.tblCFGLOGCODE();
    codes.open();
    codes.setRefreshBeforeEdit(false);
    install.connection().exec("ALTER TABLE CFGLOG RENAME COLUMN ConsulateNotificationLogCode "
                              "TO Renamed");
    ASSERT_TRUE(cfg.LocateLogCode("HEADCOUNT"));
    codes.edit();
    codes.fieldByName("ConsulateNotificationLogCode").setAsBoolean(true);

    ASSERT_EQ(prompts.prompts().size(), 1);
    EXPECT_TRUE(prompts.texts()[0].endsWith(
        ": Error On : function TdtmJAILCFG.tblCFGLOGCODEConsulateNotificationLogCodeChange"))
        << prompts.texts()[0].toStdString();
    EXPECT_FALSE(prompts.texts()[0].startsWith(":"));
    EXPECT_EQ(codes.state(), DataSetState::Edit);
    codes.cancel();
}

} // namespace
