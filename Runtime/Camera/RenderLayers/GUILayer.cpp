/*
 * Draws the live GUI elements in order of depth and finds the topmost one under a screen point.
 * Render first applies the queued joins and leaves, then resolves the IDs, sorts by local z and
 * draws what the camera's culling mask admits. HitTest walks the same set but does not apply the
 * queue, so it sees the elements as of the last application.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/ScratchArena.h"
#include "Runtime/Utilities/StlBaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(GUILayer)

namespace
{
float LocalZ(GUIElement& element)
{
    Transform* transform = element.GetGameObject().QueryComponent<Transform>();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

bool LayerVisible(GUIElement& element, uint32_t mask)
{
    // The mask holds one bit per layer: layer 5 is visible when bit 5, value 32, is set.
    return (mask & (1u << element.GetGameObject().GetLayer())) != 0;
}
} // namespace

void GUILayer::Render()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    Camera* camera = GetGameObject().QueryComponent<Camera>();
    // A layer without a camera beside it draws elements of all 32 layers.
    const uint32_t mask = camera != nullptr ? camera->GetCullingMask() : 0xFFFFFFFFu;
    GUIElement::ApplyPendingChanges();

    struct Entry
    {
        GUIElement* element;
        float z;
    };
    TemporaryAllocator frameAllocator(&GetScratchArena());
    std::vector<Entry, StlBaseAllocator<Entry>> elements{StlBaseAllocator<Entry>(&frameAllocator)};
    const GUIElement::ElementSet& set = GUIElement::GetElementSet();
    elements.reserve(set.size());
    for (int id : set)
    {
        // The set holds IDs, not pointers, so an object that is no longer loaded resolves to null
        // here and is skipped.
        GUIElement* element = dynamic_cast<GUIElement*>(InstanceIDToObjectIfLoaded(id));
        if (element != nullptr && element->GetGameObjectPtr() != nullptr)
            elements.push_back(Entry{element, LocalZ(*element)});
    }
    // Lower z draws first and ends up behind. The sort is not stable, so elements with equal z
    // have no guaranteed order.
    std::sort(elements.begin(), elements.end(), [](const Entry& a, const Entry& b) { return a.z < b.z; });
    for (const Entry& entry : elements)
        if (LayerVisible(*entry.element, mask))
            entry.element->RenderGUIElement();
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    Camera* camera = GetGameObject().QueryComponent<Camera>();
    if (camera == nullptr)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear()));
    // Written as a negated test so that a NaN coordinate is rejected as well.
    if (!(v.x >= 0.0f && v.x < 1.0f && v.y >= 0.0f && v.y < 1.0f))
        return nullptr;
    const Rectf window = GUIElement::GetWindowRect();
    // The viewport point is spread over the whole window: 0.5 in a window 800 wide gives 400,
    // whatever part of the window the camera covers.
    const Vector2f p(v.x * window.width, v.y * window.height);
    const uint32_t mask = camera->GetCullingMask() & ~(1u << 2);

    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int id : GUIElement::GetElementSet())
    {
        GUIElement* element = dynamic_cast<GUIElement*>(InstanceIDToObjectIfLoaded(id));
        if (element == nullptr || element->GetGameObjectPtr() == nullptr || !LayerVisible(*element, mask))
            continue;
        const float z = LocalZ(*element);
        // The strict comparison lets the lowest instance ID win among elements of equal z, since
        // the set is walked in ascending order.
        if (element->HitTest(p, camera) && z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}
