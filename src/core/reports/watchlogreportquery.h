#pragma once

#include "jaillogreports.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the watch log report dialog asks for.
struct TWatchLogReportRequest
{
    QString faciCode;
    QString dormCode;
    // One watch; empty for every open watch of the dorm (or dorm range).
    QString watchLogPKey;
    QString userName;
    bool allDates = false;
    TReportRange range;
    bool dormSelection = false;
    QString dormStart;
    QString dormEnd;
};

// The watches with their entries, newest watch first; macro UserFilter.
QStringList WatchLogReportStatement();
// The condition the request adds to the statement; every value a literal.
QString WatchLogUserFilter(const TWatchLogReportRequest &request);

// Reads the watches a request covers and prints them.
class TWatchLogReport
{
public:
    enum class Outcome { Shown, Cancelled, Empty };

    explicit TWatchLogReport(TJailLogReportContext &context);

    // "There are no records that match your search." when nothing matches;
    // failures reach the caller.
    Outcome Print(const TWatchLogReportRequest &request);

private:
    TJailLogReportContext &m_context;
};
