#include "Runtime/Camera/CameraClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(RenderLayer)
IMPLEMENT_OBJECT_CLASS(Camera)
IMPLEMENT_OBJECT_CLASS(Scene)
IMPLEMENT_OBJECT_CLASS(RenderManager)
IMPLEMENT_OBJECT_CLASS(Skybox)
IMPLEMENT_OBJECT_CLASS(GUILayer)
IMPLEMENT_OBJECT_CLASS(RenderSettings)
IMPLEMENT_OBJECT_CLASS(Light)
IMPLEMENT_OBJECT_CLASS(Projector)
IMPLEMENT_OBJECT_CLASS(Flare)
IMPLEMENT_OBJECT_CLASS(Halo)
IMPLEMENT_OBJECT_CLASS(LensFlare)
IMPLEMENT_OBJECT_CLASS(FlareLayer)
IMPLEMENT_OBJECT_CLASS(HaloLayer)
IMPLEMENT_OBJECT_CLASS(HaloManager)
IMPLEMENT_OBJECT_CLASS(LightmapSettings)
IMPLEMENT_OBJECT_CLASS(WindZone)
IMPLEMENT_OBJECT_CLASS(OcclusionArea)
IMPLEMENT_OBJECT_CLASS(Tree)

void RegisterCameraClasses()
{
    Camera::RegisterClassStub();
    Scene::RegisterClassStub();
    RenderManager::RegisterClassStub();
    Skybox::RegisterClassStub();
    RenderLayer::RegisterClassStub();
    GUILayer::RegisterClassStub();
    RenderSettings::RegisterClassStub();
    Light::RegisterClassStub();
    Projector::RegisterClassStub();
    Flare::RegisterClassStub();
    Halo::RegisterClassStub();
    LensFlare::RegisterClassStub();
    FlareLayer::RegisterClassStub();
    HaloLayer::RegisterClassStub();
    HaloManager::RegisterClassStub();
    LightmapSettings::RegisterClassStub();
    WindZone::RegisterClassStub();
    OcclusionArea::RegisterClassStub();
    Tree::RegisterClassStub();
}
