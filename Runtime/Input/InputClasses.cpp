#include "Runtime/Input/InputClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(InputManager)

void RegisterInputClasses()
{
    TimeManager::RegisterClassStub();
    InputManager::RegisterClassStub();
}
