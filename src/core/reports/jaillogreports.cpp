/*
 * Holds the shared machinery of the jail log reports and the general log report container.
 * TJailLogReportContext reads the date and time range, fills each run's heading data, opens the
 * scratch queries with parameters bound by name, and prints through an output factory. It calls an
 * audit callback between prepare and present. LogReportControls maps a sort and a time basis to
 * layout, title, ordering and the date fields. TfrmJailLogReports builds an entry statement and
 * hands it to runReport, which can add the links and inmates. Each request writes at most one
 * print event, whether the report is shown, empty or failed. A request whose preview is declined
 * writes none.
 */
#include "jaillogreports.h"

#include "core/jaillog/data/dmjaillog.h"
#include "core/suite/mastcfg.h"
#include "core/ui/userinteraction.h"
#include "db/dataset/param.h"
#include "db/dataset/qvmsquery.h"
#include "db/dialect/sqltext.h"
#include "db/errors.h"
#include "db/waitcursor.h"

namespace {

// The empty-entries message of both container requests.
const QString kNoEntries =
    QStringLiteral("No log entries were found within the specified date/time range.");
const QString kNoLinks = QStringLiteral("No inmates with jail log numbers were found.");
// The table name recorded with every print event.
const QString kEntryTable = QStringLiteral("JBLOG");

// The statement ends in "WHERE ", so a condition must follow. occurrenceTimeSelect must be empty
// or end with ", ", because jl.TIME follows it directly.
QString entryColumns(const QString &occurrenceTimeSelect)
{
    return QStringLiteral("SELECT jl.DOORMSCODE, jl.DOORMSDESC, jl.USERNAME, jl.PERNO, "
                          "jl.LOGCODE, jl.CODEDESC, jl.OccurrenceDateTime, ")
           + occurrenceTimeSelect
           + QStringLiteral("jl.TIME, jl.DATE, jl.PRIORITY, jl.JAILLOGNO, jl.LOGENTRY, "
                            "jl.OFFICER, jl.FACILITY FROM JBLOG jl (READUNCOMMITTED) WHERE ");
}

// The basis only takes effect through LogReportControls, which also throws for an undefined sort.
// Choose-dorm sorts compare against a dorm range, the others against the single session dorm.
QString entryCondition(TLogReportSort sort, bool showSupervisor, TLogReportPrimarySort basis,
                       const TReportRange &range)
{
    const TLogReportControls controls = LogReportControls(sort, basis);
    const bool chooseDorm = sort == TLogReportSort::sortLogDateChooseDorm
                            || sort == TLogReportSort::sortLogCodeChooseDorm
                            || sort == TLogReportSort::sortOfficerChooseDorm;
    // For example, sortLogCode on the entry basis, not supervisor, gives "jl.FACICODE = :FACICODE
    // AND jl.DOORMSCODE = :DOORMSCODE AND (jl.SupervisorLog = 0) AND jl.WatchLogFKey = '' AND
    // jail.dbo.JustTheDate(jl.Date) + jail.dbo.JustTheTime(jl.Time) BETWEEN ...".
    return QStringLiteral("jl.FACICODE = :FACICODE AND ")
           + (chooseDorm ? QStringLiteral("(jl.DOORMSCODE >= :lowDormsCode AND "
                                          "jl.DOORMSCODE <= :highDormsCode)")
                         : QStringLiteral("jl.DOORMSCODE = :DOORMSCODE"))
           + (showSupervisor ? QStringLiteral(" AND (jl.SupervisorLog = 1)")
                             : QStringLiteral(" AND (jl.SupervisorLog = 0)"))
           + QStringLiteral(" AND jl.WatchLogFKey = '' AND jail.dbo.JustTheDate(")
           + controls.dateFieldForWhere + QStringLiteral(") + jail.dbo.JustTheTime(")
           + controls.timeFieldForWhere + QStringLiteral(") BETWEEN ") + isoLiteral(range.start)
           + QStringLiteral(" AND ") + isoLiteral(range.end);
}

// The entries a report covers, as a subquery for their links and inmates.
QString entriesOf(const QString &condition)
{
    // Uses the same jl alias and parameters as the entry statement, so one parameter hash fits
    // both.
    return QStringLiteral("SELECT jl.JAILLOGNO FROM JBLOG jl (READUNCOMMITTED) WHERE ")
           + condition;
}

// Only the links and inmates of the report's own entries are read: the
// layout prints no others, and a site's whole link table is large.
QString linksStatement(const QString &condition)
{
    // Links without a booking number are left out. Rows are ordered by log number first, unlike
    // the inmate links report.
    return QStringLiteral("SELECT jr.BOOKNO, jr.MNINO, jr.JAILOGNO FROM JL_JB_XREF jr "
                          "(READUNCOMMITTED) WHERE jr.JAILOGNO IN (")
           + entriesOf(condition)
           + QStringLiteral(") AND jr.BOOKNO IS NOT NULL ORDER BY jr.JAILOGNO, jr.BOOKNO");
}

QString inmatesStatement(const QString &condition)
{
    // Looks the bookings up in both JAILBOOK and JBHISTO, and UNION merges identical rows.
    const QString linked = QStringLiteral("BOOKNO IN (SELECT jr.BOOKNO FROM JL_JB_XREF jr "
                                          "(READUNCOMMITTED) WHERE jr.JAILOGNO IN (")
                           + entriesOf(condition) + QStringLiteral("))");
    return QStringLiteral("SELECT j.BOOKNO, j.TVRAID, j.LNAME, j.FNAME, j.MNAME, j.TITLE, "
                          "j.NAMERELEAS FROM JAILBOOK j (READUNCOMMITTED) WHERE j.")
           + linked
           + QStringLiteral(" UNION SELECT jh.BOOKNO, jh.TVRAID, jh.LNAME, jh.FNAME, jh.MNAME, "
                            "jh.TITLE, jh.NAMERELEAS FROM JBHISTO jh (READUNCOMMITTED) WHERE jh.")
           + linked + QStringLiteral(" ORDER BY BOOKNO");
}

// Whether any link of an existing entry exists at all.
const QString kAnyLink = QStringLiteral(
    "SELECT COUNT(*) FROM JL_JB_XREF jr (READUNCOMMITTED) WHERE EXISTS (SELECT 1 FROM JBLOG jl "
    "(READUNCOMMITTED) WHERE jl.JAILLOGNO = jr.JAILOGNO) AND jr.BOOKNO IS NOT NULL");

} // namespace

