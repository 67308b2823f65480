// Conditions, summaries, state strings and control binding of the search
// filters, one value kind at a time.

#include "core/search/booleanfilter.h"
#include "core/search/filterformat.h"
#include "core/search/daterangefilter.h"
#include "core/search/stringfilter.h"
#include "core/search/timerangefilter.h"
#include "core/suite/datetimeformats.h"
#include "search_fakes.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString US(QChar(0x1F));

// Midnight on the given day. Date-range filters hold QDateTime values, so expected ranges are
// built with a zero time part to compare equal, e.g. day(2026, 3, 5) is 2026-03-05 00:00:00.000.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Base fixture for every test below. The dd.MM.yyyy dates expected in summaries and state strings
// are written for the workstation settings that SetUp installs.
class SearchFilter : public ::testing::Test
{
protected:
    // Runs before each test of this fixture and of the parameterized fixtures derived from it.
    // SiteFormatSearch replaces it rather than extending it.
    void SetUp() override { useGermanWorkstation(); }

    // The summary padding for a title, given the longest title so far.
    static QString padded(const QString &title)
    {
        // Pads the title so that ": " starts at LongestFieldTitle() + 2. With a longest title of
        // 13 and "Last Name" (9 characters), 13 - 9 + 2 = 6 spaces give 15 characters. qMax gives
        // no padding when the title is longer than the recorded width. The width is shared by all
        // filters and kept across tests, so it is computed here rather than written into
        // expectations.
        return title + QString(qMax(0, TFilter::LongestFieldTitle() - int(title.size()) + 2),
                               QLatin1Char(' '));
    }
};

// ---------------------------------------------------------------- string conditions

struct StringCase
{
    const char *name;
    QString value;
    // Optional configuration run before the value is set; nullptr keeps the filter's defaults.
    std::function<void(TStringFilter &)> setUp;
    // The exact FilterStr() expected; an empty string means the filter adds no condition.
    QString expected;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const StringCase &c, std::ostream *os)
{
    *os << c.name;
}

class StringCondition : public SearchFilter, public ::testing::WithParamInterface<StringCase>
{};

// The options are applied before setFieldString, then the whole condition text is compared,
// brackets included.
TEST_P(StringCondition, Builds)
{
    // The second constructor argument also serves as the value ResetValue returns to (see
    // ResetAndDefaultsLeaveOrSetEnabledAsTold). It is empty here, so only setFieldString supplies
    // the value.
    TStringFilter f(QStringLiteral("F"), QString());
    if (GetParam().setUp)
        GetParam().setUp(f);
    f.setFieldString(GetParam().value);
    EXPECT_EQ(f.FilterStr(), GetParam().expected);
}

// Turning exclude-if-empty off makes an empty exact value test for '' or NULL instead of giving no
// condition.
const auto exactKeepsEmpty = [](TStringFilter &f) { f.setExcludeIfEmpty(false); };

// The table shows these rules. An empty value gives nothing unless exclude-if-empty is off.
// Unquoted values must read as decimal numbers, or the whole condition is dropped. With multiple
// values, a comma list becomes an IN list, and one bad item drops it all. A null option wraps or
// replaces the value test. Each case's name becomes its gtest name through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringCondition,
    ::testing::Values(
        StringCase{"EmptyWithDefaultsGivesNothing", "", nullptr, ""},
        StringCase{"EmptyExactNotExcludedTestsEmptyOrNull", "", exactKeepsEmpty,
                   "((F = '') or (F IS NULL))"},
        StringCase{"EmptyBeginsWithNotExcludedGivesNothing", "",
                   [](TStringFilter &f) { f.setExcludeIfEmpty(false); f.setExactMatch(false); },
                   ""},
        StringCase{"EmptyUnquotedTestsNull", "",
                   [](TStringFilter &f) { f.setExcludeIfEmpty(false); f.setUseQuotes(false); },
                   "(F IS NULL)"},
        StringCase{"EmptySoundexMatchesAnything", "",
                   [](TStringFilter &f) { f.setExcludeIfEmpty(false); f.setUseSoundex(true); },
                   "((F LIKE '%') OR (F IS NULL))"},
        StringCase{"ExactMatch", "SMI", nullptr, "(F = 'SMI')"},
        StringCase{"BeginsWith", "SMI", [](TStringFilter &f) { f.setExactMatch(false); },
                   "(F LIKE 'SMI%')"},
        StringCase{"SoundexDoublesQuotes", "O'NEIL",
                   [](TStringFilter &f) { f.setUseSoundex(true); },
                   "(SOUNDEX(F) = SOUNDEX('O''NEIL'))"},
        StringCase{"MaskTakesTheValue", "AB",
                   [](TStringFilter &f) { f.setFormatMask("[VALUE]-%"); }, "(F LIKE 'AB-%')"},
        StringCase{"MaskWithoutValueMatchesAny", "",
                   [](TStringFilter &f) {
                       // With exclude-if-empty off, an empty value with a mask still gives a LIKE
                       // condition; "X[VALUE]" becomes 'X%'.
                       f.setExcludeIfEmpty(false);
                       f.setFormatMask("X[VALUE]");
                   },
                   "(F LIKE 'X%')"},
        StringCase{"MaskSkipsNullOption", "AB",
                   [](TStringFilter &f) {
                       // Unlike NotNullOnlyDropsTheValue below, a mask keeps its LIKE condition
                       // and the IS NULL option leaves no trace in it.
                       f.setFormatMask("[VALUE]%");
                       f.setNullOption(fnoIsNull_Only);
                   },
                   "(F LIKE 'AB%')"},
        StringCase{"MultipleQuoted", "A, B,C'",
                   [](TStringFilter &f) { f.setMultipleValues(true); },
                   "(F IN ('A', 'B', 'C'''))"},
        StringCase{"MultipleNumbers", " 1, 2.5 ,-3",
                   [](TStringFilter &f) { f.setMultipleValues(true); f.setUseQuotes(false); },
                   "(F IN (1, 2.5, -3))"},
        StringCase{"MultipleWithOneBadNumberGivesNothing", "1, 2) OR (1=1",
                   [](TStringFilter &f) { f.setMultipleValues(true); f.setUseQuotes(false); },
                   ""},
        StringCase{"UnquotedNumber", "42", [](TStringFilter &f) { f.setUseQuotes(false); },
                   "(F = 42)"},
        StringCase{"UnquotedExponent", "1.5e3", [](TStringFilter &f) { f.setUseQuotes(false); },
                   "(F = 1.5e3)"},
        StringCase{"UnquotedStatementGivesNothing", "1; DELETE FROM JBLOG",
                   [](TStringFilter &f) { f.setUseQuotes(false); }, ""},
        StringCase{"UnquotedHexGivesNothing", "0x10",
                   [](TStringFilter &f) { f.setUseQuotes(false); }, ""},
        StringCase{"UnquotedBeginsWithNeedsANumber", "12",
                   [](TStringFilter &f) { f.setUseQuotes(false); f.setExactMatch(false); },
                   "(F LIKE '12%')"},
        StringCase{"UnquotedBeginsWithRejectsText", "1'",
                   [](TStringFilter &f) { f.setUseQuotes(false); f.setExactMatch(false); }, ""},
        StringCase{"PrefixAndSuffixInsideBrackets", "A",
                   [](TStringFilter &f) {
                       // The expectation shows the prefix going in after the opening bracket and
                       // the suffix before the closing one.
                       f.setFilterStrPrefix("/*p*/");
                       f.setFilterStrSuffix(" /*s*/");
                   },
                   "(/*p*/F = 'A' /*s*/)"},
        StringCase{"NullOr", "A", [](TStringFilter &f) { f.setNullOption(fnoIsNull_Or); },
                   "((F = 'A' OR (F IS NULL)))"},
        StringCase{"NotNullOnlyDropsTheValue", "A",
                   [](TStringFilter &f) { f.setNullOption(fnoIsNotNull_Only); },
                   "((F IS NOT NULL))"}),
    [](const auto &info) { return std::string(info.param.name); });

