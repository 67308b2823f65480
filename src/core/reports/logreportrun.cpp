/*
 * Copies field names and row values into plain variant lists, detached from the dataset, and keeps
 * an upper-case name index so that lookups by field name ignore case.
 */
#include "logreportrun.h"

#include "db/dataset/field.h"
#include "db/dataset/qvdataset.h"

ReportTable::ReportTable(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields))
    , m_rows(std::move(rows))
{
    // QHash::insert replaces an existing key, so when two field names match without regard to
    // case, column() returns the index of the later one.
    for (int i = 0; i < m_fields.size(); ++i)
        m_columns.insert(m_fields.at(i).toUpper(), i);
}

ReportTable ReportTable::fromDataSet(TQvDataSet &dataSet)
{
    ReportTable table(dataSet.fieldNames(), {});
    const int count = dataSet.fieldCount();
    for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(dataSet.fields(i).value());
        table.m_rows.append(std::move(row));
    }
    return table;
}

int ReportTable::column(const QString &field) const
{
    return m_columns.value(field.toUpper(), -1);
}

QVariant ReportTable::value(int row, const QString &field) const
{
    const int c = column(field);
    return c < 0 ? QVariant() : m_rows.at(row).value(c);
}
