#pragma once

#include <functional>

// Shows the hourglass for its lifetime and restores the previous cursor on
// every exit path. Scopes nest: only the outermost one changes the cursor.
// The database layer has no windows: the user interface installs the handler
// that really changes the cursor (none in tools).
class WaitCursor
{
public:
    using Handler = std::function<void(bool busy)>;

    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // Answers the handler it replaces.
    static Handler setHandler(Handler handler);
    static int depth();
};
