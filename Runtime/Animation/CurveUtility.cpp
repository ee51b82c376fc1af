/*
 * Samples, searches, crops, loops and merges keyframe curves whose keys are sorted by time.
 * Cropping finds its boundary keys by rounded frame number and, where no key lies on a boundary,
 * makes one by Hermite interpolation; merging scalar curves into a vector or rotation curve uses
 * the same interpolation to give both sides keys at the same times. An infinite slope marks a
 * stepped segment throughout. Code that writes keys in place invalidates the curve's cache
 * afterwards, or lookups could answer from old keys.
 */
#include "Runtime/Animation/CurveUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const float kCurveInfinity = std::numeric_limits<float>::infinity();
// One hundred-thousandth of a degree in radians, and its reciprocal.
const float kSmallestSlopeSegment = 1.7453293e-7f;
const float kSlopeOfTinySegment = 5729578.0f;
const float kSameTimeTolerance = 0.000002f;

template <class T>
using Traits = CurveValueTraits<T>;

// Gives 0 for a divisor within 0.00001 of zero, so keys at practically the same time add no slope.
// A plain division could give infinity, which reads as a stepped key.
float SafeDiv(float a, float d)
{
    return std::fabs(d) > 0.00001f ? a / d : 0.0f;
}

// Left key of the segment holding t, clamped to the first and last segment.
template <class T>
int SegmentIndex(const AnimationCurveTpl<T>& curve, float t)
{
    const int n = curve.GetKeyCount();
    const auto& keys = curve.GetKeys();
    const auto* found = std::lower_bound(keys.begin(), keys.end(), t,
                                         [](const KeyframeTpl<T>& k, float time) { return k.time < time; });
    const int p = int(found - keys.begin());
    // A t exactly on a key picks the segment ending there. With keys at 0, 1 and 2, t = 1 gives 0,
    // t = 5 gives 1 and t = -1 gives 0. Callers read the key after the result, so the curve needs
    // at least two keys.
    return std::max(0, std::min(p - 1, n - 2));
}
} // namespace

int64_t TimeToFrame(float time, float rate)
{
    // Rounds to the nearest frame with halves going up, also below zero: at rate 30, 0.25 is 7.5
    // and gives 8, while -0.25 gives -7.
    const float frame = std::floor(time * rate + 0.5f);
    // Far outside any clip: kept inside the 64-bit range instead of overflowing.
    if (!(frame == frame))
        return 0;
    // The limit lies just under 2^63, about 9.22e18, so the conversion stays defined.
    if (frame >= 9.2e18f)
        return int64_t(9.2e18);
    if (frame <= -9.2e18f)
        return -int64_t(9.2e18);
    return int64_t(frame);
}

// Makes the key that lies on the segment at t. It has the curve's own value and derivative there,
// so inserting it between the two keys keeps the shape. The right key must be later than the left,
// since s is divided by the time between them.
template <class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float t)
{
    const float dx = rhs.time - lhs.time;
    const float s = (t - lhs.time) / dx;
    KeyframeTpl<T> result;
    // Outside the segment, beyond a small rounding margin, the nearer key's value is held with
    // flat slopes rather than extrapolating the cubic.
    if (s < -0.00001f || s > 1.00001f)
    {
        result = s < -0.00001f ? lhs : rhs;
        result.time = t;
        result.inSlope = Traits<T>::Zero();
        result.outSlope = Traits<T>::Zero();
        return result;
    }
    T m0 = Traits<T>::Zero();
    T m1 = Traits<T>::Zero();
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        // Slopes are per unit of time but the Hermite form runs from 0 to 1, so they are scaled by
        // the segment's length: a slope of 3 over 2 seconds becomes 6. The derivative is divided
        // by dx below to undo this.
        Traits<T>::At(m0, c) = dx * Traits<T>::At(lhs.outSlope, c);
        Traits<T>::At(m1, c) = dx * Traits<T>::At(rhs.inSlope, c);
    }
    T value = HermiteInterpolate(s, lhs.value, m0, m1, rhs.value);
    T slope = Traits<T>::Zero();
    if (dx > kSmallestSlopeSegment)
    {
        const T derivative = HermiteDerivative(s, lhs.value, m0, m1, rhs.value);
        for (int c = 0; c < Traits<T>::kComponents; ++c)
            Traits<T>::At(slope, c) = Traits<T>::At(derivative, c) / dx;
    }
    else
    {
        for (int c = 0; c < Traits<T>::kComponents; ++c)
            Traits<T>::At(slope, c) = kSlopeOfTinySegment;
    }
    bool anyStepped = false;
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        // Infinite slopes make the Hermite result infinite or NaN, so a stepped component is
        // overwritten here: the left value is held, and the infinite slope keeps both new halves
        // stepped.
        if (Traits<T>::At(lhs.outSlope, c) == kCurveInfinity || Traits<T>::At(rhs.inSlope, c) == kCurveInfinity)
        {
            anyStepped = true;
            Traits<T>::At(slope, c) = kCurveInfinity;
            Traits<T>::At(value, c) = Traits<T>::At(lhs.value, c);
        }
    }
    // A rotation holds all four components when any one is stepped.
    if (std::is_same<T, Quaternionf>::value && anyStepped)
        value = lhs.value;
    result.time = t;
    result.value = value;
    result.inSlope = slope;
    result.outSlope = slope;
    return result;
}

