#include "gridsorter.h"

#include "loggridmodel.h"
#include "loggridview.h"

#include "core/ui/userinteraction.h"
#include "db/dataset/qvmsquery.h"
#include "db/routines/datasetroutines.h"
#include "db/routines/stringroutines.h"

TQvGridSorter::TQvGridSorter(QObject *owner, LogGridView *grid, TQvCustomMSQuery &dataSet)
    : QObject(owner)
    , m_grid(grid)
    , m_dataSet(&dataSet)
{
    if (grid)
        connect(grid->titles(), &GroupedHeaderView::titleClicked, this,
                &TQvGridSorter::TitleClick);
}

QString TQvGridSorter::altDefinition(const QString &key) const
{
    for (auto it = m_altSortDefs.begin(); it != m_altSortDefs.end(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

void TQvGridSorter::SetSortOrder(const QString &ASortFieldName, bool ASortDescending)
{
    const TField *field = m_dataSet->findField(ASortFieldName);
    const QString definition = altDefinition(ASortFieldName);
    // Before the first open the dataset has no fields to check against.
    const bool fieldsKnown = m_dataSet->fieldCount() > 0;
    if (definition.isEmpty() && fieldsKnown) {
        if (!field)
            throw EGridSorterError("Field not found.");
        if (field->dataType() == FieldType::Memo || field->dataType() == FieldType::Blob)
            throw EGridSorterError("Field cannot be sorted.");
    }

    QString label;
    QString expression;
    if (definition.isEmpty()) {
        label = field ? field->displayLabel() : ASortFieldName;
        expression = ASortFieldName;
    } else {
        const int open = definition.indexOf('[');
        const int close = open < 0 ? -1 : definition.indexOf(']', open);
        if (close > open && open >= 0) {
            label = definition.mid(open + 1, close - open - 1);
            expression = (definition.left(open) + definition.mid(close + 1)).trimmed();
        } else {
            label = field ? field->displayLabel() : ASortFieldName;
            expression = definition;
        }
    }
    if (!m_secondarySortFields.isEmpty())
        expression = MergeSortFields(expression, m_secondarySortFields);
    if (ASortDescending)
        expression = ReverseSortOrder(expression);

    SetDataSetOrder({m_dataSet}, expression);

    m_sortFieldName = ASortFieldName;
    m_sortDescending = ASortDescending;
    m_sortFieldDisplayLabel = label;
    m_sortExpression = expression;
    if (m_grid && m_grid->gridModel())
        m_grid->gridModel()->setSortIndicator(m_sortFieldName, m_sortDescending);
    if (m_afterSort)
        m_afterSort(*this);
}

void TQvGridSorter::TitleClick(const QString &key)
{
    if (m_beforeSort)
        m_beforeSort(*this);
    try {
        if (key.compare(m_sortFieldName, Qt::CaseInsensitive) == 0)
            SetSortOrder(key, !m_sortDescending);
        else
            SetSortOrder(key, false);
    } catch (const EGridSorterError &) {
        userInteraction().information("This column cannot be sorted.");
    }
}
