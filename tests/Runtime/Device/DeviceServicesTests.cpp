#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Device/DeviceIdentifier.h"
#include "Runtime/Device/LocationService.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Device/ReviewPrompt.h"
#include "Runtime/Device/ScriptedDevicePlatform.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformClock.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"
#include "tests/Runtime/Device/MoviePlaybackFixture.h"

extern "C" LocationInfo iPhoneInput_CUSTOM_get_lastLocation();
extern "C" AccelerationEvent iPhoneInput_CUSTOM_GetAccelerationEvent(int index);
extern "C" int iPhoneInput_CUSTOM_get_accelerationEventCount();

namespace
{
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KeyboardResetForTests();
        SetKeyboardPlatform(&m_Platform);
    }
    void TearDown() override
    {
        SetKeyboardPlatform(nullptr);
        KeyboardResetForTests();
    }
    ScriptedKeyboardPlatform m_Platform;
};

TEST_F(KeyboardTest, OpeningShowsTheControlAndDoneClosesWithTheEditedText)
{
    NativeKeyboard keyboard("abc", 0, false, false, false, true, "name");
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardIsVisible());
    EXPECT_EQ("abc", m_Platform.m_Shown.text);
    EXPECT_EQ("name", m_Platform.m_Shown.placeholder);
    EXPECT_EQ(1, m_Platform.m_Shown.autocorrectionType);
    EXPECT_EQ(1, m_Platform.m_Shown.appearance);

    KeyboardDidShow(160.0f, 372.0f, 320.0f, 216.0f);
    EXPECT_TRUE(KeyboardIsVisible());
    float area[4];
    KeyboardGetArea(area);
    EXPECT_FLOAT_EQ(0.0f, area[0]);
    EXPECT_FLOAT_EQ(264.0f, area[1]);
    EXPECT_FLOAT_EQ(320.0f, area[2]);
    EXPECT_FLOAT_EQ(216.0f, area[3]);

    m_Platform.Type("edited");
    KeyboardDonePressed();
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardIsVisible());
    EXPECT_FALSE(m_Platform.m_Focused);
    KeyboardGetArea(area);
    EXPECT_FLOAT_EQ(0.0f, area[2]);
    EXPECT_EQ("edited", KeyboardGetText(keyboard));

    // The text survives the closing: the next opening shows it.
    KeyboardSetActive(keyboard, true);
    EXPECT_EQ("edited", m_Platform.m_Shown.text);
}

TEST_F(KeyboardTest, PlatformDismissalLeavesDoneFalse)
{
    NativeKeyboard keyboard("", 0, true, false, false, false, "");
    KeyboardDidShow(160.0f, 372.0f, 320.0f, 216.0f);
    KeyboardWillHide();
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_FALSE(KeyboardIsVisible());
    EXPECT_FALSE(KeyboardIsDone());
}

TEST_F(KeyboardTest, SecondKeyboardClosesTheFirstAndUsesItsOwnSettings)
{
    NativeKeyboard first("one", 0, true, false, false, false, "first");
    NativeKeyboard second("two", 3, true, true, false, false, "second");
    EXPECT_EQ(2, m_Platform.m_ShowCount);
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_TRUE(m_Platform.m_Shown.multiline);
    EXPECT_EQ(3, m_Platform.m_Shown.keyboardType);
    EXPECT_EQ("two", m_Platform.m_Shown.text);
    // Multi-line controls take no placeholder.
    EXPECT_EQ("", m_Platform.m_Shown.placeholder);
}

TEST_F(KeyboardTest, HideInputDependsOnTypeAndMultiline)
{
    struct Case
    {
        bool hideInput;
        int type;
        bool multiline;
        bool hidden;
    };
    const Case cases[] = {
        {true, 0, false, true},  {true, 4, false, false}, {true, 7, false, true},
        {true, 6, false, false}, {true, 0, true, false},  {false, 0, false, false},
    };
    for (const Case& c : cases)
    {
        KeyboardSetHideInput(c.hideInput);
        NativeKeyboard keyboard("", c.type, true, c.multiline, false, false, "");
        KeyboardDidShow(160.0f, 372.0f, 320.0f, 216.0f);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " multiline " << c.multiline);
        EXPECT_EQ(c.hidden, KeyboardIsInputHidden());
        EXPECT_EQ(c.hidden, m_Platform.m_ViewHidden);
        EXPECT_EQ(c.hidden ? 9 : 0, m_Platform.m_Shown.returnKeyType);
        KeyboardHide();
    }
}

