#include "Runtime/Graphics/GraphicsClasses.h"

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Utilities/BaseAllocator.h"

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
}
