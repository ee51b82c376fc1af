#pragma once
// The classes of cameras, lights and scene settings, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour, 45)
public:
    using Behaviour::Behaviour;
};

class GUILayer : public RenderLayer
{
    DECLARE_OBJECT_CLASS(GUILayer, RenderLayer, 92)
public:
    using RenderLayer::RenderLayer;
    // The camera draws its GUI layer itself: the layer joins no list.
    void AttachToManagers() override {}
    void DetachFromManagers() override {}
};

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, 104)
public:
    using LevelGameManager::LevelGameManager;
};

class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light, Behaviour, 108)
public:
    using Behaviour::Behaviour;

    // Fall-off by normalized squared distance (distance^2 / range^2): 1 / (1 + 25 x),
    // faded linearly to 0 between 0.8^2 and 1, and 0 beyond 1.
    static float AttenuationCurve(float x);
};

class Projector : public Behaviour
{
    DECLARE_OBJECT_CLASS(Projector, Behaviour, 119)
public:
    using Behaviour::Behaviour;
};

class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject, 121)
public:
    using NamedObject::NamedObject;
};

class Halo : public Behaviour
{
    DECLARE_OBJECT_CLASS(Halo, Behaviour, 122)
public:
    using Behaviour::Behaviour;
};

class LensFlare : public Behaviour
{
    DECLARE_OBJECT_CLASS(LensFlare, Behaviour, 123)
public:
    using Behaviour::Behaviour;
};

class FlareLayer : public RenderLayer
{
    DECLARE_OBJECT_CLASS(FlareLayer, RenderLayer, 124)
public:
    using RenderLayer::RenderLayer;
};

class HaloLayer : public RenderLayer
{
    DECLARE_OBJECT_CLASS(HaloLayer, RenderLayer, 125)
public:
    using RenderLayer::RenderLayer;
};

class HaloManager : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager, 127)
public:
    using LevelGameManager::LevelGameManager;
};

class Texture2D;

// One lightmap of a level: the direct map and, optionally, the indirect one.
struct LightmapData
{
    DECLARE_SERIALIZE(LightmapData)
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
};

template <class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
}

// The level's lightmaps, indexed by the renderers' lightmap index. Only the
// list is kept so far.
class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        // Renderer indices 254 and 255 are reserved.
        kMaxLightmaps = 254,
    };

    using LevelGameManager::LevelGameManager;

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps) { m_Lightmaps = lightmaps; }
    // Appends as many as keep the total at kMaxLightmaps; the rest is reported.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);

private:
    std::vector<LightmapData> m_Lightmaps;
};

class WindZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(WindZone, Behaviour, 182)
public:
    using Behaviour::Behaviour;
};

class Tree : public Component
{
    DECLARE_OBJECT_CLASS(Tree, Component, 193)
public:
    using Component::Component;
};

void RegisterCameraClasses();
