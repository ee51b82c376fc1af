/*
 * Finds what a camera can see and manages the scene slots that hold each visible renderer's
 * drawing data. A cull passes the view's planes to the scene, which calls back for each visible
 * node; the callback creates or refreshes the node's slot and adds it to the camera's list.
 * Renderers that asked for it are then told they will be drawn. Lists hold bare slot pointers, so
 * they must be emptied before slots are released.
 */
#include "Runtime/Camera/Culler.h"

#include <set>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// Counts the culls and camera renders now in progress; Flush and FlushAllCullers log an error when
// it is not 0.
int gRenderNesting = 0;
int gLiveSlots = 0;

std::set<Culler*>& Registry()
{
    // Created on first use, so a Culler built during static initialisation already finds it.
    static std::set<Culler*> cullers;
    return cullers;
}

MemoryPool& SlotPool()
{
    static MemoryPool pool(true, "SceneSlot", int(sizeof(SceneSlot)), 65536);
    return pool;
}

const char* const kFlushWhileRendering =
    "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";
} // namespace

void AdjustRenderNesting(bool enter)
{
    gRenderNesting += enter ? 1 : -1;
}

int GetRenderNesting()
{
    return gRenderNesting;
}

int GetLiveSceneSlotCount()
{
    return gLiveSlots;
}

Culler::Culler() : m_Output(nullptr), m_Busy(false)
{
    Registry().insert(this);
}

Culler::~Culler()
{
    Flush();
    Registry().erase(this);
}

void Culler::Cull(const Vector3f& position, const Matrix4x4f& worldToClip, uint32_t cullingMask,
                  const float layerOffsets[32], const std::vector<BaseRenderer*>* intermediateRenderers,
                  VisibleSlotList& visibleList, bool useOcclusion, int frameIndex)
{
    AdjustRenderNesting(true);
    if (m_Busy)
    {
        ErrorString("Recursive culling with the same camera is not possible");
        // Undoes the raise above, as this return skips the one at the end.
        AdjustRenderNesting(false);
        return;
    }
    m_Busy = true;
    // The pointer is kept after the call for Flush, so the caller's list must live as long as this
    // Culler.
    m_Output = &visibleList;
    m_Output->clear();
    m_WillRender.clear();

    Scene* scene = GetScenePtr();
    if (cullingMask != 0 && scene != nullptr)
    {
        Plane planes[6];
        ExtractProjectionPlanes(worldToClip, planes);
        float distances[32];
        // Gives each layer its own distance for the sixth plane: 1000 with an offset of -900
        // becomes 100, while an offset of 0 keeps the camera's.
        for (int i = 0; i < 32; ++i)
            distances[i] = planes[5].distance + layerOffsets[i];
        scene->CullScene(position, &Culler::OnRendererVisible, this, planes, cullingMask, distances,
                         intermediateRenderers, useOcclusion, frameIndex);
    }

    // Handlers may cull other cameras, so the list is walked by index.
    for (size_t i = 0; i < m_WillRender.size(); ++i)
    {
        SceneSlot* slot = m_WillRender[i];
        if (Renderer* renderer = dynamic_cast<Renderer*>(slot->node->renderer))
            renderer->SendMessage(kOnWillRenderObject, MessageData());
    }
    m_WillRender.clear();
    // Lowered only after the messages, so a handler that culls this same camera again gets the
    // error instead of clearing the list being walked.
    m_Busy = false;
    AdjustRenderNesting(false);
}

void Culler::OnRendererVisible(void* context, SceneNode& node, const Plane*, int frameIndex, bool isIntermediate)
{
    Culler& culler = *static_cast<Culler*>(context);
    if (isIntermediate)
    {
        // Intermediate nodes must bring their own slot; none is made for them here, and one
        // without a slot is left out.
        if (node.slot != nullptr)
            culler.m_Output->push_back(node.slot);
        return;
    }
    SceneSlot& slot = EnsureSceneSlot(node, frameIndex);
    if (slot.willRender)
        culler.m_WillRender.push_back(&slot);
    culler.m_Output->push_back(&slot);
}

void Culler::Flush()
{
    // Null until the first cull, so there is no list to empty.
    if (m_Output == nullptr)
        return;
    if (gRenderNesting != 0 && !m_Output->empty())
        ErrorString(kFlushWhileRendering);
    m_Output->clear();
}

void FlushAllCullers()
{
    if (gRenderNesting != 0)
        ErrorString(kFlushWhileRendering);
    for (Culler* culler : Registry())
        culler->Flush();
    if (Scene* scene = GetScenePtr())
        scene->ReleaseAllSlots();
}

// Returns the node's slot, making it on first sight. An existing slot only has the parts flagged
// as stale fetched again.
SceneSlot& EnsureSceneSlot(SceneNode& node, int frameIndex)
{
    if (SceneSlot* slot = node.slot)
    {
        // Keeps the low 16 bits: frame 65537 is stored as 1, so comparisons must cut the frame
        // number the same way.
        slot->frameMarker = uint16_t(frameIndex);
        const int pending = slot->flags & (kSceneSlotRefreshMatrix | kSceneSlotRefreshBounds);
        if (pending != 0)
        {
            node.renderer->GetRenderInfo(*slot, pending);
            slot->flags = uint16_t(slot->flags & ~(kSceneSlotRefreshMatrix | kSceneSlotRefreshBounds));
        }
        return *slot;
    }
    SceneSlot* slot = new (SlotPool().Allocate()) SceneSlot();
    // Defaults go in before GetRenderInfo, so anything a renderer does not fill in still has a
    // defined value.
    slot->worldMatrix = Matrix4x4f::identity;
    slot->inverseScale = 1.0f;
    slot->drawBounds = AABB::zero;
    slot->flags = 0;
    slot->willRender = 0;
    slot->transformType = kNoScaleTransform;
    slot->frameMarker = uint16_t(frameIndex);
    slot->node = &node;
    node.slot = slot;
    node.renderer->GetRenderInfo(*slot, kSceneSlotRefreshMatrix | kSceneSlotRefreshBounds);
    ++gLiveSlots;
    // Sent only when a slot is made, so a renderer that stays in view hears it once until its slot
    // is released.
    node.renderer->BecameVisible();
    return *slot;
}

void ReleaseSceneSlot(SceneNode& node)
{
    SceneSlot* slot = node.slot;
    if (slot == nullptr)
        return;
    node.slot = nullptr;
    // Read before the slot is destroyed. A renderer leaving the scene is not told that it became
    // invisible.
    const bool leaving = (slot->flags & kSceneSlotLeavingScene) != 0;
    slot->~SceneSlot();
    SlotPool().Deallocate(slot);
    --gLiveSlots;
    if (!leaving)
        node.renderer->BecameInvisible();
}
