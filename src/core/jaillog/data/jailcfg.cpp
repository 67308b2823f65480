#include "jailcfg.h"
#include "startupguard.h"

#include "core/ui/userinteraction.h"
#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmstable.h"
#include "db/errors.h"
#include "db/routines/datasetroutines.h"
#include "db/settings/qvconfiginfo.h"
#include "db/settings/settingspaths.h"
#include "db/uniqueid.h"

#include <QCoreApplication>

TdtmJAILCFG *dtmJAILCFG = nullptr;

namespace {

const QString kSystemSection = QStringLiteral("SYSTEM");
const QString kConsulateField = QStringLiteral("ConsulateNotificationLogCode");

std::unique_ptr<TQvSQLDatabase> makeConnection(const char *name, const QString &programId,
                                               TQvCustomConfigInfo &configInfo)
{
    auto db = std::make_unique<TQvSQLDatabase>();
    db->setObjectName(QLatin1String(name));
    db->options().Provider = QStringLiteral("SQLOLEDB.1");
    db->setLoginPrompt(false);
    db->setQvConfigInfo(&configInfo);
    db->setProgramName(programId);
    return db;
}

// Every dataset of the module keys its new rows at once.
void giveNewRowsAKey(TQvDataSet &dataSet)
{
    dataSet.OnNewRecord = [](TQvDataSet &d) {
        if (TField *key = d.findField(QStringLiteral("UNIQUEKEY")))
            key->setAsString(NewUniqueKey());
    };
}

void labelAfterOpen(TQvDataSet &dataSet, QList<std::pair<QString, QString>> labels)
{
    dataSet.AfterOpen = [labels = std::move(labels)](TQvDataSet &d) {
        for (const auto &[field, label] : labels) {
            if (TField *f = d.findField(field))
                f->setDisplayLabel(label);
        }
    };
}

void quitEventLoop()
{
    // Queued, so that it also ends a program whose event loop has not started yet.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace

TdtmJAILCFG::TdtmJAILCFG(std::unique_ptr<TQvCustomConfigInfo> configInfo,
                         TdtmJAILCFGServices services, QObject *owner)
    : QObject(owner)
    , m_configInfo(configInfo ? std::move(configInfo) : std::make_unique<TQvConfigInfo>())
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("dtmJAILCFG"));
    if (!m_services.terminateApplication)
        m_services.terminateApplication = quitEventLoop;

    m_dbJail = makeConnection("dbJail", QStringLiteral("JAIL"), *m_configInfo);
    m_dbCFG = makeConnection("dbCFG", QStringLiteral("CFG"), *m_configInfo);

    m_tblCFGFACI = std::make_unique<TQvMSTable>();
    m_tblCFGFACI->setObjectName(QStringLiteral("tblCFGFACI"));
    m_tblCFGFACI->setConnection(m_dbJail.get());
    m_tblCFGFACI->setTableName(QStringLiteral("CFGFACI"));
    giveNewRowsAKey(*m_tblCFGFACI);
    labelAfterOpen(*m_tblCFGFACI, {{QStringLiteral("FACILITYID"), QStringLiteral("Facility")},
                                   {QStringLiteral("FACILITYDESC"),
                                    QStringLiteral("Facility Description")}});
    m_tblCFGFACI->AfterScroll = [this](TQvDataSet &) { tblCFGFACIAfterScroll(); };

    m_qryDorm = std::make_unique<TQvMSQuery>();
    m_qryDorm->setObjectName(QStringLiteral("qryDorm"));
    m_qryDorm->setConnection(m_dbJail.get());
    m_qryDorm->setSQL({QStringLiteral("SELECT DORMCODE, FACILITYID, DORMDESC, UNIQUEKEY"),
                       QStringLiteral("FROM CFGDORMS (READUNCOMMITTED)"),
                       QStringLiteral("WHERE FACILITYID = :FACILITYID"),
                       QStringLiteral("ORDER BY DORMCODE")});
    giveNewRowsAKey(*m_qryDorm);

    m_tblCFGLOGCODE = std::make_unique<TQvMSTable>();
    m_tblCFGLOGCODE->setObjectName(QStringLiteral("tblCFGLOGCODE"));
    m_tblCFGLOGCODE->setConnection(m_dbJail.get());
    m_tblCFGLOGCODE->setTableName(QStringLiteral("CFGLOG"));
    labelAfterOpen(*m_tblCFGLOGCODE, {{QStringLiteral("CODEDESC"), QStringLiteral("CODE DESC")}});
    watchConsulateFlag();

    m_qryCfgConditionAttitude = std::make_unique<TQvMSQuery>();
    m_qryCfgConditionAttitude->setObjectName(QStringLiteral("qryCfgConditionAttitude"));
    m_qryCfgConditionAttitude->setConnection(m_dbJail.get());
    m_qryCfgConditionAttitude->setSQL(
        {QStringLiteral("SELECT Description, UniqueKey"),
         QStringLiteral("FROM CfgConditionAttitude (READUNCOMMITTED)"),
         QStringLiteral("ORDER BY Description")});
    m_qryCfgConditionAttitude->setPageSize(1);
    giveNewRowsAKey(*m_qryCfgConditionAttitude);

    if (m_services.designConnected)
        m_dbJail->open();
    DataModuleCreate();
}

TdtmJAILCFG::~TdtmJAILCFG()
{
    // The datasets go before the connection they run on.
    m_qryCfgConditionAttitude.reset();
    m_tblCFGLOGCODE.reset();
    m_qryDorm.reset();
    m_tblCFGFACI.reset();
    m_dbCFG.reset();
    m_dbJail.reset();
}