TEST_F(KeyboardTest, ClosedSecureKeyboardLeavesNoTextForTheNextOne)
{
    NativeKeyboard secure("", 0, false, false, true, false, "");
    EXPECT_TRUE(m_Platform.m_Shown.secure);
    m_Platform.Type("hunter2");
    KeyboardDonePressed();
    // Its own keyboard may still read what was entered ...
    EXPECT_EQ("hunter2", KeyboardGetText(secure));
    EXPECT_EQ("", m_Platform.m_ControlText);

    // ... but a later, non-secure keyboard shows and reads none of it.
    NativeKeyboard plain("", 0, true, false, false, false, "");
    KeyboardHide();
    KeyboardSetActive(plain, true);
    EXPECT_FALSE(m_Platform.m_Shown.secure);
    EXPECT_EQ("", m_Platform.m_Shown.text);
    EXPECT_EQ("", KeyboardGetText(plain));
}

TEST_F(KeyboardTest, WithoutMainViewNothingOpens)
{
    m_Platform.m_HasMainView = false;
    NativeKeyboard keyboard("abc", 0, true, false, false, false, "");
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(0, m_Platform.m_ShowCount);
    EXPECT_EQ("abc", KeyboardGetText(keyboard));
}

TEST_F(KeyboardTest, AutorotationAnswersByRawOrientation)
{
    EXPECT_TRUE(KeyboardShouldAutorotate(3));
    KeyboardSetAutorotation(3, false);
    EXPECT_FALSE(KeyboardShouldAutorotate(3));
    EXPECT_TRUE(KeyboardShouldAutorotate(4));
    for (int i = 0; i <= 4; ++i)
        KeyboardSetAutorotation(i, false);
    for (int orientation : {0, 1, 2, 3, 4, 5, -1})
        EXPECT_FALSE(KeyboardShouldAutorotate(orientation)) << orientation;
}

class MovieTest : public MoviePlaybackFixture
{
protected:
    void SetUp() override
    {
        MoviePlaybackFixture::SetUp();
        SetMovieBundleFolder("/bundle");
    }
};

TEST_F(MovieTest, PathsResolveInsideTheBundle)
{
    EXPECT_EQ("/bundle/Data/Raw/intro.mp4", ResolveMoviePath("intro.mp4", false));
    EXPECT_EQ("/bundle/intro.mp4", ResolveMoviePath("/intro.mp4", false));
    EXPECT_EQ("http://host/a.mp4", ResolveMoviePath("http://host/a.mp4", true));
    // ".." may move about inside the bundle, never out of it.
    EXPECT_EQ("/bundle/Data/intro.mp4", ResolveMoviePath("../intro.mp4", false));
    EXPECT_EQ("/bundle/intro.mp4", ResolveMoviePath("./a/../../../intro.mp4", false));
    EXPECT_EQ("", ResolveMoviePath("../../../etc/passwd", false));
    EXPECT_EQ("", ResolveMoviePath("/../intro.mp4", false));
}

TEST(MovieNames, AnAddresssUserAndPasswordStayOutOfTheLog)
{
    EXPECT_EQ("https://host/a.mp4", MovieNameForLog("https://user:secret@host/a.mp4"));
    EXPECT_EQ("http://host:8080/a@b.mp4", MovieNameForLog("http://host:8080/a@b.mp4"));
    EXPECT_EQ("http://host", MovieNameForLog("http://me@host"));
    EXPECT_EQ("/bundle/Data/Raw/a@b.mp4", MovieNameForLog("/bundle/Data/Raw/a@b.mp4"));
}

