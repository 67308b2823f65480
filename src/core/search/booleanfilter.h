#pragma once

#include "filter.h"

// A yes/no column: tests it against 1 or 0.
class TBooleanFilter : public TFilter
{
public:
    TBooleanFilter(const QString &sFieldName, bool bDefaultBoolean);

    QString FilterStr() override;
    QString Summary() override;
    QString DisplayText() const override;
    QString StateStr() override;
    bool ApplyStateValue(const QString &key, const QString &value) override;
    void ResetValue() override;

    bool FieldBoolean() const { return m_fieldBoolean; }
    void setFieldBoolean(bool value);
    bool DefaultBoolean() const { return m_defaultBoolean; }
    void setDefaultBoolean(bool value) { m_defaultBoolean = value; }

protected:
    void snapshotValue() override { m_oldBoolean = m_fieldBoolean; }
    void restoreValue() override { setFieldBoolean(m_oldBoolean); }

private:
    bool m_oldBoolean;
    bool m_defaultBoolean;
    bool m_fieldBoolean;
};
