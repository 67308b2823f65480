#include "userinteraction.h"

#include "recordinginteraction.h"

namespace {

UserInteraction *&current()
{
    static RecordingInteraction silent;
    static UserInteraction *interaction = &silent;
    return interaction;
}

} // namespace

UserInteraction &userInteraction()
{
    return *current();
}

void setUserInteraction(UserInteraction *interaction)
{
    static RecordingInteraction silent;
    current() = interaction ? interaction : &silent;
}
