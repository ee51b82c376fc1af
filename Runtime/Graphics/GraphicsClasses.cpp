#include "Runtime/Graphics/GraphicsClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Texture)
IMPLEMENT_OBJECT_CLASS(Texture2D)
IMPLEMENT_OBJECT_CLASS(RenderTexture)
IMPLEMENT_OBJECT_CLASS(Cubemap)
IMPLEMENT_OBJECT_CLASS(Texture3D)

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