TEST_F(MovieTest, RefusedAddressesAndPathsAreLoggedAndTheMovieEndsAtOnce)
{
    ScriptedMoviePlatform platform;
    SetMoviePlatform(&platform);
    struct Case
    {
        const char* path;
        bool isURL;
        const char* error;
    };
    const Case cases[] = {
        {"file:///etc/passwd", true,
         "Refusing to play the movie URL 'file:///etc/passwd': only http and https URLs are played"},
        {"ftp://host/a.mp4", true, "Refusing to play the movie URL 'ftp://host/a.mp4': only http and https URLs are played"},
        {"../../../secret.mp4", false,
         "Refusing to play the movie '../../../secret.mp4': its path leaves the application bundle"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        PlayMovie(c.path, m_Color, 0, 1, c.isURL);
        EXPECT_TRUE(log.Contains(c.error)) << c.path;
        EXPECT_FALSE(IsMoviePlaying());
        EXPECT_EQ(kPlayerRunning, PlayerPauseState());
        MovieResetForTests();
    }
    EXPECT_EQ(0, platform.m_StartCount);
    PlayMovie("HTTPS://host/a.mp4", m_Color, 0, 1, true);
    EXPECT_EQ(1, platform.m_StartCount);
}

TEST_F(MovieTest, NotificationsPrintTheControllersLinesAndAPreloadErrorEndsTheMovie)
{
    ScriptedMoviePlatform platform;
    SetMoviePlatform(&platform);
    testing::internal::CaptureStdout();
    PlayMovie("intro.mp4", m_Color, 0, 1, false);
    MovieUpdate(1.0);
    EXPECT_EQ(1.0, platform.m_LastUpdate);
    MoviePreloadDidFinish("");
    EXPECT_TRUE(IsMoviePlaying());
    MoviePlayBackDidFinish();
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(1, platform.m_ReleaseCount);
    // Late notifications of an ended movie change nothing.
    MoviePlayBackDidFinish();
    EXPECT_EQ("-> moviePreloadDidFinish()\n-> moviePlayBackDidFinish()\n", testing::internal::GetCapturedStdout());

    MovieResetForTests();
    LogCapture log;
    testing::internal::CaptureStdout();
    PlayMovie("broken.mp4", m_Color, 0, 1, false);
    MoviePreloadDidFinish("The movie broken.mp4 could not be played: no video");
    EXPECT_EQ(0u, testing::internal::GetCapturedStdout().find("-> moviePreloadDidFinish()\nThe movie broken.mp4"));
    EXPECT_TRUE(log.Contains("The movie broken.mp4 could not be played: no video"));
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(kPlayerRunning, PlayerPauseState());
    EXPECT_EQ(2, platform.m_ReleaseCount);
}

// Desktop controls by script mode: what a click, Space and Escape do.
TEST_F(MovieTest, ClicksAndKeysFollowTheControlMode)
{
    ScriptedMoviePlatform platform;
    SetMoviePlatform(&platform);
    struct Case
    {
        int mode;
        bool clickPauses, spacePauses, escapeStops;
    };
    const Case cases[] = {
        {0, true, true, true},
        {1, false, false, true},
        {3, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        MovieResetForTests();
        platform.m_Paused = false;
        PlayMovie("a.mp4", m_Color, c.mode, 1, false);
        MoviePreloadDidFinish("");
        MovieTouchEnded(1e9);
        EXPECT_EQ(c.clickPauses, platform.m_Paused);
        MovieTouchEnded(1e9);
        EXPECT_FALSE(platform.m_Paused);
        MovieKeyPressed(kMovieKeySpace);
        EXPECT_EQ(c.spacePauses, platform.m_Paused);
        EXPECT_TRUE(IsMoviePlaying());
        const int stops = platform.m_StopCount;
        MovieKeyPressed(kMovieKeyEscape);
        EXPECT_EQ(c.escapeStops, !IsMoviePlaying());
        EXPECT_EQ(c.escapeStops ? stops + 1 : stops, platform.m_StopCount);
        MovieFinished();
    }
}

TEST_F(MovieTest, PausedBySystemWhilePlayingAndSecondRequestIgnored)
{
    ScriptedMoviePlatform platform;
    SetMoviePlatform(&platform);
    PlayMovie("intro.mp4", m_Color, 2, 3, false);
    ASSERT_EQ(1, platform.m_StartCount);
    EXPECT_EQ("/bundle/Data/Raw/intro.mp4", platform.m_Last.url);
    EXPECT_FLOAT_EQ(0.2f, platform.m_Last.backgroundColor[2]);
    EXPECT_EQ(2, platform.m_Last.controlMode);
    EXPECT_EQ(3, platform.m_Last.scalingMode);
    EXPECT_TRUE(platform.m_Last.cancelOnTouch);
    EXPECT_TRUE(IsMoviePlaying());
    EXPECT_EQ(kPlayerPausedBySystem, PlayerPauseState());

    PlayMovie("other.mp4", m_Color, 0, 1, false);
    EXPECT_EQ(1, platform.m_StartCount);

    MovieFinished();
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(kPlayerRunning, PlayerPauseState());
}

TEST_F(MovieTest, TheKeyboardsViewIsDetachedForTheMovieAndAttachedAfterIt)
{
    KeyboardResetForTests();
    KeyboardCreateDelegate();
    KeyboardAttachView();
    ScriptedMoviePlatform platform;
    SetMoviePlatform(&platform);
    PlayMovie("intro.mp4", m_Color, 3, 1, false);
    EXPECT_FALSE(KeyboardIsViewAttached());
    MoviePreloadDidFinish("");
    MoviePlayBackDidFinish();
    EXPECT_TRUE(KeyboardIsViewAttached());
    KeyboardResetForTests();
}

TEST_F(MovieTest, EmptyPathIsIgnoredAndNothingPlayableResumesAtOnce)
{
    PlayMovie("", m_Color, 0, 1, false);
    EXPECT_FALSE(IsMoviePlaying());
    // No player on this desktop: the movie plays nothing and the player runs on.
    PlayMovie("intro.mp4", m_Color, 0, 1, false);
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(kPlayerRunning, PlayerPauseState());
}

TEST_F(MovieTest, NextMovieKeepsTheGapAfterTheLastEnd)
{
    ScriptedMoviePlatform platform;
    SetMoviePlatform(&platform);
    PlayMovie("a.mp4", m_Color, 0, 1, false);
    MovieFinished();
    const double ended = SecondsSinceStartup();
    PlayMovie("b.mp4", m_Color, 0, 1, false);
    EXPECT_EQ(1, platform.m_StartCount);
    EXPECT_EQ(kPlayerPausedBySystem, PlayerPauseState());
    const double due = MoviePendingStartTime();
    // 0.75 s after the end plus 0.1 s, measured from the request.
    EXPECT_NEAR(ended + 0.85, due, 0.25);
    MovieUpdate(due - 0.01);
    EXPECT_EQ(1, platform.m_StartCount);
    MovieUpdate(due);
    EXPECT_EQ(2, platform.m_StartCount);
}

TEST_F(MovieTest, CancelTouchIgnoredForHalfASecond)
{
    ScriptedMoviePlatform platform;
    SetMoviePlatform(&platform);
    PlayMovie("a.mp4", m_Color, 2, 1, false);
    // The cancel view comes with the first frame.
    MovieTouchEnded(SecondsSinceStartup() + 10.0);
    EXPECT_TRUE(IsMoviePlaying());
    const double start = SecondsSinceStartup();
    MoviePreloadDidFinish("");
    MovieTouchEnded(start + 0.45);
    EXPECT_TRUE(IsMoviePlaying());
    testing::internal::CaptureStdout();
    MovieTouchEnded(start + 0.55);
    EXPECT_EQ("-> moviePlayBackCancelled()\n-> moviePlayBackDidFinish()\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(IsMoviePlaying());
    EXPECT_EQ(1, platform.m_StopCount);
}

TEST(MovieModes, ControlModeTable)
{
    const int values[4] = {0, 1, 2, 2};
    const bool cancels[4] = {false, false, true, false};
    for (int mode = 0; mode < 4; ++mode)
    {
        EXPECT_EQ(values[mode], MovieControlValueForMode(mode));
        EXPECT_EQ(cancels[mode], MovieCancelsOnTouch(mode));
    }
}

TEST(PhoneInputBindings, FirstAccelerationSampleHasNoDeltaTime)
{
    InputStart();
    HandleAcceleration(0.1f, 0.2f, -1.0f, 5.0);
    HandleAcceleration(0.2f, 0.3f, -0.9f, 5.25);
    ASSERT_EQ(2, iPhoneInput_CUSTOM_get_accelerationEventCount());
    EXPECT_EQ(0.0f, iPhoneInput_CUSTOM_GetAccelerationEvent(0).deltaTime);
    EXPECT_FLOAT_EQ(0.25f, iPhoneInput_CUSTOM_GetAccelerationEvent(1).deltaTime);
    InputShutdown();
}

class LocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LocationResetForTests();
        // Console lines are checked here: bind the console without the start-up gate.
        SetConsoleGate(nullptr);
        ResetConsoleBindingForTests();
    }
    void TearDown() override { LocationResetForTests(); }
};

TEST_F(LocationTest, LastLocationWhileNotRunningPrintsAndReturnsZeros)
{
    testing::internal::CaptureStdout();
    LocationInfo info = iPhoneInput_CUSTOM_get_lastLocation();
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Location service updates are not enabled. Check "
                                          "iPhoneSettings.locationServiceStatus before querying last location.\n"));
    LocationInfo zero = {};
    EXPECT_EQ(0, std::memcmp(&zero, &info, sizeof(info)));
}