// Parses the four range strings stored in the data module with the application's date and time
// formats.
TReportRange readReportRange(const TdtmJailLog &jailLog)
{
    const TDateTimeFormats &formats = dateTimeFormats();
    const QDate startDate = formats.readDate(jailLog.xsDateStart);
    const QDate endDate = formats.readDate(jailLog.xsDateEnd);
    const QTime startTime = formats.readTime(jailLog.xsTimeStart);
    QTime endTime = formats.readTime(jailLog.xsTimeEnd);
    if (!startDate.isValid() || !endDate.isValid() || !startTime.isValid()
        || !endTime.isValid()) {
        // The message quotes the raw text, so the user sees exactly what failed to parse.
        throw EQvError(QStringLiteral("The date/time range \"%1 %2\" to \"%3 %4\" is not a "
                                      "valid date and time.")
                           .arg(jailLog.xsDateStart, jailLog.xsTimeStart, jailLog.xsDateEnd,
                                jailLog.xsTimeEnd));
    }
    // A time format without milliseconds would leave out most of the last second.
    if (endTime.msec() == 0)
        endTime = QTime(endTime.hour(), endTime.minute(), endTime.second(), 999);
    // For example, an end of 23:59:59 read without milliseconds becomes 23:59:59.999. An end that
    // already has milliseconds is kept as is.
    return {QDateTime(startDate, startTime), QDateTime(endDate, endTime)};
}

