#pragma once

#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include <functional>

class LogGridModel;

// Column titles of a log grid: one line, or two where columns have a group
// title above them. A click passes the title's key: the group name when the
// group band is clicked, else the column's field name.
class GroupedHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit GroupedHeaderView(QWidget *parent = nullptr);

    // The key of the title at a point of the header; empty outside a column.
    QString titleKeyAt(const QPoint &pos) const;
    bool twoLines() const;

signals:
    void titleClicked(const QString &key);

protected:
    QSize sizeHint() const override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPoint m_pressAt;
    bool m_pressed = false;
};

// A read-only log grid selecting whole rows. Rows whose expand marker allows
// it show an expand button; pressing it asks the expansion handler and, when
// it agrees, shows the detail grid under the row. Enter and Esc are passed
// to the window as open and exit requests.
class LogGridView : public QTableView
{
    Q_OBJECT

public:
    // Answers whether the row may expand (and prepares the detail's data).
    using BeforeExpand = std::function<bool(int row)>;
    using AfterCollapse = std::function<void(int row)>;

    explicit LogGridView(QWidget *parent = nullptr);

    void setGridModel(LogGridModel *model);
    LogGridModel *gridModel() const { return m_model; }
    GroupedHeaderView *titles() const { return m_titles; }

    // The detail grid shown under an expanded row (hidden otherwise).
    void setDetailGrid(QWidget *detail, BeforeExpand before, AfterCollapse after);
    QWidget *detailGrid() const { return m_detail; }
    // How much narrower than the grid's viewport the detail grid is on the right.
    void setDetailRightInset(int pixels) { m_detailInset = pixels; }
    int expandedRow() const { return m_expandedRow; }
    // Presses the expand button of a row: expands it, or collapses it when
    // it is the expanded row. Answers whether the row is expanded afterwards.
    bool toggleExpand(int row);
    void collapse();

    // Column widths from the grid's widths in characters.
    void applyColumnWidths();

signals:
    void openRequested();
    void exitRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

private:
    void placeDetail();

    LogGridModel *m_model = nullptr;
    GroupedHeaderView *m_titles;
    QPointer<QWidget> m_detail;
    BeforeExpand m_beforeExpand;
    AfterCollapse m_afterCollapse;
    int m_expandedRow = -1;
    int m_detailHeight = 120;
    int m_detailInset = 2;
};