void TdtmJAILCFG::DataModuleCreate()
{
    try {
        m_buildWithDBConnected = m_dbJail->connected() || m_dbCFG->connected();
        readJailSettings();
        SetTableOrderFields(*m_tblCFGFACI, QStringLiteral("FACILITYID"));
        SetTableOrderFields(*m_tblCFGLOGCODE, QStringLiteral("LOGCODE"));
    } catch (const std::exception &error) {
        userInteraction().error(errorMessage(error)
                                + QStringLiteral("\tOn: TdtmJAILCFG.DataModuleCreate"));
    }
}

void TdtmJAILCFG::readJailSettings()
{
    using namespace jl::settings;
    const QString settingsFile = m_configInfo->tessarynIni();
    if (settingsFile.isEmpty())
        return;
    const auto probe = m_services.fileSystem ? m_services.fileSystem : FileSystemProbe::real();
    const QString path = resolveFile(
        *probe, absoluteCleanPath(joinPath(folderPart(settingsFile),
                                           QStringLiteral("JAILCONFIG.ini")),
                                  probe->currentFolder()));
    if (path.isEmpty())
        return;  // the site keeps the workstation's formats
    m_jailCfgIni = IniFile::load(path, *probe);
    m_shortDateFormat = m_jailCfgIni->readString(kSystemSection,
                                                 QStringLiteral("QVShortDateFormat"), {});
    m_longDateFormat = m_jailCfgIni->readString(kSystemSection,
                                                QStringLiteral("QVLongDateFormat"), {});
    m_shortTimeFormat = m_jailCfgIni->readString(kSystemSection,
                                                 QStringLiteral("QVShortTimeFormat"), {});
    m_longTimeFormat = m_jailCfgIni->readString(kSystemSection,
                                                QStringLiteral("QVLongTimeFormat"), {});
    applySiteFormats();
}

void TdtmJAILCFG::applySiteFormats()
{
    TDateTimeFormats &formats = m_services.formats ? *m_services.formats : dateTimeFormats();
    formats.applySiteFormats(
        {m_shortDateFormat, m_longDateFormat, m_shortTimeFormat, m_longTimeFormat});
}

void TdtmJAILCFG::tblCFGFACIAfterScroll()
{
    if (m_buildWithDBConnected)
        RefuseDesignTimeConnection(m_services.terminateApplication);
}

void TdtmJAILCFG::watchConsulateFlag()
{
    TQvMSTable &table = *m_tblCFGLOGCODE;
    const auto remember = [this](TQvDataSet &d) {
        const TField *flag = d.findField(kConsulateField);
        m_consulateSeen = flag ? flag->value() : QVariant();
    };
    table.AfterEdit = remember;
    // Runs before the new row gets its key, so the key's change is no flag change.
    table.OnNewRecord = [remember](TQvDataSet &d) {
        remember(d);
        if (TField *key = d.findField(QStringLiteral("UNIQUEKEY")))
            key->setAsString(NewUniqueKey());
    };
    // A field change shows as a change of the edited row; the flag's own value
    // tells whether it was the flag.
    connect(&table, &TQvDataSet::rowChanged, this, [this, &table](int) {
        if (table.state() != DataSetState::Edit && table.state() != DataSetState::Insert)
            return;
        const TField *flag = table.findField(kConsulateField);
        if (!flag || flag->value() == m_consulateSeen)
            return;
        m_consulateSeen = flag->value();
        tblCFGLOGCODEConsulateNotificationLogCodeChange();
    });
}

void TdtmJAILCFG::tblCFGLOGCODEConsulateNotificationLogCodeChange()
{
    try {
        if (!m_tblCFGLOGCODE->fieldByName(kConsulateField).asBoolean())
            return;
        auto holders = m_dbJail->CreateDataSet();
        holders->setSQLText(QStringLiteral("SELECT LogCode, ConsulateNotificationLogCode "
                                           "FROM CFGLog (READUNCOMMITTED)  WHERE "
                                           "ConsulateNotificationLogCode = 1"));
        holders->open();
        if (holders->isEmpty())
            return;
        userInteraction().error(
            QStringLiteral("There can only be one Consulate Notification Log Code"));
        m_tblCFGLOGCODE->cancel();
    } catch (const std::exception &error) {
        userInteraction().error(
            errorMessage(error)
            + QStringLiteral(": Error On : function "
                             "TdtmJAILCFG.tblCFGLOGCODEConsulateNotificationLogCodeChange"));
    }
}

void TdtmJAILCFG::OpenDorms(const QString &facilityId)
{
    OpenWithParams({m_qryDorm.get()}, QStringLiteral("FACILITYID"), facilityId);
}

void TdtmJAILCFG::FilterLogCodes(TLogCodeLog log)
{
    m_tblCFGLOGCODE->setFilter([log](TQvDataSet &d) {
        return LogCodeUsableIn(d.fieldByName(QStringLiteral("LogTypeUse")).asString(), log);
    });
    m_tblCFGLOGCODE->setFiltered(true);
}

void TdtmJAILCFG::ClearLogCodeFilter()
{
    m_tblCFGLOGCODE->setFiltered(false);
}

bool TdtmJAILCFG::LocateLogCode(const QString &logCode)
{
    return m_tblCFGLOGCODE->locate(QStringLiteral("LOGCODE"), logCode);
}

TAutomaticAdjustment TdtmJAILCFG::CurrentLogCodeAdjustment() const
{
    const TQvMSTable &table = *m_tblCFGLOGCODE;
    if (!table.active() || table.isEmpty())
        return adjNone;
    return AutomaticAdjustmentFromType(
        table.fieldByName(QStringLiteral("AutomaticCountAdjustmentType")).value());
}
