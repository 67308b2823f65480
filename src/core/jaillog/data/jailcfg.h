#pragma once

#include "jailcfgtypes.h"

#include "core/suite/datetimeformats.h"

#include "db/settings/inifile.h"
#include "db/settings/qvcustomconfiginfo.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class TQvDataSet;
class TQvMSQuery;
class TQvMSTable;
class TQvSQLDatabase;

// What the module needs from the process around it; tests substitute each.
struct TdtmJAILCFGServices
{
    // The formats the site's formats replace; null: the program's, dateTimeFormats().
    TDateTimeFormats *formats = nullptr;
    // Ends the program; empty: quits the event loop once it runs.
    std::function<void()> terminateApplication;
    // A module built with dbJail connected: it is open before creation runs.
    bool designConnected = false;
    // Where the jail settings file is read from; null: this machine's files.
    std::shared_ptr<const jl::settings::FileSystemProbe> fileSystem;
};

// The jail's configuration tables as the log program uses them: facilities,
// the dorms of a facility, log codes with their colours and rules, and the
// watch log's condition and attitude codes; plus the site's date and time
// formats from its jail settings file, read once when the module is made.
class TdtmJAILCFG : public QObject
{
    Q_OBJECT

public:
    // Without a settings instance the module makes its own, which searches for
    // the settings file (TESSARYN_INI names it in tests and demonstrations);
    // that search failing reaches the caller. Failures of the creation steps
    // are shown and the module stays as far as it got.
    explicit TdtmJAILCFG(std::unique_ptr<TQvCustomConfigInfo> configInfo = nullptr,
                         TdtmJAILCFGServices services = {}, QObject *owner = nullptr);
    ~TdtmJAILCFG() override;

    TQvCustomConfigInfo &QvConfigInfo() const { return *m_configInfo; }
    TQvSQLDatabase &dbJail() const { return *m_dbJail; }
    TQvSQLDatabase &dbCFG() const { return *m_dbCFG; }

    // CFGFACI, the whole table by FACILITYID.
    TQvMSTable &tblCFGFACI() const { return *m_tblCFGFACI; }
    // The dorms of the facility in parameter FACILITYID, by DORMCODE.
    TQvMSQuery &qryDorm() const { return *m_qryDorm; }
    // CFGLOG, the whole table by LOGCODE.
    TQvMSTable &tblCFGLOGCODE() const { return *m_tblCFGLOGCODE; }
    // CfgConditionAttitude by Description.
    TQvMSQuery &qryCfgConditionAttitude() const { return *m_qryCfgConditionAttitude; }

    // Reopens qryDorm for that facility.
    void OpenDorms(const QString &facilityId);

    // Keeps only the log codes of that log in tblCFGLOGCODE (see
    // LogCodeFilterText); ClearLogCodeFilter shows them all again.
    void FilterLogCodes(TLogCodeLog log);
    void ClearLogCodeFilter();
    // Moves tblCFGLOGCODE to the code; false when it has no such row.
    bool LocateLogCode(const QString &logCode);
    // The count adjustment of tblCFGLOGCODE's current row (adjNone without one).
    TAutomaticAdjustment CurrentLogCodeAdjustment() const;

    // The site's formats as its jail settings file writes them; empty when
    // not configured. Once read they are the program's formats (dateTimeFormats).
    const QString &xsQVShortDateFormat() const { return m_shortDateFormat; }
    const QString &xsQVLongDateFormat() const { return m_longDateFormat; }
    const QString &xsQVShortTimeFormat() const { return m_shortTimeFormat; }
    const QString &xsQVLongTimeFormat() const { return m_longTimeFormat; }
    // The jail settings file as read; null when it does not exist.
    const jl::settings::IniFile *xfJailCFGini() const
    {
        return m_jailCfgIni ? &*m_jailCfgIni : nullptr;
    }
    // A connection was open when creation began; the facility list then ends
    // the program.
    bool xbBuildIWthDBConnected() const { return m_buildWithDBConnected; }

    // Identity slots of the suite; nothing in the log program sets them.
    QString xsUserName;
    QString xsPerNo;
    QString xsAccessLevel;

private:
    void DataModuleCreate();
    void readJailSettings();
    void applySiteFormats();
    void tblCFGFACIAfterScroll();
    void tblCFGLOGCODEConsulateNotificationLogCodeChange();
    void watchConsulateFlag();

    std::unique_ptr<TQvCustomConfigInfo> m_configInfo;
    TdtmJAILCFGServices m_services;
    std::unique_ptr<TQvSQLDatabase> m_dbJail;
    std::unique_ptr<TQvSQLDatabase> m_dbCFG;
    std::unique_ptr<TQvMSTable> m_tblCFGFACI;
    std::unique_ptr<TQvMSQuery> m_qryDorm;
    std::unique_ptr<TQvMSTable> m_tblCFGLOGCODE;
    std::unique_ptr<TQvMSQuery> m_qryCfgConditionAttitude;

    QString m_shortDateFormat;
    QString m_longDateFormat;
    QString m_shortTimeFormat;
    QString m_longTimeFormat;
    std::optional<jl::settings::IniFile> m_jailCfgIni;
    bool m_buildWithDBConnected = false;

    // The consulate flag of the row being edited as last seen, to notice its change.
    QVariant m_consulateSeen;
    bool m_checkingConsulate = false;
};

// The process-wide instance; created and freed by the start-up sequence.
extern TdtmJAILCFG *dtmJAILCFG;
