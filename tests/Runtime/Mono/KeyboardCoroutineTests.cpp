/*
 * Checks how a script coroutine that yields an open keyboard ends its wait: it resumes once when
 * the keyboard closes, and not at all if it was cancelled first. The tests play the user through a
 * scripted platform, typing text and pressing Done, then run frames and compare the text that each
 * one returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Device/ScriptedDevicePlatform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptSceneFixture.h"
#include "Support/LogCapture.h"

namespace
{
class KeyboardCoroutineTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        KeyboardResetForTests();
        // The keyboard code is given the address of a fixture member, so TearDown must set the
        // platform back to null before the fixture is destroyed.
        SetKeyboardPlatform(&m_Platform);
        ScriptSceneFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here.
        if (HasFatalFailure())
            return;
        StartFrames();
        // Drops whatever was recorded during set-up, so the first Frame of a test starts from
        // nothing.
        Take();
    }
    void TearDown() override
    {
        ScriptSceneFixture::TearDown();
        SetKeyboardPlatform(nullptr);
        KeyboardResetForTests();
    }
    ScriptedKeyboardPlatform m_Platform;
};

TEST_F(KeyboardCoroutineTest, YieldedKeyboardResumesWhenItCloses)
{
    NewScripted("KeyboardWaitScript");
    EXPECT_EQ("opened:True", Frame());
    ASSERT_TRUE(KeyboardIsActive());
    EXPECT_EQ("name", m_Platform.m_Shown.placeholder);
    EXPECT_EQ(1, m_Platform.m_Shown.autocorrectionType);
    KeyboardDidShow(160.0f, 372.0f, 320.0f, 216.0f);
    // Open for several frames: the coroutine keeps waiting.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ("", Frame());
    m_Platform.Type("final");
    KeyboardDonePressed();
    EXPECT_EQ("closed:True:final", Frame());
    EXPECT_EQ("", Frame());
}
// Stopping every coroutine, or deactivating the game object, ends a
// coroutine waiting for the keyboard too: when the keyboard closes later,
// nothing resumes and nothing fails.
TEST_F(KeyboardCoroutineTest, StoppingOrDeactivatingCancelsAKeyboardWait)
{
    const char* const ways[] = {"StopAllCoroutines", "deactivate"};
    for (const char* way : ways)
    {
        SCOPED_TRACE(way);
        // Both ways run in one fixture, so the second starts from a reset keyboard.
        KeyboardResetForTests();
        MonoBehaviour* behaviour = NewScripted("KeyboardWaitScript");
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ("opened:True", Frame());
        ASSERT_TRUE(KeyboardIsActive());
        // The string makes this compare text; two char pointers would compare addresses.
        if (std::string(way) == "deactivate")
            behaviour->GetGameObject().MakeInactive(kScriptDeactivate);
        else
            behaviour->StopAllCoroutines();
        // Capture begins after the cancelling, so only the late close and the two frames are
        // checked for messages.
        LogCapture log;
        m_Platform.Type("late");
        KeyboardDonePressed();
        EXPECT_EQ("", Frame());
        EXPECT_EQ("", Frame());
        EXPECT_TRUE(log.Entries().empty()) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    }
}
} // namespace
