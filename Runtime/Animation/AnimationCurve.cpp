// Curve evaluation runs in single precision with every multiply and add
// rounded on its own: this file is built without floating-point contraction
// (see Runtime/CMakeLists.txt), so no fused multiply-add changes a result.

#include "Runtime/Animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

namespace
{
const float kCurveInfinity = std::numeric_limits<float>::infinity();
const float kMinimumSegmentLength = 0.0001f;

// Counts up for the life of the thread and is never reset; a caller takes the difference of two
// readings. One counter per thread keeps loads on other threads out of that difference.
thread_local int tRefusedKeyArrays = 0;

template <class T>
using Traits = CurveValueTraits<T>;

// Gives 0 for a divisor within 0.00001 of zero, so keys at nearly equal times yield a flat slope.
float SafeDiv(float a, float d)
{
    return std::fabs(d) > 0.00001f ? a / d : 0.0f;
}

// Whether component c of the segment from lhs to rhs holds lhs's value.
template <class T>
bool IsComponentStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int c)
{
    return Traits<T>::At(lhs.outSlope, c) == kCurveInfinity || Traits<T>::At(rhs.inSlope, c) == kCurveInfinity;
}

// Rotations step as a whole: any infinite slope component holds all four.
template <class T>
bool IsWholeSegmentStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    for (int c = 0; c < Traits<T>::kComponents; ++c)
        if (IsComponentStepped(lhs, rhs, c))
            return true;
    return false;
}

template <class T>
constexpr bool StepsAsWhole()
{
    return std::is_same<T, Quaternionf>::value;
}

// Replaces stepped components of a finished value by the left key's.
template <class T>
void ApplySteppedRule(T& value, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    // Must run after interpolation: an infinite slope makes the computed value infinite or NaN,
    // and the left key's value overwrites it.
    if constexpr (StepsAsWhole<T>())
    {
        if (IsWholeSegmentStepped(lhs, rhs))
            value = lhs.value;
    }
    else
    {
        for (int c = 0; c < Traits<T>::kComponents; ++c)
            if (IsComponentStepped(lhs, rhs, c))
                Traits<T>::At(value, c) = Traits<T>::At(lhs.value, c);
    }
}
} // namespace

// Every mode but loop and ping-pong becomes clamp, and CurveWrapToWrapMode turns clamp into
// kWrapClampForever, so other modes do not survive the round trip.
int WrapModeToCurveWrap(int wrapMode)
{
    switch (wrapMode)
    {
    case kWrapLoop: return kCurveRepeat;
    case kWrapPingPong: return kCurvePingPong;
    default: return kCurveClamp;
    }
}

int CurveWrapToWrapMode(int curveWrap)
{
    switch (curveWrap)
    {
    case kCurveRepeat: return kWrapLoop;
    case kCurvePingPong: return kWrapPingPong;
    default: return kWrapClampForever;
    }
}

int RefusedCurveKeyArrayCount()
{
    return tRefusedKeyArrays;
}

// Floor rather than truncation keeps negative times in range: Repeat(-1, 3) is -1 - 3 * -1 = 2.
// The length must not be 0, as it is the divisor.
float Repeat(float t, float length)
{
    return t - length * std::floor(t / length);
}

// Rises over one length and falls over the next: PingPong(5, 3) takes Repeat(5, 6) = 5 and returns
// 3 - |5 - 3| = 1.
float PingPong(float t, float length)
{
    return length - std::fabs(Repeat(t, length + length) - length);
}

namespace
{
// Maps t into the key range by the infinity mode of the side it lies on. The curve needs at least
// one key, and two at different times for repeat or ping-pong.
template <class T>
float WrapTime(const AnimationCurveTpl<T>& curve, float t)
{
    const float first = curve.GetKey(0).time;
    const float last = curve.GetKey(curve.GetKeyCount() - 1).time;
    int mode;
    if (t < first)
        mode = curve.GetPreInfinityInternal();
    else if (t > last)
        mode = curve.GetPostInfinityInternal();
    else
        return t;
    if (mode == kCurveClamp)
        return t < first ? first : last;
    if (mode == kCurvePingPong)
        return first + PingPong(t - first, last - first);
    // With keys from 1 to 3, t = 6 becomes 1 + Repeat(5, 2) = 2. Stored modes that are neither
    // clamp nor ping-pong are repeated too.
    return first + Repeat(t - first, last - first);
}
} // namespace

