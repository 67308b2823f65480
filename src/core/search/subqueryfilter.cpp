#include "subqueryfilter.h"

TSubQueryFilter::TSubQueryFilter(const QString &sFieldName)
    : TFilter(sFieldName)
{
}

QString TSubQueryFilter::FilterStr()
{
    const QString sql = m_subQueryFilterList.FinalSQL();
    if (sql.isEmpty())
        return {};
    return QStringLiteral("(") + FilterStrPrefix() + FieldName() + QStringLiteral(" = ANY (")
           + sql + QStringLiteral(")") + FilterStrSuffix() + QStringLiteral(")");
}

QString TSubQueryFilter::Summary()
{
    return m_subQueryFilterList.Summary();
}

QString TSubQueryFilter::StateStr()
{
    return TFilter::StateStr() + jl::search::kItemSeparator
           + QStringLiteral("SubQueryFilterList=") + m_subQueryFilterList.StateStr();
}

bool TSubQueryFilter::ApplyStateValue(const QString &key, const QString &value)
{
    if (TFilter::ApplyStateValue(key, value))
        return true;
    if (key.toUpper() == QLatin1String("SUBQUERYFILTERLIST")) {
        m_subQueryFilterList.setStateStr(value);
        return true;
    }
    return false;
}

bool TSubQueryFilter::Enabled() const
{
    return m_subQueryFilterList.Enabled();
}

void TSubQueryFilter::setEnabled(bool value)
{
    TFilter::setEnabled(value);
    if (value)
        m_subQueryFilterList.SetAllEnabledToDefault();
    else
        m_subQueryFilterList.setEnabled(false);
}

bool TSubQueryFilter::Modified() const
{
    return m_subQueryFilterList.Modified();
}

void TSubQueryFilter::setModified(bool value)
{
    TFilter::setModified(value);
    if (!m_undoing)
        m_subQueryFilterList.setModified(value);
}

void TSubQueryFilter::UndoChanges()
{
    // The own undo must not snapshot the sub-filters before they are undone.
    m_undoing = true;
    try {
        TFilter::UndoChanges();
    } catch (...) {
        m_undoing = false;
        throw;
    }
    m_undoing = false;
    m_subQueryFilterList.UndoAllChanges();
}

void TSubQueryFilter::ResetValue()
{
    m_subQueryFilterList.ResetAllValues({ftFilter});
}

void TSubQueryFilter::UpdateFromControls()
{
    TFilter::UpdateFromControls();
    m_subQueryFilterList.UpdateAllFromControls();
}

void TSubQueryFilter::UpdateControls()
{
    TFilter::UpdateControls();
    m_subQueryFilterList.UpdateAllControls();
}

void TSubQueryFilter::SetGroupsEnabledToDefault(const QList<int> &groupIndexes)
{
    TFilter::SetGroupsEnabledToDefault(groupIndexes);
    for (int i = 0; i < m_subQueryFilterList.Count(); ++i)
        m_subQueryFilterList.Items(i)->SetGroupsEnabledToDefault(groupIndexes);
}

void TSubQueryFilter::SetEnabledCheckBoxToDefault(bool useDefault)
{
    m_subQueryFilterList.SetAllEnabledCheckBoxToDefault(useDefault);
}
