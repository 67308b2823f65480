#pragma once

#include <QObject>

class QAbstractItemView;
class TQvDataSet;

// Keeps a grid's current row and its dataset's current row together, so the
// commands act on the row the officer sees selected: a click or a key moves
// the dataset, a move of the dataset (a locate, a refresh) moves the grid.
// The dataset is left alone while it edits or inserts.
class GridCursorLink : public QObject
{
    Q_OBJECT

public:
    GridCursorLink(QAbstractItemView &grid, TQvDataSet &dataSet, QObject *parent = nullptr);

private:
    void showDataSetRow();
    void gridRowChanged(int row);

    QAbstractItemView &m_grid;
    TQvDataSet &m_dataSet;
    bool m_following = false;
};
