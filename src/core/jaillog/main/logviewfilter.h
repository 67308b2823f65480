#pragma once

#include <QString>

namespace jl::jaillog {

// The pages of the main window, in their tab order.
enum class TLogPage { Activity = 0, Watch = 1, Supervisor = 2 };

// The radio item that shows every entry; the others limit by time.
inline constexpr int AllTimeItem = 4;

// The time-window condition of a radio item: the entry's moment, rebuilt on
// the server from its date and time columns, no older than the item's days.
// Empty for "All" and for an index outside the group.
QString TimeWindowCondition(TLogPage page, int itemIndex);

// The UserFilter texts of the views; the codes become quoted literals.
QString ActivityUserFilter(const QString &facility, const QString &dorm,
                           const QString &timeWindow);
QString SupervisorUserFilter(const QString &facility, const QString &timeWindow);
QString WatchListUserFilter(const QString &facility, const QString &dorm);

// The question asked when a search inside a limited time window found nothing.
QString WideningQuestion(const QString &itemCaption);

} // namespace jl::jaillog
