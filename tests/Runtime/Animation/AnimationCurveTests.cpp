// Keyframed curves: evaluation with its two caches, the wrap modes, key
// editing, the key array's ownership and the serialized form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Support/LogCapture.h"

namespace
{
// Stands for three things below: the ends of an empty curve's time range, a slope that makes a
// segment a step, and the start time of a cache that holds nothing.
const float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Assign takes the keys in the order given, without sorting them or dropping doubles, which the
// tests with unsorted and equal times depend on. The wrap modes go in through the internal
// setters, which take a plain int, so a value outside the enum can be stored too.
AnimationCurve Curve(std::vector<Keyframe> keys, int preCurveWrap = kCurveClamp, int postCurveWrap = kCurveClamp)
{
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    curve.SetPreInfinityInternal(preCurveWrap);
    curve.SetPostInfinityInternal(postCurveWrap);
    return curve;
}

// The curve arithmetic done again here, each step stored to a float.
float R(float v)
{
    // A volatile store forces rounding to float at this point, so the compiler can neither carry
    // extra precision into the next step nor fuse a multiply with an add. Without it the bit
    // comparisons could differ between builds.
    volatile float stored = v;
    return stored;
}

// Turns two keys and their slopes into a cubic in the time since the left key. For keys (0, 0) and
// (1, 1) with slopes of 1, a, b and dy are all 1, so cubic and quadratic come out as 0 and the
// result is just x.
float ModelSegment(const Keyframe& l, const Keyframe& r, float t)
{
    float dx = R(r.time - l.time);
    // The floor keeps the divisions below finite when two keys nearly or exactly share a time.
    if (dx < 0.0001f)
        dx = 0.0001f;
    const float dy = R(r.value - l.value);
    const float inv = R(1.0f / R(dx * dx));
    const float a = R(dx * l.outSlope);
    const float b = R(dx * r.inSlope);
    // dy is subtracted twice instead of once as 2 * dy, and the next line sums it three times. The
    // order of the roundings decides the last bits, so rearranging either expression can break the
    // exact comparison.
    const float cubic = R(R(R(R(R(a + b) - dy) - dy) * inv) / dx);
    const float quadratic = R(R(R(R(R(R(dy + dy) + dy) - a) - a) - b) * inv);
    const float x = R(t - l.time);
    return R(R(R(R(R(R(cubic * x) + quadratic) * x) + l.outSlope) * x) + l.value);
}

// Needs at least one key, keys sorted by time, and a t that is not NaN: a NaN fails both range
// tests and would send the search past the last key.
float ModelClamped(const std::vector<Keyframe>& keys, float t)
{
    if (t < keys.front().time)
        return keys.front().value;
    // Using >= here is what ends the loop below: any t that gets past it is smaller than the last
    // key's time, so keys[i + 1] always exists. A t exactly on an inner key picks the segment that
    // starts there.
    if (t >= keys.back().time)
        return keys.back().value;
    size_t i = 0;
    while (!(t < keys[i + 1].time))
        ++i;
    return ModelSegment(keys[i], keys[i + 1], t);
}

// Comparing bits is stricter than comparing floats: 0 and -0 count as different, and so does a
// difference in the last place.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The template parameter hides the Curve function above, so inside this body the name means the
// curve's type. That lets float, vector and quaternion curves share one writer.
template <class Curve>
std::vector<uint8_t> Write(Curve& curve)
{
    std::vector<uint8_t> bytes;
    MemoryCacher store(bytes, 0);
    BinaryWriteTransfer transfer;
    transfer.Attach(store);
    curve.Transfer(transfer);
    transfer.Finish();
    return bytes;
}

// The bytes come in by value and are gone on return, so a curve read this way must not point into
// them. An image belongs to the caller instead, and has to outlive a curve whose keys still lie in
// it.
template <class Curve>
void Read(Curve& curve, std::vector<uint8_t> bytes, ResourceImage* image = nullptr)
{
    MemoryCacher store(bytes, bytes.size());
    BinaryReadTransfer transfer;
    transfer.Attach(store, 0, bytes.size());
    if (image != nullptr)
    {
        transfer.SetResourceImages(nullptr, image, nullptr);
        transfer.SetActiveResourceImage(BinaryReadTransfer::kResourceImage);
    }
    curve.Transfer(transfer);
    transfer.End();
}

void AppendI32(std::vector<uint8_t>& bytes, int32_t value)
{
    // Lowest byte first, whatever the host's byte order. The cast to unsigned gives negative
    // values a defined bit pattern: -1 becomes four 0xFF bytes.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}
} // namespace

TEST(AnimationCurveEvaluation, EdgeCasesOfThePlainPath)
{
    AnimationCurve empty;
    EXPECT_EQ(0.0f, empty.Evaluate(3.0f));
    // The empty range is inverted, from +infinity to -infinity, so merging it with another range
    // by min and max leaves the other one unchanged.
    EXPECT_EQ(kInf, empty.GetTimeRange().first);
    EXPECT_EQ(-kInf, empty.GetTimeRange().second);
    // One key spans no time at all, so no mode has a length to wrap by; each must return the key's
    // value on both sides of it.
    for (int mode : {kCurvePingPong, kCurveRepeat, kCurveClamp})
    {
        AnimationCurve single = Curve({Key(1.0f, 7.0f)}, mode, mode);
        EXPECT_EQ(7.0f, single.Evaluate(-4.0f)) << mode;
        EXPECT_EQ(7.0f, single.Evaluate(9.0f)) << mode;
    }

    AnimationCurve linear = Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)});
    EXPECT_EQ(0.5f, linear.Evaluate(0.5f));

    // Keys 0.00005 apart: the segment counts as 0.0001 long.
    AnimationCurve tiny = Curve({Key(0, 0), Key(0.00005f, 1)});
    // Called only to fill the cache, whose coefficients are checked next. With dy = 1 and flat
    // slopes the quadratic one is 3 / dx^2, about 3e8, and the cubic one -2 / dx^3, about -2e12.
    tiny.Evaluate(0.00002f);
    const float dx = 0.0001f;
    EXPECT_FLOAT_EQ((1.0f + 1.0f + 1.0f) / (dx * dx), tiny.GetCache().coeff[1]);
    EXPECT_FLOAT_EQ(((-1.0f - 1.0f) / (dx * dx)) / dx, tiny.GetCache().coeff[0]);

    // An infinite out-slope holds the value until the next key.
    AnimationCurve stepped = Curve({Key(0, 2, 0, kInf), Key(1, 5)});
    EXPECT_EQ(2.0f, stepped.Evaluate(0.9f));
    EXPECT_EQ(2.0f, stepped.EvaluateWithoutCache(0.9f));
    EXPECT_EQ(5.0f, stepped.Evaluate(1.0f));

    // Pre clamp caches [t - 1000, first).
    AnimationCurve clamped = Curve({Key(0, 3), Key(2, 4)});
    EXPECT_EQ(3.0f, clamped.Evaluate(-5.0f));
    EXPECT_EQ(-1005.0f, clamped.GetCache().time);
    EXPECT_EQ(0.0f, clamped.GetCache().timeEnd);
}

