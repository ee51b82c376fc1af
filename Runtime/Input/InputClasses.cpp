/*
 * Registers the time and input manager classes with the class system.
 */
#include "Runtime/Input/InputClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

void RegisterInputClasses()
{
    TimeManager::RegisterClassStub();
    InputManager::RegisterClassStub();
}
