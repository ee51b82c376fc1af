#include "Runtime/Dynamics/PhysicsMeshKit.h"

#include <atomic>

namespace
{
// Read by the loading thread's cooking as well as the main thread.
std::atomic<PhysicsMeshKit*> gPhysicsSDK{nullptr};
} // namespace

PhysicsMeshKit* GetPhysicsMeshKit()
{
    return gPhysicsSDK.load();
}

void SetPhysicsMeshKit(PhysicsMeshKit* kit)
{
    gPhysicsSDK.store(kit);
}
