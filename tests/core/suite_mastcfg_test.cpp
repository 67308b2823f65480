#include "core/suite/mastcfg.h"
#include "core/suite/numberedit.h"
#include "core/ui/recordinginteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmsstoredproc.h"
#include "db/dataset/qvmstable.h"
#include "db/errors.h"
#include "db/settings/inifile.h"
#include "db/settings/qvconfiginfo.h"
#include "support/tempinstallation.h"
#include "admin/adminconnection.h"

#include <gtest/gtest.h>

namespace {

const QString kNumberError = QStringLiteral("ERRORERRORERROR");

std::unique_ptr<TQvCustomConfigInfo> settingsOf(const QString &settingsFile)
{
    return TQvConfigInfo::forSettingsFile(settingsFile);
}

// Answers qvsp_GetNextNumber as a server would, without running it.
class ScriptedNumbers : public TdtmMastCfg
{
public:
    using TdtmMastCfg::TdtmMastCfg;

    int code = 0;
    QString nextNumber;
    bool throws = false;
    QStringList calls;  // NumberType/Agency/ServerKey of each call

protected:
    void ExecGetNextNumber(TQvMSStoredProc &proc) override
    {
        calls << proc.paramByName("NumberType").asString() + "/"
                     + proc.paramByName("Agency").asString() + "/"
                     + proc.paramByName("ServerKey").asString();
        if (throws)
            throw EDatabaseError("Could not find stored procedure 'qvsp_GetNextNumber;1'.");
        proc.paramByName("RETURN_VALUE").setValue(code);
        proc.paramByName("NextNumber").setValue(nextNumber);
    }
};

class MastCfgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jl::admin::DemoOptions small;
        small.entries = 20;
        small.inmates = 10;
        small.watches = 2;
        small.now = QDateTime(QDate(2026, 12, 16), QTime(8, 0));
        paths = install.copyDemo(small);
        serverKey = jl::settings::IniFile::load(paths.settingsFile)
                        .readString("Server", "ServerKey", {});
        // A second agency that users of another agency see.
        install.connection().exec(
            "INSERT INTO CFGAGNCY (ORG, ORG_ABBREV, ORG_STATEA, UNIQUEKEY, Pop_Served, "
            "[PRIMARY], ServerKey) VALUES ('ABBOT CITY POLICE', 'ABC', 'OH', "
            "'ABCKEY0000000000000000', 9100, 0, 'ABCSERVERKEY')");
    }

    template<typename Module = TdtmMastCfg>
    std::unique_ptr<Module> make()
    {
        auto module = std::make_unique<Module>(settingsOf(paths.settingsFile));
        module->setApplicationTitle("Jail Log");
        module->setToday([] { return QDate(2026, 12, 16); });
        module->dbCFG().setServerClock([] { return QDateTime(QDate(2026, 12, 16), QTime(8, 0)); });
        return module;
    }

    TempInstallation install;
    jl::admin::InstallationPaths paths;
    QString serverKey;
};

// --- record numbers

TEST_F(MastCfgTest, NextNumbersComeFromTheServerForTheUsersAgency)
{
    ScopedRecordingInteraction ui;
    auto cfg = make();
    EXPECT_EQ(cfg->GetNextNumber("TST"), "MCSO26TST000001");
    EXPECT_EQ(cfg->GetNextNumber("TST", ""), "MCSO26TST000002");
    EXPECT_EQ(cfg->GetNextNumber("TST", "ABC"), "ABC26TST000001");
    cfg->setCurrentUserAgency([] { return QString("ABC"); });
    EXPECT_EQ(cfg->GetNextNumber("TST"), "ABC26TST000002");
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(MastCfgTest, AFailingProcedureShowsOneMessageAndGivesTheMarker)
{
    ScopedRecordingInteraction ui;
    auto cfg = make<ScriptedNumbers>();
    cfg->code = 7;
    cfg->nextNumber = "Bad type";
    EXPECT_EQ(cfg->GetNextNumber("JLG", ""), kNumberError);
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts()[0].messageKind, UserInteraction::MessageKind::Error);
    const QStringList lines = ui.prompts()[0].text.split("\r\n");
    EXPECT_EQ(lines, QStringList({"Could not obtain next number for Jail Log.  ",
                                  "Please contact your administrator with the following "
                                  "information:  ",
                                  "Error returned by qvsp_GetNextNumber.  ",
                                  "Code: 7",
                                  "Description: Bad type",
                                  "Number Type: JLG",
                                  "Agency: MCSO",
                                  "Server Key: " + serverKey}));
    EXPECT_EQ(cfg->calls, QStringList({"JLG/MCSO/" + serverKey}));
}

