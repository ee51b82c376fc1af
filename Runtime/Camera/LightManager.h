#pragma once
// The lights enabled and active in the level, and the choice, per drawn
// object, of the (at most eight) lights that light it, most important
// first. Owned by the level's render settings. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class Light;

// A bump allocator whose storage may move as it grows: callers keep
// offsets, not pointers, across allocations.
class ScratchBuffer
{
public:
    explicit ScratchBuffer(size_t initialCapacity = 0);
    ~ScratchBuffer();
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    // Where the memory to grow cannot be had: reported once, and nothing
    // is allocated.
    static constexpr size_t kFailed = SIZE_MAX;
    // The offset of k fresh bytes, or kFailed; grows to the larger of twice
    // the capacity and twice what is needed.
    size_t Allocate(size_t bytes);
    size_t GetUsed() const { return m_Used; }
    void SetUsed(size_t used) { m_Used = used; }
    size_t GetCapacity() const { return m_Capacity; }
    uint8_t* At(size_t offset) { return m_Data + offset; }
    const uint8_t* At(size_t offset) const { return m_Data + offset; }

private:
    uint8_t* m_Data;
    size_t m_Capacity;
    size_t m_Used;
};

// A count (0..8) and that many lights, most important first.
struct ObjectLightList
{
    int count;
    Light* lights[1];
};

// What the light choice needs of one drawn object.
struct LightCullObject
{
    AABB worldAABB;
    AABB localAABB;
    // The world matrix without the uniform scale, and that scale's inverse.
    Matrix4x4f worldMatrix;
    float invScale = 1.0f;
    int layer = 0;
};

struct LightEntry
{
    AABB bounds;
    Light* light = nullptr;
};

class LightManager
{
public:
    // The first free slot, else a new one.
    int AddLight(Light& light);
    void RemoveLight(Light& light, int index);
    // Refreshes the bounds from the light's type, position and range.
    void UpdateLight(Light& light, int index);

    const std::vector<LightEntry>& GetEntries() const { return m_Entries; }

    // Appends the object's light list to lightBuffer and answers its offset.
    size_t FindObjectLights(const LightCullObject& object, bool lightmapped, ScratchBuffer& lightBuffer,
                            ScratchBuffer& scratch) const;
    // The importance of one light for an object (no culling): luminance,
    // attenuated by distance for local lights, x16 for a shadowed
    // directional one, plus the render-mode bias. Never NaN.
    static float LightImportance(const Light& light, const AABB& worldAABB);

private:
    static void FillBounds(const Light& light, LightEntry& entry);
    std::vector<LightEntry> m_Entries;
};

// The list at offset; an empty one for ScratchBuffer::kFailed (an object
// whose list found no memory is drawn unlit).
inline const ObjectLightList& GetObjectLightList(const ScratchBuffer& buffer, size_t offset)
{
    static const ObjectLightList kNoLights = {0, {nullptr}};
    if (offset == ScratchBuffer::kFailed)
        return kNoLights;
    return *reinterpret_cast<const ObjectLightList*>(buffer.At(offset));
}

// Hands the first lights of the list (up to the device's light count) to the
// device and switches off the rest.
void SetupObjectLights(int count, Light* const* lights);
