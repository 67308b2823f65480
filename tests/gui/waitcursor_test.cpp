/*
 * Checks that nested WaitCursor scopes show the hourglass once and remove it once, even when an
 * exception unwinds them. It also checks that they leave any override cursor set before them in
 * place. A recording handler stands in for the application's cursor handler in the counting test,
 * while the other tests watch Qt's override cursor directly.
 */
#include "db/waitcursor.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Records what the hourglass scopes ask of the cursor, in place of the
// application's handler, for the length of a test.
class RecordedCursor
{
public:
    // setHandler hands back the handler it replaces, which the destructor puts back.
    RecordedCursor()
        : m_previous(WaitCursor::setHandler([this](bool busy) { calls.push_back(busy); }))
    {}
    ~RecordedCursor() { WaitCursor::setHandler(std::move(m_previous)); }

    std::vector<bool> calls;

private:
    WaitCursor::Handler m_previous;
};

// Opens one scope per level of recursion; the innermost checks that only the first scope asked for
// the hourglass, then may throw through all of them.
void nest(int depth, bool fail, const std::vector<bool> &expectedInside,
          const std::vector<bool> &calls)
{
    WaitCursor hourglass;
    if (depth > 1) {
        nest(depth - 1, fail, expectedInside, calls);
        return;
    }
    EXPECT_EQ(calls, expectedInside);
    if (fail)
        throw std::runtime_error("failed inside");
}

TEST(WaitCursor, NestedScopesChangeTheCursorOnceAndRestoreItOnce)
{
    for (const int depth : {1, 2, 4}) {
        for (const bool fail : {false, true}) {
            RecordedCursor cursor;
            try {
                nest(depth, fail, {true}, cursor.calls);
            } catch (const std::runtime_error &) {
            }
            EXPECT_EQ(cursor.calls, (std::vector<bool>{true, false}))
                << "depth " << depth << (fail ? ", failed" : "");
            // The depth counter must be back at zero so that the next loop pass starts clean.
            EXPECT_EQ(WaitCursor::depth(), 0);
        }
    }
}

TEST(WaitCursor, TheApplicationShowsTheHourglassUntilTheOutermostScopeEnds)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    try {
        WaitCursor outer;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            WaitCursor inner;
            // One override only: taking it away leaves the normal cursor.
            QApplication::restoreOverrideCursor();
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            // Puts the override back so the outer scope still has its one override to remove.
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        // The inner scope ended without removing the override, because the outer one still holds
        // it.
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        WaitCursor again;
        throw std::runtime_error("failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WaitCursor, AnotherCursorSetMeanwhileIsGivenBackAtTheEnd)
{
    QApplication::setOverrideCursor(Qt::PointingHandCursor);
    {
        WaitCursor hourglass;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    QApplication::restoreOverrideCursor();
}

} // namespace
