// Which log an entry belongs to, and when the officer may change an entry:
// the rule itself, and the module asking it about the entry being edited and
// the current row of the activity view.

#include "core/jaillog/data/logeditrule.h"
#include "core/jaillog/data/logmembership.h"
#include "db/errors.h"
#include "jaillog_fixture.h"

#include <gtest/gtest.h>

namespace {

// ------------------------------------------------------------ membership

struct MembershipCase
{
    const char *name;
    // Either a string, where empty means no watch, or a null variant. A null key puts the entry in
    // no log, while any non-empty key makes it a watch entry whatever the flag says.
    QVariant watchKey;
    // 0, false and null all mean activity; 1 and true mean supervisor; any other value, such as 2,
    // means no log.
    QVariant supervisorLog;
    // std::nullopt when the entry belongs to no log at all.
    std::optional<TJailLogKind> expected;
};

// Google Test prints a parameter through PrintTo in failure output, so a case shows as its name
// rather than as raw bytes.
void PrintTo(const MembershipCase &c, std::ostream *os)
{
    *os << c.name;
}

class Membership : public ::testing::TestWithParam<MembershipCase> {};

TEST_P(Membership, DecidedByWatchKeyAndSupervisorFlag)
{
    const MembershipCase &c = GetParam();
    EXPECT_EQ(JailLogKindOf(c.watchKey, c.supervisorLog), c.expected);
}

// The generator names each instance after its case, so every name must stay unique and be made
// only of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Entries, Membership,
    ::testing::Values(
        MembershipCase{"activity", QString(""), 0, TJailLogKind::Activity},
        MembershipCase{"activityOfOlderRows", QString(""), QVariant(), TJailLogKind::Activity},
        MembershipCase{"activityFalse", QString(""), false, TJailLogKind::Activity},
        MembershipCase{"supervisor", QString(""), 1, TJailLogKind::Supervisor},
        MembershipCase{"supervisorTrue", QString(""), true, TJailLogKind::Supervisor},
        MembershipCase{"watch", QString("K0123456789ABCDEFGHIJ"), 0, TJailLogKind::Watch},
        MembershipCase{"watchWhateverTheFlag", QString("K0123456789ABCDEFGHIJ"), 1,
                       TJailLogKind::Watch},
        MembershipCase{"nullWatchKeyIsNoLog", QVariant(), 0, std::nullopt},
        MembershipCase{"otherFlagIsNoLog", QString(""), 2, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the rule alone

const QDateTime kNow(QDate(2026, 12, 16), QTime(14, 5));

// The fourth field is the time-out in minutes. 1440 minutes are 86400 seconds, so an entry exactly
// that old passes and one a second older fails: the limit is inclusive.
TEST(LogEditRule, AnEntryExactlyAsOldAsTheTimeOutIsStillEditable)
{
    const TLogEditRights rights{"JDOE", "LA", "XX", 1440};
    EXPECT_TRUE(LogEntryChangeable(rights, TLogEntryAge{"JDOE", kNow.addSecs(-1440 * 60)}, kNow));
    EXPECT_FALSE(LogEntryChangeable(rights, TLogEntryAge{"JDOE", kNow.addSecs(-1440 * 60 - 1)},
                                    kNow));
}

TEST(LogEditRule, NoEntryAndNullMomentAreNotEditable)
{
    // With no entry, or with an entry whose moment is a null date-time, the answer is false even
    // when the login matches.
    EXPECT_FALSE(LogEntryChangeable({"JDOE", "FA", "FA", 1440}, std::nullopt, kNow));
    EXPECT_FALSE(LogEntryChangeable({"JDOE", "FA", "XX", 1440}, TLogEntryAge{"JDOE", {}}, kNow));
}

// A lower-case login matches an author stored in upper case with two trailing blanks.
TEST(LogEditRule, LoginNamesCompareTrimmedAndWithoutLetterCase)
{
    EXPECT_TRUE(LogEntryChangeable({"jdoe", "LA", "XX", 1440},
                                   TLogEntryAge{"JDOE  ", kNow.addSecs(-60)}, kNow));
}

// Unlike logins, the codes are neither trimmed nor case-folded. "fa" and "LA " grant nothing, even
// on a minute-old entry of one's own.
TEST(LogEditRule, AccessCodesCompareExactlyAsStored)
{
    const TLogEntryAge own{"JDOE", kNow.addSecs(-60)};
    EXPECT_FALSE(LogEntryChangeable({"JDOE", "fa", "XX", 1440}, own, kNow));
    EXPECT_FALSE(LogEntryChangeable({"JDOE", "LA ", "XX", 1440}, own, kNow));
    // Only "FA" lifts the time-out.
    const TLogEntryAge old{"JDOE", kNow.addDays(-3)};
    // A three-day-old entry stays locked past the 1440-minute time-out unless the third code is
    // exactly "FA".
    EXPECT_FALSE(LogEntryChangeable({"JDOE", "FA", "fa", 1440}, old, kNow));
    EXPECT_FALSE(LogEntryChangeable({"JDOE", "FA", "LA", 1440}, old, kNow));
}

// ------------------------------------------------------------ through the module

struct EditCase
{
    const char *name;
    // First right given to setRights. As the cases below show, "LA" reaches only the officer's own
    // entries and "FA" reaches anyone's.
    const char *editAccess;
    // Second right; in the cases, only "FA" lets an entry older than the time-out be changed.
    const char *expiredAccess;
    // Whether the logged-in officer is the entry's author.
    bool ownEntry;
    // Age of the entry in minutes; the cases sit on either side of 1440.
    double minutesAgo;
    bool expected;
};

void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each instance pairs one EditCase with one engine, and testCase() hands back the case.
class EditRules : public CaseOnEngine<JailLogDemo, EditCase>
{
protected:
    void SetUp() override
    {
        JailLogDemo::SetUp();
        make();
        // The entry's author is compared with this login, so ownEntry decides the outcome of that
        // check.
        module->Session().beginLogin("MWHITFIELD");
        const EditCase &c = testCase();
        module->Session().setRights(TAccessLevel(c.editAccess), TAccessLevel(c.expiredAccess));
        // The author is the logged-in officer for own entries and another login otherwise.
        addEntry(TestEntry("TST26JLG000001").ago(c.minutesAgo)
                     .by(c.ownEntry ? "MWHITFIELD" : "LNGUYEN"));
    }
};

// CanEditLogRecord judges the open row of the single-entry query.
TEST_P(EditRules, EntryBeingEdited)
{
    TQvMSQuery &entry = module->qrySpecificJailLog();
    entry.paramByName("JAILLOGNO").setAsString("TST26JLG000001");
    entry.open();
    // Exactly one row makes sure a false answer comes from the rule and not from an empty query.
    ASSERT_EQ(entry.recordCount(), 1);
    EXPECT_EQ(module->CanEditLogRecord(), testCase().expected);
}

// CanUnlinkLogRecord judges whichever row of the activity view is current, not the single-entry
// query.
TEST_P(EditRules, CurrentRowOfTheActivityView)
{
    TQvMSQuery &view = module->qryJailLog();
    // The entry sits in the place TestEntry uses by default, which this filter must cover or the
    // locate below fails.
    view.setMacro("UserFilter", " AND DOORMSCODE = 'A-POD' AND FACICODE = 'MAIN'");
    view.open();
    view.last();  // away from the entry, which the locate below must find
    ASSERT_TRUE(view.locate("JAILLOGNO", "TST26JLG000001"));
    EXPECT_EQ(module->CanUnlinkLogRecord(), testCase().expected);
}

// Read against the rule: limitedOwn1441 fails at 1441 minutes under "XX" but passes once the
// second right is "FA". "LA" never reaches another officer's entry. "XX" and the unknown "RO"
// refuse even a ten-minute-old own entry. Combine runs every case on each engine.
INSTANTIATE_TEST_SUITE_P(
    TimeOutAndRights, EditRules,
    ::testing::Combine(::testing::Values(
        EditCase{"limitedOwn1439", "LA", "XX", true, 1439, true},
        EditCase{"limitedOwn1441", "LA", "XX", true, 1441, false},
        EditCase{"limitedOwn1441ExpiredRight", "LA", "FA", true, 1441, true},
        EditCase{"limitedOthers", "LA", "XX", false, 10, false},
        EditCase{"limitedOthersExpiredRight", "LA", "FA", false, 10, false},
        EditCase{"fullOthers1439", "FA", "XX", false, 1439, true},
        EditCase{"fullOthers1441", "FA", "LA", false, 1441, false},
        EditCase{"fullOthers3DaysExpiredRight", "FA", "FA", false, 3 * 1440, true},
        EditCase{"noAccess", "XX", "FA", true, 10, false},
        EditCase{"unknownCode", "RO", "FA", true, 10, false}), bothEngines()),
    CaseOnEngineName());

using EditRulesWithoutRow = OnEngine<JailLogDemo>;
INSTANTIATE_TEST_SUITE_P(Engines, EditRulesWithoutRow, bothEngines(), EngineName());

// The answer is false before any query is opened, and still false after the single-entry query
// opens with no row, even with "FA" for both rights.
TEST_P(EditRulesWithoutRow, NoRowOrClosedDataSetIsNeverEditable)
{
    make();
    module->Session().beginLogin("MWHITFIELD");
    module->Session().setRights(TAccessLevel("FA"), TAccessLevel("FA"));
    EXPECT_FALSE(module->CanEditLogRecord());
    EXPECT_FALSE(module->CanUnlinkLogRecord());
    module->qrySpecificJailLog().paramByName("JAILLOGNO").setAsString("NO-SUCH-ENTRY");
    module->qrySpecificJailLog().open();
    EXPECT_FALSE(module->CanEditLogRecord());
}

TEST_P(EditRulesWithoutRow, TimeOutComesFromTheSharedSettings)
{
    QStringList asked;
    TdtmJailLogServices services;
    // make reads the time-out while the module is created, asking for group JailLog and id
    // OfficerLogTimeOut with 1440 as the default. Returning 60 makes an own entry 61 minutes old
    // uneditable under "LA".
    services.sharedInteger = [&asked](const QString &group, const QString &id, int d) {
        asked << group + "/" + id + "/" + QString::number(d);
        return 60;
    };
    make(services);
    // A single element proves the setting is read exactly once.
    EXPECT_EQ(asked, QStringList{"JailLog/OfficerLogTimeOut/1440"});
    module->Session().beginLogin("MWHITFIELD");
    module->Session().setRights(TAccessLevel("LA"), TAccessLevel("XX"));
    addEntry(TestEntry("TST26JLG000002").ago(61));
    module->qrySpecificJailLog().paramByName("JAILLOGNO").setAsString("TST26JLG000002");
    module->qrySpecificJailLog().open();
    EXPECT_FALSE(module->CanEditLogRecord());
    EXPECT_EQ(module->OfficerLogTimeOut(), 60);
}

// When the read throws, the module is still created and the time-out stays 0. The error text is
// shown followed by a tab and the place it came from.
TEST_P(EditRulesWithoutRow, FailedTimeOutReadIsShownAndLeavesItUnset)
{
    TdtmJailLogServices services;
    services.sharedInteger = [](const QString &, const QString &, int) -> int {
        throw EQvError("Shared settings unreadable");
    };
    make(services);
    EXPECT_EQ(module->OfficerLogTimeOut(), 0);
    EXPECT_EQ(prompts.texts(),
              QStringList{"Shared settings unreadable\tOn: TdtmJailLog.DataModuleCreate"});
}

} // namespace
