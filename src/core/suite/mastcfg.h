#pragma once

#include <QByteArray>
#include <QDate>
#include "db/settings/qvcustomconfiginfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TNumberEdit;
class TQvMSQuery;
class TQvMSStoredProc;
class TQvMSTable;
class TQvSQLDatabase;
class TQvDataSet;

// The suite's master configuration, as far as the log program uses it: the
// agency record and its information items, the agency logo, the employee
// table, the juvenile ages, record numbering, the record-number entry fields,
// its own reader and writer of the shared settings, and the race and gender
// tables the reports open.
//
// The logged-in user comes from the access module, which this module does not
// know: its owner sets currentUserAgency (see there). Without it every agency
// question is answered for the installation's primary agency.
class TdtmMastCfg : public QObject
{
    Q_OBJECT

public:
    // Without a settings instance the module makes its own, which searches for
    // the settings file (TESSARYN_INI names it in tests and demonstrations).
    // Opens dbCFG and dbEmpMast and reads the juvenile ages; failures reach the
    // caller and stop the start-up.
    explicit TdtmMastCfg(std::unique_ptr<TQvCustomConfigInfo> configInfo = nullptr,
                         QObject *owner = nullptr);
    // For other host programs: the file's "SQL"/"Username" and "SQL"/"Password"
    // become the login of every connection.
    TdtmMastCfg(const QString &configFileName,
                std::unique_ptr<TQvCustomConfigInfo> configInfo = nullptr,
                QObject *owner = nullptr);
    ~TdtmMastCfg() override;

    // The primary agency abbreviation of the logged-in user, empty when nobody
    // is logged in or the user has none. The access module's owner sets it at
    // start-up, e.g. to dtmAccess's GetUserPrimaryAgency of the current user.
    using UserAgencyFunction = std::function<QString()>;
    void setCurrentUserAgency(UserAgencyFunction function);

    // The name in the number-failure message; the application name when unset.
    void setApplicationTitle(const QString &title) { m_applicationTitle = title; }
    QString applicationTitle() const;
    // Today's date for NumberPrefix; tests fix it (nullptr restores the clock).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    // --- agency
    // One value of the agency record by item name ("NAME", "ABBREV", "STATE",
    // "POPULATION", ... without regard to case); "XXXX" when there is none.
    QString GetAgencyInfo(const QString &item);
    QString GetAgencyName() { return GetAgencyInfo(QStringLiteral("NAME")); }
    // The primary agency's logo as JPEG bytes, read on first use and kept;
    // empty when the logo row has no picture.
    const QByteArray &GetLogoAsJpeg();
    QString GetEmployeeDivision(const QString &sPerno);

    // --- record numbers
    // The new number, or "ERRORERRORERROR" when none could be had. An empty
    // agency means the agency of GetAgencyInfo("ABBREV").
    QString GetNextNumber(const QString &sWhatType, const QString &sAgency = QString());
    // The server key stored for the agency, or for the primary agency when the
    // abbreviation is empty. Throws EQvError for an unknown agency.
    QString GetServerKey(const QString &AAgencyAbbrev = QString());
    // Agency abbreviation, two-digit year and type, e.g. "ABC26JLG".
    QString NumberPrefix(const QString &type);
    // On entry into a record-number field.
    void PrepareNumberEdit(TNumberEdit &edit, const QString &type);
    // On leaving a record-number field.
    void NormalizeNumberEdit(TNumberEdit &edit);

    // --- shared settings, through the module's own statements; errors reach
    // the caller except those of the writer, which are shown.
    QString SharedIniReadString(const QString &ASection, const QString &AIdent,
                                const QString &ADefault);
    int SharedIniReadInteger(const QString &ASection, const QString &AIdent, int ADefault);
    bool SharedIniReadBool(const QString &ASection, const QString &AIdent, bool ADefault);
    bool SharedIniCheckIfExist(const QString &ASection, const QString &AIdent);
    void SharedIniWriteString(const QString &ASection, const QString &AIdent,
                              const QString &AValue);

