/*
 * Prints the three inmate reports, each on an entry or an occurrence time basis.
 * InmateReportDefinition gives each of the six variants its layout, title, ordering, messages and
 * audit note. Print fills a run from the context and the session. LinksByBookNo then reads links,
 * linked inmates and linked entries through the three scratch queries. The other two kinds read
 * one joined query instead. Every path closes the scratch queries. The print event is written
 * through the context's callback, between preparing and presenting the preview.
 */
#include "inmatereports.h"

#include "core/jaillog/data/dmjaillog.h"
#include "core/ui/userinteraction.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/waitcursor.h"

namespace {

// Shared by the links report's first stage and by the empty result of the by-log-number kind.
const QString kNoLinks = QStringLiteral("No inmates with jail log numbers were found.");
const QString kNoEntries = QStringLiteral("No log entries were found.");
// The print-event note of both by-booking-number kinds.
const QString kByBookNoNote = QStringLiteral("Print Dorm Date/Time By Inmate BookNo Report");

// The trailing space lets the next literal begin directly with "AND". For example, alias "A" with
// supervisor false gives " AND (A.SupervisorLog = 0) ".
QString logCondition(const QString &alias, bool supervisor)
{
    return QStringLiteral(" AND (%1.SupervisorLog = %2) ").arg(alias, supervisor ? "1" : "0");
}

// Rebuilds an entry's moment on the server. The occurrence basis takes both the date and the time
// from OccurrenceDateTime, and the entry basis combines the separate [Date] and [Time] columns.
QString moment(const QString &alias, TLogReportPrimarySort basis)
{
    if (basis == TLogReportPrimarySort::psOccurrenceDate)
        return QStringLiteral("jail.dbo.JustTheDate(%1.OccurrenceDateTime) + "
                              "jail.dbo.JustTheTime(%1.OccurrenceDateTime)")
            .arg(alias);
    // Date and Time are bracketed here, while other statements use jl.DATE and jl.TIME
    // unbracketed.
    return QStringLiteral("jail.dbo.JustTheDate(%1.[Date]) + jail.dbo.JustTheTime(%1.[Time])")
        .arg(alias);
}

// BETWEEN includes both ends. With readReportRange's end at .999, the range takes in the whole
// last second.
QString between(const TReportRange &range)
{
    return QStringLiteral(" BETWEEN ") + isoLiteral(range.start) + QStringLiteral(" AND ")
           + isoLiteral(range.end);
}

// The entries of the current dorm in the chosen log whose links the report
// lists: on the entry basis those of the log alone, on the occurrence basis
// the watch checks' too (their entries never print, only their links).
QString dormEntries(bool supervisor, TLogReportPrimarySort basis)
{
    // No date range is applied here, so the links report lists the links of every entry the dorm
    // has in the chosen log, whatever the range.
    QString sql = QStringLiteral("SELECT jl.JAILLOGNO FROM JBLOG jl (READUNCOMMITTED) WHERE "
                                 "jl.FACICODE = :FACICODE AND jl.DOORMSCODE = :DOORMSCODE")
                  + logCondition(QStringLiteral("jl"), supervisor);
    // On the entry basis, entries that belong to a watch check (a non-empty WatchLogFKey) are
    // dropped. The text relies on logCondition's trailing space before "AND".
    if (basis == TLogReportPrimarySort::psEntryDate)
        sql += QStringLiteral("AND jl.WatchLogFKey = ''");
    return sql;
}

} // namespace