TEST(AnimationCurveEvaluation, QuaternionStepHoldsAllFourComponents)
{
    AnimationCurveQuat curve;
    KeyframeTpl<Quaternionf> a(0.0f, Quaternionf(0, 0, 0, 1));
    KeyframeTpl<Quaternionf> b(1.0f, Quaternionf(1, 0, 0, 0));
    // One infinite component is enough to hold the whole rotation, since blending only the other
    // three would give a mixture of both keys. Vector components are independent, so below only y
    // holds while x reaches 2, halfway from 1 to 3.
    a.outSlope = Quaternionf(0, 0, kInf, 0);
    curve.AddKey(a);
    curve.AddKey(b);
    const Quaternionf value = curve.EvaluateClamp(0.5f);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), value);
    AnimationCurveVec3 vectors;
    KeyframeTpl<Vector3f> c(0.0f, Vector3f(1, 1, 1));
    KeyframeTpl<Vector3f> d(1.0f, Vector3f(3, 3, 3));
    c.outSlope = Vector3f(0, kInf, 0);
    vectors.AddKey(c);
    vectors.AddKey(d);
    const Vector3f v = vectors.EvaluateClamp(0.5f);
    EXPECT_EQ(1.0f, v.y);  // only the stepped component holds
    EXPECT_EQ(2.0f, v.x);
}

