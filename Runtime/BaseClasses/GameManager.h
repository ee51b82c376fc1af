#pragma once
// Manager bases and the fixed table of 21 manager slots through which the
// engine reaches its managers.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Serialize/SerializeMacros.h"

struct RaycastHit;

class GameManager : public Object
{
    DECLARE_OBJECT_CLASS(GameManager, Object, 9)
public:
    GameManager(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator) {}
    // Empties every slot of the manager table that holds this manager.
    ~GameManager() override;

    // Hooks of the player loop; only the physics and network managers override them.
    virtual void AfterBehaviourUpdate() {}
    virtual void BeforeFixedSteps() {}
    virtual void BeforeRendering() {}
    virtual void FixedStep() {}
    virtual void AfterFixedSteps() {}
    virtual void AfterLevelObjectsDestroyed() {}
    // Scene queries of the physics manager for engine code (lens flares,
    // particles): a ray of unit direction within a distance and a layer mask.
    virtual bool RaycastAny(const Ray& /*ray*/, float /*distance*/, int /*layerMask*/) { return false; }
    virtual bool Raycast(const Ray& /*ray*/, float /*distance*/, RaycastHit& /*hit*/, int /*layerMask*/) { return false; }
    virtual void PausedFrameStep() {}
    virtual void BeforeQuit() {}
    virtual void NetworkFrameUpdate() {}

    static GameManager* GetGlobalManager(int slot);
};

// Project-wide settings and services, loaded once from "mainData".
class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager, 6)
    DECLARE_OBJECT_SERIALIZE()
public:
    GlobalGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode) {}
    const char* GetName() const override { return Object::ClassName(this).c_str(); }
};

// Managers that come with each level.
class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager, 3)
public:
    LevelGameManager(BaseAllocator* allocator, ObjectCreationMode mode) : GameManager(allocator, mode) {}
    const char* GetName() const override { return Object::ClassName(this).c_str(); }
};

enum ManagerSlot
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kRenderManagerSlot = 6,
    kTimeManagerSlot = 7,
    kAnimationManagerSlot = 8,
    kDelayedCallManagerSlot = 9,
    kPhysicsManagerSlot = 10,
    kBuildSettingsSlot = 11,
    kNotificationManagerSlot = 12,
    kQualitySettingsSlot = 13,
    kResourceManagerSlot = 14,
    kNetworkManagerSlot = 15,
    kMasterServerInterfaceSlot = 16,
    kGlobalManagerCount = 17,  // slots 0-16 come from "mainData"
    kSceneSlot = 17,
    kRenderSettingsSlot = 18,
    kHaloManagerSlot = 19,
    kLightmapSettingsSlot = 20,
    kManagerCount = 21,
};

struct GlobalManagerTable
{
    GameManager* managers[kManagerCount];
    int classIDs[kManagerCount];
};

GlobalManagerTable& GetGlobalManagerTable();
// For callers that rely on the slot being filled (start-up fills every global slot).
GameManager& GetGlobalManager(int slot);
GameManager* GetGlobalManagerIfExists(int slot);
// The class name whose ID each slot holds.
const char* GetManagerSlotClassName(int slot);
// Sets every slot's class ID from the registry; -1 for an unregistered class.
void FillGlobalManagerClassIDs(GlobalManagerTable& table);
