#pragma once
// Builds the engine's class registry once per process, as start-up does.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Startup/EngineClassRegistration.h"

inline void EnsureEngineClassRegistry()
{
    if (Object::FindClassInfo(114) == nullptr || Object::GetMaxClassID() != 200)
    {
        ResetClassRegistryForTests();
        InitializeEngineClassRegistry();
    }
}
