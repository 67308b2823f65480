#include "timerangefilter.h"

#include "filterformat.h"

namespace format = jl::search::format;

namespace {

// An unset time sorts before every time of day.
int key(const QTime &value)
{
    return value.isValid() ? value.msecsSinceStartOfDay() : -1;
}

QTime startOfMinute(const QTime &value)
{
    return value.isValid() ? QTime(value.hour(), value.minute(), 0, 0) : QTime(0, 0);
}

QTime endOfMinute(const QTime &value)
{
    return value.isValid() ? QTime(value.hour(), value.minute(), 59, 999) : QTime(0, 0, 59, 999);
}

QString stateTime(const QTime &value)
{
    return value.isValid() ? format::timeText(value) : QString();
}

QTime readStateTime(const QString &text)
{
    return text.trimmed().isEmpty() ? QTime() : format::readTime(text);
}

} // namespace

TTimeRangeFilter::TTimeRangeFilter(const QString &sFieldName,
                                   const TTimeRange &drDefaultTimeRange)
    : TFilter(sFieldName)
    , m_oldTimeRange(drDefaultTimeRange)
    , m_fieldTimeRange(drDefaultTimeRange)
    , m_defaultTimeRange(drDefaultTimeRange)
{
}

TTimeRangeFilter::TTimeRangeFilter(const QString &sFieldName)
    : TTimeRangeFilter(sFieldName, {QTime(0, 0, 0, 1), QTime(23, 59, 59, 999)})
{
}

bool TTimeRangeFilter::pickersShowText() const
{
    // Without pickers (a range set in code or read from a state string) the
    // value alone decides.
    if (!m_fromTimePicker && !m_toTimePicker)
        return true;
    return (m_fromTimePicker && !m_fromTimePicker->isBlank())
           || (m_toTimePicker && !m_toTimePicker->isBlank());
}

QString TTimeRangeFilter::FilterStr()
{
    TTimeRange &r = m_fieldTimeRange;
    if (!r.FromTime.isValid() && !r.ToTime.isValid())
        return applyNullOption(QString());
    r.FromTime = startOfMinute(r.FromTime);
    r.ToTime = endOfMinute(r.ToTime);
    QString condition;
    if (pickersShowText()) {
        condition = QStringLiteral("(") + FilterStrPrefix() + FieldName()
                    + QStringLiteral(" BETWEEN ") + format::timeLiteral(r.FromTime)
                    + QStringLiteral(" AND ") + format::timeLiteral(r.ToTime) + FilterStrSuffix()
                    + QStringLiteral(")");
    }
    return applyNullOption(condition);
}

QString TTimeRangeFilter::DisplayText() const
{
    return format::timeText(m_fieldTimeRange.FromTime) + QStringLiteral(" to ")
           + format::timeText(m_fieldTimeRange.ToTime);
}

QString TTimeRangeFilter::Summary()
{
    if (!m_fieldTimeRange.FromTime.isValid() || !m_fieldTimeRange.ToTime.isValid())
        return {};
    return summaryLine(DisplayText());
}

QString TTimeRangeFilter::StateStr()
{
    const TTimeRange &r = m_fieldTimeRange;
    QString value;
    if (r.FromTime.isValid() || r.ToTime.isValid())
        value = stateTime(r.FromTime) + QLatin1Char(',') + stateTime(r.ToTime);
    return TFilter::StateStr() + jl::search::kItemSeparator + QStringLiteral("FieldTimeRange=")
           + value;
}

bool TTimeRangeFilter::ApplyStateValue(const QString &key, const QString &value)
{
    if (TFilter::ApplyStateValue(key, value))
        return true;
    if (key.toUpper() != QLatin1String("FIELDTIMERANGE"))
        return false;
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma >= 0)
        setFieldTimeRange({readStateTime(value.left(comma)), readStateTime(value.mid(comma + 1))});
    return true;
}

void TTimeRangeFilter::setEnabled(bool value)
{
    TFilter::setEnabled(value);
    if (m_fromTimePicker)
        m_fromTimePicker->setControlEnabled(value);
    if (m_toTimePicker)
        m_toTimePicker->setControlEnabled(value);
}

void TTimeRangeFilter::ResetValue()
{
    setFieldTimeRange(m_defaultTimeRange);
    UpdateControls();
}

void TTimeRangeFilter::ResetFromValue()
{
    m_fieldTimeRange.FromTime = m_defaultTimeRange.FromTime;
    markModified();
    UpdateControls();
}

void TTimeRangeFilter::ResetToValue()
{
    m_fieldTimeRange.ToTime = m_defaultTimeRange.ToTime;
    markModified();
    UpdateControls();
}

void TTimeRangeFilter::setFieldTimeRange(const TTimeRange &value)
{
    TTimeRange n = value;
    const TTimeRange &c = m_fieldTimeRange;
    const bool loneStart = m_fromTimePicker && m_toTimePicker && !m_fromTimePicker->isBlank()
                           && m_toTimePicker->isBlank();
    if (key(n.FromTime) > key(n.ToTime) || loneStart) {
        if (key(n.ToTime) == key(c.ToTime) || key(n.FromTime) != key(c.FromTime))
            n.ToTime = n.FromTime;
        else
            n.FromTime = n.ToTime;
    }
    m_fieldTimeRange = n;
    markModified();
}

void TTimeRangeFilter::UpdateFromControls()
{
    TFilter::UpdateFromControls();
    if (!m_fromTimePicker || !m_toTimePicker)
        return;
    const bool fromText = !m_fromTimePicker->isBlank();
    const bool toText = !m_toTimePicker->isBlank();
    if (!fromText && !toText)
        return;
    const TTimeRange previous = m_fieldTimeRange;
    try {
        TTimeRange n = previous;
        if (fromText)
            n.FromTime = m_fromTimePicker->time();
        if (toText)
            n.ToTime = m_toTimePicker->time();
        setFieldTimeRange(n);
    } catch (...) {
        // A picker caught mid-edit: show the last good range again.
        m_fieldTimeRange = previous;
        UpdateControls();
    }
}

void TTimeRangeFilter::UpdateControls()
{
    TFilter::UpdateControls();
    if (!m_fromTimePicker || !m_toTimePicker)
        return;
    const auto show = [](IFilterTimePicker *picker, const QTime &value) {
        if (value.isValid())
            picker->setTime(value);
        else
            picker->clear();
    };
    show(m_fromTimePicker, m_fieldTimeRange.FromTime);
    show(m_toTimePicker, m_fieldTimeRange.ToTime);
}
