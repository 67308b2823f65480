#pragma once

#include "jaillogsession.h"
#include "logeditrule.h"

#include "core/suite/translog.h"
#include "db/settings/qvcustomconfiginfo.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TQvCustomMSQuery;
class TQvDataSet;
class TQvMSQuery;
class TQvMSSearchQuery;
class TQvSQLDatabase;

// What the module needs from the process around it; tests substitute each.
// An empty member takes the program's own.
struct TdtmJailLogServices
{
    // The workstation clock the edit time-out is measured with.
    std::function<QDateTime()> now;
    // An integer of the suite's shared settings (default: dtmSharedINI).
    std::function<int(const QString &group, const QString &id, int defaultValue)> sharedInteger;
    // The personnel number of a login name (default: dtmAccess).
    std::function<QString(const QString &loginName)> loginPerNo;
    // The head count of a dorm (default: the jail library's routine).
    std::function<int(const QString &facilityCode, const QString &dormCode)> lastRunningCount;
    // Writes and repaints a panel of the main window's status bar; nothing without one.
    std::function<void(int panel, const QString &text)> statusPanelText;
    // Ends the program (default: quits the event loop once it runs).
    std::function<void()> terminateApplication;
    // A module built with dbJail connected: it is open before creation runs.
    bool designConnected = false;
};

// The jail log's data: the connection to the jail database, the datasets of
// the three log views, the linked inmates, the entry being edited and the
// scratch queries; the logged-in officer's state and rights; the rules for
// changing an entry, unique keys for new rows, transaction log events and the
// dorm's head-count text.
class TdtmJailLog : public QObject
{
    Q_OBJECT

public:
    // Without a settings instance the module makes its own, which searches for
    // the settings file. Failures of creation are shown; the module stays
    // usable with the time-out unset.
    explicit TdtmJailLog(std::unique_ptr<TQvCustomConfigInfo> configInfo = nullptr,
                         TdtmJailLogServices services = {}, QObject *owner = nullptr);
    ~TdtmJailLog() override;

    TQvCustomConfigInfo &QvConfigInfo() const { return *m_configInfo; }
    TQvSQLDatabase &dbJail() const { return *m_dbJail; }

    // Log views; each takes the macro UserFilter.
    TQvMSQuery &qryJailLog() const { return *m_qryJailLog; }
    TQvMSQuery &qrySupervisorLog() const { return *m_qrySupervisorLog; }
    TQvMSQuery &qryJBWatchLog() const { return *m_qryJBWatchLog; }
    // Entries of one watch: parameter WatchLogFKey.
    TQvMSQuery &qryJailWatchRef() const { return *m_qryJailWatchRef; }
    // Inmates linked to an entry: parameter JAILLOGNO.
    TQvMSQuery &qryJailLogRef() const { return *m_qryJailLogRef; }
    TQvMSQuery &qrySupervisorLinkedInmates() const { return *m_qrySupervisorLinkedInmates; }
    // The entry being created or edited: parameter JAILLOGNO. Locks its row on edit.
    TQvMSQuery &qrySpecificJailLog() const { return *m_qrySpecificJailLog; }
    // Parameters JAILOGNO, BOOKNO, MNINO, UNIQUEKEY.
    TQvMSQuery &qryInsertInmateIntoJailLogRef() const { return *m_qryInsertInmateIntoJailLogRef; }
    // Parameters BOOKNO, JAILOGNO.
    TQvMSQuery &qryDeleteJailLogRef() const { return *m_qryDeleteJailLogRef; }
    // Booked inmates for lookups, with the indexes JBNNO, FNAME, LNAME, MNAME, MNINO.
    TQvMSSearchQuery &tblJailBook() const { return *m_tblJailBook; }
    TQvMSQuery &qryInmatesList() const { return *m_qryInmatesList; }
    TQvMSQuery &qryJailTransLog() const { return *m_qryJailTransLog; }
    TQvMSQuery &qryInmateCountRefresh() const { return *m_qryInmateCountRefresh; }
    // Scratch queries: each caller replaces the statement, opens, reads and closes.
    TQvMSQuery &qryGeneric() const { return *m_qryGeneric; }
    TQvMSQuery &qryGeneric2() const { return *m_qryGeneric2; }
    TQvMSQuery &qryGeneric3() const { return *m_qryGeneric3; }

    // One transaction log event of the jail log; a failure never reaches the caller.
    void WriteJailLogTransLog(const QString &Key1, const QString &Key2, const QString &Key3,
                              const QString &Note2, const QString &Event_Table,
                              TqvTransEventType Event);
    // The same event as part of the caller's transaction: a failure reaches
    // the caller, so the change and its audit row are kept together or not at all.
    void RecordJailLogEvent(const QString &Key1, const QString &Key2, const QString &Key3,
                            const QString &Note2, const QString &Event_Table,
                            TqvTransEventType Event);
    // The personnel number the transaction log keeps for a login name.
    QString LoginPerNo(const QString &loginName) const { return m_services.loginPerNo(loginName); }