// Hostile values stay inside one literal: the text outside it is fixed.
class StringInjection : public SearchFilter, public ::testing::WithParamInterface<const char *>
{};

// Each value is run through the exact, begins-with and soundex forms. The only change to the value
// inside the literal is the doubling of single quotes. Each setter switches one option, so soundex
// is switched off again before the unquoted check; otherwise that check would test soundex output.
TEST_P(StringInjection, StaysInsideTheLiteral)
{
    const QString value = QString::fromUtf8(GetParam());
    // The expected literal doubles each quote, e.g. O'NEIL becomes O''NEIL and '' becomes ''''.
    QString doubled = value;
    doubled.replace("'", "''");

    TStringFilter f(QStringLiteral("LName"), QString());
    f.setFieldString(value);
    EXPECT_EQ(f.FilterStr(), "(LName = '" + doubled + "')");
    f.setExactMatch(false);
    EXPECT_EQ(f.FilterStr(), "(LName LIKE '" + doubled + "%')");
    f.setUseSoundex(true);
    EXPECT_EQ(f.FilterStr(), "(SOUNDEX(LName) = SOUNDEX('" + doubled + "'))");
    f.setUseSoundex(false);
    f.setUseQuotes(false);
    // No parameter reads as a number, so unquoted mode must give no condition at all rather than
    // place the text in the SQL.
    EXPECT_EQ(f.FilterStr(), "");
}

// Every parameter mixes quotes, comment markers, wildcards or other punctuation with text.
INSTANTIATE_TEST_SUITE_P(Values, StringInjection,
                         ::testing::Values("O'NEIL", "x' OR '1'='1", "%", "a -- b", "a /* b",
                                           "a]b", "'; DROP TABLE JBLOG; --", "''", "&Where",
                                           ":PerNo"));

// No summary line appears until there is a value. Soundex adds " (soundex)". An empty value still
// gets a line when exclude-if-empty is off, since it then gives a condition.
TEST_F(SearchFilter, StringSummaryOnlyWithAValueOrAnExactEmptyTest)
{
    TStringFilter f(QStringLiteral("LName"), QString());
    f.setFieldTitle(QStringLiteral("Last Name"));
    EXPECT_EQ(f.Summary(), "");
    f.setFieldString(QStringLiteral("SMI"));
    EXPECT_EQ(f.Summary(), padded("Last Name") + ": SMI");
    f.setUseSoundex(true);
    EXPECT_EQ(f.Summary(), padded("Last Name") + ": SMI (soundex)");

    TStringFilter empty(QStringLiteral("X"), QString());
    empty.setExcludeIfEmpty(false);
    empty.setFieldTitle(QStringLiteral("X"));
    EXPECT_EQ(empty.Summary(), padded("X") + ": ");
}

TEST_F(SearchFilter, SummaryTitlesAlignOnTheLongestTitleEverAssigned)
{
    // Only setFieldTitle raises the shared width; a title given to the constructor does not. The
    // check assumes no earlier test assigned a title of 300 characters.
    TBooleanFilter constructorOnly(QString(300, QLatin1Char('c')), true);
    EXPECT_LT(TFilter::LongestFieldTitle(), 300) << "the constructor's title does not count";

    TBooleanFilter a(QStringLiteral("A"), true);
    // Assigning 60 characters and then a shorter title leaves the shared width at least 60: the
    // maximum is kept for all filters, not per filter.
    a.setFieldTitle(QString(60, QLatin1Char('t')));
    a.setFieldTitle(QStringLiteral("High Priority"));
    EXPECT_GE(TFilter::LongestFieldTitle(), 60) << "the width never shrinks";
    const QString line = a.Summary();
    // The title is padded to the shared width plus two spaces, so "High Priority" is followed by
    // at least two spaces.
    EXPECT_EQ(line.indexOf(QStringLiteral(": ")), TFilter::LongestFieldTitle() + 2);
    EXPECT_TRUE(line.startsWith("High Priority  "));
    EXPECT_TRUE(line.endsWith(": Yes"));
}

