#pragma once

#include "filter.h"

#include <QStringList>

#include <memory>
#include <vector>

class TQvCustomMSQuery;

// Filters joined into one condition: AND/OR by their conjunctions, one pair
// of brackets per group. Owns its filters.
class TBaseFilterList
{
public:
    TBaseFilterList() = default;
    virtual ~TBaseFilterList() = default;
    TBaseFilterList(const TBaseFilterList &) = delete;
    TBaseFilterList &operator=(const TBaseFilterList &) = delete;

    // Takes the filter over; answers it for further set-up.
    template<class F>
    F *Add(std::unique_ptr<F> filter)
    {
        F *added = filter.get();
        m_items.push_back(std::move(filter));
        return added;
    }
    void Insert(int index, std::unique_ptr<TFilter> filter);
    int IndexOf(const TFilter *filter) const;
    // Frees the filter.
    void Remove(TFilter *filter);
    int Count() const { return int(m_items.size()); }
    TFilter *Items(int index) const { return m_items.at(index).get(); }
    // Letter case ignored; nullptr when absent.
    TFilter *FindByFieldName(const QString &sFieldName) const;

    // Empty when no enabled filter has a condition.
    virtual QString FilterStr();
    virtual QString StateStr();
    // Applies every entry it can read. An entry naming no filter is skipped;
    // a filter whose value cannot be read goes back to its default. Both are
    // listed in SkippedEntries(); an unreadable value then throws
    // EConvertError with the first one's message, the other entries applied.
    virtual void setStateStr(const QString &state);
    // What the last setStateStr() skipped, one readable line each.
    const QStringList &SkippedEntries() const { return m_skipped; }
    virtual QString Summary();

    bool Modified() const;
    void setModified(bool value);
    bool Enabled() const;
    void setEnabled(bool value);

    bool IsFiltered(const TSetofFilterType &filterTypes) const;
    void ResetAllValues(const TSetofFilterType &filterTypes);
    void UndoAllChanges();
    // Neither runs while either is running: a control's change handler
    // cannot start the opposite copy.
    void UpdateAllFromControls();
    void UpdateAllControls();
    bool UpdatingControls() const { return m_updatingControls; }
    bool UpdatingFromControls() const { return m_updatingFromControls; }

    bool GetGroupsEnabled(const QList<int> &groupIndexes) const;
    void SetGroupsEnabled(const QList<int> &groupIndexes, bool value);
    void SetGroupsEnabledToDefault(const QList<int> &groupIndexes);
    void ResetGroupsValues(const QList<int> &groupIndexes);
    void SetAllEnabledCheckBoxToDefault(bool useDefault);
    void SetAllEnabledToDefault();

private:
    std::vector<std::unique_ptr<TFilter>> m_items;
    QStringList m_skipped;
    bool m_updatingControls = false;
    bool m_updatingFromControls = false;
};

// A list bound to the query that shows the search results.
class TFilterList : public TBaseFilterList
{
public:
    // "1 = 1" when nothing filters.
    QString FilterStr() override;

    TQvCustomMSQuery *DataSet() const { return m_dataSet; }
    void setDataSet(TQvCustomMSQuery *value) { m_dataSet = value; }
    QString EntireDataSetCondition() const { return m_entireDataSetCondition; }
    void setEntireDataSetCondition(const QString &value) { m_entireDataSetCondition = value; }
    QString EmptyDataSetCondition() const { return m_emptyDataSetCondition; }
    void setEmptyDataSetCondition(const QString &value) { m_emptyDataSetCondition = value; }
    int ResultsLimit() const { return m_resultsLimit; }
    void setResultsLimit(int value) { m_resultsLimit = value; }

    // Puts the condition on the line after "WHERE", limits the rows on the
    // first line and opens the dataset.
    void ApplyFilter();
    // Opens the dataset with the empty condition: no rows, the right columns.
    void OpenEmptyDataSet();

    // The statement's first line with the row limit put in or taken out.
    static QString LimitedFirstLine(const QString &line, int resultsLimit);

private:
    void openWithCondition(const QString &condition, bool limitRows);

    TQvCustomMSQuery *m_dataSet = nullptr;
    QString m_entireDataSetCondition = QStringLiteral("1 = 1");
    QString m_emptyDataSetCondition = QStringLiteral("1 = 2");
    int m_resultsLimit = 1000;
};

// A sub-select whose "&Where" receives the list's condition.
class TSubQueryFilterList : public TBaseFilterList
{
public:
    QStringList &SQL() { return m_sql; }
    const QStringList &SQL() const { return m_sql; }
    void setSQL(const QStringList &value) { m_sql = value; }
    // Empty when no filter contributes.
    QString FinalSQL();

private:
    QStringList m_sql;
};
