// The player run with a touch script: a C# script of the game reads the
// touches, the emulated mouse and an axis in every frame and quits the
// player; and the command line refuses unusable touch scripts.

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScriptedPlayerFixture.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/lib/SerializedFileWriter.h"

namespace
{
const char* const kProbeScript = R"(
using NivexEngine;

public class TouchProbe : MonoBehaviour
{
    void Update()
    {
        string line = "probe touches " + Input.touchCount;
        foreach (Touch touch in Input.GetAllTouches)
            line += " [" + touch.fingerId + " " + touch.phase + " " + touch.position.x + "," + touch.position.y + " taps " + touch.tapCount + "]";
        Vector3 mouse = Input.mousePosition;
        line += " mouse " + mouse.x + "," + mouse.y + " button0 " + Input.GetMouseButton(0) + " fire1 " + Input.GetButton("Fire1") + " horizontal " + Input.GetAxis("Horizontal");
        System.Console.WriteLine(line);
        if (Input.touchCount > 0 && Input.GetTouch(0).phase == TouchPhase.Ended)
        {
            System.Console.WriteLine("probe quits");
            Application.Quit();
        }
    }
}
)";

class PlayerInputEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerInputEndToEndTest() : ScriptedPlayerFixture("nivex-player-input", "TouchProbe", kProbeScript) {}
};
} // namespace

TEST_F(PlayerInputEndToEndTest, AScriptReadsScriptedTouchesAndQuitsThePlayer)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    // Frames stand at 0, 0.02, 0.04...: the tap begins before the third
    // frame, ends before the fourth; a second finger comes and goes.
    std::string touches = WriteText("touches.txt", "# seconds finger phase x y\n"
                                                   "0.030 1 began 10 20\n"
                                                   "0.035 1 moved 30 20\n"
                                                   "0.050 1 ended 30 20\n");
    PlayerRun run = Run("--headless --frames 30 --frame-time 0.02 --touches '" + touches + "' '" + data + "'");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    // Before the touch: no touches, the mouse where it starts.
    EXPECT_NE(run.output.find("probe touches 0 mouse 0,0 button0 False fire1 False horizontal 0\n"),
              std::string::npos)
        << run.output;
    // Portrait 320 x 480: window (30, 20) is (30, 460) on the screen.
    EXPECT_NE(run.output.find("probe touches 1 [0 Began 30,460 taps 1] mouse 30,460 button0 True fire1 True"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("probe touches 1 [0 Ended 30,460 taps 1]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("probe quits\n"), std::string::npos) << run.output;
    // The quit came from the script, after its frame, not from the frame limit.
    EXPECT_EQ(run.output.find("-> applicationWillTerminate()"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("probe", run.output.find("probe quits\n") + 1), std::string::npos) << run.output;
}

TEST_F(PlayerInputEndToEndTest, UnusableTouchScriptsStopTheRunBeforeStartUp)
{
    PlayerRun missing = Run("--headless --frames 1 --touches '" + PathJoin(m_Folder, "none.txt") + "'");
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("   Could not read the touch script " + PathJoin(m_Folder, "none.txt")),
              std::string::npos)
        << missing.output;

    // A line that cannot be read stops the start by the file and its line;
    // a number too large is called so.
    const struct
    {
        const char* text;
        const char* line;
    } unusable[] = {
        {"0.1 1 began 10 20\n0.2 1 lifted 10 20\n", " line 2: 'lifted' is not one of began, moved, ended, cancelled"},
        {"0.1 1 began 10 2000000\n", " line 1: the location '10 2000000' is too large (at most 1000000 either way)"},
    };
    for (const auto& row : unusable)
    {
        const std::string bad = WriteText("bad.txt", row.text);
        PlayerRun refused = Run("--headless --frames 1 --touches '" + bad + "'");
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_NE(refused.output.find("   Touch script " + bad + row.line), std::string::npos) << refused.output;
    }

    PlayerRun noValue = Run("--touches");
    EXPECT_EQ(noValue.status, 1);
    EXPECT_NE(noValue.output.find("--touches needs a value"), std::string::npos) << noValue.output;

    // A usable script with the sample data runs to its frame limit.
    std::string tap = WriteText("tap.txt", "0 1 began 10 10\n0.01 1 ended 10 10\n");
    PlayerRun ran = Run("--headless --frames 3 --touches '" + tap + "'");
    EXPECT_EQ(ran.status, 0) << ran.output;
}
