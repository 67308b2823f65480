#include "sharedini.h"

#include "suitemodule.h"

#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/errors.h"
#include "db/settings/qvcustomconfiginfo.h"

TdtmSharedINI *dtmSharedINI = nullptr;

namespace {

const QString kGetTag = QStringLiteral(" / Procedure : TdtmSharedINI.GetStringValue");
const QString kWriteTag = QStringLiteral(" / Procedure : TdtmSharedINI.WriteVariableValue");
const QString kExistTag = QStringLiteral(" / Procedure : TdtmSharedINI.CheckIfExist");

std::unique_ptr<TQvMSQuery> makeQuery(TQvSQLDatabase &db, const char *name, const QString &sql)
{
    auto query = std::make_unique<TQvMSQuery>();
    query->setObjectName(QLatin1String(name));
    query->setConnection(&db);
    query->setSQLText(sql);
    return query;
}

void setKey(TQvMSQuery &query, const QString &group, const QString &id)
{
    query.paramByName(QStringLiteral("VariableGroup")).setAsString(group);
    query.paramByName(QStringLiteral("VariableId")).setAsString(id);
}

} // namespace

TdtmSharedINI::TdtmSharedINI(std::unique_ptr<TQvCustomConfigInfo> configInfo, QObject *owner)
    : QObject(owner)
    , m_configInfo(jl::suite::configInfoOrDefault(std::move(configInfo)))
{
    setObjectName(QStringLiteral("dtmSharedINI"));
    m_dbCFG = jl::suite::makeConnection(QStringLiteral("dbCFG"), QStringLiteral("CFG"),
                                        *m_configInfo, QStringLiteral("SQLNCLI.1"));
    TQvSQLDatabase &db = *m_dbCFG;
    qryGetVariableValue = makeQuery(
        db, "qryGetVariableValue",
        QStringLiteral("Select [VariableGroup], [VariableId], [VariableValue], [UNIQUEKEY] "
                       "from SharedINI where VariableGroup = :VariableGroup and "
                       "VariableId = :VariableId"));
    qryCountVariableId = makeQuery(
        db, "qryCountVariableId",
        QStringLiteral("SELECT COUNT(VariableId) AS VariableCount FROM SharedINI "
                       "WHERE VariableGroup = :VariableGroup AND VariableId = :VariableId"));
    qryInsertVariableValue = makeQuery(
        db, "qryInsertVariableValue",
        QStringLiteral("INSERT INTO SharedINI (VariableGroup, VariableId, VariableValue, "
                       "UniqueKey) VALUES (:VariableGroup, :VariableId, :VariableValue, "
                       "qvadmin.dbo.fnqv_GetUniqueID(NEWID()))"));
    qryUpdateVariableValue = makeQuery(
        db, "qryUpdateVariableValue",
        QStringLiteral("UPDATE SharedINI SET VariableGroup = :VariableGroup, "
                       "VariableId = :VariableId, VariableValue = :VariableValue "
                       "WHERE VariableGroup = :VariableGroup AND VariableId = :VariableId"));
    m_dbCFG->open();
}

TdtmSharedINI::~TdtmSharedINI()
{
    // The queries go before the connection they run on.
    qryGetVariableValue.reset();
    qryCountVariableId.reset();
    qryInsertVariableValue.reset();
    qryUpdateVariableValue.reset();
    m_dbCFG.reset();
}

bool TdtmSharedINI::readValue(const QString &VariableGroup, const QString &VariableId,
                              std::optional<QString> &value)
{
    TQvMSQuery &query = *qryGetVariableValue;
    value.reset();
    try {
        query.close();
        setKey(query, VariableGroup, VariableId);
        query.open();
        if (!query.isEmpty())
            value = query.fieldByName(QStringLiteral("VariableValue")).asString();
        query.close();
        return true;
    } catch (const std::exception &e) {
        query.close();
        jl::suite::showError(e, kGetTag);
        return false;
    }
}

QString TdtmSharedINI::GetStringValue(const QString &VariableGroup, const QString &VariableId,
                                      const QString &DefaultValue)
{
    std::optional<QString> value;
    if (!readValue(VariableGroup, VariableId, value))
        return QString();  // the result was never set
    return value.value_or(DefaultValue);
}

bool TdtmSharedINI::GetBooleanValue(const QString &VariableGroup, const QString &VariableId,
                                    bool DefaultValue)
{
    std::optional<QString> value;
    readValue(VariableGroup, VariableId, value);
    const QString text = value.value_or(QString()).trimmed();
    if (text == QLatin1String("0")
        || text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    if (text == QLatin1String("1")
        || text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    return DefaultValue;
}

int TdtmSharedINI::GetIntegerValue(const QString &VariableGroup, const QString &VariableId,
                                   int DefaultValue)
{
    std::optional<QString> value;
    readValue(VariableGroup, VariableId, value);
    bool ok = false;
    const int number = value.value_or(QString()).trimmed().toInt(&ok, 10);
    return ok ? number : DefaultValue;
}

void TdtmSharedINI::WriteStringValue(const QString &VariableGroup, const QString &VariableId,
                                     const QString &VariableValue)
{
    WriteVariableValue(VariableGroup, VariableId, VariableValue);
}

void TdtmSharedINI::WriteIntegerValue(const QString &VariableGroup, const QString &VariableId,
                                      int VariableValue)
{
    WriteVariableValue(VariableGroup, VariableId, QString::number(VariableValue));
}

void TdtmSharedINI::WriteBooleanValue(const QString &VariableGroup, const QString &VariableId,
                                      bool VariableValue)
{
    WriteVariableValue(VariableGroup, VariableId,
                       VariableValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void TdtmSharedINI::WriteBooleanValueAsText(const QString &VariableGroup,
                                            const QString &VariableId, bool VariableValue)
{
    WriteVariableValue(VariableGroup, VariableId,
                       VariableValue ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void TdtmSharedINI::WriteVariableValue(const QString &VariableGroup, const QString &VariableId,
                                       const QString &VariableValue)
{
    const bool exists = CheckIfExist(VariableGroup, VariableId);
    TQvMSQuery &query = exists ? *qryUpdateVariableValue : *qryInsertVariableValue;
    try {
        setKey(query, VariableGroup, VariableId);
        query.paramByName(QStringLiteral("VariableValue")).setValue(QVariant(VariableValue));
        query.execSQL();
    } catch (const std::exception &e) {
        jl::suite::showError(e, kWriteTag);
    }
}

bool TdtmSharedINI::CheckIfExist(const QString &VariableGroup, const QString &VariableId)
{
    TQvMSQuery &query = *qryCountVariableId;
    try {
        query.close();
        setKey(query, VariableGroup, VariableId);
        query.open();
        const bool exists = !query.isEmpty()
                            && query.fieldByName(QStringLiteral("VariableCount")).asInteger() > 0;
        query.close();
        return exists;
    } catch (const std::exception &e) {
        query.close();
        jl::suite::showError(e, kExistTag);
        return true;
    }
}
