#include "stringfilter.h"

#include "filterformat.h"
#include "filterliteral.h"

#include <QRegularExpression>

using jl::search::quotedValue;

namespace {

// The separators of state strings cannot be part of a value: a pasted one
// would let the value pose as another item or entry.
QString withoutSeparators(QString text)
{
    text.remove(jl::search::kItemSeparator);
    text.remove(jl::search::kEntryStart);
    text.remove(jl::search::kEntryEnd);
    return text;
}

} // namespace

TStringFilter::TStringFilter(const QString &sFieldName, const QString &sDefaultString)
    : TFilter(sFieldName)
    , m_oldString(sDefaultString)
    , m_fieldString(sDefaultString)
    , m_defaultString(sDefaultString)
{
}

bool TStringFilter::IsValidNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    return number.match(text.trimmed()).hasMatch();
}

QString TStringFilter::literal(const QString &value) const
{
    if (m_useQuotes)
        return quotedValue(value);
    return IsValidNumber(value) ? value.trimmed() : QString();
}

QString TStringFilter::coreCondition() const
{
    const QString f = FieldName();
    const QString &v = m_fieldString;
    const bool soundex = UseSoundex();

    if (v.isEmpty()) {
        if (soundex)
            return QStringLiteral("(") + f + QStringLiteral(" LIKE '%') OR (") + f
                   + QStringLiteral(" IS NULL)");
        if (m_useQuotes)
            return QStringLiteral("(") + f + QStringLiteral(" = '') or (") + f
                   + QStringLiteral(" IS NULL)");
        return f + QStringLiteral(" IS NULL");
    }
    // A numeric column takes only a number; anything else finds nothing to test.
    if (!m_useQuotes && !IsValidNumber(v))
        return {};
    if (soundex)
        return QStringLiteral("SOUNDEX(") + f + QStringLiteral(") = SOUNDEX(") + quotedValue(v)
               + QStringLiteral(")");
    if (m_exactMatch)
        return f + QStringLiteral(" = ") + literal(v);
    return f + QStringLiteral(" LIKE ") + quotedValue(v + QLatin1Char('%'));
}

QString TStringFilter::FilterStr()
{
    const QString &v = m_fieldString;
    if (v.isEmpty() && (m_excludeIfEmpty || !m_exactMatch))
        return {};

    QString condition;
    if (!m_formatMask.isEmpty()) {
        QString pattern = m_formatMask;
        pattern.replace(QStringLiteral("[VALUE]"), v.isEmpty() ? QStringLiteral("%") : v);
        condition = FieldName() + QStringLiteral(" LIKE ") + quotedValue(pattern);
    } else if (m_multipleValues && !v.isEmpty()) {
        QStringList items;
        for (const QString &item : v.split(QLatin1Char(','))) {
            const QString trimmed = item.trimmed();
            if (trimmed.isEmpty())
                continue;
            const QString written = literal(trimmed);
            // One unreadable number voids the list, as it voids a single value.
            if (written.isEmpty())
                return {};
            items << written;
        }
        if (items.isEmpty())
            return {};
        condition = FieldName() + QStringLiteral(" IN (") + items.join(QStringLiteral(", "))
                    + QStringLiteral(")");
    } else {
        condition = coreCondition();
        if (!condition.isEmpty())
            condition = applyNullOption(condition);
    }
    if (condition.isEmpty())
        return {};
    return QStringLiteral("(") + FilterStrPrefix() + condition + FilterStrSuffix()
           + QStringLiteral(")");
}

bool TStringFilter::hasSummary() const
{
    return !m_fieldString.isEmpty() || (!m_excludeIfEmpty && m_exactMatch);
}

QString TStringFilter::DisplayText() const
{
    if (m_customEdit)
        return m_customEdit->text();
    if (!m_displayValue.isEmpty())
        return m_displayValue;
    return m_fieldString;
}

QString TStringFilter::Summary()
{
    if (!hasSummary())
        return {};
    QString text = DisplayText();
    if (UseSoundex())
        text += QStringLiteral(" (soundex)");
    return summaryLine(text);
}

QString TStringFilter::StateStr()
{
    using jl::search::kItemSeparator;
    return TFilter::StateStr() + kItemSeparator + QStringLiteral("FieldString=")
           + withoutSeparators(m_fieldString) + kItemSeparator + QStringLiteral("UseSoundex=")
           + (UseSoundex() ? QLatin1Char('1') : QLatin1Char('0'));
}

bool TStringFilter::ApplyStateValue(const QString &key, const QString &value)
{
    if (TFilter::ApplyStateValue(key, value))
        return true;
    const QString upper = key.toUpper();
    if (upper == QLatin1String("FIELDSTRING")) {
        setFieldString(value);
        return true;
    }
    if (upper == QLatin1String("USESOUNDEX")) {
        setUseSoundex(jl::search::format::readBoolean(value));
        return true;
    }
    return false;
}

void TStringFilter::setEnabled(bool value)
{
    TFilter::setEnabled(value);
    if (m_customEdit && m_canSetControlProperties)
        m_customEdit->setControlEnabled(value);
}

void TStringFilter::ResetValue()
{
    setFieldString(m_defaultString);
    setUseSoundex(m_defaultUseSoundex);
}

void TStringFilter::UpdateFromControls()
{
    TFilter::UpdateFromControls();
    if (m_customEdit)
        setFieldString(m_useLookupValue ? m_customEdit->keyValue() : m_customEdit->text());
    if (m_soundexCheckBox)
        setUseSoundex(m_soundexCheckBox->isChecked());
}

void TStringFilter::UpdateControls()
{
    TFilter::UpdateControls();
    if (!m_canSetControlProperties)
        return;
    if (m_customEdit) {
        if (m_useLookupValue)
            m_customEdit->setKeyValue(m_fieldString);
        else
            m_customEdit->setText(m_fieldString);
    }
    if (m_soundexCheckBox)
        m_soundexCheckBox->setCheckedSilently(UseSoundex());
}

void TStringFilter::setFieldString(const QString &value)
{
    m_fieldString = value;
    markModified();
}

bool TStringFilter::UseSoundex() const
{
    return m_soundexCheckBox ? m_soundexCheckBox->isChecked() : m_useSoundex;
}

void TStringFilter::setUseSoundex(bool value)
{
    m_useSoundex = value;
    if (m_soundexCheckBox)
        m_soundexCheckBox->setCheckedSilently(value);
    else
        markModified();
}

void TStringFilter::setCustomEdit(IFilterEdit *value)
{
    m_customEdit = value;
    if (m_customEdit && m_canSetControlProperties)
        m_customEdit->setControlEnabled(Enabled());
}
