#pragma once
// What textures and shader passes ask of the camera being rendered and of the
// screen around it. The cameras fill the entries when they register; an
// empty entry answers as if no camera rendered (no viewport, no window
// offset).

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

struct CurrentCameraView
{
    Rectf pixelRect;         // in pixels of the screen or of its target
    Rectf renderTargetRect;  // where it draws on the render target
};

struct CameraViewHooks
{
    // The camera being rendered; false while none renders.
    bool (*getCurrentCamera)(CurrentCameraView& view) = nullptr;
    // Its projection (worked out when asked, as the camera's own getter does).
    bool (*getCurrentProjection)(Matrix4x4f& projection) = nullptr;
    // The viewport set last for drawing to the screen, turned for the
    // screen's orientation.
    bool (*getScreenViewport)(RectInt& viewport) = nullptr;
    // The player window's rect on the screen.
    bool (*getWindowRect)(Rectf& rect) = nullptr;
};

// The process-wide table; filled in place.
CameraViewHooks& GetCameraViewHooks();