TEST_F(MastCfgTest, ABlankPaddedNumberIsTrimmedAndErrorsGiveTheMarkerSilently)
{
    ScopedRecordingInteraction ui;
    auto cfg = make<ScriptedNumbers>();
    cfg->nextNumber = "  MCSO26JLG000007    ";
    EXPECT_EQ(cfg->GetNextNumber("JLG", "MCSO"), "MCSO26JLG000007");
    cfg->throws = true;
    EXPECT_EQ(cfg->GetNextNumber("JLG", "MCSO"), kNumberError);

    auto real = make();
    real->qvsp_GetNextNum().setStoredProcName("qvsp_NoSuchProcedure;1");
    EXPECT_EQ(real->GetNextNumber("JLG", "MCSO"), kNumberError);
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(MastCfgTest, ServerKeysAreReadPerAgency)
{
    auto cfg = make();
    EXPECT_EQ(cfg->GetServerKey(""), serverKey);
    EXPECT_EQ(cfg->GetServerKey("ABC"), "ABCSERVERKEY");
    try {
        cfg->GetServerKey("ZZZ");
        FAIL() << "no error for an unknown agency";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(), "Agency 'ZZZ' does not exist in table CfgAgncy.");
    }
    install.connection().exec("UPDATE CFGAGNCY SET [PRIMARY] = 0");
    EXPECT_EQ(cfg->GetServerKey(""), "");
}

// --- agency

struct AgencyCase
{
    const char *userAgency;  // nullptr: no user function set
    const char *item;
    const char *expected;
};

TEST_F(MastCfgTest, AgencyInformationFollowsTheUsersAgency)
{
    const AgencyCase cases[] = {
        {nullptr, "NAME", "MARLOW COUNTY SHERIFF'S OFFICE"},
        {nullptr, "population", "184250"},
        {nullptr, "State", "OH"},
        {nullptr, "ORG_STATEA", "OH"},
        {nullptr, "ABBREV", "MCSO"},
        {nullptr, "NoSuchItem", "XXXX"},
        {"", "NAME", "MARLOW COUNTY SHERIFF'S OFFICE"},
        {"ABC", "NAME", "ABBOT CITY POLICE"},
        {"abc", "POPULATION", "9100"},
        {"ABC", "ABBREV", "ABC"},
        {"NONE", "NAME", "XXXX"},
        {"NONE", "ABBREV", "XXXX"},
    };
    auto cfg = make();
    for (const AgencyCase &c : cases) {
        if (c.userAgency)
            cfg->setCurrentUserAgency([a = QString(c.userAgency)] { return a; });
        else
            cfg->setCurrentUserAgency(nullptr);
        EXPECT_EQ(cfg->GetAgencyInfo(c.item), c.expected)
            << (c.userAgency ? c.userAgency : "(none)") << " " << c.item;
    }
    EXPECT_EQ(cfg->tblCFGAGNCY().filtered(), false);  // the filter is lifted again
    cfg->setCurrentUserAgency([]() -> QString { throw EQvError("access module gone"); });
    EXPECT_EQ(cfg->GetAgencyName(), "XXXX");
}

