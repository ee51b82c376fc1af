#include "Runtime/Camera/CameraClasses.h"

#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(Skybox)
IMPLEMENT_OBJECT_CLASS(Projector)
IMPLEMENT_OBJECT_CLASS(Flare)
IMPLEMENT_OBJECT_CLASS(Halo)
IMPLEMENT_OBJECT_CLASS(LensFlare)
IMPLEMENT_OBJECT_CLASS(FlareLayer)
IMPLEMENT_OBJECT_CLASS(HaloLayer)
IMPLEMENT_OBJECT_CLASS(HaloManager)

namespace
{
HaloBackend* gHaloBackend = nullptr;
}

int HaloManager::AddHalo()
{
    return gHaloBackend != nullptr ? gHaloBackend->AddHalo() : 0;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, int layerMask)
{
    if (gHaloBackend != nullptr)
        gHaloBackend->UpdateHalo(handle, position, color, size, layerMask);
}

void HaloManager::DeleteHalo(int handle)
{
    if (gHaloBackend != nullptr)
        gHaloBackend->DeleteHalo(handle);
}

void HaloManager::SetBackend(HaloBackend* backend)
{
    gHaloBackend = backend;
}
IMPLEMENT_OBJECT_CLASS(WindZone)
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
