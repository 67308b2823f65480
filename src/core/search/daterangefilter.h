#pragma once

#include "filter.h"

// A date column between two dates (date parts only).
class TBaseDateRangeFilter : public TFilter
{
public:
    TBaseDateRangeFilter(const QString &sFieldName, const TDateRange &drDefaultDateRange);
    // 1 January to 31 December of the current year.
    explicit TBaseDateRangeFilter(const QString &sFieldName);

    static TDateRange YearRange(const QDate &today);
    // Empty: not set, or midnight of 30 December 1899.
    static bool IsEmptyDate(const QDateTime &value);

    QString FilterStr() override;
    QString Summary() override;
    QString DisplayText() const override;
    QString StateStr() override;
    bool ApplyStateValue(const QString &key, const QString &value) override;
    void ResetValue() override;

    virtual TDateRange DefaultDateRange() const { return m_defaultDateRange; }
    virtual void setDefaultDateRange(const TDateRange &value) { m_defaultDateRange = value; }
    virtual TDateRange FieldDateRange() const { return m_fieldDateRange; }
    // A start after the end is resolved in favour of the end that moved.
    virtual void setFieldDateRange(const TDateRange &value);

protected:
    void snapshotValue() override { m_oldDateRange = m_fieldDateRange; }
    void restoreValue() override { setFieldDateRange(m_oldDateRange); }
    // Puts a range back without the write rules (after a failed read).
    void restoreRange(const TDateRange &value) { m_fieldDateRange = value; }

private:
    TDateRange m_oldDateRange;
    TDateRange m_fieldDateRange;
    TDateRange m_defaultDateRange;
};

class TDateRangeFilter : public TBaseDateRangeFilter
{
public:
    using TBaseDateRangeFilter::TBaseDateRangeFilter;

    void setEnabled(bool value) override;
    void UpdateFromControls() override;
    void UpdateControls() override;

    IFilterDatePicker *FromDatePicker() const { return m_fromDatePicker; }
    void setFromDatePicker(IFilterDatePicker *value) { m_fromDatePicker = value; }
    IFilterDatePicker *ToDatePicker() const { return m_toDatePicker; }
    void setToDatePicker(IFilterDatePicker *value) { m_toDatePicker = value; }

private:
    IFilterDatePicker *m_fromDatePicker = nullptr;
    IFilterDatePicker *m_toDatePicker = nullptr;
};