TEST_F(MastCfgTest, TheLogoIsThePrimaryAgencysJpegKeptAfterTheFirstRead)
{
    auto cfg = make();
    const QByteArray stored = install.scalar(
        "SELECT AgencyLogo FROM CFGLOGO JOIN CFGAGNCY ON CFGLOGO.AGENCY = CFGAGNCY.UNIQUEKEY "
        "WHERE CFGAGNCY.[PRIMARY] = 1").toByteArray();
    ASSERT_TRUE(stored.startsWith("\xFF\xD8"));
    const QByteArray &logo = cfg->GetLogoAsJpeg();
    EXPECT_EQ(logo, stored);
    EXPECT_FALSE(cfg->tblCFGLOGO().active());
    install.connection().exec("UPDATE CFGLOGO SET AgencyLogo = NULL");
    EXPECT_EQ(&cfg->GetLogoAsJpeg(), &logo);
    EXPECT_EQ(cfg->GetLogoAsJpeg(), stored);

    auto fresh = make();
    EXPECT_TRUE(fresh->GetLogoAsJpeg().isEmpty());
}

// --- record-number fields

class FakeEdit : public TNumberEdit
{
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override
    {
        m_text = text;
        selStart = int(text.size());
        selLength = 0;
    }
    void setSelection(int start, int length) override
    {
        selStart = start;
        selLength = length;
    }
    void setCursorPosition(int position) override
    {
        selStart = position;
        selLength = 0;
    }

    QString m_text;
    int selStart = 0;
    int selLength = 0;
};

TEST_F(MastCfgTest, NumberFieldsAreFilledOnEntryAndNormalisedOnExit)
{
    auto cfg = make();
    EXPECT_EQ(cfg->NumberPrefix(" jlg "), "MCSO26JLG");

    struct PrepareCase { const char *before; const char *after; int start; int length; };
    const PrepareCase prepares[] = {
        {"", "MCSO26JLG", 9, 0},
        {"MCSO26JLG000042", "MCSO26JLG000042", 9, 6},
        {"hello", "hello", 5, 0},
    };
    for (const PrepareCase &c : prepares) {
        FakeEdit edit;
        edit.m_text = c.before;
        cfg->PrepareNumberEdit(edit, "JLG");
        EXPECT_EQ(edit.text(), c.after) << c.before;
        EXPECT_EQ(edit.selStart, c.start) << c.before;
        EXPECT_EQ(edit.selLength, c.length) << c.before;
    }

    const std::pair<const char *, const char *> normalizes[] = {
        {"ABC26JLG", ""},
        {"ABC26jlg42", "ABC26JLG000042"},
        {"ABC26JLG000000", ""},
        {"ABC26jlg0", ""},
        {"ABC26JLG0000000", ""},
        {"ABC26jlgA12", "ABC26JLGA00012"},
        {"ABC26jlga", "ABC26JLGA00000"},
        {"ABC26JLGAB1", "ABC26JLGAB0001"},
        {"ABC26jlg1a2", "ABC26JLG0001A2"},
        {"ABC26JLG1234567", "ABC26JLG1234567"},
        {"abc26jlgX000042", "ABC26JLGX000042"},
        {"not a number", "not a number"},
        {"", ""},
    };
    for (const auto &[before, after] : normalizes) {
        FakeEdit edit;
        edit.m_text = before;
        cfg->NormalizeNumberEdit(edit);
        EXPECT_EQ(edit.text(), after) << before;
    }
}

// --- shared settings and creation

TEST_F(MastCfgTest, JuvenileAgesAreReadAtCreationWithDefault18)
{
    auto &admin = install.connection();
    admin.exec("UPDATE SharedINI SET VariableValue = '16' WHERE VariableGroup = 'JuvenileAges' "
               "AND VariableId = 'S'");
    admin.exec("UPDATE SharedINI SET VariableValue = 'sixteen' WHERE VariableGroup = "
               "'JuvenileAges' AND VariableId = 'V'");
    admin.exec("DELETE FROM SharedINI WHERE VariableGroup = 'JuvenileAges' AND "
               "VariableId = 'General'");
    auto cfg = make();
    EXPECT_EQ(cfg->JuvenileSuspectAge(), 16);
    EXPECT_EQ(cfg->JuvenileVictimAge(), 18);
    EXPECT_EQ(cfg->JuvenileGeneralAge(), 18);
}

