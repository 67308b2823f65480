#pragma once

#include "db/schema/schemadef.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class TQvDataSet;

using FieldType = jl::schema::ColumnType;

// A typed column of a dataset's current row.
class TField
{
public:
    TField(TQvDataSet *dataSet, int index, const QString &name, FieldType type, int size)
        : m_dataSet(dataSet), m_index(index), m_name(name), m_type(type), m_size(size) {}

    const QString &fieldName() const { return m_name; }
    int index() const { return m_index; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; }
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    QVariant value() const;
    QVariant oldValue() const;
    bool isNull() const { return value().isNull(); }

    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Setters need the dataset in edit or insert state.
    void setValue(const QVariant &value);
    void setAsString(const QString &value);
    void setAsInteger(int value) { setValue(value); }
    void setAsFloat(double value) { setValue(value); }
    void setAsBoolean(bool value) { setValue(value); }
    void setAsDateTime(const QDateTime &value) { setValue(value); }
    void setAsBytes(const QByteArray &value) { setValue(value); }
    void clear() { setValue(QVariant()); }

    // The value in this field's type, converted from what a caller gives.
    QVariant coerce(const QVariant &value) const;

private:
    friend class TQvDataSet;
    void setType(FieldType type) { m_type = type; }

    TQvDataSet *m_dataSet;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    QString m_displayLabel;
    bool m_readOnly = false;
};