// Three kinds by two bases give six definitions. The occurrence basis appends "Occ" to the layout,
// so LinksByBookNo becomes "rptByBookNoOcc". LinksByBookNo leaves orderBy empty because its
// statements carry their own ORDER BY.
TInmateReportDefinition InmateReportDefinition(TInmateReportKind kind,
                                               TLogReportPrimarySort basis)
{
    const bool occurrence = basis == TLogReportPrimarySort::psOccurrenceDate;
    const QString suffix = occurrence ? QStringLiteral("Occ") : QString();
    TInmateReportDefinition d;
    // There is no default branch, so a value outside the enum returns a definition whose strings
    // are all empty.
    switch (kind) {
    case TInmateReportKind::LinksByBookNo:
        d.layout = QStringLiteral("rptByBookNo") + suffix;
        d.title = QStringLiteral("Jail Log Report By Inmate Booking No");
        d.emptyMessage = kNoEntries;
        d.note = kByBookNoNote;
        // Appended to the exception's message when Print reports a failure.
        d.errorTag = QStringLiteral(" Procedure: TfrmJailLog.BookNo1Click");
        break;
    case TInmateReportKind::InmateEntriesByBookNo:
        d.layout = QStringLiteral("rptJLDormDateByBookNo") + suffix;
        d.title = QStringLiteral("Jail Log Report By Inmate Booking No");
        d.orderBy = occurrence ? QStringLiteral("B.BOOKNO, A.JAILLOGNO, A.OccurrenceDateTime")
                               : QStringLiteral("B.BOOKNO, A.JAILLOGNO, A.DATE, A.TIME");
        d.emptyMessage = kNoEntries;
        d.note = kByBookNoNote;
        d.errorTag = QStringLiteral(" Procedure: TfrmJailLog.SpecifyDormDateInmateBookNoClick");
        break;
    case TInmateReportKind::InmateEntriesByLogNo:
        d.layout = QStringLiteral("rptJLDormDateByLogNo") + suffix;
        d.title = QStringLiteral("Jail Log Report By Inmate JailLog No");
        d.orderBy = occurrence
                        ? QStringLiteral("A.DOORMSCODE, A.JAILLOGNO, A.OccurrenceDateTime, A.TIME")
                        : QStringLiteral("A.DOORMSCODE, A.JAILLOGNO, A.DATE, A.TIME");
        d.emptyMessage = kNoLinks;
        d.note = QStringLiteral("Print Dorm Date/Time By Inmate JailLogNo Report");
        d.errorTag = QStringLiteral(" Procedure: TfrmJailLog.InmatesByJailLogNo2Click");
        break;
    }
    return d;
}

// Only a reference is kept, so the context must outlive this object.
TInmateReports::TInmateReports(TJailLogReportContext &context)
    : m_context(context)
{}

QString TInmateReports::LinksStatement(bool supervisor, TLogReportPrimarySort basis)
{
    // Rows are ordered by booking, then log number, which is the grouping the by-booking-number
    // layout prints.
    return QStringLiteral("SELECT jr.BOOKNO, jr.MNINO, jr.JAILOGNO FROM JL_JB_XREF jr "
                          "(READUNCOMMITTED) WHERE jr.JAILOGNO IN (")
           + dormEntries(supervisor, basis) + QStringLiteral(") ORDER BY jr.BOOKNO, jr.JAILOGNO");
}

// Only the bookings the dorm's links name: the layout prints no others.
QString TInmateReports::LinkedInmatesStatement(bool supervisor, TLogReportPrimarySort basis)
{
    // The same predicate serves both halves, so bookings are found both in JAILBOOK and in
    // JBHISTO. UNION drops a row that appears identically in both.
    const QString linked = QStringLiteral("BOOKNO IN (SELECT jr.BOOKNO FROM JL_JB_XREF jr "
                                          "(READUNCOMMITTED) WHERE jr.JAILOGNO IN (")
                           + dormEntries(supervisor, basis) + QStringLiteral("))");
    return QStringLiteral("SELECT j.BOOKNO, j.TVRAID, j.LNAME, j.FNAME, j.MNAME, j.TITLE, "
                          "j.NAMERELEAS FROM JAILBOOK j (READUNCOMMITTED) WHERE j.")
           + linked
           + QStringLiteral(" UNION SELECT jh.BOOKNO, jh.TVRAID, jh.LNAME, jh.FNAME, jh.MNAME, "
                            "jh.TITLE, jh.NAMERELEAS FROM JBHISTO jh (READUNCOMMITTED) WHERE jh.")
           + linked + QStringLiteral(" ORDER BY BOOKNO");
}

