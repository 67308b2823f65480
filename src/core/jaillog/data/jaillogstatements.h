#pragma once

#include "logmembership.h"

#include <QString>
#include <QStringList>

// The statements of the jail log's datasets, as lines: the search writes its
// condition into the line after the line "WHERE", which holds "1 = 1", and
// the first line begins with SELECT so that it can take a row limit.
namespace jl::jaillog {

// No log view reads more rows than this.
constexpr int LogViewRowLimit = 1000;

// The activity or supervisor log view; macro UserFilter. The first line
// holds the row limit.
QStringList LogViewStatement(TJailLogKind kind);
// The open watches of a dorm, the most urgent first; macro UserFilter.
QStringList WatchListStatement();
// The entries of one watch; parameter WatchLogFKey, macro UserFilter.
QStringList WatchEntriesStatement();
// The inmates linked to one entry, current and past bookings; parameter JAILLOGNO.
QStringList LinkedInmatesStatement();
// Every column of one entry; parameter JAILLOGNO.
QStringList SpecificJailLogStatement();
QStringList InsertLinkStatement();
QStringList DeleteLinkStatement();
QStringList JailBookStatement();
// The booked inmates of a facility (parameter FACICODE) with their dorm and
// cell, blank when they have none; ordered for grouping by dorm, or by dorm
// and cell.
enum class TInmateGrouping { ByDorm, ByDormAndCell };
QStringList InmatesListStatement(TInmateGrouping grouping);
QStringList TransLogStatement();
// Bookings that count as assigned to a dorm; parameters DORMCODE, FACICODE.
QStringList AssignedCountStatement();
// How many links of that booking the entry has (column COUNTER).
QString ExistingLinkCountStatement(const QString &bookNo, const QString &jailLogNo);

} // namespace jl::jaillog
