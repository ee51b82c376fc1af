#pragma once
// The movie state machine reset around each test, the build settings in
// place (the player changes its pause state only once they exist) and the
// console bound, so that the notifications' lines can be read.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/EngineClasses.h"

class MoviePlaybackFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MovieResetForTests();
        EnsureEngineClassRegistry();
        if (GetGlobalManagerIfExists(kBuildSettingsSlot) == nullptr)
        {
            m_BuildSettings = Object::Produce<BuildSettings>();
            GetGlobalManagerTable().managers[kBuildSettingsSlot] = m_BuildSettings;
        }
        PlayerSetPause(kPlayerRunning);
        SetConsoleGate(nullptr);
        ResetConsoleBindingForTests();
    }
    void TearDown() override
    {
        MovieFinished();
        SetMoviePlatform(nullptr);
        SetMovieBundleFolder("");
        MovieResetForTests();
        PlayerSetPause(kPlayerRunning);
        if (m_BuildSettings != nullptr)
        {
            GetGlobalManagerTable().managers[kBuildSettingsSlot] = nullptr;
            DeleteObject(m_BuildSettings);
        }
    }

    BuildSettings* m_BuildSettings = nullptr;
    const unsigned char m_Color[4] = {255, 0, 51, 255};
};
