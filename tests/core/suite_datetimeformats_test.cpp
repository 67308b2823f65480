// The program's date and time formats: a site's notation in Qt's, the texts
// written with the site's formats or the locale's, and what is read back.

#include "core/suite/datetimeformats.h"
#include "db/localformat.h"
#include "db/locks/lockerror.h"

#include <QScopeGuard>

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
        FormatCase{"mm/dd/yyyy", "MM/dd/yyyy"},             // m is the month...
        FormatCase{"hh:mm:ss", "hh:mm:ss"},                 // ...but minutes after an hour
        FormatCase{"h 'at' mm", "h 'at' mm"},               // quoted text keeps the hour
        FormatCase{"MM/DD/YYYY", "MM/dd/yyyy"},             // letters in any case
        FormatCase{"MM/dd/yyyy HH:mm", "MM/dd/yyyy hh:mm"}, // a Qt format stays
        FormatCase{"d-mmm-yy", "d-MMM-yy"}, FormatCase{"dddd, mmmm d, yyyy", "dddd, MMMM d, yyyy"},
        FormatCase{"hh:nn", "hh:mm"}, FormatCase{"h:nn am/pm", "h:mm ap"},
        FormatCase{"h:nn AM/PM", "h:mm AP"}, FormatCase{"h:nn ampm", "h:mm AP"},
        FormatCase{"hh:nn:ss.zzz", "hh:mm:ss.zzz"},
        FormatCase{"hh:nn:ss.z", "hh:mm:ss.zzz"}, // never a fraction read wrongly
        FormatCase{"\"Day\" d", "'Day' d"},
        FormatCase{"d 'o''", "d 'o'"}, // an unclosed quote ends the text
        FormatCase{"yyyy'x'mm", "yyyy'x'MM"}, FormatCase{"dd.mm.y", "dd.MM.yy"},
        FormatCase{"ddddd t", "M/d/yy h:mm AP"},
        FormatCase{"dddddd tt", "dddd, MMMM d, yyyy h:mm:ss AP"},
        FormatCase{"c", "M/d/yy h:mm:ss AP"},
        FormatCase{"dd e", "dd 'e'"}, // a Qt letter that is text here
        FormatCase{"dd.mm.yyyy", "dd.MM.yyyy"}, FormatCase{"dd-mmm-yyyy", "dd-MMM-yyyy"},
        FormatCase{"d/m/yy", "d/M/yy"}, FormatCase{"ddd d mmm yyy", "ddd d MMM yyyy"},
        FormatCase{"hh:nn:ss AM/PM", "hh:mm:ss AP"}, FormatCase{"hh:nn:ss am/pm", "hh:mm:ss ap"},
        FormatCase{"h:nn A/P", "h:mm A"}, FormatCase{"h:nn a/p", "h:mm a"},
        FormatCase{"hh:mm mm/dd", "hh:mm MM/dd"})); // minutes only right after hours

TEST(SiteFormatUse, FormatsADateTheWaySiteMeantIt)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    EXPECT_EQ(when.toString(QtFormatFromSiteFormat("mm/dd/yyyy hh:nn", kBase)),
              "03/07/2026 14:05");
    EXPECT_EQ(when.toString(QtFormatFromSiteFormat("m/d/yy h:mm:ss AM/PM", kBase)),
              "3/7/26 2:05:09 PM");
}

// ------------------------------------------------------------ the formats in use

const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QDateTime kMoment(QDate(2026, 12, 16), QTime(14, 5, 9));

TDateTimeFormats siteFormats(const TFormatSettings &site)
{
    TDateTimeFormats formats(kUs);
    formats.applySiteFormats(site);
    return formats;
}

enum class Text { ShortDate, LongDate, FullYearDate, ShortTime, LongTime, DateTime,
                  ShortDateTime, Midnight };