float WrapCurveTime(const AnimationCurve& curve, float t)
{
    return WrapTime(curve, t);
}

// Blends the values and tangents of one segment, with s running from 0 at p0 to 1 at p1. The
// tangents are per unit of s, so slopes over time must first be multiplied by the segment length.
// At s = 0.5 the weights are 0.125 for m0, 0.5 for p0, -0.125 for m1 and 0.5 for p1.
template <class T>
T HermiteInterpolate(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float a = s3 - 2.0f * s2 + s;
    const float b = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float c = s3 - s2;
    const float d = 3.0f * s2 - 2.0f * s3;
    T result = Traits<T>::Zero();
    for (int k = 0; k < Traits<T>::kComponents; ++k)
    {
        Traits<T>::At(result, k) = a * Traits<T>::At(m0, k) + b * Traits<T>::At(p0, k) + c * Traits<T>::At(m1, k) +
                                   d * Traits<T>::At(p1, k);
    }
    return result;
}

// The derivative of HermiteInterpolate by s, not by time; divide by the segment length for a slope
// over time.
template <class T>
T HermiteDerivative(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    const float s2 = s * s;
    const float a = 3.0f * s2 - 4.0f * s + 1.0f;
    const float b = 6.0f * s2 - 6.0f * s;
    const float c = 3.0f * s2 - 2.0f * s;
    const float d = 6.0f * s - 6.0f * s2;
    T result = Traits<T>::Zero();
    for (int k = 0; k < Traits<T>::kComponents; ++k)
    {
        Traits<T>::At(result, k) = a * Traits<T>::At(m0, k) + b * Traits<T>::At(p0, k) + c * Traits<T>::At(m1, k) +
                                   d * Traits<T>::At(p1, k);
    }
    return result;
}

template <class T>
KeyframeTpl<T>::KeyframeTpl()
    : time(0.0f), value(Traits<T>::Zero()), inSlope(Traits<T>::Zero()), outSlope(Traits<T>::Zero())
{
}

template <class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(Traits<T>::Zero()), outSlope(Traits<T>::Zero())
{
}

template <class T>
CurveCache<T>::CurveCache()
{
    for (T& c : coeff)
        c = Traits<T>::Zero();
    Invalidate();
}

template <class T>
void CurveCache<T>::Invalidate()
{
    index = 0;
    // A start of infinity with an end of 0 holds no t, so the next evaluation misses the cache and
    // rebuilds it.
    time = kCurveInfinity;
    timeEnd = 0.0f;
}

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl() : m_PreInfinity(kCurveClamp), m_PostInfinity(kCurveClamp)
{
}

template <class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetTimeRange() const
{
    if (m_Curve.empty())
        return std::make_pair(kCurveInfinity, -kCurveInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve.back().time);
}

