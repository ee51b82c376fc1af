#include "Runtime/Graphics/GraphicsClasses.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Utilities/BaseAllocator.h"

namespace
{
void InstallDeviceHooks()
{
    InstallTextureHooks();
    InstallRenderBufferManagerHooks();
}
} // namespace

void RegisterGraphicsClasses()
{
    Transform::RegisterClassStub();
    InstallTransformHierarchyHooks();
    Texture::RegisterClassStub();
    Texture2D::RegisterClassStub();
    RenderTexture::RegisterClassStub();
    Cubemap::RegisterClassStub();
    Texture3D::RegisterClassStub();

    // Render textures give their device surfaces back at every level change.
    GetLevelLoadingHooks().releaseRenderTextures = &RenderTexture::ReleaseAll;
    SetGfxDeviceStartedFunction(&InstallDeviceHooks);
}