template <class T>
KeyframeTpl<T> InterpolateKeyAt(const AnimationCurveTpl<T>& curve, float t)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return KeyframeTpl<T>(t, Traits<T>::Zero());
    // A lone key stands for a constant curve, so it is answered at any time, with its own slopes.
    if (n == 1)
    {
        KeyframeTpl<T> only = curve.GetKey(0);
        only.time = t;
        return only;
    }
    int index = curve.FindIndex(t);
    // When FindIndex finds no segment, the nearest one is used; InterpolateKeyframe then holds the
    // end key's value for a t beyond it.
    if (index < 0)
        index = SegmentIndex(curve, t);
    return InterpolateKeyframe(curve.GetKey(index), curve.GetKey(index + 1), t);
}

template <class T>
void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int index, float bias)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    // The first and last key count as the same point of the loop, so each takes its missing
    // neighbour from the other end. With 4 keys, key 0 has key 2 before it and key 3 has key 1
    // after it.
    const int previous = index == 0 ? n - 2 : index - 1;
    const int next = index == n - 1 ? 1 : index + 1;
    const KeyframeTpl<T>& a = curve.GetKey(previous);
    const KeyframeTpl<T>& k = curve.GetKey(index);
    const KeyframeTpl<T>& b = curve.GetKey(next);
    T slope = Traits<T>::Zero();
    for (int c = 0; c < Traits<T>::kComponents; ++c)
    {
        const float s1 = SafeDiv(Traits<T>::At(k.value, c) - Traits<T>::At(a.value, c), k.time - a.time);
        const float s2 = SafeDiv(Traits<T>::At(b.value, c) - Traits<T>::At(k.value, c), b.time - k.time);
        // A bias of 0 averages both sides, 1 takes only the left and -1 only the right. Slopes of
        // 2 and 4 give 3 at bias 0 and 2.5 at bias 0.5.
        Traits<T>::At(slope, c) = s1 * ((bias + 1.0f) * 0.5f) + s2 * ((1.0f - bias) * 0.5f);
    }
    curve.GetKey(index).inSlope = slope;
    curve.GetKey(index).outSlope = slope;
    curve.InvalidateCache();
}

namespace
{
// Tries the first key at or after the frame's time, then the key before it, and answers -1 when
// accept refuses both. The test uses rounded frames, because key times seldom fall exactly on a
// frame.
template <class T, class Accept>
int FindKeyNearFrame(const AnimationCurveTpl<T>& curve, int64_t frame, float rate, Accept accept)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return -1;
    const auto& keys = curve.GetKeys();
    const float time = FrameToTime(frame, rate);
    const auto* found = std::lower_bound(keys.begin(), keys.end(), time,
                                         [](const KeyframeTpl<T>& k, float t) { return k.time < t; });
    const int p = int(found - keys.begin());
    // At rate 30 a last key at 0.333 lies before frame 10's time, yet rounds to frame 10 and can
    // still be accepted.
    if (p == n)
        return accept(TimeToFrame(keys[n - 1].time, rate)) ? n - 1 : -1;
    if (accept(TimeToFrame(keys[p].time, rate)))
        return p;
    // When p is 0 this tests the same key again, which is refused again.
    const int q = std::max(p - 1, 0);
    if (accept(TimeToFrame(keys[q].time, rate)))
        return q;
    return -1;
}
} // namespace

template <class T>
int FindKeyAtOrAfterFrame(const AnimationCurveTpl<T>& curve, int64_t frame, float rate)
{
    return FindKeyNearFrame(curve, frame, rate, [frame](int64_t keyFrame) { return keyFrame >= frame; });
}

template <class T>
int FindKeyAtOrBeforeFrame(const AnimationCurveTpl<T>& curve, int64_t frame, float rate)
{
    // With keys on frames 0, 10 and 20, frame 15 first meets the key on 20, refuses it and settles
    // on 10.
    return FindKeyNearFrame(curve, frame, rate, [frame](int64_t keyFrame) { return frame >= keyFrame; });
}

