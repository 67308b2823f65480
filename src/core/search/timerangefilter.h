#pragma once

#include "filter.h"

// A time-of-day column between two times, to the minute. Columns holding only
// a time of day hold it on 30 December 1899, and so do the literals.
class TTimeRangeFilter : public TFilter
{
public:
    TTimeRangeFilter(const QString &sFieldName, const TTimeRange &drDefaultTimeRange);
    // 00:00:00.001 to 23:59:59.999.
    explicit TTimeRangeFilter(const QString &sFieldName);

    // Widens the stored range to whole minutes (an unset end becomes 00:00).
    QString FilterStr() override;
    QString Summary() override;
    QString DisplayText() const override;
    QString StateStr() override;
    bool ApplyStateValue(const QString &key, const QString &value) override;
    void setEnabled(bool value) override;
    void ResetValue() override;
    void UpdateFromControls() override;
    void UpdateControls() override;

    void ResetFromValue();
    void ResetToValue();

    TTimeRange DefaultTimeRange() const { return m_defaultTimeRange; }
    void setDefaultTimeRange(const TTimeRange &value) { m_defaultTimeRange = value; }
    TTimeRange FieldTimeRange() const { return m_fieldTimeRange; }
    // A start after the end, or a lone start in the pickers, is resolved in
    // favour of the end that moved.
    void setFieldTimeRange(const TTimeRange &value);

    IFilterTimePicker *FromTimePicker() const { return m_fromTimePicker; }
    void setFromTimePicker(IFilterTimePicker *value) { m_fromTimePicker = value; }
    IFilterTimePicker *ToTimePicker() const { return m_toTimePicker; }
    void setToTimePicker(IFilterTimePicker *value) { m_toTimePicker = value; }

protected:
    void snapshotValue() override { m_oldTimeRange = m_fieldTimeRange; }
    void restoreValue() override { setFieldTimeRange(m_oldTimeRange); }

private:
    bool pickersShowText() const;

    TTimeRange m_oldTimeRange;
    TTimeRange m_fieldTimeRange;
    TTimeRange m_defaultTimeRange;
    IFilterTimePicker *m_fromTimePicker = nullptr;
    IFilterTimePicker *m_toTimePicker = nullptr;
};
