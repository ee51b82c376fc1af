#include <gtest/gtest.h>

#include <string>

#include "Platform/Device/DesktopAlertPresenter.h"
#include "Platform/Device/SDLKeyboardPlatform.h"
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
} // namespace