TEST(AnimationCurveEvaluation, WrapModes)
{
    // Value equals time along this line, so each result below reads directly as the wrapped time.
    // The range is 2 long: repeat maps 5 to 5 - 4 = 1, and maps the end time 2 back to 0.
    const std::vector<Keyframe> keys = {Key(0, 0, 1, 1), Key(2, 2, 1, 1)};
    AnimationCurve repeat = Curve(keys, kCurveClamp, kCurveRepeat);
    EXPECT_EQ(0.0f, repeat.Evaluate(2.0f));
    EXPECT_EQ(1.0f, repeat.Evaluate(5.0f));
    EXPECT_EQ(4.0f, repeat.GetCache().time);  // the segment shifted by 4 s
    EXPECT_EQ(6.0f, repeat.GetCache().timeEnd);
    // Both times lie inside the cached 4 to 6 and are answered from it, as the unchanged start
    // time shows afterwards. The results are only near because 5.1 - 4 is rounded.
    EXPECT_NEAR(1.1f, repeat.Evaluate(5.1f), 1e-5f);
    EXPECT_NEAR(1.9f, repeat.Evaluate(5.9f), 1e-5f);
    EXPECT_EQ(4.0f, repeat.GetCache().time);

    AnimationCurve pingPong = Curve(keys, kCurveClamp, kCurvePingPong);
    // A full there-and-back cycle takes 4: time 3 is on the way back at 1, time 4 is back at 0,
    // and time 5 is on the way up again at 1.
    EXPECT_FLOAT_EQ(1.0f, pingPong.Evaluate(3.0f));
    EXPECT_FLOAT_EQ(0.0f, pingPong.Evaluate(4.0f));
    EXPECT_FLOAT_EQ(1.0f, pingPong.Evaluate(5.0f));
    EXPECT_EQ(2.0f, pingPong.Evaluate(2.0f));

    // An unknown stored mode behaves as repeat.
    AnimationCurve unknown = Curve(keys, kCurveClamp, 7);
    EXPECT_EQ(1.0f, unknown.Evaluate(5.0f));

    // Keys sharing one time.
    const std::vector<Keyframe> same = {Key(1, 3), Key(1, 8)};
    // The two keys leave a range of length zero. Repeat yields NaN for it, ping-pong yields the
    // last key's value, and clamp still tells the sides apart: 3 before the shared time and 8
    // after it.
    EXPECT_TRUE(std::isnan(Curve(same, kCurveRepeat, kCurveRepeat).Evaluate(4.0f)));
    EXPECT_EQ(8.0f, Curve(same, kCurvePingPong, kCurvePingPong).Evaluate(4.0f));
    EXPECT_EQ(3.0f, Curve(same).Evaluate(0.0f));
    EXPECT_EQ(8.0f, Curve(same).Evaluate(4.0f));
}

TEST(AnimationCurveEvaluation, MatchesAnIndependentModelBitForBitWithSeparateCaches)
{
    const std::vector<Keyframe> keys = {Key(0, 0, 0, 1.5f), Key(0.7f, 2, -1, 0.5f), Key(1.9f, -1, 3, 3),
                                        Key(3.2f, 0.25f, 0, -2), Key(5, 4, 1, 0)};
    AnimationCurve curve = Curve(keys);
    std::mt19937 random(1234);
    // Reaches one second past the keys on both sides, so the clamped ends are compared as well as
    // the four segments.
    std::uniform_real_distribution<float> time(-1.0f, 6.0f);
    for (int i = 0; i < 1000; ++i)
    {
        const float t = time(random);
        const float expected = ModelClamped(keys, t);
        // Alternating: neither path may see the other's cache.
        ASSERT_EQ(Bits(expected), Bits(curve.Evaluate(t))) << t;
        ASSERT_EQ(Bits(expected), Bits(curve.EvaluateClamp(t))) << t;
        // A jump to a random time mostly misses the cache, while a step of 0.01 mostly stays in
        // the segment Evaluate has just stored, even though EvaluateClamp ran in between.
        const float nearby = t + 0.01f;
        ASSERT_EQ(Bits(ModelClamped(keys, nearby)), Bits(curve.Evaluate(nearby))) << nearby;
    }
    // Advancing in small steps goes through the cached segment.
    float t = 0.0f;
    // 300 steps of 1/60 s end just short of the last key at 5, so the walk crosses every inner key
    // and has to leave a cached segment each time.
    for (int i = 0; i < 300; ++i, t += 1.0f / 60.0f)
        ASSERT_EQ(Bits(ModelClamped(keys, t)), Bits(curve.EvaluateClamp(t))) << t;
}