TEST_F(LocationTest, StatusMovesThroughStartUpdateStopAndFailure)
{
    StopLocationService();
    EXPECT_EQ(kLocationServiceStopped, GetLocationServiceStatus());
    StartLocationService();
    EXPECT_EQ(kLocationServiceInitializing, GetLocationServiceStatus());
    // A stop while initializing leaves the updates running.
    StopLocationService();
    EXPECT_EQ(kLocationServiceInitializing, GetLocationServiceStatus());

    LocationInfo fix = {52.5f, 13.4f, 34.0f, 5.0f, 8.0f, 1.5e9};
    LocationDidUpdate(fix);
    EXPECT_EQ(kLocationServiceRunning, GetLocationServiceStatus());
    testing::internal::CaptureStdout();
    LocationInfo read = iPhoneInput_CUSTOM_get_lastLocation();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_FLOAT_EQ(13.4f, read.longitude);
    EXPECT_DOUBLE_EQ(1.5e9, read.timestamp);

    LocationDidFail();
    EXPECT_EQ(kLocationServiceFailed, GetLocationServiceStatus());
    EXPECT_FLOAT_EQ(52.5f, GetLastLocation().latitude);
    StartLocationService();
    EXPECT_EQ(kLocationServiceInitializing, GetLocationServiceStatus());
}

