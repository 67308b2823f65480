/*
 * A two-pane splitter whose bar works as a toggle. A plain left click on the handle collapses the
 * hot pane into the other pane or brings it back, and a drag resizes the panes only when the
 * splitter allows dragging. The handle records where a press began and the splitter's sizes at
 * that moment. That lets it tell a click from a drag, and lets a pane that was dragged shut reopen
 * at its earlier size. Every collapse, restore or drag ends in hotPaneChanged.
 */
#include "hotspotsplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSplitterHandle>

class THotSpotHandle : public QSplitterHandle
{
public:
    THotSpotHandle(Qt::Orientation orientation, THotSpotSplitter *parent)
        : QSplitterHandle(orientation, parent)
        , m_splitter(parent)
    {
        setToolTip(QObject::tr("Click to show or hide"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The press point and the sizes taken here are what the release and the splitterMoved
        // handler compare against; the sizes are stored even when dragging is off.
        m_pressAt = event->position().toPoint();
        m_moved = false;
        m_splitter->m_pressSizes = m_splitter->sizes();
        if (m_splitter->draggable())
            QSplitterHandle::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // More than 3 pixels of travel (x plus y) turns the gesture into a drag, so a slightly
        // shaky click still toggles; the flag stays set until the next press.
        if ((event->position().toPoint() - m_pressAt).manhattanLength() > 3)
            m_moved = true;
        if (m_splitter->draggable())
            QSplitterHandle::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_splitter->draggable())
            QSplitterHandle::mouseReleaseEvent(event);
        // Only an unmoved left-button release toggles; after a drag the collapsed state is left to
        // the splitterMoved handler.
        if (!m_moved && event->button() == Qt::LeftButton)
            m_splitter->toggleHotPane();
    }
    void paintEvent(QPaintEvent *event) override
    {
        QSplitterHandle::paintEvent(event);
        // The hot spot: a short grip in the middle of the bar.
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        const QRect r = rect();
        const QPoint c = r.center();
        if (orientation() == Qt::Vertical) {
            painter.drawLine(c.x() - 20, c.y() - 1, c.x() + 20, c.y() - 1);
            painter.drawLine(c.x() - 20, c.y() + 1, c.x() + 20, c.y() + 1);
        } else {
            painter.drawLine(c.x() - 1, c.y() - 20, c.x() - 1, c.y() + 20);
            painter.drawLine(c.x() + 1, c.y() - 20, c.x() + 1, c.y() + 20);
        }
    }

private:
    THotSpotSplitter *m_splitter;
    QPoint m_pressAt;
    bool m_moved = false;
};

THotSpotSplitter::THotSpotSplitter(Qt::Orientation orientation, int hotPane, QWidget *parent)
    : QSplitter(orientation, parent)
    , m_hotPane(hotPane)
{
    setHandleWidth(8);
    setChildrenCollapsible(true);
    // A drag follows the panes: the hot pane is collapsed when it has no room.
    connect(this, &QSplitter::splitterMoved, this, [this] {
        // The hot pane counts as collapsed exactly when its size is 0; e.g. press sizes {131,524}
        // dragged to {0,655} are kept as the restore sizes.
        const bool collapsed = sizes().value(m_hotPane) == 0;
        // A pane dragged shut comes back at the size it had when the drag began.
        if (collapsed && !m_collapsed && m_pressSizes.value(m_hotPane) > 0)
            m_restoreSizes = m_pressSizes;
        m_collapsed = collapsed;
        emit hotPaneChanged();
    });
}

QSplitterHandle *THotSpotSplitter::createHandle()
{
    return new THotSpotHandle(orientation(), this);
}

void THotSpotSplitter::setHotPaneCollapsed(bool collapsed)
{
    // Fewer than two panes, or no change, does nothing and emits nothing; the rest uses only panes
    // 0 and 1.
    if (count() < 2 || collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    QList<int> s = sizes();
    const int other = m_hotPane == 0 ? 1 : 0;
    if (collapsed) {
        // The hot pane's space goes to the other pane, e.g. {131,524} with hot pane 0 becomes
        // {0,655}.
        m_restoreSizes = s;
        s[other] += s[m_hotPane];
        s[m_hotPane] = 0;
    } else {
        const int total = s[0] + s[1];
        int hot = m_restoreSizes.value(m_hotPane);
        // With no saved size, the pane's size hint along the splitter's axis is used, at least 40
        // pixels.
        if (hot <= 0) {
            const QSize hint = widget(m_hotPane)->sizeHint();
            hot = qMax(orientation() == Qt::Vertical ? hint.height() : hint.width(), 40);
        }
        // The other pane keeps at least 40 pixels when there is room: total 655 with a saved 700
        // gives 615 and 40.
        hot = qMin(hot, qMax(total - 40, 0));
        s[m_hotPane] = hot;
        s[other] = total - hot;
        // Cleared so that a restore without a fresh collapse falls back to the size hint.
        m_restoreSizes.clear();
    }
    setSizes(s);
    emit hotPaneChanged();
}
