#pragma once
// Keyframed curves: time-sorted keys with a value and an incoming and an
// outgoing slope each, cubic Hermite segments between neighbours, and a wrap
// mode before the first and after the last key. One template serves float
// (scripts, clip properties, audio distance curves), Vector3f (positions and
// scales of clips) and Quaternionf (rotations of clips).
//
// Every curve keeps two one-segment caches holding the polynomial of the last
// segment evaluated: Evaluate fills m_Cache and EvaluateClamp m_ClampCache, so
// a clip sampler and a script evaluating one curve never evict each other.
// Evaluation writes the caches: one curve must not be evaluated from two
// threads at once.

#include <cstdint>
#include <string>

#include "Runtime/Animation/FlatArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class BinaryReadTransfer;

// The stored wrap mode of a curve. Any other stored value behaves as repeat.
enum CurveWrapMode
{
    kCurvePingPong = 0,
    kCurveRepeat = 1,
    kCurveClamp = 2,
};

// The wrap modes scripts see (clips and animation states use them too).
enum WrapMode
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

int WrapModeToCurveWrap(int wrapMode);
int CurveWrapToWrapMode(int curveWrap);

template <class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl();
    KeyframeTpl(float inTime, const T& inValue);

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

typedef KeyframeTpl<float> Keyframe;

// One cached segment: the answer for times in [time, timeEnd). Invalid when
// time is +infinity.
template <class T>
struct CurveCache
{
    int32_t index;
    float time;
    float timeEnd;
    T coeff[4];  // cubic, quadratic, linear, constant

    CurveCache();
    void Invalidate();
};

template <class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Key;
    typedef FlatArray<Key> KeyframeContainer;
    typedef CurveCache<T> Cache;

    AnimationCurveTpl();

    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void InvalidateCache();

    // (first key time, last key time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetTimeRange() const;
    int GetKeyCount() const { return m_Curve.size(); }
    const Key& GetKey(int index) const { return m_Curve[index]; }
    // Direct key access for editors; they invalidate the caches when done.
    Key& GetKey(int index) { return m_Curve[index]; }
    KeyframeContainer& GetKeys() { return m_Curve; }
    // Resizes the key array (new keys are default keys) and invalidates the caches.
    void ResizeUninitialized(int count)
    {
        m_Curve.resize(count);
        InvalidateCache();
    }
    const KeyframeContainer& GetKeys() const { return m_Curve; }

    // Replaces the keys (no sorting, no equal-time check).
    void Assign(const Key* first, const Key* last);
    // Sorts by ascending time, keeping keys of equal time in their order.
    void SortKeysByTime();

    // Script wrap modes in and out (stored as CurveWrapMode).
    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    int GetPreInfinity() const { return CurveWrapToWrapMode(m_PreInfinity); }
    int GetPostInfinity() const { return CurveWrapToWrapMode(m_PostInfinity); }
    // The stored modes themselves (files and curve copies).
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }
    void SetPreInfinityInternal(int mode) { m_PreInfinity = mode; InvalidateCache(); }
    void SetPostInfinityInternal(int mode) { m_PostInfinity = mode; InvalidateCache(); }

    // Value with the wrap modes, cached in m_Cache (float curves).
    T Evaluate(float t);
    // Value clamped to the first and last key, cached in m_ClampCache. The
    // curve must have at least one key.
    T EvaluateClamp(float t);
    // Value with the wrap modes, leaving both caches untouched.
    T EvaluateWithoutCache(float t) const;

    // Index of the inserted key; -1 when a key has exactly that time.
    int AddKey(const Key& key);
    int AddKeyAndSmooth(float time, const T& value);
    void RemoveKeys(int first, int last);
    // New index of key i, or -1 when the key collided and is gone.
    int MoveKey(int index, const Key& key);
    // Left key of the segment strictly containing t; -1 outside the open range.
    int FindIndex(float t) const;
    void RecalculateSplineSlope(int index, float bias);

    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

private:
    T EvaluateCache(const Cache& cache, float t) const;
    T WrappedEvaluate(float t, int mode);

    Cache m_Cache;
    Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

float Repeat(float t, float length);
float PingPong(float t, float length);
float WrapCurveTime(const AnimationCurve& curve, float t);

// The value of the Hermite segment at s in [0, 1], and its derivative.
template <class T>
T HermiteInterpolate(float s, const T& p0, const T& m0, const T& m1, const T& p1);
template <class T>
T HermiteDerivative(float s, const T& p0, const T& m0, const T& m1, const T& p1);

// Per-component access shared by the curve code.
template <class T>
struct CurveValueTraits;
template <>
struct CurveValueTraits<float>
{
    enum { kComponents = 1 };
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
    static float Zero() { return 0.0f; }
};
template <>
struct CurveValueTraits<Vector3f>
{
    enum { kComponents = 3 };
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float At(const Vector3f& v, int i) { return v[i]; }
    static Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
};
template <>
struct CurveValueTraits<Quaternionf>
{
    enum { kComponents = 4 };
    static float& At(Quaternionf& v, int i) { return v[i]; }
    static float At(const Quaternionf& v, int i) { return v[i]; }
    static Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
};

// Key arrays read from a resource image whose count or place the image
// cannot hold come back empty; this counts them, for messages naming the
// object they belong to.
int RefusedCurveKeyArrayCount();
