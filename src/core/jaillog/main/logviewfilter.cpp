/*
 * Builds the SQL fragments and message text for the main window's log pages. TimeWindowCondition
 * turns a radio item into an optional date condition. The three UserFilter builders add that
 * condition to quoted facility and dorm codes, and each fragment starts with " AND " so it can
 * follow an existing condition. WideningQuestion builds the prompt shown when a time-limited
 * search finds nothing.
 */
#include "logviewfilter.h"

#include "db/dialect/sqltext.h"

#include <array>

namespace jl::jaillog {

namespace {

// Days back per radio item; the watch page starts at half a day.
constexpr std::array<const char *, AllTimeItem> kEntryDays{"1", "2", "7", "14"};
// Indexes 0 to 3 match the limiting radio items. The Watch page reaches back half a day less than
// the entry pages at item 0.
constexpr std::array<const char *, AllTimeItem> kWatchDays{".5", "1", "2", "7"};

} // namespace

// The caller passes an already built window to ActivityUserFilter and SupervisorUserFilter. The
// Watch list filter takes none.
QString TimeWindowCondition(TLogPage page, int itemIndex)
{
    // Rejecting AllTimeItem and anything outside 0..3 here keeps the at() calls below from
    // throwing. Both cases give an empty string, which adds no condition.
    if (itemIndex < 0 || itemIndex >= AllTimeItem)
        return {};
    // For example, Watch with item 0 ends in "GETDATE() - .5", half a day back, while any other
    // page with item 0 ends in "GETDATE() - 1".
    const char *days = page == TLogPage::Watch ? kWatchDays.at(itemIndex)
                                               : kEntryDays.at(itemIndex);
    return QStringLiteral(" AND (dbo.JustTheDate(DATE) + dbo.JustTheTime(TIME)) >= GETDATE() - ")
           + QLatin1String(days);
}

QString ActivityUserFilter(const QString &facility, const QString &dorm,
                           const QString &timeWindow)
{
    // The time window is appended last and may be empty.
    return QStringLiteral(" AND DOORMSCODE = ") + jl::sql::quotedString(dorm)
           + QStringLiteral(" AND FACICODE = ") + jl::sql::quotedString(facility) + timeWindow;
}

QString SupervisorUserFilter(const QString &facility, const QString &timeWindow)
{
    return QStringLiteral(" AND FACICODE = ") + jl::sql::quotedString(facility) + timeWindow;
}

QString WatchListUserFilter(const QString &facility, const QString &dorm)
{
    // Unlike the other two filters, this one uses the aliased columns cd.DormCode and b.FaciCode,
    // so it only fits a statement that defines those aliases.
    return QStringLiteral(" AND cd.DormCode = ") + jl::sql::quotedString(dorm)
           + QStringLiteral(" AND b.FaciCode = ") + jl::sql::quotedString(facility);
}

QString WideningQuestion(const QString &itemCaption)
{
    QString caption = itemCaption;
    // Removes the '&' that marks the caption's keyboard mnemonic. For example, "&7 Days" reads "7
    // Days" in the message.
    caption.remove(QLatin1Char('&'));
    return QStringLiteral("Match not found for the search criteria.\r\n\r\nNOTE: You are "
                          "currently looking at the last ")
           + caption + QStringLiteral(" of the Log Entries. ") + QStringLiteral("\r\n\r\n")
           + QStringLiteral("Select Yes to search against")
           + QStringLiteral(" the next highest group, All to search all records or No to "
                            "cancel.");
}

} // namespace jl::jaillog
