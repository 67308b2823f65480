#pragma once

#include "filterlist.h"

// Compares a column with the values a sub-select returns; its value is the
// filters of its own list, whose condition goes into the sub-select.
class TSubQueryFilter : public TFilter
{
public:
    explicit TSubQueryFilter(const QString &sFieldName);

    TSubQueryFilterList &SubQueryFilterList() { return m_subQueryFilterList; }

    QString FilterStr() override;
    QString Summary() override;
    QString StateStr() override;
    bool ApplyStateValue(const QString &key, const QString &value) override;
    QStringList SkippedStateEntries() const override
    {
        return m_subQueryFilterList.SkippedEntries();
    }
    // On when any sub-filter is on.
    bool Enabled() const override;
    // Switching on gives every sub-filter its default state; off, all go off.
    void setEnabled(bool value) override;
    bool Modified() const override;
    void setModified(bool value) override;
    void UndoChanges() override;
    void ResetValue() override;
    void UpdateFromControls() override;
    void UpdateControls() override;
    void SetGroupsEnabledToDefault(const QList<int> &groupIndexes) override;
    void SetEnabledCheckBoxToDefault(bool useDefault) override;

protected:
    // The value lives in the sub-list, which snapshots and undoes itself.
    void snapshotValue() override {}
    void restoreValue() override {}

private:
    TSubQueryFilterList m_subQueryFilterList;
    bool m_undoing = false;
};
