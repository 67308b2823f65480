#include "loggridmodel.h"

#include "core/suite/datetimeformats.h"
#include "db/dataset/datasetmodel.h"
#include "db/dataset/qvdataset.h"

#include <QDateTime>
#include <QFont>

LogGridModel::LogGridModel(TQvDataSet &dataSet, QList<GridColumn> columns, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_dataSet(&dataSet)
    , m_source(new DataSetModel(&dataSet, this))
    , m_columns(std::move(columns))
{
    setSourceModel(m_source);
    // Column mapping changes with the dataset's fields; repaint whole rows.
    connect(m_source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                emit dataChanged(index(from.row(), 0), index(to.row(), columnCount() - 1));
            });
}

int LogGridModel::columnOf(const QString &fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString LogGridModel::fieldOf(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].field : QString();
}

bool LogGridModel::hasGroups() const
{
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [](const GridColumn &c) { return !c.group.isEmpty(); });
}

void LogGridModel::setJuvenileMasking(bool on, bool mayViewJuveniles)
{
    beginResetModel();
    m_maskJuveniles = on;
    m_mayViewJuveniles = mayViewJuveniles;
    endResetModel();
}

void LogGridModel::setSortIndicator(const QString &fieldName, bool descending)
{
    m_sortField = fieldName;
    m_sortDescending = descending;
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

QVariant LogGridModel::rowValue(int row, const QString &fieldName) const
{
    if (!m_dataSet->active() || row < 0 || row >= m_dataSet->fetchedCount())
        return {};
    const TField *field = m_dataSet->findField(fieldName);
    return field ? m_dataSet->valueAt(row, field->index()) : QVariant();
}

int LogGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int LogGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source->rowCount();
}

QModelIndex LogGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount()
        || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex LogGridModel::parent(const QModelIndex &) const
{
    return {};
}

QModelIndex LogGridModel::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

QModelIndex LogGridModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !m_dataSet->active())
        return {};
    const TField *field = m_dataSet->findField(fieldOf(proxyIndex.column()));
    return field ? m_source->index(proxyIndex.row(), field->index()) : QModelIndex();
}

QModelIndex LogGridModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || !m_dataSet->active())
        return {};
    const int column = columnOf(m_dataSet->fields(sourceIndex.column()).fieldName());
    return column < 0 ? QModelIndex() : index(sourceIndex.row(), column);
}

QVariant LogGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString field = fieldOf(index.column()).toUpper();
    const int row = index.row();
    if (field == "HASINMATES" || field == "HASLOGS") {
        if (role == ExpandableRole)
            return CanExpand(rowValue(row, field));
        return {};
    }
    if (field == "CODECOLOR") {
        if (role == Qt::BackgroundRole && m_codeColors) {
            const QColor color =
                m_codeColors->colorFor(rowValue(row, "LOGCODE").toString(), m_codeColorGrid);
            return color.isValid() ? QVariant(color) : QVariant();
        }
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    if (field == "NEXTENTRY" && m_blinkPhase) {
        const bool due = WatchCheckDue(rowValue(row, field));
        switch (role) {
        case Qt::TextAlignmentRole:
            return int(Qt::AlignHCenter | Qt::AlignTop);
        case Qt::FontRole:
            if (due) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::BackgroundRole:
            return due && m_blinkPhase() && rowCount() > 0 ? QVariant(QColor(Qt::red))
                                                           : QVariant();
        case AlertRole:
            return due && m_blinkPhase() && rowCount() > 0;
        default:
            break;
        }
    }
    if (field == "PRIORITYLIGHT") {
        if (role == Qt::DecorationRole && ShowsPriorityMark(rowValue(row, field)))
            return PriorityMarkImage();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (m_maskJuveniles && (role == Qt::DisplayRole || role == Qt::ToolTipRole)) {
        const bool juvenile = rowValue(row, "JUVENILE").toBool();
        if (const auto mask = JuvenileMaskText(m_mayViewJuveniles, juvenile, field))
            return *mask;
    }
    // Text sits on the row's first line, above an expanded row's detail grid.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignTop);
    static const QStringList moments{"DATE", "TIME", "DOB", "OCCURRENCEDATETIME"};
    if (role == Qt::DisplayRole && moments.contains(field)) {
        const QVariant value = rowValue(row, field);
        if (value.isNull())
            return {};
        const QDateTime moment = value.toDateTime();
        const TDateTimeFormats &formats = dateTimeFormats();
        if (field == "TIME")
            return formats.shortTime(moment.time());
        if (field == "OCCURRENCEDATETIME")
            return formats.shortDateTime(moment);
        return formats.shortDate(moment.date());
    }
    const QModelIndex source = mapToSource(index);
    return source.isValid() ? m_source->data(source, role) : QVariant();
}

QVariant LogGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QIdentityProxyModel::headerData(section, orientation, role);
    const GridColumn &column = m_columns[section];
    switch (role) {
    case Qt::DisplayRole:
        return column.title;
    case GroupTitleRole:
        return column.group;
    case FieldNameRole:
        return column.field;
    case Qt::DecorationRole:
        if (!m_sortField.isEmpty()
            && column.field.compare(m_sortField, Qt::CaseInsensitive) == 0)
            return SortArrowImage(m_sortDescending);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags LogGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
