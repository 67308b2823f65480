#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class TQvDataSet;

// Shows a dataset in a grid. Rows arrive in pages as the view scrolls; edits
// go through the dataset's fields so its rules and locks apply.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataSetModel(TQvDataSet *dataSet, QObject *parent = nullptr);

    TQvDataSet *dataSet() const { return m_dataSet; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    QPointer<TQvDataSet> m_dataSet;
    int m_rows = 0;
    int m_columns = 0;
};
