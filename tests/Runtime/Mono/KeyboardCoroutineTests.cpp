#include <gtest/gtest.h>

#include <string>

#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Device/ScriptedDevicePlatform.h"
#include "ScriptSceneFixture.h"

namespace
{
class KeyboardCoroutineTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        KeyboardResetForTests();
        SetKeyboardPlatform(&m_Platform);
        ScriptSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        StartFrames();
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
} // namespace
