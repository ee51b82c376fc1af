// The player plays a level's looping clip: it moves the object along x,
// turns its child "Arm" and drives its script's "glow" field, and its event
// at 0.5 s calls the script with its float argument before that frame's
// pose is written.
//
// The player's clock reads 0 in the first frame and steps by the start-up
// delta (0.02 s) into the second; --frame-time steps it after that. A frame
// time of 0.12 s puts a frame at exactly 0.5 s (0.02 + 4 x 0.12).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ScriptedPlayerFixture.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Builds a looping clip in code, stores it in a level, plays that level in a separate player
// process and checks the numbers the script prints. The fixture's constructor hands over this
// script and sets the m_AdjustLevel hook before the test calls WriteMainData. The test then sorts
// the probe's lines into poses and the event by their opening words, so the text printed here and
// the words searched for there must change together.
const char* const kProbeScript = R"(
using NivexEngine;

public class AnimationProbe : MonoBehaviour
{
    public float glow;

    void OnHalf(float value)
    {
        System.Console.WriteLine("event " + value.ToString("F2") + " x " + transform.localPosition.x.ToString("F3"));
    }

    void LateUpdate()
    {
        Transform arm = transform.Find("Arm");
        System.Console.WriteLine("late x " + transform.localPosition.x.ToString("F3") + " arm " +
                                 arm.localEulerAngles.y.ToString("F3") + " glow " + glow.ToString("F3"));
    }
}
)";

class AnimationEndToEnd : public ScriptedPlayerFixture
{
protected:
    AnimationEndToEnd() : ScriptedPlayerFixture("nivex-player-animation", "AnimationProbe", kProbeScript)
    {
        // glow = 0 in the stored fields.
        m_ScriptFieldBytes.assign(4, 0);
        // Needs the probe to carry its MonoBehaviour already: the result of the search below is
        // used without a null check.
        m_AdjustLevel = [this](GameObject& probe, std::vector<GameObject*>& level) {
            GameObject* arm = NewGameObjectWithComponents("Arm", "Transform", nullptr);
            arm->QueryComponent<Transform>()->SetParent(probe.QueryComponent<Transform>(), Transform::kLocalValuesStay);
            level.push_back(arm);

            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(probe.FindComponentOfClass(MonoBehaviour::kClassID));
            AnimationClip* clip = Object::Produce<AnimationClip>();
            clip->SetName("Move");
            clip->SetWrapMode(kWrapLoop);
            AddMoveCurves(*clip, behaviour->GetScriptReference());
            // The clip is an asset, not a GameObject of the level, so it goes in a list of its
            // own.
            m_ExtraObjects.push_back(clip);

            AddComponentsByName(probe, "Animation", nullptr);
            Animation* animation = probe.QueryComponent<Animation>();
            animation->SetClip(clip);
            // The script has no Play call, so the clip has to start from what is stored on the
            // component.
            animation->SetClips(Animation::Animations{PPtr<AnimationClip>(clip)});
        };
    }

