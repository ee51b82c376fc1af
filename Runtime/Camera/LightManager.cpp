/*
 * Keeps the table of registered lights and picks, for each drawn object, the lights that matter
 * most to it. FindObjectLights filters the table by lightmapping, layer and volume, ranks the
 * survivors in a scratch buffer and appends a short list to a second buffer. SetupObjectLights
 * then sends such a list to the device. Both buffers are bump allocators that may move when they
 * grow, so data is addressed by offset and pointers are fetched again after an allocation.
 */
#include "Runtime/Camera/LightManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Utilities/LogAssert.h"

ScratchBuffer::ScratchBuffer(size_t initialCapacity) : m_Data(nullptr), m_Capacity(0), m_Used(0)
{
    if (initialCapacity > 0)
    {
        m_Data = static_cast<uint8_t*>(std::malloc(initialCapacity));
        // A failed first allocation leaves an empty buffer, and the next Allocate tries again.
        m_Capacity = m_Data != nullptr ? initialCapacity : 0;
    }
}

ScratchBuffer::~ScratchBuffer()
{
    std::free(m_Data);
}

size_t ScratchBuffer::Allocate(size_t bytes)
{
    // The second test catches sizes so large that the sum in the first could wrap, and it keeps
    // the doubling below from overflowing.
    if (m_Capacity < m_Used + bytes || bytes > SIZE_MAX / 4 - m_Used)
    {
        uint8_t* data = nullptr;
        size_t capacity = 0;
        if (bytes <= SIZE_MAX / 4 - m_Used)
        {
            // With capacity 64, 60 bytes used and 16 requested, the choice is between 128 and 152,
            // so the buffer grows to 152.
            capacity = std::max(2 * m_Capacity, 2 * (m_Used + bytes));
            data = static_cast<uint8_t*>(std::realloc(m_Data, capacity));
        }
        // A failed realloc leaves the old block intact, and m_Data is not yet overwritten, so
        // earlier offsets remain valid.
        if (data == nullptr)
        {
            // Once: the render loop asks again every frame.
            static bool reported = false;
            if (!reported)
                ErrorString("The memory for the lights of the drawn objects could not be had; objects are drawn "
                            "with fewer lights.");
            reported = true;
            return kFailed;
        }
        m_Data = data;
        m_Capacity = capacity;
    }
    const size_t offset = m_Used;
    m_Used += bytes;
    return offset;
}

namespace
{
struct LightImportanceRecord
{
    const Light* light;
    float importance;
};

int LayerMask(int layer)
{
    // An out-of-range layer gives 0, which matches no culling mask, so FindObjectLights picks no
    // lights for that object.
    return layer >= 0 && layer < 32 ? int(1u << layer) : 0;
}

int DeviceLightCount()
{
    return std::min(GetGraphicsCaps().maxLights, 8);
}
} // namespace

void LightManager::FillBounds(const Light& light, LightEntry& entry)
{
    if (light.GetType() == kLightDirectional)
        entry.bounds = AABB(Vector3f::zero, Vector3f(1000000.0f, 1000000.0f, 1000000.0f));
    else
    {
        const float range = light.GetRange();
        entry.bounds = AABB(light.GetWorldPosition(), Vector3f(range, range, range));
    }
}

// Freed slots are reused and entries are never erased, so the index a light receives stays correct
// until it is removed. The caller must keep it for UpdateLight and RemoveLight.
int LightManager::AddLight(Light& light)
{
    size_t index = 0;
    while (index < m_Entries.size() && m_Entries[index].light != nullptr)
        ++index;
    if (index == m_Entries.size())
        m_Entries.push_back(LightEntry());
    FillBounds(light, m_Entries[index]);
    m_Entries[index].light = &light;
    return int(index);
}

void LightManager::RemoveLight(Light& light, int index)
{
    // The pointer check keeps an outdated index from clearing a slot that now belongs to another
    // light. The slot is emptied, not erased, because erasing would shift the other lights'
    // indices.
    if (index >= 0 && size_t(index) < m_Entries.size() && m_Entries[size_t(index)].light == &light)
        m_Entries[size_t(index)].light = nullptr;
}

void LightManager::UpdateLight(Light& light, int index)
{
    if (index >= 0 && size_t(index) < m_Entries.size())
        FillBounds(light, m_Entries[size_t(index)]);
}

