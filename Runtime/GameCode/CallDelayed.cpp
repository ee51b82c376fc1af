#include "Runtime/GameCode/CallDelayed.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(DelayedCallManager)

void RegisterGameCodeClasses()
{
    DelayedCallManager::RegisterClassStub();
}
