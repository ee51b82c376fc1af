// A script that builds a clip at run time (a curve on its own x and an event
// at 0.5 s), adds it to its Animation as "run", loops it and plays it; the
// event's handler reads the event it is handed and is refused a write.
//
// The player's clock reads 0 in the first frame and steps by the start-up
// delta (0.02 s) into the second; --frame-time steps it after that, so the
// sixth frame (0.52 s) is the first past the event.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ScriptedPlayerFixture.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const char* const kApiProbeScript = R"(
using NivexEngine;

public class AnimationApiProbe : MonoBehaviour
{
    void Start()
    {
        AnimationClip clip = new AnimationClip();
        clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0, 0, 1, 2));
        AnimationEvent half = new AnimationEvent();
        half.time = 0.5f;
        half.functionName = "Half";
        half.floatParameter = 0.25f;
        clip.AddEvent(half);
        animation.AddClip(clip, "run");
        animation["run"].wrapMode = WrapMode.Loop;
        animation.Play("run");
    }

    void Half(AnimationEvent e)
    {
        string refusal = "written";
        try { e.time = 1; }
        catch (System.Exception ex) { refusal = ex.Message; }
        System.Console.WriteLine("event " + e.animationState.name + " " + e.floatParameter.ToString("0.00") + " " + refusal);
    }

    void LateUpdate()
    {
        System.Console.WriteLine("late x " + transform.localPosition.x.ToString("F3"));
    }
}
)";

class AnimationApiEndToEnd : public ScriptedPlayerFixture
{
protected:
    AnimationApiEndToEnd()
        : ScriptedPlayerFixture("nivex-player-animation-api", "AnimationApiProbe", kApiProbeScript)
    {
        m_AdjustLevel = [](GameObject& probe, std::vector<GameObject*>&) {
            AddComponentsByName(probe, "Animation", nullptr);
        };
    }
};
} // namespace

TEST_F(AnimationApiEndToEnd, AClipBuiltByAScriptPlaysAndItsEventReachesTheHandler)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    PlayerRun run = Run("--headless --frame-time 0.125 --frames 12 '" + data + "'");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = ProbeLines(run.output);

    std::vector<float> xs;
    size_t eventAt = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].rfind("late x ", 0) == 0)
            xs.push_back(float(std::atof(lines[i].c_str() + std::strlen("late x "))));
        else if (eventAt == lines.size())
            eventAt = i;
    }
    ASSERT_GE(xs.size(), 8u) << run.output;
    EXPECT_NEAR(0.0f, xs[0], 1e-3f);
    EXPECT_NEAR(0.04f, xs[1], 1e-3f);
    for (size_t i = 2; i < xs.size(); ++i)
        EXPECT_NEAR(0.25f, std::fmod(xs[i] - xs[i - 1] + 2.0f, 2.0f), 1e-3f) << i;

    ASSERT_LT(eventAt + 1, lines.size()) << run.output;
    EXPECT_EQ("event run 0.25 AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data",
              lines[eventAt]);
    // Right before the pose of the first frame past 0.5 s.
    EXPECT_EQ("late x 1.040", lines[eventAt + 1]);
    ASSERT_GT(eventAt, 0u);
    EXPECT_EQ("late x 0.790", lines[eventAt - 1]);
}