    // --- values read at creation
    int JuvenileSuspectAge() const { return m_juvenileSuspectAge; }
    int JuvenileVictimAge() const { return m_juvenileVictimAge; }
    int JuvenileGeneralAge() const { return m_juvenileGeneralAge; }
    QString EmployeeTableName() const { return m_employeeTableName; }
    // The first AREACODE and the area names of the geography view; the fixed
    // names "ZONE", "DIST", "GRID" on a mobile installation.
    QString AreaCode() const { return m_areaCode; }
    QStringList GeoAreaNames() const { return m_geoAreaNames; }

    // --- components
    TQvCustomConfigInfo &QvConfigInfo() const { return *m_configInfo; }
    TQvSQLDatabase &dbCFG() const { return *m_dbCFG; }
    TQvSQLDatabase &dbCAD() const { return *m_dbCAD; }
    TQvSQLDatabase &dbCADMain() const { return *m_dbCADMain; }
    TQvSQLDatabase &dbEmpMast() const { return *m_dbEmpMast; }
    TQvSQLDatabase &dbMCT_WEB() const { return *m_dbMCT_WEB; }
    TQvSQLDatabase &dbOffense() const { return *m_dbOffense; }
    TQvMSTable &tblCFGAGNCY() const { return *m_tblCFGAGNCY; }
    TQvMSQuery &tblCFGLOGO() const { return *m_tblCFGLOGO; }
    TQvMSQuery &qryCFGLOGOList() const { return *m_qryCFGLOGOList; }
    TQvMSTable &tblEmpMast() const { return *m_tblEmpMast; }
    TQvMSQuery &qryEmpMast() const { return *m_qryEmpMast; }
    TQvMSTable &tblCFGRACE() const { return *m_tblCFGRACE; }
    TQvMSTable &tblCFGGEND() const { return *m_tblCFGGEND; }
    TQvMSStoredProc &qvsp_GetNextNum() const { return *m_qvsp_GetNextNum; }

protected:
    // Runs qvsp_GetNextNum; a seam for the server's failures in tests.
    virtual void ExecGetNextNumber(TQvMSStoredProc &procedure);

private:
    void DataModuleCreate(const QString &configFileName);
    void createComponents();
    void readAreaValues();
    QString agencyFilterAbbreviation() const;
    void tblCFGAGNCYAfterScroll();

    std::unique_ptr<TQvCustomConfigInfo> m_configInfo;
    std::unique_ptr<TQvSQLDatabase> m_dbCFG;
    std::unique_ptr<TQvSQLDatabase> m_dbCAD;
    std::unique_ptr<TQvSQLDatabase> m_dbCADMain;
    std::unique_ptr<TQvSQLDatabase> m_dbEmpMast;
    std::unique_ptr<TQvSQLDatabase> m_dbMCT_WEB;
    std::unique_ptr<TQvSQLDatabase> m_dbOffense;

    std::unique_ptr<TQvMSTable> m_tblCFGAGNCY;
    std::unique_ptr<TQvMSQuery> m_tblCFGLOGO;
    std::unique_ptr<TQvMSQuery> m_qryCFGLOGOList;
    std::unique_ptr<TQvMSTable> m_tblEmpMast;
    std::unique_ptr<TQvMSQuery> m_qryEmpMast;
    std::unique_ptr<TQvMSTable> m_tblCFGRACE;
    std::unique_ptr<TQvMSTable> m_tblCFGGEND;
    std::unique_ptr<TQvMSTable> m_tblAREACODE;
    std::unique_ptr<TQvMSQuery> m_qryGeoAreaNames;
    std::unique_ptr<TQvMSStoredProc> m_qvsp_GetNextNum;
    std::unique_ptr<TQvMSQuery> m_qrySharedIni;
    std::unique_ptr<TQvMSQuery> m_qryUpdateSharedIni;
    std::unique_ptr<TQvMSQuery> m_qryInsertSharedIni;

    UserAgencyFunction m_currentUserAgency;
    QString m_applicationTitle;
    std::function<QDate()> m_today;
    QByteArray m_logo;
    int m_juvenileSuspectAge = 18;
    int m_juvenileVictimAge = 18;
    int m_juvenileGeneralAge = 18;
    QString m_employeeTableName;
    QString m_areaCode;
    QStringList m_geoAreaNames;
};

// The process-wide instance; created and freed by the start-up sequence.
extern TdtmMastCfg *dtmMastCfg;