TEST(AnimationCurveEvaluation, UnsortedOrNaNTimesStayInsideTheKeys)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AnimationCurve curve = Curve({Key(3, 1), Key(nan, 2), Key(1, 3), Key(-2, 4)}, kCurveRepeat, kCurvePingPong);
    for (float t : {-5.0f, -1.0f, 0.0f, 1.5f, 2.5f, 7.0f, nan})
    {
        // The values are ignored, as unsorted keys have no meaningful one. What matters is that no
        // search leaves the array, whatever the cache holds from the calls before.
        curve.Evaluate(t);
        curve.EvaluateClamp(t);
        curve.EvaluateWithoutCache(t);
        // Starting from -1 makes a search that sets neither index fail the range check.
        int lhs = -1;
        int rhs = -1;
        curve.FindIndexForSampling(curve.GetCache(), t, lhs, rhs);
        EXPECT_TRUE(lhs >= 0 && lhs < 4 && rhs >= 0 && rhs < 4) << t;
    }
}

TEST(AnimationCurveEditing, AddMoveRemoveAndSlopes)
{
    AnimationCurve curve = Curve({Key(0, 0), Key(1, 1)});
    EXPECT_EQ(-1, curve.AddKey(Key(1, 5)));
    // AddKey refuses only an exactly equal time. 1.000001 is a different float from 1, so it goes
    // in behind that key at index 2.
    EXPECT_EQ(2, curve.AddKey(Key(1.000001f, 5)));
    EXPECT_EQ(-1, curve.AddKey(Key(std::numeric_limits<float>::quiet_NaN(), 5)));

    struct MoveCase
    {
        float to;
        int index;
        float time;
    };
    // MoveKey is looser than AddKey: a target 0.000005 away from another key already counts as
    // taken. The moved key then keeps its old time and index but still takes the new value.
    for (const MoveCase& c : {MoveCase{1.5f, 1, 1.5f}, MoveCase{2.000005f, 1, 1.0f}, MoveCase{2.0f, 1, 1.0f}})
    {
        AnimationCurve three = Curve({Key(0, 0), Key(1, 1), Key(2, 2)});
        EXPECT_EQ(c.index, three.MoveKey(1, Key(c.to, 9))) << c.to;
        EXPECT_EQ(c.time, three.GetKey(1).time) << c.to;
        EXPECT_EQ(9.0f, three.GetKey(1).value) << c.to;
        EXPECT_EQ(3, three.GetKeyCount());
    }

    struct SlopeCase
    {
        float bias;
        float slope;
    };
    for (const SlopeCase& c : {SlopeCase{0, 0}, SlopeCase{1, 1}, SlopeCase{-1, -1}})
    {
        // The lines to the neighbours have slopes 1 and -1. Bias 0 weighs them equally and gives
        // 0, bias 1 takes the left one alone, and bias -1 the right one.
        AnimationCurve peak = Curve({Key(0, 0), Key(1, 1), Key(2, 0)});
        peak.RecalculateSplineSlope(1, c.bias);
        EXPECT_EQ(c.slope, peak.GetKey(1).inSlope) << c.bias;
        EXPECT_EQ(c.slope, peak.GetKey(1).outSlope) << c.bias;
    }

    AnimationCurve smooth = Curve({Key(0, 0), Key(2, 2)});
    // Smoothing covers the neighbours as well as the new key. The outer keys have a neighbour on
    // one side only, so they take that single slope whole.
    EXPECT_EQ(1, smooth.AddKeyAndSmooth(1.0f, 4.0f));
    EXPECT_EQ(4.0f, smooth.GetKey(0).outSlope);   // (4 - 0) / 1
    EXPECT_EQ(1.0f, smooth.GetKey(1).outSlope);   // 4 * 0.5 + -2 * 0.5
    EXPECT_EQ(-2.0f, smooth.GetKey(2).inSlope);   // (2 - 4) / 1
}

