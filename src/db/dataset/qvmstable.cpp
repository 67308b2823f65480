#include "qvmstable.h"

#include "db/connection/qvsqldatabase.h"
#include "db/errors.h"


TQvMSTable::TQvMSTable(QObject *owner)
    : TQvDataSet(owner)
{
}

void TQvMSTable::setTableName(const QString &tableName)
{
    close();
    m_tableName = tableName;
    setUpdatingTable(tableName);
}

void TQvMSTable::setOrderFields(const QString &fields)
{
    if (fields == m_orderFields)
        return;
    m_orderFields = fields;
    if (active()) {
        close();
        open();
    }
}

jl::db::StatementHandle TQvMSTable::openCursor()
{
    if (m_tableName.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no table name").arg(displayName()));
    // Names come from code, never from user input.
    QString sql = QStringLiteral("SELECT * FROM [%1]").arg(m_tableName);
    QString order = m_orderFields;
    order.replace(QLatin1Char(';'), QLatin1Char(','));
    if (!order.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    TQvSQLDatabase &connection = requireConnection();
    return connection.run(connection.translate(sql), [](const QString &) {
        return QVariant();
    });
}
