#pragma once
// The retained screen-space GUI: elements placed by their game object's
// transform in viewport units and drawn by the GUI layer of every camera
// that sees their layer. Elements join and leave the shared element set
// through a pending list that the layer applies at the start of each draw,
// so an element enabled during a frame shows from the next layer render on.

#include <set>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/Remapper.h"

class Camera;

class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour, 133)
public:
    using Behaviour::Behaviour;

    void AttachToManagers() override;
    void DetachFromManagers() override;
    virtual void RenderGUIElement() = 0;
    // In pixels; without a camera the render manager's window stands in.
    virtual Rectf GetScreenRect(const Camera* camera) = 0;

    // Half-open: the right and top edges lie outside.
    bool HitTest(const Vector2f& point, const Camera* camera);

    // Instance IDs of the enabled, active elements, ascending; its nodes
    // come from a block pool of their own size.
    typedef std::set<int, std::less<int>, MemoryPoolAllocator<int>> ElementSet;
    static ElementSet& GetElementSet();
    // Applies the pending adds and removes in request order.
    static void ApplyPendingChanges();
};