TEST(AnimationCurveEditing, FindIndexAndWrapModeConversions)
{
    AnimationCurve curve = Curve({Key(0, 0), Key(1, 1), Key(2, 2)});
    // Both end times give -1, and a time exactly on an inner key belongs to the segment that ends
    // there: 1.0 gives 0. Sampling does the opposite and picks the segment starting at that key.
    EXPECT_EQ(-1, curve.FindIndex(0.0f));
    EXPECT_EQ(0, curve.FindIndex(1.0f));
    EXPECT_EQ(1, curve.FindIndex(1.5f));
    EXPECT_EQ(-1, curve.FindIndex(2.0f));

    // Once and clamp-forever share one stored mode, so once does not survive a round trip.
    curve.SetPreInfinity(kWrapOnce);
    EXPECT_EQ(kWrapClampForever, curve.GetPreInfinity());
    curve.SetPostInfinity(kWrapLoop);
    EXPECT_EQ(kCurveRepeat, curve.GetPostInfinityInternal());
    EXPECT_EQ(kWrapLoop, curve.GetPostInfinity());
    curve.SetPostInfinity(kWrapPingPong);
    EXPECT_EQ(kWrapPingPong, curve.GetPostInfinity());
}

TEST(AnimationCurveKeys, MemoryNotOwnedIsCopiedBeforeAnyEdit)
{
    std::vector<Keyframe> image = {Key(0, 1), Key(1, 2)};
    const std::vector<Keyframe> before = image;
    FlatArray<Keyframe> keys;
    // Only points at the vector's memory. Copying the array gives the copy its own storage, and
    // the first edit must do the same for the array itself.
    keys.assign_external(image.data(), 2);
    EXPECT_FALSE(keys.owns_data());
    FlatArray<Keyframe> copy = keys;
    EXPECT_TRUE(copy.owns_data());
    keys.push_back(Key(2, 3));
    EXPECT_TRUE(keys.owns_data());
    EXPECT_EQ(3, keys.size());
    EXPECT_EQ(0, std::memcmp(before.data(), image.data(), sizeof(Keyframe) * 2));

    FlatArray<Keyframe> erased;
    erased.assign_external(image.data(), 2);
    // Erasing in place would move the second key over the first inside the borrowed memory, which
    // the comparison below would show.
    erased.erase(erased.begin(), erased.begin() + 1);
    EXPECT_EQ(1.0f, erased[0].time);
    EXPECT_EQ(0, std::memcmp(before.data(), image.data(), sizeof(Keyframe) * 2));

    FlatArray<int> grow;
    grow.push_back(1);
    EXPECT_EQ(1u, grow.capacity());
    grow.push_back(2);
    grow.push_back(3);
    EXPECT_EQ(4u, grow.capacity());
    const int more[] = {4, 5, 6};
    // One at a time, capacity went from 1 to 4 for three elements. Inserting a range that does not
    // fit grows to exactly the size needed, 3 + 3 = 6.
    grow.insert(grow.end(), more, more + 3);
    EXPECT_EQ(6u, grow.capacity());
}