template <class T>
void AnimationCurveTpl<T>::Assign(const Key* first, const Key* last)
{
    m_Curve.assign(first, last);
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::SortKeysByTime()
{
    std::stable_sort(m_Curve.begin(), m_Curve.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::SetPreInfinity(int wrapMode)
{
    m_PreInfinity = WrapModeToCurveWrap(wrapMode);
    InvalidateCache();
}

template <class T>
void AnimationCurveTpl<T>::SetPostInfinity(int wrapMode)
{
    m_PostInfinity = WrapModeToCurveWrap(wrapMode);
    // A clamped evaluation caches the whole stretch beyond the last key; kept after a mode change,
    // it would go on answering with the old mode.
    InvalidateCache();
}

// Finds the keys around t, trying up to three segments forward or back from the cached index
// before a binary search. Keys must be sorted. With key times 0, 1, 2, 3, a hint of 0 and t = 1.5,
// the first test (1.5 < 1) fails and the second (1.5 < 2) gives lhs 1 and rhs 2.
template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = m_Curve.size();
    int i = cache.index;
    // A hint outside the keys (the curve changed without invalidation) is
    // not used.
    if (i >= 0 && i < n)
    {
        if (m_Curve[i].time < t)
        {
            for (int k = 0; k < 3; ++k)
            {
                const int j = i + k + 1;
                if (j < n && t < m_Curve[j].time)
                {
                    lhs = i + k;
                    rhs = std::min(j, n - 1);
                    return;
                }
            }
        }
        else
        {
            for (int k = 0; k < 3; ++k)
            {
                if (i >= 0 && t >= m_Curve[i].time)
                {
                    lhs = i;
                    rhs = std::min(i + 1, n - 1);
                    return;
                }
                --i;
            }
        }
    }
    // upper_bound skips keys at exactly t, so such a key becomes lhs. At or past the last key p is
    // n, and both indices end up at n - 1.
    const Key* found =
        std::upper_bound(m_Curve.begin(), m_Curve.end(), t, [](float value, const Key& key) { return value < key.time; });
    const int p = int(found - m_Curve.begin());
    // A time a hair before the first key (repeat rounding) takes key 0.
    lhs = std::max(p - 1, 0);
    rhs = std::min(p, n - 1);
}

// Turns a segment into a cubic in x, the time since the left key. For keys (0, 0) and (2, 4) with
// zero slopes, dx is 2, inv 0.25 and dy 4, so the coefficients are -8 * 0.25 / 2 = -1, 12 * 0.25 =
// 3, 0 and 0; at x = 2 that gives -8 + 12 = 4, the right key's value. timeOffset moves the span
// the cache answers for, not the shape.
template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Key& left = m_Curve[lhs];
    const Key& right = m_Curve[rhs];
    cache.index = lhs;
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;
    float dx = right.time - left.time;
    if (dx < kMinimumSegmentLength)
        dx = kMinimumSegmentLength;
    const float inv = 1.0f / (dx * dx);
    const bool wholeStepped = StepsAsWhole<T>() && IsWholeSegmentStepped(left, right);
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        const float p0 = Traits<T>::At(left.value, c);
        if (wholeStepped || (!StepsAsWhole<T>() && IsComponentStepped(left, right, c)))
        {
            // A constant cubic holds the left value; the infinite slope must not reach the
            // arithmetic below, where it would make the coefficients infinite.
            Traits<T>::At(cache.coeff[0], c) = 0.0f;
            Traits<T>::At(cache.coeff[1], c) = 0.0f;
            Traits<T>::At(cache.coeff[2], c) = 0.0f;
            Traits<T>::At(cache.coeff[3], c) = p0;
            continue;
        }
        const float dy = Traits<T>::At(right.value, c) - p0;
        const float m1 = Traits<T>::At(left.outSlope, c);
        const float m2 = Traits<T>::At(right.inSlope, c);
        const float a = dx * m1;
        const float b = dx * m2;
        Traits<T>::At(cache.coeff[0], c) = ((a + b - dy - dy) * inv) / dx;
        Traits<T>::At(cache.coeff[1], c) = (dy + dy + dy - a - a - b) * inv;
        Traits<T>::At(cache.coeff[2], c) = m1;
        Traits<T>::At(cache.coeff[3], c) = p0;
    }
}

template <class T>
T AnimationCurveTpl<T>::EvaluateCache(const Cache& cache, float t) const
{
    const float x = t - cache.time;
    T result = Traits<T>::Zero();
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        float v = Traits<T>::At(cache.coeff[0], c) * x;
        v = v + Traits<T>::At(cache.coeff[1], c);
        v = v * x;
        v = v + Traits<T>::At(cache.coeff[2], c);
        v = v * x;
        v = v + Traits<T>::At(cache.coeff[3], c);
        Traits<T>::At(result, c) = v;
    }
    return result;
}