    // Gives the row just inserted into the dataset its unique key.
    void AllDataSetsAfterInsert(TQvDataSet &DataSet);

    // May the officer edit the entry in qrySpecificJailLog?
    bool CanEditLogRecord();
    // May the officer remove an inmate link of the current row of qryJailLog?
    bool CanUnlinkLogRecord();

    // Removes the link of the booking to the entry with its etDelete audit
    // row, inside the caller's transaction; false when another workstation
    // removed it first (then nothing is written).
    bool DeleteInmateLink(const QString &bookNo, const QString &jailLogNo);

    // Whether the entry already has a link to that booking; false after a
    // failure, which is shown.
    bool CheckForExistingInmateOnLogRefTable(const QString &sBookNo, const QString &sJailLogNo);

    // Orders the query by the expression (reopening it when open) and keeps
    // the expression in xsActualIndex.
    void SetSort(TQvCustomMSQuery &tTableToSort, const QString &sExpression);

    // Reads the head count and assigned count of the chosen dorm and writes
    // the dorm panel of the status bar.
    void UpdateTabsInmatesCountCaption();
    // The dorm panel's text as last written.
    const QString &DormPanelText() const { return m_dormPanelText; }
    static constexpr int DormPanel = 4;

    // Minutes after its creation during which an entry may be edited.
    int OfficerLogTimeOut() const { return m_officerLogTimeOut; }
    void setOfficerLogTimeOut(int minutes) { m_officerLogTimeOut = minutes; }

    // dbJail was open when the module was created: any record movement in
    // the views, the booked inmates or the open entry ends the program.
    bool xbBuildIWthDBConnected() const { return m_buildWithDBConnected; }

    // The officer's login, rights, facility and dorm.
    TJailLogSession &Session() { return m_session; }
    const TJailLogSession &Session() const { return m_session; }

    QString xsSelectedJailLogNo;
    QString xsActualIndex;
    // Report range chosen in the report dialogs.
    QString xsDormStart;
    QString xsDormEnd;
    QString xsDateStart;
    QString xsDateEnd;
    QString xsTimeStart;
    QString xsTimeEnd;
    QString xsLOGCODE;
    int xiInmatesInDorm = 0;
    int xiAssignedInmatesInDorm = 0;

private:
    void DataModuleCreate();
    void StartupGuardAfterScroll();
    TLogEditRights editRights() const;
    TqvTransEvent jailLogEvent(const QString &Key1, const QString &Key2, const QString &Key3,
                               const QString &Note2, const QString &Event_Table,
                               TqvTransEventType Event) const;
    bool changeable(TQvDataSet &entry);

    std::unique_ptr<TQvCustomConfigInfo> m_configInfo;
    TdtmJailLogServices m_services;
    std::unique_ptr<TQvSQLDatabase> m_dbJail;
    std::unique_ptr<TQvMSQuery> m_qryJailLog;
    std::unique_ptr<TQvMSQuery> m_qrySupervisorLog;
    std::unique_ptr<TQvMSQuery> m_qryJBWatchLog;
    std::unique_ptr<TQvMSQuery> m_qryJailWatchRef;
    std::unique_ptr<TQvMSQuery> m_qryJailLogRef;
    std::unique_ptr<TQvMSQuery> m_qrySupervisorLinkedInmates;
    std::unique_ptr<TQvMSQuery> m_qrySpecificJailLog;
    std::unique_ptr<TQvMSQuery> m_qryInsertInmateIntoJailLogRef;
    std::unique_ptr<TQvMSQuery> m_qryDeleteJailLogRef;
    std::unique_ptr<TQvMSSearchQuery> m_tblJailBook;
    std::unique_ptr<TQvMSQuery> m_qryInmatesList;
    std::unique_ptr<TQvMSQuery> m_qryJailTransLog;
    std::unique_ptr<TQvMSQuery> m_qryInmateCountRefresh;
    std::unique_ptr<TQvMSQuery> m_qryGeneric;
    std::unique_ptr<TQvMSQuery> m_qryGeneric2;
    std::unique_ptr<TQvMSQuery> m_qryGeneric3;

    TJailLogSession m_session;
    int m_officerLogTimeOut = 0;
    bool m_buildWithDBConnected = false;
    QString m_dormPanelText;
};

// The process-wide instance; created and freed by the start-up sequence.
extern TdtmJailLog *dtmJailLog;
