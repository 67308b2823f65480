// The time texts of the audio panel: positions and lengths.

#include "core/audio/timetext.h"
#include "core/suite/datetimeformats.h"

#include <gtest/gtest.h>

namespace {

struct TimeTextCase
{
    qint64 ms;
    const char *automatic;
    const char *seconds;
};

class TimeText : public ::testing::TestWithParam<TimeTextCase>
{};

const TTimeTextSeparators kColonPoint{QStringLiteral(":"), QStringLiteral(".")};

} // namespace

TEST_P(TimeText, AutomaticAndSecondsForms)
{
    const TimeTextCase c = GetParam();
    EXPECT_EQ(MillisecondsText(c.ms, TTimeTextForm::Automatic, kColonPoint), c.automatic);
    EXPECT_EQ(MillisecondsText(c.ms, TTimeTextForm::Seconds, kColonPoint), c.seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, TimeText,
    ::testing::Values(TimeTextCase{0, "0.00", "0.00"},
                      TimeTextCase{9, "0.00", "0.00"},  // hundredths are cut
                      TimeTextCase{999, "0.99", "0.99"},
                      TimeTextCase{59999, "59.99", "59.99"},
                      TimeTextCase{60000, "1:00.00", "60.00"},
                      TimeTextCase{75500, "1:15.50", "75.50"},
                      TimeTextCase{605040, "10:05.04", "605.04"},
                      TimeTextCase{1800000, "30:00.00", "1800.00"},
                      TimeTextCase{3599990, "59:59.99", "3599.99"},
                      TimeTextCase{3600000, "1:00:00.00", "3600.00"},
                      TimeTextCase{3723450, "1:02:03.45", "3723.45"},
                      TimeTextCase{-5, "0.00", "0.00"}));

TEST(TimeTextSeparators, ComeFromTheProcessFormats)
{
    const TDateTimeFormats before = dateTimeFormats();
    struct Restore
    {
        TDateTimeFormats formats;
        ~Restore() { dateTimeFormats() = formats; }
    } restore{before};

    dateTimeFormats() = TDateTimeFormats(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(MillisecondsText(75500, TTimeTextForm::Automatic), "1:15.50");
    EXPECT_EQ(MillisecondsText(75500, TTimeTextForm::Seconds) + " s", "75.50 s");

    // A site writing times as 14.05.00 with a decimal comma.
    dateTimeFormats() = TDateTimeFormats(QLocale(QLocale::German, QLocale::Germany),
                                         {QString(), QString(), "HH.mm", "HH.mm.ss"});
    EXPECT_EQ(MillisecondsText(3723450, TTimeTextForm::Automatic), "1.02.03,45");
    EXPECT_EQ(MillisecondsText(75500, TTimeTextForm::Seconds), "75,50");
}
