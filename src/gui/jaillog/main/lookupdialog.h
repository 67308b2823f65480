#pragma once

#include "gui/shell/themeforms.h"

#include <QList>
#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;
class TLookupGridModel;
class TQvDataSet;

// One column of a pick list: the dataset field, its width in characters and
// its title.
struct TLookupColumn
{
    QString field;
    int width = 10;
    QString title;
};

// A pick list over a dataset with OK and Cancel. The grid's current row and
// the dataset's current row follow each other, so after OK the caller reads
// the chosen row from the dataset's fields. What the user types (in upper
// case) moves to the first row whose first column starts with it.
class TwwLookupDialog : public TVekThemeForm
{
    Q_OBJECT

public:
    // The dialog's height never exceeds this, grid and buttons included.
    static constexpr int MaxHeight = 209;

    TwwLookupDialog(const QString &caption, TQvDataSet &dataSet, QList<TLookupColumn> columns,
                    QWidget *parent = nullptr);
    ~TwwLookupDialog() override;

    // Opens the dataset when it is closed and shows the list modally; true
    // for OK, also when the list is empty.
    bool Execute();

    const QList<TLookupColumn> &columns() const { return m_columns; }
    TQvDataSet &dataSet() const { return m_dataSet; }
    QTableView *grid() const { return grdLookup; }
    QLineEdit *searchEdit() const { return edtSearch; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitToColumns();
    void searchFor(const QString &text);
    void showDataSetRow();
    void gridRowChanged(int row);

    TQvDataSet &m_dataSet;
    QList<TLookupColumn> m_columns;
    TLookupGridModel *m_model = nullptr;
    QLineEdit *edtSearch = nullptr;
    QTableView *grdLookup = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    bool m_following = false;   // one side is being moved to the other's row
    bool m_fitted = false;
};

// The facility choice of the main window, over the facility table.
std::unique_ptr<TwwLookupDialog> SelectFacilityDialog(TQvDataSet &tblCFGFACI,
                                                      QWidget *parent = nullptr);
// The dorm choice of the main window, over the dorms of the chosen facility.
std::unique_ptr<TwwLookupDialog> SelectDormDialog(TQvDataSet &qryDorm, QWidget *parent = nullptr);
