#include "Runtime/Export/InternalCallRegistration.h"

#include "Runtime/Mono/MonoIncludes.h"

void InstallInternalCalls()
{
    RegisterEngineInternalCalls();
}

void AddEngineInternalCall(const char* name, const void* function)
{
    mono_add_internal_call(name, function);
}
