#pragma once
// What the physics fuzz targets share: the engine started once with a time
// manager and a physics manager in their slots; objects are read from bytes
// with ReadStoredObject.

#include "fuzz/ReadStoredObject.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"

inline PhysicsManager* StartPhysicsForFuzzing()
{
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    TimeManager* time = Object::Produce<TimeManager>();
    time->SetFixedDeltaTime(0.02f);
    GetGlobalManagerTable().managers[kTimeManagerSlot] = time;
    PhysicsManager* manager = Object::Produce<PhysicsManager>();
    manager->Reset();
    GetGlobalManagerTable().managers[kPhysicsManagerSlot] = manager;
    manager->Awake(kDefaultAwakeFromLoad);
    return manager;
}