template <class T>
bool ClipCurve(AnimationCurveTpl<T>& curve, int64_t startFrame, int64_t endFrame, float rate)
{
    const int n = curve.GetKeyCount();
    // A single key spans no range, so it is removed like an empty result; false always goes with a
    // curve without keys.
    if (n < 2)
    {
        curve.RemoveKeys(0, n);
        return false;
    }
    const int64_t firstFrame = TimeToFrame(curve.GetKey(0).time, rate);
    const int64_t lastFrame = TimeToFrame(curve.GetKey(n - 1).time, rate);
    // The range is narrowed to the curve's own frames. For keys over 0 to 30, a crop of 10 to 50
    // becomes 10 to 30, while 40 to 50 collapses to 30 and 30 and empties the curve.
    const int64_t start = std::min(std::max(startFrame, firstFrame), lastFrame);
    const int64_t end = std::min(std::max(endFrame, firstFrame), lastFrame);
    if (start == end)
    {
        curve.RemoveKeys(0, n);
        return false;
    }
    const int l = FindKeyAtOrAfterFrame(curve, start, rate);
    const int m = FindKeyAtOrBeforeFrame(curve, end, rate);
    FlatArray<KeyframeTpl<T>> kept;
    kept.reserve(uint32_t(std::max(m - l, 0) + 3));
    // A boundary key off its frame is replaced by the key that continues the
    // curve through the frame, so the cropped curve starts and ends on them.
    if (l >= 0 && TimeToFrame(curve.GetKey(l).time, rate) == start)
        kept.push_back(curve.GetKey(l));
    else
        kept.push_back(InterpolateKeyAt(curve, FrameToTime(start, rate)));
    if (l >= 0 && m >= 0 && l < m)
    {
        for (int i = l + 1; i < m; ++i)
            kept.push_back(curve.GetKey(i));
    }
    if (m >= 0 && TimeToFrame(curve.GetKey(m).time, rate) == end)
        kept.push_back(curve.GetKey(m));
    else
        kept.push_back(InterpolateKeyAt(curve, FrameToTime(end, rate)));
    // The shift uses the requested start, not the narrowed one, so curves cropped by the same
    // range stay aligned. A curve starting on frame 10, cropped from frame 5, starts on frame 5
    // afterwards.
    const float shift = FrameToTime(startFrame, rate);
    for (KeyframeTpl<T>& key : kept)
        key.time -= shift;
    curve.GetKeys().swap(kept);
    curve.InvalidateCache();
    return true;
}

template <class T>
void AddLoopingFrame(AnimationCurveTpl<T>& curve, int64_t frames, float rate)
{
    if (curve.GetKeyCount() < 2)
        return;
    KeyframeTpl<T> loop = curve.GetKey(0);
    loop.time = FrameToTime(frames, rate);
    loop.inSlope = loop.outSlope;
    curve.AddKey(loop);
    // Both ends of the loop get new slopes. The second call takes the added key to be the last
    // one, so frames has to lie past the existing keys.
    RecalculateSplineSlopeLoop(curve, 0, 0.0f);
    RecalculateSplineSlopeLoop(curve, curve.GetKeyCount() - 1, 0.0f);
}

void FixLoopingQuaternionSign(AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    // A quaternion and its negative are the same rotation, but blending components between
    // opposite signs takes the long way round. The last key is turned to its predecessor's side,
    // and its slope is redone because the old one belonged to the old sign.
    Quaternionf& last = curve.GetKey(n - 1).value;
    if (Dot(last, curve.GetKey(n - 2).value) < 0.0f)
        last = Quaternionf(-last.x, -last.y, -last.z, -last.w);
    RecalculateSplineSlopeLoop(curve, n - 1, 0.0f);
}