namespace
{
template <class Cache, class T>
void SetConstantCache(Cache& cache, int index, float time, float timeEnd, const T& value)
{
    cache.index = index;
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.coeff[0] = Traits<T>::Zero();
    cache.coeff[1] = Traits<T>::Zero();
    cache.coeff[2] = Traits<T>::Zero();
    cache.coeff[3] = value;
}
} // namespace

template <class T>
T AnimationCurveTpl<T>::Evaluate(float t)
{
    // The span is half-open: at timeEnd the next segment takes over, so a step shows the right
    // key's value at exactly its time.
    if (m_Cache.time <= t && t < m_Cache.timeEnd)
        return EvaluateCache(m_Cache, t);
    const int n = m_Curve.size();
    if (n == 0)
        return Traits<T>::Zero();
    if (n == 1)
        return m_Curve[0].value;
    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    // The last key's own time already wraps: under repeat, with keys from 0 to 2, t = 2 evaluates
    // as t = 0.
    if (t >= last)
    {
        if (m_PostInfinity != kCurveClamp)
            return WrappedEvaluate(t, m_PostInfinity);
        // Holds for every later time, so clamped sampling past the end hits the cache from now on.
        SetConstantCache(m_Cache, n - 1, last, kCurveInfinity, m_Curve[n - 1].value);
        return m_Curve[n - 1].value;
    }
    if (t < first)
    {
        if (m_PreInfinity != kCurveClamp)
            return WrappedEvaluate(t, m_PreInfinity);
        SetConstantCache(m_Cache, 0, t - 1000.0f, first, m_Curve[0].value);
        return m_Curve[0].value;
    }
    int lhs = 0;
    int rhs = 0;
    FindIndexForSampling(m_Cache, t, lhs, rhs);
    CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
    return EvaluateCache(m_Cache, t);
}

template <class T>
T AnimationCurveTpl<T>::WrappedEvaluate(float t, int mode)
{
    // Every second pass runs backward, which a cache shifted in time can't express, so no segment
    // is cached here.
    if (mode == kCurvePingPong)
        return EvaluateWithoutCache(t);
    // Repeat (and any unknown stored mode): the cache moves in time to the
    // repetition that holds t.
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    const float wrapped = first + Repeat(t - first, last - first);
    int lhs = 0;
    int rhs = 0;
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    // With keys at 0 and 2, t = 5 wraps to 1 and the offset is 4, so the cache answers for [4, 6)
    // and later samples of that repetition hit it.
    CalculateCacheData(m_Cache, lhs, rhs, t - wrapped);
    return EvaluateCache(m_Cache, t);
}

// Leaves the caches as they are; m_Cache serves only as a hint for the key search.
template <class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    const int n = m_Curve.size();
    if (n == 0)
        return Traits<T>::Zero();
    if (n == 1)
        return m_Curve[0].value;
    const float wrapped = WrapTime(*this, t);
    int lhs = 0;
    int rhs = 0;
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    const Key& left = m_Curve[lhs];
    const Key& right = m_Curve[rhs];
    const float dx = right.time - left.time;
    float s = 0.0f;
    T m0 = Traits<T>::Zero();
    T m1 = Traits<T>::Zero();
    // dx is 0 when the time lands on the last key, where both indices are the same; s and the
    // tangents stay 0 and the left value results.
    if (dx != 0.0f)
    {
        s = (wrapped - left.time) / dx;
        for (int c = 0; c < Traits<T>::kComponents; ++c)
        {
            Traits<T>::At(m0, c) = dx * Traits<T>::At(left.outSlope, c);
            Traits<T>::At(m1, c) = dx * Traits<T>::At(right.inSlope, c);
        }
    }
    T value = HermiteInterpolate(s, left.value, m0, m1, right.value);
    ApplySteppedRule(value, left, right);
    return value;
}

