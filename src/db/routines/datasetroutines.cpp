#include "datasetroutines.h"

#include "db/connection/qvsqldatabase.h"
#include "db/dataset/qvmsquery.h"
#include "db/dataset/qvmstable.h"
#include "db/errors.h"
#include "db/waitcursor.h"

namespace {

QStringList splitNames(QString names)
{
    names.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList list;
    for (const QString &n : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!n.trimmed().isEmpty())
            list << n.trimmed();
    }
    return list;
}

QString normalizedOrder(QString order)
{
    order.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).remove(QLatin1Char('\n'))
        .remove(QLatin1Char('\r'));
    return order.toUpper().trimmed();
}

} // namespace

void OpenWithParams(std::initializer_list<TQvCustomMSQuery *> dataSets, const QString &paramNames,
                    const QVariantList &values)
{
    WaitCursor wait;
    const QStringList names = splitNames(paramNames);
    for (TQvCustomMSQuery *dataSet : dataSets) {
        try {
            dataSet->close();
            for (int i = 0; i < names.size(); ++i)
                dataSet->paramByName(names[i]).setValue(values.value(i));
            dataSet->open();
        } catch (EQvError &e) {
            e.setMessage(e.message() + QStringLiteral("\nDataSet: ") + dataSet->objectName());
            throw;
        }
    }
}

void OpenWithParams(std::initializer_list<TQvCustomMSQuery *> dataSets, const QString &paramNames,
                    const QVariant &value)
{
    const QStringList names = splitNames(paramNames);
    if (names.size() > 1 && value.canConvert<QVariantList>()
        && value.metaType().id() == QMetaType::QVariantList) {
        OpenWithParams(dataSets, paramNames, value.toList());
        return;
    }
    OpenWithParams(dataSets, paramNames, QVariantList{value});
}

QVariant QueryValue(TQvSQLDatabase &connection, const QString &statement,
                    const QVariantList &values)
{
    auto query = connection.CreateDataSet();
    query->setReadOnly(true);
    query->setSQLText(statement);
    const int n = qMin(query->params().count(), int(values.size()));
    for (int i = 0; i < n; ++i)
        query->params()[i].setValue(values[i]);
    query->open();
    if (query->fieldCount() == 0 || query->isEmpty())
        return QVariant();
    return query->fields(0).value();
}

void RefreshKeepingRow(TQvCustomMSQuery &query, const QString &newStatement)
{
    WaitCursor wait;
    QVariant key;
    bool haveKey = false;
    if (query.active()) {
        if (TField *field = query.findField(QStringLiteral("UniqueKey"))) {
            key = field->value();
            haveKey = !query.isEmpty();
        }
    }
    const bool wasOpen = query.active();
    query.close();
    if (!newStatement.isEmpty())
        query.setSQLText(newStatement);
    if (!wasOpen)
        return;
    query.open();
    if (haveKey)
        query.locate(QStringLiteral("UniqueKey"), key);
}

QString GetDataSetOrder(const TQvCustomMSQuery &query)
{
    return query.orderBy().trimmed();
}

void SetDataSetOrder(std::initializer_list<TQvCustomMSQuery *> dataSets, const QString &orderList)
{
    for (TQvCustomMSQuery *dataSet : dataSets) {
        if (normalizedOrder(GetDataSetOrder(*dataSet)) == normalizedOrder(orderList))
            continue;
        dataSet->setOrderBy(orderList);
    }
}

void SetTableOrderFields(TQvMSTable &table, const QString &fieldNames)
{
    table.setOrderFields(fieldNames);
}
