#pragma once
// Keyframed curves: time-sorted keys with a value and in- and out-slopes,
// the wrap modes before the first and after the last key, and the two
// one-segment evaluation caches.
//
// This is the part of the curve that storage needs (keys, wrap modes as
// stored, cache invalidation); evaluation and key editing belong here too
// and are added with the animation clips.

#include <cstdint>
#include <limits>
#include <vector>

template <class T>
struct KeyframeTpl
{
    float time = 0.0f;
    T value = T();
    T inSlope = T();
    T outSlope = T();
};

// The wrap modes as a curve stores them.
enum CurveWrapMode
{
    kCurvePingPong = 0,
    kCurveRepeat = 1,
    kCurveClamp = 2
};

// One cached segment; invalid while time is +infinity.
template <class T>
struct CurveCache
{
    int32_t index = 0;
    float time = std::numeric_limits<float>::infinity();
    float timeEnd = 0.0f;
    T coeff[4] = {};

    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
    }
    bool IsValid() const { return time != std::numeric_limits<float>::infinity(); }
};

template <class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;

    int GetKeyCount() const { return int(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[size_t(index)]; }
    Keyframe& GetKey(int index) { return m_Curve[size_t(index)]; }

    // Resizes the key array; new keys are default keys. Invalidates the caches.
    void ResizeUninitialized(int count)
    {
        m_Curve.resize(size_t(count < 0 ? 0 : count));
        InvalidateCache();
    }

    void InvalidateCache()
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }

    // The stored wrap modes (CurveWrapMode values), as storage reads and
    // writes them: no conversion from the script's wrap modes.
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }
    void SetPreInfinityInternal(int mode)
    {
        m_PreInfinity = mode;
        InvalidateCache();
    }
    void SetPostInfinityInternal(int mode)
    {
        m_PostInfinity = mode;
        InvalidateCache();
    }

    const CurveCache<T>& GetCache() const { return m_Cache; }
    const CurveCache<T>& GetClampCache() const { return m_ClampCache; }
    CurveCache<T>& GetCache() { return m_Cache; }
    CurveCache<T>& GetClampCache() { return m_ClampCache; }

private:
    CurveCache<T> m_Cache;
    CurveCache<T> m_ClampCache;
    std::vector<Keyframe> m_Curve;
    int32_t m_PreInfinity = kCurveClamp;
    int32_t m_PostInfinity = kCurveClamp;
};
