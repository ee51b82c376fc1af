// Whole-curve editing: keys on segments, cropping to frames, loop keys,
// component merges and rotation continuity.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/Animation/CurveUtility.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// A key on every frame from 0 to lastFrame at the rate.
AnimationCurve EveryFrame(int lastFrame, float rate)
{
    AnimationCurve curve;
    for (int frame = 0; frame <= lastFrame; ++frame)
        curve.AddKey(Key(FrameToTime(frame, rate), float(frame)));
    return curve;
}
} // namespace

TEST(CurveUtility, InterpolatedKeysContinueTheSegment)
{
    const Keyframe lhs = Key(1, 2, 0, 3);
    const Keyframe rhs = Key(2, 4, 1, 0);
    const Keyframe atLeft = InterpolateKeyframe(lhs, rhs, 1.0f);
    EXPECT_EQ(2.0f, atLeft.value);
    EXPECT_EQ(3.0f, atLeft.outSlope);
    EXPECT_EQ(3.0f, atLeft.inSlope);
    // A time just left of the segment keeps the requested time but takes the left key's value with
    // flat slopes, whereas exactly 1.0 above takes the left key's out slope of 3 on both sides.
    const Keyframe before = InterpolateKeyframe(lhs, rhs, 0.99998f);
    EXPECT_EQ(0.99998f, before.time);
    EXPECT_EQ(2.0f, before.value);
    EXPECT_EQ(0.0f, before.inSlope);
    EXPECT_EQ(0.0f, before.outSlope);

    // An infinite out slope marks a stepped segment, which holds 5 until the next key. The
    // inserted key has to carry the infinite slope on, or the second half would start to blend
    // towards 9.
    const Keyframe stepped = InterpolateKeyframe(Key(0, 5, 0, kInf), Key(1, 9), 0.5f);
    EXPECT_EQ(5.0f, stepped.value);
    EXPECT_EQ(kInf, stepped.outSlope);

    // Rise over run on this segment is 1 / 1e-8 = 1e8. The expected slope is far smaller, so the
    // tangent stays bounded when the keys almost coincide.
    const Keyframe tiny = InterpolateKeyframe(Key(0, 0, 1, 1), Key(1e-8f, 1, 1, 1), 0.5e-8f);
    EXPECT_EQ(5729578.0f, tiny.inSlope);

    // Inserting the key leaves the curve's values in place.
    AnimationCurve curve;
    curve.AddKey(lhs);
    curve.AddKey(rhs);
    const float at = 1.3f;
    // The sample at 1.7 lies between the new key at 1.3 and rhs, so it is computed from the
    // inserted key afterwards. It matches only if both the value and the slope of that key are
    // right.
    const float before13 = curve.EvaluateClamp(1.7f);
    curve.AddKey(InterpolateKeyAt(curve, at));
    EXPECT_EQ(3, curve.GetKeyCount());
    EXPECT_NEAR(before13, curve.EvaluateClamp(1.7f), 1e-5f);
}

TEST(CurveUtility, CroppingToFrames)
{
    // The frames to crop to, followed by what should be left: the key count and the first and last
    // key times in seconds after the crop.
    struct CropCase
    {
        int start;
        int end;
        int keys;
        float firstTime;
        float lastTime;
    };
    // Cropping 5 to 15 keeps 11 keys and moves frame 5 from 0.5 seconds to 0. A start of -5 lies
    // before the first key and adds none: frames 0 to 15 give 16 keys, and the shift of 0.5
    // seconds puts them at 0.5 to 2.0.
    for (const CropCase& c : {CropCase{5, 15, 11, 0.0f, 1.0f}, CropCase{-5, 15, 16, 0.5f, 2.0f}})
    {
        AnimationCurve curve = EveryFrame(20, 10.0f);
        ASSERT_TRUE(ClipCurve(curve, c.start, c.end, 10.0f)) << c.start;
        ASSERT_EQ(c.keys, curve.GetKeyCount()) << c.start;
        EXPECT_FLOAT_EQ(c.firstTime, curve.GetKey(0).time) << c.start;
        EXPECT_FLOAT_EQ(c.lastTime, curve.GetKey(c.keys - 1).time) << c.start;
        // Only times are shifted; the last key still holds the value of its old frame, 15.
        EXPECT_FLOAT_EQ(float(c.end), curve.GetKey(c.keys - 1).value) << c.start;
    }
    AnimationCurve emptied = EveryFrame(20, 10.0f);
    EXPECT_FALSE(ClipCurve(emptied, 25, 30, 10.0f));  // both clamp to frame 20
    // A false result leaves no keys behind, so a caller that wants the old curve must keep a copy.
    EXPECT_EQ(0, emptied.GetKeyCount());

    // Keys off the requested frames: the interpolated keys take their place.
    AnimationCurve sparse;
    sparse.AddKey(Key(0.0f, 0.0f, 1, 1));
    sparse.AddKey(Key(1.0f, 1.0f, 1, 1));
    // The curve is the straight line value = time, so the cuts at 0.2 and 0.8 seconds get the
    // values 0.2 and 0.8. Moving the start to zero then leaves the times 0 and 0.6.
    ASSERT_TRUE(ClipCurve(sparse, 2, 8, 10.0f));
    ASSERT_EQ(2, sparse.GetKeyCount());
    EXPECT_FLOAT_EQ(0.0f, sparse.GetKey(0).time);
    EXPECT_FLOAT_EQ(0.2f, sparse.GetKey(0).value);
    EXPECT_FLOAT_EQ(0.6f, sparse.GetKey(1).time);
    EXPECT_FLOAT_EQ(0.8f, sparse.GetKey(1).value);
}