// The entries of the chosen log only: an entry of the other log would match
// no link and never print, yet would hide an empty report.
QString TInmateReports::LinkedEntriesStatement(bool supervisor, TLogReportPrimarySort basis,
                                               const TReportRange &range)
{
    // On the occurrence basis, an extra computed OccurrenceTime column is selected before TIME.
    const bool occurrence = basis == TLogReportPrimarySort::psOccurrenceDate;
    // Watch-check entries are always excluded here, whatever the basis. EXISTS keeps only entries
    // that have at least one link.
    return QStringLiteral("SELECT jl.DOORMSCODE, jl.DOORMSDESC, jl.USERNAME, "
                          "jl.OccurrenceDateTime, ")
           + (occurrence ? QStringLiteral("jail.dbo.JustTheTime(jl.OccurrenceDateTime) AS "
                                          "OccurrenceTime, ")
                         : QString())
           + QStringLiteral("jl.TIME, jl.DATE, jl.PRIORITY, jl.JAILLOGNO, jl.LOGENTRY, "
                            "jl.FACILITY, jl.PERNO, jl.LOGCODE, jl.CODEDESC, jl.OFFICER "
                            "FROM JBLOG jl (READUNCOMMITTED) WHERE jl.DOORMSCODE = :DOORMSCODE "
                            "AND jl.FACICODE = :FACICODE AND jl.WatchLogFKey = ''")
           + logCondition(QStringLiteral("jl"), supervisor) + QStringLiteral("AND ")
           + moment(QStringLiteral("jl"), basis) + between(range)
           + QStringLiteral(" AND EXISTS (SELECT 1 FROM JL_JB_XREF x (READUNCOMMITTED) "
                            "WHERE x.JAILOGNO = jl.JAILLOGNO) ORDER BY jl.JAILLOGNO, ")
           + (occurrence ? QStringLiteral("jl.OccurrenceDateTime")
                         : QStringLiteral("jl.DATE, jl.TIME"));
}

QString TInmateReports::InmateEntriesStatement(TInmateReportKind kind, bool supervisor,
                                               TLogReportPrimarySort basis,
                                               const TReportRange &range)
{
    // One column list for both halves keeps the union's columns aligned for C.
    const QString bookings = QStringLiteral("BOOKNO, LNAME, FNAME, MNAME, TITLE, TVRAID, "
                                            "NAMERELEAS");
    // A comma join: entry A to link B by log number, then B to booking C by booking number. This
    // gives one row per entry and linked booking, so an entry with no link is absent.
    return QStringLiteral(
               "SELECT A.DOORMSCODE, A.DOORMSDESC, A.USERNAME, A.PERNO, A.LOGCODE, A.CODEDESC, "
               "A.TIME, A.DATE, A.PRIORITY, A.JAILLOGNO, A.LOGENTRY, A.OccurrenceDateTime, "
               "jail.dbo.JustTheTime(A.OccurrenceDateTime) AS OccurrenceTime, A.OFFICER, "
               "A.FACILITY, B.MNINO, C.LNAME, C.FNAME, C.MNAME, C.TITLE, C.BOOKNO, C.TVRAID, "
               "C.NAMERELEAS FROM JBLOG A (READUNCOMMITTED), JL_JB_XREF B (READUNCOMMITTED), "
               "(SELECT ")
           + bookings + QStringLiteral(" FROM JAILBOOK (READUNCOMMITTED) UNION ALL SELECT ")
           + bookings
           + QStringLiteral(" FROM JBHISTO (READUNCOMMITTED)) C WHERE A.JAILLOGNO = B.JAILOGNO "
                            "AND B.BOOKNO = C.BOOKNO AND A.FACICODE = :FACICODE "
                            "AND A.WatchLogFKey = ''")
           + logCondition(QStringLiteral("A"), supervisor) + QStringLiteral("AND ")
           + moment(QStringLiteral("A"), basis) + between(range)
           + QStringLiteral(" AND A.DOORMSCODE >= :lowDormsCode AND A.DOORMSCODE <= "
                            ":highDormsCode ORDER BY ")
           + InmateReportDefinition(kind, basis).orderBy;
}

// The definition is built before the try block so its errorTag is still available in the handler.
bool TInmateReports::Print(TInmateReportKind kind, bool supervisor, TLogReportPrimarySort basis)
{
    const TInmateReportDefinition definition = InmateReportDefinition(kind, basis);
    TdtmJailLog &data = m_context.jailLog();
    // The hourglass lasts until Print returns, including the preview.
    WaitCursor hourglass;
    bool shown = false;
    try {
        // Reading the range may throw for unparsable date or time text, and that lands in the
        // handler below.
        const TReportRange range = m_context.reportRange();
        LogReportRun run = m_context.newRun();
        run.layout = definition.layout;
        // Without the supervisor log, the run keeps the title newRun gave it. The header calls
        // that title the layout's own.
        if (supervisor)
            run.title = QStringLiteral("Supervisor ") + definition.title;
        run.showInmates = true;
        run.dateStart = range.start.date();
        run.timeStart = range.start.time();
        run.dateEnd = range.end.date();
        run.timeEnd = range.end.time();
        run.dormCode = data.Session().xsDOORMSCODE();
        run.dormDesc = data.Session().xsDOORMSDESC();
        shown = kind == TInmateReportKind::LinksByBookNo
                    ? printLinks(run, supervisor, basis, range)
                    : printInmateEntries(run, kind, supervisor, basis, range);
    } catch (const std::exception &e) {
        // Closed before the message box so no scratch query stays open while the user reads it.
        m_context.closeScratchQueries();
        userInteraction().error(errorMessage(e) + definition.errorTag);
        return false;
    }
    // Also closed after a normal return, whether or not the report was shown.
    m_context.closeScratchQueries();
    return shown;
}

