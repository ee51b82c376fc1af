#include "Runtime/Camera/CameraClasses.h"

#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"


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
