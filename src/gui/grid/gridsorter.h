#pragma once

#include "db/errors.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include "loggridview.h"
#include <QString>

#include <functional>

class LogGridView;
class TQvCustomMSQuery;

// A column of the grid that cannot be sorted, or no such column.
class EGridSorterError : public EQvError
{
public:
    using EQvError::EQvError;
};

// Sorts a log grid by its column titles: the server sorts through the ORDER
// BY of the grid's query, so rows not yet fetched follow the same order.
// Clicking the sort column's title reverses the direction; another title
// sorts ascending. The sort column's title shows an up or down arrow.
class TQvGridSorter : public QObject
{
    Q_OBJECT

public:
    using TQvGridSorterEvent = std::function<void(TQvGridSorter &)>;

    TQvGridSorter(QObject *owner, LogGridView *grid, TQvCustomMSQuery &dataSet);

    LogGridView *Grid() const { return m_grid; }
    TQvCustomMSQuery &DataSet() const { return *m_dataSet; }
    bool SortDescending() const { return m_sortDescending; }
    const QString &SortFieldName() const { return m_sortFieldName; }
    const QString &SortFieldDisplayLabel() const { return m_sortFieldDisplayLabel; }
    const QString &SortExpression() const { return m_sortExpression; }
    // Title key -> ORDER BY list; "[Label]" inside a definition names it.
    QHash<QString, QString> &AltSortDefs() { return m_altSortDefs; }
    const QString &SecondarySortFields() const { return m_secondarySortFields; }
    void setSecondarySortFields(const QString &fields) { m_secondarySortFields = fields; }
    void setBeforeSort(TQvGridSorterEvent event) { m_beforeSort = std::move(event); }
    void setAfterSort(TQvGridSorterEvent event) { m_afterSort = std::move(event); }

    // Raises EGridSorterError for a column that cannot be sorted; the sort
    // then stays as it was.
    void SetSortOrder(const QString &ASortFieldName, bool ASortDescending);
    // What a click on the title with that key does.
    void TitleClick(const QString &key);

private:
    QString altDefinition(const QString &key) const;

    QPointer<LogGridView> m_grid;
    TQvCustomMSQuery *m_dataSet;
    bool m_sortDescending = false;
    QString m_sortFieldName;
    QString m_sortFieldDisplayLabel;
    QString m_sortExpression;
    TQvGridSorterEvent m_beforeSort;
    TQvGridSorterEvent m_afterSort;
    QHash<QString, QString> m_altSortDefs;
    QString m_secondarySortFields;
};