TEST(CurveUtility, LoopKeysAndLoopSlopes)
{
    AnimationCurve curve;
    curve.AddKey(Key(0, 3, 0, 2));
    curve.AddKey(Key(1, 5));
    // Frame 31 at rate 30 is 1.0333 seconds, past the last key. The added key repeats the first
    // key's value, 3, so that the curve ends where it begins.
    AddLoopingFrame(curve, 31, 30.0f);
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_NEAR(1.0333f, curve.GetKey(2).time, 1e-4f);
    EXPECT_EQ(3.0f, curve.GetKey(2).value);
    // Key 0 looks back at the key before the loop key: (3 - 5) / (0 - 1) and (5 - 3) / 1.
    EXPECT_FLOAT_EQ(2.0f * 0.5f + 2.0f * 0.5f, curve.GetKey(0).outSlope);

    AnimationCurveQuat rotation;
    const Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f);
    // A quaternion and its negation stand for the same rotation, but blending between the two
    // signs takes a detour, so neighbouring keys should agree in sign.
    const Quaternionf minusQ(-0.0f, -0.6f, -0.0f, -0.8f);
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, q));
    rotation.AddKey(KeyframeTpl<Quaternionf>(1.0f, minusQ));
    // The last key is flipped to the sign of the first, which stays as it is.
    FixLoopingQuaternionSign(rotation);
    EXPECT_EQ(q, rotation.GetKey(1).value);

    AnimationCurveQuat continuity;
    continuity.AddKey(KeyframeTpl<Quaternionf>(0.0f, q));
    continuity.AddKey(KeyframeTpl<Quaternionf>(1.0f, minusQ));
    // Here it is the first key that changes: both end as minusQ, the sign of the last key.
    EnsureQuaternionContinuity(continuity);
    EXPECT_EQ(minusQ, continuity.GetKey(0).value);
    EXPECT_EQ(minusQ, continuity.GetKey(1).value);
}

TEST(CurveUtility, ComponentMergesBuildTypedCurves)
{
    AnimationCurve y;
    y.AddKey(Key(0, 1, 0.5f, 0.5f));
    y.AddKey(Key(1, 2, 0.5f, 0.5f));
    y.SetPostInfinity(kWrapLoop);
    AnimationCurveQuat rotation;
    // Component 1 is y. The keys come from the y curve, and the components not merged yet stay
    // zero, so the result is no unit quaternion until the others are added.
    AddQuaternionComponentCurve(y, 1, rotation);
    ASSERT_EQ(2, rotation.GetKeyCount());
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(0.0f, rotation.GetKey(i).value.x);
        EXPECT_EQ(0.0f, rotation.GetKey(i).value.z);
        EXPECT_EQ(0.0f, rotation.GetKey(i).value.w);
    }
    EXPECT_EQ(2.0f, rotation.GetKey(1).value.y);
    EXPECT_EQ(kCurveClamp, rotation.GetPostInfinityInternal());  // only component 0 copies the modes

    // A second component with other key times: keys at the union of times.
    AnimationCurve x;
    x.AddKey(Key(0.5f, 7));
    x.SetPostInfinity(kWrapLoop);
    AnimationCurveVec3 position;
    AddVector3ComponentCurve(y, 1, position);
    // The key at 0.5 is new to position, so its y is what the y curve gives there, 1.5. The x
    // curve has one key, which supplies 7 at all three times.
    AddVector3ComponentCurve(x, 0, position);
    ASSERT_EQ(3, position.GetKeyCount());
    EXPECT_EQ(0.5f, position.GetKey(1).time);
    EXPECT_FLOAT_EQ(y.EvaluateClamp(0.5f), position.GetKey(1).value.y);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(7.0f, position.GetKey(i).value.x);
    // x is component 0, so its post-infinity mode is copied this time; kWrapLoop is kept
    // internally as kCurveRepeat.
    EXPECT_EQ(kCurveRepeat, position.GetPostInfinityInternal());
    // Merging the same component again changes values only.
    AddVector3ComponentCurve(y, 1, position);
    EXPECT_EQ(3, position.GetKeyCount());
}

TEST(CurveUtility, FramesAndTimes)
{
    // Times round to the nearest frame: 9.999 gives 10, -0.3 gives 0 and -0.6 gives -1. Truncation
    // would give 9 for the first and 0 for the last.
    EXPECT_EQ(10, TimeToFrame(0.3333f, 30.0f));
    EXPECT_EQ(0, TimeToFrame(-0.01f, 30.0f));
    EXPECT_EQ(-1, TimeToFrame(-0.02f, 30.0f));
    // The frame is the lowest 32-bit value. The LL suffix keeps the literal in 64 bits until the
    // call.
    EXPECT_FLOAT_EQ(-214748364.8f, FrameToTime(-2147483648LL, 10.0f));
    AnimationCurve curve = EveryFrame(20, 10.0f);
    EXPECT_EQ(5, FindKeyAtOrAfterFrame(curve, 5, 10.0f));
    EXPECT_EQ(20, FindKeyAtOrAfterFrame(curve, 20, 10.0f));
    // With no key at or after the frame the result is -1, while the search backwards from frame 40
    // still finds the last key, 20.
    EXPECT_EQ(-1, FindKeyAtOrAfterFrame(curve, 21, 10.0f));
    EXPECT_EQ(0, FindKeyAtOrBeforeFrame(curve, 0, 10.0f));
    EXPECT_EQ(20, FindKeyAtOrBeforeFrame(curve, 40, 10.0f));
}
