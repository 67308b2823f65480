#include "datasetmodel.h"

#include "db/localformat.h"

#include "qvdataset.h"

#include <QLocale>

DataSetModel::DataSetModel(TQvDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataSet(dataSet)
{
    auto reset = [this] {
        beginResetModel();
        m_rows = m_dataSet->active() ? m_dataSet->fetchedCount() : 0;
        m_columns = m_dataSet->active() ? m_dataSet->fieldCount() : 0;
        endResetModel();
    };
    connect(dataSet, &TQvDataSet::opened, this, reset);
    connect(dataSet, &TQvDataSet::closed, this, reset);
    connect(dataSet, &TQvDataSet::rowsReset, this, reset);
    connect(dataSet, &TQvDataSet::rowsAboutToBeAppended, this, [this](int first, int last) {
        beginInsertRows({}, first, last);
        m_rows = last + 1;
    });
    connect(dataSet, &TQvDataSet::rowsAppended, this, [this] { endInsertRows(); });
    connect(dataSet, &TQvDataSet::rowAboutToBeInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        ++m_rows;
    });
    connect(dataSet, &TQvDataSet::rowInserted, this, [this] { endInsertRows(); });
    connect(dataSet, &TQvDataSet::rowAboutToBeRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        --m_rows;
    });
    connect(dataSet, &TQvDataSet::rowRemoved, this, [this] { endRemoveRows(); });
    connect(dataSet, &TQvDataSet::rowChanged, this, [this](int row) {
        if (row >= 0 && row < m_rows)
            emit dataChanged(index(row, 0), index(row, m_columns - 1));
    });
    reset();
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataSet || !index.isValid() || index.row() >= m_rows)
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QVariant value = m_dataSet->valueAt(index.row(), index.column());
    if (role == Qt::EditRole || value.isNull())
        return value;
    switch (m_dataSet->fields(index.column()).dataType()) {
    case FieldType::DateTime:
        return jl::localformat::displayText(value.toDateTime());
    case FieldType::Blob:
        return QVariant();
    default:
        return value;
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !m_dataSet
        || section >= m_columns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_dataSet->fields(section).displayLabel();
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->active() && m_dataSet->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        m_dataSet->fetchMore();
}