// ---------------------------------------------------------------- null options

struct NullCase
{
    TQvFilterNullOptions option;
    // Expected boolean condition; the bare value test would be "(F = 1)".
    QString boolean;     // value condition "(F = 1)"
    // Expected date condition for an empty range, which on its own gives no condition.
    QString emptyDates;  // no value condition
};

void PrintTo(const NullCase &c, std::ostream *os)
{
    *os << "null option " << int(c.option);
}

class NullOption : public SearchFilter, public ::testing::WithParamInterface<NullCase>
{};

// The same option is applied to a filter with a value test and to one without. The Or options wrap
// the value test and so give nothing when there is none. The Only options replace it and still
// give the null test.
TEST_P(NullOption, WrapsOrReplacesTheValueCondition)
{
    TBooleanFilter b(QStringLiteral("F"), true);
    b.setNullOption(GetParam().option);
    EXPECT_EQ(b.FilterStr(), GetParam().boolean);

    // An empty TDateRange gives no value condition, as EmptyRangeGivesNothing below also shows.
    TBaseDateRangeFilter d(QStringLiteral("F"), TDateRange{});
    d.setNullOption(GetParam().option);
    EXPECT_EQ(d.FilterStr(), GetParam().emptyDates);
}

INSTANTIATE_TEST_SUITE_P(
    Options, NullOption,
    ::testing::Values(NullCase{fnoIgnoreNulls, "(F = 1)", ""},
                      NullCase{fnoIsNull_Only, "(F IS NULL)", "(F IS NULL)"},
                      NullCase{fnoIsNotNull_Only, "(F IS NOT NULL)", "(F IS NOT NULL)"},
                      NullCase{fnoIsNull_Or, "((F = 1) OR (F IS NULL))", ""},
                      NullCase{fnoIsNotNull_Or, "((F = 1) OR (F IS NOT NULL))", ""}));

// The field name may carry a comment. False tests 0 and shows "No"; true tests 1 and shows "Yes".
TEST_F(SearchFilter, BooleanTestsOneOrZeroWithPrefixInside)
{
    TBooleanFilter f(QStringLiteral("/*Normal*/Priority"), false);
    f.setFieldTitle(QStringLiteral("High Priority"));
    EXPECT_EQ(f.FilterStr(), "(/*Normal*/Priority = 0)");
    EXPECT_EQ(f.DisplayText(), "No");
    f.setFilterStrPrefix(QStringLiteral("a."));
    f.setFieldBoolean(true);
    EXPECT_EQ(f.FilterStr(), "(a./*Normal*/Priority = 1)");
    EXPECT_EQ(f.Summary(), padded("High Priority") + ": Yes");
}

// ---------------------------------------------------------------- date ranges

struct DateWriteCase
{
    const char *name;
    // Range passed to the constructor, against which the write is compared.
    TDateRange current;
    // Range passed to setFieldDateRange.
    TDateRange written;
    // Range FieldDateRange() returns afterwards.
    TDateRange stored;
};

