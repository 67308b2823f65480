#include "watchlogreportquery.h"

#include "core/jaillog/data/dmjaillog.h"
#include "core/suite/translog.h"
#include "core/ui/userinteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dialect/sqltext.h"

#include <memory>

using jl::sql::quotedString;

QStringList WatchLogReportStatement()
{
    const QString bookings = QStringLiteral("BookNo, LName, FName, MName, Title, Facility, "
                                            "FaciCode, CellKey");
    return {
        QStringLiteral("SELECT w.UniqueKey, w.WatchStart, w.WatchEnd, b.LName, b.FName, "
                       "b.MName, b.Title, c.Description AS WatchDesc, b.Facility, cd.DormCode, "
                       "cd.DormDesc, a.JailLogNo, a.[DATE], a.[TIME], a.OccurrenceDateTime, "
                       "a.CodeDesc, a.Officer, a.LogEntry, a.CellNo, "
                       "ca.Description AS ConditionDesc"),
        QStringLiteral("FROM JBWatchLog w (READUNCOMMITTED)"),
        QStringLiteral("  JOIN (SELECT %1 FROM JailBook (READUNCOMMITTED) UNION ALL "
                       "SELECT %1 FROM JBhisto (READUNCOMMITTED)) b ON w.BookNo = b.BookNo")
            .arg(bookings),
        QStringLiteral("  JOIN CfgCell cc (READUNCOMMITTED) ON b.CellKey = cc.CellKey"),
        QStringLiteral("  JOIN CfgDorms cd (READUNCOMMITTED) ON cc.DormCode = cd.DormCode"),
        QStringLiteral("  LEFT OUTER JOIN CfgWatchType c (READUNCOMMITTED) "
                       "ON w.WatchTypeFKey = c.UniqueKey"),
        QStringLiteral("  LEFT OUTER JOIN JBLOG a (READUNCOMMITTED) ON w.UniqueKey = "
                       "a.WatchLogFKey"),
        QStringLiteral("  LEFT OUTER JOIN CfgConditionAttitude ca (READUNCOMMITTED) "
                       "ON a.ConditionAttitudeFKey = ca.UniqueKey"),
        QStringLiteral("WHERE 1 = 1 &UserFilter"),
        QStringLiteral("ORDER BY w.WatchStart DESC, a.[DATE], a.[TIME]"),
    };
}

QString WatchLogUserFilter(const TWatchLogReportRequest &request)
{
    QString filter;
    if (!request.watchLogPKey.isEmpty()) {
        filter = QStringLiteral(" AND w.UniqueKey = ") + quotedString(request.watchLogPKey);
    } else {
        filter = QStringLiteral(" AND w.Complete = 0 AND w.Suspend = 0 ");
        if (request.dormSelection)
            filter += QStringLiteral(" AND cd.DormCode BETWEEN ") + quotedString(request.dormStart)
                      + QStringLiteral(" AND ") + quotedString(request.dormEnd);
        else
            filter += QStringLiteral(" AND cd.DormCode = ") + quotedString(request.dormCode);
        filter += QStringLiteral(" AND b.FaciCode = ") + quotedString(request.faciCode);
    }
    if (!request.allDates) {
        filter += QStringLiteral(" AND jail.dbo.JustTheDate (a.[Date]) + "
                                 "jail.dbo.JustTheTime(a.[Time]) BETWEEN ")
                  + isoLiteral(request.range.start) + QStringLiteral(" AND ")
                  + isoLiteral(request.range.end);
    }
    return filter;
}

TWatchLogReport::TWatchLogReport(TJailLogReportContext &context)
    : m_context(context)
{}

TWatchLogReport::Outcome TWatchLogReport::Print(const TWatchLogReportRequest &request)
{
    TdtmJailLog &data = m_context.jailLog();
    std::unique_ptr<TQvCustomMSQuery> query = data.dbJail().CreateDataSet();
    query->setSQL(WatchLogReportStatement());
    query->setMacro(QStringLiteral("UserFilter"), WatchLogUserFilter(request));
    query->open();

    LogReportRun run = m_context.newRun();
    run.layout = QStringLiteral("rptWatchLog");
    run.title = QStringLiteral("Jail Watch/Confinement Log Report");
    run.userName = request.userName;
    run.allDates = request.allDates;
    if (!request.allDates) {
        run.dateStart = request.range.start.date();
        run.timeStart = request.range.start.time();
        run.dateEnd = request.range.end.date();
        run.timeEnd = request.range.end.time();
    }
    run.entries = ReportTable::fromDataSet(*query);
    query->close();
    if (run.entries.isEmpty()) {
        userInteraction().information(
            QStringLiteral("There are no records that match your search."));
        return Outcome::Empty;
    }
    run.facility = run.entries.value(0, QStringLiteral("Facility")).toString();
    run.dormCode = run.entries.value(0, QStringLiteral("DormCode")).toString();
    run.dormDesc = run.entries.value(0, QStringLiteral("DormDesc")).toString();
    run.dormRange = request.dormSelection && request.watchLogPKey.isEmpty();
    run.dormStart = request.dormStart;
    run.dormEnd = request.dormEnd;

    const bool shown = m_context.print(run, [&data, &request] {
        TqvTransEvent event;
        event.sKEY3 = request.watchLogPKey;
        event.qvEVENT = etPrint;
        event.sEVENT_TABLE = QStringLiteral("JBWatchLog");
        event.sUSER_ID = request.userName;
        event.sUSER_KEY = data.LoginPerNo(request.userName);
        event.sNOTE1 = QStringLiteral("Jail Reports Module");
        event.sNOTE2 = QStringLiteral("Watch Log Report");
        WriteTransLog(data.qryJailTransLog(), event);
    });
    return shown ? Outcome::Shown : Outcome::Cancelled;
}
