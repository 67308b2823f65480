#include "waitcursor.h"

#include <utility>

namespace {

struct CursorState
{
    WaitCursor::Handler handler;
    int depth = 0;
};

CursorState &state()
{
    static CursorState s;
    return s;
}

} // namespace

WaitCursor::WaitCursor()
{
    if (state().depth++ == 0 && state().handler)
        state().handler(true);
}

WaitCursor::~WaitCursor()
{
    if (--state().depth == 0 && state().handler)
        state().handler(false);
}

WaitCursor::Handler WaitCursor::setHandler(Handler handler)
{
    return std::exchange(state().handler, std::move(handler));
}

int WaitCursor::depth()
{
    return state().depth;
}
