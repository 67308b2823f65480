/*
 * Drives THotSpotSplitter through mouse input on its single bar, with the second pane as the hot
 * one. A click collapses and restores that pane, a drag that shuts it remembers its size from
 * before the drag, and a bar marked not draggable ignores drags. Each test builds a fresh, shown
 * splitter with panes sized 650 and 150.
 */
#include "gui/jaillog/main/hotspotsplitter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Saved-search style: the right pane is the hot one.
struct SplitterFixture
{
    SplitterFixture()
    {
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        splitter.resize(808, 200);
        splitter.setSizes({650, 150});
        splitter.show();
        // The splitter must be laid out before the tests read handle geometry.
        QApplication::processEvents();
    }

    void dragHandleBy(int dx)
    {
        // A QSplitter's handle 0 sits before the first pane and is hidden, so handle 1 is the bar
        // between the panes.
        QSplitterHandle *handle = splitter.handle(1);
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // The move event is built by hand so that its buttons field reports the left button held,
        // as in a real drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
                         handle->mapToGlobal(QPointF(start + QPoint(dx, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(dx, 0));
    }

    THotSpotSplitter splitter{Qt::Horizontal, 1};
};

TEST(HotSpotSplitter, AClickCollapsesAndRestoresTheHotPane)
{
    SplitterFixture f;
    int changes = 0;
    QObject::connect(&f.splitter, &THotSpotSplitter::hotPaneChanged, [&] { ++changes; });
    // Each click toggles the hot pane and emits hotPaneChanged, so two clicks give two changes.
    QTest::mouseClick(f.splitter.handle(1), Qt::LeftButton);
    EXPECT_TRUE(f.splitter.hotPaneCollapsed());
    EXPECT_EQ(f.splitter.sizes().value(1), 0);
    QTest::mouseClick(f.splitter.handle(1), Qt::LeftButton);
    EXPECT_FALSE(f.splitter.hotPaneCollapsed());
    EXPECT_EQ(f.splitter.sizes().value(1), 150);
    EXPECT_EQ(changes, 2);
}

TEST(HotSpotSplitter, APaneDraggedShutComesBackAtItsSizeBeforeTheDrag)
{
    SplitterFixture f;
    // Moving right by 400 pushes past the hot pane's 150 and shuts it. Restoring brings back 150,
    // not the pane's size at the end of the drag.
    f.dragHandleBy(400);
    ASSERT_TRUE(f.splitter.hotPaneCollapsed());
    f.splitter.setHotPaneCollapsed(false);
    EXPECT_EQ(f.splitter.sizes().value(1), 150);
}

TEST(HotSpotSplitter, ABarThatMayNotBeDraggedStaysWhereItIs)
{
    SplitterFixture f;
    f.splitter.setDraggable(false);
    // Dragging left would otherwise widen the hot pane; with dragging disabled it must stay at 150
    // and stay open.
    f.dragHandleBy(-100);
    EXPECT_EQ(f.splitter.sizes().value(1), 150);
    EXPECT_FALSE(f.splitter.hotPaneCollapsed());
}

} // namespace
