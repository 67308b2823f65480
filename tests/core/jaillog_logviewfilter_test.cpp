#include "core/jaillog/main/logviewfilter.h"

#include <gtest/gtest.h>

namespace {

using namespace jl::jaillog;

const QString kMoment =
    QStringLiteral(" AND (dbo.JustTheDate(DATE) + dbo.JustTheTime(TIME)) >= GETDATE() - ");

struct WindowCase
{
    TLogPage page;
    int item;
    QString days;  // empty: no condition
};

void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << "page " << int(c.page) << " item " << c.item;
}

class TimeWindow : public ::testing::TestWithParam<WindowCase>
{};

TEST_P(TimeWindow, ItemGivesItsDaysBack)
{
    const WindowCase &c = GetParam();
    EXPECT_EQ(TimeWindowCondition(c.page, c.item), c.days.isEmpty() ? QString() : kMoment + c.days);
}

INSTANTIATE_TEST_SUITE_P(
    Items, TimeWindow,
    ::testing::Values(WindowCase{TLogPage::Activity, 0, "1"},
                      WindowCase{TLogPage::Activity, 1, "2"},
                      WindowCase{TLogPage::Activity, 2, "7"},
                      WindowCase{TLogPage::Activity, 3, "14"},
                      WindowCase{TLogPage::Activity, 4, ""},
                      WindowCase{TLogPage::Supervisor, 0, "1"},
                      WindowCase{TLogPage::Supervisor, 4, ""},
                      WindowCase{TLogPage::Watch, 0, ".5"}, WindowCase{TLogPage::Watch, 1, "1"},
                      WindowCase{TLogPage::Watch, 2, "2"}, WindowCase{TLogPage::Watch, 3, "7"},
                      WindowCase{TLogPage::Watch, 4, ""}, WindowCase{TLogPage::Watch, -1, ""}));

TEST(LogViewFilter, CodesBecomeQuotedLiteralsInTheirPlaces)
{
    EXPECT_EQ(ActivityUserFilter("MAIN", "O'HARA", " AND x"),
              " AND DOORMSCODE = 'O''HARA' AND FACICODE = 'MAIN' AND x");
    EXPECT_EQ(SupervisorUserFilter("NORTH'S", ""), " AND FACICODE = 'NORTH''S'");
    EXPECT_EQ(WatchListUserFilter("MAIN", "A-POD"),
              " AND cd.DormCode = 'A-POD' AND b.FaciCode = 'MAIN'");
}

TEST(LogViewFilter, WideningQuestionShowsTheItemWithoutItsAccelerator)
{
    EXPECT_EQ(WideningQuestion("24 Hrs ( Defaul&t )"),
              "Match not found for the search criteria.\r\n\r\nNOTE: You are currently looking "
              "at the last 24 Hrs ( Default ) of the Log Entries. \r\n\r\nSelect Yes to search "
              "against the next highest group, All to search all records or No to cancel.");
}

} // namespace