QString textOf(const TDateTimeFormats &formats, Text text)
{
    switch (text) {
    case Text::ShortDate: return formats.shortDate(kMoment.date());
    case Text::LongDate: return formats.longDate(kMoment.date());
    case Text::FullYearDate: return formats.fullYearDate(kMoment.date());
    case Text::ShortTime: return formats.shortTime(kMoment.time());
    case Text::LongTime: return formats.longTime(kMoment.time());
    case Text::DateTime: return formats.dateTime(kMoment);
    case Text::ShortDateTime: return formats.shortDateTime(kMoment);
    case Text::Midnight: return formats.dateTime(QDateTime(kMoment.date(), QTime(0, 0)));
    }
    return {};
}

struct TextCase
{
    const char *name;
    TFormatSettings site;
    Text text;
    QString expected;  // empty: as the en_US locale writes it
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class FormatsInUse : public ::testing::TestWithParam<TextCase>
{};

TEST_P(FormatsInUse, WriteTheSiteFormatOrTheLocales)
{
    const TextCase &c = GetParam();
    QString expected = c.expected;
    if (expected.isEmpty()) {
        const TFormatSettings own = TFormatSettings::fromLocale(kUs);
        expected = c.text == Text::ShortTime ? kUs.toString(kMoment.time(), own.ShortTimeFormat)
                                             : kUs.toString(kMoment.date(), own.LongDateFormat);
    }
    EXPECT_EQ(textOf(siteFormats(c.site), c.text), expected);
}

const TFormatSettings kDotted{"dd.mm.yyyy", "dddd, d. mmmm yyyy", "hh:nn", "hh:nn:ss"};

INSTANTIATE_TEST_SUITE_P(
    Texts, FormatsInUse,
    ::testing::Values(
        TextCase{"ShortDate", kDotted, Text::ShortDate, "16.12.2026"},
        TextCase{"LongDate", kDotted, Text::LongDate, "Wednesday, 16. December 2026"},
        TextCase{"ShortTime", kDotted, Text::ShortTime, "14:05"},
        TextCase{"LongTime", kDotted, Text::LongTime, "14:05:09"},
        TextCase{"DateTime", kDotted, Text::DateTime, "16.12.2026 14:05:09"},
        TextCase{"ShortDateTime", kDotted, Text::ShortDateTime, "16.12.2026 14:05"},
        TextCase{"MidnightIsTheDate", kDotted, Text::Midnight, "16.12.2026"},
        TextCase{"TwoDigitYear", {"dd.mm.yy", "", "", ""}, Text::ShortDate, "16.12.26"},
        TextCase{"FullYearForSearches", {"dd.mm.yy", "", "", ""}, Text::FullYearDate,
                 "16.12.2026"},
        TextCase{"MonthName", {"dd-mmm-yyyy", "", "", ""}, Text::ShortDate, "16-Dec-2026"},
        TextCase{"TwelveHours", {"", "", "hh:nn AM/PM", ""}, Text::ShortTime, "02:05 PM"},
        TextCase{"TwelveHoursSmall", {"", "", "", "h:nn:ss am/pm"}, Text::LongTime,
                 "2:05:09 pm"},
        TextCase{"UnsetTimeIsTheLocales", {"dd.mm.yyyy", "", "", ""}, Text::ShortTime, ""},
        TextCase{"UnsetLongDateIsTheLocales", {"dd.mm.yyyy", "", "", ""}, Text::LongDate,
                 ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FormatsInUse, ASiteFormatNamingAnotherMeansTheOneItReplaces)
{
    const TFormatSettings locale = TFormatSettings::fromLocale(kUs);
    const TDateTimeFormats formats = siteFormats({"dd.mm.yyyy", "ddddd", "", "t"});
    EXPECT_EQ(formats.formats().LongDateFormat, locale.ShortDateFormat);
    EXPECT_EQ(formats.formats().LongTimeFormat, locale.ShortTimeFormat);
}

struct ReadCase
{
    const char *text;
    QDate date;  // invalid: not a date
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.text;
}

class ReadingDates : public ::testing::TestWithParam<ReadCase>
{};

TEST_P(ReadingDates, TheSiteFormatTheLocalesAndIso)
{
    const TDateTimeFormats formats = siteFormats({"dd.mm.yyyy", "", "", ""});
    EXPECT_EQ(formats.readDate(GetParam().text), GetParam().date) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadingDates,
    ::testing::Values(ReadCase{"16.12.2026", QDate(2026, 12, 16)},
                      ReadCase{" 6.3.2026 ", QDate(2026, 3, 6)},
                      ReadCase{"16.12.26", QDate(2026, 12, 16)},
                      ReadCase{"16.12.45", QDate(1945, 12, 16)},
                      ReadCase{"16.12.1925", QDate(1925, 12, 16)},   // four digits stay
                      ReadCase{"12/16/2026", QDate(2026, 12, 16)},   // the locale's
                      ReadCase{"12/16/26", QDate(2026, 12, 16)},
                      ReadCase{"2026-12-16", QDate(2026, 12, 16)},
                      ReadCase{"31.02.2026", QDate()},
                      ReadCase{"16.12.", QDate()},
                      ReadCase{"", QDate()},
                      ReadCase{"today", QDate()}));

TEST(ReadingDates, MonthNamesInTheLocale)
{
    const TDateTimeFormats formats = siteFormats({"dd-mmm-yyyy", "", "", ""});
    EXPECT_EQ(formats.readDate("16-Dec-2026"), QDate(2026, 12, 16));
    EXPECT_EQ(formats.readDate(formats.shortDate(QDate(2027, 5, 1))), QDate(2027, 5, 1));
}

TEST(ReadingTimes, TheSiteFormatsTheLocalesAndIso)
{
    const TDateTimeFormats formats = siteFormats({"", "", "hh:nn", "hh:nn:ss AM/PM"});
    const std::pair<const char *, QTime> cases[] = {
        {"02:05:09 PM", QTime(14, 5, 9)}, {"14:05", QTime(14, 5)},
        {"2:05 PM", QTime(14, 5)},        {"14:05:09", QTime(14, 5, 9)},
        {"14:05:09.250", QTime(14, 5, 9, 250)},
        {"25:00", QTime()},               {"", QTime()},
    };
    for (const auto &[text, time] : cases)
        EXPECT_EQ(formats.readTime(text), time) << text;
}

TEST(ReadingDateTimes, WhatDateTimeAndShortDateTimeWrite)
{
    const TDateTimeFormats formats = siteFormats(kDotted);
    EXPECT_EQ(formats.readDateTime(formats.dateTime(kMoment)), kMoment);
    EXPECT_EQ(formats.readDateTime(formats.shortDateTime(kMoment)),
              QDateTime(kMoment.date(), QTime(14, 5)));
    EXPECT_EQ(formats.readDateTime("16.12.2026"), QDateTime(kMoment.date(), QTime(0, 0)));
    EXPECT_EQ(formats.readDateTime("2026-12-16T14:05:09"), kMoment);
    EXPECT_FALSE(formats.readDateTime("16.12.2026 later").isValid());
}

} // namespace

// ------------------------------------------------ texts the database layer writes

TEST(DatabaseLayerTexts, FollowTheProgramsFormats)
{
    TDateTimeFormats &formats = dateTimeFormats();
    const TDateTimeFormats saved = formats;
    const auto restore = qScopeGuard([&] { formats = saved; });
    formats = siteFormats({"dd.mm.yyyy", "", "hh:nn", "hh:nn:ss"});

    // What field texts and grids of the database layer show.
    EXPECT_EQ(jl::localformat::displayText(kMoment), "16.12.2026 14:05:09");
    EXPECT_EQ(jl::localformat::displayText(QDateTime(kMoment.date(), QTime(0, 0))), "16.12.2026");

    LockHolder holder;
    holder.userName = QStringLiteral("JDOE");
    holder.timeLocked = kMoment;
    EXPECT_TRUE(lockRefusedError(holder).message().contains("Time Locked: 16.12.2026 14:05:09"))
        << lockRefusedError(holder).message().toStdString();
}
