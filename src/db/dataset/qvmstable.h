#pragma once

#include "qvdataset.h"

// A dataset over one whole table, ordered by its order fields.
class TQvMSTable : public TQvDataSet
{
    Q_OBJECT

public:
    explicit TQvMSTable(QObject *owner = nullptr);

    QString tableName() const { return m_tableName; }
    void setTableName(const QString &tableName);
    QString orderFields() const { return m_orderFields; }
    // Reopens an open table in the new order.
    void setOrderFields(const QString &fields);

protected:
    jl::db::StatementHandle openCursor() override;
    QString statementForUpdateTable() const override { return m_tableName; }

private:
    QString m_tableName;
    QString m_orderFields;
};
