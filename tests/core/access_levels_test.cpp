// Access levels by login name, agency and report number; user details.

#include "access_fixture.h"

#include "db/errors.h"

#include <gtest/gtest.h>

namespace {

class AccessLevels : public ::testing::Test, public AccessFixture
{
};

TEST_F(AccessLevels, LevelsAreTrimmedUpperCaseAndXXWhenThereIsNone)
{
    EXPECT_EQ(access->GetAccessLevel("ann", " jail", "JailLog ", "run"), "FA");
    EXPECT_EQ(access->GetAccessLevel("JOHN", "JAIL", "JAILLOG", "RUN"), "LA");
    EXPECT_EQ(access->GetAccessLevel("JOHN", "JAIL", "JAILLOG", "AddLogRecords"), "XX");
    EXPECT_EQ(access->GetAccessLevel("NOBODY", "JAIL", "JAILLOG", "RUN"), "XX");
    EXPECT_EQ(access->GetLoginPERNO(" ann "), "P1");
}

TEST_F(AccessLevels, EmptyLoginNameIsXXWithoutTouchingTheDatabase)
{
    for (TQvSQLDatabase *db : {&access->dbEmpMast(), &access->dbUserAccess()}) {
        db->close();
        db->setProgramName("NOSUCHPROGRAM");
    }
    ASSERT_THROW(access->GetLoginPERNO("ANN"), EQvError);
    EXPECT_EQ(access->GetAccessLevel("", "JAIL", "JAILLOG", "RUN"), "XX");
    EXPECT_EQ(access->GetAccessLevel("   ", "JAIL", "JAILLOG", "RUN"), "XX");
}

struct AgencyCase
{
    bool allowAll;
    const char *user;
    const char *agency;
    const char *expected;
};

TEST_F(AccessLevels, AgencyRules)
{
    const AgencyCase cases[] = {
        {true, "ANN", "XYZ", "FA"},   // every agency allowed
        {false, "ANN", "xyz", "LA"},  // another agency: limited
        {false, "ANN", "abc", "FA"},  // her own agency, any case
        {false, "ANN", "", "FA"},     // no agency given
        {false, "JOHN", "ABC", "LA"},
        {false, "NOBODY", "XYZ", "XX"},
    };
    for (const AgencyCase &c : cases) {
        access->setAllowAllAgencyAccess(c.allowAll);
        EXPECT_EQ(access->GetAccessLevelByAgency(c.user, "JAIL", "JAILLOG", "RUN", c.agency),
                  c.expected)
            << c.user << " / " << c.agency << " / allow all " << c.allowAll;
    }
    EXPECT_EQ(access->GetAccessLevelByAgency("ANN", "JAIL", "JAILLOG", "EditLogRecords", "XYZ"),
              "XX") << "no access row stays XX";
}

TEST_F(AccessLevels, ReportNumbersAreJudgedByTheirAgencyPrefix)
{
    access->setAllowAllAgencyAccess(false);
    const std::pair<const char *, const char *> cases[] = {
        {"AB12345", "LA"},        // agency AB, not hers
        {"ABC26JLG000001", "FA"}, // her own agency
        {"XYZ26JLG000001", "LA"},
        {"12345", "FA"},          // no prefix: her level
        {"ABCDEF1", "FA"},        // first digit too late: no prefix
        {"", "FA"},
    };
    for (const auto &[number, expected] : cases)
        EXPECT_EQ(access->GetAccessLevelByReportNumber("ANN", "JAIL", "JAILLOG", "RUN", number),
                  expected) << number;
}

TEST_F(AccessLevels, UserDetails)
{
    EXPECT_EQ(access->GetLoginOFFNAME("ANN"), "LEE, ANN");
    EXPECT_EQ(access->GetLoginOFFRANK("ANN"), "SGT");
    EXPECT_EQ(access->GetLoginOFFBADGE("ANN"), "E1/42");
    EXPECT_EQ(access->GetLoginSSN("ANN"), "123-45-6789");
    EXPECT_EQ(access->GetUserUnit("ANN"), "DETENTION");
    EXPECT_EQ(access->GetUserLongName("ANN", true), "Lee, Ann");
    EXPECT_EQ(access->GetUserLongName("ANN", false), "Ann Lee");
    EXPECT_EQ(access->GetUserLongName("JOHN", true), "Public, John Q");
    EXPECT_EQ(access->GetUserLongName("JOHN", false), "John Q Public");
    EXPECT_EQ(access->GetLoginOFFNAME("LOOSE"), "") << "no employee";
    EXPECT_EQ(access->GetLoginOFFNAME("O'BRIEN"), "") << "quotes are doubled";
    EXPECT_EQ(access->GetLoginName("P2"), "JOHN");
    EXPECT_EQ(access->GetLoginName("P9"), "");
    EXPECT_EQ(access->GetEmployeeNameByPerNo("P2"), "PUBLIC, JOHN Q");
    EXPECT_TRUE(access->CheckUserExists("JOHN"));
    EXPECT_FALSE(access->CheckUserExists("NOBODY"));
}

TEST_F(AccessLevels, AgencyLookups)
{
    EXPECT_EQ(access->GetUserPrimaryAgency("JOHN"), "XYZ");
    EXPECT_EQ(access->GetUserPrimaryAgency(" "), "");
    EXPECT_EQ(access->GetPrimaryAgency(), "ABC");
    EXPECT_EQ(access->GetAgencyNameFromAbrev("XYZ"), "XYZ CITY POLICE");
    EXPECT_EQ(access->GetPrimaryAgencyState("XYZ"), "IN");
    EXPECT_EQ(access->GetPrimaryAgencyState(""), "");
    access->dbCFG().close();
    access->dbCFG().setProgramName("NOSUCHPROGRAM");
    EXPECT_EQ(access->GetPrimaryAgency(), "") << "errors give empty text";
    EXPECT_EQ(access->GetAgencyNameFromAbrev("XYZ"), "");
}

TEST_F(AccessLevels, AccessLevelDefinitionsAndGrants)
{
    access->AddAccessLevel("JAIL", "JAILLOG", "RUN", "FA", "JAIL LOG", "Run", "Full");
    access->AddAccessLevel("JAIL", "JAILLOG", "RUN", "FA", "JAIL LOG", "Run", "Full");
    EXPECT_EQ(value("SELECT COUNT(*) FROM UAMODULES").toInt(), 1);
    access->AddUserAccess("JAIL", "JAILLOG", "AddLogRecords", "LA", "P2");
    access->AddUserAccess("JAIL", "JAILLOG", "RUN", "FA", "P2");
    EXPECT_EQ(value("SELECT LEVEL FROM AccessV4 WHERE PERNO = 'P2' AND SECTION = 'RUN'"), "FA");
    EXPECT_EQ(value("SELECT COUNT(*) FROM AccessV4 WHERE PERNO = 'P2'").toInt(), 2);
    access->DeleteAccessLevel("JAIL", "JAILLOG", "RUN", "FA");
    EXPECT_EQ(value("SELECT COUNT(*) FROM UAMODULES").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM AccessV4 WHERE SECTION = 'RUN'").toInt(), 1)
        << "John's LA grant stays";
}

} // namespace
