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
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour, 45)
public:
    using Behaviour::Behaviour;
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

// What lights ask of the halo manager; the effects that draw halos install
// theirs (tests a recording one).
class HaloBackend
{
public:
    virtual ~HaloBackend() {}
    virtual int AddHalo() = 0;
    virtual void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                            int layerMask) = 0;
    virtual void DeleteHalo(int handle) = 0;
};

class HaloManager : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager, 127)
public:
    using LevelGameManager::LevelGameManager;

    // Without an installed backend no halo is drawn: AddHalo answers 0,
    // which stops the light's halo update.
    static int AddHalo();
    static void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, int layerMask);
    static void DeleteHalo(int handle);
    static void SetBackend(HaloBackend* backend);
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

// The classes of this area that live in files of their own.
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
