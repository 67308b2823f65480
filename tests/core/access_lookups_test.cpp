// Access lookups: person numbers and levels, with and without the cache.

#include "access_fixture.h"

#include <gtest/gtest.h>

namespace {

// Counts the database questions the lookups ask.
template<class Base>
class Counting : public Base
{
public:
    using Base::Base;
    int queries = 0;

protected:
    QVariant queryValue(TQvSQLDatabase &connection, const QString &statement,
                        const QVariantList &values) override
    {
        ++queries;
        return Base::queryValue(connection, statement, values);
    }
};

class AccessLookups : public ::testing::Test, public AccessFixture
{
protected:
    TQvSQLDatabase &empMast() { return access->dbEmpMast(); }
    TQvSQLDatabase &userAccess() { return access->dbUserAccess(); }
};

TEST_F(AccessLookups, PlainKindAsksEveryTimeAndNormalisesTheAnswers)
{
    Counting<TUserAccessHelper> plain(empMast(), userAccess());
    EXPECT_EQ(plain.GetLoginPerNo("ANN"), "P1") << "stored as 'p1 '";
    EXPECT_EQ(plain.GetAccessLevelByPerNo("P1", "JAIL", "JAILLOG", "RUN"), "FA")
        << "stored as ' fa '";
    EXPECT_EQ(plain.GetAccessLevelByPerNo("P1", "JAIL", "JAILLOG", "RUN"), "FA");
    EXPECT_EQ(plain.GetAccessLevelByPerNo("P1", "JAIL", "JAILLOG", "NOSUCH"), "XX");
    EXPECT_EQ(plain.GetLoginPerNo("NOBODY"), "");
    EXPECT_EQ(plain.queries, 5);
    EXPECT_EQ(plain.GetLoginPerNo(""), "");
    EXPECT_EQ(plain.GetAccessLevelByPerNo("", "JAIL", "JAILLOG", "RUN"), "XX");
    EXPECT_EQ(plain.queries, 5) << "empty names and person numbers need no query";
}

TEST_F(AccessLookups, CachingKindRunsNoSecondQueryForTheSameQuestion)
{
    Counting<TUserAccessCachingHelper> cached(empMast(), userAccess());
    EXPECT_EQ(cached.GetAccessLevelByPerNo("P1", "JAIL", "JAILLOG", "RUN"), "FA");
    EXPECT_EQ(cached.GetAccessLevelByPerNo("P1", "JAIL", "JAILLOG", "NOSUCH"), "XX");
    EXPECT_EQ(cached.GetLoginPerNo("ANN"), "P1");
    EXPECT_EQ(cached.queries, 3);

    userAccess().execSql("UPDATE AccessV4 SET LEVEL = 'XX'");
    EXPECT_EQ(cached.GetAccessLevelByPerNo("P1", "JAIL", "JAILLOG", "RUN"), "FA");
    EXPECT_EQ(cached.GetAccessLevelByPerNo("P1", "JAIL", "JAILLOG", "NOSUCH"), "XX");
    EXPECT_EQ(cached.GetLoginPerNo("ANN"), "P1");
    EXPECT_EQ(cached.queries, 3) << "answers, \"XX\" included, come from the cache";

    EXPECT_EQ(cached.GetAccessLevelByPerNo("P1", "JAIL", "JAILLOG", "run"), "XX")
        << "keys compare exactly";
    EXPECT_EQ(cached.queries, 4);
}

TEST_F(AccessLookups, CachingKindAsksAgainForANameNotFound)
{
    Counting<TUserAccessCachingHelper> cached(empMast(), userAccess());
    EXPECT_EQ(cached.GetLoginPerNo("NEWBIE"), "");
    empMast().execSql("INSERT INTO Users (UserName, PerNo, UNIQUEKEY) VALUES "
                      "('NEWBIE', 'P9', 'U9')");
    EXPECT_EQ(cached.GetLoginPerNo("NEWBIE"), "P9");
    EXPECT_EQ(cached.queries, 2);
}

TEST_F(AccessLookups, ModuleChoosesTheCachingKindUnlessSwitchedOff)
{
    EXPECT_NE(dynamic_cast<TUserAccessCachingHelper *>(&access->accessLookups()), nullptr);
    QFile settings(paths.settingsFile);
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write("\n[UserAccess]\nPermissionCaching=0\nAllowAllAgencyAccess=0\n");
    settings.close();
    auto plain = makeAccess();
    EXPECT_EQ(dynamic_cast<TUserAccessCachingHelper *>(&plain->accessLookups()), nullptr);
    EXPECT_FALSE(plain->AllowAllAgencyAccess());
    EXPECT_FALSE(plain->UseWindowsAuthentication());
}

} // namespace
