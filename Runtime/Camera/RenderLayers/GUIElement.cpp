/*
 * Holds the shared set of GUI element IDs and supplies what elements need to draw and to be hit:
 * their placement and the pixel rectangles of the window or the current camera. Attaching and
 * detaching only queue a request. The set changes when ApplyPendingChanges replays that queue, so
 * code that walks the set sees recent changes only after that call.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(GUIElement)

namespace
{
// One shared state for every layer: the set and the requests not applied yet.
struct GUIElementState
{
    // The pool's blocks are sized for this library's set node (a 20-byte
    // node where links are 4 bytes wide).
    MemoryPool pool;
    // Must stay declared after the pool: its allocator refers to the pool, so the pool has to be
    // constructed first and destroyed last.
    GUIElement::ElementSet elements;
    std::vector<std::pair<bool, int>> pending;

    GUIElementState()
        : pool(true, "GUIElement set", int(PoolNodeBlockSize(kSharedNodePool20BlockSize, 4, sizeof(int))),
               kSharedNodePoolChunkSize),
          elements(std::less<int>(), MemoryPoolAllocator<int>(pool))
    {
    }
};

GUIElementState& State()
{
    static GUIElementState state;
    return state;
}
} // namespace

void GUIElement::AttachToManagers()
{
    State().pending.push_back(std::make_pair(true, GetInstanceID()));
}

void GUIElement::DetachFromManagers()
{
    State().pending.push_back(std::make_pair(false, GetInstanceID()));
}

GUIElement::Placement GUIElement::GetPlacement() const
{
    // Without a game object or a transform the placement keeps its default values.
    Placement p;
    if (GameObject* go = GetGameObjectPtr())
        if (Transform* transform = go->QueryComponent<Transform>())
        {
            p.position = transform->GetPosition();
            p.scale = transform->GetLossyScale();
        }
    return p;
}

Rectf GUIElement::GetWindowRect()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetWindowRect() : Rectf();
}

Rectf GUIElement::GetRenderingPixelRect()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return Rectf();
    if (Camera* camera = manager->GetCurrentCamera())
        return camera->GetPixelRect();
    return manager->GetWindowSizeRect();
}

bool GUIElement::HitTest(const Vector2f& point, const Camera* camera)
{
    const Rectf r = GetScreenRect(camera);
    // With x 10 and width 5, points from 10 up to but not including 15 hit, so two elements
    // sharing an edge never both claim it.
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}

GUIElement::ElementSet& GUIElement::GetElementSet()
{
    return State().elements;
}

void GUIElement::ApplyPendingChanges()
{
    GUIElementState& state = State();
    // Request order decides the outcome: remove then add leaves the element in, add then remove
    // leaves it out. Repeated adds or removes do no harm in a set.
    for (const std::pair<bool, int>& request : state.pending)
    {
        if (request.first)
            state.elements.insert(request.second);
        else
            state.elements.erase(request.second);
    }
    state.pending.clear();
}
