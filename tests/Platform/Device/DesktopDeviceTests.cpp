#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Device/DesktopAlertPresenter.h"
#include "Platform/Device/SDLKeyboardPlatform.h"
#include "Platform/Device/SDLScreenSaver.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Device/OnScreenKeyboard.h"

namespace
{
std::vector<std::string> gOpened;
void RecordOpenedURL(const std::string& url)
{
    gOpened.push_back(url);
}
int gResumes = 0;
void CountResume()
{
    ++gResumes;
}

// Each answer mode on two prompts asked in one frame: nothing is answered
// inside the ask; the answer before the next frame answers the newer one
// once (without a window the message box counts as "Cancel"); recording
// answers nothing and keeps the URL.
TEST(DesktopAlertPresenter, AnswersTheNewestQueuedPromptOnceAsItsModeSays)
{
    struct Case
    {
        ReviewAnswer answer;
        std::vector<std::string> opened;
        int resumes;
        std::string pendingAfter;
    };
    const std::string second = "https://store.invalid/second";
    const Case cases[] = {
        {ReviewAnswer::kWindow, {}, 1, ""},
        {ReviewAnswer::kCancel, {}, 1, ""},
        {ReviewAnswer::kConfirm, {second}, 1, ""},
        {ReviewAnswer::kRecord, {}, 0, second},
    };
    SetSystemURLOpener(&RecordOpenedURL);
    SetPlayerResumeFunction(&CountResume);
    DesktopAlertPresenter& presenter = InstallDesktopAlertPresenter();
    for (const Case& c : cases)
    {
        gOpened.clear();
        gResumes = 0;
        presenter.SetAnswer(c.answer);
        AskForReview("Rate", "Please", "https://store.invalid/first");
        AskForReview("Rate again", nullptr, second.c_str());
        EXPECT_TRUE(presenter.HasQueuedAlert());
        EXPECT_EQ(0, gResumes) << "answered inside the ask";
        EXPECT_EQ(second, GetPendingReviewURL());
        presenter.AnswerQueuedAlert();
        presenter.AnswerQueuedAlert();
        EXPECT_FALSE(presenter.HasQueuedAlert());
        EXPECT_EQ(c.opened, gOpened) << int(c.answer);
        EXPECT_EQ(c.resumes, gResumes) << int(c.answer);
        EXPECT_EQ(c.pendingAfter, GetPendingReviewURL()) << int(c.answer);
    }
    presenter.SetAnswer(ReviewAnswer::kWindow);
    SetAlertPresenter(nullptr);
    SetPlayerResumeFunction(nullptr);
    SetSystemURLOpener(nullptr);
}

TEST(DesktopAlertPresenter, ReadsTheFourAnswerNames)
{
    ReviewAnswer answer = ReviewAnswer::kWindow;
    EXPECT_TRUE(ParseReviewAnswer("confirm", answer));
    EXPECT_EQ(ReviewAnswer::kConfirm, answer);
    EXPECT_TRUE(ParseReviewAnswer("record", answer));
    EXPECT_EQ(ReviewAnswer::kRecord, answer);
    EXPECT_FALSE(ParseReviewAnswer("Confirm", answer));
    EXPECT_FALSE(ParseReviewAnswer("", answer));
    EXPECT_EQ(ReviewAnswer::kRecord, answer) << "a refused name changes nothing";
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
