#pragma once
// The camera layer that draws the GUI elements: after its camera has
// rendered, every live element whose layer the camera sees draws, back to
// front by the local z of its transform; the layer also answers which
// element lies under a screen point.

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Vector2.h"

class GUIElement;

class GUILayer : public RenderLayer
{
    DECLARE_OBJECT_CLASS(GUILayer, RenderLayer, 92)
public:
    using RenderLayer::RenderLayer;
    // The camera draws its GUI layer itself: the layer joins no list.
    void AttachToManagers() override {}
    void DetachFromManagers() override {}
    void BeforeCameraRender() override {}
    void AfterCameraRender() override { Render(); }

    void Render();
    // The element with the greatest local z under the point, or null;
    // elements of layer 2 are never hit.
    GUIElement* HitTest(const Vector2f& screenPoint);
};
