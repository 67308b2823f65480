#pragma once

#include <functional>

// Shows the hourglass for its lifetime and restores the previous cursor on
// every exit path. The database layer has no windows: the user interface
// installs the handler that really changes the cursor (none in tools/tests).
class WaitCursor
{
public:
    using Handler = std::function<void(bool busy)>;

    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    static void setHandler(Handler handler);
    static int depth();
};
