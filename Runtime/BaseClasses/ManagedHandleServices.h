#pragma once
// What the object layer asks of the scripting bridge to keep a native object's
// managed wrapper alive: garbage-collector handles on the wrapper, and clearing
// the native pointer the wrapper caches. The bridge installs its services at
// start-up; until then no managed wrappers exist.

#include <cstdint>

class ManagedHandleServices
{
public:
    virtual ~ManagedHandleServices() {}
    virtual uint32_t NewStrongHandle(void* wrapper) = 0;
    virtual uint32_t NewWeakHandle(void* wrapper) = 0;
    // The wrapper a handle refers to; null once a weak handle's target was collected.
    virtual void* GetHandleTarget(uint32_t handle) = 0;
    virtual void FreeHandle(uint32_t handle) = 0;
    virtual void ClearCachedNativePointer(void* wrapper) = 0;
};

void SetManagedHandleServices(ManagedHandleServices* services);
ManagedHandleServices* GetManagedHandleServices();