TEST_F(MastCfgTest, SharedSettingsReadersConvertAsTheSuiteDoes)
{
    auto cfg = make();
    struct BoolCase { const char *stored; bool defaultValue; bool expected; };
    const BoolCase bools[] = {
        {"-1", false, true}, {"2", false, true},     {"0", true, false},
        {"True", false, true}, {"FALSE", true, false}, {nullptr, true, true},
        {nullptr, false, false},
    };
    for (const BoolCase &c : bools) {
        install.connection().exec("DELETE FROM SharedINI WHERE VariableGroup = 'T'");
        if (c.stored)
            cfg->SharedIniWriteString("T", "B", c.stored);
        EXPECT_EQ(cfg->SharedIniReadBool("T", "B", c.defaultValue), c.expected)
            << (c.stored ? c.stored : "(none)");
    }
    cfg->SharedIniWriteString("T", "B", "no");
    EXPECT_THROW(cfg->SharedIniReadBool("T", "B", true), EQvError);

    cfg->SharedIniWriteString("T", "I", "5 minutes");
    EXPECT_EQ(cfg->SharedIniReadInteger("T", "I", 1), 1);
    cfg->SharedIniWriteString("T", "I", "5");
    EXPECT_EQ(cfg->SharedIniReadInteger("T", "I", 1), 5);
    EXPECT_EQ(install.scalar("SELECT COUNT(*) FROM SharedINI WHERE VariableGroup = 'T' AND "
                             "VariableId = 'I'").toInt(), 1);
    EXPECT_TRUE(cfg->SharedIniCheckIfExist("T", "I"));
    EXPECT_FALSE(cfg->SharedIniCheckIfExist("T", "Missing"));
    EXPECT_EQ(cfg->SharedIniReadString("T", "Missing", "dflt"), "dflt");
}

TEST_F(MastCfgTest, WriterFailuresAreShownAndReaderFailuresPassOn)
{
    ScopedRecordingInteraction ui;
    auto cfg = make();
    install.connection().exec("DROP TABLE SharedINI");
    cfg->SharedIniWriteString("T", "X", "1");
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].endsWith(" / Procedure : TdtmMastCfg.SharedIniWriteString"));
    EXPECT_THROW(cfg->SharedIniReadString("T", "X", ""), EDatabaseError);
}

TEST_F(MastCfgTest, TheTablesTheReportsAndTheMainWindowUseOpen)
{
    auto cfg = make();
    EXPECT_EQ(cfg->EmployeeTableName(), "EMPMAST");
    cfg->tblEmpMast().open();
    EXPECT_GT(cfg->tblEmpMast().recordCount(), 0);
    EXPECT_EQ(cfg->tblEmpMast().fieldByName("PERNO").displayLabel(), "Personnel No");
    cfg->qryEmpMast().open();
    EXPECT_EQ(cfg->qryEmpMast().fieldByName("CALLNOTRIM").asString(),
              cfg->qryEmpMast().fieldByName("CALLNO").asString().trimmed());
    for (TQvMSTable *table : {&cfg->tblCFGRACE(), &cfg->tblCFGGEND(), &cfg->tblCFGAGNCY()}) {
        EXPECT_NO_THROW(table->open()) << table->objectName().toStdString();
        EXPECT_GT(table->recordCount(), 0) << table->objectName().toStdString();
    }
    EXPECT_EQ(cfg->GeoAreaNames().value(0), "ZONE");
}

TEST_F(MastCfgTest, NewRowsGetAUniqueKey)
{
    auto cfg = make();
    TQvMSTable &agencies = cfg->tblCFGAGNCY();
    agencies.open();
    agencies.append();
    agencies.fieldByName("ORG_ABBREV").setAsString("NEW");
    agencies.post();
    EXPECT_EQ(install.scalar("SELECT LENGTH(UNIQUEKEY) FROM CFGAGNCY WHERE ORG_ABBREV = 'NEW'")
                  .toInt(), 22);
}

} // namespace
