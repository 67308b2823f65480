#include "loggridview.h"

#include "loggridmodel.h"

#include "core/ui/userinteraction.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <utility>

namespace {

const QString kKeyPressTag = QStringLiteral(" Procedure: TfrmJailLog.grdJailLogKeyPress");

// Draws the expand button of rows that may expand, as a small +/- box.
class ExpandButtonDelegate : public QStyledItemDelegate
{
public:
    ExpandButtonDelegate(LogGridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(LogGridModel::ExpandableRole).toBool())
            return;
        const int side = 9;
        const int top = option.rect.top()
                        + (qMin(option.rect.height(), m_grid->verticalHeader()
                                                          ->defaultSectionSize())
                           - side) / 2;
        const QRect box(option.rect.left() + (option.rect.width() - side) / 2, top, side, side);
        painter->save();
        painter->setPen(QColor(128, 128, 128));
        painter->setBrush(Qt::white);
        painter->drawRect(box);
        painter->setPen(Qt::black);
        const QPoint c = box.center();
        painter->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
        if (m_grid->expandedRow() != index.row())
            painter->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
        painter->restore();
    }

private:
    LogGridView *m_grid;
};

// Draws a cell in the first line of its row: an expanded row is taller, and
// the rest of it belongs to the detail grid.
class FirstLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem line(option);
        const auto *view = qobject_cast<const QTableView *>(parent());
        if (view)
            line.rect.setHeight(qMin(option.rect.height(),
                                     view->verticalHeader()->defaultSectionSize()));
        // A due watch flashes on the current row as well.
        if (index.data(LogGridModel::AlertRole).toBool())
            line.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, line, index);
    }
};

} // namespace

GroupedHeaderView::GroupedHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultAlignment(Qt::AlignCenter);
}

bool GroupedHeaderView::twoLines() const
{
    const auto *grid = qobject_cast<LogGridModel *>(model());
    return grid && grid->hasGroups();
}

QSize GroupedHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    const int line = fontMetrics().height() + 6;
    size.setHeight(qMax(twoLines() ? 2 * line : line, 18));
    return size;
}

QString GroupedHeaderView::titleKeyAt(const QPoint &pos) const
{
    const int section = logicalIndexAt(pos);
    if (section < 0 || !model())
        return {};
    const QString group =
        model()->headerData(section, Qt::Horizontal, LogGridModel::GroupTitleRole).toString();
    if (!group.isEmpty() && pos.y() < height() / 2)
        return group;
    return model()->headerData(section, Qt::Horizontal, LogGridModel::FieldNameRole).toString();
}

void GroupedHeaderView::paintSection(QPainter *painter, const QRect &rect,
                                     int section) const
{
    if (!twoLines()) {
        QHeaderView::paintSection(painter, rect, section);
        return;
    }
    const QString group = model()->headerData(section, Qt::Horizontal,
                                               LogGridModel::GroupTitleRole).toString();
    const int half = rect.height() / 2;
    QRect titleRect = rect;
    if (!group.isEmpty())
        titleRect.setTop(rect.top() + half);
    painter->save();
    QHeaderView::paintSection(painter, titleRect, section);
    painter->restore();
    if (group.isEmpty())
        return;

    // The group band spans the neighbouring columns of the same group.
    int first = visualIndex(section);
    int last = first;
    auto groupAt = [this](int visual) {
        return model()->headerData(logicalIndex(visual), Qt::Horizontal,
                                   LogGridModel::GroupTitleRole).toString();
    };
    while (first > 0 && groupAt(first - 1) == group)
        --first;
    while (last + 1 < count() && groupAt(last + 1) == group)
        ++last;
    const int left = sectionViewportPosition(logicalIndex(first));
    const int right = sectionViewportPosition(logicalIndex(last))
                      + sectionSize(logicalIndex(last));
    QRect band(left, rect.top(), right - left, half);

    painter->save();
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), half));
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = band;
    option.text = group;
    option.textAlignment = Qt::AlignCenter;
    option.section = section;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
}

void GroupedHeaderView::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->position().toPoint();
    m_pressed = cursor().shape() != Qt::SplitHCursor;
    QHeaderView::mousePressEvent(event);
}

void GroupedHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    QHeaderView::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    if (m_pressed && (pos - m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
        const QString key = titleKeyAt(pos);
        if (!key.isEmpty())
            emit titleClicked(key);
    }
    m_pressed = false;
}

LogGridView::LogGridView(QWidget *parent)
    : QTableView(parent)
    , m_titles(new GroupedHeaderView(this))
{
    setHorizontalHeader(m_titles);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(true);
    setSortingEnabled(false);
    setItemDelegate(new FirstLineDelegate(this));
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Keeps the selection visible when the grid loses the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

void LogGridView::setGridModel(LogGridModel *model)
{
    m_model = model;
    setModel(model);
    for (int c = 0; c < model->columns().size(); ++c) {
        const QString field = model->columns()[c].field.toUpper();
        if (field == "HASINMATES" || field == "HASLOGS")
            setItemDelegateForColumn(c, new ExpandButtonDelegate(this));
    }
    // The rows are gone: an expanded detail closes as if collapsed, so its
    // query and anything started with it stop too.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        const int row = std::exchange(m_expandedRow, -1);
        if (m_detail)
            m_detail->hide();
        if (row >= 0 && m_afterCollapse)
            m_afterCollapse(row);
    });
    applyColumnWidths();
}

void LogGridView::applyColumnWidths()
{
    if (!m_model)
        return;
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const QFontMetrics titleMetrics(m_titles->font());
    for (int c = 0; c < m_model->columns().size(); ++c) {
        const GridColumn &column = m_model->columns()[c];
        // A title never gets cut: the column grows to hold it.
        const int titleWidth = titleMetrics.horizontalAdvance(column.title) + 24;
        setColumnWidth(c, qMax(column.width * charWidth + 8, titleWidth));
    }
}

void LogGridView::setDetailGrid(QWidget *detail, BeforeExpand before, AfterCollapse after)
{
    m_detail = detail;
    m_beforeExpand = std::move(before);
    m_afterCollapse = std::move(after);
    detail->setParent(viewport());
    detail->hide();
}

bool LogGridView::toggleExpand(int row)
{
    if (row == m_expandedRow) {
        collapse();
        return false;
    }
    collapse();
    if (!m_detail || !m_beforeExpand || !m_beforeExpand(row))
        return false;
    m_expandedRow = row;
    setRowHeight(row, verticalHeader()->defaultSectionSize() + m_detailHeight);
    m_detail->show();
    placeDetail();
    return true;
}

void LogGridView::collapse()
{
    if (m_expandedRow < 0)
        return;
    const int row = m_expandedRow;
    m_expandedRow = -1;
    if (row < model()->rowCount())
        setRowHeight(row, verticalHeader()->defaultSectionSize());
    if (m_detail)
        m_detail->hide();
    if (m_afterCollapse)
        m_afterCollapse(row);
}

void LogGridView::placeDetail()
{
    if (!m_detail || m_expandedRow < 0)
        return;
    const int line = verticalHeader()->defaultSectionSize();
    const int top = rowViewportPosition(m_expandedRow) + line;
    const int left = m_model ? columnViewportPosition(qMin(1, m_model->columnCount() - 1)) : 0;
    m_detail->setGeometry(qMax(left, 0), top,
                          viewport()->width() - qMax(left, 0) - m_detailInset, m_detailHeight - 2);
}

void LogGridView::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter || event->key() == Qt::Key_Escape) {
        try {
            if (enter)
                emit openRequested();
            else
                emit exitRequested();
        } catch (const std::exception &e) {
            userInteraction().error(QString::fromUtf8(e.what()) + kKeyPressTag);
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void LogGridView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.data(LogGridModel::ExpandableRole).toBool()
        && event->position().y() < rowViewportPosition(index.row())
                                     + verticalHeader()->defaultSectionSize()) {
        selectRow(index.row());
        toggleExpand(index.row());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void LogGridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    placeDetail();
}

void LogGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeDetail();
}

void LogGridView::updateGeometries()
{
    QTableView::updateGeometries();
    placeDetail();
}
