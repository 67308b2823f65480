#include "loginprompts.h"

namespace {

LoginPrompts *g_prompts = nullptr;

} // namespace

LoginPrompts *loginPrompts()
{
    return g_prompts;
}

void setLoginPrompts(LoginPrompts *prompts)
{
    g_prompts = prompts;
}
