#include <gtest/gtest.h>

#include <string>

#include "Platform/Device/DesktopAlertPresenter.h"
#include "Platform/Device/SDLKeyboardPlatform.h"
#include "Platform/Device/SDLScreenSaver.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Device/OnScreenKeyboard.h"

namespace
{
int gOpened = 0;
void CountOpenedURL(const std::string&)
{
    ++gOpened;
}

TEST(DesktopAlertPresenter, WithoutWindowThePromptIsCancelled)
{
    gOpened = 0;
    SetSystemURLOpener(&CountOpenedURL);
    InstallDesktopAlertPresenter();
    AskForReview("Rate", "Please", "https://store.invalid/app");
    EXPECT_EQ(0, gOpened);
    EXPECT_EQ("", GetPendingReviewURL());
    SetAlertPresenter(nullptr);
    SetSystemURLOpener(nullptr);
}

TEST(SDLKeyboardPlatform, WithoutWindowNothingOpens)
{
    KeyboardResetForTests();
    InstallSDLKeyboardPlatform();
    NativeKeyboard keyboard("abc", 0, true, false, false, false, "");
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ("abc", KeyboardGetText(keyboard));
    RemoveSDLKeyboardPlatform();
    KeyboardResetForTests();
}
// The scripts' screenCanDarken reaches SDL's screen saver: off while the
// screen may not darken, on again when it may; the setting made before the
// control was installed applies at once.
TEST(SDLScreenSaver, FollowsWhetherTheScreenMayDarken)
{
    ASSERT_TRUE(StartSDLDummyVideoForTests());
    // SDL's video starts with the screen saver off.
    SetIdleTimerDisabled(false);
    EXPECT_FALSE(IsSDLScreenSaverEnabled()) << "not installed: only kept";
    InstallSDLScreenSaverControl();
    EXPECT_TRUE(IsSDLScreenSaverEnabled());
    SetIdleTimerDisabled(true);
    EXPECT_FALSE(IsSDLScreenSaverEnabled());
    SetIdleTimerDisabled(false);
    EXPECT_TRUE(IsSDLScreenSaverEnabled());
    SetIdleTimerApplier(nullptr);
    StopSDLDummyVideoForTests();
}
} // namespace
