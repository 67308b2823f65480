#include "dmjaillog.h"
#include "startupguard.h"

#include "jaillogstatements.h"

#include "core/access/dmaccess.h"
#include "core/search/qvmssearchquery.h"
#include "core/suite/jblib.h"
#include "core/suite/sharedini.h"
#include "core/suite/suitemodule.h"
#include "core/ui/userinteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/routines/datasetroutines.h"
#include "db/uniqueid.h"
#include "db/waitcursor.h"

#include <QCoreApplication>

#include <optional>

TdtmJailLog *dtmJailLog = nullptr;

using namespace jl::jaillog;

namespace {

void quitEventLoop()
{
    // Queued, so that it also ends a program whose event loop has not started yet.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void fillDefaults(TdtmJailLogServices &services)
{
    if (!services.now)
        services.now = [] { return QDateTime::currentDateTime(); };
    if (!services.sharedInteger) {
        services.sharedInteger = [](const QString &group, const QString &id, int defaultValue) {
            if (!dtmSharedINI)
                throw EQvError(QStringLiteral("The shared settings are not available."));
            return dtmSharedINI->GetIntegerValue(group, id, defaultValue);
        };
    }
    if (!services.loginPerNo) {
        // Without the access module the event still goes in, only without the number.
        services.loginPerNo = [](const QString &loginName) {
            return dtmAccess ? dtmAccess->GetLoginPERNO(loginName) : QString();
        };
    }
    if (!services.lastRunningCount)
        services.lastRunningCount = GetLastJailLogRunningCountForSpecificFacilityDorm;
    if (!services.terminateApplication)
        services.terminateApplication = quitEventLoop;
}

template<typename Query = TQvMSQuery>
std::unique_ptr<Query> makeQuery(const char *name, TQvSQLDatabase &db, const QStringList &sql)
{
    auto query = std::make_unique<Query>();
    query->setObjectName(QLatin1String(name));
    query->setConnection(&db);
    if (!sql.isEmpty())
        query->setSQL(sql);
    return query;
}

} // namespace

TdtmJailLog::TdtmJailLog(std::unique_ptr<TQvCustomConfigInfo> configInfo,
                         TdtmJailLogServices services, QObject *owner)
    : QObject(owner)
    , m_configInfo(jl::suite::configInfoOrDefault(std::move(configInfo)))
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("dtmJailLog"));
    fillDefaults(m_services);

    m_dbJail = jl::suite::makeConnection(QStringLiteral("dbJail"), QStringLiteral("JAIL"),
                                         *m_configInfo, QStringLiteral("SQLOLEDB.1"));
    m_dbJail->setLoginPrompt(false);
    TQvSQLDatabase &db = *m_dbJail;

    m_qryJailLog = makeQuery("qryJailLog", db, LogViewStatement(TJailLogKind::Activity));
    m_qrySupervisorLog = makeQuery("qrySupervisorLog", db,
                                   LogViewStatement(TJailLogKind::Supervisor));
    m_qryJBWatchLog = makeQuery("qryJBWatchLog", db, WatchListStatement());
    m_qryJailWatchRef = makeQuery("qryJailWatchRef", db, WatchEntriesStatement());
    m_qryJailLogRef = makeQuery("qryJailLogRef", db, LinkedInmatesStatement());
    m_qrySupervisorLinkedInmates = makeQuery("qrySupervisorLinkedInmates", db,
                                             LinkedInmatesStatement());
    m_qrySpecificJailLog = makeQuery("qrySpecificJailLog", db, SpecificJailLogStatement());
    m_qrySpecificJailLog->setFieldDefault(QStringLiteral("PRIORITY"), false);
    m_qryInsertInmateIntoJailLogRef = makeQuery("qryInsertInmateIntoJailLogRef", db,
                                                InsertLinkStatement());
    m_qryDeleteJailLogRef = makeQuery("qryDeleteJailLogRef", db, DeleteLinkStatement());
    m_qryInmatesList = makeQuery("qryInmatesList", db,
                                 InmatesListStatement(TInmateGrouping::ByDorm));
    m_qryJailTransLog = makeQuery("qryJailTransLog", db, TransLogStatement());
    m_qryInmateCountRefresh = makeQuery("qryInmateCountRefresh", db, {});
    m_qryGeneric = makeQuery("qryGeneric", db, {});
    m_qryGeneric2 = makeQuery("qryGeneric2", db, {});
    m_qryGeneric3 = makeQuery("qryGeneric3", db, {});

    m_tblJailBook = std::make_unique<TQvMSSearchQuery>();
    m_tblJailBook->beginLoading();
    m_tblJailBook->setObjectName(QStringLiteral("tblJailBook"));
    m_tblJailBook->setConnection(&db);
    m_tblJailBook->setSQL(JailBookStatement());
    m_tblJailBook->setAutoLoadIndexDefs(false);
    m_tblJailBook->IndexDefs() = {
        {QStringLiteral("JBNNO"), QStringLiteral("BOOKNO"), true, false},
        {QStringLiteral("FNAME"), QStringLiteral("FNAME"), true, false},
        {QStringLiteral("LNAME"), QStringLiteral("LNAME;FNAME;MNAME"), true, false},
        {QStringLiteral("MNAME"), QStringLiteral("MNAME"), true, false},
        {QStringLiteral("MNINO"), QStringLiteral("TVRAID"), true, false},
    };
    m_tblJailBook->loaded();

    const auto keyNewRows = [this](TQvDataSet &d) { AllDataSetsAfterInsert(d); };
    for (TQvDataSet *d : std::initializer_list<TQvDataSet *>{
             m_qryJailLog.get(), m_qrySupervisorLog.get(), m_qryJBWatchLog.get(),
             m_qryJailWatchRef.get(), m_qryJailLogRef.get(), m_qrySupervisorLinkedInmates.get(),
             m_qrySpecificJailLog.get(), m_qryDeleteJailLogRef.get(), m_tblJailBook.get()}) {
        d->AfterInsert = keyNewRows;
    }
    const auto guard = [this](TQvDataSet &) { StartupGuardAfterScroll(); };
    for (TQvDataSet *d : std::initializer_list<TQvDataSet *>{
             m_qryJailLog.get(), m_qrySupervisorLog.get(), m_qryJBWatchLog.get(),
             m_tblJailBook.get(), m_qrySpecificJailLog.get()}) {
        d->AfterScroll = guard;
    }

    if (m_services.designConnected)
        m_dbJail->open();
    DataModuleCreate();
}

