#include "booleanfilter.h"

#include "filterformat.h"

TBooleanFilter::TBooleanFilter(const QString &sFieldName, bool bDefaultBoolean)
    : TFilter(sFieldName)
    , m_oldBoolean(bDefaultBoolean)
    , m_defaultBoolean(bDefaultBoolean)
    , m_fieldBoolean(bDefaultBoolean)
{
}

QString TBooleanFilter::FilterStr()
{
    const QString condition = QStringLiteral("(") + FilterStrPrefix() + FieldName()
                              + QStringLiteral(" = ")
                              + (m_fieldBoolean ? QLatin1Char('1') : QLatin1Char('0'))
                              + FilterStrSuffix() + QStringLiteral(")");
    return applyNullOption(condition);
}

QString TBooleanFilter::Summary()
{
    return summaryLine(DisplayText());
}

QString TBooleanFilter::DisplayText() const
{
    return m_fieldBoolean ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString TBooleanFilter::StateStr()
{
    return TFilter::StateStr() + jl::search::kItemSeparator + QStringLiteral("FieldBoolean=")
           + (m_fieldBoolean ? QLatin1Char('1') : QLatin1Char('0'));
}

bool TBooleanFilter::ApplyStateValue(const QString &key, const QString &value)
{
    if (TFilter::ApplyStateValue(key, value))
        return true;
    if (key.toUpper() == QLatin1String("FIELDBOOLEAN")) {
        setFieldBoolean(jl::search::format::readBoolean(value));
        return true;
    }
    return false;
}

void TBooleanFilter::ResetValue()
{
    setFieldBoolean(m_defaultBoolean);
}

void TBooleanFilter::setFieldBoolean(bool value)
{
    m_fieldBoolean = value;
    markModified();
}
