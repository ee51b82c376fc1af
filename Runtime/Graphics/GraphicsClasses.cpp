#include "Runtime/Graphics/GraphicsClasses.h"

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
}
