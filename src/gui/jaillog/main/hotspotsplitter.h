#pragma once

#include <QList>
#include <QSplitter>

// Two panes with a bar between them; a click on the bar collapses one pane
// (the "hot" one) or restores it to the size it had. Whether the bar may be
// dragged is a setting. Every change of the hot pane's size is announced.
class THotSpotSplitter : public QSplitter
{
    Q_OBJECT

public:
    THotSpotSplitter(Qt::Orientation orientation, int hotPane, QWidget *parent = nullptr);

    void setDraggable(bool draggable) { m_draggable = draggable; }
    bool draggable() const { return m_draggable; }
    bool hotPaneCollapsed() const { return m_collapsed; }
    void setHotPaneCollapsed(bool collapsed);
    void toggleHotPane() { setHotPaneCollapsed(!hotPaneCollapsed()); }

signals:
    void hotPaneChanged();

protected:
    QSplitterHandle *createHandle() override;

private:
    friend class THotSpotHandle;
    int m_hotPane;
    bool m_draggable = true;
    bool m_collapsed = false;
    QList<int> m_restoreSizes;
    QList<int> m_pressSizes;
};