    // Fills the clip with curves whose values at 0.5 s are easy to work out: x 1, arm 45 degrees,
    // glow 0.5.
    static void AddMoveCurves(AnimationClip& clip, PPtr<MonoScript> script)
    {
        KeyframeTpl<Vector3f> move[2];
        move[0].time = 0.0f;
        move[0].value = Vector3f(0, 0, 0);
        move[1].time = 1.0f;
        move[1].value = Vector3f(2, 0, 0);
        // A slope equal to the rise over the run, (2 - 0) / 1 s, makes the curve a straight line,
        // x = 2t; the test's equal steps depend on it.
        move[0].inSlope = move[0].outSlope = move[1].inSlope = move[1].outSlope = Vector3f(2, 0, 0);
        // No path is set here, unlike the rotation curve's "Arm": this curve moves the animated
        // object itself.
        clip.GetPositionCurves().emplace_back();
        clip.GetPositionCurves().back().curve.Assign(move, move + 2);

        const float half = std::sqrt(0.5f);
        KeyframeTpl<Quaternionf> turn[2];
        turn[0].time = 0.0f;
        turn[0].value = Quaternionf::identity;
        turn[1].time = 1.0f;
        // A 90 degree turn about y: the sine and cosine of half the angle are both sqrt(0.5).
        turn[1].value = Quaternionf(0, half, 0, half);
        // Flat slopes ease the turn in and out, so only the midpoint is simple: y 0.354 and w
        // 0.854 there give 2 x atan(0.414) = 45 degrees.
        turn[0].inSlope = turn[0].outSlope = turn[1].inSlope = turn[1].outSlope = Quaternionf(0, 0, 0, 0);
        clip.GetRotationCurves().emplace_back();
        clip.GetRotationCurves().back().path = "Arm";
        clip.GetRotationCurves().back().curve.Assign(turn, turn + 2);

        Keyframe glow[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
        glow[0].inSlope = glow[0].outSlope = glow[1].inSlope = glow[1].outSlope = 1.0f;
        clip.GetFloatCurves().emplace_back();
        FloatCurve& curve = clip.GetFloatCurves().back();
        // Class, attribute and script together pick out the field the curve drives.
        curve.classID = MonoBehaviour::kClassID;
        curve.attribute = "glow";
        curve.script = script;
        curve.curve.Assign(glow, glow + 2);

        AnimationEvent event;
        event.time = 0.5f;
        event.functionName = "OnHalf";
        event.floatParameter = 0.25f;
        clip.AddEvent(event);
    }

    // Reads the number after the first occurrence of word. A missing word gives NAN, which fails
    // every EXPECT_NEAR it reaches.
    static float NumberAfter(const std::string& line, const char* word)
    {
        const size_t at = line.find(word);
        return at == std::string::npos ? NAN : float(std::atof(line.c_str() + at + std::strlen(word)));
    }
};
} // namespace

TEST_F(AnimationEndToEnd, ALoopingClipMovesTurnsAndDrivesAFieldAndItsEventComesFirst)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    PlayerRun run = Run("--headless --frame-time 0.12 --frames 12 '" + data + "'");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = ProbeLines(run.output);

    std::vector<float> xs;
    // lines.size() stands for "no event seen yet"; only the first line that is not a pose replaces
    // it.
    size_t eventAt = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].rfind("late ", 0) == 0)
            xs.push_back(NumberAfter(lines[i], "late x "));
        else if (eventAt == lines.size())
            eventAt = i;
    }
    ASSERT_GE(xs.size(), 8u) << run.output;
    EXPECT_NEAR(0.0f, xs[0], 1e-3f);
    EXPECT_NEAR(0.04f, xs[1], 1e-3f);
    // Each step is 2 x 0.12 = 0.24. Adding 2 before fmod absorbs the loop's jump back: from 1.96
    // to 0.20 gives -1.76 + 2 = 0.24.
    for (size_t i = 2; i < xs.size(); ++i)
        EXPECT_NEAR(0.24f, std::fmod(xs[i] - xs[i - 1] + 2.0f, 2.0f), 1e-3f) << i;
    // Fails both when no event was found and when no line follows it, so the two reads below stay
    // in range.
    ASSERT_LT(eventAt + 1, lines.size()) << run.output;
    const std::string& event = lines[eventAt];
    const std::string& after = lines[eventAt + 1];
    EXPECT_EQ(0u, event.rfind("event 0.25 x ", 0)) << event;
    // The handler still sees the pose of the frame at 0.38 s, 2 x 0.38 = 0.76.
    EXPECT_NEAR(0.76f, NumberAfter(event, " x "), 1e-3f) << event;
    ASSERT_EQ(0u, after.rfind("late ", 0)) << after;
    EXPECT_NEAR(1.0f, NumberAfter(after, "late x "), 1e-3f) << after;
    EXPECT_NEAR(45.0f, NumberAfter(after, " arm "), 0.01f) << after;
    EXPECT_NEAR(0.5f, NumberAfter(after, " glow "), 1e-3f) << after;
    // The line before the event is the previous frame's pose.
    ASSERT_GT(eventAt, 0u);
    EXPECT_NEAR(0.76f, NumberAfter(lines[eventAt - 1], "late x "), 1e-3f) << lines[eventAt - 1];
    // Once per pass over the clip: twelve frames reach 1.34 s.
    EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.rfind("event ", 0) == 0; }));
}