float LightManager::LightImportance(const Light& light, const AABB& worldAABB)
{
    const ColorRGBAf& c = light.GetColor();
    // Luminance weights make green count most: a pure green light of intensity 1 scores 0.59, a
    // pure blue one 0.11.
    float importance = (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * light.GetIntensity();
    if (light.GetType() == kLightDirectional)
    {
        if (light.GetShadowType() != 0)
            importance *= 16.0f;
    }
    else
    {
        // Distance is measured to the centre of the object's box, so a large object may rank a
        // light near its edge low.
        const Vector3f d = light.GetWorldPosition() - worldAABB.m_Center;
        importance *= light.AttenuationAtSquaredDistance(SqrMagnitude(d));
    }
    // Must come before the sort in FindObjectLights, whose comparison needs ordered values; NaN
    // would break it.
    if (!std::isfinite(importance))
        importance = 0.0f;
    if (light.GetRenderMode() == kLightRenderImportant)
        importance += 1000.0f;
    else if (light.GetRenderMode() == kLightRenderNotImportant)
        importance -= 1000.0f;
    return importance;
}

// Needs no particular state in scratch: it works above the current mark and restores that mark on
// every return. The returned offset is ScratchBuffer::kFailed if the list finds no memory, a value
// GetObjectLightList turns into an empty list.
size_t LightManager::FindObjectLights(const LightCullObject& object, bool lightmapped,
                                      ScratchBuffer& lightBuffer, ScratchBuffer& scratch) const
{
    const size_t scratchStart = scratch.GetUsed();
    const int layerMask = LayerMask(object.layer);
    const float s = object.invScale;
    size_t found = 0;
    for (const LightEntry& entry : m_Entries)
    {
        const Light* light = entry.light;
        if (light == nullptr)
            continue;
        const int lightmapping = light->GetLightmappingForRender();
        // Baked-only lights are skipped for all objects, automatic ones just for lightmapped
        // objects. Both apply only to lights that were really baked, as GetLightmappingForRender
        // otherwise returns 0.
        if (lightmapping == kLightmappingBakedOnly || (lightmapping == kLightmappingAuto && lightmapped) ||
            (light->GetCullingMask() & layerMask) == 0)
            continue;
        const int type = light->GetType();
        if (type == kLightSpot)
        {
            // The cheap box test comes first, so the frustum is built only for spots whose range
            // box touches the object.
            if (!IntersectAABBAABB(entry.bounds, object.worldAABB))
                continue;
            const float range = light->GetRange();
            const float nearPlane = 0.0001f;
            Matrix4x4f projection;
            projection.SetZero();
            projection.Get(0, 0) = light->GetSpotCotangent();
            projection.Get(1, 1) = light->GetSpotCotangent();
            projection.Get(2, 2) = (range + nearPlane) / (nearPlane - range);
            projection.Get(3, 2) = -1.0f;
            projection.Get(2, 3) = 2.0f * nearPlane * range / (nearPlane - range);
            Matrix4x4f flip;
            // The light looks along +z while the projection expects -z in front, so z is mirrored
            // before projecting.
            flip.MakeScale(Vector3f(1, 1, -1));
            Matrix4x4f frustum, lightToObject;
            // Despite its name, the product takes object space to light space. The planes drawn
            // from the full chain are therefore in object space and can be tested against the
            // local box.
            MultiplyMatrices4x4(&light->GetWorldToLightMatrix(), &object.worldMatrix, &lightToObject);
            MultiplyMatrices4x4(&flip, &lightToObject, &lightToObject);
            MultiplyMatrices4x4(&projection, &lightToObject, &frustum);
            Plane planes[6];
            ExtractProjectionPlanes(frustum, planes);
            if (!AABBIntersectsPlanes(object.localAABB, planes))
                continue;
        }
        else if (type == kLightPoint)
        {
            if (!IntersectAABBAABB(entry.bounds, object.worldAABB))
                continue;
            const Matrix4x4f& o = object.worldMatrix;
            const Vector3f d = light->GetWorldPosition() - o.GetTranslation();
            // Dotting with columns of length k scales the local offset by k squared, which s * s
            // undoes when s is 1 / k. For k = 2, an offset of 6 along the first axis gives 12, and
            // 12 * 0.25 is 3 in local units.
            const Vector3f q(Dot(d, Vector3f(o.Get(0, 0), o.Get(1, 0), o.Get(2, 0))),
                             Dot(d, Vector3f(o.Get(0, 1), o.Get(1, 1), o.Get(2, 1))),
                             Dot(d, Vector3f(o.Get(0, 2), o.Get(1, 2), o.Get(2, 2))));
            if (!IntersectSphereAABB(Sphere(q * (s * s), s * light->GetRange()), object.localAABB))
                continue;
        }
        const size_t offset = scratch.Allocate(sizeof(LightImportanceRecord));
        // Out of memory ends the search, not the method: the lights recorded so far are still
        // ranked and used.
        if (offset == ScratchBuffer::kFailed)
            break;
        LightImportanceRecord* record = reinterpret_cast<LightImportanceRecord*>(scratch.At(offset));
        record->light = light;
        record->importance = LightImportance(*light, object.worldAABB);
        ++found;
    }

    LightImportanceRecord* records = reinterpret_cast<LightImportanceRecord*>(scratch.At(scratchStart));
    std::sort(records, records + found,
              [](const LightImportanceRecord& a, const LightImportanceRecord& b)
              { return a.importance > b.importance; });
    const size_t n = std::min(found, size_t(DeviceLightCount()));
    // Room for at least one pointer is reserved even with no lights, matching the one-element
    // array declared in ObjectLightList.
    const size_t listOffset =
        lightBuffer.Allocate(offsetof(ObjectLightList, lights) + std::max<size_t>(n, 1) * sizeof(Light*));
    if (listOffset == ScratchBuffer::kFailed)
    {
        scratch.SetUsed(scratchStart);
        return listOffset;
    }
    ObjectLightList* list = reinterpret_cast<ObjectLightList*>(lightBuffer.At(listOffset));
    list->count = int(n);
    // The scratch buffer may not have moved since the records were sorted.
    records = reinterpret_cast<LightImportanceRecord*>(scratch.At(scratchStart));
    for (size_t i = 0; i < n; ++i)
        list->lights[i] = const_cast<Light*>(records[i].light);
    scratch.SetUsed(scratchStart);
    return listOffset;
}

void SetupObjectLights(int count, Light* const* lights)
{
    // The list is sorted by importance, so cutting it to the device limit drops the least
    // important lights. A count of zero or less sets up none and switches off all from slot 0.
    const int n = std::min(count, GetGraphicsCaps().maxLights);
    for (int i = 0; i < n; ++i)
        lights[i]->SetupVertexLight(i);
    GetGfxDevice().DisableLights(std::max(n, 0));
}
