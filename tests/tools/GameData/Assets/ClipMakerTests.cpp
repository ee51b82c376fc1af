// Clips from keyframe lists: what a walk clip holds once written and read
// back, its rotations as quaternion keys, its events, and the refusals.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Math/Quaternion.h"
#include "Support/EngineClasses.h"
#include "Support/ObjectStreams.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/AssetTestSupport.h"

namespace
{
// Rotation keys are a time followed by three angles in degrees. The events are listed out of time
// order on purpose of the check below, which expects the one at 0.1 first. Both walk tests take
// their expected numbers from here.
const nlohmann::json kWalk = nlohmann::json::parse(R"({
  "rate": 30, "wrap": "loop",
  "curves": [
    {"path": "AnimBody", "attr": "m_LocalPosition.y", "keys": [[0, 0], [0.2, 1.5], [0.4, 0]]},
    {"path": "AnimBody", "attr": "m_LocalScale.x", "keys": [[0, 1], [0.4, 1.2]]},
    {"path": "AnimBody/AnimArm", "attr": "m_LocalRotation", "keys": [[0, 0, 0, -30], [0.2, 0, 0, 30], [0.4, 0, 0, -30]]}
  ],
  "events": [{"t": 0.4, "fn": "RelayAnimationEvent", "s": "walk"}, {"t": 0.1, "fn": "Step"}]
})");

// Makes a clip, writes it to bytes and reads those into a second, fresh clip, so the tests see
// only what survives serialization. The caller owns the returned clip and must delete it.
AnimationClip* ReadBack(const nlohmann::json& description)
{
    EnsureEngineClassRegistry();
    AnimationClip* made = Object::Produce<AnimationClip>();
    std::vector<std::string> errors;
    EXPECT_TRUE(MakeClip(description, ".", *made, errors)) << JoinMessages(errors);
    const std::vector<uint8_t> bytes = WriteObject(*made);
    // The first clip goes before the second is read, so the result cannot lean on it.
    DeleteObject(made);
    AnimationClip* clip = Object::Produce<AnimationClip>();
    EXPECT_TRUE(ReadObject(*clip, bytes));
    return clip;
}
} // namespace

TEST(ClipMaker, AWalkClipReadBackHoldsItsKeysRotationsAndEvents)
{
    AnimationClip* clip = ReadBack(kWalk);
    EXPECT_EQ(30, clip->GetSampleRate());
    EXPECT_EQ(kWrapLoop, clip->GetWrapMode());
    // The size is asserted, not just expected, because the next line indexes element 0.
    ASSERT_EQ(1u, clip->GetPositionCurves().size());
    Vector3Curve& position = clip->GetPositionCurves()[0];
    EXPECT_EQ("AnimBody", position.path);
    // Sampling exactly at a key time gives the key's own value, whatever slopes were computed
    // around it.
    EXPECT_FLOAT_EQ(1.5f, position.curve.Evaluate(0.2f).y);
    EXPECT_FLOAT_EQ(0.0f, position.curve.Evaluate(0.4f).y);
    // The loop rule with no bias: the middle key of a symmetric bump is flat.
    EXPECT_NEAR(0.0f, position.curve.GetKey(1).inSlope.y, 1e-5f);
    ASSERT_EQ(1u, clip->GetScaleCurves().size());
    EXPECT_FLOAT_EQ(1.2f, clip->GetScaleCurves()[0].curve.Evaluate(0.4f).x);

    ASSERT_EQ(1u, clip->GetRotationCurves().size());
    QuaternionCurve& rotation = clip->GetRotationCurves()[0];
    EXPECT_EQ("AnimBody/AnimArm", rotation.path);
    // A quaternion holds half the angle: the 30 degree key at 0.2 becomes 15 degrees, about 0.2618
    // radians, so the expected value is roughly (0, 0, 0.2588, 0.9659).
    const float half = 15.0f * 0.017453292f;
    const Quaternionf expected(0, 0, std::sin(half), std::cos(half));
    // A quaternion and its negation are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(1.0f, std::fabs(Dot(expected, rotation.curve.Evaluate(0.2f))), 1e-5f);

    ASSERT_EQ(2u, clip->GetEvents().size());
    // Step was listed second but has the earlier time, so it comes first after the round trip.
    EXPECT_FLOAT_EQ(0.1f, clip->GetEvents()[0].time);
    EXPECT_EQ("Step", clip->GetEvents()[0].functionName);
    EXPECT_EQ("RelayAnimationEvent", clip->GetEvents()[1].functionName);
    // The event's "s" text arrives in the data field.
    EXPECT_EQ("walk", clip->GetEvents()[1].data);
    DeleteObject(clip);
}

TEST(ClipMaker, ACompressedClipKeepsItsRotationsWithinThePackingError)
{
    // A copy, since kWalk is shared and const.
    nlohmann::json special = kWalk;
    special["compressed"] = true;
    AnimationClip* clip = ReadBack(special);
    EXPECT_TRUE(clip->GetCompressed());
    ASSERT_EQ(1u, clip->GetRotationCurves().size());
    // The key at time 0 is -30 degrees, so the half angle is -15 and the z part is negative.
    const float half = -15.0f * 0.017453292f;
    const Quaternionf expected(0, 0, std::sin(half), std::cos(half));
    // The tolerance is a hundred times wider than for the uncompressed clip. A dot product of
    // 0.999 is a half angle of about 2.6 degrees, so the rotation may be off by roughly 5 degrees.
    EXPECT_NEAR(1.0f, std::fabs(Dot(expected, clip->GetRotationCurves()[0].curve.Evaluate(0.0f))), 1e-3f);
    DeleteObject(clip);
}

TEST(ClipMaker, RefusesKeysAndEventsItCannotPlay)
{
    struct Case
    {
        const char* json;
        // Part of the expected message, matched as a substring, so the surrounding wording may
        // change.
        const char* message;
    };
    // Each description is meant to trip one refusal. The third has times falling from 0.2 to 0.1;
    // the sixth does give an fn, so that the unknown field "f" is what gets reported.
    const Case cases[] = {
        {R"({"curves": [{"path": "A", "attr": "m_LocalPosition.w", "keys": [[0, 1]]}]})", "curves[0]: attr \"m_LocalPosition.w\""},
        {R"({"curves": [{"path": "A", "attr": "m_LocalRotation", "keys": [[0, 1]]}]})", "a rotation key is [t, x°, y°, z°]"},
        {R"({"curves": [{"path": "A", "attr": "m_LocalScale.y", "keys": [[0.2, 1], [0.1, 2]]}]})", "key times must rise"},
        {R"({"curves": [{"path": "A", "attr": "m_LocalScale.y"}]})", "curves[0]: no keys"},
        {R"({"events": [{"t": 0.1}]})", "events[0]: no fn"},
        {R"({"events": [{"t": 0.1, "fn": "F", "f": 2}]})", "events[0]: no field \"f\""},
        {R"({"wrap": "forever"})", "wrap \"forever\" is none of"},
    };
    EnsureEngineClassRegistry();
    for (const Case& c : cases)
    {
        // A fresh clip and error list for each case keep one refusal's leftovers from satisfying
        // the next check.
        AnimationClip* clip = Object::Produce<AnimationClip>();
        std::vector<std::string> errors;
        EXPECT_FALSE(MakeClip(nlohmann::json::parse(c.json), ".", *clip, errors)) << c.message;
        EXPECT_TRUE(HasMessage(errors, c.message)) << c.message << " not in\n" << JoinMessages(errors);
        DeleteObject(clip);
    }
}