// Evaluates with both ends held, whatever the infinity modes. It keeps a cache of its own because
// one filled by Evaluate may cover a wrapped repetition, where this must return an end value.
template <class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t)
{
    if (m_ClampCache.time <= t && t < m_ClampCache.timeEnd)
        return EvaluateCache(m_ClampCache, t);
    const int n = m_Curve.size();
    if (n == 0)
        return Traits<T>::Zero();
    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    // A t equal to the last time goes on to the search: both indices are then n - 1, dx is raised
    // to the minimum and x is 0, which gives the last value.
    if (t > last)
    {
        SetConstantCache(m_ClampCache, n - 1, last, kCurveInfinity, m_Curve[n - 1].value);
        return m_Curve[n - 1].value;
    }
    if (t < first)
    {
        SetConstantCache(m_ClampCache, 0, t - 1000.0f, first, m_Curve[0].value);
        return m_Curve[0].value;
    }
    int lhs = 0;
    int rhs = 0;
    FindIndexForSampling(m_ClampCache, t, lhs, rhs);
    CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    return EvaluateCache(m_ClampCache, t);
}

// Inserts the key in time order and returns its index, or -1 when a key with exactly that time
// exists; the keys then stay as they were.
template <class T>
int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    InvalidateCache();
    Key* position = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                     [](const Key& k, float time) { return k.time < time; });
    if (position != m_Curve.end() && !(key.time < position->time))
        return -1;
    const int index = int(position - m_Curve.begin());
    m_Curve.insert(position, key);
    return index;
}

template <class T>
int AnimationCurveTpl<T>::AddKeyAndSmooth(float time, const T& value)
{
    const int index = AddKey(Key(time, value));
    if (index == -1)
        return -1;
    // A smoothed slope depends on the keys beside it, so the new key's neighbours are recomputed
    // along with it.
    if (index > 0)
        RecalculateSplineSlope(index - 1, 0.0f);
    RecalculateSplineSlope(index, 0.0f);
    if (index + 1 < GetKeyCount())
        RecalculateSplineSlope(index + 1, 0.0f);
    return index;
}

template <class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();
    first = std::max(first, 0);
    last = std::min(last, GetKeyCount());
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

// Gives the index of the segment's left key, or -1 for a time at or beyond either end. A time
// exactly on a key belongs to the segment before it: with keys at 0, 1 and 2, t = 1 gives 0, where
// FindIndexForSampling gives lhs 1.
template <class T>
int AnimationCurveTpl<T>::FindIndex(float t) const
{
    const std::pair<float, float> range = GetTimeRange();
    if (t <= range.first || t >= range.second)
        return -1;
    const Key* found =
        std::lower_bound(m_Curve.begin(), m_Curve.end(), t, [](const Key& k, float time) { return k.time < time; });
    const int p = int(found - m_Curve.begin());
    return std::max(0, std::min(p - 1, GetKeyCount() - 2));
}

// Takes the key out and puts it back, so the returned index may differ from the one passed, which
// must be valid. If another key lies within 0.00001 of the new time, the old time is kept and only
// value and slopes change.
template <class T>
int AnimationCurveTpl<T>::MoveKey(int index, const Key& key)
{
    const float oldTime = m_Curve[index].time;
    RemoveKeys(index, index + 1);
    Key moved = key;
    const int n = GetKeyCount();
    if (n > 0)
    {
        const int b = FindIndex(moved.time);
        auto clampIndex = [n](int j) { return std::min(std::max(j, 0), n - 1); };
        // FindIndex gives -1 on both outer sides, which clamps to key 0, so the last key is added
        // as a candidate of its own.
        const int candidates[4] = {clampIndex(b - 1), clampIndex(b), clampIndex(b + 1), n - 1};
        for (int candidate : candidates)
        {
            if (std::fabs(moved.time - m_Curve[candidate].time) < 0.00001f)
            {
                moved.time = oldTime;
                break;
            }
        }
    }
    return AddKey(moved);
}