TdtmJailLog::~TdtmJailLog()
{
    // The datasets go before the connection they run on.
    m_qryGeneric3.reset();
    m_qryGeneric2.reset();
    m_qryGeneric.reset();
    m_qryInmateCountRefresh.reset();
    m_qryJailTransLog.reset();
    m_qryInmatesList.reset();
    m_tblJailBook.reset();
    m_qryDeleteJailLogRef.reset();
    m_qryInsertInmateIntoJailLogRef.reset();
    m_qrySpecificJailLog.reset();
    m_qrySupervisorLinkedInmates.reset();
    m_qryJailLogRef.reset();
    m_qryJailWatchRef.reset();
    m_qryJBWatchLog.reset();
    m_qrySupervisorLog.reset();
    m_qryJailLog.reset();
    m_dbJail.reset();
}

void TdtmJailLog::DataModuleCreate()
{
    try {
        m_buildWithDBConnected = m_dbJail->connected();
        m_officerLogTimeOut = m_services.sharedInteger(QStringLiteral("JailLog"),
                                                       QStringLiteral("OfficerLogTimeOut"), 1440);
    } catch (const std::exception &error) {
        userInteraction().error(errorMessage(error)
                                + QStringLiteral("\tOn: TdtmJailLog.DataModuleCreate"));
    }
}

void TdtmJailLog::StartupGuardAfterScroll()
{
    if (m_buildWithDBConnected)
        RefuseDesignTimeConnection(m_services.terminateApplication);
}

TqvTransEvent TdtmJailLog::jailLogEvent(const QString &Key1, const QString &Key2,
                                        const QString &Key3, const QString &Note2,
                                        const QString &Event_Table, TqvTransEventType Event) const
{
    TqvTransEvent event;
    event.sKEY1 = Key1;
    event.sKEY2 = Key2;
    event.sKEY3 = Key3;
    event.sEVENT_TABLE = Event_Table;
    event.qvEVENT = Event;
    event.sUSER_ID = m_session.xsJLUser();
    event.sUSER_KEY = m_services.loginPerNo(m_session.xsJLUser());
    event.sNOTE1 = QStringLiteral("JailLog Module");
    event.sNOTE2 = Note2;
    return event;
}

void TdtmJailLog::WriteJailLogTransLog(const QString &Key1, const QString &Key2,
                                       const QString &Key3, const QString &Note2,
                                       const QString &Event_Table, TqvTransEventType Event)
{
    try {
        WriteTransLog(*m_qryJailTransLog,
                      jailLogEvent(Key1, Key2, Key3, Note2, Event_Table, Event));
    } catch (...) {
        // A failed log write never stops the operation that caused it.
    }
}

