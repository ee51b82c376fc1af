#include "Runtime/Mono/MonoClasses.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(MonoBehaviour)
IMPLEMENT_OBJECT_CLASS(MonoScript)
IMPLEMENT_OBJECT_CLASS(MonoManager)

void RegisterMonoClasses()
{
    MonoBehaviour::RegisterClassStub();
    MonoScript::RegisterClassStub();
    MonoManager::RegisterClassStub();
}