template <class T>
void AnimationCurveTpl<T>::RecalculateSplineSlope(int index, float bias)
{
    const int n = GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    T slope = Traits<T>::Zero();
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        auto v = [this, c](int k) { return Traits<T>::At(m_Curve[k].value, c); };
        auto t = [this](int k) { return m_Curve[k].time; };
        float s;
        if (index == 0)
            s = (v(1) - v(0)) / (t(1) - t(0));
        else if (index == n - 1)
            s = (v(index) - v(index - 1)) / (t(index) - t(index - 1));
        else
        {
            const float s1 = SafeDiv(v(index) - v(index - 1), t(index) - t(index - 1));
            const float s2 = SafeDiv(v(index + 1) - v(index), t(index + 1) - t(index));
            // bias shifts the weight between the two sides: with s1 = 2 and s2 = 4, bias 0 gives
            // 3, bias 1 gives 2 and bias -1 gives 4.
            s = s1 * ((bias + 1.0f) * 0.5f) + s2 * ((1.0f - bias) * 0.5f);
        }
        Traits<T>::At(slope, c) = s;
    }
    m_Curve[index].inSlope = slope;
    m_Curve[index].outSlope = slope;
    InvalidateCache();
}

template <class T>
template <class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        int32_t size = m_Curve.size();
        transfer.OpenNode("m_Curve", "vector", &m_Curve, kRecordedFieldFlag0x1);
        transfer.OpenArrayNode("Array", "Array", &size, 0);
        Key element;
        transfer.Transfer(element, "data");
        transfer.CloseArrayNode();
        transfer.CloseNode();
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        // The keys go out as one block of memory, so the fields of Key are the stored format, and
        // the type tree branch above must agree with them.
        transfer.GetCache().Write(int32_t(m_Curve.size()));
        if (!m_Curve.empty())
            transfer.WriteDirect(m_Curve.data(), size_t(m_Curve.size()) * sizeof(Key));
    }
    else if constexpr (TransferFunction::IsReading())
    {
        const void* imageData = nullptr;
        int32_t count = 0;
        // The keys may come from the resource image, be refused, or follow in the stream. The two
        // infinity modes are read afterwards in each case.
        switch (transfer.ReadResourceImageArray(sizeof(Key), imageData, count))
        {
        case BinaryReadTransfer::kArrayFromImage:
            m_Curve.assign_external(static_cast<const Key*>(imageData), count);
            break;
        case BinaryReadTransfer::kArrayRefused:
            m_Curve.clear();
            ++tRefusedKeyArrays;
            break;
        case BinaryReadTransfer::kArrayInStream:
            transfer.GetCache().Read(count);
            // Checked before the resize, so that a damaged count can't ask for a huge allocation.
            if (!transfer.AcceptElementCount(count, sizeof(Key)))
            {
                m_Curve.clear();
                break;
            }
            m_Curve.clear();
            m_Curve.resize(count);
            if (count > 0)
                transfer.ReadDirect(m_Curve.data(), size_t(count) * sizeof(Key));
            break;
        }
    }
    transfer.Transfer(m_PreInfinity, "m_PreInfinity", kRecordedFieldFlag0x1);
    transfer.Transfer(m_PostInfinity, "m_PostInfinity", kRecordedFieldFlag0x1);
    if constexpr (TransferFunction::IsReading())
        InvalidateCache();
}

// The template bodies live in this source file, so other code can link only against the types and
// transfer functions listed here; a new one has to be added.
#define INSTANTIATE_CURVE(T)                                                                                 \
    template struct KeyframeTpl<T>;                                                                          \
    template struct CurveCache<T>;                                                                           \
    template class AnimationCurveTpl<T>;                                                                     \
    template void AnimationCurveTpl<T>::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);                         \
    template void AnimationCurveTpl<T>::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);                 \
    template void AnimationCurveTpl<T>::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);                   \
    template void AnimationCurveTpl<T>::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);           \
    template T HermiteInterpolate<T>(float, const T&, const T&, const T&, const T&);                         \
    template T HermiteDerivative<T>(float, const T&, const T&, const T&, const T&);

INSTANTIATE_CURVE(float)
INSTANTIATE_CURVE(Vector3f)
INSTANTIATE_CURVE(Quaternionf)
