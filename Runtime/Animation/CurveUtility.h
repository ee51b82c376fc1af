#pragma once
// Operations that reshape whole curves on behalf of animation clips: a key on
// a segment that keeps the curve's shape, cropping to a frame range, a loop
// key with loop-continuous slopes, merging a float curve into one component
// of a rotation, position or scale curve, and keeping rotation keys in one
// hemisphere. Each leaves the curve sorted and its caches invalid.

#include <cstdint>

#include "Runtime/Animation/AnimationCurve.h"

inline float FrameToTime(int64_t frame, float rate)
{
    return float(frame) / rate;
}
int64_t TimeToFrame(float time, float rate);

template <class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float t);
template <class T>
KeyframeTpl<T> InterpolateKeyAt(const AnimationCurveTpl<T>& curve, float t);
template <class T>
void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int index, float bias);
template <class T>
int FindKeyAtOrAfterFrame(const AnimationCurveTpl<T>& curve, int64_t frame, float rate);
template <class T>
int FindKeyAtOrBeforeFrame(const AnimationCurveTpl<T>& curve, int64_t frame, float rate);
// False when the curve was emptied.
template <class T>
bool ClipCurve(AnimationCurveTpl<T>& curve, int64_t startFrame, int64_t endFrame, float rate);
template <class T>
void AddLoopingFrame(AnimationCurveTpl<T>& curve, int64_t frames, float rate);
void FixLoopingQuaternionSign(AnimationCurveQuat& curve);
void AddQuaternionComponentCurve(const AnimationCurve& source, int component, AnimationCurveQuat& target);
void AddVector3ComponentCurve(const AnimationCurve& source, int component, AnimationCurveVec3& target);
void EnsureQuaternionContinuity(AnimationCurveQuat& curve);
