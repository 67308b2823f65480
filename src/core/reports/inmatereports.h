#pragma once

#include "jaillogreports.h"

// The three reports of entries by inmate, each on either time basis.
enum class TInmateReportKind {
    // The current dorm's links by booking number, with the entries of the range.
    LinksByBookNo,
    // One row per entry and linked inmate over a dorm range, by booking number.
    InmateEntriesByBookNo,
    // The same rows, by dorm and log number.
    InmateEntriesByLogNo,
};

// What tells the six reports apart.
struct TInmateReportDefinition
{
    QString layout;
    QString title;        // the layout's own
    QString orderBy;      // of the inmate-entry rows
    QString emptyMessage; // of the inmate-entry rows
    QString note;         // of the print event
    QString errorTag;
};

TInmateReportDefinition InmateReportDefinition(TInmateReportKind kind,
                                               TLogReportPrimarySort basis);

// Builds, checks and prints an inmate report over the range the range
// dialog left in the data module. Messages and failures are shown here.
class TInmateReports
{
public:
    explicit TInmateReports(TJailLogReportContext &context);

    // Answers whether the report was shown.
    bool Print(TInmateReportKind kind, bool supervisor, TLogReportPrimarySort basis);

    // Statements, for the parameters FACICODE and DOORMSCODE (links report)
    // or FACICODE, lowDormsCode and highDormsCode (inmate-entry reports).
    static QString LinksStatement(bool supervisor, TLogReportPrimarySort basis);
    static QString LinkedInmatesStatement(bool supervisor, TLogReportPrimarySort basis);
    static QString LinkedEntriesStatement(bool supervisor, TLogReportPrimarySort basis,
                                          const TReportRange &range);
    static QString InmateEntriesStatement(TInmateReportKind kind, bool supervisor,
                                          TLogReportPrimarySort basis,
                                          const TReportRange &range);

private:
    bool printLinks(LogReportRun &run, bool supervisor, TLogReportPrimarySort basis,
                    const TReportRange &range);
    bool printInmateEntries(LogReportRun &run, TInmateReportKind kind, bool supervisor,
                            TLogReportPrimarySort basis, const TReportRange &range);

    TJailLogReportContext &m_context;
};
