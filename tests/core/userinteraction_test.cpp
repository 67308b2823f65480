#include "core/ui/recordinginteraction.h"

#include <gtest/gtest.h>

namespace {

TEST(UserInteraction, RecordsPromptsAndAnswersFromItsQueue)
{
    ScopedRecordingInteraction ui;
    EXPECT_EQ(&userInteraction(), &ui);
    ui.answerButton(UserInteraction::Button::No);
    EXPECT_FALSE(userInteraction().confirm("Delete it?"));
    EXPECT_TRUE(userInteraction().confirm("Really?"));  // default: the first button offered
    ui.answerText("ABC");
    ui.answerCancel();
    EXPECT_EQ(userInteraction().inputText("Name", "Enter"), std::optional<QString>("ABC"));
    EXPECT_EQ(userInteraction().inputText("Name", "Enter"), std::nullopt);
    userInteraction().timedNotice("Invalid Login Attempt", "Wrong password", 5);
    EXPECT_EQ(ui.texts(), QStringList({"Delete it?", "Really?", "Enter", "Enter",
                                       "Wrong password"}));
    EXPECT_EQ(ui.prompts().last().seconds, 5);
}

TEST(UserInteraction, FallsBackToASilentSeamWhenNoneIsInstalled)
{
    {
        ScopedRecordingInteraction ui;
    }
    // Nothing modal and nothing installed: the default answers, no crash.
    EXPECT_EQ(userInteraction().inputText("x", "y"), std::nullopt);
}

} // namespace
