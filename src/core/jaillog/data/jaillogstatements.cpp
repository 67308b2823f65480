#include "jaillogstatements.h"

#include "db/dialect/sqltext.h"

namespace jl::jaillog {

namespace {

// The columns of an entry both log views show, after JAILLOGNO, DATE and TIME.
const QString kEntryColumns = QStringLiteral(
    "EntryDateTime, LOGENTRY, OFFICER, PERNO, USERNAME, PRIORITY, LOGCODE, CODEDESC, FACICODE, "
    "FACILITY, DOORMSCODE, DOORMSDESC, OccurrenceDateTime, VIC_UPDATE");

QString firstLine(const QString &functionOwner, const QString &tail,
                  const QString &select = QStringLiteral("SELECT"))
{
    return select
           + QStringLiteral(" JAILLOGNO, %1JustTheDate(DATE) AS DATE, %1JustTheTime(TIME) "
                            "AS TIME, %2, %3")
                 .arg(functionOwner, kEntryColumns, tail);
}

// The computed columns the log grids paint. An EXISTS per shown row reads a
// few index entries, where a join with the distinct linked entry numbers
// would first gather every link there is.
QStringList computedColumns()
{
    return {
        QStringLiteral("  CASE WHEN PRIORITY = 1 THEN 0 WHEN PRIORITY = 0 THEN 1 ELSE NULL END "
                       "AS priorityLight,"),
        QStringLiteral("  CASE WHEN EXISTS (SELECT 1 FROM JL_JB_XREF x (READUNCOMMITTED) WHERE "
                       "x.JAILOGNO = a.JAILLOGNO) THEN 1 ELSE 0 END AS hasInmates,"),
        QStringLiteral("  CONVERT(char(1), '') AS CodeColor"),
    };
}

} // namespace

QStringList LogViewStatement(TJailLogKind kind)
{
    // The activity view takes its date functions from the configuration
    // database, the supervisor view from the jail database; both have them.
    const QString owner = kind == TJailLogKind::Supervisor ? QStringLiteral("dbo.")
                                                           : QStringLiteral("cfg.dbo.");
    // A view opened without the search (the supervisor view, or either one
    // while the search works on the other) keeps its limit; the search keeps
    // a limit it finds on the first line. The audio note stays out of the
    // views that refresh every minute; the editor reads it with its entry.
    QStringList lines{firstLine(owner,
                                QStringLiteral("UNIQUEKEY, RUNNINGCOUNT, WatchLogFKey, "
                                               "ConditionAttitudeFKey,"),
                                QStringLiteral("SELECT TOP %1").arg(LogViewRowLimit))};
    lines << computedColumns();
    lines << QStringLiteral("FROM JBLOG a (ReadUncommitted)") << QStringLiteral("WHERE")
          << QStringLiteral("1 = 1") << JailLogCondition(kind) << QStringLiteral("&UserFilter")
          << QStringLiteral("ORDER BY EntryDateTime DESC");
    return lines;
}

// The dorm's cells lead to their open watches by the cell and latest check
// the database keeps on each watch, so only the dorm's watches are joined to
// their bookings and no entry is read. The booking's own cell is still the one
// that places the watch.
QStringList WatchListStatement()
{
    return {
        QStringLiteral("SELECT w.UniqueKey, w.WatchStart, w.WatchEnd, b.BookNo, b.TVRAID, "
                       "b.LName, b.FName, b.MName, b.CellNo,"),
        QStringLiteral("  w.LastCheck AS LastEntry,"),
        QStringLiteral("  c.Description, b.Facility, cd.DormCode, cd.DormDesc,"),
        QStringLiteral("  CASE WHEN w.LastCheck IS NULL THEN 0 ELSE 1 END AS hasLogs,"),
        QStringLiteral("  CASE WHEN w.LastCheck IS NULL THEN 0 ELSE c.TimeInterval - "
                       "DATEDIFF(minute, w.LastCheck, GETDATE()) END AS NextEntry"),
        QStringLiteral("FROM CfgDorms cd (readuncommitted)"),
        QStringLiteral("  JOIN CfgCell cc (readuncommitted) ON cc.DormCode = cd.DormCode and "
                       "cc.FacilityId = cd.FacilityId"),
        QStringLiteral("  JOIN JBWatchLog w (readuncommitted) ON w.BookCellKey = cc.CellKey"),
        QStringLiteral("  JOIN JailBook b (readuncommitted) ON w.BookNo = b.BookNo and "
                       "b.CellKey = cc.CellKey"),
        QStringLiteral("  LEFT OUTER JOIN CfgWatchType c (readuncommitted) ON w.WatchTypeFKey = "
                       "c.UniqueKey"),
        QStringLiteral("WHERE"),
        QStringLiteral("1 = 1"),
        QStringLiteral("AND Complete = 0 AND Suspend = 0"),
        QStringLiteral("&UserFilter"),
        QStringLiteral("ORDER BY NextEntry"),
    };
}

QStringList WatchEntriesStatement()
{
    QStringList lines{firstLine(QStringLiteral("cfg.dbo."),
                                QStringLiteral("RUNNINGCOUNT, WatchLogFKey, ca.Description, "
                                               "a.CellNo,"))};
    lines << computedColumns();
    lines << QStringLiteral("FROM JBLOG a (ReadUncommitted)")
          << QStringLiteral("  LEFT OUTER JOIN CfgConditionAttitude ca (ReadUncommitted) ON "
                            "a.ConditionAttitudeFKey = ca.UniqueKey")
          // The second term lets the engine use its index of watch entries.
          << QStringLiteral("WHERE WatchLogFKey = :WatchLogFKey AND WatchLogFKey <> ''")
          << QStringLiteral("&UserFilter")
          << QStringLiteral("ORDER BY EntryDateTime DESC");
    return lines;
}

QStringList LinkedInmatesStatement()
{
    return {
        QStringLiteral("SELECT X.BOOKNO, X.MNINO, X.JAILOGNO, X.UNIQUEKEY, U.LNAME, U.FNAME, "
                       "U.MNAME, U.Title, U.DOB, U.Sex, U.Race, U.JUVENILE, U.CELLNO"),
        QStringLiteral("FROM JL_JB_XREF X (READUNCOMMITTED), JAILBOOK_JBHISTO_VIEW U "
                       "(READUNCOMMITTED)"),
        QStringLiteral("WHERE X.BOOKNO = U.BOOKNO AND X.JAILOGNO = :JAILLOGNO"),
        QStringLiteral("ORDER BY U.LNAME, U.FNAME, U.MNAME"),
    };
}

QStringList SpecificJailLogStatement()
{
    return {
        QStringLiteral("SELECT JAILLOGNO, DATE, TIME, EntryDateTime, OccurrenceDateTime, "
                       "LOGENTRY, LogAudioEntry, OFFICER, PERNO, USERNAME, PRIORITY, LOGCODE, "
                       "CODEDESC, FACICODE, FACILITY, DOORMSCODE, DOORMSDESC, RUNNINGCOUNT, "
                       "SupervisorLog, WatchLogFKey, CellNo, ConditionAttitudeFKey, VIC_UPDATE, "
                       "UNIQUEKEY"),
        QStringLiteral("FROM JBLOG"),
        QStringLiteral("WHERE JAILLOGNO = :JAILLOGNO"),
    };
}

QStringList InsertLinkStatement()
{
    return {QStringLiteral("INSERT INTO JL_JB_XREF (JAILOGNO, BOOKNO, MNINO, UNIQUEKEY)"),
            QStringLiteral("VALUES (:JAILOGNO, :BOOKNO, :MNINO, :UNIQUEKEY)")};
}

QStringList DeleteLinkStatement()
{
    return {QStringLiteral("DELETE FROM JL_JB_XREF"),
            QStringLiteral("WHERE BOOKNO = :BOOKNO AND JAILOGNO = :JAILOGNO")};
}

QStringList JailBookStatement()
{
    return {QStringLiteral("SELECT BOOKNO, TVRAID, LNAME, FNAME, MNAME, TITLE, FACICODE, "
                           "FACILITY, UNIQUEKEY, JUVENILE FROM JAILBOOK (readuncommitted)")};
}

QStringList InmatesListStatement(TInmateGrouping grouping)
{
    return {
        QStringLiteral("SELECT LTRIM(RTRIM(ISNULL (c.DormCode, ''))) AS DormCode, BookNo, "
                       "TVRAID, Title, LName, FName, MName, "
                       "LTRIM(RTRIM(ISNULL (c.CellNo, ''))) AS CellNo"),
        QStringLiteral("FROM JailBook J (READUNCOMMITTED)"),
        QStringLiteral("  LEFT OUTER JOIN CfgCell c (READUNCOMMITTED) ON j.CellKey = c.CellKey"),
        QStringLiteral("WHERE j.FaciCode = :FACICODE"),
        grouping == TInmateGrouping::ByDormAndCell
            ? QStringLiteral(" ORDER BY DormCode, CellNo, LName, FName, MName ")
            : QStringLiteral(" ORDER BY DormCode, LName, FName, MName "),
    };
}

QStringList TransLogStatement()
{
    return {QStringLiteral("SELECT TOP 1 KEY1, KEY2, KEY3, NOTE1, NOTE2, NOTE3, USER_ID, "
                           "USER_KEY, EVENT, EVENT_TABLE, EVENT_STAMP, EVENT_DATE, EVENT_TIME, "
                           "UNIQUEKEY FROM JAILTRANSLOG (readuncommitted)")};
}

QStringList AssignedCountStatement()
{
    return {QStringLiteral("SELECT COUNT(J.BOOKNO) AS EXPR FROM JAILBOOK J (READUNCOMMITTED) "
                           "INNER JOIN CFGCELL C (READUNCOMMITTED) ON J.CELLKEY = C.CELLKEY"),
            QStringLiteral("WHERE C.DORMCODE = :DORMCODE AND J.FACICODE = :FACICODE AND "
                           "J.WEEKENER = 0")};
}

QString ExistingLinkCountStatement(const QString &bookNo, const QString &jailLogNo)
{
    return QStringLiteral("SELECT COUNT(*) AS COUNTER FROM JL_JB_XREF (READUNCOMMITTED) WHERE "
                          "JAILOGNO = %1 AND BOOKNO = %2")
        .arg(jl::sql::quotedString(jailLogNo), jl::sql::quotedString(bookNo));
}

} // namespace jl::jaillog
