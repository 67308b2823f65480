// The site's format notation, the count adjustment of a log code and the
// log code filter of each log.

#include "core/jaillog/data/jailcfgformats.h"
#include "core/jaillog/data/jailcfgtypes.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

const TFormatSettings kBase{"M/d/yy", "dddd, MMMM d, yyyy", "h:mm AP", "h:mm:ss AP"};

struct FormatCase
{
    const char *site;
    const char *qt;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.site;
}

class SiteFormat : public ::testing::TestWithParam<FormatCase>
{};

TEST_P(SiteFormat, BecomesTheQtFormat)
{
    EXPECT_EQ(QtFormatFromSiteFormat(GetParam().site, kBase), GetParam().qt);
}

INSTANTIATE_TEST_SUITE_P(
    Notation, SiteFormat,
    ::testing::Values(
        FormatCase{"mm/dd/yyyy", "MM/dd/yyyy"},          // m is the month...
        FormatCase{"hh:mm:ss", "hh:mm:ss"},              // ...but minutes after an hour
        FormatCase{"h 'at' mm", "h 'at' mm"},            // quoted text keeps the hour
        FormatCase{"MM/DD/YYYY", "MM/dd/yyyy"},          // letters in any case
        FormatCase{"MM/dd/yyyy HH:mm", "MM/dd/yyyy hh:mm"},  // a Qt format stays
        FormatCase{"d-mmm-yy", "d-MMM-yy"},
        FormatCase{"dddd, mmmm d, yyyy", "dddd, MMMM d, yyyy"},
        FormatCase{"hh:nn", "hh:mm"},
        FormatCase{"h:nn am/pm", "h:mm ap"},
        FormatCase{"h:nn AM/PM", "h:mm AP"},
        FormatCase{"h:nn ampm", "h:mm AP"},
        FormatCase{"hh:nn:ss.zzz", "hh:mm:ss.zzz"},
        FormatCase{"\"Day\" d", "'Day' d"},
        FormatCase{"d 'o''", "d 'o'"},                   // an unclosed quote ends the text
        FormatCase{"yyyy'x'mm", "yyyy'x'MM"},
        FormatCase{"dd.mm.y", "dd.MM.yy"},
        FormatCase{"ddddd t", "M/d/yy h:mm AP"},
        FormatCase{"dddddd tt", "dddd, MMMM d, yyyy h:mm:ss AP"},
        FormatCase{"c", "M/d/yy h:mm:ss AP"},
        FormatCase{"dd e", "dd 'e'"}));                  // a Qt letter that is text here

TEST(SiteFormatUse, FormatsADateTheWaySiteMeantIt)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    EXPECT_EQ(when.toString(QtFormatFromSiteFormat("mm/dd/yyyy hh:nn", kBase)),
              "03/07/2026 14:05");
    EXPECT_EQ(when.toString(QtFormatFromSiteFormat("m/d/yy h:mm:ss AM/PM", kBase)),
              "3/7/26 2:05:09 PM");
}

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
