#pragma once

#include "filtercontrols.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTime>

#include <functional>

enum TQvFilterType { ftGroup = 0, ftFilter = 1, ftSearch = 2 };
using TSetofFilterType = QSet<TQvFilterType>;

enum TQvFilterNullOptions {
    fnoIgnoreNulls = 0,
    fnoIsNull_Only = 1,
    fnoIsNotNull_Only = 2,
    fnoIsNull_Or = 3,
    fnoIsNotNull_Or = 4,
};

enum TQvFilterConjuction { fcAnd = 0, fcOr = 1 };

// An invalid value, or midnight of 30 December 1899, is the empty date.
struct TDateRange
{
    QDateTime FromDate;
    QDateTime ToDate;
    bool operator==(const TDateRange &other) const = default;
};

// An invalid time is a time that is not set; it sorts before every time.
struct TTimeRange
{
    QTime FromTime;
    QTime ToTime;
    bool operator==(const TTimeRange &other) const = default;
};

// Separators of state strings.
namespace jl::search {
inline constexpr QChar kItemSeparator(0x1F);
inline constexpr QChar kEntryStart(0x02);
inline constexpr QChar kEntryEnd(0x03);
} // namespace jl::search

// One search field: the column or expression it tests, the value entered, the
// controls showing it, and the three texts made from it: its part of the WHERE
// condition, a state string it can be restored from, and a summary line.
class TFilter
{
public:
    using NotifyEvent = std::function<void(TFilter &)>;

    explicit TFilter(const QString &sFieldName);
    virtual ~TFilter() = default;
    TFilter(const TFilter &) = delete;
    TFilter &operator=(const TFilter &) = delete;

    // The longest title assigned through setFieldTitle() in this process;
    // summary lines align on it.
    static int LongestFieldTitle();

    virtual QString FilterStr() = 0;
    virtual QString Summary() = 0;
    virtual QString DisplayText() const { return {}; }

    virtual QString StateStr();
    // Throws EConvertError for a value that cannot be read; items applied
    // before it keep their new values.
    void setStateStr(const QString &state);
    // Answers whether the key was recognised.
    virtual bool ApplyStateValue(const QString &key, const QString &value);
    // What the last state read skipped inside this filter (a nested list).
    virtual QStringList SkippedStateEntries() const { return {}; }

    virtual bool Enabled() const { return m_enabled; }
    virtual void setEnabled(bool value);
    virtual bool Modified() const { return m_modified; }
    // Writing false takes the snapshot UndoChanges returns to.
    virtual void setModified(bool value);

    virtual void UndoChanges();
    virtual void ResetValue() = 0;
    virtual void UpdateFromControls();
    virtual void UpdateControls();
    virtual void SetEnabledToDefault();
    virtual void SetGroupsEnabledToDefault(const QList<int> &groupIndexes);
    virtual void SetEnabledCheckBoxToDefault(bool useDefault);

    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString &value);
    QString FieldTitle() const { return m_fieldTitle; }
    void setFieldTitle(const QString &value);
    int GroupIndex() const { return m_groupIndex; }
    void setGroupIndex(int value) { m_groupIndex = value; }
    bool Mask() const { return m_mask; }
    void setMask(bool value) { m_mask = value; }
    bool DefaultEnabled() const { return m_defaultEnabled; }
    void setDefaultEnabled(bool value) { m_defaultEnabled = value; }
    TQvFilterNullOptions NullOption() const { return m_nullOption; }
    void setNullOption(TQvFilterNullOptions value) { m_nullOption = value; }
    TQvFilterConjuction Conjunction() const { return m_conjunction; }
    void setConjunction(TQvFilterConjuction value) { m_conjunction = value; }
    QString FilterStrPrefix() const { return m_filterStrPrefix; }
    void setFilterStrPrefix(const QString &value) { m_filterStrPrefix = value; }
    QString FilterStrSuffix() const { return m_filterStrSuffix; }
    void setFilterStrSuffix(const QString &value) { m_filterStrSuffix = value; }
    TQvFilterType FilterType() const { return m_filterType; }
    void setFilterType(TQvFilterType value) { m_filterType = value; }
    bool LoadingState() const { return m_loadingState; }
    void setLoadingState(bool value) { m_loadingState = value; }
    bool FilterInUse() const { return m_filterInUse; }
    void setFilterInUse(bool value) { m_filterInUse = value; }
    IFilterCheckBox *EnabledCheckBox() const { return m_enabledCheckBox; }
    void setEnabledCheckBox(IFilterCheckBox *value) { m_enabledCheckBox = value; }

    NotifyEvent OnUpdateControls;
    NotifyEvent OnUpdateFromControls;

protected:
    // Value setters mark the filter changed without taking a snapshot.
    void markModified() { m_modified = true; }
    // The null handling of NullOption around a value condition.
    QString applyNullOption(const QString &condition) const;
    // The title, padded to the longest title, then ": " and the text.
    QString summaryLine(const QString &displayText) const;
    // The kind's value: copied aside on a snapshot, put back (through its
    // setter) on undo.
    virtual void snapshotValue() = 0;
    virtual void restoreValue() = 0;

private:
    bool m_oldEnabled = false;
    bool m_enabled = false;
    QString m_fieldName;
    IFilterCheckBox *m_enabledCheckBox = nullptr;
    bool m_modified = false;
    TQvFilterNullOptions m_nullOption = fnoIgnoreNulls;
    TQvFilterType m_filterType = ftFilter;
    bool m_mask = false;
    int m_groupIndex = 0;
    TQvFilterConjuction m_conjunction = fcAnd;
    QString m_fieldTitle;
    QString m_filterStrSuffix;
    QString m_filterStrPrefix;
    bool m_defaultEnabled = true;
    bool m_filterInUse = false;
    bool m_loadingState = false;
};

// Splits text at every separator that lies outside 0x02...0x03 nesting; the
// nesting characters stay in the pieces, empty pieces are dropped.
QStringList SplitStateItems(const QString &text);
