#pragma once

#include "logreportrun.h"

#include <QDateTime>
#include <QString>
#include <QVariantHash>

#include <functional>
#include <memory>
#include <optional>

class TdtmJailLog;
class TdtmMastCfg;
class TQvMSQuery;

// Makes the output a report goes to (the preview window in the program).
using ReportOutputFactory = std::function<std::unique_ptr<ReportOutput>()>;

// A date and time range as the range dialogs leave it in the data module.
struct TReportRange
{
    QDateTime start;
    QDateTime end;
};

// Reads xsDateStart/xsTimeStart and xsDateEnd/xsTimeEnd with the program's
// formats. The end takes in the whole of its last second. Throws EQvError
// when either end is no date and time.
TReportRange readReportRange(const TdtmJailLog &jailLog);
// A moment as an ISO literal for statement text.
QString isoLiteral(const QDateTime &value);

// What decides every log report: the data modules it reads and where the
// report goes. Fills the parts of a run every report shares and prints it.
class TJailLogReportContext
{
public:
    TJailLogReportContext(TdtmJailLog &jailLog, TdtmMastCfg &mastCfg,
                          ReportOutputFactory output = {},
                          std::function<QDateTime()> now = {});

    TdtmJailLog &jailLog() const { return m_jailLog; }
    TdtmMastCfg &mastCfg() const { return m_mastCfg; }

    // The range of the next reports: the one set here, else what the range
    // dialog left in the data module (readReportRange).
    void setRange(const TReportRange &range) { m_range = range; }
    TReportRange reportRange() const;

    // Agency name (read once) and logo, user, print time and formats.
    LogReportRun newRun();
    QString agencyName();

    // Lays the run out; when the user did not cancel, calls audit and shows
    // it. Answers whether it was shown.
    bool print(const LogReportRun &run, const std::function<void()> &audit);

    // Replaces the statement of a scratch query, sets its parameters and opens it.
    static void openQuery(TQvMSQuery &query, const QString &statement,
                          const QVariantHash &params = {});
    // Closes the data module's three scratch queries, whatever state a
    // failed report left them in.
    void closeScratchQueries();

private:
    TdtmJailLog &m_jailLog;
    TdtmMastCfg &m_mastCfg;
    ReportOutputFactory m_output;
    std::function<QDateTime()> m_now;
    std::optional<TReportRange> m_range;
    QString FAgencyName;
    bool m_agencyRead = false;
};

// The layout, title and order of a range report.
struct TLogReportControls
{
    QString layout;
    QString title;
    QString occurrenceTimeSelect;
    QString orderBy;
    QString dateFieldForWhere;
    QString timeFieldForWhere;
};

// Throws EQvError "Report not defined." for a sort outside the enumeration.
TLogReportControls LogReportControls(TLogReportSort sort, TLogReportPrimarySort basis);

// The report container of the jail log: the range report and the single
// entry report. Both show their messages and failures themselves.
class TfrmJailLogReports
{
public:
    explicit TfrmJailLogReports(TJailLogReportContext &context);

    // The entries of the range the range dialog left in the data module, of
    // the current dorm or the dorm range (ChooseDorm sorts). Answers whether
    // the report was shown.
    bool DisplayLogReport(TLogReportSort reportSorting, bool showInmates, bool showSupervisor,
                          TLogReportPrimarySort primarySortOrder);
    bool DisplaySingleRecordLogReport(const QString &logNumber, bool showInmates);

    // The statement of the range report's entries, for its parameters
    // FACICODE and either DOORMSCODE or lowDormsCode and highDormsCode.
    static QString EntryStatement(TLogReportSort sort, bool showSupervisor,
                                  TLogReportPrimarySort basis, const TReportRange &range);

private:
    enum class Outcome { Shown, Cancelled, Empty };
    Outcome runReport(LogReportRun &run, const QString &entryCondition,
                      const QString &entryStatement, const QVariantHash &params);
    // The print event, written at most once per report.
    void audit(const QString &title);

    TJailLogReportContext &m_context;
    bool m_audited = false;
};
