#include "Runtime/Mono/MonoClasses.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(MonoBehaviour)
IMPLEMENT_OBJECT_CLASS(MonoScript)

void RegisterMonoClasses()
{
    MonoBehaviour::RegisterClassStub();
    MonoScript::RegisterClassStub();
    MonoManager::RegisterClassStub();
}