void PrintTo(const DateWriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class DateRangeWrite : public SearchFilter, public ::testing::WithParamInterface<DateWriteCase>
{};

// When the written start is later than the written end, the side that moved relative to the
// current range wins and the other follows. If both moved, the start wins. A start set on an empty
// range also fills the end. Each write sets Modified.
TEST_P(DateRangeWrite, TheEndFollowsAMovedStart)
{
    TDateRangeFilter f(QStringLiteral("[Date]"), GetParam().current);
    f.setFieldDateRange(GetParam().written);
    EXPECT_EQ(f.FieldDateRange(), GetParam().stored);
    EXPECT_TRUE(f.Modified());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateRangeWrite,
    ::testing::Values(
        DateWriteCase{"StartMovedPastTheEnd", {day(2026, 3, 1), day(2026, 3, 10)},
                      {day(2026, 3, 20), day(2026, 3, 10)}, {day(2026, 3, 20), day(2026, 3, 20)}},
        DateWriteCase{"EndMovedBeforeTheStart", {day(2026, 3, 1), day(2026, 3, 10)},
                      {day(2026, 3, 1), day(2026, 2, 28)}, {day(2026, 2, 28), day(2026, 2, 28)}},
        DateWriteCase{"BothMovedStartWins", {day(2026, 3, 1), day(2026, 3, 10)},
                      {day(2026, 3, 20), day(2026, 3, 15)}, {day(2026, 3, 20), day(2026, 3, 20)}},
        DateWriteCase{"StartSetOnAnEmptyRange", {}, {day(2026, 3, 5), {}},
                      {day(2026, 3, 5), day(2026, 3, 5)}},
        DateWriteCase{"InOrderKept", {day(2026, 3, 1), day(2026, 3, 10)},
                      {day(2026, 3, 5), day(2026, 3, 6)}, {day(2026, 3, 5), day(2026, 3, 6)}}),
    [](const auto &info) { return std::string(info.param.name); });

// One date range with its expected summary text and condition.
struct DateTextCase
{
    const char *name;
    TDateRange range;
    // With an empty summaryText the test expects no summary line at all, not a padded title.
    QString summaryText;  // empty: no summary line
    QString condition;
};

void PrintTo(const DateTextCase &c, std::ostream *os)
{
    *os << c.name;
}

class DateRangeTexts : public SearchFilter, public ::testing::WithParamInterface<DateTextCase>
{};

// The summary is built from the title set here and the shared padding. The condition is compared
// as a whole.
TEST_P(DateRangeTexts, SummaryAndCondition)
{
    TDateRangeFilter f(QStringLiteral("[Date]"), GetParam().range);
    f.setFieldTitle(QStringLiteral("Entry Date"));
    const QString summary = f.Summary();
    if (GetParam().summaryText.isEmpty())
        EXPECT_EQ(summary, "");
    else
        EXPECT_EQ(summary, padded("Entry Date") + ": " + GetParam().summaryText);
    EXPECT_EQ(f.FilterStr(), GetParam().condition);
}

// An open start is shown as "Before" and written as 1899-12-30. An end of 9999-12-31 23:59:59 is
// shown as "After", and the condition keeps only the date. Times inside the range are dropped from
// both texts. A range of 1899-12-30 at both ends counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateRangeTexts,
    ::testing::Values(
        DateTextCase{"SameDayShowsOneDate", {day(2026, 3, 5), day(2026, 3, 5)}, "05.03.2026",
                     "([Date] BETWEEN '2026-03-05T00:00:00.000' AND '2026-03-05T00:00:00.000')"},
        DateTextCase{"NoStartShowsBefore", {{}, day(2026, 3, 10)}, "Before 10.03.2026",
                     "([Date] BETWEEN '1899-12-30T00:00:00.000' AND '2026-03-10T00:00:00.000')"},
        DateTextCase{"OpenEndShowsAfter",
                     {day(2026, 3, 5), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))},
                     "After 05.03.2026",
                     "([Date] BETWEEN '2026-03-05T00:00:00.000' AND '9999-12-31T00:00:00.000')"},
        DateTextCase{"RangeWithTimesUsesDateParts",
                     {QDateTime(QDate(2026, 12, 1), QTime(8, 30)),
                      QDateTime(QDate(2026, 12, 16), QTime(14, 5))},
                     "01.12.2026 to 16.12.2026",
                     "([Date] BETWEEN '2026-12-01T00:00:00.000' AND '2026-12-16T00:00:00.000')"},
        DateTextCase{"EmptyRangeGivesNothing", {}, "", ""},
        DateTextCase{"DayZeroIsEmpty",
                     {QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
                      QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
                     "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SearchFilter, DateRangeDefaultsToTheCurrentYear)
{
    // Any date in a year gives January 1 to December 31 of that year at midnight, e.g. 2026-06-15
    // gives 2026-01-01 to 2026-12-31.
    const TDateRange year = TBaseDateRangeFilter::YearRange(QDate(2026, 6, 15));
    EXPECT_EQ(year.FromDate, day(2026, 1, 1));
    EXPECT_EQ(year.ToDate, day(2026, 12, 31));
}

// Reading the pickers applies the same ordering rule as setFieldDateRange. UpdateControls writes
// the adjusted range back. A failing read leaves the range unchanged and rewrites the pickers.
// Enabling follows the filter.
TEST_F(SearchFilter, DatePickersFeedTheRangeAndAFailedReadKeepsTheOldOne)
{
    TDateRangeFilter f(QStringLiteral("[Date]"), TDateRange{});
    FakeDatePicker from, to;
    f.setFromDatePicker(&from);
    f.setToDatePicker(&to);
    // The from date is after the to date, so the end is expected to follow the start: both become
    // March 20.
    from.value = QDate(2026, 3, 20);
    to.value = QDate(2026, 3, 10);
    f.UpdateFromControls();
    EXPECT_EQ(f.FieldDateRange(), (TDateRange{day(2026, 3, 20), day(2026, 3, 20)}));

    f.UpdateControls();
    EXPECT_EQ(to.value, QDate(2026, 3, 20)) << "the adjusted end shows at once";

    // With the to picker marked broken, the read must not throw. The range stays March 20 to March
    // 20 even though from now shows April 1, and from is reset to the kept start.
    to.broken = true;
    from.value = QDate(2026, 4, 1);
    EXPECT_NO_THROW(f.UpdateFromControls());
    EXPECT_EQ(f.FieldDateRange(), (TDateRange{day(2026, 3, 20), day(2026, 3, 20)}));
    EXPECT_EQ(from.value, QDate(2026, 3, 20)) << "the pickers show the kept range again";

    // Disabling the filter disables both bound pickers.
    f.setEnabled(false);
    EXPECT_FALSE(from.enabled);
    EXPECT_FALSE(to.enabled);
}

// ---------------------------------------------------------------- time ranges

struct TimeCase
{
    const char *name;
    // std::nullopt stands for a blank picker.
    std::optional<QTime> fromPicker;
    std::optional<QTime> toPicker;
    // Expected condition; empty when the filter adds none.
    QString condition;
    // Expected summary text after the padded title; empty means no summary line.
    QString summaryText;
};

void PrintTo(const TimeCase &c, std::ostream *os)
{
    *os << c.name;
}

class TimeRangeFromPickers : public SearchFilter, public ::testing::WithParamInterface<TimeCase>
{};

// The condition covers whole minutes. The from time starts at its minute (14:05:30 gives
// 14:05:00.000), and the to time runs to :59.999 of its minute. A lone from covers that one
// minute, a lone to starts at midnight, and a from after the to moves the end to the from's
// minute. The summary shows the same span to the second.
TEST_P(TimeRangeFromPickers, SearchesWholeMinutes)
{
    TTimeRangeFilter f(QStringLiteral("[Time]"), TTimeRange{});
    f.setFieldTitle(QStringLiteral("Entry Time"));
    FakeTimePicker from, to;
    f.setFromTimePicker(&from);
    f.setToTimePicker(&to);
    from.value = GetParam().fromPicker;
    to.value = GetParam().toPicker;
    f.UpdateFromControls();
    EXPECT_EQ(f.FilterStr(), GetParam().condition);
    if (GetParam().summaryText.isEmpty())
        EXPECT_EQ(f.Summary(), "");
    else
        EXPECT_EQ(f.Summary(), padded("Entry Time") + ": " + GetParam().summaryText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeRangeFromPickers,
    ::testing::Values(
        TimeCase{"LoneFromIsOneMinute", QTime(14, 5, 30), std::nullopt,
                 "([Time] BETWEEN '1899-12-30T14:05:00.000' AND '1899-12-30T14:05:59.999')",
                 "14:05:00 to 14:05:59"},
        TimeCase{"LoneToStartsAtMidnight", std::nullopt, QTime(14, 5),
                 "([Time] BETWEEN '1899-12-30T00:00:00.000' AND '1899-12-30T14:05:59.999')",
                 "00:00:00 to 14:05:59"},
        TimeCase{"StartAfterEndMovesTheEnd", QTime(15, 0), QTime(14, 0),
                 "([Time] BETWEEN '1899-12-30T15:00:00.000' AND '1899-12-30T15:00:59.999')",
                 "15:00:00 to 15:00:59"},
        TimeCase{"BothBlankGiveNothing", std::nullopt, std::nullopt, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Bound pickers that are blank suppress the condition even when the field holds a range. The
// unbound filter uses its field range, widened at the end to 10:00:59.999.
TEST_F(SearchFilter, TimeConditionNeedsAPickerShowingText)
{
    TTimeRangeFilter f(QStringLiteral("[Time]"), TTimeRange{});
    FakeTimePicker from, to;
    f.setFromTimePicker(&from);
    f.setToTimePicker(&to);
    f.setFieldTimeRange({QTime(9, 0), QTime(10, 0)});
    EXPECT_EQ(f.FilterStr(), "") << "blank pickers: no condition";

    TTimeRangeFilter unbound(QStringLiteral("[Time]"), TTimeRange{});
    unbound.setFieldTimeRange({QTime(9, 0), QTime(10, 0)});
    EXPECT_EQ(unbound.FilterStr(),
              "([Time] BETWEEN '1899-12-30T09:00:00.000' AND '1899-12-30T10:00:59.999')");
}

TEST_F(SearchFilter, TimePickersShowTheRangeAndABadReadIsAbsorbed)
{
    TTimeRangeFilter f(QStringLiteral("[Time]"));
    // The one-argument constructor starts with 00:00:00.001 to 23:59:59.999.
    EXPECT_EQ(f.FieldTimeRange(), (TTimeRange{QTime(0, 0, 0, 1), QTime(23, 59, 59, 999)}));
    f.setDefaultTimeRange({});
    // ResetValue copies the new empty default into the field, so UpdateControls then blanks the
    // from picker even though it showed 01:00.
    f.ResetValue();
    FakeTimePicker from, to;
    from.value = QTime(1, 0);
    f.setFromTimePicker(&from);
    f.setToTimePicker(&to);
    f.UpdateControls();
    EXPECT_TRUE(from.isBlank()) << "an unset time blanks its picker";

    from.value = QTime(8, 0);
    to.value = QTime(9, 0);
    f.UpdateFromControls();
    // With the from picker marked broken, the second read must not throw and must keep the range
    // read just before.
    from.broken = true;
    EXPECT_NO_THROW(f.UpdateFromControls());
    // The stored range keeps the picker times 08:00 and 09:00. The minute widening shown in
    // conditions is not stored.
    EXPECT_EQ(f.FieldTimeRange(), (TTimeRange{QTime(8, 0), QTime(9, 0)}));

    // ResetFromValue clears only the start and blanks the from picker. The end stays 09:00.
    f.ResetFromValue();
    EXPECT_EQ(f.FieldTimeRange(), (TTimeRange{QTime(), QTime(9, 0)}));
    EXPECT_FALSE(from.value.has_value());
}

// ---------------------------------------------------------------- state strings

struct RoundTripCase
{
    const char *name;
    // Builds a fresh filter with the same field and defaults, so the reader gets its values only
    // from the state string.
    std::function<std::unique_ptr<TFilter>()> make;
    // Puts non-default values into the writing filter so the round trip carries something.
    std::function<void(TFilter &)> fill;
};

void PrintTo(const RoundTripCase &c, std::ostream *os)
{
    *os << c.name;
}

class StateRoundTrip : public SearchFilter, public ::testing::WithParamInterface<RoundTripCase>
{};

// The writer is enabled so that it yields a condition; ASSERT stops the test if it does not, since
// comparing two empty conditions would prove nothing. The reader must match the writer's enabled
// flag, condition, state string and summary.
TEST_P(StateRoundTrip, RestoresValueEnabledStateAndCondition)
{
    auto written = GetParam().make();
    GetParam().fill(*written);
    written->setEnabled(true);
    const QString condition = written->FilterStr();
    const QString state = written->StateStr();
    ASSERT_FALSE(condition.isEmpty());

    auto read = GetParam().make();
    read->setStateStr(state);
    EXPECT_TRUE(read->Enabled());
    EXPECT_EQ(read->FilterStr(), condition);
    EXPECT_EQ(read->StateStr(), state);
    EXPECT_EQ(read->Summary(), written->Summary());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StateRoundTrip,
    ::testing::Values(
        RoundTripCase{"Boolean", [] { return std::make_unique<TBooleanFilter>("P", true); },
                      [](TFilter &f) { static_cast<TBooleanFilter &>(f).setFieldBoolean(false); }},
        RoundTripCase{"StringWithSeparatorsAndQuotes",
                      [] { return std::make_unique<TStringFilter>("LName", ""); },
                      [](TFilter &f) {
                          auto &s = static_cast<TStringFilter &>(f);
                          s.setFieldString("O'NEIL=1,2");
                          s.setUseSoundex(true);
                      }},
        RoundTripCase{"DateRange",
                      [] { return std::make_unique<TDateRangeFilter>("[Date]", TDateRange{}); },
                      [](TFilter &f) {
                          static_cast<TDateRangeFilter &>(f).setFieldDateRange(
                              {day(2026, 12, 1), day(2026, 12, 16)});
                      }},
        RoundTripCase{"DateRangeWithoutStart",
                      [] { return std::make_unique<TDateRangeFilter>("[Date]", TDateRange{}); },
                      [](TFilter &f) {
                          static_cast<TDateRangeFilter &>(f).setFieldDateRange(
                              {{}, day(2026, 12, 16)});
                      }},
        RoundTripCase{"TimeRange",
                      [] { return std::make_unique<TTimeRangeFilter>("[Time]", TTimeRange{}); },
                      [](TFilter &f) {
                          static_cast<TTimeRangeFilter &>(f).setFieldTimeRange(
                              {QTime(14, 5), QTime(16, 30, 12)});
                      }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SearchFilter, StateStringsUseTheWorkstationFormats)
{
    TStringFilter s(QStringLiteral("LName"), QString());
    s.setEnabled(true);
    s.setFieldString(QStringLiteral("O'NEIL"));
    EXPECT_EQ(s.StateStr(), "Enabled=1" + US + "FieldString=O'NEIL" + US + "UseSoundex=0");

    TDateRangeFilter d(QStringLiteral("[Date]"), {day(2026, 3, 5), day(2026, 3, 9)});
    EXPECT_EQ(d.StateStr(), "Enabled=0" + US + "FieldDateRange=05.03.2026,09.03.2026");

    TTimeRangeFilter t(QStringLiteral("[Time]"), TTimeRange{});
    EXPECT_EQ(t.StateStr(), "Enabled=0" + US + "FieldTimeRange=");
    t.setFieldTimeRange({QTime(14, 5), QTime(14, 5, 59, 999)});
    EXPECT_EQ(t.StateStr(), "Enabled=0" + US + "FieldTimeRange=14:05:00,14:05:59");
}

// States written under the en_US locale are read back to the same ranges by fresh filters.
// Two-digit years in the short format read as 2026 and 2029.
TEST_F(SearchFilter, SavedOnOneWorkstationOpensOnAnotherWithTheSameSettings)
{
    jl::search::format::setWorkstationLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    TDateRangeFilter d(QStringLiteral("[Date]"), {day(2026, 3, 5), day(2026, 3, 9)});
    TTimeRangeFilter t(QStringLiteral("[Time]"), {QTime(14, 5), QTime(15, 0)});
    const QString dateState = d.StateStr();
    const QString timeState = t.StateStr();

    TDateRangeFilter d2(QStringLiteral("[Date]"), TDateRange{});
    TTimeRangeFilter t2(QStringLiteral("[Time]"), TTimeRange{});
    d2.setStateStr(dateState);
    t2.setStateStr(timeState);
    EXPECT_EQ(d2.FieldDateRange(), d.FieldDateRange());
    EXPECT_EQ(t2.FieldTimeRange(), t.FieldTimeRange());

    // A state written with the two-digit year of the short format.
    TDateRangeFilter d3(QStringLiteral("[Date]"), TDateRange{});
    d3.setStateStr("FieldDateRange=3/5/26,3/9/29");
    EXPECT_EQ(d3.FieldDateRange(), (TDateRange{day(2026, 3, 5), day(2029, 3, 9)}));
}

// Empty items and unknown keys are skipped. A repeated key keeps its first value. The upper-case
// key ENABLED with the value true is accepted for Enabled. A date range value without a comma
// leaves the earlier range in place.
TEST_F(SearchFilter, StateReadingQuirks)
{
    TStringFilter s(QStringLiteral("LName"), QString());
    s.setStateStr(US + "FieldString=A" + US + US + "Nonsense=1" + US + "FieldString=B" + US
                  + "ENABLED=true");
    EXPECT_EQ(s.FieldString(), "A") << "a repeated key is read with its first value";
    EXPECT_TRUE(s.Enabled());

    TDateRangeFilter d(QStringLiteral("[Date]"), {day(2026, 3, 5), day(2026, 3, 9)});
    d.setStateStr("FieldDateRange=05.03.2027");
    EXPECT_EQ(d.FieldDateRange().FromDate, day(2026, 3, 5)) << "a value without comma is ignored";
}

// A site writing "dd.mm.yyyy" and "hh:nn" on an en_US workstation.
class SiteFormatSearch : public SearchFilter
{
protected:
    // Replaces the base SetUp, so the German workstation setup is not run for these tests. It
    // saves the global date and time formats, then installs en_US with the site formats. TearDown
    // puts the saved object back, so tests run afterwards see the former formats.
    void SetUp() override
    {
        m_before = dateTimeFormats();
        dateTimeFormats() = TDateTimeFormats(QLocale(QLocale::English, QLocale::UnitedStates));
        dateTimeFormats().applySiteFormats({"dd.mm.yyyy", "", "hh:nn", "hh:nn:ss"});
    }
    void TearDown() override { dateTimeFormats() = m_before; }

private:
    TDateTimeFormats m_before;
};

// Summaries and state strings use the site date format. Conditions stay in the ISO form with a T.
// Time summaries and states still show seconds.
TEST_F(SiteFormatSearch, SummariesAndStatesWriteTheSiteFormatConditionsIso)
{
    TDateRangeFilter d(QStringLiteral("[Date]"), {day(2026, 3, 5), day(2026, 3, 9)});
    d.setFieldTitle(QStringLiteral("Entry Date"));
    EXPECT_EQ(d.Summary(), padded("Entry Date") + ": 05.03.2026 to 09.03.2026");
    EXPECT_EQ(d.StateStr(), "Enabled=0" + US + "FieldDateRange=05.03.2026,09.03.2026");
    EXPECT_EQ(d.FilterStr(),
              "([Date] BETWEEN '2026-03-05T00:00:00.000' AND '2026-03-09T00:00:00.000')");

    TTimeRangeFilter t(QStringLiteral("[Time]"), {QTime(14, 5), QTime(15, 0)});
    t.setFieldTitle(QStringLiteral("Entry Time"));
    EXPECT_EQ(t.Summary(), padded("Entry Time") + ": 14:05:00 to 15:00:00");
    EXPECT_EQ(t.StateStr(), "Enabled=0" + US + "FieldTimeRange=14:05:00,15:00:00");
    EXPECT_EQ(t.FilterStr(),
              "([Time] BETWEEN '1899-12-30T14:05:00.000' AND '1899-12-30T15:00:59.999')");
}

// A state written under the site format round-trips. States saved earlier in the workstation's
// M/d/yyyy form, its two-digit form or ISO form still read. Times in the 12-hour form with PM also
// read.
TEST_F(SiteFormatSearch, StatesRoundTripAndOlderStatesStillOpen)
{
    TDateRangeFilter written(QStringLiteral("[Date]"), {day(2026, 12, 1), day(2026, 12, 16)});
    written.setEnabled(true);
    TDateRangeFilter read(QStringLiteral("[Date]"), TDateRange{});
    read.setStateStr(written.StateStr());
    EXPECT_EQ(read.FieldDateRange(), written.FieldDateRange());
    EXPECT_EQ(read.FilterStr(), written.FilterStr());

    // Saved before the site set its format, with the workstation's own.
    const std::pair<const char *, TDateRange> older[] = {
        {"FieldDateRange=12/1/2026,12/16/2026", {day(2026, 12, 1), day(2026, 12, 16)}},
        {"FieldDateRange=12/1/26,12/16/26", {day(2026, 12, 1), day(2026, 12, 16)}},
        {"FieldDateRange=2026-12-01,2026-12-16", {day(2026, 12, 1), day(2026, 12, 16)}},
    };
    for (const auto &[state, range] : older) {
        TDateRangeFilter f(QStringLiteral("[Date]"), TDateRange{});
        f.setStateStr(state);
        EXPECT_EQ(f.FieldDateRange(), range) << state;
    }
    TTimeRangeFilter t(QStringLiteral("[Time]"), TTimeRange{});
    t.setStateStr("FieldTimeRange=2:05:00 PM,3:00:00 PM");
    EXPECT_EQ(t.FieldTimeRange(), (TTimeRange{QTime(14, 5), QTime(15, 0)}));
}

TEST_F(SiteFormatSearch, TypedDatesAndTimesInTheSiteFormatAreRead)
{
    namespace fmt = jl::search::format;
    // readDate accepts the site date format with a four- or two-digit year. An impossible month
    // raises EConvertError.
    EXPECT_EQ(fmt::readDate("16.12.2026"), day(2026, 12, 16));
    EXPECT_EQ(fmt::readDate("16.12.26"), day(2026, 12, 16));
    EXPECT_EQ(fmt::readTime("14:05"), QTime(14, 5));
    EXPECT_THROW(fmt::readDate("16.13.2026"), EConvertError);
    // The site's "dd.mm.yyyy" is reported in Qt's pattern form, with MM for the month.
    EXPECT_EQ(fmt::shortDateFormat(), "dd.MM.yyyy");
}

// Records LoadingState while items are applied.
class ProbeFilter : public TBooleanFilter
{
public:
    // A boolean filter on field P, starting at false, that notes whether loading was in progress
    // as state items are applied.
    ProbeFilter() : TBooleanFilter(QStringLiteral("P"), false) {}
    bool ApplyStateValue(const QString &key, const QString &value) override
    {
        // Overwritten for each item, so it holds the flag seen at the last item applied.
        loadingSeen = LoadingState();
        return TBooleanFilter::ApplyStateValue(key, value);
    }
    bool loadingSeen = false;
};

// The first item is applied before the second fails, so FieldBoolean stays true after the throw.
// LoadingState is on while items apply and off again once setStateStr has thrown. An impossible
// date (31.02) or hour (25) also raises EConvertError.
TEST_F(SearchFilter, UnreadableStateValueRaisesAndKeepsEarlierItems)
{
    ProbeFilter p;
    EXPECT_THROW(p.setStateStr("FieldBoolean=1" + US + "Enabled=maybe"), EConvertError);
    EXPECT_TRUE(p.loadingSeen);
    EXPECT_FALSE(p.LoadingState());
    EXPECT_TRUE(p.FieldBoolean());

    TDateRangeFilter d(QStringLiteral("[Date]"), TDateRange{});
    EXPECT_THROW(d.setStateStr("FieldDateRange=31.02.2026,01.03.2026"), EConvertError);
    TTimeRangeFilter t(QStringLiteral("[Time]"), TTimeRange{});
    EXPECT_THROW(t.setStateStr("FieldTimeRange=25:00:00,26:00:00"), EConvertError);
}

// ---------------------------------------------------------------- controls, undo, defaults

TEST_F(SearchFilter, StringFilterCopiesToAndFromItsControls)
{
    TStringFilter f(QStringLiteral("LogCode"), QString());
    // An edit in lookup mode, where the filter's value is the control's key and the summary shows
    // the control's description.
    FakeEdit combo;
    combo.lookup = true;
    f.setUseLookupValue(true);
    f.setCustomEdit(&combo);
    // The filter is not enabled yet, so binding the control disables it.
    EXPECT_FALSE(combo.enabled) << "the control takes the filter's enabled state";

    f.setFieldString(QStringLiteral("MEDICAL"));
    f.UpdateControls();
    EXPECT_EQ(combo.key, "MEDICAL");
    f.setFieldTitle(QStringLiteral("Log Code"));
    // The summary shows the text the edit gives for the key, not the key MEDICAL itself.
    EXPECT_EQ(f.Summary(), padded("Log Code") + ": Description of MEDICAL");

    combo.setKeyValue(QStringLiteral("FIGHT"));
    f.UpdateFromControls();
    EXPECT_EQ(f.FieldString(), "FIGHT");

    f.setEnabled(true);
    EXPECT_TRUE(combo.enabled);
}

// With control properties off, the filter neither disables the shared edit nor writes its value
// into it. UpdateFromControls still copies the edit's text into FieldString.
TEST_F(SearchFilter, FilterWithoutControlPropertiesLeavesTheSharedEditAlone)
{
    FakeEdit edit;
    edit.shown = QStringLiteral("SMI");
    TStringFilter alias(QStringLiteral("/*MNI_AKA*/LName"), QString());
    alias.setCanSetControlProperties(false);
    alias.setCustomEdit(&edit);
    alias.setEnabled(false);
    EXPECT_TRUE(edit.enabled);
    alias.UpdateFromControls();
    EXPECT_EQ(alias.FieldString(), "SMI") << "it still reads the edit";
    alias.setFieldString(QStringLiteral("JON"));
    alias.UpdateControls();
    EXPECT_EQ(edit.shown, "SMI");
}

// The bound box holds the soundex flag. Checking it alone changes UseSoundex and the condition.
// setUseSoundex writes the box back without counting a click.
TEST_F(SearchFilter, SoundexCheckBoxIsTheSoundexState)
{
    FakeCheckBox soundex;
    TStringFilter f(QStringLiteral("LName"), QStringLiteral("SMI"));
    f.setSoundexCheckBox(&soundex);
    soundex.checked = true;
    EXPECT_TRUE(f.UseSoundex());
    EXPECT_EQ(f.FilterStr(), "(SOUNDEX(LName) = SOUNDEX('SMI'))");
    f.setUseSoundex(false);
    EXPECT_FALSE(soundex.checked);
    EXPECT_EQ(soundex.clicks, 0) << "set without its click handler";
}

// UpdateControls only touches the box once the filter is in use, which is a separate state from
// Enabled. Reading the box enables the filter and puts it in use.
TEST_F(SearchFilter, EnabledCheckBoxDrivesAndFollowsTheFilter)
{
    FakeCheckBox box;
    TBooleanFilter f(QStringLiteral("/*High*/Priority"), true);
    f.setEnabledCheckBox(&box);
    f.setEnabled(true);

    f.UpdateControls();
    EXPECT_EQ(box.clicks, 0) << "not in use yet: the box is left alone";
    EXPECT_FALSE(box.checked);

    // The box is checked and the filter disabled before the read, so the read decides Enabled: the
    // box wins.
    box.checked = true;
    f.setEnabled(false);
    f.UpdateFromControls();
    EXPECT_TRUE(f.Enabled());
    EXPECT_TRUE(f.FilterInUse());

    // Now in use, so UpdateControls clears the box as a click would, counted once.
    f.setEnabled(false);
    f.UpdateControls();
    EXPECT_FALSE(box.checked);
    EXPECT_EQ(box.clicks, 1) << "in use: set as a click would";

    // With true the box takes DefaultEnabled, true here; with false it ends unchecked. Neither
    // call counts as a click.
    f.setDefaultEnabled(true);
    f.SetEnabledCheckBoxToDefault(true);
    EXPECT_TRUE(box.checked);
    f.SetEnabledCheckBoxToDefault(false);
    EXPECT_FALSE(box.checked);
    EXPECT_EQ(box.clicks, 1);
}

// UndoChanges brings back the value and enabled state held when Modified was last cleared, and
// clears Modified again.
TEST_F(SearchFilter, UndoReturnsToTheLastSnapshot)
{
    TStringFilter f(QStringLiteral("LName"), QString());
    f.setEnabled(true);
    f.setFieldString(QStringLiteral("SMI"));
    f.setModified(false);
    EXPECT_FALSE(f.Modified());

    f.setFieldString(QStringLiteral("JON"));
    f.setEnabled(false);
    EXPECT_TRUE(f.Modified());
    f.UndoChanges();
    EXPECT_EQ(f.FieldString(), "SMI");
    EXPECT_TRUE(f.Enabled());
    EXPECT_FALSE(f.Modified());
}

// ResetValue restores the default string and DefaultUseSoundex but leaves Enabled as it was.
// SetGroupsEnabledToDefault changes Enabled only for a filter whose GroupIndex is in the list:
// group 2 is untouched by {0, 1} and reset by {1, 2}.
TEST_F(SearchFilter, ResetAndDefaultsLeaveOrSetEnabledAsTold)
{
    TStringFilter f(QStringLiteral("LName"), QStringLiteral("DEF"));
    f.setDefaultUseSoundex(true);
    f.setFieldString(QStringLiteral("SMI"));
    f.setEnabled(true);
    f.ResetValue();
    EXPECT_EQ(f.FieldString(), "DEF");
    EXPECT_TRUE(f.UseSoundex());
    EXPECT_TRUE(f.Enabled());

    f.setDefaultEnabled(false);
    f.setGroupIndex(2);
    f.SetGroupsEnabledToDefault({0, 1});
    EXPECT_TRUE(f.Enabled());
    f.SetGroupsEnabledToDefault({1, 2});
    EXPECT_FALSE(f.Enabled());
}

// An empty title takes the field name when it is set. Once filled, later name changes leave the
// title alone.
TEST_F(SearchFilter, FieldNameFillsAnEmptyTitle)
{
    TBooleanFilter f(QStringLiteral("A"), true);
    f.setFieldTitle(QString());
    f.setFieldName(QStringLiteral("Priority"));
    EXPECT_EQ(f.FieldTitle(), "Priority");
    f.setFieldName(QStringLiteral("Other"));
    EXPECT_EQ(f.FieldTitle(), "Priority");
}

} // namespace
