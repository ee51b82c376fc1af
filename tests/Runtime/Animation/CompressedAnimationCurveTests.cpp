/*
 * Packs quaternion curves into their compressed form and back, checking what survives and what is
 * lost. A shared builder makes small curves whose values, slopes and wrap modes are known. The
 * tests look at the packed counts and deltas directly, then decompress and compare within the
 * quantisation step. The last test alters the counts of a good record and expects decompression to
 * refuse it, log one message and leave an empty curve.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Animation/QuaternionCurve.h"
#include "Support/LogCapture.h"

namespace
{
// The resize leaves the keys uninitialised, so the loop fills in every member that the tests read.
// In and out slopes start equal, and the two infinity modes differ so that a swap would show.
QuaternionCurve MakeCurve(const std::vector<float>& times)
{
    QuaternionCurve curve;
    curve.path = "Root/Arm";
    curve.curve.ResizeUninitialized(int(times.size()));
    for (size_t i = 0; i < times.size(); ++i)
    {
        KeyframeTpl<Quaternionf>& key = curve.curve.GetKey(int(i));
        key.time = times[i];
        key.value = Quaternionf(0.0f, 0.6f, 0.0f, 0.8f);
        key.inSlope = Quaternionf(0.25f, -0.5f, 0.0f, 1.0f);
        key.outSlope = key.inSlope;
    }
    curve.curve.SetPreInfinityInternal(kCurveRepeat);
    curve.curve.SetPostInfinityInternal(kCurvePingPong);
    return curve;
}
} // namespace

TEST(CompressedAnimationCurve, KeyTimesAreDeltasInHundredths)
{
    CompressedAnimationCurve compressed;
    compressed.CompressQuaternionCurve(MakeCurve({-0.5f, 0.0f, 1.0f}));
    // Unpack gets only a pointer, so the buffer must already have room for all the items.
    std::vector<uint32_t> deltas(compressed.m_Times.m_NumItems);
    compressed.m_Times.Unpack(deltas.data());
    EXPECT_EQ(deltas, (std::vector<uint32_t>{0, 50, 100}));

    QuaternionCurve back;
    ASSERT_TRUE(compressed.DecompressQuaternionCurve(back));
    ASSERT_EQ(back.curve.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(back.curve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(back.curve.GetKey(2).time, 1.5f);

    CompressedAnimationCurve third;
    third.CompressQuaternionCurve(MakeCurve({0.333f}));
    third.DecompressQuaternionCurve(back);
    EXPECT_FLOAT_EQ(back.curve.GetKey(0).time, 0.33f);
}

TEST(CompressedAnimationCurve, RoundTripsValuesSlopesWrapModesAndPath)
{
    QuaternionCurve source = MakeCurve({0.0f, 0.5f});
    CompressedAnimationCurve agreeing;
    agreeing.CompressQuaternionCurve(source);
    // Two keys with four components each make 8 when only the in slopes are stored.
    EXPECT_EQ(agreeing.m_Slopes.m_NumItems, 8u);
    EXPECT_EQ(agreeing.m_Slopes.m_BitSize, 6);
    EXPECT_EQ(agreeing.m_PreInfinity, kCurveRepeat);
    EXPECT_EQ(agreeing.m_Path, "Root/Arm");

    // One differing component is enough for the out slopes of both keys to be stored as well,
    // which doubles the count to 16.
    source.curve.GetKey(1).outSlope.w = 0.0f;
    CompressedAnimationCurve differing;
    differing.CompressQuaternionCurve(source);
    EXPECT_EQ(differing.m_Slopes.m_NumItems, 16u);

    QuaternionCurve back = MakeCurve({0.0f, 0.5f});
    // Evaluating fills the clamp cache, so the checks below can show that decompression resets it;
    // an infinite time marks a cache as empty.
    back.curve.EvaluateClamp(0.25f);  // a cache in use
    ASSERT_NE(back.curve.GetClampCache().time, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(differing.DecompressQuaternionCurve(back));
    EXPECT_EQ(back.curve.GetCache().time, std::numeric_limits<float>::infinity());
    EXPECT_EQ(back.curve.GetClampCache().time, std::numeric_limits<float>::infinity());
    EXPECT_EQ(back.path, "Root/Arm");
    EXPECT_EQ(back.curve.GetPreInfinityInternal(), kCurveRepeat);
    EXPECT_EQ(back.curve.GetPostInfinityInternal(), kCurvePingPong);
    // The slopes span -0.5 to 1.0, and six bits divide that 1.5 into 63 steps.
    const float slopeStep = 1.5f / 63.0f;
    for (int i = 0; i < 2; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = back.curve.GetKey(i);
        EXPECT_NEAR(key.value.y, 0.6f, 0.004f);
        EXPECT_NEAR(key.value.w, 0.8f, 0.004f);
        EXPECT_NEAR(key.inSlope.x, 0.25f, slopeStep);
        EXPECT_NEAR(key.inSlope.w, 1.0f, slopeStep);
    }
    EXPECT_NEAR(back.curve.GetKey(0).outSlope.w, 1.0f, slopeStep);
    EXPECT_NEAR(back.curve.GetKey(1).outSlope.w, 0.0f, slopeStep);

    QuaternionCurve fromAgreeing;
    agreeing.DecompressQuaternionCurve(fromAgreeing);
    // Without stored out slopes they are taken from the in slopes, so the comparison can be exact.
    EXPECT_EQ(fromAgreeing.curve.GetKey(1).outSlope, fromAgreeing.curve.GetKey(1).inSlope);
}

TEST(CompressedAnimationCurve, RecordsWhoseCountsDisagreeAreRefused)
{
    CompressedAnimationCurve good;
    good.CompressQuaternionCurve(MakeCurve({0.0f, 1.0f}));

    CompressedAnimationCurve fewerValues = good;
    fewerValues.m_Values.m_NumItems = 1;
    CompressedAnimationCurve oddSlopes = good;
    // With two keys, 8 or 16 slopes are valid; 12 fits neither layout.
    oddSlopes.m_Slopes.m_NumItems = 12;
    CompressedAnimationCurve moreTimes = good;
    moreTimes.m_Times.m_NumItems = 3;
    for (const CompressedAnimationCurve* bad : {&fewerValues, &oddSlopes, &moreTimes})
    {
        LogCapture log;
        // Starts with one key, so a count of 0 afterwards shows that the refusal emptied the
        // curve.
        QuaternionCurve curve = MakeCurve({0.0f});
        EXPECT_FALSE(bad->DecompressQuaternionCurve(curve));
        EXPECT_EQ(curve.curve.GetKeyCount(), 0);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("'Root/Arm' is corrupt"), std::string::npos);
    }
}
