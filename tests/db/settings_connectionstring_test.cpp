#include "db/settings/connectionstring.h"
#include "db/settings/tessarynini.h"

#include <gtest/gtest.h>

#include <ostream>

using jl::settings::ApplyConnectionStringOverlay;
using jl::settings::ConnectionString;

namespace {

struct OverlayCase
{
    const char *name;
    const char *base;
    const char *overlay;
    const char *expected;
};

void PrintTo(const OverlayCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConnectionStringOverlayTest : public ::testing::TestWithParam<OverlayCase>
{};

TEST_P(ConnectionStringOverlayTest, laysTheOverlayOverTheBase)
{
    const OverlayCase &c = GetParam();
    EXPECT_EQ(ApplyConnectionStringOverlay(c.base, c.overlay), QString(c.expected));
    EXPECT_EQ(TTessarynIni::ApplyConnectionStringOverlay(c.base, c.overlay), QString(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Overlay, ConnectionStringOverlayTest,
    ::testing::Values(
        OverlayCase{"ReplacesInPlaceAndRemovesEmpty",
                    "Provider=X;Integrated Security=SSPI;User ID=old",
                    "User ID=abc;Integrated Security=", "Provider=X;User ID=abc"},
        OverlayCase{"AppendsNewNames", "Provider=X", "Password=p;Data Source=srv",
                    "Provider=X;Password=p;Data Source=srv"},
        OverlayCase{"ReplacedEntryKeepsItsPlace", "Provider=X;User ID=old;Initial Catalog=Cfg",
                    "User ID=abc", "Provider=X;User ID=abc;Initial Catalog=Cfg"},
        OverlayCase{"NamesMatchWithoutCaseOverlaySpellingKept", "Provider=X;user id=old",
                    "USER ID=abc", "Provider=X;USER ID=abc"},
        OverlayCase{"FirstOverlayEntryOfANameDecides", "A=1", "A=2;A=3;B=;B=4", "A=2"},
        OverlayCase{"RemovingAnAbsentNameChangesNothing", "A=1;B=2", "C=", "A=1;B=2"},
        OverlayCase{"EmptyOverlayDropsTrailingSeparator", "A=1;B=2;", "", "A=1;B=2"},
        OverlayCase{"TrailingSeparatorOfOverlay", "A=1", "B=2;", "A=1;B=2"},
        OverlayCase{"ValueKeepsEqualsSigns", "A=1", "Password=a=b", "A=1;Password=a=b"},
        OverlayCase{"EntryWithoutEqualsRemoves", "A=1;Trusted_Connection=yes",
                    "Trusted_Connection", "A=1"},
        OverlayCase{"OverEmptyBase", "", "Driver=SQLITE;Database=/x.db",
                    "Driver=SQLITE;Database=/x.db"},
        OverlayCase{"EverythingRemoved", "A=1", "A=", ""}),
    [](const ::testing::TestParamInfo<OverlayCase> &info) { return info.param.name; });

TEST(ConnectionString, findsValuesByNameWithoutCase)
{
    const ConnectionString cs =
        ConnectionString::parse("Driver=SQLITE; Database = /var/jail/jail.db ;Options=a=b;");
    ASSERT_EQ(cs.entries().size(), 3);
    EXPECT_EQ(cs.value("driver"), "SQLITE");
    EXPECT_EQ(cs.value("DATABASE"), "/var/jail/jail.db");
    EXPECT_EQ(cs.value("Options"), "a=b");
    EXPECT_EQ(cs.value("Host", "none"), "none");
    EXPECT_FALSE(cs.contains("Host"));
    // The text round-trips as written.
    EXPECT_EQ(cs.toString(), "Driver=SQLITE; Database = /var/jail/jail.db ;Options=a=b");
}

TEST(ConnectionString, editsKeepOrder)
{
    ConnectionString cs = ConnectionString::parse("Driver=QPSQL;Host=a;Port=5432;DB=jail");
    cs.setValue("host", "b");
    cs.setValue("User", "jail");
    cs.remove("PORT");
    EXPECT_EQ(cs.toString(), "Driver=QPSQL;host=b;DB=jail;User=jail");
}

} // namespace
