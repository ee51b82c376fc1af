/*
 * Turns a rotation curve into packed bit vectors and back, with losses: times are cut to
 * hundredths of a second and slopes to a few bits. Compressing packs the key times first, then
 * gathers values and slopes into flat arrays for their packers. Decompressing compares the counts
 * before it writes a key; the times then size the key array that values and slopes are filled
 * into.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <algorithm>
#include <vector>

#include "Runtime/Animation/QuaternionCurve.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kSlopeBitSize = 6;

// Hundredths of a second from origin, truncated; times that are not finite
// or out of range land on the nearest representable step.
uint32_t KeyTimeInHundredths(float time, float origin)
{
    float scaled = (time - origin) * 100.0f;
    // Written as a negation so that NaN, which fails every ordered comparison, also gives 0.
    if (!(scaled > 0.0f))
        return 0;
    // The float literal rounds to 2^32, the first value a uint32_t can't hold; converting that
    // would be undefined.
    if (scaled >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return uint32_t(scaled);
}

bool SameSlope(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

void CompressedAnimationCurve::CompressKeyTimes(const QuaternionCurve& curve)
{
    const AnimationCurveTpl<Quaternionf>& keys = curve.curve;
    int count = keys.GetKeyCount();
    float origin = 0.0f;
    for (int i = 0; i < count; ++i)
        origin = std::min(origin, keys.GetKey(i).time);

    std::vector<uint32_t> deltas(static_cast<size_t>(count));
    uint32_t previous = 0;
    for (int i = 0; i < count; ++i)
    {
        uint32_t hundredths = KeyTimeInHundredths(keys.GetKey(i).time, origin);
        // Keys at 0, 0.5 and 1.25 give 0, 50 and 125 hundredths, stored as 0, 50 and 75.
        deltas[size_t(i)] = hundredths - previous;
        previous = hundredths;
    }
    m_Times = PackedBitVectorInt();
    m_Times.Pack(deltas.data(), count);
}

void CompressedAnimationCurve::DecompressKeyTimes(QuaternionCurve& curve) const
{
    std::vector<uint32_t> deltas(m_Times.m_NumItems);
    m_Times.Unpack(deltas.data());
    AnimationCurveTpl<Quaternionf>& keys = curve.curve;
    keys.ResizeUninitialized(int(deltas.size()));
    uint32_t sum = 0;
    for (size_t i = 0; i < deltas.size(); ++i)
    {
        // Summing whole hundredths keeps rounding errors from building up along the curve: 0 + 50
        // + 75 gives 125, hence 1.25.
        sum += deltas[i];
        keys.GetKey(int(i)).time = float(double(sum) * 0.01);
    }
}

void CompressedAnimationCurve::CompressQuaternionCurve(const QuaternionCurve& curve)
{
    const AnimationCurveTpl<Quaternionf>& keys = curve.curve;
    int count = keys.GetKeyCount();
    CompressKeyTimes(curve);

    std::vector<Quaternionf> values(static_cast<size_t>(count));
    // All in-slopes come first, then all out-slopes: with 3 keys, component 2 of key 1 is at 6 and
    // 18. Leaving out the second half is then just a shorter count.
    std::vector<float> slopes(size_t(count) * 8);
    bool slopesAgree = true;
    for (int i = 0; i < count; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = keys.GetKey(i);
        values[size_t(i)] = key.value;
        for (int c = 0; c < 4; ++c)
        {
            slopes[size_t(i) * 4 + size_t(c)] = key.inSlope[c];
            slopes[size_t(count) * 4 + size_t(i) * 4 + size_t(c)] = key.outSlope[c];
        }
        slopesAgree = slopesAgree && SameSlope(key.inSlope, key.outSlope);
    }
    m_Values = PackedBitVectorQuat();
    m_Values.Pack(values.data(), count);
    m_Slopes = PackedBitVectorFloat();
    m_Slopes.Pack(slopes.data(), slopesAgree ? count * 4 : count * 8, kSlopeBitSize, false);

    m_PreInfinity = keys.GetPreInfinityInternal();
    m_PostInfinity = keys.GetPostInfinityInternal();
    m_Path = curve.path;
}

bool CompressedAnimationCurve::DecompressQuaternionCurve(QuaternionCurve& curve) const
{
    // Held in 64 bits, so a large count times 8 can't wrap round and match by chance.
    uint64_t count = m_Times.m_NumItems;
    uint64_t slopeCount = m_Slopes.m_NumItems;
    bool consistent = m_Times.IsConsistent() && m_Values.IsConsistent() && m_Slopes.IsConsistent() &&
                      m_Values.m_NumItems == count && (slopeCount == count * 4 || slopeCount == count * 8);
    if (!consistent)
    {
        ErrorString("Compressed rotation curve '" + m_Path +
                    "' is corrupt: its key times, values and slopes disagree in count. The curve is left empty.");
        curve.curve.ResizeUninitialized(0);
        return false;
    }

    // Has to run first: it sizes the key array, whose values and slopes are only filled by the
    // loop below.
    DecompressKeyTimes(curve);
    AnimationCurveTpl<Quaternionf>& keys = curve.curve;
    std::vector<Quaternionf> values(static_cast<size_t>(count));
    m_Values.Unpack(values.data());
    std::vector<float> slopes(size_t(count) * 8);
    m_Slopes.Unpack(slopes.data());
    // With only 4 slopes per key stored, offset 0 makes the out-slopes read the in-slopes again.
    size_t outOffset = slopeCount == count * 8 ? size_t(count) * 4 : 0;
    for (size_t i = 0; i < count; ++i)
    {
        KeyframeTpl<Quaternionf>& key = keys.GetKey(int(i));
        key.value = values[i];
        for (int c = 0; c < 4; ++c)
        {
            key.inSlope[c] = slopes[i * 4 + size_t(c)];
            key.outSlope[c] = slopes[outOffset + i * 4 + size_t(c)];
        }
    }
    keys.SetPreInfinityInternal(m_PreInfinity);
    keys.SetPostInfinityInternal(m_PostInfinity);
    curve.path = m_Path;
    return true;
}
