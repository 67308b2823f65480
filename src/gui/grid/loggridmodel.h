#pragma once

#include "gridpresentation.h"

#include <QIdentityProxyModel>

class DataSetModel;
class TQvDataSet;

// A log grid's view of its dataset: the grid's columns in their order with
// titles and group titles, the code colour, the priority mark, the expand
// marker and juvenile masking. Painting only reads what this answers.
class LogGridModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    enum Role {
        GroupTitleRole = Qt::UserRole + 1,  // header: the group above the title
        FieldNameRole,                      // header: the column's field
        ExpandableRole,                     // cell: the row has an expand button
        AlertRole,                          // cell: flashing, also on the selected row
    };

    LogGridModel(TQvDataSet &dataSet, QList<GridColumn> columns, QObject *parent = nullptr);

    TQvDataSet &dataSet() const { return *m_dataSet; }
    const QList<GridColumn> &columns() const { return m_columns; }
    int columnOf(const QString &fieldName) const;
    QString fieldOf(int column) const;
    bool hasGroups() const;

    // The colour of code colour cells comes from this resolver (not owned);
    // its errors name the grid's handler.
    void setCodeColors(CodeColorResolver *resolver,
                       TCodeColorGrid grid = TCodeColorGrid::JailLog)
    {
        m_codeColors = resolver;
        m_codeColorGrid = grid;
    }
    // The watch list's NextEntry cells are centred, bold when the check is
    // due, and red while blinkPhase answers true.
    void setWatchDueBlink(std::function<bool()> blinkPhase)
    {
        m_blinkPhase = std::move(blinkPhase);
    }
    // Linked-inmate grids mask juvenile rows for officers with this right.
    void setJuvenileMasking(bool on, bool mayViewJuveniles);
    // The column title showing the sort arrow; empty for none.
    void setSortIndicator(const QString &fieldName, bool descending);

    // A value of the dataset's row by field name; null without that field.
    QVariant rowValue(int row, const QString &fieldName) const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    TQvDataSet *m_dataSet;
    DataSetModel *m_source;
    QList<GridColumn> m_columns;
    CodeColorResolver *m_codeColors = nullptr;
    TCodeColorGrid m_codeColorGrid = TCodeColorGrid::JailLog;
    std::function<bool()> m_blinkPhase;
    bool m_maskJuveniles = false;
    bool m_mayViewJuveniles = true;
    QString m_sortField;
    bool m_sortDescending = false;
};