TEST(Reachability, FlagsToAnswers)
{
    struct Case
    {
        uint32_t flags;
        int answer;
    };
    const Case cases[] = {
        {kReachabilityReachable | kReachabilityConnectionRequired, kNotReachable},
        {kReachabilityReachable | kReachabilityIsWWAN, kReachableViaCarrierDataNetwork},
        {kReachabilityReachable | kReachabilityIsWWAN | kReachabilityConnectionRequired, kReachableViaCarrierDataNetwork},
        {kReachabilityReachable, kReachableViaLocalAreaNetwork},
        {kReachabilityIsWWAN, kNotReachable},
        {0, kNotReachable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, ReachabilityFromFlags(true, c.flags)) << std::hex << c.flags;
    EXPECT_EQ(kNotReachable, ReachabilityFromFlags(false, kReachabilityReachable));
}

TEST(Reachability, FailedReadAnswersZero)
{
    SetReachabilityFlagsReader([](uint32_t& flags) {
        flags = kReachabilityReachable;
        return false;
    });
    EXPECT_EQ(kNotReachable, GetInternetReachability());
    SetReachabilityFlagsReader([](uint32_t& flags) {
        flags = kReachabilityReachable | kReachabilityIsWWAN;
        return true;
    });
    EXPECT_EQ(kReachableViaCarrierDataNetwork, GetInternetReachability());
    SetReachabilityFlagsReader(nullptr);
}

std::string gOpenedURL;
int gOpenCount = 0;
void RecordOpenedURL(const std::string& url)
{
    gOpenedURL = url;
    ++gOpenCount;
}
bool RecordHandledURL(const std::string& url)
{
    gOpenedURL = url;
    return true;
}
// The shell's un-pause, counted.
int gResumeCount = 0;
void RecordResume()
{
    ++gResumeCount;
    PlayerSetPause(kPlayerRunning);
}

class ReviewPromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gOpenedURL.clear();
        gOpenCount = 0;
        gResumeCount = 0;
        SetAlertPresenter(&m_Alert);
        SetPlayerResumeFunction(&RecordResume);
        SetSystemURLOpener(&RecordOpenedURL);
    }
    void TearDown() override
    {
        SetAlertPresenter(nullptr);
        SetPlayerResumeFunction(nullptr);
        SetSystemURLOpener(nullptr);
        SetOpenURLHandler(nullptr);
        ClearOpenURLSchemes();
        PlayerSetPause(kPlayerRunning);
    }
    ScriptedAlertPresenter m_Alert;
};