namespace
{
template <class T>
void AddComponentCurve(const AnimationCurve& source, int component, AnimationCurveTpl<T>& target)
{
    if (component < 0 || component >= Traits<T>::kComponents)
        return;
    // The wrap modes come from component 0's curve alone; those of the other components are
    // ignored.
    if (component == 0)
    {
        target.SetPreInfinity(source.GetPreInfinity());
        target.SetPostInfinity(source.GetPostInfinity());
    }
    const int sourceCount = source.GetKeyCount();
    // The first component added lays down the keys, with its own times and slopes. The other
    // components stay 0 until their own calls fill them in.
    if (target.GetKeyCount() == 0)
    {
        for (int i = 0; i < sourceCount; ++i)
        {
            const Keyframe& from = source.GetKey(i);
            KeyframeTpl<T> key(from.time, Traits<T>::Zero());
            Traits<T>::At(key.value, component) = from.value;
            Traits<T>::At(key.inSlope, component) = from.inSlope;
            Traits<T>::At(key.outSlope, component) = from.outSlope;
            target.GetKeys().push_back(key);
        }
        target.InvalidateCache();
        return;
    }
    // A target key at every source key time, keeping the target's shape.
    for (int i = 0; i < sourceCount; ++i)
    {
        const float t = source.GetKey(i).time;
        if (target.GetKeyCount() == 1)
        {
            KeyframeTpl<T> copy = target.GetKey(0);
            copy.time = t;
            target.AddKey(copy);
            continue;
        }
        const int segment = SegmentIndex(target, t);
        const KeyframeTpl<T>& left = target.GetKey(segment);
        const KeyframeTpl<T>& right = target.GetKey(segment + 1);
        // A key that already stands at this time is kept: a target with keys at 0 and 1 merged
        // with a source at 0, 0.5 and 1 gains only the one at 0.5.
        if (std::fabs(t - left.time) <= kSameTimeTolerance || std::fabs(t - right.time) <= kSameTimeTolerance)
            continue;
        target.AddKey(InterpolateKeyframe(left, right, t));
    }
    // Then the component from the source at each target key's time.
    for (int i = 0; i < target.GetKeyCount(); ++i)
    {
        KeyframeTpl<T>& key = target.GetKey(i);
        Keyframe from(key.time, 0.0f);
        if (sourceCount >= 2)
        {
            const int segment = SegmentIndex(source, key.time);
            const Keyframe& left = source.GetKey(segment);
            const Keyframe& right = source.GetKey(segment + 1);
            // A source key at the same time is copied as it is, because interpolation would give
            // one slope for both sides and lose a corner between in-slope and out-slope.
            if (std::fabs(key.time - left.time) <= kSameTimeTolerance)
                from = left;
            else if (std::fabs(key.time - right.time) <= kSameTimeTolerance)
                from = right;
            else
                from = InterpolateKeyframe(left, right, key.time);
        }
        else if (sourceCount == 1)
        {
            from.value = source.GetKey(0).value;
        }
        Traits<T>::At(key.value, component) = from.value;
        Traits<T>::At(key.inSlope, component) = from.inSlope;
        Traits<T>::At(key.outSlope, component) = from.outSlope;
    }
    target.InvalidateCache();
}
} // namespace

void AddQuaternionComponentCurve(const AnimationCurve& source, int component, AnimationCurveQuat& target)
{
    AddComponentCurve(source, component, target);
}

void AddVector3ComponentCurve(const AnimationCurve& source, int component, AnimationCurveVec3& target)
{
    AddComponentCurve(source, component, target);
}

void EnsureQuaternionContinuity(AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    // Starting from the last key puts the first one on the same side as the end of the curve,
    // which matters when it loops. Each later key is then compared with its predecessor after any
    // flip, so the signs carry through in order.
    Quaternionf previous = curve.GetKey(n - 1).value;
    for (int i = 0; i < n; ++i)
    {
        Quaternionf& value = curve.GetKey(i).value;
        if (Dot(value, previous) < 0.0f)
            value = Quaternionf(-value.x, -value.y, -value.z, -value.w);
        previous = value;
    }
    // Runs only once all signs are settled, since slopes depend on neighbouring values. The slopes
    // the keys had before are replaced, stepped ones included.
    for (int i = 0; i < n; ++i)
        curve.RecalculateSplineSlope(i, 0.0f);
}

// The template bodies live in this source file, so other files can link only against the value
// types instantiated below.
#define INSTANTIATE_CURVE_UTILITY(T)                                                                         \
    template KeyframeTpl<T> InterpolateKeyframe<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);     \
    template KeyframeTpl<T> InterpolateKeyAt<T>(const AnimationCurveTpl<T>&, float);                         \
    template void RecalculateSplineSlopeLoop<T>(AnimationCurveTpl<T>&, int, float);                          \
    template int FindKeyAtOrAfterFrame<T>(const AnimationCurveTpl<T>&, int64_t, float);                      \
    template int FindKeyAtOrBeforeFrame<T>(const AnimationCurveTpl<T>&, int64_t, float);                     \
    template bool ClipCurve<T>(AnimationCurveTpl<T>&, int64_t, int64_t, float);                              \
    template void AddLoopingFrame<T>(AnimationCurveTpl<T>&, int64_t, float);

INSTANTIATE_CURVE_UTILITY(float)
INSTANTIATE_CURVE_UTILITY(Vector3f)
INSTANTIATE_CURVE_UTILITY(Quaternionf)
