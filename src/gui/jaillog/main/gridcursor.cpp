/*
 * Keeps a view's current row and a dataset's current record in step in both directions. Dataset
 * moves and model resets call showDataSetRow, and the view's current-row changes call
 * gridRowChanged. m_following is set during either update, so the signal each update raises is not
 * sent back the other way.
 */
#include "gridcursor.h"

#include "db/dataset/qvdataset.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>

GridCursorLink::GridCursorLink(QAbstractItemView &grid, TQvDataSet &dataSet, QObject *parent)
    : QObject(parent)
    , m_grid(grid)
    , m_dataSet(dataSet)
{
    connect(&dataSet, &TQvDataSet::currentRowChanged, this, [this] { showDataSetRow(); });
    connect(grid.model(), &QAbstractItemModel::modelReset, this, [this] { showDataSetRow(); });
    connect(grid.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { gridRowChanged(current.row()); });
}

void GridCursorLink::showDataSetRow()
{
    if (m_following || !m_dataSet.active())
        return;
    // recNo counts from 1 and rows from 0, so record 5 is row 4; an out-of-range row, including -1
    // from a recNo of 0, leaves the grid untouched.
    const int row = m_dataSet.recNo() - 1;
    QAbstractItemModel *model = m_grid.model();
    if (row < 0 || row >= model->rowCount())
        return;
    const QScopedValueRollback following(m_following, true);
    m_grid.selectionModel()->setCurrentIndex(model->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect
                                                 | QItemSelectionModel::Rows);
}

void GridCursorLink::gridRowChanged(int row)
{
    // The dataset moves only while it browses, and not when it already sits on the clicked record
    // (row 4 with recNo 5).
    if (m_following || row < 0 || !m_dataSet.active()
        || m_dataSet.state() != DataSetState::Browse || m_dataSet.recNo() == row + 1)
        return;
    const QScopedValueRollback following(m_following, true);
    m_dataSet.setRecNo(row + 1);
}
