#include "field.h"

#include "qvdataset.h"
#include "db/errors.h"
#include "db/localformat.h"

#include <QLocale>

namespace {

// Text to Boolean as the suite reads it: a number is true when not zero,
// otherwise "True" or "False" in any case.
bool textToBool(const QString &text, bool *ok)
{
    bool isNumber = false;
    const double number = text.trimmed().toDouble(&isNumber);
    *ok = true;
    if (isNumber)
        return number != 0;
    if (text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    *ok = false;
    return false;
}

} // namespace

QVariant TField::value() const
{
    return m_dataSet->currentValue(m_index);
}

QVariant TField::oldValue() const
{
    return m_dataSet->currentOldValue(m_index);
}

QString TField::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    switch (m_type) {
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return v.toString();
        return jl::localformat::displayText(dt);
    }
    case FieldType::Bit:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

int TField::asInteger() const
{
    return int(asLargeInt());
}

qint64 TField::asLargeInt() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    const double d = v.toDouble(&ok);
    if (ok)
        return qint64(d);
    throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                             .arg(v.toString(), m_name));
}

double TField::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value for "
                                            "field '%2'").arg(v.toString(), m_name));
    return d;
}

bool TField::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const bool b = textToBool(v.toString(), &ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value for field "
                                                "'%2'").arg(v.toString(), m_name));
        return b;
    }
    return v.toBool();
}

QDateTime TField::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

QByteArray TField::asBytes() const
{
    return value().toByteArray();
}

void TField::setValue(const QVariant &value)
{
    if (m_readOnly)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(m_name));
    m_dataSet->setCurrentValue(m_index, coerce(value));
}

void TField::setAsString(const QString &value)
{
    setValue(value);
}

QVariant TField::coerce(const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    const bool isText = value.metaType().id() == QMetaType::QString;
    switch (m_type) {
    case FieldType::Text:
    case FieldType::Memo:
        return value.metaType().id() == QMetaType::QString ? value : QVariant(value.toString());
    case FieldType::Integer: {
        if (isText && value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (!ok)
            throw EDBEditError(QStringLiteral("'%1' is not a valid integer value")
                                     .arg(value.toString()));
        return n;
    }
    case FieldType::Float: {
        if (isText && value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            throw EDBEditError(QStringLiteral("'%1' is not a valid floating point value")
                                     .arg(value.toString()));
        return d;
    }
    case FieldType::Bit: {
        if (isText) {
            bool ok = false;
            const bool b = textToBool(value.toString(), &ok);
            if (!ok)
                throw EDBEditError(QStringLiteral("'%1' is not a valid boolean value")
                                         .arg(value.toString()));
            return b;
        }
        return value.toBool();
    }
    case FieldType::DateTime: {
        if (value.metaType().id() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (value.metaType().id() == QMetaType::QDateTime)
            return value;
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            throw EDBEditError(QStringLiteral("'%1' is not a valid date and time")
                                     .arg(value.toString()));
        return dt;
    }
    case FieldType::Blob:
        return value.toByteArray();
    }
    return value;
}