// Keeps milliseconds in the quoted literal, so the .999 end reaches the server.
QString isoLiteral(const QDateTime &value)
{
    return jl::sql::quotedString(value.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
}

// --- context -------------------------------------------------------------------

TJailLogReportContext::TJailLogReportContext(TdtmJailLog &jailLog, TdtmMastCfg &mastCfg,
                                             ReportOutputFactory output,
                                             std::function<QDateTime()> now)
    : m_jailLog(jailLog)
    , m_mastCfg(mastCfg)
    , m_output(std::move(output))
    , m_now(std::move(now))
{}

TReportRange TJailLogReportContext::reportRange() const
{
    // A range held in m_range is used in place of the data module's text. Otherwise the text is
    // parsed again on every call and may throw.
    return m_range ? *m_range : readReportRange(m_jailLog);
}

QString TJailLogReportContext::agencyName()
{
    // Read once and trimmed, then served from FAgencyName until newRun clears the flag.
    if (!m_agencyRead) {
        FAgencyName = m_mastCfg.GetAgencyInfo(QStringLiteral("NAME")).trimmed();
        m_agencyRead = true;
    }
    return FAgencyName;
}

LogReportRun TJailLogReportContext::newRun()
{
    LogReportRun run;
    // Each request reads the agency's name afresh, as a new report would.
    m_agencyRead = false;
    run.agencyName = agencyName();
    run.agencyLogo = m_mastCfg.GetLogoAsJpeg();
    run.facility = m_jailLog.Session().xsFACILITYDESC();
    run.userName = m_jailLog.Session().xsJLUser();
    // An injected clock, when set, supplies the printed-on time.
    run.printedOn = m_now ? m_now() : QDateTime::currentDateTime();
    run.formats = dateTimeFormats();
    return run;
}

// Throws when no output factory was given. It returns false, without calling audit or presenting,
// when prepare declines the run. The audit always runs before present.
bool TJailLogReportContext::print(const LogReportRun &run, const std::function<void()> &audit)
{
    const ReportOutputFactory &factory = m_output;
    if (!factory)
        throw EQvError(QStringLiteral("No report preview is available on this workstation."));
    std::unique_ptr<ReportOutput> output = factory();
    if (!output->prepare(run))
        return false;
    if (audit)
        audit();
    output->present();
    return true;
}

void TJailLogReportContext::openQuery(TQvMSQuery &query, const QString &statement,
                                      const QVariantHash &params)
{
    // Closing first lets the same scratch query be reused for the next statement.
    query.close();
    query.setSQLText(statement);
    // A parameter the statement names but the hash lacks receives an invalid QVariant, and hash
    // keys the statement does not name are ignored. Open errors propagate to the caller.
    for (const QString &name : jl::sql::parameterNames(statement))
        query.paramByName(name).setValue(params.value(name));
    query.open();
}

// --- controls ------------------------------------------------------------------

TLogReportControls LogReportControls(TLogReportSort sort, TLogReportPrimarySort basis)
{
    // Each supported sort gives a layout, a title and an ORDER BY prefix, and the basis picks the
    // time columns. An unlisted sort throws.
    const bool occurrence = basis == TLogReportPrimarySort::psOccurrenceDate;
    TLogReportControls c;
    QString prefix;
    QString layout;
    switch (sort) {
    case TLogReportSort::sortLogDate:
        layout = QStringLiteral("rptJailLogDate");
        c.title = QStringLiteral("Jail Log Report By Date");
        break;
    case TLogReportSort::sortLogDateChooseDorm:
        layout = QStringLiteral("rptJLDormDateByDate");
        c.title = QStringLiteral("Jail Log Report By Date");
        prefix = QStringLiteral("DoormsCode, ");
        break;
    case TLogReportSort::sortLogCode:
        layout = QStringLiteral("rptJailLogCode");
        c.title = QStringLiteral("Jail Log Report By Code");
        prefix = QStringLiteral("jl.LOGCODE, ");
        break;
    case TLogReportSort::sortLogCodeChooseDorm:
        layout = QStringLiteral("rptJLDormDateByLogCode");
        c.title = QStringLiteral("Jail Log Report By Code");
        prefix = QStringLiteral("DoormsCode, jl.LOGCODE, ");
        break;
    case TLogReportSort::sortOfficer:
        layout = QStringLiteral("rptByOfficer");
        c.title = QStringLiteral("Jail Log Report By Officer");
        prefix = QStringLiteral("jl.OFFICER, ");
        break;
    case TLogReportSort::sortOfficerChooseDorm:
        layout = QStringLiteral("rptJLDormDateByOfficer");
        c.title = QStringLiteral("Jail Log Report By Officer");
        prefix = QStringLiteral("DoormsCode, jl.OFFICER, ");
        break;
    // sortInmateLogNumber sets no title, so DisplayLogReport adds neither "Supervisor" nor "With
    // Linked Inmates" to it.
    case TLogReportSort::sortInmateLogNumber:
        layout = QStringLiteral("rptByLogNo");
        prefix = QStringLiteral("DoormsCode, jl.JailLogNo, ");
        break;
    default:
        throw EQvError(QStringLiteral("Report not defined."));
    }
    // For example, rptJailLogDate becomes rptJailLogDateOcc on the occurrence basis.
    c.layout = occurrence ? layout + QStringLiteral("Occ") : layout;
    // For example, sortOfficer on the entry basis gives " ORDER BY jl.OFFICER, jl.DATE,jl.TIME".
    c.orderBy = QStringLiteral(" ORDER BY ") + prefix
                + (occurrence ? QStringLiteral("jl.OccurrenceDateTime")
                              : QStringLiteral("jl.DATE,jl.TIME"));
    // The trailing ", " lets entryColumns put jl.TIME right after this column.
    c.occurrenceTimeSelect =
        occurrence ? QStringLiteral("jail.dbo.justthetime(jl.OccurrenceDateTime) as "
                                    "OccurrenceTime, ")
                   : QString();
    // On the occurrence basis, the date and the time both come from the one column.
    c.dateFieldForWhere = occurrence ? QStringLiteral("jl.OccurrenceDateTime")
                                     : QStringLiteral("jl.Date");
    c.timeFieldForWhere = occurrence ? QStringLiteral("jl.OccurrenceDateTime")
                                     : QStringLiteral("jl.Time");
    return c;
}

// --- the container ---------------------------------------------------------------

TfrmJailLogReports::TfrmJailLogReports(TJailLogReportContext &context)
    : m_context(context)
{}

QString TfrmJailLogReports::EntryStatement(TLogReportSort sort, bool showSupervisor,
                                           TLogReportPrimarySort basis,
                                           const TReportRange &range)
{
    // LogReportControls is called again inside entryCondition, so a bad sort throws before any
    // text is built.
    const TLogReportControls controls = LogReportControls(sort, basis);
    return entryColumns(controls.occurrenceTimeSelect)
           + entryCondition(sort, showSupervisor, basis, range) + controls.orderBy;
}

// m_audited is cleared per request. That lets audit() write exactly one event for a request that
// ends empty or fails after its controls were resolved. A shown report writes its event through
// print.
bool TfrmJailLogReports::DisplayLogReport(TLogReportSort reportSorting, bool showInmates,
                                          bool showSupervisor,
                                          TLogReportPrimarySort primarySortOrder)
{
    TdtmJailLog &data = m_context.jailLog();
    WaitCursor hourglass;
    m_audited = false;
    QString title;
    bool started = false;
    Outcome outcome = Outcome::Empty;
    try {
        const TLogReportControls controls = LogReportControls(reportSorting, primarySortOrder);
        title = controls.title;
        // An empty title (the log-number sort) stays empty, with no additions.
        if (!title.isEmpty()) {
            if (showInmates)
                title += QStringLiteral(" With Linked Inmates");
            if (showSupervisor)
                title.prepend(QStringLiteral("Supervisor "));
        }
        // Set only after LogReportControls succeeded, so an undefined sort writes no print event.
        started = true;

        LogReportRun run = m_context.newRun();
        run.layout = controls.layout;
        run.title = title;
        run.showInmates = showInmates;
        const TReportRange range = m_context.reportRange();
        run.dateStart = range.start.date();
        run.timeStart = range.start.time();
        run.dateEnd = range.end.date();
        run.timeEnd = range.end.time();
        run.dormCode = data.Session().xsDOORMSCODE();
        run.dormDesc = data.Session().xsDOORMSDESC();
        // This must match the test in entryCondition, so the heading's dorm range agrees with the
        // query's dorm condition.
        const bool chooseDorm = reportSorting == TLogReportSort::sortLogDateChooseDorm
                                || reportSorting == TLogReportSort::sortLogCodeChooseDorm
                                || reportSorting == TLogReportSort::sortOfficerChooseDorm;
        run.dormRange = chooseDorm;
        run.dormStart = data.xsDormStart;
        run.dormEnd = data.xsDormEnd;

        // All four parameters are given, and openQuery binds just the ones the chosen condition
        // names.
        const QVariantHash params{
            {QStringLiteral("FACICODE"), data.Session().xsFACILITYCODE().trimmed()},
            {QStringLiteral("DOORMSCODE"), data.Session().xsDOORMSCODE().trimmed()},
            {QStringLiteral("lowDormsCode"), data.xsDormStart.trimmed()},
            {QStringLiteral("highDormsCode"), data.xsDormEnd.trimmed()},
        };
        // The condition is passed on its own so the links and inmates subqueries reuse it with the
        // same parameters.
        outcome = runReport(run,
                            entryCondition(reportSorting, showSupervisor, primarySortOrder,
                                           range),
                            EntryStatement(reportSorting, showSupervisor, primarySortOrder,
                                           range),
                            params);
    } catch (const std::exception &e) {
        // The queries are closed before the event is written and the warning is shown.
        m_context.closeScratchQueries();
        // A failed report is audited as an attempt, as one that found nothing.
        if (started)
            audit(title);
        userInteraction().warning(
            errorMessage(e) + QStringLiteral(" Procedure: TfrmJailLog.SpecificDateRange1Click"));
        return false;
    }
    m_context.closeScratchQueries();
    // Printed reports were audited between layout and preview.
    if (outcome == Outcome::Empty)
        audit(title);
    // A declined preview writes no event and answers false, like an empty report.
    return outcome == Outcome::Shown;
}

// Reuses the by-date layout and order on the entry basis. No dorm or date range applies, only the
// log number.
bool TfrmJailLogReports::DisplaySingleRecordLogReport(const QString &logNumber, bool showInmates)
{
    WaitCursor hourglass;
    m_audited = false;
    QString title = QStringLiteral("Log Report");
    if (showInmates)
        title += QStringLiteral(" With Linked Inmates");
    Outcome outcome = Outcome::Empty;
    try {
        const TLogReportControls controls =
            LogReportControls(TLogReportSort::sortLogDate, TLogReportPrimarySort::psEntryDate);
        LogReportRun run = m_context.newRun();
        run.layout = controls.layout;
        run.title = title;
        run.showInmates = showInmates;
        run.singleRecord = true;
        // The same condition selects the entry and restricts the links and inmates subqueries.
        const QString condition = QStringLiteral("jl.JailLogNo = :JailLogNo");
        outcome = runReport(run, condition,
                            entryColumns(QString()) + condition + controls.orderBy,
                            {{QStringLiteral("JailLogNo"), logNumber.trimmed()}});
    } catch (const std::exception &e) {
        m_context.closeScratchQueries();
        audit(title);
        userInteraction().warning(
            errorMessage(e)
            + QStringLiteral(" Procedure: TfrmJailLog.DisplaySingleRecordLogReport"));
        return false;
    }
    m_context.closeScratchQueries();
    if (outcome == Outcome::Empty)
        audit(title);
    return outcome == Outcome::Shown;
}

// Reads the entries, then the links and inmates when requested, and then prints. It returns Empty
// with a message when no entries are found, or when no links are found and no link exists
// anywhere. Otherwise it returns Shown, or Cancelled when the preview declines.
TfrmJailLogReports::Outcome TfrmJailLogReports::runReport(LogReportRun &run,
                                                          const QString &entryCondition,
                                                          const QString &entryStatement,
                                                          const QVariantHash &params)
{
    TdtmJailLog &data = m_context.jailLog();
    TJailLogReportContext::openQuery(data.qryGeneric(), entryStatement, params);
    run.entries = ReportTable::fromDataSet(data.qryGeneric());
    if (run.entries.isEmpty()) {
        userInteraction().information(kNoEntries);
        return Outcome::Empty;
    }
    // The heading names the dorm and facility of what was found: a single
    // entry may belong to another dorm than the officer's.
    if (!run.dormRange) {
        // Only a single-dorm report takes its heading dorm from the first entry. A dorm range
        // keeps its bounds.
        run.dormCode = run.entries.value(0, QStringLiteral("DOORMSCODE")).toString();
        run.dormDesc = run.entries.value(0, QStringLiteral("DOORMSDESC")).toString();
    }
    const QString facility = run.entries.value(0, QStringLiteral("FACILITY")).toString();
    if (!facility.isEmpty())
        run.facility = facility;

    if (run.showInmates) {
        TJailLogReportContext::openQuery(data.qryGeneric2(), linksStatement(entryCondition),
                                         params);
        run.links = ReportTable::fromDataSet(data.qryGeneric2());
        if (run.links.isEmpty()) {
            // Entries without links still print when links exist elsewhere.
            TJailLogReportContext::openQuery(data.qryGeneric2(), kAnyLink);
            // The count arrives as the first field of the single row.
            const bool anyLink = data.qryGeneric2().fields(0).value().toInt() > 0;
            data.qryGeneric2().close();
            if (!anyLink) {
                userInteraction().information(kNoLinks);
                return Outcome::Empty;
            }
        }
        // Inmates are read even when the link table is empty. They are matched through the same
        // entry condition.
        TJailLogReportContext::openQuery(data.qryGeneric3(), inmatesStatement(entryCondition),
                                         params);
        run.inmates = ReportTable::fromDataSet(data.qryGeneric3());
    }
    m_context.closeScratchQueries();
    // Audits with the run's title. audit() is guarded by m_audited, so a later call in the same
    // request writes nothing.
    const bool shown = m_context.print(run, [this, &run] { audit(run.title); });
    return shown ? Outcome::Shown : Outcome::Cancelled;
}

// Writes at most once per request. For example, a supervisor by-date request records "Print
// Supervisor Jail Log Report By Date" against JBLOG.
void TfrmJailLogReports::audit(const QString &title)
{
    if (m_audited)
        return;
    m_audited = true;
    m_context.jailLog().WriteJailLogTransLog({}, {}, {}, QStringLiteral("Print ") + title,
                                             kEntryTable, etPrint);
}

void TJailLogReportContext::closeScratchQueries()
{
    // Every scratch query is closed, even one never opened in this request.
    for (TQvMSQuery *query :
         {&m_jailLog.qryGeneric(), &m_jailLog.qryGeneric2(), &m_jailLog.qryGeneric3()}) {
        // Each close is guarded on its own, so a failure on one query still lets the others close.
        try {
            query->close();
        } catch (...) {
            // Closing a query that failed to open has nothing left to release.
        }
    }
}
