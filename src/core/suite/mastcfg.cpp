#include "mastcfg.h"

#include "numberedit.h"
#include "suitemodule.h"

#include "core/ui/userinteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmsstoredproc.h"
#include "db/dataset/qvmstable.h"
#include "db/errors.h"
#include "db/routines/datasetroutines.h"
#include "db/routines/recordnumber.h"
#include "db/settings/inifile.h"
#include "db/settings/qvcustomconfiginfo.h"
#include "db/uniqueid.h"

#include <QCoreApplication>

TdtmMastCfg *dtmMastCfg = nullptr;

namespace {

const QString kNumberError = QStringLiteral("ERRORERRORERROR");
const QString kNoAgencyInfo = QStringLiteral("XXXX");

// Agency information items and the CFGAGNCY column each one reads.
struct AgencyItem
{
    const char *item;
    const char *column;
};

const AgencyItem kAgencyItems[] = {
    {"NAME", "ORG"},           {"ABBREV", "ORG_ABBREV"},  {"ORGCOUNTY", "ORG_COUNTY"},
    {"ORGSTATE", "ORG_STATE"}, {"ORG_STATEA", "ORG_STATEA"}, {"STATE", "ORG_STATEA"},
    {"BOSS", "ORG_HEAD"},      {"BOSS_TITLE", "ORG_TITLE"}, {"STREET", "ORG_ADD"},
    {"CITY", "ORG_CITY"},      {"ZIP", "ORG_ZIP"},        {"MSTREET", "ORG_MADD"},
    {"MCITY", "ORG_MCITY"},    {"MSTATE", "ORG_MSTATE"},  {"MZIP", "ORG_MZIP"},
    {"PHONE", "ORG_PHONE"},    {"ORI", "ORI"},            {"UNIQUEKEY", "UNIQUEKEY"},
    {"POPULATION", "Pop_Served"},
};

const char *agencyColumn(const QString &item)
{
    for (const AgencyItem &entry : kAgencyItems) {
        if (item.compare(QLatin1String(entry.item), Qt::CaseInsensitive) == 0)
            return entry.column;
    }
    return nullptr;
}

// New rows of every table and query of the module get a unique key.
void giveNewRowsAKey(TQvDataSet &dataSet)
{
    dataSet.OnNewRecord = [](TQvDataSet &ds) {
        if (TField *key = ds.findField(QStringLiteral("UNIQUEKEY")))
            key->setAsString(NewUniqueKey());
    };
}

template<typename T>
std::unique_ptr<T> makeDataSet(TQvSQLDatabase &db, const char *name)
{
    auto dataSet = std::make_unique<T>();
    dataSet->setObjectName(QLatin1String(name));
    dataSet->setConnection(&db);
    giveNewRowsAKey(*dataSet);
    return dataSet;
}

std::unique_ptr<TQvMSTable> makeTable(TQvSQLDatabase &db, const char *name, const char *table)
{
    auto dataSet = makeDataSet<TQvMSTable>(db, name);
    dataSet->setTableName(QLatin1String(table));
    return dataSet;
}

std::unique_ptr<TQvMSQuery> makeQuery(TQvSQLDatabase &db, const char *name, const QString &sql)
{
    auto dataSet = makeDataSet<TQvMSQuery>(db, name);
    dataSet->setSQLText(sql);
    return dataSet;
}

// Text to Boolean as the suite converts it: a number is true unless 0,
// otherwise "True" or "False" in any case.
bool textToBool(const QString &text)
{
    bool isNumber = false;
    const double number = text.trimmed().toDouble(&isNumber);
    if (isNumber)
        return number != 0;
    if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    throw EQvError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

} // namespace

TdtmMastCfg::TdtmMastCfg(std::unique_ptr<TQvCustomConfigInfo> configInfo, QObject *owner)
    : TdtmMastCfg(QString(), std::move(configInfo), owner)
{
}

TdtmMastCfg::TdtmMastCfg(const QString &configFileName,
                         std::unique_ptr<TQvCustomConfigInfo> configInfo, QObject *owner)
    : QObject(owner)
    , m_configInfo(jl::suite::configInfoOrDefault(std::move(configInfo)))
{
    setObjectName(QStringLiteral("dtmMastCfg"));
    createComponents();
    DataModuleCreate(configFileName);
}

TdtmMastCfg::~TdtmMastCfg()
{
    // Datasets go before the connections they run on.
    m_tblCFGAGNCY.reset();
    m_tblCFGLOGO.reset();
    m_qryCFGLOGOList.reset();
    m_tblEmpMast.reset();
    m_qryEmpMast.reset();
    m_tblCFGRACE.reset();
    m_tblCFGGEND.reset();
    m_tblAREACODE.reset();
    m_qryGeoAreaNames.reset();
    m_qvsp_GetNextNum.reset();
    m_qrySharedIni.reset();
    m_qryUpdateSharedIni.reset();
    m_qryInsertSharedIni.reset();
}

void TdtmMastCfg::createComponents()
{
    using jl::suite::makeConnection;
    const QString provider = QStringLiteral("SQLOLEDB.1");
    TQvCustomConfigInfo &config = *m_configInfo;
    m_dbCFG = makeConnection(QStringLiteral("dbCFG"), QStringLiteral("CFG"), config, provider);
    m_dbCAD = makeConnection(QStringLiteral("dbCAD"), QStringLiteral("CAD"), config, provider);
    m_dbCADMain = makeConnection(QStringLiteral("dbCADMain"), QStringLiteral("CAD"), config,
                                 provider);
    m_dbEmpMast = makeConnection(QStringLiteral("dbEmpMast"), QStringLiteral("EMPMAST"), config,
                                 provider);
    m_dbMCT_WEB = makeConnection(QStringLiteral("dbMCT_WEB"), QStringLiteral("MCT_WEB"), config,
                                 provider);
    m_dbOffense = makeConnection(QStringLiteral("dbOffense"), QStringLiteral("OFFENSE"), config,
                                 provider);

    TQvSQLDatabase &cfg = *m_dbCFG;
    m_tblCFGAGNCY = makeTable(cfg, "tblCFGAGNCY", "CFGAGNCY");
    m_tblCFGAGNCY->AfterScroll = [this](TQvDataSet &) { tblCFGAGNCYAfterScroll(); };
    m_tblCFGLOGO = makeQuery(
        cfg, "tblCFGLOGO",
        QStringLiteral("SELECT CFGLOGO.* FROM CFGLOGO LEFT JOIN CFGAGNCY "
                       "ON CFGLOGO.AGENCY = CFGAGNCY.UNIQUEKEY WHERE CFGAGNCY.[PRIMARY] = 1"));
    m_tblCFGLOGO->setUpdatingTable(QStringLiteral("CFGLOGO"));
    m_qryCFGLOGOList = makeQuery(
        cfg, "qryCFGLOGOList",
        QStringLiteral("SELECT * FROM CFGLOGO WHERE AGENCY = :CurrentAgency"));

    m_tblEmpMast = makeTable(*m_dbEmpMast, "tblEmpMast", "EMPMAST");
    m_tblEmpMast->AfterOpen = [](TQvDataSet &ds) {
        const std::pair<const char *, const char *> labels[] = {
            {"NAME", "Name"}, {"PERNO", "Personnel No"}, {"CALLNO", "CALL NO"}};
        for (const auto &[field, label] : labels) {
            if (TField *f = ds.findField(QLatin1String(field)))
                f->setDisplayLabel(QLatin1String(label));
        }
    };
    // CALLNOTRIM is computed by the statement: the dataset has no calculated fields.
    m_qryEmpMast = makeQuery(
        *m_dbEmpMast, "qryEmpMast",
        QStringLiteral("SELECT UNIQUEKEY, NAME, CALLNO, LTRIM(RTRIM(CALLNO)) AS CALLNOTRIM, "
                       "UNIT, PERNO, HIDE, LNAME, FNAME, MNAME, AGENCY, TITLE, ISAPPARATUS "
                       "FROM EMPMAST"));
    m_qryEmpMast->setUpdatingTable(QStringLiteral("EMPMAST"));
    m_qryEmpMast->setFieldType(QStringLiteral("CALLNOTRIM"), FieldType::Text);

    m_tblCFGRACE = makeTable(cfg, "tblCFGRACE", "CFGRACE");
    m_tblCFGGEND = makeTable(cfg, "tblCFGGEND", "CFGGEND");
    m_tblAREACODE = makeTable(cfg, "tblAREACODE", "AREACODE");
    m_qryGeoAreaNames = makeQuery(*m_dbCAD, "qryGeoAreaNames",
                                  QStringLiteral("SELECT * FROM vwqv_CfgGeoAreaNames"));
    m_qryGeoAreaNames->setReadOnly(true);

    m_qvsp_GetNextNum = std::make_unique<TQvMSStoredProc>();
    m_qvsp_GetNextNum->setObjectName(QStringLiteral("qvsp_GetNextNum"));
    m_qvsp_GetNextNum->setConnection(&cfg);
    m_qvsp_GetNextNum->setStoredProcName(QStringLiteral("qvsp_GetNextNumber;1"));
    TParams &params = m_qvsp_GetNextNum->params();
    params.add(QStringLiteral("RETURN_VALUE"), ParamDirection::Result);
    params.add(QStringLiteral("NumberType")).setSize(3);
    params.add(QStringLiteral("Agency")).setSize(4);
    params.add(QStringLiteral("ServerKey")).setSize(22);
    params.add(QStringLiteral("NextNumber"), ParamDirection::InputOutput).setSize(15);

    m_qrySharedIni = makeQuery(
        cfg, "qrySharedIni",
        QStringLiteral(
            "SELECT /* 000046-000000 */\n"
            "/* TdtmMastCfg.qrySharedIni to be used only by TdtmMastCfg.SharedIni functions */\n"
            "VariableValue FROM SHAREDINI\n"
            "WHERE VariableGroup = :VariableGroup AND VariableId = :VariableId"));
    m_qrySharedIni->setReadOnly(true);
    m_qryUpdateSharedIni = makeQuery(
        cfg, "qryUpdateSharedIni",
        QStringLiteral("UPDATE SHAREDINI SET VariableValue = :VariableValue "
                       "WHERE VariableGroup = :VariableGroup AND VariableId = :VariableId"));
    m_qryInsertSharedIni = makeQuery(
        cfg, "qryInsertSharedIni",
        QStringLiteral("INSERT INTO SHAREDINI (VariableGroup, VariableId, VariableValue, "
                       "UniqueKey) VALUES (:VariableGroup, :VariableId, :VariableValue, "
                       "qvadmin.dbo.fnqv_GetUniqueID(NEWID()))"));
}

void TdtmMastCfg::DataModuleCreate(const QString &configFileName)
{
    if (!configFileName.isEmpty()) {
        const auto ini = jl::settings::IniFile::load(configFileName);
        const QString user = ini.readString(QStringLiteral("SQL"), QStringLiteral("Username"), {});
        const QString password = ini.readString(QStringLiteral("SQL"),
                                                QStringLiteral("Password"), {});
        m_configInfo->setConnectionStringOverlay(
            QStringLiteral("Integrated Security=;User ID=") + user
            + QStringLiteral(";Password=") + password);
        for (TQvSQLDatabase *db : {m_dbCFG.get(), m_dbCAD.get(), m_dbCADMain.get(),
                                   m_dbEmpMast.get(), m_dbMCT_WEB.get(), m_dbOffense.get()})
            db->RefreshConnectString();
    }
    m_dbCFG->open();
    m_dbEmpMast->open();

    const QString ages = QStringLiteral("JuvenileAges");
    m_juvenileSuspectAge = SharedIniReadInteger(ages, QStringLiteral("S"), 18);
    m_juvenileVictimAge = SharedIniReadInteger(ages, QStringLiteral("V"), 18);
    m_juvenileGeneralAge = SharedIniReadInteger(ages, QStringLiteral("General"), 18);

    m_employeeTableName = m_tblEmpMast->tableName();
    SetTableOrderFields(*m_tblCFGAGNCY, QStringLiteral("[PRIMARY];ORG_ABBREV"));
    SetTableOrderFields(*m_tblEmpMast, QStringLiteral("CALLNO"));
    SetDataSetOrder({m_qryEmpMast.get()}, QStringLiteral("CALLNO"));

    readAreaValues();
}

void TdtmMastCfg::readAreaValues()
{
    if (m_configInfo->isMobile()) {
        m_geoAreaNames = {QStringLiteral("ZONE"), QStringLiteral("DIST"), QStringLiteral("GRID")};
        return;
    }
    m_tblAREACODE->open();
    if (!m_tblAREACODE->isEmpty())
        m_areaCode = m_tblAREACODE->fieldByName(QStringLiteral("AREACODE")).asString();
    m_tblAREACODE->close();

    m_qryGeoAreaNames->open();
    m_geoAreaNames.clear();
    if (!m_qryGeoAreaNames->isEmpty()) {
        for (const char *name : {"GEO_PRIMARY_NAME", "GEO_LAW_SUB1_NAME", "GEO_LAW_SUB2_NAME",
                                 "GEO_LAW_SUB3_NAME", "GEO_FIRE_SUB1_NAME", "GEO_FIRE_SUB2_NAME",
                                 "GEO_FIRE_SUB3_NAME", "GEO_EMS_SUB1_NAME", "GEO_EMS_SUB2_NAME",
                                 "GEO_EMS_SUB3_NAME"})
            m_geoAreaNames << m_qryGeoAreaNames->fieldByName(QLatin1String(name)).asString();
    }
    m_qryGeoAreaNames->close();
}

void TdtmMastCfg::setCurrentUserAgency(UserAgencyFunction function)
{
    m_currentUserAgency = std::move(function);
}

QString TdtmMastCfg::applicationTitle() const
{
    return m_applicationTitle.isEmpty() ? QCoreApplication::applicationName()
                                        : m_applicationTitle;
}

// --- agency

QString TdtmMastCfg::agencyFilterAbbreviation() const
{
    if (m_configInfo->isMobile()) {
        // A mobile unit serves the agency its settings file names, whoever logs in.
        const auto ini = jl::settings::IniFile::load(m_configInfo->tessarynIni());
        return ini.readString(QStringLiteral("USER_DATA"), QStringLiteral("Agency"), {});
    }
    return m_currentUserAgency ? m_currentUserAgency() : QString();
}

void TdtmMastCfg::tblCFGAGNCYAfterScroll()
{
    TQvMSTable &agencies = *m_tblCFGAGNCY;
    const QString key = agencies.isEmpty()
                            ? QString()
                            : agencies.fieldByName(QStringLiteral("UNIQUEKEY")).asString();
    OpenWithParams({m_qryCFGLOGOList.get()}, QStringLiteral("CurrentAgency"), key);
}

QString TdtmMastCfg::GetAgencyInfo(const QString &item)
{
    QString answer = kNoAgencyInfo;
    TQvMSTable &agencies = *m_tblCFGAGNCY;
    try {
        if (agencies.active())
            agencies.refresh();
        else
            agencies.open();
        const QString abbreviation = agencyFilterAbbreviation().trimmed();
        if (abbreviation.isEmpty()) {
            agencies.setFilter([](TQvDataSet &ds) {
                return ds.fieldByName(QStringLiteral("PRIMARY")).asBoolean();
            });
        } else {
            agencies.setFilter([abbreviation](TQvDataSet &ds) {
                return ds.fieldByName(QStringLiteral("ORG_ABBREV")).asString().trimmed()
                           .compare(abbreviation, Qt::CaseInsensitive) == 0;
            });
        }
        agencies.setFiltered(true);
        agencies.first();
        const char *column = agencyColumn(item.trimmed());
        if (!agencies.isEmpty() && column)
            answer = agencies.fieldByName(QLatin1String(column)).asString();
        agencies.setFiltered(false);
        agencies.setFilter(nullptr);
    } catch (const std::exception &) {
        agencies.setFiltered(false);
        agencies.setFilter(nullptr);
        return kNoAgencyInfo;
    }
    return answer;
}

const QByteArray &TdtmMastCfg::GetLogoAsJpeg()
{
    if (!m_logo.isEmpty())
        return m_logo;
    TQvMSQuery &logo = *m_tblCFGLOGO;
    const bool wasOpen = logo.active();
    if (!wasOpen)
        logo.open();
    logo.first();
    if (!logo.isEmpty()) {
        const TField &picture = logo.fieldByName(QStringLiteral("AgencyLogo"));
        if (!picture.isNull())
            m_logo = picture.asBytes();
    }
    if (!wasOpen)
        logo.close();
    return m_logo;
}

QString TdtmMastCfg::GetEmployeeDivision(const QString &sPerno)
{
    const QString key = QueryValue(*m_dbEmpMast,
                                   QStringLiteral("SELECT DIVISION FROM EMPMAST (READUNCOMMITTED) "
                                                  "WHERE PERNO = :PERNO"),
                                   {sPerno}).toString();
    if (key.isEmpty())
        return QString();
    return QueryValue(*m_dbCFG,
                      QStringLiteral("SELECT DIVISION FROM CFGDivisions (READUNCOMMITTED) "
                                     "WHERE UNIQUEKEY = :DIVISIONFOREIGNKEY"),
                      {key}).toString();
}

// --- record numbers

void TdtmMastCfg::ExecGetNextNumber(TQvMSStoredProc &procedure)
{
    procedure.ExecProc();
}

QString TdtmMastCfg::GetNextNumber(const QString &sWhatType, const QString &sAgency)
{
    try {
        const QString agency = sAgency.isEmpty() ? GetAgencyInfo(QStringLiteral("ABBREV"))
                                                 : sAgency;
        const QString serverKey = m_configInfo->serverKey();
        TQvMSStoredProc &proc = *m_qvsp_GetNextNum;
        proc.paramByName(QStringLiteral("RETURN_VALUE")).clear();
        proc.paramByName(QStringLiteral("NumberType")).setAsString(sWhatType);
        proc.paramByName(QStringLiteral("Agency")).setAsString(agency);
        proc.paramByName(QStringLiteral("ServerKey")).setAsString(serverKey);
        proc.paramByName(QStringLiteral("NextNumber")).clear();
        ExecGetNextNumber(proc);
        const int code = proc.paramByName(QStringLiteral("RETURN_VALUE")).asInteger();
        const QString next = proc.paramByName(QStringLiteral("NextNumber")).asString();
        if (code != 0) {
            const QStringList lines = {
                QStringLiteral("Could not obtain next number for ") + applicationTitle()
                    + QStringLiteral(".  "),
                QStringLiteral("Please contact your administrator with the following "
                               "information:  "),
                QStringLiteral("Error returned by qvsp_GetNextNumber.  "),
                QStringLiteral("Code: ") + QString::number(code),
                QStringLiteral("Description: ") + next,
                QStringLiteral("Number Type: ") + sWhatType,
                QStringLiteral("Agency: ") + agency,
                QStringLiteral("Server Key: ") + serverKey,
            };
            userInteraction().error(lines.join(QStringLiteral("\r\n")));
            return kNumberError;
        }
        return next.trimmed();
    } catch (const std::exception &) {
        // No connection or no procedure: callers treat the marker as failure.
        return kNumberError;
    }
}

QString TdtmMastCfg::GetServerKey(const QString &AAgencyAbbrev)
{
    if (AAgencyAbbrev.isEmpty()) {
        const QString primary =
            QStringLiteral("SELECT TOP 1 ServerKey FROM CfgAgncy WHERE [Primary] = 1");
        return QueryValue(*m_dbCFG, primary).toString();
    }
    const QVariant key = QueryValue(
        *m_dbCFG,
        QStringLiteral("SELECT TOP 1 ServerKey FROM CfgAgncy WHERE Org_Abbrev = :AgencyAbbrev"),
        {AAgencyAbbrev});
    if (key.isNull())
        throw EQvError(QStringLiteral("Agency '%1' does not exist in table CfgAgncy.")
                           .arg(AAgencyAbbrev));
    return key.toString();
}

QString TdtmMastCfg::NumberPrefix(const QString &type)
{
    const QDate today = m_today ? m_today() : QDate::currentDate();
    return GetAgencyInfo(QStringLiteral("ABBREV")).trimmed()
           + QStringLiteral("%1").arg(today.year() % 100, 2, 10, QLatin1Char('0'))
           + type.toUpper().trimmed();
}

void TdtmMastCfg::PrepareNumberEdit(TNumberEdit &edit, const QString &type)
{
    if (edit.text().isEmpty())
        edit.setText(NumberPrefix(type));
    const QString text = edit.text();
    const int start = RecordNumberSequenceStart(text);
    if (start > 0)
        edit.setSelection(start - 1, 6);
    else
        edit.setCursorPosition(int(text.size()));
}

void TdtmMastCfg::NormalizeNumberEdit(TNumberEdit &edit)
{
    if (edit.text().isEmpty())
        return;
    const QString normalized = NormalizeRecordNumber(edit.text());
    edit.setText(normalized);
    // Only an all-digit sequence can read as 0: A00012 is a number to keep.
    bool isInteger = false;
    const int sequence = RecordNumberSequence(normalized).toInt(&isInteger);
    if (IsRecordNumber(normalized) && isInteger && sequence == 0)
        edit.setText(QString());
}

// --- shared settings

QString TdtmMastCfg::SharedIniReadString(const QString &ASection, const QString &AIdent,
                                         const QString &ADefault)
{
    TQvMSQuery &query = *m_qrySharedIni;
    query.close();
    query.paramByName(QStringLiteral("VariableGroup")).setAsString(ASection);
    query.paramByName(QStringLiteral("VariableId")).setAsString(AIdent);
    query.open();
    const QString value = query.isEmpty()
                              ? ADefault
                              : query.fieldByName(QStringLiteral("VariableValue")).asString();
    query.close();
    return value;
}

int TdtmMastCfg::SharedIniReadInteger(const QString &ASection, const QString &AIdent,
                                      int ADefault)
{
    bool ok = false;
    const int value = SharedIniReadString(ASection, AIdent, QString::number(ADefault))
                          .trimmed().toInt(&ok, 10);
    return ok ? value : ADefault;
}

bool TdtmMastCfg::SharedIniReadBool(const QString &ASection, const QString &AIdent,
                                    bool ADefault)
{
    return textToBool(SharedIniReadString(ASection, AIdent,
                                          ADefault ? QStringLiteral("-1") : QStringLiteral("0")));
}

bool TdtmMastCfg::SharedIniCheckIfExist(const QString &ASection, const QString &AIdent)
{
    TQvMSQuery &query = *m_qrySharedIni;
    query.close();
    query.paramByName(QStringLiteral("VariableGroup")).setAsString(ASection);
    query.paramByName(QStringLiteral("VariableId")).setAsString(AIdent);
    query.open();
    const bool exists = !query.isEmpty();
    query.close();
    return exists;
}

void TdtmMastCfg::SharedIniWriteString(const QString &ASection, const QString &AIdent,
                                       const QString &AValue)
{
    try {
        TQvMSQuery &query = SharedIniCheckIfExist(ASection, AIdent) ? *m_qryUpdateSharedIni
                                                                     : *m_qryInsertSharedIni;
        query.paramByName(QStringLiteral("VariableGroup")).setAsString(ASection);
        query.paramByName(QStringLiteral("VariableId")).setAsString(AIdent);
        query.paramByName(QStringLiteral("VariableValue")).setValue(QVariant(AValue));
        query.execSQL();
    } catch (const std::exception &e) {
        jl::suite::showError(e, QStringLiteral(" / Procedure : TdtmMastCfg.SharedIniWriteString"));
    }
}