TEST_F(ReviewPromptTest, ShowsTwoButtonsAndOpensOnlyOnOK)
{
    AskForReview("Rate", "Please", "https://store.invalid/app");
    EXPECT_EQ("Rate", m_Alert.m_Title);
    EXPECT_EQ("Cancel", m_Alert.m_CancelTitle);
    EXPECT_EQ("OK!", m_Alert.m_OtherTitle);
    EXPECT_EQ(kReviewAlertTag, m_Alert.m_Tag);

    PlayerSetPause(kPlayerPausedBySystem);
    ReviewAlertButtonPressed(kReviewAlertTag, 0);
    EXPECT_EQ(0, gOpenCount);
    EXPECT_EQ("", GetPendingReviewURL());
    EXPECT_EQ(1, gResumeCount) << "resumed through the shell";
    EXPECT_EQ(kPlayerRunning, PlayerPauseState());

    AskForReview("Rate", "Please", "https://store.invalid/old");
    AskForReview(nullptr, nullptr, "https://store.invalid/new");
    EXPECT_EQ("", m_Alert.m_Title);
    PlayerSetPause(kPlayerPausedBySystem);
    ReviewAlertButtonPressed(kReviewAlertTag, 1);
    EXPECT_EQ(1, gOpenCount);
    EXPECT_EQ("https://store.invalid/new", gOpenedURL);
    EXPECT_EQ(2, gResumeCount);
    EXPECT_EQ(kPlayerRunning, PlayerPauseState());
}

TEST_F(ReviewPromptTest, OtherAlertsResumeButKeepTheURL)
{
    AskForReview("Rate", "Please", "https://store.invalid/app");
    PlayerSetPause(kPlayerPausedBySystem);
    ReviewAlertButtonPressed(1234, 1);
    EXPECT_EQ(1, gResumeCount);
    EXPECT_EQ(kPlayerRunning, PlayerPauseState());
    EXPECT_EQ(0, gOpenCount);
    EXPECT_EQ("https://store.invalid/app", GetPendingReviewURL());
    // An empty URL opens nothing.
    AskForReview("Rate", "Please", nullptr);
    ReviewAlertButtonPressed(kReviewAlertTag, 1);
    EXPECT_EQ(0, gOpenCount);
}

TEST_F(ReviewPromptTest, OpenURLHookPassesOnlyRegisteredSchemes)
{
    SetOpenURLHandler(&RecordHandledURL);
    EXPECT_FALSE(HandleOpenURL("fb123://authorize?token=x"));
    RegisterOpenURLScheme("FB123");
    EXPECT_TRUE(HandleOpenURL("fb123://authorize?token=x"));
    EXPECT_EQ("fb123://authorize?token=x", gOpenedURL);
    gOpenedURL.clear();
    for (const char* rejected : {"http://evil.invalid", "fb1234://x", "no scheme", ":x", ""})
        EXPECT_FALSE(HandleOpenURL(rejected)) << rejected;
    EXPECT_EQ("", gOpenedURL);
}
} // namespace

namespace
{
// Scripts never see the machine's identifier: a digest of it per game, as
// long and in the same digits, stable for one game, different for two.
TEST(DeviceIdentifierTest, IsAStableDigestPerApplicationShapedLikeTheMachineIdentifier)
{
    const std::string machine = "0123456789abcdef0123456789abcdef";
    const std::string first = DeviceIdentifierForApplication(machine, "First Game");
    EXPECT_EQ(first.size(), machine.size());
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(first, machine);
    // Scripts may have stored it: the digest never changes between builds.
    EXPECT_EQ(first, "6515eb4bffd44b3a73ba7fb0ee8cb112");
    EXPECT_EQ(first, DeviceIdentifierForApplication(machine, "First Game"));
    EXPECT_NE(first, DeviceIdentifierForApplication(machine, "Second Game"));
    EXPECT_NE(first, DeviceIdentifierForApplication("fedcba9876543210fedcba9876543210", "First Game"));
    EXPECT_EQ("", DeviceIdentifierForApplication("", "First Game"));
}
} // namespace
