#include "Runtime/Camera/CameraClasses.h"

#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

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

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
}

IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const size_t room = m_Lightmaps.size() < size_t(kMaxLightmaps) ? size_t(kMaxLightmaps) - m_Lightmaps.size() : 0;
    size_t count = lightmaps.size();
    if (count > room)
    {
        ErrorString(StringPrintf("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                                 "Appending only %i lightmaps. Objects that use lightmaps past that limit won't get "
                                 "proper lightmaps.",
                                 int(count), int(kMaxLightmaps), int(room)));
        count = room;
    }
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + std::ptrdiff_t(count));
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

float Light::AttenuationCurve(float x)
{
    // The fade starts at the single-precision square of 0.8 (0.64000005).
    const float fadeStart = 0.8f * 0.8f;
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < fadeStart)
        return a;
    if (x > 1.0f)
        return 0.0f;
    return a * (1.0f - (x - fadeStart) / (1.0f - fadeStart));
}
