#pragma once

#include "filter.h"

// A text (or, with UseQuotes off, numeric) column: equal to, beginning with,
// sounding like, one of several values, or matching a pattern.
class TStringFilter : public TFilter
{
public:
    TStringFilter(const QString &sFieldName, const QString &sDefaultString);

    QString FilterStr() override;
    QString Summary() override;
    QString DisplayText() const override;
    QString StateStr() override;
    bool ApplyStateValue(const QString &key, const QString &value) override;
    void setEnabled(bool value) override;
    void ResetValue() override;
    void UpdateFromControls() override;
    void UpdateControls() override;

    QString FieldString() const { return m_fieldString; }
    void setFieldString(const QString &value);
    QString DefaultString() const { return m_defaultString; }
    void setDefaultString(const QString &value) { m_defaultString = value; }
    bool ExactMatch() const { return m_exactMatch; }
    void setExactMatch(bool value) { m_exactMatch = value; }
    bool MultipleValues() const { return m_multipleValues; }
    void setMultipleValues(bool value) { m_multipleValues = value; }
    bool UseQuotes() const { return m_useQuotes; }
    void setUseQuotes(bool value) { m_useQuotes = value; }
    // On: the bound control's key value is the filter's value.
    bool UseLookupValue() const { return m_useLookupValue; }
    void setUseLookupValue(bool value) { m_useLookupValue = value; }
    QString DisplayValue() const { return m_displayValue; }
    void setDisplayValue(const QString &value) { m_displayValue = value; }
    // The soundex check box's state when one is bound.
    bool UseSoundex() const;
    void setUseSoundex(bool value);
    bool DefaultUseSoundex() const { return m_defaultUseSoundex; }
    void setDefaultUseSoundex(bool value) { m_defaultUseSoundex = value; }
    IFilterCheckBox *SoundexCheckBox() const { return m_soundexCheckBox; }
    void setSoundexCheckBox(IFilterCheckBox *value) { m_soundexCheckBox = value; }
    // A LIKE pattern in which "[VALUE]" stands for the value.
    QString FormatMask() const { return m_formatMask; }
    void setFormatMask(const QString &value) { m_formatMask = value; }
    IFilterEdit *CustomEdit() const { return m_customEdit; }
    void setCustomEdit(IFilterEdit *value);
    bool CanSetControlProperties() const { return m_canSetControlProperties; }
    void setCanSetControlProperties(bool value) { m_canSetControlProperties = value; }
    bool ExcludeIfEmpty() const { return m_excludeIfEmpty; }
    void setExcludeIfEmpty(bool value) { m_excludeIfEmpty = value; }

    // A number as it may stand in SQL text unquoted.
    static bool IsValidNumber(const QString &text);

protected:
    void snapshotValue() override { m_oldString = m_fieldString; }
    void restoreValue() override { setFieldString(m_oldString); }

private:
    QString coreCondition() const;
    // The value as a literal: quoted, or with UseQuotes off a valid number;
    // empty when it cannot be written.
    QString literal(const QString &value) const;
    bool hasSummary() const;

    QString m_oldString;
    QString m_fieldString;
    QString m_defaultString;
    bool m_exactMatch = true;
    bool m_useLookupValue = false;
    bool m_useQuotes = true;
    bool m_useSoundex = false;
    IFilterEdit *m_customEdit = nullptr;
    bool m_multipleValues = false;
    QString m_formatMask;
    IFilterCheckBox *m_soundexCheckBox = nullptr;
    bool m_canSetControlProperties = true;
    bool m_defaultUseSoundex = false;
    bool m_excludeIfEmpty = true;
    QString m_displayValue;
};
