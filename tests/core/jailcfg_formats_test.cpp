// The count adjustment of a log code and the log code filter of each log.

#include "core/jaillog/data/jailcfgtypes.h"

#include <gtest/gtest.h>

namespace {

struct AdjustmentCase
{
    QVariant stored;
    TAutomaticAdjustment expected;
};

void PrintTo(const AdjustmentCase &c, std::ostream *os)
{
    if (c.stored.isNull())
        *os << "null";
    else
        *os << c.stored.typeName() << ' ' << c.stored.toString().toStdString();
}

class CountAdjustment : public ::testing::TestWithParam<AdjustmentCase>
{};

TEST_P(CountAdjustment, FollowsTheStoredType)
{
    EXPECT_EQ(AutomaticAdjustmentFromType(GetParam().stored), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Types, CountAdjustment,
    ::testing::Values(AdjustmentCase{0, adjNone}, AdjustmentCase{1, adjIncrement},
                      AdjustmentCase{2, adjDecrement}, AdjustmentCase{3, adjNone},
                      AdjustmentCase{99, adjNone}, AdjustmentCase{-1, adjNone},
                      AdjustmentCase{QVariant(), adjNone},
                      AdjustmentCase{QString("x"), adjNone}));

struct UseCase
{
    const char *logTypeUse;
    bool activity;
    bool watch;
};

void PrintTo(const UseCase &c, std::ostream *os)
{
    *os << "'" << c.logTypeUse << "'";
}

class LogTypeUse : public ::testing::TestWithParam<UseCase>
{};

TEST_P(LogTypeUse, DecidesTheLogsACodeServes)
{
    EXPECT_EQ(LogCodeUsableIn(GetParam().logTypeUse, TLogCodeLog::ActivityOrSupervisor),
              GetParam().activity);
    EXPECT_EQ(LogCodeUsableIn(GetParam().logTypeUse, TLogCodeLog::Watch), GetParam().watch);
}

INSTANTIATE_TEST_SUITE_P(Letters, LogTypeUse,
                         ::testing::Values(UseCase{"A", true, false}, UseCase{"W", false, true},
                                           UseCase{"B", true, true}, UseCase{"", false, false},
                                           UseCase{"a", false, false},
                                           UseCase{"X", false, false}));

TEST(LogCodeFilter, NamesTheLettersOfEachLog)
{
    EXPECT_EQ(LogCodeFilterText(TLogCodeLog::ActivityOrSupervisor),
              "LogTypeUse = 'A' OR LogTypeUse = 'B'");
    EXPECT_EQ(LogCodeFilterText(TLogCodeLog::Watch), "LogTypeUse = 'W' OR LogTypeUse = 'B'");
}

} // namespace
