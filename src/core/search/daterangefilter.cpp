#include "daterangefilter.h"

#include "filterformat.h"

namespace format = jl::search::format;

namespace {

const QDate kDayZero(1899, 12, 30);
// The last moment a date can hold: anything at or beyond it is open-ended.
const QDateTime kEndOfDates(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);

// Wall-clock time, free of time zones, with an unset date as day zero.
QDateTime key(const QDateTime &value)
{
    if (!value.isValid())
        return QDateTime(kDayZero, QTime(0, 0), Qt::UTC);
    return QDateTime(value.date(), value.time(), Qt::UTC);
}

} // namespace

TBaseDateRangeFilter::TBaseDateRangeFilter(const QString &sFieldName,
                                           const TDateRange &drDefaultDateRange)
    : TFilter(sFieldName)
    , m_oldDateRange(drDefaultDateRange)
    , m_fieldDateRange(drDefaultDateRange)
    , m_defaultDateRange(drDefaultDateRange)
{
}

TBaseDateRangeFilter::TBaseDateRangeFilter(const QString &sFieldName)
    : TBaseDateRangeFilter(sFieldName, YearRange(QDate::currentDate()))
{
}

TDateRange TBaseDateRangeFilter::YearRange(const QDate &today)
{
    return {QDateTime(QDate(today.year(), 1, 1), QTime(0, 0)),
            QDateTime(QDate(today.year(), 12, 31), QTime(0, 0))};
}

bool TBaseDateRangeFilter::IsEmptyDate(const QDateTime &value)
{
    return key(value) == key(QDateTime());
}

QString TBaseDateRangeFilter::FilterStr()
{
    const TDateRange &r = m_fieldDateRange;
    QString condition;
    if (!IsEmptyDate(r.FromDate) || !IsEmptyDate(r.ToDate)) {
        condition = QStringLiteral("(") + FilterStrPrefix() + FieldName()
                    + QStringLiteral(" BETWEEN ") + format::dateLiteral(r.FromDate)
                    + QStringLiteral(" AND ") + format::dateLiteral(r.ToDate) + FilterStrSuffix()
                    + QStringLiteral(")");
    }
    return applyNullOption(condition);
}

QString TBaseDateRangeFilter::DisplayText() const
{
    const TDateRange &r = m_fieldDateRange;
    if (key(r.FromDate) <= key(QDateTime()))
        return QStringLiteral("Before ") + format::dateText(r.ToDate);
    if (key(r.ToDate) >= kEndOfDates)
        return QStringLiteral("After ") + format::dateText(r.FromDate);
    if (r.FromDate.date() == r.ToDate.date())
        return format::dateText(r.FromDate);
    return format::dateText(r.FromDate) + QStringLiteral(" to ") + format::dateText(r.ToDate);
}

QString TBaseDateRangeFilter::Summary()
{
    const TDateRange &r = m_fieldDateRange;
    if (IsEmptyDate(r.FromDate) && IsEmptyDate(r.ToDate))
        return {};
    return summaryLine(DisplayText());
}

QString TBaseDateRangeFilter::StateStr()
{
    return TFilter::StateStr() + jl::search::kItemSeparator + QStringLiteral("FieldDateRange=")
           + format::dateText(m_fieldDateRange.FromDate) + QLatin1Char(',')
           + format::dateText(m_fieldDateRange.ToDate);
}

bool TBaseDateRangeFilter::ApplyStateValue(const QString &key, const QString &value)
{
    if (TFilter::ApplyStateValue(key, value))
        return true;
    if (key.toUpper() != QLatin1String("FIELDDATERANGE"))
        return false;
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma >= 0)
        setFieldDateRange({format::readDate(value.left(comma)),
                           format::readDate(value.mid(comma + 1))});
    return true;
}

void TBaseDateRangeFilter::ResetValue()
{
    setFieldDateRange(DefaultDateRange());
}

void TBaseDateRangeFilter::setFieldDateRange(const TDateRange &value)
{
    TDateRange n = value;
    const TDateRange &c = m_fieldDateRange;
    if (key(n.FromDate) > key(n.ToDate)) {
        if (key(n.ToDate) == key(c.ToDate) || key(n.FromDate) != key(c.FromDate))
            n.ToDate = n.FromDate;
        else
            n.FromDate = n.ToDate;
    }
    m_fieldDateRange = n;
    markModified();
}

void TDateRangeFilter::setEnabled(bool value)
{
    TBaseDateRangeFilter::setEnabled(value);
    if (FromDatePicker())
        FromDatePicker()->setControlEnabled(value);
    if (ToDatePicker())
        ToDatePicker()->setControlEnabled(value);
}

void TDateRangeFilter::UpdateFromControls()
{
    TBaseDateRangeFilter::UpdateFromControls();
    if (!m_fromDatePicker || !m_toDatePicker)
        return;
    const TDateRange previous = FieldDateRange();
    try {
        const QDate from = m_fromDatePicker->date();
        const QDate to = m_toDatePicker->date();
        setFieldDateRange({from.isValid() ? QDateTime(from, QTime(0, 0)) : QDateTime(),
                           to.isValid() ? QDateTime(to, QTime(0, 0)) : QDateTime()});
    } catch (...) {
        // A picker caught mid-edit: show the last good range again.
        restoreRange(previous);
        UpdateControls();
    }
}

void TDateRangeFilter::UpdateControls()
{
    TBaseDateRangeFilter::UpdateControls();
    if (!m_fromDatePicker || !m_toDatePicker)
        return;
    const TDateRange r = FieldDateRange();
    m_fromDatePicker->setDate(r.FromDate.isValid() ? r.FromDate.date() : QDate());
    m_toDatePicker->setDate(r.ToDate.isValid() ? r.ToDate.date() : QDate());
}