bool TInmateReports::printLinks(LogReportRun &run, bool supervisor,
                                TLogReportPrimarySort basis, const TReportRange &range)
{
    TdtmJailLog &data = m_context.jailLog();
    // openQuery binds only the names a statement contains, so this one hash serves all three
    // statements.
    const QVariantHash params{
        {QStringLiteral("FACICODE"), data.Session().xsFACILITYCODE().trimmed()},
        {QStringLiteral("DOORMSCODE"), data.Session().xsDOORMSCODE().trimmed()},
    };
    TJailLogReportContext::openQuery(data.qryGeneric(), LinksStatement(supervisor, basis), params);
    run.links = ReportTable::fromDataSet(data.qryGeneric());
    // Each stage stops at its first empty result with its own message and returns false. No print
    // event is written then.
    if (run.links.isEmpty()) {
        userInteraction().information(kNoLinks);
        return false;
    }
    TJailLogReportContext::openQuery(data.qryGeneric2(), LinkedInmatesStatement(supervisor, basis),
                                     params);
    run.inmates = ReportTable::fromDataSet(data.qryGeneric2());
    if (run.inmates.isEmpty()) {
        userInteraction().information(QStringLiteral("No jail log numbers were found."));
        return false;
    }
    TJailLogReportContext::openQuery(data.qryGeneric3(),
                                     LinkedEntriesStatement(supervisor, basis, range), params);
    run.entries = ReportTable::fromDataSet(data.qryGeneric3());
    if (run.entries.isEmpty()) {
        userInteraction().information(kNoEntries);
        return false;
    }
    // The heading shows the facility of the first entry. An empty value keeps the session's
    // description that newRun set.
    const QString facility = run.entries.value(0, QStringLiteral("FACILITY")).toString();
    if (!facility.isEmpty())
        run.facility = facility;
    // The queries are closed before the preview opens.
    m_context.closeScratchQueries();
    const QString note = InmateReportDefinition(TInmateReportKind::LinksByBookNo, basis).note;
    // print calls the callback before it returns and only after prepare succeeds, so capturing
    // locals by reference holds. A declined preview writes no event.
    return m_context.print(run, [&data, &note] {
        data.WriteJailLogTransLog({}, {}, {}, note, QStringLiteral("JBLOG"), etPrint);
    });
}

bool TInmateReports::printInmateEntries(LogReportRun &run, TInmateReportKind kind,
                                        bool supervisor, TLogReportPrimarySort basis,
                                        const TReportRange &range)
{
    TdtmJailLog &data = m_context.jailLog();
    const TInmateReportDefinition definition = InmateReportDefinition(kind, basis);
    // Both the heading and the query take their dorm bounds from the data module's xsDormStart and
    // xsDormEnd.
    run.dormRange = true;
    run.dormStart = data.xsDormStart;
    run.dormEnd = data.xsDormEnd;
    TJailLogReportContext::openQuery(
        data.qryGeneric(), InmateEntriesStatement(kind, supervisor, basis, range),
        {{QStringLiteral("FACICODE"), data.Session().xsFACILITYCODE().trimmed()},
         {QStringLiteral("lowDormsCode"), data.xsDormStart.trimmed()},
         {QStringLiteral("highDormsCode"), data.xsDormEnd.trimmed()}});
    run.entries = ReportTable::fromDataSet(data.qryGeneric());
    if (run.entries.isEmpty()) {
        // The message comes from the kind: kNoEntries for booking-number order, kNoLinks for
        // log-number order.
        userInteraction().information(definition.emptyMessage);
        return false;
    }
    const QString facility = run.entries.value(0, QStringLiteral("FACILITY")).toString();
    if (!facility.isEmpty())
        run.facility = facility;
    m_context.closeScratchQueries();
    // definition is a local here, which is sound for the same reason as in printLinks.
    return m_context.print(run, [&data, &definition] {
        data.WriteJailLogTransLog({}, {}, {}, definition.note, QStringLiteral("JBLOG"), etPrint);
    });
}