TEST(AnimationCurveSerialization, BinaryFormTypeTreeAndResourceImage)
{
    AnimationCurve curve = Curve({Key(0, 1, 2, 3), Key(4, 5, 6, 7)}, kCurvePingPong, kCurveRepeat);
    const std::vector<uint8_t> bytes = Write(curve);
    std::vector<uint8_t> golden;
    // Layout: the key count, then time, value, in-slope and out-slope for each key, then the two
    // wrap modes as ints, 44 bytes here. The modes are stored by enum value, so renumbering them
    // would change how saved curves read.
    AppendI32(golden, 2);
    for (float f : {0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f})
        AppendI32(golden, int32_t(Bits(f)));
    AppendI32(golden, 0);
    AppendI32(golden, 1);
    EXPECT_EQ(golden, bytes);

    AnimationCurve back;
    back.Evaluate(0.0f);
    Read(back, bytes);
    EXPECT_EQ(2, back.GetKeyCount());
    EXPECT_EQ(7.0f, back.GetKey(1).outSlope);
    EXPECT_EQ(kCurveRepeat, back.GetPostInfinityInternal());
    // Reading must empty the cache. A start at infinity lies beyond every finite time, so no
    // sample can be answered from a segment of the old keys.
    EXPECT_EQ(kInf, back.GetCache().time);

    TypeTreeNode root;
    TypeTreeBuilder builder(root, 0);
    builder.OpenNode("Base", "AnimationCurve", &curve, 0);
    curve.Transfer(builder);
    builder.CloseNode();
    const TypeTreeNode& base = root;
    EXPECT_EQ(2, base.m_Version);
    ASSERT_EQ(3u, base.m_Children.size());
    auto child = base.m_Children.begin();
    EXPECT_EQ("m_Curve", child->m_Name);
    EXPECT_EQ("vector", child->m_Type);
    EXPECT_EQ(1, child->m_MetaFlag);
    // The vector node wraps an array node, whose last child describes a single element.
    const TypeTreeNode& data = child->m_Children.front().m_Children.back();
    EXPECT_EQ("Keyframe", data.m_Type);
    ASSERT_EQ(4u, data.m_Children.size());
    EXPECT_EQ("outSlope", data.m_Children.back().m_Name);
    ++child;
    EXPECT_EQ("m_PreInfinity", child->m_Name);
    EXPECT_EQ("int", child->m_Type);

    AnimationCurveVec3 vectors;
    vectors.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 2, 3)));
    // Count, keys, wrap modes. A key is its time plus three vectors, 4 + 3 * 12 = 40 bytes, or
    // with quaternions 4 + 3 * 16 = 52.
    EXPECT_EQ(4u + 40u + 8u, Write(vectors).size());
    AnimationCurveQuat rotations;
    rotations.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 0, 1)));
    EXPECT_EQ(4u + 52u + 8u, Write(rotations).size());

    // Keys in a resource image stay there until the first edit.
    std::vector<uint8_t> imageBytes(16, 0);
    const std::vector<uint8_t> keyBytes(bytes.begin() + 4, bytes.begin() + 36);
    imageBytes.insert(imageBytes.end(), keyBytes.begin(), keyBytes.end());
    ResourceImage image(imageBytes.data(), imageBytes.size());
    struct ImageCase
    {
        int32_t count;
        int32_t offset;
        int keys;
    };
    // The image is 48 bytes and a key 16. Two keys at 16 end exactly at 48 and fit. Three there,
    // or one at 40, run past the end; -1 and -16 are negative; 18 has room but is not aligned for
    // floats. 0x10000000 keys take 2^32 bytes, which is 0 in 32-bit arithmetic, so the size has to
    // be worked out wider.
    for (const ImageCase& c : {ImageCase{2, 16, 2}, ImageCase{-1, 16, 0}, ImageCase{3, 16, 0}, ImageCase{1, 40, 0},
                               ImageCase{1, -16, 0}, ImageCase{1, 18, 0}, ImageCase{0x10000000, 16, 0}})
    {
        std::vector<uint8_t> stream;
        // With an image active, the count is followed by an offset into it instead of by the keys
        // themselves.
        AppendI32(stream, c.count);
        AppendI32(stream, c.offset);
        AppendI32(stream, 2);
        AppendI32(stream, 2);
        AnimationCurve fromImage;
        // The counter runs on through the whole process, so only its change across this read means
        // anything.
        const int refusedBefore = RefusedCurveKeyArrayCount();
        Read(fromImage, stream, &image);
        EXPECT_EQ(c.keys, fromImage.GetKeyCount()) << c.count << " " << c.offset;
        EXPECT_EQ(c.keys == 0 ? 1 : 0, RefusedCurveKeyArrayCount() - refusedBefore);
        if (c.keys == 2)
        {
            EXPECT_FALSE(fromImage.GetKeys().owns_data());
            EXPECT_EQ(image.GetData() + 16, reinterpret_cast<const uint8_t*>(fromImage.GetKeys().data()));
            EXPECT_EQ(5.0f, fromImage.Evaluate(4.0f));
            fromImage.AddKey(Key(9, 9));
            EXPECT_TRUE(fromImage.GetKeys().owns_data());
            EXPECT_EQ(0, std::memcmp(keyBytes.data(), image.GetData() + 16, keyBytes.size()));
        }
    }

    // A count the remaining bytes cannot hold is refused before allocating.
    LogCapture log;
    std::vector<uint8_t> hostile;
    // This count would need about 34 GB of keys, and only four bytes follow it. The curve must end
    // up empty, with the refusal logged.
    AppendI32(hostile, 0x7fffffff);
    AppendI32(hostile, 0);
    AnimationCurve refused;
    Read(refused, hostile);
    EXPECT_EQ(0, refused.GetKeyCount());
    EXPECT_FALSE(log.Entries().empty());
}
