#include "waitcursor.h"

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

void WaitCursor::setHandler(Handler handler)
{
    state().handler = std::move(handler);
}

int WaitCursor::depth()
{
    return state().depth;
}