void TdtmJailLog::RecordJailLogEvent(const QString &Key1, const QString &Key2, const QString &Key3,
                                     const QString &Note2, const QString &Event_Table,
                                     TqvTransEventType Event)
{
    RecordTransLog(*m_qryJailTransLog, jailLogEvent(Key1, Key2, Key3, Note2, Event_Table, Event));
}

bool TdtmJailLog::DeleteInmateLink(const QString &bookNo, const QString &jailLogNo)
{
    TQvMSQuery &remove = *m_qryDeleteJailLogRef;
    remove.paramByName(QStringLiteral("BOOKNO")).setValue(bookNo);
    remove.paramByName(QStringLiteral("JAILOGNO")).setValue(jailLogNo);
    if (remove.execSQL() == 0)
        return false;
    RecordJailLogEvent(bookNo, {}, {}, QStringLiteral("Delete Jail Log Record"),
                       QStringLiteral("JL_JB_XREF"), etDelete);
    return true;
}

void TdtmJailLog::AllDataSetsAfterInsert(TQvDataSet &DataSet)
{
    try {
        if (TField *key = DataSet.findField(QStringLiteral("UniqueKey")))
            key->setAsString(NewUniqueKey());
    } catch (...) {
        // A row without a key is refused when it is posted.
    }
}

TLogEditRights TdtmJailLog::editRights() const
{
    return m_session.editRights(m_officerLogTimeOut);
}

bool TdtmJailLog::changeable(TQvDataSet &entry)
{
    std::optional<TLogEntryAge> age;
    if (entry.active() && !entry.isEmpty()) {
        age = TLogEntryAge{entry.fieldByName(QStringLiteral("USERNAME")).asString(),
                           entry.fieldByName(QStringLiteral("EntryDateTime")).asDateTime()};
    }
    return LogEntryChangeable(editRights(), age, m_services.now());
}

bool TdtmJailLog::CanEditLogRecord()
{
    return changeable(*m_qrySpecificJailLog);
}

bool TdtmJailLog::CanUnlinkLogRecord()
{
    return changeable(*m_qryJailLog);
}

bool TdtmJailLog::CheckForExistingInmateOnLogRefTable(const QString &sBookNo,
                                                       const QString &sJailLogNo)
{
    TQvMSQuery &query = *m_qryGeneric;
    try {
        query.close();
        query.setSQLText(ExistingLinkCountStatement(sBookNo, sJailLogNo));
        query.open();
        const bool found = query.fieldByName(QStringLiteral("COUNTER")).asInteger() > 0;
        query.close();
        return found;
    } catch (const std::exception &error) {
        query.close();
        userInteraction().warning(
            errorMessage(error)
            + QStringLiteral(" Error On Procedure: "
                             "TdtmJailLog.CheckForExistingInmateOnLogRefTable"));
        return false;
    }
}

void TdtmJailLog::SetSort(TQvCustomMSQuery &tTableToSort, const QString &sExpression)
{
    WaitCursor wait;
    SetDataSetOrder({&tTableToSort}, sExpression);
    xsActualIndex = sExpression;
}

void TdtmJailLog::UpdateTabsInmatesCountCaption()
{
    std::optional<WaitCursor> wait(std::in_place);
    TQvMSQuery &query = *m_qryInmateCountRefresh;
    const QString &facility = m_session.xsFACILITYCODE();
    const QString &dorm = m_session.xsDOORMSCODE();
    try {
        xiInmatesInDorm = m_services.lastRunningCount(facility, dorm);

        query.close();
        query.setSQL(AssignedCountStatement());
        query.paramByName(QStringLiteral("DORMCODE")).setAsString(dorm);
        query.paramByName(QStringLiteral("FACICODE")).setAsString(facility);
        query.open();
        xiAssignedInmatesInDorm = query.fieldByName(QStringLiteral("EXPR")).asInteger();
        query.close();

        m_dormPanelText = dorm.isEmpty()
                              ? QStringLiteral("No Dorm Selected")
                              : QStringLiteral("Dorm  ") + dorm + QStringLiteral(" Assigned ")
                                    + QStringLiteral(" [ ")
                                    + QString::number(xiAssignedInmatesInDorm)
                                    + QStringLiteral(" ] / Head Count [ ")
                                    + QString::number(xiInmatesInDorm) + QStringLiteral(" ] ");
        if (m_services.statusPanelText)
            m_services.statusPanelText(DormPanel, m_dormPanelText);
    } catch (const std::exception &error) {
        const QString message = errorMessage(error);
        userInteraction().warning(message);
        try {
            query.close();
            query.setSQL({});
        } catch (...) {
            // The statement is cleared as far as it goes; the error below says why.
        }
        wait.reset();
        userInteraction().error(
            message + QStringLiteral(" On: TdtmJailBook.UpdateTabsInmatesCountCaption"));
    }
}
