/*
 * Brings up a device without a window in a fixed order: the surface, whose context becomes
 * current, then the GL table, then the engine's own device, to which the result points.
 */
#include "Platform/GL/HeadlessGfxDevice.h"

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/GLESSystemFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"

GfxDevice* CreateHeadlessGfxDevice(EGLHeadlessSurface& surface, int width, int height)
{
    GLSurfaceRequest request;
    request.width = width;
    request.height = height;
    request.colorFormat = kGLColorRGBA8888;
    if (!surface.Create(request))
        return nullptr;
    InstallSystemGLES(false);
    SetShellCreateGfxDeviceFunction([]() -> GfxDevice* { return CreateGfxDevice(); });
    return InitializeGfxDevice() ? &GetGfxDevice() : nullptr;
}
