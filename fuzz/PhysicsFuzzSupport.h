#pragma once
// What the physics fuzz targets share: the engine started once with a time
// manager and a physics manager in their slots, and an object read from bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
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

// False when the stream failed.
inline bool ReadObjectForFuzzing(Object& object, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    MemoryCacher store(bytes, bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.Attach(store, 0, bytes.size());
    object.VirtualTransferRead(transfer);
    return !transfer.HasFailed();
}
