/*
 * One call registers the three scripting classes, each by its stub.
 */
#include "Runtime/Mono/MonoClasses.h"

#include "Runtime/Mono/MonoManager.h"

void RegisterMonoClasses()
{
    MonoBehaviour::RegisterClassStub();
    MonoScript::RegisterClassStub();
    MonoManager::RegisterClassStub();
}
